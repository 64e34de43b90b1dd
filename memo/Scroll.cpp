// TKestoMemo scrolling and caret: the origins and SetTopLeft (immediate or smooth), the
// scroll bars with their scale factors, the scroll messages and the wheel, bringing the
// caret into view, and the system caret's place, width and shape. All document-pixel
// arithmetic (lines x line height, distances) is done in 64 bits and clamped at the end.
#include <algorithm>
#include <chrono>
#include <thread>

#include "memo/Memo.h"
#include "memo/SmoothScroll.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"
#include "support/store/TextHelpers.h"

namespace kesto {

namespace {

// Scroll-bar values stay below this, whatever the text size.
constexpr int64_t kScrollBarLimit = 32760;
// Repeated user scrolls closer than this skip the smooth animation.
constexpr uint32_t kFastRepeatMs = 200;

// Waits until the scroll clock (started at Start) shows a tick later than Last and gives
// the milliseconds it shows then, a multiple of the tick.
uint64_t WaitForNextTick(uint64_t Start, uint64_t Last) {
    // The clock is rounded down to whole ticks. With a tick of 15 and Last = 15, a real 22 ms
    // still shows 15, so the thread sleeps 15 + 15 - 22 = 8 ms and looks again. If a slow repaint
    // lets the clock reach 47, the result is 45 and the tick in between is skipped.
    constexpr uint64_t Tick = TksSmoothScroll::TickMs;
    for (;;) {
        const uint64_t Now = GetTickCount64() - Start;
        const uint64_t Shown = Now / Tick * Tick;
        if (Shown > Last) return Shown;
        // The difference cannot wrap below zero: Last is itself a multiple of the tick, so a shown
        // time not beyond it means that Now is less than Last + Tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(Last + Tick - Now));
    }
}

}  // namespace

// Keeps line count times line height within 32 bits by lowering the height of very long texts.
// With 100,000,000 lines the quotient is 21, so a height of 30 becomes 21, and the result is at
// least 1. Up to 65535 lines the height is returned as it is, since heights up to 32768 still fit.
int32_t TKestoMemo::CappedLineHeight(int32_t LineHeight, int64_t VisibleLines) {
    if (VisibleLines <= 65535) return LineHeight;
    // INT32_MAX div lines (not + 1): lines x height stays within the range.
    return int32_t(std::max<int64_t>(1, std::min<int64_t>(INT32_MAX / VisibleLines, LineHeight)));
}

bool TKestoMemo::HasFocusNow() { return fFocused; }

// ---- Scroll bars ------------------------------------------------------------------------------------

bool TKestoMemo::UpdateVScrollRange() {
    // Setting a scroll bar can change the client area and bring Resize in while this method is
    // still running. The flag turns such nested calls away, here and in Resize.
    if (!WindowReady() || fInSetScroll) return false;
    fInSetScroll = true;
    // Clears the flag on every way out, exceptions included. The two branches below that clear it
    // earlier do no harm by this, as clearing twice changes nothing.
    struct TReset {
        bool& F;
        ~TReset() { F = false; }
    } Reset{fInSetScroll};
    const int64_t LH = std::max(1, fLineHeight);
    const int64_t v = fParagraphs->fVisibleLineCount;
    // The factor is how many pixels one bar unit stands for. 10000 lines of 20 pixels make 200000,
    // and 200000 / 32760 + 1 = 7, so the range becomes 28571 and stays under the limit.
    // UpdateVScrollPos divides by the same factor and thumb tracking multiplies by it, so all
    // three must agree.
    fVScrollfact = int32_t(v * LH / kScrollBarLimit + 1);
    bool NeedScroll = false;
    if (fVScrollBar) {
        const int64_t H = ClientHeight();
        // A short text still gets a range of H - LH - 1, which is less than the page of H - 3 at a
        // factor of 1. Windows then hides the bar, or shows it disabled when SIF_DISABLENOSCROLL
        // is given.
        int64_t m = std::max<int64_t>(v * LH / fVScrollfact, H - LH - 1);
        const bool Auto = fOptions.Contains(ksoAutoScrollBars);
        if (m < H && !Auto) ++m;
        const int64_t p = std::max<int64_t>(0, (H - 3) / fVScrollfact);
        SCROLLINFO Old;
        Old.fMask = SIF_RANGE | SIF_PAGE;
        GetScrollInfo(Handle(), SB_VERT, Old);
        // The bar is set just when its range or page differs, which spares a redraw and the
        // resizing that a bar coming or going would cause.
        if (Old.nMax != m || int64_t(Old.nPage) != p || Old.nMin != 0) {
            SCROLLINFO SI;
            SI.fMask = SIF_RANGE | SIF_PAGE | (Auto ? 0 : SIF_DISABLENOSCROLL);
            SI.nMin = 0;
            SI.nMax = Clamp32(m);
            SI.nPage = uint32_t(p);
            SetScrollInfo(Handle(), SB_VERT, SI, true);
        }
        NeedScroll = p < m;
    }
    // The client width may have changed with the bar.
    const int32_t CW = std::max(1, ClientWidth());
    // The line bitmap's width serves as the record of the last client width. An unchanged width
    // ends the method with false, so true tells the caller that the width changed and the layout
    // was dealt with.
    if (fLineBmp->Width() == CW) return false;
    fLineBmp->SetWidth(CW);
    fLineWidth = CW;
    if (fLockedCount == 0) {
        // Unwrapped, left-aligned lines do not depend on the client width, so the horizontal bar
        // is all that needs updating. In the other cases the lines have to be laid out anew.
        if (!fWordWrap && fAlignment == taLeftJustify) {
            // UpdateHScroll leaves the bar alone while this flag is set, so it has to be cleared
            // before the call.
            fInSetScroll = false;
            UpdateHScroll();
        } else if (fCanvas) {
            fParagraphs->MarkUnformatted();
            fW = CW;
        } else {
            fInSetScroll = false;
            Reformat();
            Invalidate();
        }
        // When the whole text fits the page there is nothing to scroll, and an origin left over
        // from before would hide the first lines.
        if (fVScrollBar && !NeedScroll && fTopOrigin != 0) {
            fTopOrigin = 0;
            fDisplayTop->SetPos(0);
            UpdateVScrollPos();
        }
    }
    return true;
}

void TKestoMemo::UpdateVScrollPos() {
    if (!WindowReady()) return;
    // Pixels become bar units here: with a factor of 7 an origin of 70000 is shown as position
    // 10000.
    if (fVScrollBar) SetScrollPos(Handle(), SB_VERT, Clamp32(int64_t(fTopOrigin) / std::max(1, fVScrollfact)), true);
    // Formatting steps end here (also the background slices): an area that could not be
    // painted during the step is asked for again now.
    FlushPendingPaint();
}

void TKestoMemo::UpdateHScroll() {
    if (!WindowReady()) return;
    const int64_t Total = int64_t(fMaxLineWidth) + fLeftMargin + fRightMargin;
    // A negative total counts as 0, so the factor is at least 1 and the divisions below are valid.
    fHScrollFact = int32_t(std::max<int64_t>(Total, 0) / kScrollBarLimit + 1);
    const int64_t TW = fLineWidth;
    const int64_t Over = std::max<int64_t>(0, (Total - TW) / fHScrollFact);
    if (fHScrollBar && !fInSetScroll) {
        const int64_t Page = std::max<int64_t>(0, (TW - fLeftMargin - fRightMargin) / fHScrollFact);
        // Windows lets the thumb reach Max - Page + 1. With a total of 1200, a line width of 800
        // and margins of 10 each, Over is 400, Page 780 and Max 1179, so the last position is 400,
        // just Over. Under word wrap without a wrap column, Max is Page - 1 and the last position
        // is 0.
        int64_t Max = (fWordWrap && fColumnWrap == 0) ? Page - 1 : Over + Page - 1;
        if (!fOptions.Contains(ksoAutoScrollBars)) ++Max;
        // Centred or right-aligned text gets a range one unit longer than the page, whatever was
        // worked out above. WMHScroll limits its moves by the same rule, so the two have to be
        // changed together.
        if (fAlignment != taLeftJustify) Max = Page;
        if (Max < Page && fDisplayLeft != 0) fDisplayLeft = 0;
        // Showing or hiding this bar changes the client height. The flag keeps Resize and
        // UpdateVScrollRange from acting on that in the middle of the call.
        fInSetScroll = true;
        SCROLLINFO SI;
        SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (fOptions.Contains(ksoAutoScrollBars) ? 0 : SIF_DISABLENOSCROLL);
        SI.nMin = 0;
        SI.nMax = Clamp32(std::max<int64_t>(Max, 0));
        SI.nPage = uint32_t(Page);
        SI.nPos = fDisplayLeft / fHScrollFact;
        SetScrollInfo(Handle(), SB_HORZ, SI, true);
        fInSetScroll = false;
    }
    // Counts a partly visible line too: 610 pixels at 20 per line give 31. This is read after the
    // bar was set, because the bar may have taken some of the height.
    fDisplayLines = ClientHeight() / std::max(1, fLineHeight) + 1;
}

// ---- Origins ---------------------------------------------------------------------------------------

void TKestoMemo::ScrollContents(int32_t Dx, int32_t Dy) {
    if (!WindowReady() || (Dx == 0 && Dy == 0)) return;
    const TRect R = ClientRect();
    // After a shift by a full client width or height no old pixel can be reused, so everything is
    // repainted. Shifts outside the 16-bit range take the same way.
    const bool Far = Dx < -32768 || Dx > 32767 || Dy < -32768 || Dy > 32767 || Dy >= R.Height() ||
                     -Dy >= R.Height() || Dx >= R.Width() || -Dx >= R.Width();
    // A fixed background must stay in place while the text moves, and shifting the window's pixels
    // would drag it along.
    if (fFixedBMPBackground || Far)
        InvalidateRect(Handle(), nullptr, false);
    else
        ScrollWindow(Handle(), Dx, Dy, &R, &R);
}

// Takes the origins as they are given, so callers limit them beforehand. The new origins, caret
// place and bar positions are all stored first, and then the contents are moved, either at once or
// in timed steps. ScTime = 0 asks for the immediate way.
void TKestoMemo::SetTopLeft(int32_t NewTopOrigin, int32_t NewLeftOrigin, int32_t ScTime) {
    const bool Window = WindowReady();
    const int64_t LH = std::max(1, fLineHeight);
    const auto PlaceTop = [&] {
        const int64_t Line = std::max<int64_t>(0, fTopOrigin / LH);
        const int32_t v = fParagraphs->fVisibleLineCount;
        fDisplayTop->setVisibleLineNumber(int32_t(std::min<int64_t>(Line, std::max(0, v - 1))));
    };
    int64_t Dx = 0, Dy = 0;
    bool H = false, V = false;
    if (NewLeftOrigin != fDisplayLeft) {
        // Old minus new is the way the contents move: a view going right from 0 to 80 gives -80,
        // and the caret shifts left by the same amount.
        Dx = int64_t(fDisplayLeft) - NewLeftOrigin;
        fCaretX = Clamp32(fCaretX + Dx);
        // INT32_MIN marks that no running position is set, and adding to it would turn the mark
        // into a position.
        if (fXCaretRunningPos != INT32_MIN) fXCaretRunningPos = Clamp32(fXCaretRunningPos + Dx);
        fDisplayLeft = NewLeftOrigin;
        if (Window && fHScrollBar)
            SetScrollPos(Handle(), SB_HORZ, Clamp32(int64_t(fDisplayLeft) / std::max(1, fHScrollFact)), true);
        H = true;
    }
    if (NewTopOrigin != fTopOrigin) {
        Dy = int64_t(fTopOrigin) - NewTopOrigin;
        fTopOrigin = NewTopOrigin;
        if (Window) PlaceTop();
        fCaretY = Clamp32(fCaretY + Dy);
        UpdateVScrollPos();
        V = true;
    }
    if (!Window || (!H && !V)) return;
    const uint32_t Now = GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. Held keys or buttons thus scroll directly instead of queuing one animation after
    // another.
    const bool Immediate =
        ScTime == 0 || fLockedCount > 0 || (fInternalScroll && Now - fLastScrollTime <= kFastRepeatMs);
    if (Immediate) {
        ScrollContents(Clamp32(Dx), Clamp32(Dy));
    } else {
        // Back to the old origins, then step towards the targets, repainting each step.
        const int64_t TargetTop = fTopOrigin, TargetLeft = fDisplayLeft;
        // Adding the differences to the targets gives the old origins again, since Dy and Dx are
        // old minus new.
        int64_t Top = TargetTop + Dy, Left = TargetLeft + Dx;
        fTopOrigin = int32_t(Top);
        fDisplayLeft = int32_t(Left);
        PlaceTop();
        TksSmoothScroll Schedule(TargetTop - Top, TargetLeft - Left, ScTime);
        const uint64_t Start = GetTickCount64();
        uint64_t Elapsed = 0;
        // The loop ends because Advance moves at least one pixel in each direction that still has
        // a distance left, and never passes the target.
        while (!Schedule.Done()) {
            Elapsed = WaitForNextTick(Start, Elapsed);
            int64_t StepTop = 0, StepLeft = 0;
            Schedule.Advance(Elapsed, StepTop, StepLeft);
            Top += StepTop;
            Left += StepLeft;
            fTopOrigin = int32_t(Top);
            fDisplayLeft = int32_t(Left);
            PlaceTop();
            // A growing origin moves the contents up or left, hence the minus signs. UpdateWindow
            // then paints the uncovered strip at once, so that it is filled before the next step
            // shifts it.
            ScrollContents(Clamp32(-StepLeft), Clamp32(-StepTop));
            UpdateWindow(Handle());
        }
    }
    if (fInternalScroll) fLastScrollTime = Now;
    if (V) PlaceTop();
    // The caret is put in place once, after the last step. fCaretX and fCaretY were already moved
    // to the target above.
    if (HasFocusNow() && fCaretCreated) PlaceCaret();
    if (H && OnHScroll) OnHScroll(this);
    if (V && OnVScroll) OnVScroll(this);
    // Listeners get one notification, with both events in it when both origins changed.
    TksEvents E;
    if (H) E.Include(kseHScroll);
    if (V) E.Include(kseVScroll);
    DoNotify(fNotifyList.get(), E);
}

void TKestoMemo::ScrollInView() {
    if (fLockedCount > 0 || !WindowReady()) return;
    TParagraphsList* L = fParagraphs.get();
    const int32_t CP = fcp->GetParNb();
    if (!L->ParAt(CP)->ParState.Contains(kspFormatted)) FormatNow(CP, CP, CP < L->fUpdateStartPar, false);
    // A caret in folded text unfolds everything around it first.
    if (L->ParAt(CP)->ParState.Contains(kspHidden)) UnfoldAtCaret();
    // Refreshes fCaretX and fCaretY, on which all decisions below rest. It comes after the
    // unfolding, which changes the lines that are visible.
    PositionCaret(false);
    const int64_t LH = std::max(1, fLineHeight);
    // Horizontal: steps of five space widths, leaving five columns of room.
    int64_t NewLeft = fDisplayLeft;
    if ((fWordWrap && fColumnWrap == 0) || (fAlignment != taLeftJustify && fDisplayLeft == 0)) {
        NewLeft = 0;
    } else {
        // With 8-pixel spaces and a line width of 800, a caret at 850 is 50 too far: 50 / 40 = 1
        // whole step, and (1 * 5 + 5) * 8 moves the view by 80. A caret at -50 moves it back by
        // 80, but not below 0.
        const int64_t s = std::max(1, fSpaceWidth);
        const int64_t TW = fLineWidth;
        if (fCaretX >= TW)
            NewLeft += ((fCaretX - TW) / (5 * s) * 5 + 5) * s;
        else if (fCaretX < 0)
            NewLeft = std::max<int64_t>(0, NewLeft + (fCaretX / (5 * s) * 5 - 5) * s);
    }
    // Vertical.
    int64_t NewTop = fTopOrigin;
    const int64_t Bottom = ClientHeight();
    if (fCaretY < 0) {
        NewTop = int64_t(fcp->getVisibleLineNumber()) * LH;
    } else if (fCaretY > Bottom - LH - 3) {
        // Formatting can change how many lines lie above the caret, so it is done before the
        // caret's line number is read. An immediate scroll needs about one screen of paragraphs
        // above the caret, an animated one everything from the current top.
        const int32_t b = (fScrollTime == 0 || fInternalScroll) ? std::max(0, CP - fDisplayLines - 1)
                                                                : fDisplayTop->GetParNb();
        if (b <= CP) FormatNow(b, CP, false, false);
        const int64_t Line = fcp->getVisibleLineNumber();
        int64_t Cand;
        if (fOptions.Contains(ksoNoFineScroll)) {
            Cand = std::max<int64_t>(Line - fDisplayLines + 2, 0) * LH;
        } else {
            Cand = (Line + 1) * LH - Bottom + 1;
            if (Line == int64_t(L->fVisibleLineCount) - 1) Cand += 2;
        }
        // In a window lower than one line the top of the caret's line wins over its bottom.
        NewTop = std::min(Cand, Line * LH);
    }
    SetTopLeft(Clamp32(NewTop), Clamp32(NewLeft), fScrollTime);
}

void TKestoMemo::RefreshDisplay() {
    if (!WindowReady()) return;
    // With 100 lines and 31 display lines the last top line is 70. Origin and top line are set
    // directly here, without SetTopLeft and its events, as the whole area is repainted anyway.
    const int32_t MaxTop = std::max(fParagraphs->fVisibleLineCount - fDisplayLines + 1, 0);
    if (fDisplayTop->getVisibleLineNumber() > MaxTop) {
        fDisplayTop->setVisibleLineNumber(MaxTop);
        fTopOrigin = Clamp32(int64_t(MaxTop) * std::max(1, fLineHeight));
        UpdateVScrollPos();
    }
    Invalidate();
    UpdateWindow(Handle());
    UpdateCaret();
}

// ---- Scroll messages and the wheel ---------------------------------------------------------------

void TKestoMemo::WMVScroll(TMessage& Message) {
    if (fLockedCount > 0 || !WindowReady()) return;
    const uint16_t Code = uint16_t(Message.WParam & 0xFFFF);
    // The message carries 16 bits of position, which is why the bars work with scaled values below
    // that range.
    const int64_t Pos = int64_t((Message.WParam >> 16) & 0xFFFF);
    const int64_t LH = std::max(1, fLineHeight);
    const int64_t t = fDisplayTop->getVisibleLineNumber();
    const int64_t v = fParagraphs->fVisibleLineCount;
    const int64_t n = fDisplayLines;
    int64_t NewTop = fTopOrigin;
    int32_t Time = fScrollTime;
    switch (Code) {
        case SB_LINEUP:
            // A line that is partly cut off is first shown in full: from origin 430 with 20-pixel
            // lines the view goes to 420, and the next time to 400.
            if (fTopOrigin > 0) NewTop = (fTopOrigin % LH) != 0 ? t * LH : (t - 1) * LH;
            break;
        case SB_LINEDOWN:
            if (t < v - 1 && t < v - n + 2) NewTop = (t + 1) * LH;
            break;
        case SB_PAGEUP: {
            const int64_t s = std::max<int64_t>(t - n + 2, 0);
            // The paragraphs about to come into view are formatted before the scroll shows them.
            ftmpnav1->setVisibleLineNumber(int32_t(s));
            FormatNow(ftmpnav1->GetParNb(), fDisplayTop->GetParNb(), false, false);
            NewTop = s * LH;
            break;
        }
        case SB_PAGEDOWN:
            // Moves on by one line less than fDisplayLines, so the line that was partly visible at
            // the bottom comes to the top. The second value stops the view at the end of the text.
            NewTop = std::min((t + n - 1) * LH, std::max<int64_t>(0, v * LH - ClientHeight() + 3));
            break;
        case SB_THUMBTRACK:
            // Dragging the thumb follows the mouse; an animation would lag behind it.
            Time = 0;
            // Rounds to the nearest whole line: position 101 with a factor of 7 is 707, and (707 +
            // 10) / 20 * 20 gives 700.
            if (fOptions.Contains(ksoNoFineScroll))
                NewTop = ((Pos * fVScrollfact + LH / 2) / LH) * LH;
            else
                NewTop = Pos * fVScrollfact;
            break;
        case SB_TOP: NewTop = 0; break;
        case SB_BOTTOM: NewTop = std::max<int64_t>(v - n + 2, 0) * LH; break;
        default: return;
    }
    // Marks the scroll as the user's, which lets SetTopLeft skip the animation on quick repeats.
    // The earlier value is put back, so a call nested in another internal scroll does not end that
    // one's mark.
    const bool WasInternal = fInternalScroll;
    fInternalScroll = true;
    SetTopLeft(Clamp32(NewTop), fDisplayLeft, Time);
    fInternalScroll = WasInternal;
    UpdateWindow(Handle());
}

void TKestoMemo::WMHScroll(TMessage& Message) {
    if (fLockedCount > 0 || !WindowReady()) return;
    const uint16_t Code = uint16_t(Message.WParam & 0xFFFF);
    const int64_t Pos = int64_t((Message.WParam >> 16) & 0xFFFF);
    const int64_t w = ClientWidth();
    const int64_t Left = fDisplayLeft;
    int64_t NewLeft = Left;
    int32_t Time = fScrollTime;
    switch (Code) {
        // In a client width of 800 a line step is 41 pixels and a page step 760, which leaves 40
        // pixels of the old view in sight.
        case SB_LINELEFT: NewLeft = std::max<int64_t>(Left - w / 20 - 1, 0); break;
        case SB_LINERIGHT: NewLeft = Left + w / 20 + 1; break;
        case SB_PAGELEFT: NewLeft = std::max<int64_t>(Left + w / 20 - w, 0); break;
        case SB_PAGERIGHT: NewLeft = Left + w - w / 20; break;
        case SB_THUMBTRACK:
            NewLeft = Pos * fHScrollFact;
            Time = 0;
            break;
        case SB_LEFT: NewLeft = 0; break;
        case SB_RIGHT:
            NewLeft = std::max<int64_t>(int64_t(fMaxLineWidth) + fLeftMargin + fRightMargin - fLineWidth + 2, 0);
            break;
        default: return;
    }
    // Where the lines lie within the page (right and centre alignment, or word wrap without
    // a wrap column) the bar's range is the page itself, one position or none beyond it;
    // the view goes no further than that range, or it would push the text off the page.
    const bool Fits = fAlignment != taLeftJustify || (fWordWrap && fColumnWrap == 0);
    if (Fits && NewLeft > Left) {
        // This mirrors the Max that UpdateHScroll sets: one position beyond 0 in the first case,
        // none in the second. The larger of Left and Limit is used, so a view that is already
        // further right is not pulled back by a move to the right.
        const bool OnePosition = fAlignment != taLeftJustify || !fOptions.Contains(ksoAutoScrollBars);
        const int64_t Limit = OnePosition ? fHScrollFact : 0;
        NewLeft = std::min<int64_t>(NewLeft, std::max<int64_t>(Left, Limit));
    }
    const bool WasInternal = fInternalScroll;
    fInternalScroll = true;
    SetTopLeft(fTopOrigin, Clamp32(NewLeft), Time);
    fInternalScroll = WasInternal;
    UpdateWindow(Handle());
}

bool TKestoMemo::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
    if (WindowReady() && fLockedCount == 0) {
        const int64_t n = fDisplayLines;
        int64_t k = fMouseWheelFact;
        // A negative factor takes the system's wheel setting. Its page value becomes two lines
        // less than the display lines, and at least 1.
        if (k < 0) {
            const uint32_t Sys = GetWheelScrollLines();
            k = Sys == WHEEL_PAGESCROLL ? std::max<int64_t>(1, n - 2) : int64_t(Sys);
        }
        // Small deltas add up until they make a line: two deltas of 30 at 3 lines each give 90 and
        // then 180, which moves one line and keeps 60. The remainder keeps its sign, so turning
        // back first uses it up.
        int64_t Acc = int64_t(fMouseWheelAcc) + int64_t(WheelDelta) * k;
        int64_t Line = fDisplayTop->getVisibleLineNumber();
        const int64_t Start = Line;
        if (Acc <= -120 || Acc >= 120) {
            Line -= Acc / 120;
            Acc %= 120;
        }
        fMouseWheelAcc = int32_t(Acc);
        if (Line != Start) {
            const int64_t v = fParagraphs->fVisibleLineCount;
            const int64_t LH = std::max(1, fLineHeight);
            // Line is limited after the remainder was stored, so turning against either end of the
            // text does not pile up lines to be worked off later.
            Line = std::clamp<int64_t>(Line, 0, std::max<int64_t>(0, v - n + 1));
            const int64_t NewTop = fOptions.Contains(ksoNoFineScroll)
                                       ? Line * LH
                                       : std::min(Line * LH, std::max<int64_t>(v * LH - ClientHeight() + 3, 0));
            const bool WasInternal = fInternalScroll;
            fInternalScroll = true;
            SetTopLeft(Clamp32(NewTop), fDisplayLeft, 0);
            fInternalScroll = WasInternal;
        }
    }
    TksFormatMemo::DoMouseWheel(Shift, WheelDelta, MousePos);
    return true;
}

// ---- Resizing -------------------------------------------------------------------------------------

void TKestoMemo::Resize() {
    if (WindowReady() && !fInSetScroll) {
        const int64_t LH = std::max(1, fLineHeight);
        const int64_t v = fParagraphs->fVisibleLineCount;
        // Scrolled to (or 1 pixel beyond) the largest useful origin before the resize.
        const bool AtEnd = fTopOrigin < v * LH - fKnownClientHeight + 5;
        // The vertical range goes first: it sets fLineWidth from the new client width, and
        // UpdateHScroll computes its page from that.
        UpdateVScrollRange();
        UpdateHScroll();
        UpdateVScrollPos();
        fDisplayLines = ClientHeight() / int32_t(LH) + 1;
        const int64_t Useful = v * LH - ClientHeight() + 3;
        if (AtEnd && Useful < fTopOrigin) SetTopLeft(Clamp32(std::max<int64_t>(0, Useful)), fDisplayLeft, 0);
    }
    // Kept for the next call, which needs the height from before that resize to judge the old
    // scroll position.
    fKnownClientHeight = ClientHeight();
    TksFormatMemo::Resize();
}

// ---- Caret -----------------------------------------------------------------------------------------

int32_t TKestoMemo::GetCaretWidth() {
    // The wide caret covers the character under it, but with text selected the normal width is
    // used.
    if (fOverWrite && fOptions.Contains(ksoWideOverwriteCaret) && fSelLen == 0) return fcp->DisplayWidth();
    // The automatic width grows with the line height: 20 pixels give 2, 42 give 4.
    if (fAutoCaretWidth || fCaretWidth <= 0) return std::max(1, fLineHeight) / 14 + 1;
    return fCaretWidth;
}

void TKestoMemo::PlaceCaret() {
    if (!WindowReady()) return;
    int32_t X = fCaretX;
    // Under word wrap a caret beyond the line's width is drawn on its last pixel column, so it
    // stays in view. fCaretX itself keeps the real place.
    if (fWordWrap && X >= fLineWidth) X = fLineWidth - 1;
    SetCaretPos(X, fCaretY);
}

bool TKestoMemo::PositionCaret(bool NewCaret) {
    if (!WindowReady()) return true;
    TParagraphsList* L = fParagraphs.get();
    const int32_t CP = fcp->GetParNb();
    if (!L->ParAt(CP)->ParState.Contains(kspFormatted)) FormatNow(CP, CP, CP < L->fUpdateStartPar, false);
    int64_t X = fcp->GetDisplayX();
    const int64_t Tabs = fTabStops;
    // A positive fTabStops counts space widths and a negative one is a distance in pixels: 8 with
    // 8-pixel spaces is 64, and -50 is 50. At 0 a tab advances like any other character.
    const int64_t Stop = Tabs > 0 ? Tabs * std::max(1, fSpaceWidth) : -Tabs;
    // The caret can stand beyond its line's text by the characters in fExtraCols. A tab goes to
    // the next stop counted from the left margin in document pixels, so fDisplayLeft is added for
    // the division and taken off again.
    for (Char c : fExtraCols) {
        if (c == u'\t' && Stop > 0)
            X = fLeftMargin + Stop * ((X + fDisplayLeft - fLeftMargin) / Stop + 1) - fDisplayLeft;
        else
            X += fSpaceWidth;
    }
    fCaretX = Clamp32(X);
    fCaretY = Clamp32(int64_t(fcp->getVisibleLineNumber()) * std::max(1, fLineHeight) - fTopOrigin);
    if (HasFocusNow() && !fDisplayOnly) {
        const int32_t W = std::max(1, GetCaretWidth());
        const int32_t H = std::max(1, fLineHeight);
        const bool Wide = fOverWrite && fOptions.Contains(ksoWideOverwriteCaret);
        // Windows has one caret per message queue, so another window's CreateCaret destroys this
        // one. Asking for the caret's window finds that out where fCaretCreated alone would not.
        if (NewCaret || !fCaretCreated || GetCaretWindow() != Handle() ||
            ((Wide || fAutoCaretWidth) && (W != fCaretMadeWidth || H != fCaretMadeHeight)) ||
            W != fCaretMadeWidth) {
            CreateCaret(Handle(), W, H);
            // A newly created caret is hidden until it is shown.
            ShowCaret(Handle());
            fCaretCreated = true;
            fCaretMadeWidth = W;
            fCaretMadeHeight = H;
        }
        PlaceCaret();
    }
    FlushPendingPaint();
    return true;
}

}  // namespace kesto
