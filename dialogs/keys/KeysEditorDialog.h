// The keywords editor dialog: binds the working copy of a keyword or start-stop list to
// its window, and the two entry points that edit a list modally.
#pragma once

#include <functional>
#include <memory>

#include "dialogs/keys/KeysEditorData.h"
#include "platform/controls/KeysEditorWindow.h"

namespace kesto {

// Asked for help on a keyword (the help button gives "Keywords editor"); nothing happens
// while unset. Process-wide, set by the application.
extern std::function<void(const String& Keyword)> KeysEditorHelpHook;

class TDlgExtKeysEditor {
public:
    TDlgExtKeysEditor(TKeywordList* List, bool Extended, bool EditWords);
    TDlgExtKeysEditor(TStartStopKeyList* List, bool Extended);
    ~TDlgExtKeysEditor();

    TKeysEditorData& Data() { return fData; }
    TKeysEditorWindow& Window() { return *fWin; }

    // What showing does before the window appears.
    void FormShow();
    // Shows the window modally and, after OK with a change, rewrites the list. True when
    // the list was rewritten.
    bool Execute();
    // After the window closed: rewrites the list when OK was chosen and something changed.
    bool Finish(bool OK);

    // --- the window's operations, also run by its events ---
    void SelectItems(const std::vector<bool>& Selected, int Focused);
    void ProcessSelection();
    void ChkBxClick(TKeysControl Box, bool Checked);
    void RgPosInfoClick(int Index);
    void EdContextExit(TKeysControl Edit, const String& Text);
    void CbCursorsChange(const String& Name);
    void SetColor(bool Foreground, TColor Color);  // what a confirmed colour dialog does
    void BtnResetColorsClick(bool Foreground);
    void BtnInsertClick(bool Append);
    void BtnDeleteClick();
    void BtnMoveClick(int Delta);
    void ItemEdited(int Index, const String& Text);
    // For pairs: asks for both keys; each changed answer replaces its key.
    void EditPair(int Index);
    // The file commands once a file name is known; errors are shown and the items kept.
    void LoadFile(TKeysControl Command, const String& FileName);
    void SaveFile(TKeysControl Command, const String& FileName);

private:
    void Setup(bool Extended, bool Pairs);
    void Bind();
    void RefreshItems();
    void Click(TKeysControl C);
    template <typename F>
    void Guarded(F&& Body);

    TKeysEditorData fData;
    std::unique_ptr<TKeysEditorWindow> fWin;
    TKeywordList* fKeys = nullptr;
    TStartStopKeyList* fPairs = nullptr;
    bool fInSelect = false;
};

// True when the list was rewritten.
bool EditKeywordList(TKeywordList* List, bool Extended, bool EditWords);
bool EditStartStopList(TStartStopKeyList* List, bool Extended);

}  // namespace kesto
