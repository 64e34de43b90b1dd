#include "support/format/FormatControl.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "platform/rtl/SysUtils.h"
#include "support/format/FormatThread.h"
#include "support/highlight/Highlighter.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/highlight/StartStopParser.h"

namespace kesto {

namespace {

// Marks the control busy for one FormatNow or slice (they may nest: start-stop parsing
// ends its update lock, which may run the change pipeline); a slice that arrived meanwhile
// is re-armed when the outermost one ends.
class TBusyScope {
public:
    TBusyScope(bool& Flag, std::function<void()> After)
        : fFlag(Flag), fOuter(!Flag), fAfter(std::move(After)) {
        fFlag = true;
    }
    ~TBusyScope() {
        if (!fOuter) return;
        fFlag = false;
        fAfter();
    }

private:
    bool& fFlag;
    bool fOuter;
    std::function<void()> fAfter;
};

// What one formatting run (FormatNow or a slice) accumulates over its paragraphs.
struct TLayRun {
    IksTextMeasure* Meas = nullptr;
    int32_t Width = 0;
    TKestoNavigator* Caret = nullptr;
    int32_t CaretPar = -1;
    int32_t Total = 0;    // change of the true line count
    int32_t Visible = 0;  // change of the visible line count
    bool Any = false;
    bool CaretLaid = false;
    // The font is selected again whenever the canvas may not hold the paragraph's start
    // font: the first paragraph, after a report, after skipped paragraphs, and when the
    // paragraph does not start in the font the previous one ended in.
    bool SetFont = true;
    uint8_t EndFont = 0xFF;
};

// Lays out paragraph i of M and accounts for it; returns its new line count.
int32_t LayParagraph(TksFormatMemo* M, TLayRun& R, pParInfo p, int32_t i, int32_t& SpaceWidthRun,
                     int32_t& SpaceKern) {
    if (!R.SetFont && ksParStartFont(M, *p) != R.EndFont) R.SetFont = true;
    int32_t SL = 0, LL = 0, Change = 0, Count = 0;
    ReformatParP(M, R.Meas, R.SetFont, R.Width, p, i, SL, LL, true, SpaceWidthRun, SpaceKern, Change, Count,
                 &R.EndFont);
    R.SetFont = false;
    R.Any = true;
    R.Total += Change;
    if (!p->ParState.Contains(kspHidden)) R.Visible += Change;
    if (i == R.CaretPar) {
        R.Caret->InvalidateDynAndLine();
        R.CaretLaid = true;
    }
    return Count;
}

}  // namespace

TksFormatMemo::TksFormatMemo(TComponent* AOwner) : TKestoMemoBase(AOwner) {}

TksFormatMemo::~TksFormatMemo() { ReleaseFormatThread(false); }

bool TksFormatMemo::Pending() const {
    const TParagraphsList* L = IParList();
    return L->fUpdateStartPar < L->Count() && L->fUpdateStartPar <= L->fUpdateStopPar;
}

// The window's top stays on the line the top navigator stands on, now that the lines
// before it may have changed.
void TksFormatMemo::KeepTopOrigin(TKestoNavigator* Top) {
    const int32_t LH = std::max(1, LineHeightRT());
    const int64_t Origin = int64_t(Top->getVisibleLineNumber()) * LH + fTopOrigin % LH;
    const int32_t NewOrigin = int32_t(std::clamp<int64_t>(Origin, 0, INT32_MAX));
    if (NewOrigin != fTopOrigin) {
        fTopOrigin = NewOrigin;
        UpdateVScrollPos();
    }
}

void TksFormatMemo::SignalFormatThread() {
    if (fFormatThread) fFormatThread->FormatEvent()->SetEvent();
}

void TksFormatMemo::AfterBusy() {
    if (fSliceRearm) {
        fSliceRearm = false;
        SignalFormatThread();
    }
}

void TksFormatMemo::ParseStartStopUpTo(int32_t ParNb) {
    if (!dynamic_cast<IksHighlightHost*>(this)) return;
    if (ParNb <= IParList()->fLastStartStopParsed) return;
    DynInfoRec Final;
    kssParseStartStopNow(this, ParNb, Final);
}

IksTextMeasure* TksFormatMemo::FormatMeasure(int32_t& Width) {
    if (fCanvas) {
        Width = fW;
        return fOutsideMeasure.get();
    }
    Width = WindowExists() ? LineBmpWidth() : TextClientWidth();
    return MeasureCanvas();
}

int32_t TksFormatMemo::FormatCompleted() const {
    const TParagraphsList* L = IParList();
    if (fLoadingContent) return L->fLoadPosition;
    if (fSavingContent) return L->fSavePosition;
    return L->fUpdateStartPar;
}

// ---------------------------------------------------------------------------------------
// FormatNow

void TksFormatMemo::FormatNow(int32_t FromPar, int32_t ToPar, bool Force, bool Progress) {
    TParagraphsList* L = IParList();
    const bool OnScreen = !(fCanvas && Force);
    ToPar = std::min(ToPar, L->Count() - 1);
    if (!Force) FromPar = std::max(FromPar, L->fUpdateStartPar);
    FromPar = std::max(FromPar, 0);
    if (ToPar < FromPar) return;

    TBusyScope Busy(fBusy, [this] { AfterBusy(); });
    const bool Reporting = Progress && bool(OnProgress);
    const int32_t EntryUpdateStart = L->fUpdateStartPar;
    fNoPaint = true;
    TLayRun R;
    R.Meas = FormatMeasure(R.Width);
    if (!Reporting) ParseStartStopUpTo(ToPar);

    R.Caret = CaretNav();
    R.CaretPar = R.Caret ? R.Caret->GetParNb() : -1;
    const int32_t OldMaxWidth = fMaxLineWidth;
    const bool TrackMax = !WordWrap() || ColumnWrap() > 0;
    int32_t Running = L->ParAt(FromPar)->StartLine;

    for (int32_t i = FromPar; i <= ToPar; ++i) {
        pParInfo p = L->ParAt(i);
        if (i > FromPar) p->StartLine = Running;
        int32_t Lines;
        if (p->ParState.Contains(kspFormatted) && !Force) {
            Lines = GetLineCount(*p);
            R.SetFont = true;
        } else {
            if (Reporting) {
                const uint64_t Now = GetTickCount64();
                if (Now - fLastProgress > ProgressInterval()) {
                    fLastProgress = Now;
                    OnProgress(this);
                    R.SetFont = true;
                }
                ParseStartStopUpTo(i);
                p = L->ParAt(i);
            }
            Lines = LayParagraph(this, R, p, i, fSpaceWidthRun, fSpaceKern);
        }
        L->fUpdateStartPar = i + 1;
        if (!p->ParState.Contains(kspHidden)) Running += Lines;
    }

    if (R.Any) {
        // A running line selection after the range moves with it.
        if (fStartLineSelection >= 0) fStartLineSelection = fStartLineSelection > Running ? fStartLineSelection + R.Total : -1;
        // Navigators in the laid-out range locate again; the line count follows.
        InvalidateNavs(INavigators(), L->ParAt(FromPar)->StartOffset, ToPar);
        L->fTrueLineCount += R.Total;
        // Lines came or went: later paragraphs move, and the view keeps its top line.
        if (R.Visible != 0) {
            L->fVisibleLineCount += R.Visible;
            L->UpdateLines(ToPar + 1, R.Visible);
            if (OnScreen) {
                TKestoNavigator* Top = DisplayTopNav();
                if (Top && Top->GetParNb() >= FromPar) KeepTopOrigin(Top);
                if (TrackMax && fMaxLineNumber >= Running - R.Visible) fMaxLineNumber += R.Total;
                if (UpdateVScrollRange()) {
                    fNoPaint = false;
                    return;
                }
            }
        }
        // The caret and the horizontal range follow the new lines.
        if (OnScreen) {
            if (R.CaretLaid || (R.Visible != 0 && R.CaretPar > FromPar)) UpdateCaret();
            if (TrackMax && fMaxLineWidth != OldMaxWidth) UpdateHScroll();
        }
    }
    fNoPaint = false;
    // A range elsewhere does not move the background formatter.
    if (FromPar != EntryUpdateStart) {
        L->fUpdateStartPar = EntryUpdateStart;
    } else if (L->fUpdateStartPar > L->fUpdateStopPar || L->fUpdateStartPar >= L->Count()) {
        L->fUpdateStartPar = L->Count();
        L->fUpdateStopPar = -1;
        if (Reporting) OnProgress(this);
    }
}

// ---------------------------------------------------------------------------------------
// Reformat, FormatText, UpdateMode

void TksFormatMemo::Reformat() {
    TParagraphsList* L = IParList();
    fMaxLineWidth = 0;
    fMaxLineNumber = -1;
    fStartLineSelection = -1;
    if (ComponentState().Contains(csLoading)) return;
    if (WindowExists()) UpdateHScroll();
    const int32_t Last = L->Count() - 1;
    if (fLockedCount > 0) {
        L->MarkUnformatted();
        L->ExtendMods(0, 0, Last);
        return;
    }
    if (fCanvas || (Designing() && WindowExists())) {
        FormatNow(0, Last, true, true);
        return;
    }
    if (!WindowExists()) {
        L->MarkUnformatted();
        return;
    }
    switch (UpdateMode()) {
        case umImmediate:
            FormatNow(0, Last, true, true);
            L->fUpdateStartPar = L->Count();
            L->fUpdateStopPar = -1;
            break;
        case umOnNeed:
            L->MarkUnformatted();
            break;
        case umBackground:
            L->MarkUnformatted();
            SignalFormatThread();
            break;
    }
}

void TksFormatMemo::FormatText(TCanvas* Canvas, int32_t Width) {
    fW = Width;
    fCanvas = Canvas;
    fOutsideMeasure.reset(Canvas ? new TksCanvasMeasure(Canvas, ControlFont(), AltFont()) : nullptr);
    if (Canvas || WindowExists()) {
        UpdateFontDependantFields();
        Reformat();
    }
}

void TksFormatMemo::SetUpdateMode(TksUpdateMode Value) {
    if (Value == UpdateMode()) return;
    ReleaseFormatThread(false);
    TKestoMemoBase::SetUpdateMode(Value);
    if (Designing() || !WindowExists()) return;
    TParagraphsList* L = IParList();
    if (Value == umImmediate) {
        FormatNow(L->fUpdateStartPar, L->fUpdateStopPar, false, true);
    } else if (Value == umBackground) {
        CreateFormatThread();
        if (Pending()) SignalFormatThread();
    }
}

void TksFormatMemo::CreateFormatThread() {
    if (fFormatThread || UpdateMode() != umBackground || Designing() || !WindowExists()) return;
    fFormatThread = new TksFormatThread(this);
}

void TksFormatMemo::ReleaseFormatThread(bool Final) {
    TksFormatThread* T = fFormatThread;
    if (!T) return;
    fFormatThread = nullptr;
    T->PutToEnd(Final || ApplicationTerminating());
}

void TksFormatMemo::FormatLockReleased() {
    if (fLockedCount > 0 || !fSliceSkipped) return;
    fSliceSkipped = false;
    SignalFormatThread();
}

// ---------------------------------------------------------------------------------------
// KSUpdateBkg

void TksFormatMemo::KSUpdateBkg() {
    // A slice inside another formatting run (an OnProgress handler that pumps messages)
    // would share the scratch state of that run: it waits for the run to end.
    if (fBusy) {
        fSliceRearm = true;
        return;
    }
    if (fLockedCount > 0) {
        fSliceSkipped = true;
        return;
    }
    if (!Pending()) return;
    TBusyScope Busy(fBusy, [this] { AfterBusy(); });
    const uint64_t Started = GetTickCount64();
    TParagraphsList* L = IParList();
    TLayRun R;
    R.Meas = FormatMeasure(R.Width);

    R.Caret = CaretNav();
    R.CaretPar = R.Caret ? R.Caret->GetParNb() : -1;
    const int32_t OldMaxWidth = fMaxLineWidth;
    const int32_t First = L->fUpdateStartPar;
    int32_t i = First;
    int32_t Running = L->ParAt(i)->StartLine;
    const int32_t Stop = std::min(L->fUpdateStopPar, L->Count() - 1);
    std::exception_ptr Error;
    while (i <= Stop) {
        pParInfo p = L->ParAt(i);
        p->StartLine = Running;
        const int32_t Before = GetLineCount(*p);
        int32_t Lines;
        try {
            if (p->ParState.Contains(kspFormatted)) {
                Lines = GetLineCount(*p);
                R.SetFont = true;
            } else {
                ParseStartStopUpTo(i);
                p = L->ParAt(i);
                Lines = LayParagraph(this, R, p, i, fSpaceWidthRun, fSpaceKern);
            }
        } catch (...) {
            // The paragraph keeps the lines it holds now and the slice goes on past it, so
            // that one paragraph that cannot be laid out does not stop the rest; the first
            // error is raised once the slice has accounted for what it did.
            if (!Error) Error = std::current_exception();
            p = L->ParAt(i);
            Lines = GetLineCount(*p);
            R.Total += Lines - Before;
            if (!p->ParState.Contains(kspHidden)) R.Visible += Lines - Before;
            R.Any = true;
            R.SetFont = true;
        }
        ++i;
        L->fUpdateStartPar = i;
        if (!p->ParState.Contains(kspHidden)) Running += Lines;
        if (GetTickCount64() - Started >= ksFormatSliceMs) break;
    }

    if (R.Any) AccountForSlice(First, i, Running, R.Total, R.Visible, R.CaretLaid, OldMaxWidth);
    const bool Done = !Pending();
    if (Done) {
        L->fUpdateStartPar = L->Count();
        L->fUpdateStopPar = -1;
    } else if (!ApplicationTerminating()) {
        // Re-armed before anything can raise: an error does not stop what is left.
        SignalFormatThread();
    }
    if (Error) std::rethrow_exception(Error);
    const uint64_t Now = GetTickCount64();
    if (OnProgress && Now - fLastProgress > ProgressInterval()) {
        fLastProgress = Now;
        OnProgress(this);
    }
    if (Done && OnProgress) OnProgress(this);
}

// The counts, navigators, scroll bars and caret after a slice laid out paragraphs First to
// Next - 1, whose lines end before line Running and changed by Total (Visible of them shown).
void TksFormatMemo::AccountForSlice(int32_t First, int32_t Next, int32_t Running, int32_t Total,
                                    int32_t Visible, bool CaretLaid, int32_t OldMaxWidth) {
    TParagraphsList* L = IParList();
    const bool TrackMax = !WordWrap() || ColumnWrap() > 0;
    if (fStartLineSelection > Running) fStartLineSelection += Visible;
    InvalidateNavs(INavigators(), L->ParAt(First)->StartOffset, Next - 1);
    L->fTrueLineCount += Total;
    L->fVisibleLineCount += Visible;
    if (TrackMax && fMaxLineNumber >= Running - Visible) fMaxLineNumber += Total;
    if (Visible != 0) {
        if (Next < L->Count()) L->UpdateLines(Next, Visible);
        UpdateVScrollRange();
    }
    if (TKestoNavigator* Top = DisplayTopNav()) KeepTopOrigin(Top);
    if (CaretLaid) UpdateCaret();
    if (TrackMax && fMaxLineWidth != OldMaxWidth) UpdateHScroll();
}

}  // namespace kesto
