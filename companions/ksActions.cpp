// The edit actions: a focused control that offers IksEditAction is driven through it; other
// targets go to the standard action (redo has no standard form and takes none).

#include "companions/ksActions.h"

#include "platform/controls/Controls.h"

namespace kesto {

namespace {

// The interface of a target that has the focus, or null.
IksEditAction* FocusedInterface(TObject* Target, bool& Offers) {
    IksEditAction* A = ksEditActionOf(Target);
    Offers = A != nullptr;
    auto* C = dynamic_cast<TWinControl*>(Target);
    return (A && C && C->Focused()) ? A : nullptr;
}

}  // namespace

#define KESTO_KS_EDIT_ACTION_BODY(Name, Base, CaptionText, Can, Run, BaseHandles)   \
    Name::Name(TComponent* AOwner) : Base(AOwner) {                                 \
        SetCaption(CaptionText);                                                    \
        SetCategory(u"Edit");                                                       \
    }                                                                               \
    bool Name::HandlesTarget(TObject* Target) {                                     \
        bool Offers = false;                                                        \
        IksEditAction* A = FocusedInterface(Target, Offers);                        \
        if (Offers) return A != nullptr;                                            \
        return BaseHandles;                                                         \
    }                                                                               \
    void Name::UpdateTarget(TObject* Target) {                                      \
        if (IksEditAction* A = ksEditActionOf(Target)) {                            \
            SetEnabled(A->Can());                                                   \
            return;                                                                 \
        }                                                                           \
        Base::UpdateTarget(Target);                                                 \
    }                                                                               \
    void Name::ExecuteTarget(TObject* Target) {                                     \
        if (IksEditAction* A = ksEditActionOf(Target)) {                            \
            Run;                                                                    \
            return;                                                                 \
        }                                                                           \
        Base::ExecuteTarget(Target);                                                \
    }

KESTO_KS_EDIT_ACTION_BODY(TksEditCut, TEditCut, u"Cu&t", CanCut, (A->CutToClipboard(), A->ScrollInView()),
                          TEditCut::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditCopy, TEditCopy, u"&Copy", CanCopy, A->CopyToClipboard(),
                          TEditCopy::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditPaste, TEditPaste, u"&Paste", CanPaste,
                          (A->PasteFromClipboard(), A->ScrollInView()), TEditPaste::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditSelectAll, TEditSelectAll, u"Select &all", CanSelectAll, A->SelectAll(),
                          TEditSelectAll::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditDelete, TEditDelete, u"&Delete", CanDelete,
                          (A->ClearSelection(), A->ScrollInView()), TEditDelete::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditUndo, TEditUndo, u"&Undo", CanUndo, (A->Undo(), A->ScrollInView()),
                          TEditUndo::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditRedo, TEditAction, u"&Redo", CanRedo, (A->Redo(), A->ScrollInView()), false)

#undef KESTO_KS_EDIT_ACTION_BODY

}  // namespace kesto
