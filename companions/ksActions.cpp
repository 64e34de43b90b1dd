// The edit actions: a focused control that offers IksEditAction is driven through it; other
// targets go to the standard action (redo has no standard form and takes none).

#include "companions/ksActions.h"

#include "companions/SearchReplace.h"
#include "memo/Memo.h"
#include "platform/controls/Application.h"
#include "platform/controls/Controls.h"
#include "platform/rtl/SysUtils.h"

namespace kesto {

namespace {

// The interface of a target that has the focus, or null.
IksEditAction* FocusedInterface(TObject* Target, bool& Offers) {
    // Offers tells two null results apart: a target without the interface, and one that has it but
    // lacks the focus. HandlesTarget needs the difference, because only the first may fall back to
    // the standard action; an unfocused control with the interface is turned down without asking
    // the base class.
    IksEditAction* A = ksEditActionOf(Target);
    Offers = A != nullptr;
    auto* C = dynamic_cast<TWinControl*>(Target);
    return (A && C && C->Focused()) ? A : nullptr;
}

}  // namespace

// Can is pasted in as a method name and Run as an expression that uses the local A, so both depend
// on the names chosen inside this body. BaseHandles is evaluated only when the target has no
// interface, with Target in scope, which lets redo pass plain false. Only HandlesTarget looks at
// the focus; UpdateTarget and ExecuteTarget act on the interface of whatever target they are
// handed.
#define KESTO_KS_EDIT_ACTION_BODY(Name, Base, CaptionText, Can, Run, BaseHandles) \
    Name::Name(TComponent* AOwner) : Base(AOwner) {                               \
        SetCaption(CaptionText);                                                  \
        SetCategory(u"Edit");                                                     \
    }                                                                             \
    bool Name::HandlesTarget(TObject* Target) {                                   \
        bool Offers = false;                                                      \
        IksEditAction* A = FocusedInterface(Target, Offers);                      \
        if (Offers) return A != nullptr;                                          \
        return BaseHandles;                                                       \
    }                                                                             \
    void Name::UpdateTarget(TObject* Target) {                                    \
        if (IksEditAction* A = ksEditActionOf(Target)) {                          \
            SetEnabled(A->Can());                                                 \
            return;                                                               \
        }                                                                         \
        Base::UpdateTarget(Target);                                               \
    }                                                                             \
    void Name::ExecuteTarget(TObject* Target) {                                   \
        if (IksEditAction* A = ksEditActionOf(Target)) {                          \
            Run;                                                                  \
            return;                                                               \
        }                                                                         \
        Base::ExecuteTarget(Target);                                              \
    }

// The parentheses around a pair of calls keep its comma from splitting the macro argument. The
// comma operator runs the edit first and the scroll second, so the view follows the caret position
// the edit left behind. Copy and select-all leave the view where it is.
KESTO_KS_EDIT_ACTION_BODY(TksEditCut, TEditCut, u"Cu&t", CanCut, (A->CutToClipboard(), A->ScrollInView()),
                          TEditCut::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditCopy, TEditCopy, u"&Copy", CanCopy, A->CopyToClipboard(),
                          TEditCopy::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditPaste, TEditPaste, u"&Paste", CanPaste, (A->PasteFromClipboard(), A->ScrollInView()),
                          TEditPaste::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditSelectAll, TEditSelectAll, u"Select &all", CanSelectAll, A->SelectAll(),
                          TEditSelectAll::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditDelete, TEditDelete, u"&Delete", CanDelete, (A->ClearSelection(), A->ScrollInView()),
                          TEditDelete::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditUndo, TEditUndo, u"&Undo", CanUndo, (A->Undo(), A->ScrollInView()),
                          TEditUndo::HandlesTarget(Target))
KESTO_KS_EDIT_ACTION_BODY(TksEditRedo, TEditAction, u"&Redo", CanRedo, (A->Redo(), A->ScrollInView()), false)

#undef KESTO_KS_EDIT_ACTION_BODY

// ---- Search actions ----------------------------------------------------------------------------

namespace {

// The cast also gives null when no control is active, so callers need just one test.
TKestoMemo* ActiveMemo() { return dynamic_cast<TKestoMemo*>(Screen->ActiveControl()); }

// One search with the dialog's settings; the message when nothing is found.
void MemoSearch(TKestoMemo* M, TFindDialog* D, bool Global) {
    // The options are read from the dialog at each search, so a changed check box counts from the
    // next press. Global is left to the caller: the find-first action passes true, while find and
    // the search half of replace pass false.
    const TFindOptions O = D->Options();
    if (M->FindTxt(D->FindText(), O.Contains(frDown), O.Contains(frMatchCase), O.Contains(frWholeWord), Global))
        M->ScrollInView();
    else
        ShowMessage(FormatMsg(STextNotFound, {D->FindText()}));
}

}  // namespace

TksSearchFind::TksSearchFind(TComponent* AOwner) : TSearchFind(AOwner) {
    SetCaption(u"&Find");
    SetCategory(u"Search");
}
// An active memo claims the action whatever Target is; the standard test is asked only when the
// active control is something else.
bool TksSearchFind::HandlesTarget(TObject* Target) { return ActiveMemo() ? true : TSearchFind::HandlesTarget(Target); }
void TksSearchFind::UpdateTarget(TObject* Target) {
    // With no characters there is nothing to find, so an empty memo turns the action off.
    if (auto* M = dynamic_cast<TKestoMemo*>(Target))
        SetEnabled(M->CharCount() > 0);
    else
        TSearchFind::UpdateTarget(Target);
}
void TksSearchFind::Search(TObject* Sender) {
    // The dialog calls in later, without a target, so the memo is taken from Control() here and
    // not from the focus, which may be in the dialog by then.
    if (auto* M = dynamic_cast<TKestoMemo*>(Control()))
        MemoSearch(M, Dialog(), false);
    else
        TSearchFind::Search(Sender);
}

TksSearchFindFirst::TksSearchFindFirst(TComponent* AOwner) : TSearchFindFirst(AOwner) {
    SetCaption(u"Find f&irst");
    SetCategory(u"Search");
}
bool TksSearchFindFirst::HandlesTarget(TObject* Target) {
    if (!ActiveMemo()) return TSearchFindFirst::HandlesTarget(Target);
    // Enabling here drops a disabled state left from an earlier target. UpdateTarget can still
    // turn the action off afterwards, when the memo is empty.
    SetEnabled(true);
    return true;
}
void TksSearchFindFirst::UpdateTarget(TObject* Target) {
    if (auto* M = dynamic_cast<TKestoMemo*>(Target))
        SetEnabled(M->CharCount() > 0);
    else
        TSearchFindFirst::UpdateTarget(Target);
}
void TksSearchFindFirst::Search(TObject* Sender) {
    // Passing true for Global is the one difference from the search of TksSearchFind on a memo.
    if (auto* M = dynamic_cast<TKestoMemo*>(Control()))
        MemoSearch(M, Dialog(), true);
    else
        TSearchFindFirst::Search(Sender);
}

TksSearchFindNext::TksSearchFindNext(TComponent* AOwner) : TSearchFindNext(AOwner) {
    SetCaption(u"Find &Next");
    SetCategory(u"Search");
}
void TksSearchFindNext::ExecuteTarget(TObject* Target) {
    // Find-next repeats the search of a linked find action. While there is none, the command does
    // nothing instead of reaching the base class.
    if (SearchFind()) TSearchFindNext::ExecuteTarget(Target);
}

TksSearchReplace::TksSearchReplace(TComponent* AOwner) : TSearchReplace(AOwner) {
    SetCaption(u"&Replace");
    SetCategory(u"Search");
}
bool TksSearchReplace::HandlesTarget(TObject* Target) {
    if (!ActiveMemo()) return TSearchReplace::HandlesTarget(Target);
    // As in find-first, claiming the target enables the action, and UpdateTarget then decides by
    // content and by whether the memo may be edited.
    SetEnabled(true);
    return true;
}
void TksSearchReplace::UpdateTarget(TObject* Target) {
    // Replacing would change the text: not offered on a control the user may not change.
    if (auto* M = dynamic_cast<TKestoMemo*>(Target))
        SetEnabled(M->CharCount() > 0 && M->Editable());
    else
        TSearchReplace::UpdateTarget(Target);
}
void TksSearchReplace::ExecuteTarget(TObject* Target) { TSearchReplace::ExecuteTarget(Target); }
void TksSearchReplace::Search(TObject* Sender) {
    // The find button of the replace dialog only searches: it selects through MemoSearch and
    // changes no text. The replacing is left to Replace.
    if (auto* M = dynamic_cast<TKestoMemo*>(Control()))
        MemoSearch(M, Dialog(), false);
    else
        TSearchReplace::Search(Sender);
}
// The memo path hands the whole step to ksReplaceText, including replace-all, and only reports the
// outcome. Other controls keep the standard replace.
void TksSearchReplace::Replace(TObject* Sender) {
    auto* M = dynamic_cast<TKestoMemo*>(Control());
    if (!M) {
        TSearchReplace::Replace(Sender);
        return;
    }
    TReplaceDialog* D = ReplaceDialog();
    const TksReplaceResult R = ksReplaceText(M, D->FindText(), D->ReplaceText(), D->Options(), FindFirst());
    // The message appears only if nothing was replaced and nothing was found. Replacing the last
    // occurrence gives Replaced = 1 and Found = false, so it stays silent; a refused replace is
    // silent too, since no search was made.
    if (R.NotFound()) ShowMessage(FormatMsg(STextNotFound, {D->FindText()}));
}

// ---- Registration ------------------------------------------------------------------------------

void ksRegisterActions() {
    // Each name string must match the one in ksUnRegisterActions, which removes the classes by
    // name. A new action therefore needs an entry in both functions.
    RegisterActions(u"Edit",
                    {ActionClass<TksEditCopy>(u"TksEditCopy"), ActionClass<TksEditCut>(u"TksEditCut"),
                     ActionClass<TksEditDelete>(u"TksEditDelete"), ActionClass<TksEditPaste>(u"TksEditPaste"),
                     ActionClass<TksEditRedo>(u"TksEditRedo"), ActionClass<TksEditSelectAll>(u"TksEditSelectAll"),
                     ActionClass<TksEditUndo>(u"TksEditUndo")});
    RegisterActions(
        u"Search",
        {ActionClass<TksSearchFind>(u"TksSearchFind"), ActionClass<TksSearchFindFirst>(u"TksSearchFindFirst"),
         ActionClass<TksSearchFindNext>(u"TksSearchFindNext"), ActionClass<TksSearchReplace>(u"TksSearchReplace")});
}

void ksUnRegisterActions() {
    // Removal takes one flat list without categories: the seven edit names followed by the four
    // search names.
    UnRegisterActions({u"TksEditCopy", u"TksEditCut", u"TksEditDelete", u"TksEditPaste", u"TksEditRedo",
                       u"TksEditSelectAll", u"TksEditUndo", u"TksSearchFind", u"TksSearchFindFirst",
                       u"TksSearchFindNext", u"TksSearchReplace"});
}

}  // namespace kesto
