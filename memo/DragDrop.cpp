// Dragging text between TKestoMemo controls and to and from other programs: a dragged
// selection that leaves the window goes on as a platform drag carrying the text (and the
// column-block marker); the control takes drops of text at the mouse.
#include <memory>

#include "memo/Clipboard.h"
#include "memo/Memo.h"
#include "platform/controls/Application.h"

namespace kesto {

void TKestoMemo::MoveSelectionToMouse(bool Copy) {
    const int32_t Drop = fMouseNav->Pos();
    const int32_t Start = fSelStart->Pos(), Stop = fSelStop->Pos();
    if (Drop >= Start && Drop <= Stop) {
        // Dropped on itself: only the caret moves.
        SetSelStart(Drop);
        return;
    }
    const bool Block = fBlockSelection;
    const String Moved = SelText();
    // One lock: the deletion and the insertion undo as one step. The mouse navigator moves
    // with the deletion, so it still marks the drop point.
    fUndo.SetBreak(true);
    TUpdateGuard Lock(this);
    if (Copy)
        SetSelLength(0);
    else
        SetSelTextBuf(nullptr);
    SetSelStart(fMouseNav->Pos());
    InsertDropped(Moved, Block);
}

void TKestoMemo::InsertDropped(const String& Text, bool Block) {
    const int32_t At = fcp->Pos();
    const int32_t Before = CharCount();
    if (Block)
        InsertBlock(Text);
    else
        SetSelTextBuf(Text.c_str());
    // The inserted text is selected with the caret at its end.
    const int32_t End = Block ? fcp->Pos() : At + (CharCount() - Before);
    SetSelStart(End);
    SetSelLength(At - End);
}

bool TKestoMemo::DragOutside() {
    if (!HandleAllocated()) return false;
    const std::shared_ptr<bool> Alive = fAlive;
    TDragData Data;
    Data.Text = ClipboardText();
    if (fBlockSelection) Data.Buffers.emplace_back(ksBlockTypeFormat(), ksColumnBlockMarkerData());
    Screen->SetCursor(crDefault);
    SetAutoScroll(msNoScroll, 0);
    // The drag loop takes the button's release; the press ends here.
    const uint32_t Effect = DoDragDrop(Handle(), Data, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    if (!*Alive) return true;
    const bool Moved = fDragging && Effect == DROPEFFECT_MOVE;
    fDragging = false;
    fDraggingOutside = false;
    fMouseDown = false;
    fMouseInSel = false;
    RestoreHoverCursor();
    if (fMouseScroll != msNoScroll) SetAutoScroll(msNoScroll, 0);
    fcp = fSelLen > 0 ? fSelStart : fSelStop;
    if (Moved && fSelLen != 0 && !fReadOnly) {
        fUndo.SetBreak(true);
        SetSelTextBuf(nullptr);
    }
    if (WindowReady()) PositionCaret(true);
    ScrollInView();
    return true;
}

bool TKestoMemo::CanTakeDrops() const {
    return !fReadOnly && !fDisplayOnly && !fOptions.Contains(ksoNoDragnDrop) && fLockedCount == 0;
}

void TKestoMemo::DragDropRequest(TDropRequest& R) {
    R.Effect = DROPEFFECT_NONE;
    auto HideDropCaret = [&] {
        if (!fDropCaretShown) return;
        fDropCaretShown = false;
        fcp = fSelLen > 0 ? fSelStart : fSelStop;
        UpdateCaret();
    };
    if (R.Phase == dpLeave || !CanTakeDrops()) {
        HideDropCaret();
        return;
    }
    // Ctrl copies; a move where the source allows only copying is a copy.
    uint32_t Effect = R.Shift.Contains(ssCtrl) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (!(Effect & R.Allowed)) Effect = R.Allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE);
    if (Effect == (DROPEFFECT_COPY | DROPEFFECT_MOVE)) Effect = DROPEFFECT_COPY;
    PlaceMouseNav(R.Pos.X, R.Pos.Y);
    if (R.Phase != dpDrop) {
        // The caret shows where the text would go.
        fDropCaretShown = true;
        fcp = fMouseNav;
        UpdateCaret();
        R.Effect = Effect;
        return;
    }
    HideDropCaret();
    if (!R.HasText) return;
    if (fDragging) {
        // The drag came back to the control it started from: a move or copy inside it,
        // of which the source has nothing more to do.
        MoveSelectionToMouse(Effect == DROPEFFECT_COPY);
        fDragging = false;
        ScrollInView();
        return;
    }
    std::vector<uint8_t> Marker;
    const bool Block = fOptions.Contains(ksoBlockSelection) && !fWordWrap && R.Buffer &&
                       R.Buffer(ksBlockTypeFormat(), Marker) && ksIsColumnBlockMarker(Marker);
    const int32_t At = fMouseNav->Pos();
    fUndo.SetBreak(true);
    {
        TUpdateGuard Lock(this);
        SetSelStart(At);
        InsertDropped(R.Text, Block);
    }
    ScrollInView();
    R.Effect = Effect;
}

}  // namespace kesto
