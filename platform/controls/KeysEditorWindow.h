// The keywords editor's window: its controls, laid out by the back end, set and read by
// name, and their events. The editor's logic lives with its caller; this class only shows
// and reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Cursors.h"
#include "platform/rtl/Strings.h"

namespace kesto {

enum TKeysControl : uint8_t {
    // check boxes, in the order of the options box
    kwMatchCase,
    kwWholeWords,
    kwBold,
    kwItalic,
    kwUnderline,
    kwStrikeOut,
    kwHighlight,
    kwAltFont,
    kwCrossPar,
    kwCollapsible,
    kwEndAtDel,
    // other controls
    kwTitle,  // group box around the list
    kwSelCount,
    kwList,
    kwHint,
    kwOK,
    kwCancel,
    kwInsert,
    kwAdd,
    kwDelete,
    kwMoveUp,
    kwMoveDown,
    kwHelp,
    kwOptions,  // the options group box
    kwForegnd,  // buttons
    kwBackgnd,
    kwForeSwatch,
    kwBackSwatch,
    kwClearFore,
    kwClearBack,
    kwContext,  // edits
    kwScope,
    kwPriority,
    kwCursors,   // combo box
    kwMouse,     // label showing the pointer
    kwExtended,  // the panel with scope, priority and positional dependency
    kwPosInfo,   // radio group
    kwLoadText,  // File menu items
    kwLoadIni,
    kwLoadKbn,
    kwSaveText,
    kwSaveIni,
    kwSaveKbn,
    kwControlCount
};

enum TKeysCheck : uint8_t { kcsUnchecked, kcsChecked, kcsGrey };

class TKeysEditorWindow {
public:
    // The toolkit's window; raises when no application object exists.
    static std::unique_ptr<TKeysEditorWindow> Create();
    virtual ~TKeysEditorWindow() = default;

    virtual void SetCaption(const String& Caption) = 0;
    // Report style with "Start" and "Stop" columns for pairs, else a plain list.
    virtual void SetPairMode(bool Pairs) = 0;
    // Shrinks the options box to Height pixels and the window to fit it (no extended panel).
    virtual void SetCompact(int OptionsHeight) = 0;

    virtual void SetVisible(TKeysControl Control, bool Visible) = 0;
    virtual void SetEnabled(TKeysControl Control, bool Enabled) = 0;
    virtual bool IsVisible(TKeysControl Control) const = 0;
    virtual bool IsEnabled(TKeysControl Control) const = 0;
    // Caption of a group box, label, button, or the text of an edit.
    virtual void SetText(TKeysControl Control, const String& Text) = 0;
    virtual String Text(TKeysControl Control) const = 0;
    // Grey text for a mixed value (edits, the combo box, the radio group, group boxes).
    virtual void SetGrey(TKeysControl Control, bool Grey) = 0;
    virtual void SetCheck(TKeysControl Box, TKeysCheck State) = 0;
    virtual TKeysCheck Check(TKeysControl Box) const = 0;
    virtual void SetSwatch(TKeysControl Swatch, TColor Color, bool Hatched) = 0;
    virtual void SetRadio(int Index) = 0;
    virtual void SetCursorNames(const std::vector<String>& Names) = 0;
    virtual void SetCursorName(const String& Name) = 0;
    virtual void SetMousePointer(TCursor Cursor) = 0;

    // --- the list ---
    virtual void SetItems(const std::vector<std::pair<String, String>>& Items) = 0;
    virtual void SetItemSelected(int Index, bool Selected) = 0;
    virtual void SetFocusedItem(int Index) = 0;  // -1: none
    virtual void SetReadOnly(bool ReadOnly) = 0;
    // Starts in-place editing of the item's caption.
    virtual void EditItem(int Index) = 0;
    virtual bool ListHasFocus() const = 0;

    // --- standard dialogs; nullopt when cancelled ---
    virtual std::optional<String> OpenFile(const String& Filter) = 0;
    virtual std::optional<String> SaveFile(const String& Filter) = 0;
    virtual std::optional<TColor> ChooseColor(TColor Initial) = 0;
    virtual std::optional<String> InputQuery(const String& Title, const String& Prompt, const String& Value) = 0;
    virtual void ShowError(const String& Message) = 0;

    // Runs the window modally; true when closed with OK.
    virtual bool ShowModal() = 0;
    // Renders the window into a PNG file (for checking its layout).
    virtual bool SaveImage(const String& FileName) = 0;

    // --- events ---
    std::function<void(TKeysControl)> OnClick;  // buttons and menu items
    std::function<void(TKeysControl, bool Checked)> OnCheck;
    std::function<void(TKeysControl, const String& Text)> OnEditExit;  // only when the edit was changed
    std::function<void(const String& Name)> OnCursorChosen;
    std::function<void(int Index)> OnRadio;
    // The selection changed (selected flags, focused item or -1).
    std::function<void(const std::vector<bool>& Selected, int Focused)> OnSelection;
    // In-place editing is about to start; false refuses it.
    std::function<bool(int Index)> OnEditing;
    std::function<void(int Index, const String& Text)> OnEdited;
    std::function<void(bool Entered)> OnListFocus;
    std::function<void()> OnShow;

    // When set, these answer in place of the toolkit's dialogs (an application's own
    // dialogs, or a script driving the window).
    std::function<std::optional<String>(const String& Title, const String& Prompt, const String& Value)> QueryHook;
    std::function<std::optional<TColor>(TColor Initial)> ColorHook;
    std::function<void(const String& Message)> MessageHook;
};

}  // namespace kesto
