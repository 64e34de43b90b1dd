// TKestoMemo and the keyboard focus: the system caret follows the focus (one caret per
// thread, so the control that loses the focus gives it up), the selection hidden while
// unfocused is repainted when the focus comes or goes, and a selection changed inside an
// update lock is repainted once the lock is gone.
#include <algorithm>

#include "memo/Memo.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"

namespace kesto {

void TKestoMemo::WMSetFocus(TMessage& Message) {
    TksFormatMemo::WMSetFocus(Message);
    fFocused = true;
    if (!fDisplayOnly) MakeCaret(std::max(1, fLineHeight));
    RepaintSelectionForFocus();
}

void TKestoMemo::WMKillFocus(TMessage& Message) {
    TksFormatMemo::WMKillFocus(Message);
    fFocused = false;
    if (!fDisplayOnly) DropCaret();
    RepaintSelectionForFocus();
}

void TKestoMemo::MakeCaret(int32_t Height) {
    if (!WindowReady()) return;
    const int32_t W = std::max(1, GetCaretWidth());
    const int32_t H = std::max(1, Height);
    CreateCaret(Handle(), W, H);
    fCaretCreated = true;
    fCaretMadeWidth = W;
    fCaretMadeHeight = H;
    PlaceCaret();
    ShowCaret(Handle());
}

void TKestoMemo::DropCaret() {
    fCaretCreated = false;
    if (HandleAllocated() && GetCaretWindow() == Handle()) DestroyCaret();
}

void TKestoMemo::RepaintSelectionForFocus() {
    if (fHideSelection && fSelLen != 0 && fLockedCount == 0) InvalidateSelection();
}

// ---- Selection changes inside a lock ------------------------------------------------------------

void TKestoMemo::RememberSelectionRepaint(int32_t From, int32_t To) {
    if (!fLockSelFrom) {
        fLockSelFrom = new TKestoNavigator(this);
        fLockSelTo = new TKestoNavigator(this);
    }
    if (fLockSelPending) {
        From = std::min(From, fLockSelFrom->Pos());
        To = std::max(To, fLockSelTo->Pos());
    }
    fLockSelFrom->SetPos(From);
    fLockSelTo->SetPos(To);
    fLockSelPending = true;
}

void TKestoMemo::FlushSelectionRepaint() {
    if (!fLockSelPending || fLockedCount > 0) return;
    fLockSelPending = false;
    if (!WindowReady() || fNoPaint) return;
    const int32_t N = CharCount();
    fLockSelFrom->SetPos(std::clamp(fLockSelFrom->Pos(), 0, N));
    fLockSelTo->SetPos(std::clamp(fLockSelTo->Pos(), 0, N));
    InvalidateLines(fLockSelFrom->getVisibleLineNumber(), fLockSelTo->getVisibleLineNumber());
}

// ---- The application ---------------------------------------------------------------------------

// A closing application no longer keeps background formatting going.
bool TKestoMemo::ApplicationTerminating() const {
    return Application->Terminated();
}

}  // namespace kesto
