// The lines editor's working side: a second control holding a copy of an edited control's
// text, with Apply, OK and Cancel writing back, file commands, font hooks and the state
// its toolbar and status line show. The caller sets MyMemo and shows the editor.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "memo/KestoMemo.h"
#include "platform/controls/FindDialogs.h"
#include "platform/controls/LinesEditorWindow.h"

namespace kesto {

class TFrmKestoLines {
public:
    TFrmKestoLines();
    ~TFrmKestoLines();

    TKestoMemo* MyMemo = nullptr;  // the control being edited; set before showing
    TKestoMemo* KestoMemo1() const { return fMemo.get(); }
    const String& OrgTxt() const { return fOrgTxt; }
    const String& EditFile() const { return fEditFile; }

    // The window around KestoMemo1, made on first need.
    TLinesEditorWindow& Window();
    // Shows the window modally (FormShow first); true when closed with OK.
    bool ShowModal();
    // Runs one of the window's commands.
    void Command(TLinesCommand C);

    // Every showing takes the text and settings afresh; closing gives the editing
    // control's font handlers back.
    void FormShow();
    void FormClose();

    void BtnApplyClick();
    void BtnOkClick();
    void BtnCancelClick();

    // --- files ---
    void New1Click();
    // The name is taken only once the file was read, so a failed load never points Save
    // at the original.
    void LoadFile(const String& FileName);
    // With no file name yet: asks through SaveAsHook. Writes through a temporary file.
    void Save1Click();
    void SaveAs1Click();
    // The name Save As uses: ".TXT" added when the name has no extension, before anything
    // asks whether to overwrite.
    static String WithDefaultSuffix(const String& FileName);
    // Asks for a file name (given the default suffix so the overwrite question covers the
    // final name); nullopt when cancelled.
    std::function<std::optional<String>()> SaveAsHook;

    // --- search ---
    // The find dialog (searching down, no whole-word box); it stays open beside the window.
    TFindDialog* FindDialog1() const { return fFindDialog.get(); }
    void Find1Click();
    // Repeats the last search; with nothing searched for yet it opens the dialog instead.
    void FindNext1Click();
    // One search in the editing control with the dialog's text and settings: the match is
    // selected and scrolled into view, or "Search string not found" is shown.
    void FindDialog1Find();
    bool FindNextEnabled() const { return fFindNextEnabled; }

    // --- editing ---
    void StyleClick(TKestoFontStyle Style);
    void BtnEndClick();
    void BtnStartClick();

    // --- what the toolbar and status line show ---
    bool ApplyEnabled() const { return fApplyEnabled; }
    bool UndoEnabled() const { return fUndoEnabled; }
    bool RedoEnabled() const { return fRedoEnabled; }
    bool StyleButtonsEnabled() const { return fStyleButtons; }
    bool StyleDown(TKestoFontStyle Style) const { return fStyleDown.Contains(Style); }
    String LblOffset() const { return IntToStr(fMemo->SelStart()); }
    String LblPar() const { return IntToStr(fMemo->SelPar() + 1); }
    bool FontChanged() const { return fFontChanged; }
    bool AltFontChanged() const { return fAltFontChanged; }

private:
    void RefreshWindow();
    void KestoMemo1Change();
    void KestoMemo1StyleChange();
    void HookFonts();
    void UnhookFonts();
    void WriteBack(const String& Text);
    void ShowMessage(const String& Text);

    std::unique_ptr<TKestoMemo> fMemo;
    String fOrgTxt;
    String fEditFile;
    bool fFontChanged = false;
    bool fAltFontChanged = false;
    bool fTextChanged = false;  // since the last Apply
    bool fApplied = false;      // since showing
    bool fHooked = false;
    bool fApplyEnabled = false;
    bool fUndoEnabled = false;
    bool fRedoEnabled = false;
    bool fStyleButtons = true;
    bool fFindNextEnabled = false;
    TKestoFontStyles fStyleDown;
    TNotifyEvent fOldFontChanged;
    TNotifyEvent fOldAltFontChanged;
    std::unique_ptr<TLinesEditorWindow> fWin;  // after fMemo: goes first, handing the control back
    std::unique_ptr<TFindDialog> fFindDialog;
};

}  // namespace kesto
