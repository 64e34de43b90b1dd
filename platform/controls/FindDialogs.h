// The find and replace dialogs: non-modal windows beside the application's window. A click
// on Find Next fires OnFind, Replace and Replace All fire OnReplace, with Options telling
// which (frFindNext, frReplace, frReplaceAll) and how (frDown, frMatchCase, frWholeWord).
#pragma once

#include <functional>
#include <memory>

#include "platform/controls/FindOptions.h"
#include "platform/rtl/Component.h"

namespace kesto {

class TFindDialog : public TComponent {
public:
    explicit TFindDialog(TComponent* AOwner);
    ~TFindDialog() override;
    const String& FindText() const { return fFindText; }
    void SetFindText(const String& Value);
    TFindOptions Options() const { return fOptions; }
    void SetOptions(TFindOptions Value);
    // Shows the dialog (or brings it to the front); true when it shows.
    virtual bool Execute();
    void CloseDialog();
    bool Showing() const;

    // What the buttons do, also for scripted runs: take the settings and fire the event.
    void ClickFindNext();
    TNotifyEvent OnFind;

    struct TWindow;  // the toolkit's window

protected:
    virtual bool HasReplace() const { return false; }
    String fFindText;
    TFindOptions fOptions{frDown};
    std::unique_ptr<TWindow> fWindow;
    friend struct TWindow;
    void ReadWindow();
};

class TReplaceDialog : public TFindDialog {
public:
    explicit TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner) {}
    const String& ReplaceText() const { return fReplaceText; }
    void SetReplaceText(const String& Value);
    void ClickReplace(bool All);
    TNotifyEvent OnReplace;

protected:
    bool HasReplace() const override { return true; }
    String fReplaceText;
    friend struct TWindow;
};

// The message that a search found nothing, with the find text in it.
inline constexpr const char16_t* STextNotFound = u"Search string \"%s\" not found";

// An information box with an OK button. Scripted runs and tests may answer it instead
// (the hook sees the text; no box shows while a hook is set).
void ShowMessage(const String& Text);
void SetShowMessageHook(std::function<void(const String&)> Hook);

}  // namespace kesto
