// The mouse on TKestoMemo: placing the caret, selecting by dragging, Shift-click, double
// click and word-wise dragging, whole lines from the left margin, column blocks with Alt,
// dragging the selection to move or copy it, automatic scrolling on a timer while the
// button is held outside, hover cursors and clicks on attributes with a context.
#include <algorithm>
#include <memory>

#include "memo/Memo.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"
#include "support/format/Formatter.h"

namespace kesto {

namespace {

// Names the one timer behind automatic scrolling: SetAutoScroll starts and kills it,
// AutoScrollStep starts it again after a step, and WMTimer passes other timer ids to the base
// class.
constexpr uintptr_t kAutoScrollTimer = 0x4B53;

// Scope guard over a shared counter. Nested scopes just count, and the outermost one calls
// DoSelMove when it ends, on early returns too. The control must outlive the guard, because the
// destructor uses both the counter and the pointer.
class TSelMoveHold {
  public:
    TSelMoveHold(int32_t& Count, TKestoMemo* M) : fCount(Count), fM(M) { ++fCount; }
    ~TSelMoveHold() {
        --fCount;
        if (fCount == 0) fM->DoSelMove();
    }
    TSelMoveHold(const TSelMoveHold&) = delete;
    TSelMoveHold& operator=(const TSelMoveHold&) = delete;

  private:
    int32_t& fCount;
    TKestoMemo* fM;
};

// True when Item is held and the other two of Shift, Alt and Ctrl are not. Mouse button flags are
// not looked at, so Alt with the left button passes for ssAlt, while Alt with Shift fails.
bool Only(TShiftState Shift, TShiftStateItem Item) {
    for (TShiftStateItem I : {ssShift, ssAlt, ssCtrl})
        if (Shift.Contains(I) != (I == Item)) return false;
    return true;
}

}  // namespace

// Milliseconds until the next scroll step. Rate 1 waits 400 and rate 7 waits 30; a rate outside 1
// to 7 gives 0, which asks for no wait beyond the timer's own minimum.
uint32_t TKestoMemo::AutoScrollWait(int32_t Rate) {
    static constexpr uint32_t Waits[] = {400, 300, 200, 130, 78, 48, 30};
    return Rate >= 1 && Rate <= 7 ? Waits[Rate - 1] : 0;
}

// Client y just below the last line. With 10 lines of 16 pixels and a top origin of 40 it is 120.
// An empty text counts as one line, and the clamp to half the int32_t range leaves callers room to
// add or subtract without overflow.
int32_t TKestoMemo::TextBottom() const {
    const int64_t B =
        int64_t(std::max(fParagraphs->fVisibleLineCount, 1)) * std::max(1, fLineHeight) -
        fTopOrigin;
    return int32_t(std::clamp<int64_t>(B, INT32_MIN / 2, INT32_MAX / 2));
}

// ---- Where the mouse is
// --------------------------------------------------------------------------------

void TKestoMemo::PlaceMouseNav(int32_t X, int32_t Y) {
    const int64_t LH = std::max(1, fLineHeight);
    const int64_t Lines = std::max(fParagraphs->fVisibleLineCount, 1);
    int64_t Line = std::max<int64_t>((int64_t(Y) + fTopOrigin) / LH, 0);
    if (int64_t(Y) + fTopOrigin < 0) Line = 0;
    // Keeps the row before it is limited to existing lines, so that a point below the text can
    // still be recognised further down.
    const int64_t Below = Line;
    // A pointer below the window reaches no further than the last displayed line; the selection
    // gets beyond it by scrolling.
    Line =
        std::min<int64_t>(Line, int64_t(fDisplayTop->getVisibleLineNumber()) + fDisplayLines - 1);
    Line = std::min<int64_t>(Line, Lines - 1);
    fMouseNav->setVisibleLineNumber(int32_t(Line));
    const int32_t P = fMouseNav->GetParNb();
    // An x can be turned into a text position only in a formatted paragraph. Formatting may change
    // how the paragraph breaks into lines, which is why the line is set a second time afterwards.
    if (!fParagraphs->ParAt(P)->ParState.Contains(kspFormatted))
        FormatNow(P, P, P < fParagraphs->fUpdateStartPar, false);
    // Below the last line the position is the end of the text, whatever X is.
    if (Below >= Lines) {
        fMouseNav->SetPos(CharCount());
    } else {
        fMouseNav->setVisibleLineNumber(int32_t(Line));
        fMouseNav->SetDisplayX(X);
    }
    fMouseNav->RightOfDyn();
}

// Puts back the cursor that HoverMouse saved in fCursor when it first replaced it.
void TKestoMemo::RestoreHoverCursor() {
    SetCursor(fCursor);
}

// Decides what the pointer is over while no button is held: the margin first, then the selection,
// then an attribute with a cursor. MouseDown later reads the state left here (fStartLineSelection,
// fMouseInSel) to choose between selecting lines, dragging and placing the caret.
void TKestoMemo::HoverMouse(int32_t X) {
    // With a left margin of 20 and no sideways scroll, X below 18 is the margin. Scrolling right
    // by 20 moves that limit to -2, so the margin is then out of the window.
    const bool Margin =
        X < fLeftMargin - fDisplayLeft - 2 && !fOptions.Contains(ksoNoLineSelection);
    if (Margin) {
        // The cursor is saved only when none of the three hover states is in force; otherwise a
        // temporary cursor would be saved as the control's own.
        if (!fMouseInSel && !fMouseInContext && fStartLineSelection < 0) fCursor = Cursor();
        // Outside the margin this is -1. Over it, it holds the line under the mouse, which becomes
        // the fixed line of a line selection once the button goes down.
        fStartLineSelection = fMouseNav->getVisibleLineNumber();
        if (fMouseInSel || fMouseInContext) SetCursor(fCursor);
        fMouseInSel = fMouseInContext = false;
        return;
    }
    if (fStartLineSelection >= 0) {
        fStartLineSelection = -1;
        RestoreHoverCursor();
    }
    if (!fOptions.Contains(ksoNoDragnDrop)) {
        const int32_t p = fMouseNav->Pos();
        // The end is exclusive: a pointer at the stop position is no longer over the selection.
        bool Over = p >= fSelStart->Pos() && p < fSelStop->Pos();
        if (fBlockSelection) {
            // A column block is dragged from inside its rectangle.
            const int32_t Par = fMouseNav->GetParNb();
            const int32_t Col = (X + fDisplayLeft - fLeftMargin) / std::max(1, fSpaceWidth);
            Over = Par >= fSelStart->GetParNb() && Par <= fSelStop->GetParNb() &&
                   Col >= std::min(fBlockStartCol, fBlockStopCol) &&
                   Col < std::max(fBlockStartCol, fBlockStopCol);
        }
        // An empty selection, or one in a read-only or display-only control, cannot be dragged, so
        // it gets no arrow.
        const bool OverSel = Over && fSelLen != 0 && !fReadOnly && !fDisplayOnly;
        if (OverSel) {
            if (!fMouseInSel) {
                // Coming from an attribute, fCursor already holds the control's own cursor and
                // must not be overwritten with the attribute's.
                if (!fMouseInContext) fCursor = Cursor();
                fMouseInContext = false;
                fMouseInSel = true;
                SetCursor(crArrow);
            }
        } else if (fMouseInSel) {
            fMouseInSel = false;
            RestoreHoverCursor();
        }
    }
    if (fMouseInSel) return;
    const DynInfoRec D = fMouseNav->GetDynInfo();
    // At the end of the text there is no character that could carry an attribute.
    if (fMouseNav->Pos() < CharCount() && D.DynStyle != 0 && D.Cursor != 0) {
        if (!fMouseInContext) fCursor = Cursor();
        fMouseInContext = true;
        SetCursor(D.Cursor);
    } else if (fMouseInContext) {
        fMouseInContext = false;
        RestoreHoverCursor();
    }
}

void TKestoMemo::WMSetCursor(TMessage& Message) {
    // The margin shows its own arrow while the mouse hovers there or selects lines.
    if (fStartLineSelection >= 0 && LOWORD(uint32_t(Message.LParam)) == HTCLIENT) {
        kesto::SetCursor(LoadCursor(crKsRightArrow));
        // A nonzero result tells Windows that the cursor is set. The HTCLIENT test leaves scroll
        // bars and borders to the base class.
        Message.Result = 1;
        return;
    }
    TksFormatMemo::WMSetCursor(Message);
}

// ---- Mouse move
// -------------------------------------------------------------------------------------------

void TKestoMemo::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    // AutoScrollStep starts from this point when the timer fires without a new mouse message.
    fLastMousePt = TPoint{X, Y};
    if (fLockedCount > 0) {
        TksFormatMemo::MouseMove(Shift, X, Y);
        return;
    }
    {
        // The guard's scope closes before the base class handles the move, so a DoSelMove due here
        // runs ahead of it.
        TSelMoveHold Hold(fSelMoveUpdateCount, this);
        PlaceMouseNav(X, Y);
        if (!fMouseDown)
            HoverMouse(X);
        else if (Shift.Contains(ssLeft))
            ButtonMove(Shift, X, Y);
    }
    TksFormatMemo::MouseMove(Shift, X, Y);
}

// Sets automatic scrolling from the pointer's distance to the window, then serves one gesture:
// line selection, drag of the selection, or ordinary selection. Because Y is first limited to the
// text, downward scrolling stops once the last line is in view.
void TKestoMemo::ButtonMove(TShiftState Shift, int32_t X, int32_t Y) {
    // Below the last line counts as on it.
    Y = std::min(Y, TextBottom() - 1);
    // Automatic scrolling: any distance while selecting; a dragged selection only near
    // the window, so a drag held far outside does not scroll.
    const int32_t W = ClientWidth(), H = ClientHeight();
    // The four tests run in order and a later one replaces an earlier one, so in a corner the
    // vertical direction wins.
    TMouseScrollType Dir = msNoScroll;
    int32_t Rate = 0;
    // Three pixels make one step of rate: X = -12 gives rate 4, a wait of 130 ms. During a drag
    // the limit of -23 keeps the rate at 7 or less.
    if (X < 0 && (!fDragging || X >= -23)) Dir = msLeft, Rate = -X / 3;
    if (X > W && (!fDragging || X < W + 24)) Dir = msRight, Rate = (X - W) / 3;
    // A drag that has left the window sideways by more than 3 pixels does not scroll it up or
    // down.
    const bool Beside = fDragging && (X < -3 || X > W + 3);
    if (Y < -3 && (!fDragging || Y >= -26) && !Beside) Dir = msUp, Rate = -Y / 3;
    if (Y > H && (!fDragging || Y < H + 24) && !Beside) Dir = msDown, Rate = (Y - H) / 3;
    // One pixel beyond an edge still scrolls, at the slowest rate.
    SetAutoScroll(Dir, std::max(1, Rate));
    // 3.-5.
    if (fStartLineSelection >= 0) {
        LineSelectionMove();
    } else if (fDragging) {
        const bool Inside = X >= 1 && X < W && Y >= 1 && Y < H;
        if (Inside) {
            if (fDraggingOutside) fDraggingOutside = false;
            Screen->SetCursor(Shift.Contains(ssCtrl) ? crKsDragCopy : crDrag);
            // During a drag the caret shows the drop place, so fcp borrows the mouse navigator
            // while fSelStart and fSelStop keep the selection. EndDrag points fcp back to one of
            // them.
            fcp = fMouseNav;
            // The cursor changes once on leaving, and not while the pointer is in a band that
            // scrolls.
            UpdateCaret();
        } else if (fMouseScroll == msNoScroll && !fDraggingOutside) {
            Screen->SetCursor(crNoDrop);
            fDraggingOutside = true;
        }
        // Beyond the band that scrolls, the drag goes on to other windows and programs.
        const bool Far = X < -23 || X >= W + 24 || Y < -26 || Y >= H + 24;
        // When DragOutside returns true, nothing more is done with this move.
        if (fDragging && Far && !fOptions.Contains(ksoNoDragnDrop) && DragOutside()) return;
    } else {
        SelectingMove(X);
    }
    // After a double click the selection grows by whole words.
    if (fDblClick && !fDragging && fStartLineSelection < 0) WordwiseMove();
}

// Extends the selection to the mouse position. The comparisons with the caret skip moves that
// change nothing.
void TKestoMemo::SelectingMove(int32_t X) {
    String Extra;
    if (fBlockSelection) {
        const int32_t SW = std::max(1, fSpaceWidth);
        // A block may reach past the end of a line, and the missing columns are kept as spaces.
        // With X at 100, the text position at 60 and a space width of 8, that is 5 spaces.
        Extra.assign(size_t(std::max(X - fMouseNav->GetDisplayX(), 0) / SW), u' ');
    }
    // To the right of a short line the text position stays the same while the column changes, so a
    // change in padding counts as a move as well.
    const bool ExtraChanged = Extra != fExtraCols;
    fExtraCols = Extra;
    if (fcp->Pos() != fMouseNav->Pos() || ExtraChanged) {
        auto T = std::make_unique<TKestoNavigator>(this);
        T->Assign(fMouseNav);
        ApplyMove(true, T.get());
    }
    if (fcp->Pos() != fsPos || ExtraChanged) {
        UpdateCaret();
        if (fBlockSelection) {
            // The caret's corner of the block follows the mouse; fBlockStartCol stays where
            // PressSelect put it.
            fBlockStopCol = CaretBlockColumn();
            InvalidateSelection();
        }
    }
}

// Runs after SelectingMove and rebuilds the selection from the press position, then widens it to
// whole words. With a press at 10, a selection start of 8 and the mouse at 25, it spans 8 to 25
// before SelectWords moves the ends outwards.
void TKestoMemo::WordwiseMove() {
    const int32_t d = fMouseDownPos, p = fMouseNav->Pos();
    const int32_t Start = fSelStart->Pos(), Stop = fSelStop->Pos();
    if (d < p) {
        fSelStart->SetPos(std::min(d, Start));
        fSelStop->SetPos(p);
        fcp = fSelStop;
    } else {
        fSelStart->SetPos(p);
        fSelStop->SetPos(std::max(d, Stop));
        fcp = fSelStart;
    }
    // The sign of fSelLen tells where the caret is: negative at fSelStop, positive at fSelStart.
    // The span 8 to 25 with the caret at its end is stored as -17.
    fSelLen =
        fcp == fSelStop ? fSelStart->Pos() - fSelStop->Pos() : fSelStop->Pos() - fSelStart->Pos();
    fsSelLenDirty = true;
    // Dragging forwards completes the word at the end. Dragging backwards moves just the start, so
    // the end keeps its place.
    SelectWords(p >= fSelStop->Pos());
    UpdateCaret();
}

void TKestoMemo::LineSelectionMove() {
    const int32_t m = fMouseNav->getVisibleLineNumber();
    const int32_t L0 = fStartLineSelection;
    const int32_t Last = std::max(fParagraphs->fVisibleLineCount, 1) - 1;
    auto LineEnd = [&](int32_t Line) {
        // The start of the next line, or the end of the text after the last one.
        if (Line >= Last) return CharCount();
        ftmpnav1->setVisibleLineNumber(Line + 1);
        return ftmpnav1->Pos();
    };
    auto LineStart = [&](int32_t Line) {
        ftmpnav1->setVisibleLineNumber(Line);
        return ftmpnav1->Pos();
    };
    int32_t Start, Stop;
    bool CaretAtStart;
    if (m < L0) {
        Start = LineStart(m);
        Stop = std::max(fSelStop->Pos(), LineEnd(L0));
        CaretAtStart = true;
    } else if (m > L0) {
        Start = std::min(fSelStart->Pos(), LineStart(L0));
        Stop = LineEnd(m);
        CaretAtStart = false;
    } else {
        Start = LineStart(m);
        Stop = LineEnd(m);
        CaretAtStart = false;
    }
    const int32_t Caret = CaretAtStart ? Start : Stop;
    const int32_t Len = CaretAtStart ? Stop - Start : Start - Stop;
    // A move within the same line changes neither caret nor length, so nothing is repainted.
    if (Caret == fcp->Pos() && Len == fSelLen) return;
    // The old lines are read before the ends move, so that the repaint covers what was selected
    // before as well as what is selected now.
    const int32_t OldA = fSelStart->getVisibleLineNumber(), OldB = fSelStop->getVisibleLineNumber();
    fSelStart->SetPos(Start);
    fSelStop->SetPos(Stop);
    fcp = CaretAtStart ? fSelStart : fSelStop;
    fSelLen = Len;
    fsSelLenDirty = true;
    fBlockSelection = false;
    InvalidateLines(std::min(OldA, fSelStart->getVisibleLineNumber()),
                    std::max(OldB, fSelStop->getVisibleLineNumber()));
    UpdateCaret();
}

// ---- Automatic scrolling
// ----------------------------------------------------------------------------------

void TKestoMemo::SetAutoScroll(TMouseScrollType Dir, int32_t Rate) {
    const bool Changed = Dir != fMouseScroll;
    fMouseScroll = Dir;
    fScrollRate = Dir == msNoScroll ? 0 : Rate;
    if (Dir == msNoScroll) {
        // KillTimer needs the window handle; without a window just the flag is cleared.
        if (fAutoScrollArmed && HandleAllocated()) KillTimer(Handle(), kAutoScrollTimer);
        fAutoScrollArmed = false;
        return;
    }
    // A running timer is left alone while the direction stays the same. Setting it again on each
    // mouse move would restart its wait and hold off the next step; a new rate takes effect when
    // AutoScrollStep sets the timer again.
    if ((Changed || !fAutoScrollArmed) && HandleAllocated()) {
        SetTimer(Handle(), kAutoScrollTimer, AutoScrollWait(fScrollRate));
        fAutoScrollArmed = true;
    }
}

void TKestoMemo::WMTimer(TMessage& Message) {
    if (Message.WParam == kAutoScrollTimer) {
        AutoScrollStep();
        return;
    }
    TksFormatMemo::WMTimer(Message);
}

// One timer step: scroll by a line or column, then replay a mouse move beyond that edge, so that
// selecting or dragging follows the newly shown text.
void TKestoMemo::AutoScrollStep() {
    // The button may have been released, or the control changed, while other events ran.
    if (!fMouseDown || fMouseScroll == msNoScroll || GetKeyState(VK_LBUTTON) >= 0) {
        SetAutoScroll(msNoScroll, 0);
        return;
    }
    // Scrolling and mouse handling can run event handlers that destroy the control. The local
    // shared pointer keeps the flag readable afterwards, so it must be tested before members are
    // touched again. MouseUp relies on the same pattern.
    const std::shared_ptr<bool> Alive = fAlive;
    const TMouseScrollType Dir = fMouseScroll;
    // Turns the rate back into pixels for the replayed move. Scrolling left at rate 4 gives X =
    // -12, from which ButtonMove computes rate 4 again.
    const int32_t r = 3 * fScrollRate;
    TPoint P = fLastMousePt;
    switch (Dir) {
        case msUp:
            Perform(WM_VSCROLL, SB_LINEUP, 0);
            P.Y = -r;
            break;
        case msDown:
            Perform(WM_VSCROLL, SB_LINEDOWN, 0);
            P.Y = ClientHeight() + r;
            break;
        case msLeft:
            // At the left end there is nothing to scroll, but the move below is still replayed.
            if (fDisplayLeft > 0) Perform(WM_HSCROLL, SB_LINELEFT, 0);
            P.X = -r;
            break;
        case msRight:
            if (fDisplayLeft < fMaxLineWidth - ClientWidth()) Perform(WM_HSCROLL, SB_LINERIGHT, 0);
            P.X = ClientWidth() + r;
            break;
        default:
            break;
    }
    if (!*Alive || !fMouseDown) return;
    // ssLeft must be passed, because MouseMove ignores a held button without it.
    MouseMove(TShiftState{ssLeft}, P.X, P.Y);
    if (!*Alive || fMouseScroll == msNoScroll || !HandleAllocated()) return;
    // The wait is taken anew, since the replayed move may have changed the rate.
    SetTimer(Handle(), kAutoScrollTimer, AutoScrollWait(fScrollRate));
    fAutoScrollArmed = true;
}

// ---- Mouse down
// -----------------------------------------------------------------------------------------

void TKestoMemo::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TksFormatMemo::MouseDown(Button, Shift, X, Y);
    const std::shared_ptr<bool> Alive = fAlive;
    if (!*Alive) return;
    {
        // This scope ends before the focus and OnAfterMouseDown are dealt with, and Alive is
        // tested again once it has closed.
        TSelMoveHold Hold(fSelMoveUpdateCount, this);
        if (Button == mbLeft && fLockedCount == 0) {
            // Where the press is, in the text.
            fLastMousePt = TPoint{X, Y};
            PlaceMouseNav(X, Y);
            // Serves as the fixed end of a word-wise drag and lets MouseUp tell a click from a
            // drag.
            fMouseDownPos = fMouseNav->Pos();
            fXCaretRunningPos = INT32_MIN;
            // A display-only control has no caret or selection to place.
            if (fDisplayOnly) {
                fBlockSelection = false;
            } else {
                fMouseDown = true;
                // The second press of a double click leaves the selection to DblClick, but
                // fMouseDown is already set so that a following drag works. The return also skips
                // the focus and OnAfterMouseDown.
                if (Shift.Contains(ssDouble)) return;
                fExtraCols.clear();
                if (fMouseInSel && !fReadOnly) {
                    // A drag of the selection starts.
                    fDragging = true;
                    fDraggingOutside = false;
                    fcp = fMouseNav;
                    Screen->SetCursor(crDrag);
                    if (WindowReady()) PositionCaret(true);
                } else if (fStartLineSelection < 0 || X >= fLeftMargin - fDisplayLeft - 2) {
                    fBlockSelection = false;
                    PressSelect(Shift, X, Y);
                } else {
                    fBlockSelection = false;
                    SelectMarginLine();
                }
            }
        }
    }
    if (!*Alive) return;
    // A press gives the control the focus.
    if (HandleAllocated() && !Focused() && CanFocus()) SetFocus();
    if (OnAfterMouseDown) OnAfterMouseDown(this, Button, Shift, X, Y);
}

void TKestoMemo::PressSelect(TShiftState Shift, int32_t X, int32_t Y) {
    // A click places the caret; with Shift it extends the selection; Alt starts a block.
    fStartLineSelection = -1;
    const bool Extend = Shift.Contains(ssShift);
    if (!Extend) SetSelLength(0);
    // A column block needs Alt alone, the option, and no word wrap.
    const bool NewBlock = Only(Shift, ssAlt) && fOptions.Contains(ksoBlockSelection) && !fWordWrap;
    auto T = std::make_unique<TKestoNavigator>(this);
    String Extra;
    if (Y < TextBottom()) {
        T->Assign(fMouseNav);
        // These two cases let the caret stand to the right of the text, with the gap held as
        // spaces in fExtraCols.
        if (fOptions.Contains(ksoKeepColumnPos) || NewBlock) {
            pParInfo P = T->Par();
            const int32_t Off = T->GetOffset();
            // Padding makes sense just where the line has run out or a tab leaves an open gap. The
            // length test comes first, so that ParText is not read past the paragraph.
            if (Off >= GetParLength(*P) || P->ParText[Off] == u'\t')
                Extra.assign(size_t(std::max(X - T->GetDisplayX(), 0) / std::max(1, fSpaceWidth)),
                             u' ');
        }
    } else {
        T->SetPos(CharCount());
    }
    ApplyMove(Extend, T.get());
    fExtraCols = Extra;
    if (NewBlock) fBlockSelection = true;
    // The next typing starts a new undo step.
    fUndo.SetBreak(true);
    UpdateCaret();
    // The block starts with no width; SelectingMove then moves the stop column.
    if (NewBlock) fBlockStartCol = fBlockStopCol = CaretBlockColumn();
}

void TKestoMemo::SelectMarginLine() {
    // The whole line, with its paragraph break when it is its paragraph's last.
    const int32_t Start = fMouseNav->Pos();
    auto E = std::make_unique<TKestoNavigator>(this);
    E->Assign(fMouseNav);
    // A column beyond the longest possible line stands for the end of this display line.
    E->SetColNb(INT32_MAX);
    int32_t Len = E->Pos() - Start;
    pParInfo P = E->Par();
    const bool LastLine = E->GetParLine() >= GetLineCount(*P) - 1;
    // A paragraph break counts as two positions. A 3-character paragraph starting at 10 is
    // selected with length 5, up to 15. A wrapped line that is not its paragraph's last, and the
    // last paragraph, get no break.
    if (LastLine && E->GetParNb() < ParagraphCount() - 1 && E->GetOffset() >= GetParLength(*P))
        Len += 2;
    SetSelStart(Start);
    SetSelLength(Len);
    fUndo.SetBreak(true);
    UpdateCaret();
}

void TKestoMemo::DblClick() {
    if (!fDisplayOnly) {
        // From here until MouseUp, ButtonMove grows the selection by whole words.
        fDblClick = true;
        SelectWords(true);
        UpdateCaret();
    }
    TksFormatMemo::DblClick();
}

// ---- Mouse up
// -------------------------------------------------------------------------------------------

void TKestoMemo::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const std::shared_ptr<bool> Alive = fAlive;
    bool Popup = true;
    if (Button == mbLeft) {
        // The end of a double click's word selection.
        if (fDblClick) {
            fExtraCols.clear();
            UpdateCaret();
        }
        fMouseDown = false;
        fDblClick = false;
        SetAutoScroll(msNoScroll, 0);
    } else if (Button == mbRight && fMouseInSel) {
        fMouseInSel = false;
        RestoreHoverCursor();
    }
    if (fDragging && Button == mbLeft) {
        // A drag of the selection drops here.
        EndDrag(Shift, X, Y);
        if (!*Alive) return;
        TksFormatMemo::MouseUp(Button, Shift, X, Y);
        return;
    }
    // A click that did not move reports the attribute under it.
    if (fMouseNav->Pos() == fMouseDownPos || Button == mbRight) Popup = ContextClick(Button);
    if (!*Alive) return;
    // Then the OnMouseUp event.
    TksFormatMemo::MouseUp(Button, Shift, X, Y);
    if (!*Alive) return;
    // An assigned menu pops on the window's context-menu request instead.
    if (Button == mbRight && Popup) {
        TPoint P{X, Y};
        if (HandleAllocated()) P = ClientToScreen(P);
        ShowContextMenu(P, false);
        if (!*Alive) return;
    }
    // The caret ends in view.
    if (Button == mbLeft && !fDisplayOnly) ScrollInView();
}

// Finishes a drag: the caret goes back to the selection, the text is moved or copied if the button
// was released inside, and a replayed move brings the hover state up to date. MouseUp has already
// cleared fMouseDown, so that move only hovers.
void TKestoMemo::EndDrag(TShiftState Shift, int32_t X, int32_t Y) {
    fDragging = false;
    Screen->SetCursor(crDefault);
    RestoreHoverCursor();
    // Takes fcp back from the mouse navigator. A positive length means that the caret belongs at
    // the start.
    fcp = fSelLen > 0 ? fSelStart : fSelStop;
    const bool Inside =
        !fDraggingOutside && X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight();
    fDraggingOutside = false;
    if (Inside) {
        MoveSelectionToMouse(Shift.Contains(ssCtrl));
    }
    if (WindowReady()) PositionCaret(true);
    ScrollInView();
    fMouseInSel = false;
    MouseMove(Shift, X, Y);
}

// Reports the attribute under the mouse and returns whether a popup menu may follow. Plain text
// and the end of the text return true, so the menu still appears there.
bool TKestoMemo::ContextClick(TMouseButton Button) {
    if (fMouseNav->Pos() >= CharCount()) return true;
    const DynInfoRec D = fMouseNav->GetDynInfo();
    if (D.DynStyle == 0 || D.Context == 0) return true;
    LastContext = D.Context;
    DoNotify(fNotifyList.get(), {Button == mbRight ? kseRightContext : kseContext});
    if (OnContext) {
        // Copies are moved to find the attribute's range, so fMouseNav stays on the click. If no
        // boundary is found, the range runs to the start or end of the text.
        auto B = std::make_unique<TKestoNavigator>(this);
        auto E = std::make_unique<TKestoNavigator>(this);
        B->Assign(fMouseNav);
        E->Assign(fMouseNav);
        const int32_t Start = B->BackToDyn(0) ? B->Pos() : 0;
        const int32_t Stop = E->ForwardToDyn(INT32_MAX) ? E->Pos() : CharCount();
        OnContext(this, D.Context, Start, Stop);
    }
    // A handler can set LastContext to 0 to keep MouseUp from showing the menu.
    return LastContext != 0;
}

// ---- Sideways wheel
// ------------------------------------------------------------------------------------

void TKestoMemo::Dispatch(TMessage& Message) {
    if (Message.Msg == CM_DRAGDROP) {
        // LParam carries the address of the request, which has to stay valid during this call.
        DragDropRequest(*reinterpret_cast<TDropRequest*>(Message.LParam));
        return;
    }
    if (Message.Msg == WM_MOUSEHWHEEL && WindowReady() && fLockedCount == 0) {
        ScrollSideways(GET_WHEEL_DELTA_WPARAM(Message.WParam));
        Message.Result = 0;
        return;
    }
    TksFormatMemo::Dispatch(Message);
}

void TKestoMemo::WMMouseWheel(TMessage& Message) {
    if ((GET_KEYSTATE_WPARAM(Message.WParam) & MK_SHIFT) && WindowReady() && fLockedCount == 0) {
        // Wheel away from the user scrolls left, as in other editors.
        ScrollSideways(-GET_WHEEL_DELTA_WPARAM(Message.WParam));
        Message.Result = 1;
        return;
    }
    TksFormatMemo::WMMouseWheel(Message);
}

// Turns wheel movement into pixels. A full notch of 120 with 3 lines of 16 pixels gives 5760 / 120
// = 48 pixels.
void TKestoMemo::ScrollSideways(int32_t WheelDelta) {
    // As many line heights per notch as the wheel scrolls lines; positive goes right.
    int64_t k = fMouseWheelFact;
    // A negative factor means the system's wheel setting; its page-scroll value is no line count,
    // so 3 is used instead.
    if (k < 0) {
        const uint32_t Sys = GetWheelScrollLines();
        k = Sys == WHEEL_PAGESCROLL ? 3 : int64_t(Sys);
    }
    const int64_t Acc = int64_t(fHWheelAcc) + int64_t(WheelDelta) * k * std::max(1, fLineHeight);
    const int64_t Step = Acc / 120;
    // The remainder is carried over, so that small movements add up. With 1 line of 16 pixels, a
    // delta of 7 gives 112 and no step; the next 7 makes 224, one pixel, and leaves 104. The sign
    // is kept for movement to the left.
    fHWheelAcc = int32_t(Acc % 120);
    if (Step == 0) return;
    // Zero when text and right margin fit in the window, which holds the view at the left edge.
    const int64_t Max = std::max<int64_t>(int64_t(fMaxLineWidth) + fRightMargin - ClientWidth(), 0);
    const int64_t Left = std::clamp<int64_t>(int64_t(fDisplayLeft) + Step, 0, Max);
    if (Left != fDisplayLeft) SetTopLeft(fTopOrigin, int32_t(Left), 0);
}

// ---- Selection operations
// ---------------------------------------------------------------------------

void TKestoMemo::SelectWords(bool Extend) {
    const int32_t OldA = fSelStart->Pos(), OldB = fSelStop->Pos();
    // Remembers the caret's end before the ends move. An empty selection counts as having its
    // caret at the start.
    const bool CaretAtStop = fcp == fSelStop && fSelLen != 0;
    fSelStart->ToStartOfWord(fDelimiters);
    if (Extend) {
        fSelStop->ToEndOfWord(fDelimiters);
        // Also takes in the delimiters after the word, within its paragraph. If spaces are
        // delimiters, "foo" followed by two spaces ends at offset 5 instead of 3.
        if (fOptions.Contains(ksoLargeWordSelect)) {
            pParInfo P = fSelStop->Par();
            const int32_t Len = GetParLength(*P);
            int32_t o = fSelStop->GetOffset();
            while (o < Len && fDelimiters[ksChar(P->ParText[o])]) ++o;
            fSelStop->SetPos(P->StartOffset + o);
        }
    }
    if (fSelStart->Pos() != OldA)
        InvalidateLines(fSelStart->getVisibleLineNumber(), fSelStart->getVisibleLineNumber());
    if (fSelStop->Pos() != OldB)
        InvalidateLines(fSelStop->getVisibleLineNumber(), fSelStop->getVisibleLineNumber());
    const int32_t Len = fSelStop->Pos() - fSelStart->Pos();
    fcp = CaretAtStop ? fSelStop : fSelStart;
    const int32_t New = CaretAtStop ? -Len : Len;
    if (New != fSelLen) fsSelLenDirty = true;
    fSelLen = New;
    fBlockSelection = false;
}

// Selects a rectangle with the caret at the stop corner: SetSelStart goes there and the length
// leads back to the start corner, negative when that lies earlier. Lines are paragraph numbers,
// which fits because word wrap is ruled out first.
void TKestoMemo::SelectBlock(int32_t StartCol, int32_t StartLine, int32_t StopCol,
                             int32_t StopLine) {
    if (fWordWrap) return;
    const int32_t Last = ParagraphCount() - 1;
    StartLine = std::clamp(StartLine, 0, Last);
    StopLine = std::clamp(StopLine, 0, Last);
    StartCol = std::max(StartCol, 0);
    StopCol = std::max(StopCol, 0);
    auto T = std::make_unique<TKestoNavigator>(this);
    T->setParNb(StopLine);
    T->setParOffset(std::min(StopCol, GetParLength(*T->Par())));
    const int32_t StopIndex = T->GetOffset();
    SetSelStart(T->Pos());
    T->setParNb(StartLine);
    T->setParOffset(std::min(StartCol, GetParLength(*T->Par())));
    SetSelLength(T->Pos() - SelStart());
    // Columns past the end of the stop paragraph become spaces: stop column 9 in a 4-character
    // paragraph gives 5.
    fExtraCols.assign(size_t(std::max(StopCol - StopIndex, 0)), u' ');
    fBlockSelection = true;
    UpdateCaret();
    fBlockStartCol = StartCol;
    fBlockStopCol = StopCol;
}

}  // namespace kesto
