// Keyboard commands of TKestoMemo: caret movement, selection (plain and column block),
// deletion keys, style hot keys and the scrolling keys of a display-only control. Typed
// characters arrive separately through KeyPress (Editing.cpp).
#include <algorithm>
#include <memory>

#include "memo/Memo.h"
#include "platform/controls/Application.h"
#include "platform/controls/Menus.h"
#include "platform/controls/WindowServices.h"
#include "support/format/Formatter.h"

namespace kesto {

namespace {

// Space and tab are the only blanks here; indentation and trailing-space handling both rest on
// this test.
bool IsBlank(Char c) {
    return c == u' ' || c == u'\t';
}
bool IsHigh(Char c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(Char c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The unit at Offset is the low half of a pair whose high half is just before it.
bool InsidePair(PCChar Text, int32_t Len, int32_t Offset) {
    return Offset > 0 && Offset < Len && IsLow(Text[Offset]) && IsHigh(Text[Offset - 1]);
}

// Holds OnSelMove back for a scope; released (and fired when due) at its end.
class TSelMoveHold {
  public:
    TSelMoveHold(int32_t& Count, TKestoMemo* M) : fCount(Count), fM(M) { ++fCount; }
    // Only the outermost hold reports, so nested scopes on the same counter end in a single call.
    ~TSelMoveHold() {
        --fCount;
        if (fCount == 0) fM->DoSelMove();
    }
    // A copy would count down a second time for one count up.
    TSelMoveHold(const TSelMoveHold&) = delete;
    TSelMoveHold& operator=(const TSelMoveHold&) = delete;

  private:
    int32_t& fCount;
    TKestoMemo* fM;
};

}  // namespace

// ---- Window answers
// -------------------------------------------------------------------------------

void TKestoMemo::WMGetDlgCode(TMessage& Message) {
    TksFormatMemo::WMGetDlgCode(Message);
    // Arrows, Enter and Escape belong to the editor; Tab only when it types a tab.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    if (fWantTabs && !fDisplayOnly) Message.Result |= DLGC_WANTTAB;
}

void TKestoMemo::KeyUp(uint16_t& Key, TShiftState Shift) {
    fReceivedKeyUp = true;
    TksFormatMemo::KeyUp(Key, Shift);
    // Letting go of Ctrl in a drag turns the copy cursor set by KeyDown back into the plain drag
    // cursor.
    if (fDragging && !fDraggingOutside && Key == VK_CONTROL) Screen->SetCursor(crDrag);
}

// ---- Key down
// -----------------------------------------------------------------------------------------

void TKestoMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The OnKeyDown event first.
    TksFormatMemo::KeyDown(Key, Shift);
    // The block state is updated before the early exits below, so it follows the modifiers even
    // when an event handler has consumed the key. Alt without Shift, or with Ctrl, leaves it as it
    // was.
    const bool S = Shift.Contains(ssShift), A = Shift.Contains(ssAlt), C = Shift.Contains(ssCtrl);
    if (S && A && !C)
        fBlockOperation = true;
    else if (!A)
        fBlockOperation = false;
    if (Key == 0) return;
    // Keys wait while an update lock is held.
    if (fLockedCount > 0) return;
    // A drag of the selection owns the keyboard: Ctrl makes it a copy, Escape ends it.
    if (fDragging) {
        if (Key == VK_CONTROL && !fDraggingOutside) {
            Screen->SetCursor(crKsDragCopy);
        } else if (Key == VK_ESCAPE) {
            Screen->SetCursor(crDefault);
            SetCursor(fCursor);
            fDragging = false;
            fDraggingOutside = false;
            fMouseInSel = false;
            SetSelStart(fMouseNav->Pos());
            Key = 0;
        }
        // While a drag runs, other keys end here too and change neither text nor caret.
        return;
    }
    // A display-only control only scrolls.
    if (fDisplayOnly) {
        if (DisplayOnlyKey(Key, C)) Key = 0;
        return;
    }
    // The style, clipboard and undo hot keys.
    if (C && !A && !fReadOnly && fEnableHotKeys && HotKey(Key, S)) {
        Key = 0;
        return;
    }
    // The context-menu key, consumed here, so the default handling does not pop a menu a second time.
    if (Key == VK_APPS) {
        Key = 0;
        ContextMenuKey();
        return;
    }
    // Movement and deletion keys.
    if (Key < 48) EditingKey(Key, Shift);
}

bool TKestoMemo::DisplayOnlyKey(uint16_t Key, bool Ctrl) {
    const int64_t LH = std::max(1, fLineHeight);
    const int32_t t = fDisplayTop->getVisibleLineNumber();
    const int32_t n = fDisplayLines;
    // The highest first line that still fills the window: 100 lines with 20 shown give 81.
    const int32_t last = std::max(std::max(fParagraphs->fVisibleLineCount, 1) - n + 1, 0);
    const int32_t w = ClientWidth();
    const int32_t MaxLeft = std::max(fMaxLineWidth + fRightMargin - w, 0);
    // The product of line and height is formed in 64 bits and capped, since a long text could
    // exceed the 32-bit origin.
    auto FirstLine = [&](int64_t Line) {
        SetTopOrigin(int32_t(std::min<int64_t>(INT32_MAX, Line * LH)));
    };
    switch (Key) {
        case VK_PRIOR:
            FirstLine(Ctrl ? 0 : std::max(t - n + 1, 0));
            return true;
        case VK_NEXT:
            FirstLine(Ctrl ? last : std::min(t + n - 1, last));
            return true;
        case VK_END:
            SetLeftOrigin(MaxLeft);
            return true;
        case VK_HOME:
            SetLeftOrigin(0);
            return true;
        case VK_LEFT:
            // A sideways step is a fifth of the window plus one pixel, 101 for a width of 500; the
            // extra pixel keeps the step above zero in a very narrow window.
            SetLeftOrigin(std::max(fDisplayLeft - w / 5 - 1, 0));
            return true;
        case VK_UP:
            FirstLine(std::max(t - 1, 0));
            return true;
        case VK_RIGHT:
            SetLeftOrigin(std::min(w / 5 + fDisplayLeft + 1, MaxLeft));
            return true;
        case VK_DOWN:
            FirstLine(std::min(t + 1, last));
            return true;
        default:
            return false;
    }
}

bool TKestoMemo::HotKey(uint16_t Key, bool Shift) {
    // Keys without a command leave before the snapshot below is taken, so it is overwritten only
    // for a real command.
    switch (Key) {
        case 'B':
        case 'F':
        case 'H':
        case 'J':
        case 'P':
        case 'T':
        case 'U':
        case 'Z':
            break;
        default:
            return false;
    }
    // Only a change the command makes is reported afterwards.
    fsStyle = SelStyle();
    fsPos = fcp->Pos();
    fsExtraCols = fExtraCols;
    switch (Key) {
        case 'B':
            SetBold();
            break;
        case 'F':
            SetAltFont();
            break;
        case 'H':
            SetHighlight();
            break;
        case 'J':
            SetItalic();
            break;
        case 'P':
            // Inserts a paragraph break followed by a form feed, replacing the selection if there
            // is one.
            SetSelText(u"\r\n\f");
            break;
        case 'T':
            SetSelText(u"\t");
            break;
        case 'U':
            SetUnderline();
            break;
        case 'Z':
            if (Shift)
                Redo();
            else
                Undo();
            break;
        default:
            break;
    }
    ScrollInView();
    return true;
}

void TKestoMemo::ContextMenuKey() {
    // The menu opens one line below the top of the caret, so it does not cover the caret's line.
    // Without a window handle the point stays in client coordinates.
    TPoint P{fCaretX, fCaretY + std::max(1, fLineHeight)};
    if (HandleAllocated()) P = ClientToScreen(P);
    ShowContextMenu(P, true);
}

// ---- The editing and movement table
// ---------------------------------------------------------------

void TKestoMemo::EditingKey(uint16_t& Key, TShiftState Shift) {
    const uint16_t Code = Key;
    // The key counts as consumed from the start; only the GiveBack outcome restores it for the
    // default handling.
    Key = 0;
    const bool S = Shift.Contains(ssShift), A = Shift.Contains(ssAlt), C = Shift.Contains(ssCtrl);
    const int32_t CP = fcp->GetParNb();
    // Movement works with display lines, so the caret's paragraph has to be formatted before a
    // line is asked for.
    if (!fParagraphs->ParAt(CP)->ParState.Contains(kspFormatted))
        FormatNow(CP, CP, CP < fParagraphs->fUpdateStartPar, false);
    // The key routines move this working copy, and the caret stays put until ApplyMove. They can
    // therefore compare old and new positions, and a key given back leaves the caret where it was.
    auto T = std::make_unique<TKestoNavigator>(this);
    T->Assign(fcp);
    // Steps below may change the selection several times; with the hold, the report waits until
    // this method is left by whichever path.
    TSelMoveHold Hold(fSelMoveUpdateCount, this);
    const bool Arrow = Code >= VK_LEFT && Code <= VK_DOWN;
    if (S && A && !C && Arrow && fOptions.Contains(ksoBlockSelection) && !fWordWrap &&
        !fBlockSelection) {
        // The block starts at the caret's display column, as a block made by the mouse.
        SetSelLength(0);
        fBlockStartCol = fBlockStopCol = CaretBlockColumn();
        fBlockSelection = true;
    }
    // The outcome picks what follows: GiveBack returns the key, Done stops at once, Tail runs only
    // the common steps below, and Move first commits the working navigator.
    const TKeyOutcome R = RunEditingKey(Code, S, C, A, T.get());
    if (R == TKeyOutcome::GiveBack) {
        Key = Code;
        return;
    }
    if (R == TKeyOutcome::Done) return;
    if (R == TKeyOutcome::Move) ApplyMove(S, T.get());
    // After every key that moved or edited: a new undo step, the caret, the block's ends.
    fUndo.SetBreak(true);
    UpdateCaret();
    if (fBlockSelection && S) {
        // Read after the move, when the caret and its virtual columns have their new values; the
        // start column remains the block's fixed side.
        fBlockStopCol = CaretBlockColumn();
        InvalidateSelection();
    }
    ScrollInView();
    fReceivedKeyUp = false;
    if (WindowReady()) Update();
}

TKestoMemo::TKeyOutcome TKestoMemo::RunEditingKey(uint16_t Key, bool Shift, bool Ctrl, bool Alt,
                                                  TKestoNavigator* T) {
    // With Alt, the keys that are not column-block keys only run the tail; so do the
    // arrows unless a column block exists.
    const bool Arrow = Key >= VK_LEFT && Key <= VK_DOWN;
    const bool NoAlt =
        Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME || Key == VK_END || Key == VK_INSERT;
    // Alt with an arrow goes on only while a column block exists, which EditingKey may have just
    // created for this very key.
    if (Alt && (NoAlt || (Arrow && !fBlockSelection))) return TKeyOutcome::Tail;
    switch (Key) {
        case VK_BACK:
            return KeyBackspace(Ctrl);
        case VK_TAB:
            return Alt ? TKeyOutcome::GiveBack : TKeyOutcome::Tail;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
            return KeyVertical(Key, Shift, Ctrl, T);
        case VK_END:
            return KeyHomeEnd(true, Shift, Ctrl, T);
        case VK_HOME:
            return KeyHomeEnd(false, Shift, Ctrl, T);
        case VK_LEFT:
            return KeyLeft(Shift, Ctrl, T);
        case VK_RIGHT:
            return KeyRight(Shift, Ctrl, T);
        case VK_INSERT:
            return KeyInsert(Shift, Ctrl);
        case VK_DELETE:
            return KeyDelete(Shift, Ctrl);
        default:
            return TKeyOutcome::GiveBack;
    }
}

void TKestoMemo::CollapseUnlessKept(bool Shift) {
    // With Shift the selection is being extended, and with persistent blocks it outlives caret
    // moves; in both cases it must stay.
    if (Shift || fOptions.Contains(ksoPersistentBlocks)) return;
    SetSelLength(0);
    fBlockSelection = false;
}

TKestoMemo::TKeyOutcome TKestoMemo::KeyHomeEnd(bool End, bool Shift, bool Ctrl,
                                               TKestoNavigator* T) {
    fExtraCols.clear();
    if (!fOptions.Contains(ksoPersistentBlocks)) {
        fBlockSelection = false;
        if (!Shift) SetSelLength(0);
    }
    // INT32_MIN stands for no remembered x. Sideways moves reset it, so the next Up or Down aims
    // from the new place.
    fXCaretRunningPos = INT32_MIN;
    if (Ctrl)
        T->SetPos(End ? CharCount() : 0);
    else
        T->SetColNb(End ? INT32_MAX : 0);
    return TKeyOutcome::Move;
}

TKestoMemo::TKeyOutcome TKestoMemo::KeyLeft(bool Shift, bool Ctrl, TKestoNavigator* T) {
    fXCaretRunningPos = INT32_MIN;
    CollapseUnlessKept(Shift);
    if (T->Pos() == 0 && fExtraCols.empty()) return TKeyOutcome::GiveBack;
    if (Ctrl) {
        fExtraCols.clear();
        T->ToPreviousWord(fDelimiters);
    } else if (!fExtraCols.empty()) {
        // Past the end of the line the caret stands on virtual columns that are not in the text,
        // so a step left drops one and T stays where it is.
        fExtraCols.pop_back();
    } else {
        pParInfo P = T->Par();
        PCChar Text = P->ParText;
        const int32_t Len = GetParLength(*P);
        int32_t Off = T->GetOffset();
        // With codes passed over, a step goes over the codes next to the character too, so
        // the caret never stops between a code and the character it styles.
        const bool Pass = PassCodes();
        // With x at 0, a code at 1 and y at 2, a caret at 3 steps over y and then over the code,
        // landing at 1. The codes to its left are passed first, the character next, and the codes
        // before that last.
        if (Pass)
            while (Off > 0 && IsStyleCode(Text[Off - 1])) --Off;
        // A paragraph with only codes left of the caret counts as its start: the loop reaches
        // offset 0 without finding a character, and the caret goes on to the paragraph before.
        bool ReachedChar = false;
        if (Off > 0) {
            --Off;
            if (InsidePair(Text, Len, Off)) --Off;
            if (Pass)
                while (Off > 0 && IsStyleCode(Text[Off - 1])) --Off;
            ReachedChar = true;
        }
        T->SetPos(P->StartOffset + Off);
        if (!ReachedChar && !fBlockSelection && T->GetParNb() > 0) {
            // Paragraphs are parted by two units, so two before this start is the end of the
            // previous one. A column block does not get here and stays on its row.
            T->SetPos(P->StartOffset - 2);
            if (fOptions.Contains(ksoDiscardTrailingSpaces)) {
                pParInfo Q = T->Par();
                int32_t o = GetParLength(*Q);
                while (o > 0 && IsBlank(Q->ParText[o - 1])) --o;
                T->SetPos(Q->StartOffset + o);
            }
        }
        // Collapsed text is passed over as a whole, to the end of the previous visible line.
        while (!T->IsVisible() && T->GetParNb() > 0) T->SetPos(T->Par()->StartOffset - 2);
    }
    return TKeyOutcome::Move;
}

TKestoMemo::TKeyOutcome TKestoMemo::KeyRight(bool Shift, bool Ctrl, TKestoNavigator* T) {
    fXCaretRunningPos = INT32_MIN;
    CollapseUnlessKept(Shift);
    const int32_t Total = CharCount();
    if (Ctrl) {
        fExtraCols.clear();
        if (!Shift || fOptions.Contains(ksoLargeWordSelect)) {
            T->ToNextWord(fDelimiters);
        } else {
            const int32_t From = T->Pos();
            T->ToEndOfWord(fDelimiters);
            // The caret was already at the end of a word, so the selection goes on to the next
            // one. If that lies in a later paragraph, it first stops at the paragraph break and
            // crosses only when the caret already stands at the paragraph's end.
            if (T->Pos() == From) {
                const int32_t Par = T->GetParNb();
                T->ToNextWord(fDelimiters);
                if (T->GetParNb() > Par) {
                    if (!CaretAtParEnd())
                        T->SetPos(T->Pos() - 2);
                    else
                        T->ToEndOfWord(fDelimiters);
                }
            }
        }
        return TKeyOutcome::Move;
    }
    pParInfo P = T->Par();
    const int32_t Len = GetParLength(*P);
    int32_t Off = T->GetOffset();
    // Beyond the line's end the caret may go on into virtual columns, either by option or because
    // a column block needs to reach past short rows.
    const bool Virtual =
        (fOptions.Contains(ksoKeepColumnPos) && !fOptions.Contains(ksoWrapCaret)) ||
        fBlockSelection;
    if (Off >= Len && Virtual) {
        // T does not move; the step exists only as one more virtual column.
        fExtraCols += u' ';
        return TKeyOutcome::Move;
    }
    if (T->Pos() >= Total) return TKeyOutcome::Move;
    fExtraCols.clear();
    PCChar Text = P->ParText;
    if (PassCodes())
        while (Off < Len && IsStyleCode(Text[Off])) ++Off;
    // If nothing but blanks remains, they are treated as already passed, and this step leads to
    // the next paragraph.
    if (fOptions.Contains(ksoDiscardTrailingSpaces) && !fBlockSelection) {
        int32_t o = Off;
        while (o < Len && IsBlank(Text[o])) ++o;
        if (o >= Len) Off = o;
    }
    if (Off >= Len) {
        // Passes the two units of the paragraph break, held to the end of the text for the last
        // paragraph.
        T->SetPos(std::min(Total, P->StartOffset + Len + 2));
    } else {
        ++Off;
        // Stopping between the halves would split one character: with a pair at 4 and 5, a step
        // from 4 reaches 5 and is carried on to 6.
        if (InsidePair(Text, Len, Off)) ++Off;
        T->SetPos(P->StartOffset + Off);
    }
    // Collapsed text is passed over as a whole, to the start of the next visible line.
    while (!T->IsVisible() && T->GetParNb() < ParagraphCount() - 1)
        T->SetPos(T->Par()->StartOffset + GetParLength(*T->Par()) + 2);
    return TKeyOutcome::Move;
}

TKestoMemo::TKeyOutcome TKestoMemo::KeyVertical(uint16_t Key, bool Shift, bool Ctrl,
                                                TKestoNavigator* T) {
    const int32_t Line = fcp->getVisibleLineNumber();
    const int32_t Lines = std::max(fParagraphs->fVisibleLineCount, 1);
    const int32_t n = std::max(1, fDisplayLines);
    const int64_t LH = std::max(1, fLineHeight);
    const int32_t CP = fcp->GetParNb();
    const bool CaretInWindow = WindowReady() && fCaretY >= 0 && fCaretY < ClientHeight();
    switch (Key) {
        case VK_UP: {
            if (Line <= 0) return TKeyOutcome::GiveBack;
            // The paragraph above is formatted before the line number is used, since formatting
            // may change how many lines it has. That is why the caret's line is asked for again
            // instead of using Line.
            if (fcp->GetParLine() == 0 && CP > 0) FormatNow(CP - 1, CP - 1, true, false);
            T->setVisibleLineNumber(fcp->getVisibleLineNumber() - 1);
            break;
        }
        case VK_DOWN: {
            if (Line >= Lines - 1) return TKeyOutcome::Tail;
            if (fcp->GetParLine() >= GetLineCount(*fcp->Par()) - 1 && CP + 1 < ParagraphCount())
                FormatNow(CP + 1, CP + 1, true, false);
            T->setVisibleLineNumber(fcp->getVisibleLineNumber() + 1);
            break;
        }
        case VK_PRIOR: {
            // A provisional target, which only shows how far up paragraphs must be formatted. The
            // final one is worked out below from the caret's line as it is afterwards.
            T->setVisibleLineNumber(std::max(Line - n, 0));
            if (T->GetParNb() < CP) FormatNow(T->GetParNb(), CP, false, false);
            // The view scrolls by the n - 1 lines the caret moves, so the caret keeps its height
            // in the window: 20 lines of 16 pixels scroll by 304. With Ctrl, or with the caret out
            // of sight, the origin is left alone here.
            if (!Ctrl && CaretInWindow)
                SetTopOrigin(int32_t(std::max<int64_t>(0, fTopOrigin - (n - 1) * LH)));
            T->setVisibleLineNumber(std::max(fcp->getVisibleLineNumber() - n + 1, 0));
            break;
        }
        case VK_NEXT: {
            T->setVisibleLineNumber(std::min(Line + n - 1, Lines - 1));
            if (T->GetParNb() > CP) FormatNow(CP, T->GetParNb(), false, false);
            // Counted again because formatting the paragraphs on the way may have changed the
            // total.
            const int32_t Now = std::max(fParagraphs->fVisibleLineCount, 1);
            if (!Ctrl && CaretInWindow) {
                const int64_t Max = std::max<int64_t>(0, Now * LH - ClientHeight() + 3);
                SetTopOrigin(int32_t(std::min<int64_t>(fTopOrigin + (n - 1) * LH, Max)));
            }
            T->setVisibleLineNumber(std::min(fcp->getVisibleLineNumber() + n - 1, Now - 1));
            break;
        }
        default:
            return TKeyOutcome::GiveBack;
    }
    VerticalMove(Shift, T);
    return TKeyOutcome::Move;
}

void TKestoMemo::VerticalMove(bool Shift, TKestoNavigator* T) {
    // The caret's x as it stands, virtual columns included, is where the move aims.
    const int32_t Here = CaretDisplayX();
    fExtraCols.clear();
    CollapseUnlessKept(Shift);
    // The remembered x survives every vertical move, so that Down and Up over a short line
    // come back to the column they started from.
    if (fXCaretRunningPos == INT32_MIN) fXCaretRunningPos = Here + fDisplayLeft;
    T->SetDisplayX(fXCaretRunningPos - fDisplayLeft);
    if (!(fBlockSelection || fOptions.Contains(ksoKeepColumnPos))) return;
    pParInfo P = T->Par();
    const int32_t Off = T->GetOffset();
    // Virtual columns are added only past the line's end or in front of a tab, where the caret can
    // stop short of the wanted x without other text in the gap.
    const bool AtEndOrTab = Off >= GetParLength(*P) || P->ParText[Off] == u'\t';
    const bool Allowed = !Shift || fBlockSelection || fOptions.Contains(ksoPersistentBlocks);
    const int32_t X = T->GetDisplayX();
    if (AtEndOrTab && Allowed && int64_t(X) + fDisplayLeft < fXCaretRunningPos) {
        const int32_t SW = std::max(1, fSpaceWidth);
        // Fills the gap with whole spaces: aiming at 140 from 100 with spaces of 8 pixels gives
        // five.
        fExtraCols.assign(size_t((fXCaretRunningPos - fDisplayLeft - X) / SW), u' ');
    }
}

void TKestoMemo::ApplyMove(bool Extend, TKestoNavigator* T) {
    // The old lines are read before the navigators move; afterwards it would no longer be known
    // which rows need repainting.
    const int32_t OldStartLine = fSelStart->getVisibleLineNumber();
    const int32_t OldStopLine = fSelStop->getVisibleLineNumber();
    const int32_t OldCaretLine = fcp->getVisibleLineNumber();
    const bool Block = fBlockSelection;
    if (Extend) {
        int64_t Len = fSelLen;
        if (fOptions.Contains(ksoPersistentBlocks)) {
            if (fcp == fSelStart)
                Len = fSelStop->Pos() - fSelStart->Pos();
            else if (fcp == fSelStop)
                Len = fSelStart->Pos() - fSelStop->Pos();
            else
                Len = 0;  // the independent caret is the anchor
        }
        const int32_t t = T->Pos();
        // The length is signed and counted from the caret, so the fixed end is caret plus length.
        // With the caret at 10 and length 5 that end is 15; moving to 18 gives 5 + 10 - 18 = -3,
        // and the selection becomes 15 to 18 with the caret at its stop.
        Len += int64_t(fcp->Pos()) - t;
        if (Len < 0) {
            fSelStart->SetPos(int32_t(t + Len));
            fSelStop->Assign(T);
            fcp = fSelStop;
        } else {
            fSelStart->Assign(T);
            fSelStop->SetPos(int32_t(t + Len));
            fcp = fSelStart;
        }
        // Compared before the assignment below, as the old length is gone after it.
        if (fSelLen != int32_t(Len)) fsSelLenDirty = true;
        fSelLen = int32_t(Len);
        fBlockSelection = Block;
        if (Block)
            InvalidateLines(std::min(OldStartLine, fSelStart->getVisibleLineNumber()),
                            std::max(OldStopLine, fSelStop->getVisibleLineNumber()));
        else
            InvalidateLines(OldCaretLine, fcp->getVisibleLineNumber());
        return;
    }
    if (fSelLen != 0 && fOptions.Contains(ksoPersistentBlocks)) {
        // The block stays selected; only the independent caret moves.
        const int32_t Old = fcp->getVisibleLineNumber();
        fIndependantCpNav->Assign(T);
        fcp = fIndependantCpNav;
        InvalidateLines(Old, Old);
        InvalidateLines(fcp->getVisibleLineNumber(), fcp->getVisibleLineNumber());
        return;
    }
    if (fSelLen != 0) {
        InvalidateLines(OldStartLine, OldStopLine);
        fsSelLenDirty = true;
    }
    fSelLen = 0;
    fBlockSelection = false;
    // With nothing selected both ends stand on the caret, and fcp returns to fSelStart even if it
    // was on the other end or independent before.
    fSelStart->Assign(T);
    fSelStop->Assign(T);
    fcp = fSelStart;
}

// ---- Deletion keys
// --------------------------------------------------------------------------------------

void TKestoMemo::SelectFromCaret(int32_t Pos) {
    // The length is signed: a target before the caret gives a negative one and selects backwards.
    SetSelLength(Pos - fcp->Pos());
}

// First turns the key into a selection of what should go, then deletes it through the same path as
// an existing selection. Virtual columns are only dropped, with no change to the text.
TKestoMemo::TKeyOutcome TKestoMemo::KeyBackspace(bool Ctrl) {
    fXCaretRunningPos = INT32_MIN;
    if (fReadOnly) return TKeyOutcome::Tail;
    TKestoNavigator* Nav1 = nullptr;
    TKestoNavigator* Nav2 = nullptr;
    TPoint Cols{};
    {
        // Painting is held off while the helper selection is set up, so it does not flash on
        // screen. The scope ends before the deletion, which may paint.
        TFlagGuard NoPaint(fNoPaint, true);
        if (fOptions.Contains(ksoNoOverwriteBlocks)) PrepareKeepBlock(Nav1, Nav2, Cols);
        try {
            if (fSelLen == 0) {
                pParInfo P = fcp->Par();
                const int32_t Off = fcp->GetOffset();
                if (Ctrl) {
                    auto W = std::make_unique<TKestoNavigator>(this);
                    W->Assign(fcp);
                    W->ToPreviousWord(fDelimiters);
                    SelectFromCaret(W->Pos());
                } else if (Off > 0 || !fExtraCols.empty()) {
                    if (fOptions.Contains(ksoBackIndent)) SelectBackIndent();
                    if (fSelLen == 0) {
                        if (!fExtraCols.empty()) {
                            fExtraCols.pop_back();
                        } else {
                            int32_t From = Off - 1;
                            if (InsidePair(P->ParText, GetParLength(*P), From)) --From;
                            if (StaticFormat())
                                while (From > 0 && IsStyleCode(P->ParText[From])) --From;
                            SelectFromCaret(P->StartOffset + From);
                        }
                    }
                } else if (fcp->Pos() >= 2) {
                    // At the start of a paragraph the two units of the break are selected, and
                    // deleting them joins it to the one before.
                    SelectFromCaret(fcp->Pos() - 2);
                }
            }
        } catch (...) {
            // The kept block must be given up on failure, as EndKeepBlock below is not reached;
            // the second try does the same for the deletion.
            AbandonKeepBlock(Nav1, Nav2);
            throw;
        }
    }
    try {
        if (fSelLen != 0) DeleteSelectionKeepingColumn();
    } catch (...) {
        AbandonKeepBlock(Nav1, Nav2);
        throw;
    }
    if (Nav1) EndKeepBlock(Nav1, Nav2, Cols);
    ScrollInView();
    return TKeyOutcome::Tail;
}

void TKestoMemo::DeleteSelectionKeepingColumn() {
    TKestoNavigator* First = fSelStart;
    const int32_t Par = First->GetParNb();
    const int32_t ParLine = First->GetParLine();
    // The column where the selection begins is noted before the deletion. If the caret then ends
    // further left on the same line, the difference becomes virtual columns: 12 before and 9 after
    // give three.
    const int32_t Col = First->GetColNb();
    SetSelTextBuf(nullptr);
    if (fOptions.Contains(ksoKeepColumnPos) && fcp->GetParNb() == Par &&
        fcp->GetParLine() == ParLine) {
        const int32_t Lost = Col - fcp->GetColNb();
        if (Lost > 0) fExtraCols.assign(size_t(Lost), u' ');
    }
}

void TKestoMemo::SelectBackIndent() {
    const int32_t c = SelCol();
    if (c <= 0) return;
    const int32_t L = fcp->GetLineNb();
    auto Leading = [&](int32_t Line) {
        const String s = getLineString(Line);
        int32_t k = 0;
        while (k < int32_t(s.size()) && IsBlank(s[size_t(k)])) ++k;
        return k;
    };
    // Acts only when the caret stands right behind the line's leading blanks; elsewhere Backspace
    // removes a single character.
    if (Leading(L) != c) return;
    int32_t Want = 0;
    for (int32_t l = L - 1; l >= 0; --l) {
        const int32_t k = Leading(l);
        // The nearest line above with a smaller indent sets the target, and without one it is
        // column 0. From column 8, with indents of 8 and then 4 above, it goes back to 4.
        if (k < c) {
            Want = k;
            break;
        }
    }
    const int32_t Back = c - Want;
    // Virtual columns are used up first, and only the rest is selected in the text.
    const int32_t Extra = std::min<int32_t>(Back, int32_t(fExtraCols.size()));
    fExtraCols.resize(fExtraCols.size() - size_t(Extra));
    if (Back > Extra) SelectFromCaret(fcp->Pos() - (Back - Extra));
}

TKestoMemo::TKeyOutcome TKestoMemo::KeyDelete(bool Shift, bool Ctrl) {
    if (fReadOnly) return TKeyOutcome::Tail;
    if (fSelLen == 0 && fOptions.Contains(ksoKeepColumnPos))
        fXCaretRunningPos = CaretDisplayX() + fDisplayLeft;
    if (Shift) {
        // Without a selection the character before the caret is selected and nothing is
        // deleted.
        if (fSelLen != 0) {
            CutToClipboard();
        } else {
            if (fcp->GetOffset() == 0 && fcp->Pos() >= 2)
                SelectFromCaret(fcp->Pos() - 2);
            else
                SelectCharForDelete(false);
        }
        ScrollInView();
        return TKeyOutcome::Done;
    }
    // With both ends on one line, Ctrl+Delete removes everything from the start of the selection
    // to the end of the line, beyond the selection itself.
    if (Ctrl && fSelStart->GetLineNb() == fSelStop->GetLineNb()) {
        auto E = std::make_unique<TKestoNavigator>(this);
        E->Assign(fSelStop);
        E->SetColNb(INT32_MAX);
        const int32_t Start = fSelStart->Pos();
        if (E->Pos() > Start) {
            SelectRange(Start, E->Pos());
            SetSelTextBuf(nullptr);
        }
        ScrollInView();
        return TKeyOutcome::Tail;
    }
    TKestoNavigator* Nav1 = nullptr;
    TKestoNavigator* Nav2 = nullptr;
    TPoint Cols{};
    try {
        {
            TFlagGuard NoPaint(fNoPaint, true);
            if (fOptions.Contains(ksoNoOverwriteBlocks)) PrepareKeepBlock(Nav1, Nav2, Cols);
            if (fSelLen == 0) {
                pParInfo P = fcp->Par();
                const int32_t Len = GetParLength(*P);
                int32_t Off = fcp->GetOffset();
                if (StaticFormat())
                    while (Off < Len && IsStyleCode(P->ParText[Off])) ++Off;
                if (Off >= Len) {
                    // At the end of the last paragraph there is no break to remove, so nothing
                    // gets selected and nothing is deleted.
                    if (fcp->GetParNb() < ParagraphCount() - 1)
                        SelectFromCaret(P->StartOffset + Len + 2);
                } else {
                    ++Off;
                    if (InsidePair(P->ParText, Len, Off)) ++Off;
                    SelectFromCaret(P->StartOffset + Off);
                }
            }
        }
        if (fSelLen != 0) SetSelTextBuf(nullptr);
    } catch (...) {
        AbandonKeepBlock(Nav1, Nav2);
        throw;
    }
    if (!fWordWrap && fOptions.Contains(ksoKeepColumnPos) && fXCaretRunningPos != INT32_MIN) {
        // If the deletion left the caret short of the x it had before, virtual columns make up the
        // difference, so repeated deletes stay in the same column.
        const int32_t X = CaretDisplayX() + fDisplayLeft;
        if (X < fXCaretRunningPos)
            fExtraCols.assign(size_t((fXCaretRunningPos - X) / std::max(1, fSpaceWidth)), u' ');
    }
    if (Nav1) EndKeepBlock(Nav1, Nav2, Cols);
    ScrollInView();
    return TKeyOutcome::Tail;
}

TKestoMemo::TKeyOutcome TKestoMemo::KeyInsert(bool Shift, bool Ctrl) {
    if (Shift) {
        if (!fReadOnly) PasteFromClipboard();
    } else if (Ctrl) {
        CopyToClipboard();
    } else if (fOptions.Contains(ksoInsertKeyActive)) {
        SetOverwrite(!fOverWrite);
        if (OnStyleChange) OnStyleChange(this);
    }
    ScrollInView();
    // Done skips the common steps in EditingKey, including the undo break set there.
    return TKeyOutcome::Done;
}

// ---- Caret geometry
// -----------------------------------------------------------------------------------

int32_t TKestoMemo::CaretDisplayX() {
    int64_t X = fcp->GetDisplayX();
    const int64_t Tabs = fTabStops;
    // A positive tab setting counts spaces, while a negative one gives the distance directly in
    // pixels.
    const int64_t Stop = Tabs > 0 ? Tabs * std::max(1, fSpaceWidth) : -Tabs;
    // Virtual tabs jump to the next stop counted from the left margin. With margin 10, stops of 32
    // and no scrolling, an x of 50 moves to 10 + 32 * 2 = 74.
    for (Char c : fExtraCols) {
        if (c == u'\t' && Stop > 0)
            X = fLeftMargin + Stop * ((X + fDisplayLeft - fLeftMargin) / Stop + 1) - fDisplayLeft;
        else
            X += fSpaceWidth;
    }
    return int32_t(std::clamp<int64_t>(X, INT32_MIN, INT32_MAX));
}

int32_t TKestoMemo::CaretBlockColumn() {
    // Counts columns from the left margin in space widths, with the scroll added back: x 74,
    // margin 10 and spaces of 8 give column 8.
    return (CaretDisplayX() + fDisplayLeft - fLeftMargin) / std::max(1, fSpaceWidth);
}

}  // namespace kesto
