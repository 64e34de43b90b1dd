// TKestoMemo's outward edit glue: the edit-action interface, the built-in popup menu and the
// clipboard and undo window messages. None of them changes a ReadOnly or DisplayOnly control.

#include "memo/EditAction.h"

#include "memo/Memo.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/Menus.h"

namespace kesto {

// ---- The interface ---------------------------------------------------------------------------

bool TksMemoEditAction::CanCut() { return fMemo->CanCut(); }
bool TksMemoEditAction::CanCopy() { return fMemo->CanCopy(); }
bool TksMemoEditAction::CanPaste() { return fMemo->CanPaste(); }
bool TksMemoEditAction::CanSelectAll() { return fMemo->CanSelectAll(); }
bool TksMemoEditAction::CanDelete() { return fMemo->CanDelete(); }
// The control's own CanRedo and CanUndo are joined with Editable here, so a control that may not
// be edited reports neither, even while it still holds steps.
bool TksMemoEditAction::CanRedo() { return fMemo->Editable() && fMemo->CanRedo(); }
bool TksMemoEditAction::CanUndo() { return fMemo->Editable() && fMemo->CanUndo(); }
// Forwarded without a test: the control's CutToClipboard returns at once on an empty selection and
// when it is read-only or display-only. PasteFromClipboard refuses the last two in the same way.
void TksMemoEditAction::CutToClipboard() { fMemo->CutToClipboard(); }
void TksMemoEditAction::CopyToClipboard() {
    // The control's CopyToClipboard tests only for an empty selection, so the display-only refusal
    // has to be made here. A read-only control still copies.
    if (!fMemo->DisplayOnly()) fMemo->CopyToClipboard();
}
void TksMemoEditAction::PasteFromClipboard() { fMemo->PasteFromClipboard(); }
void TksMemoEditAction::SelectAll() { fMemo->SelectAll(); }
void TksMemoEditAction::ClearSelection() {
    if (fMemo->CanDelete()) fMemo->ClearSelection();
}
void TksMemoEditAction::ScrollInView() { fMemo->ScrollInView(); }
void TksMemoEditAction::Undo() {
    if (fMemo->Editable()) fMemo->Undo();
}
void TksMemoEditAction::Redo() {
    if (fMemo->Editable()) fMemo->Redo();
}

// A null Target and an object of another class both give null, since dynamic_cast yields null for
// either.
IksEditAction* ksEditActionOf(TObject* Target) {
    auto* M = dynamic_cast<TKestoMemo*>(Target);
    return M ? M->EditAction() : nullptr;
}

// ---- The built-in popup menu ------------------------------------------------------------------

namespace {

struct TPopupItemDef {
    const char16_t* Caption;
    int32_t Tag;
};

// A caption of "-" makes a separator. Its tag 0 matches no case in InternalPopupEvent, so
// separators are neither enabled nor run there.
const TPopupItemDef PopupItems[] = {
    {u"&Undo", ksPopupUndo}, {u"&Redo", ksPopupRedo},   {u"-", 0}, {u"Cu&t", ksPopupCut},
    {u"&Copy", ksPopupCopy}, {u"&Paste", ksPopupPaste}, {u"-", 0}, {u"&Select all", ksPopupSelectAll},
};

}  // namespace

// Built on first use and returned as is afterwards. One handler serves both the menu's OnPopup and
// the items' OnClick; InternalPopupEvent tells them apart by Sender.
TPopupMenu* TKestoMemo::InternalPopup() {
    if (fInternalPopup) return fInternalPopup;
    // Owned as a component: it lives as long as the control.
    fInternalPopup = new TPopupMenu(this);
    const auto Handler = [this](TObject* Sender) { InternalPopupEvent(Sender); };
    for (const TPopupItemDef& D : PopupItems) {
        auto* Item = new TMenuItem(fInternalPopup);
        Item->SetCaption(D.Caption);
        Item->SetTag(D.Tag);
        Item->OnClick = Handler;
        fInternalPopup->Items()->Add(Item);
        fInternalPopupItems.push_back(Item);
    }
    fInternalPopup->OnPopup = Handler;
    return fInternalPopup;
}

void TKestoMemo::InternalPopupEvent(TObject* Sender) {
    if (Sender == fInternalPopup) {
        const bool Selected = fSelLen != 0;
        // Item states are worked out afresh at each opening. Select all has no case here and so
        // keeps the state it had.
        for (TMenuItem* Item : fInternalPopupItems) {
            switch (Item->Tag()) {
                case ksPopupUndo: Item->SetEnabled(Editable() && CanUndo()); break;
                case ksPopupRedo: Item->SetEnabled(Editable() && CanRedo()); break;
                case ksPopupCut: Item->SetEnabled(Selected && Editable()); break;
                case ksPopupCopy: Item->SetEnabled(Selected && !fDisplayOnly); break;
                // Tests the same format PasteFromClipboard requires; a column-block marker without
                // text does not enable the item.
                case ksPopupPaste: Item->SetEnabled(Editable() && Clipboard()->HasFormat(CF_UNICODETEXT)); break;
                default: break;
            }
        }
        // Runs after the states are set, so the application's handler can still override them.
        if (OnInternalPopup) OnInternalPopup(fInternalPopup);
        return;
    }
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item) return;
    switch (Item->Tag()) {
        case ksPopupUndo:
            // Undo and redo go through fEditAction to have Editable tested again at the click; cut
            // and paste call the control directly because those methods refuse by themselves.
            fEditAction.Undo();
            ScrollInView();
            break;
        case ksPopupRedo:
            fEditAction.Redo();
            ScrollInView();
            break;
        case ksPopupCut:
            CutToClipboard();
            ScrollInView();
            break;
        case ksPopupCopy: fEditAction.CopyToClipboard(); break;
        case ksPopupPaste:
            PasteFromClipboard();
            ScrollInView();
            break;
        case ksPopupSelectAll: SelectAll(); break;
        default: break;
    }
}

// Returns true only when a menu was opened here. With ksoNoDefaultPopup and no assigned menu it
// returns false before the built-in one is created.
bool TKestoMemo::ShowContextMenu(TPoint ScreenPos, bool AssignedToo) {
    TPopupMenu* Menu = PopupMenu();
    if (Menu && !AssignedToo) return false;  // the window's context-menu request shows it
    if (!Menu) {
        if (fOptions.Contains(ksoNoDefaultPopup)) return false;
        Menu = InternalPopup();
    }
    Menu->SetPopupComponent(this);
    Menu->Popup(ScreenPos.X, ScreenPos.Y);
    return true;
}

// ---- Messages ---------------------------------------------------------------------------------

void TKestoMemo::WMCut(TMessage& Message) {
    if (CanCut()) {
        CutToClipboard();
        ScrollInView();
    }
    Message.Result = 0;
}

void TKestoMemo::WMCopy(TMessage& Message) {
    fEditAction.CopyToClipboard();
    Message.Result = 0;
}

void TKestoMemo::WMPaste(TMessage& Message) {
    // PasteFromClipboard would refuse on its own; testing first also keeps a refused paste from
    // scrolling the view.
    if (Editable()) {
        PasteFromClipboard();
        ScrollInView();
    }
    Message.Result = 0;
}

void TKestoMemo::WMClear(TMessage& Message) {
    if (CanDelete()) {
        ClearSelection();
        ScrollInView();
    }
    Message.Result = 0;
}

void TKestoMemo::WMUndo(TMessage& Message) {
    // The result tells whether something was undone.
    const bool Can = fEditAction.CanUndo();
    // Can is taken before the call, because undoing the last step could make a later query answer
    // false.
    if (Can) Undo();
    Message.Result = Can ? 1 : 0;
}

}  // namespace kesto
