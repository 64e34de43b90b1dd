// The change pipeline of TKestoMemo: the update lock, the second phase of a change
// (EndModifications), the notifications to listeners and events, message handling with
// message listeners, the entry points into the highlighting engine, and the self-test.
#include <algorithm>
#include <exception>

#include "memo/Memo.h"
#include "support/highlight/DynStyles.h"
#include "support/format/Formatter.h"
#include "support/highlight/KeywordApply.h"
#include "support/highlight/StartStopParser.h"
#include "support/store/StyleCursor.h"

namespace kesto {

// ---- Update lock --------------------------------------------------------------------------------

void TKestoMemo::BeginUpdate() {
    ++fLockedCount;
}

void TKestoMemo::EndUpdate() {
    if (fLockedCount > 0) --fLockedCount;
    // Reached while an exception unwinds (a lock bracket's destructor): only give the lock
    // back, so the depth is right and the exception goes on; the pending change completes
    // with the next one.
    if (std::uncaught_exceptions() > 0) return;
    if (fLockedCount == 0) {
        EndModifications();
        FormatLockReleased();
    }
}

// ---- Second phase -------------------------------------------------------------------------------

void TKestoMemo::EndModifications() {
    TParagraphsList* L = fParagraphs.get();
    if (L->fModStartLine >= 0 && L->fModStopPar >= 0 && L->fModStartPar < L->Count()) {
        // Canvas and width.
        const int32_t OldMaxWidth = fMaxLineWidth;
        const int32_t OldLineWidth = fLineWidth;
        int32_t Width = 0;
        IksTextMeasure* Meas = FormatMeasure(Width);
        const int32_t LH = std::max<int32_t>(1, fLineHeight);
        const int32_t OldTop = fTopOrigin;
        // The first paragraph below the window.
        const int64_t Bottom = int64_t(fTopOrigin / LH) + fDisplayLines;
        const int32_t Count = L->Count();
        const int32_t TopPar = std::min(fDisplayTop->GetParNb(), Count - 1);
        int32_t Last = TopPar;
        while (Last < Count - 1 && L->ParAt(Last)->StartLine <= Bottom) ++Last;
        Last = std::max(Last, L->fModStartPar);
        // Sections up to there.
        {
            TLockRaise Raise(this);
            ParseStartStopNow(Last);
        }
        // The first changed paragraph.
        const int32_t S = L->fModStartPar;
        L->fModStopPar = std::min(std::max(L->fModStopPar, S), Count - 1);
        pParInfo P = L->ParAt(S);
        const bool HiddenS = P->ParState.Contains(kspHidden);
        int32_t StartLine = std::max(0, L->fModStartLine - P->StartLine);
        int32_t LastLine = 0, Change = 0, Lines = 0;
        const bool Complete = !(S >= L->fModStopPar && L->fNoCompleteFormat);
        uint8_t EndFont = 0xFF;
        ReformatParP(this, Meas, true, Width, P, S, StartLine, LastLine, Complete, fSpaceWidthRun,
                     fSpaceKern, Change, Lines, &EndFont);
        int32_t TrueDelta = Change;
        int32_t VisDelta = HiddenS ? 0 : Change;
        int32_t Running = P->StartLine + (HiddenS ? 0 : Lines);
        const int32_t FirstChanged = P->StartLine + StartLine;
        int32_t LastChanged = P->StartLine + LastLine;
        // Format on over what is visible: the changed paragraphs and those not yet
        // formatted, while they start within the window.
        int32_t E = S;
        if (S >= TopPar || L->fModStopPar >= TopPar) {
            while (E + 1 < Count && Running <= Bottom) {
                pParInfo Q = L->ParAt(E + 1);
                if (!(E + 1 <= L->fModStopPar || !Q->ParState.Contains(kspFormatted))) break;
                ++E;
                Q->StartLine = Running;
                const bool Hidden = Q->ParState.Contains(kspHidden);
                int32_t SL = 0, LL = 0, C = 0, N = 0;
                const bool SetFont = ksParStartFont(this, *Q) != EndFont;
                ReformatParP(this, Meas, SetFont, Width, Q, E, SL, LL, true, fSpaceWidthRun,
                             fSpaceKern, C, N, &EndFont);
                TrueDelta += C;
                if (!Hidden) {
                    VisDelta += C;
                    Running += N;
                }
                LastChanged = Q->StartLine + std::max(0, N - 1);
            }
        }
        // What was changed but is not formatted now waits for the deferred formatter.
        if (S == L->fUpdateStartPar)
            L->fUpdateStartPar = E + 1;
        else
            L->fUpdateStartPar = std::min(L->fUpdateStartPar, E + 1);
        L->fUpdateStopPar = std::max(L->fUpdateStopPar, L->fModStopPar);
        // Line numbers after the range.
        if (VisDelta != 0) L->UpdateLines(E + 1, VisDelta);
        L->fTrueLineCount += TrueDelta;
        L->fVisibleLineCount += VisDelta;
        const int32_t ScrollDelta = VisDelta + L->fModLinesOffset;
        // Cached lines of navigators in the range.
        for (void* Item : fNavigators.List()) {
            auto* Nav = static_cast<TKestoNavigator*>(Item);
            if (!Nav || !Nav->IsLocated() || Nav->CachedParLine() < 0) continue;
            const int32_t NP = Nav->CachedParNb();
            if (NP < S || NP > E) continue;
            if ((E > S && NP > S) || NP == S) Nav->InvalidateDynAndLine();
        }
        // The window.
        if (WindowReady()) {
            if (fTopOrigin >= 0) {
                const int64_t NewTop =
                    int64_t(fDisplayTop->getVisibleLineNumber()) * LH + fTopOrigin % LH;
                fTopOrigin = int32_t(std::clamp<int64_t>(NewTop, 0, INT32_MAX));
            }
            bool WidthChanged = false;
            if (ScrollDelta != 0 || fTopOrigin != OldTop) {
                // The lines below the change move by Shift pixels; the changed lines
                // themselves are invalidated below.
                const int64_t Shift = int64_t(ScrollDelta) * LH + OldTop - fTopOrigin;
                const int64_t Y0 = (int64_t(LastChanged) + 1) * LH - fTopOrigin;
                const TRect CR = ClientRect();
                const int32_t H = CR.Height();
                if (Y0 < H && Shift != 0) {
                    const int64_t From = std::min(Y0, Y0 - Shift);
                    const bool Picture = fBackground->Width() > 0 && fBackground->Height() > 0;
                    if (Picture || Shift >= H || -Shift >= H || From < 0) {
                        TRect R{0, int32_t(std::clamp<int64_t>(From, 0, H)), CR.Right, H};
                        InvalidateRect(Handle(), &R, false);
                    } else {
                        const TRect Scroll{0, int32_t(Y0 - Shift), CR.Right, H};
                        const TRect Clip{0, int32_t(Y0), CR.Right, H};
                        ScrollWindow(Handle(), 0, int32_t(Shift), &Scroll, &Clip);
                    }
                }
                WidthChanged = UpdateVScrollRange();
                if (!WidthChanged && fVScrollfact > 0 && fTopOrigin != OldTop) UpdateVScrollPos();
            }
            if ((!fWordWrap || fColumnWrap > 0) && fMaxLineNumber < 0 && !KeepEditedWidest(S, E))
                fMaxLineWidth = L->WidestFirstLine(fMaxLineNumber);
            if (fHScrollBar && fMaxLineWidth != OldMaxWidth && !WidthChanged) UpdateHScroll();
            InvalidateLines(FirstChanged, LastChanged);
            if (WidthChanged || fLineWidth != OldLineWidth || L->fModStopPar > S) {
                if (UpdateMode() == umImmediate)
                    FormatPendingNow();
                else if (UpdateMode() == umBackground && !Designing())
                    SignalFormatThread();
            }
        }
    }
    // The window of changes is consumed; a changed text is reported once.
    L->ResetMods();
    if (L->fModified) {
        L->fModified = false;
        Change();
    }
    // Lines whose selection changed inside a lock are repainted; the caret follows the new
    // layout.
    FlushSelectionRepaint();
    UpdateCaret();
}

// The widest line was forgotten because the change touched it, and fMaxLineWidth still holds
// its width. A reformatted paragraph S .. E that is at least that wide is a widest line
// again (no other line is wider), so the search over every paragraph is needed only when
// the change made the widest line narrower.
bool TKestoMemo::KeepEditedWidest(int32_t S, int32_t E) {
    if (fMaxLineWidth <= 0) return false;
    TParagraphsList* L = fParagraphs.get();
    for (int32_t i = S; i <= E && i < L->Count(); ++i) {
        const int32_t W = GetFirstLineWidth(*L->ParAt(i));
        if (W >= fMaxLineWidth) {
            fMaxLineWidth = W;
            fMaxLineNumber = i;
            return true;
        }
    }
    return false;
}

// ---- Notifications ------------------------------------------------------------------------------

void TKestoMemo::Change() {
    DoNotify(fNotifyList.get(), {kseChange});
    if (fMsgList && fMsgList->Count() > 0) Perform(CM_TEXTCHANGED, 0, 0);
    if (OnChange) OnChange(this);
}

void TKestoMemo::DoSelMove() {
    if (fSelMoveUpdateCount != 0 || !(fsPosDirty || fsSelLenDirty)) return;
    fsPosDirty = false;
    fsSelLenDirty = false;
    if (OnSelMove) OnSelMove(this);
}

void TKestoMemo::DoNotify(TksNotifyList* List, TksEvents Events) {
    // The list keeps a delivery depth and packs only when the outermost delivery ends, so
    // nested deliveries never skip a listener or read past the list.
    if (List) List->Deliver(this, Events);
}

void TKestoMemo::UpdateCaret() {
    if (fLockedCount > 0) return;
    if (WindowReady()) PositionCaret(false);
    // Placing the system caret belongs to the window; the report of where the caret went
    // is made with or without one, so listeners follow the selection either way.
    ReportCaretMove();
}

void TKestoMemo::ReportCaretMove() {
    TKestoFontStyles Style = SelStyle();
    TksEvents Due;
    const int32_t Pos = fcp->Pos();
    if (Pos != fsPos || fExtraCols != fsExtraCols) {
        fsPos = Pos;
        fsExtraCols = fExtraCols;
        fsPosDirty = true;
        Due.Include(kseSelMove);
    }
    DoSelMove();
    if (Style != fsStyle) {
        fsStyle = Style;
        Due.Include(kseStyleChange);
        if (OnStyleChange) OnStyleChange(this);
    }
    if (!Due.Empty()) DoNotify(fNotifyList.get(), Due);
}

void TKestoMemo::InvalidateLines(int32_t FromLine, int32_t ToLine) {
    // Also while painting is suppressed: the paint handler keeps the area for later.
    if (!WindowReady()) return;
    if (ToLine < FromLine) std::swap(FromLine, ToLine);
    const int64_t LH = std::max<int32_t>(1, fLineHeight);
    const int64_t Top = int64_t(FromLine) * LH - fTopOrigin;
    const int64_t Bottom = (int64_t(ToLine) + 1) * LH - fTopOrigin;
    const int32_t H = ClientHeight();
    if (Bottom <= 0 || Top >= H) return;
    TRect R{0, int32_t(std::max<int64_t>(0, Top)), std::max(fLineWidth, ClientWidth()),
            int32_t(std::min<int64_t>(H, Bottom))};
    InvalidateRect(Handle(), &R, false);
}

void TKestoMemo::InvalidateSelection() {
    if (!WindowReady() || fSelLen == 0) return;
    InvalidateLines(fSelStart->getVisibleLineNumber(), fSelStop->getVisibleLineNumber());
}

// ---- Highlighting entry points ------------------------------------------------------------------

namespace {
// Parsing is not reentrant: the end of its own lock bracket may report a caret move,
// which asks for the style at the caret, which would parse again.
struct TParseDepth {
    explicit TParseDepth(int32_t& D) : fD(D) { ++fD; }
    ~TParseDepth() { --fD; }
    int32_t& fD;
};
}  // namespace

void TKestoMemo::ParseStartStopNow(int32_t ParNb) {
    if (fParseDepth > 0 || ParNb <= fParagraphs->fLastStartStopParsed) return;
    TParseDepth Depth(fParseDepth);
    kssParseStartStopNow(this, std::min(ParNb, ParagraphCount() - 1), fOldFinalDyn);
}

void TKestoMemo::DoDynParse(int32_t StartPar, int32_t StopPar, bool SectionsOnly) {
    if (fParseDepth > 0) return;
    TParseDepth Depth(fParseDepth);
    kssDoDynParse(this, StartPar, std::min(StopPar, ParagraphCount() - 1), SectionsOnly,
                  fOldFinalDyn);
}

void TKestoMemo::ReApplyKeywords() {
    if (Reading()) return;
    TParagraphsList* L = fParagraphs.get();
    L->ClearHighlighting();
    // The navigators keep their places; only their caches go.
    InvalidateNavs(&fNavigators, 0, L->Count() - 1);
    ClearUpCache();
    Reformat();
    if (WindowReady()) Invalidate();
}

// ---- Self-test ----------------------------------------------------------------------------------

void TKestoMemo::CheckIntegrity() {
    const auto Fail = [](const char16_t* Msg) {
        throw EKestoMemoError(String(Msg) + ksMemoVersion);
    };
    TParagraphsList* L = fParagraphs.get();
    int64_t v = 0, t = 0, o = 0;
    int32_t e = 0;
    for (int32_t i = 0; i < L->Count(); ++i) {
        const ParInfo& P = *L->ParAt(i);
        if (P.StartLine != v) Fail(memomsg::Error1);
        if (P.StartOffset != o) Fail(memomsg::Error2);
        if (kssGetParBlockStartLevel(P) != e) Fail(memomsg::Error7);
        e = kssGetParBlockEndLevel(P);
        const int32_t n = GetLineCount(P);
        int32_t Prev = 0;
        for (int32_t k = 0; k < n; ++k) {
            const LineInfo Line = ksParLine(P, k);
            if (Line.Start != Prev) Fail(memomsg::Error3);
            Prev = Line.Stop;
        }
        if (Prev != GetParLength(P)) Fail(memomsg::Error4);
        if (!P.ParState.Contains(kspHidden)) v += n;
        t += n;
        o += GetParLength(P) + 2;
    }
    if (o != int64_t(CharCount()) + 2) Fail(memomsg::Error5);
    if (v != L->fVisibleLineCount) Fail(memomsg::Error6);
    if (t != L->fTrueLineCount) Fail(memomsg::Error601);
}

// ---- Messages -----------------------------------------------------------------------------------

void TKestoMemo::WndProc(TMessage& Message) {
    // The frame holds the control's life flag, so that it can tell after the handling
    // whether the control still exists without touching it.
    const std::shared_ptr<bool> Alive = fAlive;
    ++fWndProcLevel;
    WinMsg = Message;
    if (fMsgList) DoNotify(fMsgList.get(), {kseMessage});
    std::exception_ptr Failure;
    if (*Alive && WinMsg.Result != ksSuppressMessage) {
        try {
            if (Message.Msg == KS_UPDATEBKG)
                KSUpdateBkg();
            else
                TksFormatMemo::WndProc(Message);
        } catch (...) {
            Failure = std::current_exception();
        }
    } else if (*Alive) {
        Message.Result = WinMsg.Result;
    }
    if (!*Alive) {
        if (Failure) std::rethrow_exception(Failure);
        return;
    }
    --fWndProcLevel;
    if (fMsgList) {
        WinMsg = Message;
        DoNotify(fMsgList.get(), {kseAfterMessage});
    }
    if (Failure) std::rethrow_exception(Failure);
}

}  // namespace kesto
