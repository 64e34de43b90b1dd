// The lines editor's window: toolbar, menu, status line and OK, Cancel and Apply around a
// windowed control given by the caller. Commands are reported by name; the editor's logic
// lives with its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/rtl/Strings.h"

namespace kesto {

class TWinControl;
class TFont;

enum TLinesCommand : uint8_t {
    lcNew,
    lcOpen,
    lcSave,
    lcSaveAs,
    lcUndo,
    lcRedo,
    lcCut,
    lcCopy,
    lcPaste,
    lcSelectAll,
    lcBold,  // menu style commands
    lcItalic,
    lcUnderline,
    lcHighlight,
    lcAltFont,
    lcBtnBold,  // toolbar style buttons (they toggle)
    lcBtnItalic,
    lcBtnUnderline,
    lcBtnHighlight,
    lcBtnAltFont,
    lcBtnUndo,
    lcBtnRedo,
    lcEnd,
    lcStart,
    lcFont,
    lcAltFontSetup,
    lcToolbar,
    lcApply,
    lcOK,
    lcCancel,
    lcEditMenu,  // the Edit menu is about to open
    lcFind,      // Search menu and toolbar: opens the find dialog
    lcFindNext,  // repeats the last search
    lcCommandCount
};

class TLinesEditorWindow {
public:
    static std::unique_ptr<TLinesEditorWindow> Create();
    virtual ~TLinesEditorWindow() = default;

    virtual void SetCaption(const String& Caption) = 0;
    // The control that fills the client area (it must have no parent control).
    virtual void SetClient(TWinControl* Control) = 0;
    virtual void SetEnabled(TLinesCommand Command, bool Enabled) = 0;
    virtual bool IsEnabled(TLinesCommand Command) const = 0;
    virtual void SetDown(TLinesCommand Button, bool Down) = 0;  // toggle buttons; menu check marks
    virtual bool IsDown(TLinesCommand Button) const = 0;
    virtual void SetToolbarVisible(bool Visible) = 0;
    virtual bool ToolbarVisible() const = 0;
    virtual void SetStatus(const String& Offset, const String& Par) = 0;

    // Standard dialogs; nullopt or false when cancelled.
    virtual std::optional<String> OpenFile() = 0;
    // The default suffix is applied by the dialog, so its overwrite question covers the
    // name that will be written.
    virtual std::optional<String> SaveFile(const String& DefaultSuffix) = 0;
    virtual bool ChooseFont(TFont* Font) = 0;
    // An information box (the text shown as it is); MessageHook answers instead when set.
    virtual void ShowMessage(const String& Message) = 0;
    // Gives the window the keyboard, in its client control.
    virtual void Activate() = 0;

    // Runs modally; true when closed with OK. Close ends the modal run.
    virtual bool ShowModal() = 0;
    virtual void Close(bool OK) = 0;
    virtual bool SaveImage(const String& FileName) = 0;

    std::function<void(TLinesCommand)> OnCommand;
    std::function<void()> OnShow;
    std::function<void(const String& Message)> MessageHook;
};

}  // namespace kesto
