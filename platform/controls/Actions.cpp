// Target routing of the actions, and the standard edit actions on native text fields.

#include "platform/controls/Actions.h"

#include <algorithm>

#include "platform/controls/Clipboard.h"

namespace kesto {

bool TBasicAction::HandlesTarget(TObject*) { return false; }
void TBasicAction::UpdateTarget(TObject*) {}
void TBasicAction::ExecuteTarget(TObject*) {}

void TBasicAction::Update() {
    TObject* Target = FocusedActionTarget();
    if (Target && HandlesTarget(Target))
        UpdateTarget(Target);
    else if (!OnExecute)
        SetEnabled(false);
}

bool TBasicAction::Execute() {
    if (!fEnabled) return false;
    TObject* Target = FocusedActionTarget();
    if (Target && HandlesTarget(Target)) {
        ExecuteTarget(Target);
        return true;
    }
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return false;
}

bool TEditAction::HandlesTarget(TObject* Target) {
    TNativeEdit* E = Native(Target);
    return E && E->Focused();
}

void TEditCut::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasSelection() && !Native(T)->ReadOnly()); }
void TEditCut::ExecuteTarget(TObject* T) { Native(T)->Cut(); }
void TEditCopy::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasSelection()); }
void TEditCopy::ExecuteTarget(TObject* T) { Native(T)->Copy(); }
void TEditPaste::UpdateTarget(TObject* T) {
    SetEnabled(!Native(T)->ReadOnly() && Clipboard()->HasFormat(CF_UNICODETEXT));
}
void TEditPaste::ExecuteTarget(TObject* T) { Native(T)->Paste(); }
void TEditSelectAll::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasText()); }
void TEditSelectAll::ExecuteTarget(TObject* T) { Native(T)->SelectAll(); }
void TEditDelete::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasSelection() && !Native(T)->ReadOnly()); }
void TEditDelete::ExecuteTarget(TObject* T) { Native(T)->Delete(); }
void TEditUndo::UpdateTarget(TObject* T) { SetEnabled(Native(T)->CanUndo() && !Native(T)->ReadOnly()); }
void TEditUndo::ExecuteTarget(TObject* T) { Native(T)->Undo(); }

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {
    fFocusHook = AddFocusChangeHook([this] { UpdateActions(); });
}

TActionList::~TActionList() {
    RemoveFocusChangeHook(fFocusHook);
    for (TBasicAction* A : fActions) A->RemoveFreeNotification(this);
}

void TActionList::Add(TBasicAction* Action) {
    if (!Action || std::find(fActions.begin(), fActions.end(), Action) != fActions.end()) return;
    fActions.push_back(Action);
    Action->FreeNotification(this);
}

void TActionList::Remove(TBasicAction* Action) {
    fActions.erase(std::remove(fActions.begin(), fActions.end(), Action), fActions.end());
}

void TActionList::UpdateActions() {
    for (TBasicAction* A : std::vector<TBasicAction*>(fActions)) A->Update();
}

void TActionList::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) Remove(static_cast<TBasicAction*>(AComponent));
}

}  // namespace kesto
