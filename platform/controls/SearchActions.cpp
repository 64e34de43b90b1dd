// The standard search actions.

#include "platform/controls/SearchActions.h"

#include "platform/rtl/SysUtils.h"

namespace kesto {

TSearchAction::TSearchAction(TComponent* AOwner, bool Replace)
    : TEditAction(AOwner), fDialog(Replace ? new TReplaceDialog(this) : new TFindDialog(this)) {
    fDialog->OnFind = [this](TObject* Sender) { Search(Sender); };
}

void TSearchAction::UpdateTarget(TObject* Target) { SetEnabled(Native(Target)->HasText()); }

void TSearchAction::ExecuteTarget(TObject* Target) {
    SetControl(Target);
    fDialog->Execute();
}

void TSearchAction::SetControl(TObject* Target) {
    if (auto* C = dynamic_cast<TComponent*>(fControl)) C->RemoveFreeNotification(this);
    fControl = Target;
    if (auto* C = dynamic_cast<TComponent*>(fControl)) C->FreeNotification(this);
}

void TSearchAction::Notification(TComponent* AComponent, TOperation Operation) {
    TEditAction::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == fControl) fControl = nullptr;
}

void TSearchAction::Search(TObject*) {
    TNativeEdit* E = Native(fControl);
    if (E && !E->Find(fDialog->FindText(), fDialog->Options(), fFindFirst)) TextNotFound();
}

void TSearchAction::TextNotFound() {
    // The find text is an argument of the message, never a pattern of it.
    ShowMessage(FormatMsg(STextNotFound, {fDialog->FindText()}));
}

void TSearchReplace::ExecuteTarget(TObject* Target) {
    TSearchAction::ExecuteTarget(Target);
    ReplaceDialog()->OnReplace = [this](TObject* Sender) { Replace(Sender); };
}

void TSearchReplace::UpdateTarget(TObject* Target) {
    // Replacing changes the text: not offered on a field the user may not change.
    SetEnabled(Native(Target)->HasText() && !Native(Target)->ReadOnly());
}

void TSearchReplace::Replace(TObject*) {
    TNativeEdit* E = Native(fControl);
    if (!E) return;
    const TReplaceDialog* D = ReplaceDialog();
    if (E->Replace(D->FindText(), D->ReplaceText(), D->Options(), fFindFirst).NotFound()) TextNotFound();
}

void TSearchFindNext::SetSearchFind(TSearchFind* Value) {
    if (fSearchFind) fSearchFind->RemoveFreeNotification(this);
    fSearchFind = Value;
    if (fSearchFind) fSearchFind->FreeNotification(this);
}

bool TSearchFindNext::HandlesTarget(TObject* Target) { return fSearchFind && fSearchFind->HandlesTarget(Target); }

void TSearchFindNext::UpdateTarget(TObject* Target) {
    fSearchFind->UpdateTarget(Target);
    SetEnabled(fSearchFind->Enabled());
}

void TSearchFindNext::ExecuteTarget(TObject* Target) {
    if (!fSearchFind) return;
    // Nothing to look for yet: the find dialog asks for it.
    if (fSearchFind->Dialog()->FindText().empty() || !fSearchFind->Control()) {
        fSearchFind->ExecuteTarget(Target);
        return;
    }
    // Repeated on the focused target, which may not be the one the text was found in.
    fSearchFind->SetControl(Target);
    fSearchFind->Search(fSearchFind->Dialog());
}

void TSearchFindNext::Notification(TComponent* AComponent, TOperation Operation) {
    TEditAction::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == fSearchFind) fSearchFind = nullptr;
}

}  // namespace kesto
