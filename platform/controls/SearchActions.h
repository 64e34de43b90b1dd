// The standard search actions: each owns its find or replace dialog, shows it on the focused
// target and searches that target when the dialog asks. On native text fields they search
// as those fields do; other targets are left to derived actions.
#pragma once

#include "platform/controls/Actions.h"
#include "platform/controls/FindDialogs.h"

namespace kesto {

class TSearchAction : public TEditAction {
public:
    explicit TSearchAction(TComponent* AOwner, bool Replace = false);
    TFindDialog* Dialog() const { return fDialog; }
    // The target the dialog searches: the one it was shown for, or the one find next went to
    // last. Forgotten when it goes.
    TObject* Control() const { return fControl; }
    void SetControl(TObject* Target);
    // The first search runs over the whole text.
    bool FindFirst() const { return fFindFirst; }

    void UpdateTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;
    // The dialog's find event.
    virtual void Search(TObject* Sender);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void TextNotFound();
    TFindDialog* fDialog;
    TObject* fControl = nullptr;
    bool fFindFirst = false;
};

class TSearchFind : public TSearchAction {
public:
    explicit TSearchFind(TComponent* AOwner) : TSearchAction(AOwner) {}
};

class TSearchFindFirst : public TSearchAction {
public:
    explicit TSearchFindFirst(TComponent* AOwner) : TSearchAction(AOwner) { fFindFirst = true; }
};

class TSearchReplace : public TSearchAction {
public:
    explicit TSearchReplace(TComponent* AOwner) : TSearchAction(AOwner, true) {}
    TReplaceDialog* ReplaceDialog() const { return static_cast<TReplaceDialog*>(fDialog); }
    void UpdateTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;
    // The dialog's replace event; on native fields as they replace.
    virtual void Replace(TObject* Sender);
};

// Searches again with the linked find action's dialog settings, without showing it.
class TSearchFindNext : public TEditAction {
public:
    explicit TSearchFindNext(TComponent* AOwner) : TEditAction(AOwner) {}
    TSearchFind* SearchFind() const { return fSearchFind; }
    void SetSearchFind(TSearchFind* Value);
    bool HandlesTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TSearchFind* fSearchFind = nullptr;
};

}  // namespace kesto
