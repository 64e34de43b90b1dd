// Edit actions for menus and toolbars: each works on the focused TKestoMemo through its
// edit-action interface, and on the toolkit's own text fields as the standard action does.
#pragma once

#include "memo/EditAction.h"
#include "platform/controls/Actions.h"
#include "platform/controls/SearchActions.h"

namespace kesto {

#define KESTO_KS_EDIT_ACTION(Name, Base)              \
    class Name : public Base {                        \
    public:                                           \
        explicit Name(TComponent* AOwner);            \
        bool HandlesTarget(TObject* Target) override; \
        void UpdateTarget(TObject* Target) override;  \
        void ExecuteTarget(TObject* Target) override; \
    };
KESTO_KS_EDIT_ACTION(TksEditCut, TEditCut)
KESTO_KS_EDIT_ACTION(TksEditCopy, TEditCopy)
KESTO_KS_EDIT_ACTION(TksEditPaste, TEditPaste)
KESTO_KS_EDIT_ACTION(TksEditSelectAll, TEditSelectAll)
KESTO_KS_EDIT_ACTION(TksEditDelete, TEditDelete)
KESTO_KS_EDIT_ACTION(TksEditUndo, TEditUndo)
KESTO_KS_EDIT_ACTION(TksEditRedo, TEditAction)
#undef KESTO_KS_EDIT_ACTION

class TKestoMemo;

// Search actions: on a TKestoMemo that is the active control they search with its FindTxt;
// replace goes through the control's replace step and never changes a ReadOnly or
// DisplayOnly control.
class TksSearchFind : public TSearchFind {
public:
    explicit TksSearchFind(TComponent* AOwner);
    bool HandlesTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
    void Search(TObject* Sender) override;
};

class TksSearchFindFirst : public TSearchFindFirst {
public:
    explicit TksSearchFindFirst(TComponent* AOwner);
    bool HandlesTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
    void Search(TObject* Sender) override;
};

class TksSearchFindNext : public TSearchFindNext {
public:
    explicit TksSearchFindNext(TComponent* AOwner);
    void ExecuteTarget(TObject* Target) override;
};

class TksSearchReplace : public TSearchReplace {
public:
    explicit TksSearchReplace(TComponent* AOwner);
    bool HandlesTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;
    void Search(TObject* Sender) override;
    void Replace(TObject* Sender) override;
};

// Registers the eleven classes with the action registry: the edit actions under "Edit", the
// search actions under "Search"; ksUnRegisterActions removes them again.
void ksRegisterActions();
void ksUnRegisterActions();

}  // namespace kesto
