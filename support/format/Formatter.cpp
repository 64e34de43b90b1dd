#include "support/format/Formatter.h"

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordApply.h"
#include "support/store/ParagraphsList.h"
#include "support/store/StyleCursor.h"

namespace kesto {

namespace {

inline LineInfo& TableLine(pParExtraInfo x, int32_t i) { return i == 0 ? x->FirstLine : x->Lines[size_t(i - 1)]; }

// Replaces Count elements of V from Pos by [First, Last).
void ReplaceRange(std::vector<LineInfo>& V, size_t Pos, size_t Count, const LineInfo* First, const LineInfo* Last) {
    const size_t n = size_t(Last - First);
    if (n >= Count) {
        std::copy(First, First + Count, V.begin() + ptrdiff_t(Pos));
        V.insert(V.begin() + ptrdiff_t(Pos + Count), First + Count, Last);
    } else {
        std::copy(First, Last, V.begin() + ptrdiff_t(Pos));
        V.erase(V.begin() + ptrdiff_t(Pos + n), V.begin() + ptrdiff_t(Pos + Count));
    }
}

// The layout of one paragraph from one line on. Widths are kept in 64 bits and clamped when
// stored, so that huge paragraphs or settings saturate instead of wrapping around.
//
// A layout is a series of passes: each lays lines from its first line L0 on, and asks for a
// pass from the line before when that line may take over what the pass found at its start.
// A pass alternates separator runs (blanks, tabs, style codes) and words, closes a line
// before the word that does not fit, or splits a word wider than a line, and stops early
// where its lines meet the old ones again.
class TLayout {
public:
    TLayout(TKestoMemoBase* Memo, IksTextMeasure* Canvas, pParInfo APar, int32_t Width);

    // Lays lines out from StartLine on (clamped), laying the line before it again too.
    void LayOut(int32_t StartLine, bool SetFont, bool AComplete);
    // The first line that changed among those laid again before the one asked for.
    int32_t FirstChanged() const;
    // Replaces the old lines the passes went over by the new ones.
    void Store();

    int32_t OldCount;
    int32_t InputL = 0;  // the first line asked for
    // The last pass: its first line, the new lines, the last old line they replace, and
    // whether it stopped early on meeting the old lines.
    int32_t L0 = 0;
    std::vector<LineInfo> NL;
    int32_t LastOld = 0;
    bool Stopped = false;

    // Running space width and kerning, and the font selected on the canvas.
    int64_t Ws = 1;
    int64_t K = 0;
    uint8_t Font = 0xFF;

private:
    struct Snap {
        int32_t p;
        TksStyleCursor::TState Cur;
    };
    // The word laid last: the state at its start, its start and its width (a lower bound
    // above the wrap width when it is wider).
    struct TWord {
        Snap Start;
        int32_t Ws0;
        int64_t w;
    };

    // Settings.
    void SetWrapWidth(int32_t Width);
    void SetTabStop();
    void SetWordWrapChars();

    // One pass from L0 on; false asks for a pass from the line before. The routines that
    // run once a line or less stay out of line, so that the loops over characters keep
    // their state in registers.
    bool Pass();
    [[gnu::noinline]] void BeginPass();
    bool SeparatorRun();
    bool TakeLeadingSeparators(int32_t RunStart, bool TabAfterFirst);
    [[gnu::noinline]] bool EarlyStop();
    [[gnu::noinline]] TWord LayWord();
    bool WordFitsLineBefore(const TWord& W) const;
    [[gnu::noinline]] void CloseLine(const TWord& W);
    void CloseBeforeWord(LineInfo& Ln, const TWord& W);
    void SplitWord(LineInfo& Ln, const TWord& W);
    [[gnu::noinline]] void AddLastLine();
    void AddLine(const LineInfo& Ln);
    int32_t LineNo() const { return L0 + int32_t(NL.size()); }

    // Style and measuring.
    Snap Save() const { return {p, Cur.State()}; }
    void Restore(const Snap& S) {
        p = S.p;
        Cur.SetState(S.Cur);
        SelectFont(false);
    }
    uint8_t FontOf() const { return ksMeasureFont(*M, Cur.Static(), Cur.DynStyle()); }
    void ApplyCode(Char c) {
        Cur.ApplyCode(c);
        SelectFont(false);
    }
    void MeasureSpace();
    void SelectFont(bool Force);
    // Passes the codes standing at or before i.
    void PassCodes(int32_t i) {
        if (Cur.PassCodes(i)) SelectFont(false);
    }
    int64_t Measure(int32_t From, int32_t To) const { return ksTextExtent(Meas, T + From, To - From, MaxChars); }
    int64_t NextTab(int64_t x) const {
        if (TabStop <= 0) return x;
        return std::min<int64_t>((x / TabStop + 1) * TabStop, INT64_MAX / 4);
    }
    bool IsWWChar(Char c) const {
        if (c < 256) return WWSet[c];
        return WWWide && WWChars->find(c) != String::npos;
    }
    bool IsCode(Char c) const { return SF && IsStyleCode(c); }
    // Not a blank, an inline code (with static formatting), a word-wrap character or the
    // start of a surrogate pair.
    bool IsPlain(Char c) const { return c < 256 ? !Special[c] : !(WWWide || IsHighSurrogate(c)); }

    TKestoMemoBase* M;
    IksTextMeasure* Meas;
    pParInfo Par;
    PCChar T;
    int32_t Len;
    std::span<const DynInfoRec> Codes;
    bool SF;
    bool Col;
    int64_t WW = 1;
    int64_t TabStop = 0;  // 0: tabs add nothing
    int32_t MaxChars;
    // Code units a line held last: how far a long word is probed before it is known to be
    // wider than the wrap width.
    int32_t ProbeHint = 16;
    TksCharSet WWSet;
    const String* WWChars;
    bool WWWide = false;  // some word-wrap character lies above 255
    TksCharSet Special;   // characters below 256 that a word's loop must look at
    bool TrackMaxNumber;
    bool Complete = true;
    bool FontGiven = false;

    // The state of a pass: the open line's start and the style there, the position and
    // the style at it, the widths so far, the justification data, the early-stop check.
    int32_t s = 0;
    TKestoFontStyles sStatic;
    int32_t p = 0;
    TksStyleCursor Cur;
    int64_t x = 0, xEnd = 0, xWordStart = 0;
    int32_t SpacesSinceTab = 0, LastRunSpaces = 0, JustifyStart = 0;
    bool PendingCheck = false;
    bool PrevMatch = false;
};

TLayout::TLayout(TKestoMemoBase* Memo, IksTextMeasure* Canvas, pParInfo APar, int32_t Width)
    : OldCount(GetLineCount(*APar)),
      M(Memo),
      Meas(Canvas),
      Par(APar),
      T(APar->ParText),
      Len(GetParLength(*APar)),
      Codes(GetDynArray(*APar)),
      SF(Memo->StaticFormat()),
      Col(Memo->ColumnWrap() > 0),
      MaxChars(std::max<int32_t>(1, Memo->MaxOneShotChars())),
      WWChars(&Memo->WordWrapChars()),
      TrackMaxNumber(!Memo->WordWrap() || Memo->ColumnWrap() > 0) {
    SetWordWrapChars();
    SetWrapWidth(Width);
    SetTabStop();
}

void TLayout::SetWordWrapChars() {
    for (Char c : *WWChars) {
        if (c < 256)
            WWSet.set(c);
        else
            WWWide = true;
    }
    Special = WWSet;
    Special.set(u' ');
    Special.set(u'\t');
    if (SF)
        for (Char c : {1, 2, 3, 4, 21}) Special.set(c);
}

void TLayout::SetWrapWidth(int32_t Width) {
    int64_t W;
    if (Par->ParState.Contains(kspNoWrap)) {
        W = INT32_MAX;
    } else if (M->WordWrap() || M->Alignment() != taLeftJustify) {
        const int32_t CW = M->ColumnWrap();
        if (CW > 0)
            W = CW;
        else if (CW < 0)
            W = -int64_t(CW);
        else
            W = int64_t(Width) - M->LeftMargin() - M->RightMargin();
    } else {
        W = int64_t(INT32_MAX) - M->RightMargin();
    }
    WW = std::clamp<int64_t>(W, 1, INT32_MAX);
}

void TLayout::SetTabStop() {
    const int32_t TS = M->TabStops();
    if (Col)
        TabStop = TS > 0 ? TS : 0;
    else if (TS > 0)
        TabStop = std::clamp<int64_t>(int64_t(TS) * M->SpaceWidth(), 1, INT32_MAX);
    else if (TS < 0)
        TabStop = std::min<int64_t>(-int64_t(TS), INT32_MAX);
    else
        TabStop = 0;
}

void TLayout::MeasureSpace() {
    static const Char Two[2] = {u' ', u' '};
    const int32_t w1 = Meas->TextExtent(Two, 1);
    const int32_t w2 = Meas->TextExtent(Two, 2);
    if (w1 < 0 || w2 < 0) {
        Ws = 1;
        K = 0;
    } else {
        Ws = int64_t(w2) - w1;
        K = 2 * int64_t(w1) - w2;
    }
}

void TLayout::SelectFont(bool Force) {
    const uint8_t f = FontOf();
    if (!Force && f == Font) return;
    Font = f;
    Meas->SetupFont(TKestoFontStyles::FromBits(f));
    MeasureSpace();
}

// The first line laid again. The line before it is laid again too: it may take over leading
// blanks or the first word, or end inside a word that the change touched, and laying it from
// its own start gives exactly what the whole layout would give.
void TLayout::LayOut(int32_t StartLine, bool SetFont, bool AComplete) {
    Complete = AComplete;
    InputL = std::clamp(StartLine, 0, OldCount - 1);
    L0 = InputL > 0 ? InputL - 1 : 0;
    FontGiven = !SetFont && L0 == InputL;
    while (!Pass()) --L0;
}

bool TLayout::Pass() {
    BeginPass();
    while (p < Len) {
        const int32_t RunStart = p;
        const bool TabAfterFirst = SeparatorRun();
        if (!TakeLeadingSeparators(RunStart, TabAfterFirst)) return false;
        if (PendingCheck) {
            PendingCheck = false;
            if (EarlyStop()) {
                Stopped = true;
                return true;
            }
        }
        if (p >= Len) break;
        const TWord W = LayWord();
        if (WordFitsLineBefore(W)) return false;
        if (x > WW) CloseLine(W);
    }
    AddLastLine();
    LastOld = OldCount - 1;
    return true;
}

void TLayout::BeginPass() {
    NL.clear();
    Stopped = false;
    LastOld = L0;
    const LineInfo First = ksParLine(*Par, L0);
    s = L0 == 0 ? 0 : std::clamp(First.Start, 0, Len);
    sStatic = L0 == 0 ? GetStartAttrib(*Par) : First.StartAttrib;
    Cur = TksStyleCursor(Codes, GetStartDynAttrib(*Par), s, sStatic);
    if (FontGiven)
        Font = FontOf();
    else
        SelectFont(true);
    PassCodes(s);
    p = s;
    x = xEnd = xWordStart = 0;
    SpacesSinceTab = LastRunSpaces = 0;
    JustifyStart = s;
    PendingCheck = false;
    PrevMatch = false;
}

// Blanks, tabs and style codes up to the next word; true when a tab followed the run's
// first character.
bool TLayout::SeparatorRun() {
    // The loops work on local copies of the position and width, which stay in registers.
    xEnd = x;
    PassCodes(p);
    const int32_t RunStart = p;
    int32_t q = p;
    int64_t X = x;
    const PCChar T = this->T;
    const int32_t Len = this->Len;
    const bool SF = this->SF, Col = this->Col;
    int32_t RunSpaces = 0;
    bool TabAfterFirst = false;
    for (; q < Len; PassCodes(++q)) {
        const Char c = T[q];
        if (c == u' ') {
            X += Col ? 1 : Ws;
            ++RunSpaces;
        } else if (c == u'\t') {
            X = NextTab(X);
            SpacesSinceTab = 0;
            RunSpaces = 0;
            JustifyStart = q;
            if (q > RunStart) TabAfterFirst = true;
        } else if (SF && IsStyleCode(c)) {
            ApplyCode(c);
        } else {
            break;
        }
    }
    p = q;
    x = X;
    SpacesSinceTab += RunSpaces;
    LastRunSpaces = RunSpaces;
    return TabAfterFirst;
}

// Leading separators of a continued line belong to the line before; false when that line
// is not in this pass (a pass from it is needed).
bool TLayout::TakeLeadingSeparators(int32_t RunStart, bool TabAfterFirst) {
    if (!(p > RunStart && RunStart == s && !TabAfterFirst && LineNo() > 0)) return true;
    if (NL.empty()) return false;
    LineInfo& Prev = NL.back();
    Prev.Stop = p;
    Prev.TotalWidth = Clamp32(int64_t(Prev.TotalWidth) + x);
    s = p;
    x = 0;
    SpacesSinceTab = 0;
    LastRunSpaces = 0;
    JustifyStart = p;
    sStatic = Cur.Static();
    return true;
}

// The early stop: the old line that ends where the last new line ends goes on with the
// style the next new line starts in.
bool TLayout::EarlyStop() {
    // The old line must be the new one itself (but for its code number, which codes laid
    // by the edit shift), and so must the one before it: lines the edit touched were only
    // partly adjusted in place by the store (one of them may still look right by chance),
    // and lines it emptied end where their neighbours end.
    LineInfo New = NL.back();
    const int32_t Stop = New.Stop;
    while (LastOld < OldCount - 1 && ksParLine(*Par, LastOld).Stop < Stop) ++LastOld;
    if (LastOld >= OldCount - 1) return false;
    LineInfo Old = ksParLine(*Par, LastOld);
    New.StartDynNb = Old.StartDynNb;
    const bool Match = New == Old;
    const bool Both = Match && PrevMatch;
    PrevMatch = Match;
    if (!Both) return false;
    const LineInfo Next = ksParLine(*Par, LastOld + 1);
    return Next.Start == Stop && Next.Stop > Stop && Next.StartAttrib == sStatic && Stop == s;
}

// A word, up to a blank, after a word-wrap character or to the end. Its width matters only
// while the word may fit on a line: once it is known to be wider than the wrap width,
// measuring stops, since the line is closed before it and the word is taken again from its
// start. A paragraph without blanks is one word, and measuring all of it again for every
// line took quadratic time.
TLayout::TWord TLayout::LayWord() {
    TWord W{Save(), p, 0};
    // Local copies of what the loop reads and writes stay in registers.
    int64_t w = 0;
    int32_t p = this->p;
    const PCChar T = this->T;
    const int32_t Len = this->Len;
    const bool SF = this->SF, Col = this->Col;
    const int64_t WW = this->WW, K = this->K;
    int32_t ps = p;
    int32_t Probe = ProbeHint;
    // Where the next dynamic code, piece or width check falls due; the characters before it
    // only advance. Between checks the bound changes only by the units taken in columns.
    auto NextDue = [&]() -> int32_t {
        const int64_t Span = Col ? WW - w + 1 : std::min(MaxChars + 1, Probe);
        return int32_t(std::min<int64_t>(int64_t(ps) + Span, Cur.NextCode()));
    };
    // A kerning that alone exceeds the wrap width makes every word too wide.
    int32_t Due = !Col && -K > WW ? p + 1 : NextDue();
    bool Overlong = false;
    while (p < Len) {
        const Char c = T[p];
        if (IsPlain(c)) {
            ++p;  // most characters: one unit that neither ends the word nor changes the style
        } else {
            if (IsBlank(c)) break;
            if (SF && IsStyleCode(c)) {
                if (p > ps) w += Col ? (p - ps) : Measure(ps, p);
                ApplyCode(c);
                ++p;
                ps = p;
                if (p < Len && p >= Cur.NextCode()) PassCodes(p);
                Due = !Col && w - K > WW ? p + 1 : NextDue();
                continue;
            }
            const bool Breaks = IsWWChar(c);
            p += CharUnits(T, p, Len);
            if (Breaks) break;
        }
        if (p >= Len || IsBlank(T[p])) break;
        if (p < Due) continue;
        if (p >= Cur.NextCode()) {
            if (p > ps) w += Col ? (p - ps) : Measure(ps, p);
            ps = p;
            PassCodes(p);
        } else if (!Col && p - ps > MaxChars) {
            // The piece the whole measure would take first: the sum stays the same.
            const int32_t m = ksPieceLength(T + ps, p - ps, MaxChars);
            w += Measure(ps, ps + m);
            ps += m;
            Probe = ProbeHint;
        }
        // A lower bound of the word's width (what is left adds nothing negative, and a text
        // is never narrower than its own beginning); when it passes the wrap width, so does
        // the word, and the bound stands for it.
        int64_t AtLeast;
        if (Col) {
            AtLeast = w + (p - ps);
        } else if (p - ps >= Probe) {
            AtLeast = w + Measure(ps, p) - K;
            Probe = std::min(MaxChars, 2 * Probe);
        } else {
            AtLeast = w - K;
        }
        if (AtLeast > WW) {
            w = AtLeast;
            Overlong = true;
            break;
        }
        Due = NextDue();
    }
    if (!Overlong && p > ps) w += Col ? (p - ps) : Measure(ps, p) - K;
    W.w = w;
    this->p = p;
    xWordStart = x;
    x += w;
    return W;
}

// A word that fits on the line before belongs there: that line is laid again.
bool TLayout::WordFitsLineBefore(const TWord& W) const {
    if (!(NL.empty() && L0 > 0 && W.Ws0 == s && p > W.Ws0)) return false;
    const LineInfo Before = ksParLine(*Par, L0 - 1);
    return int64_t(Before.TotalWidth) + W.w <= WW;
}

void TLayout::CloseLine(const TWord& W) {
    LineInfo Ln;
    Ln.Start = s;
    Ln.StartAttrib = sStatic;
    Ln.StartDynNb = uint32_t(ksCodesBefore(Codes, s));
    if (W.Ws0 != s)
        CloseBeforeWord(Ln, W);
    else
        SplitWord(Ln, W);
    SpacesSinceTab = 0;
    LastRunSpaces = 0;
    JustifyStart = s;
    ProbeHint = std::clamp(Ln.Stop - Ln.Start + 8, 16, MaxChars);
    const int32_t ClosedNo = LineNo();
    AddLine(Ln);
    PendingCheck = !Complete && ClosedNo >= InputL;
}

// The line ends before the word, which opens the next line.
void TLayout::CloseBeforeWord(LineInfo& Ln, const TWord& W) {
    Ln.Stop = W.Ws0;
    Ln.LineWidth = Clamp32(xEnd);
    Ln.TotalWidth = Clamp32(xWordStart);
    Ln.Spaces = SpacesSinceTab - LastRunSpaces;
    Ln.JustifyStart = JustifyStart;
    s = W.Ws0;
    sStatic = W.Start.Cur.Static;
    x = W.w;
    if (W.w > WW) {
        // Alone wider than a line: the next close splits it.
        Restore(W.Start);
        x = 0;
    }
}

// The word alone is wider than the line: characters are taken one at a time.
void TLayout::SplitWord(LineInfo& Ln, const TWord& W) {
    Restore(W.Start);
    int64_t Taken = 0, PrevTaken = 0;
    Snap PrevSnap = Save();
    int32_t Steps = 0;
    while (!(Taken > WW) && p < Len) {
        PrevSnap = Save();
        PrevTaken = Taken;
        Char c = T[p];
        if (IsCode(c) || c == u'\t') {
            do {
                c = T[p];
                if (c == u'\t')
                    Taken = NextTab(Taken);
                else if (IsCode(c))
                    ApplyCode(c);
                PassCodes(++p);
            } while (p < Len && T[p] < 26);
        } else {
            const int32_t n = CharUnits(T, p, Len);
            Taken += Col ? n : Measure(p, p + n);
            p += n;
            PassCodes(p);
        }
        ++Steps;
    }
    // The step that made the line too wide goes to the next line, also before a style code
    // or at a code boundary (the snapshot restores the style state), so that only a line of
    // a single step is ever wider than the wrap width.
    if (Steps > 1 && Taken > WW) {
        Restore(PrevSnap);
        Taken = PrevTaken;
    }
    Ln.Stop = p;
    Ln.Spaces = 0;
    Ln.JustifyStart = p;
    Ln.LineWidth = Ln.TotalWidth = Clamp32(Taken);
    s = p;
    sStatic = Cur.Static();
    x = 0;
}

// The line that ends the paragraph (an empty paragraph has one line).
void TLayout::AddLastLine() {
    if (!(p > s || (NL.empty() && L0 == 0))) return;
    LineInfo Ln;
    Ln.Start = s;
    Ln.Stop = Len;
    Ln.StartAttrib = sStatic;
    Ln.StartDynNb = uint32_t(ksCodesBefore(Codes, s));
    Ln.LineWidth = Ln.TotalWidth = Clamp32(x);
    Ln.Spaces = 0;
    Ln.JustifyStart = Len;
    AddLine(Ln);
}

void TLayout::AddLine(const LineInfo& Ln) {
    if (Ln.LineWidth > M->fMaxLineWidth) {
        M->fMaxLineWidth = Ln.LineWidth;
        if (TrackMaxNumber) M->fMaxLineNumber = Par->StartLine;
    }
    NL.push_back(Ln);
}

int32_t TLayout::FirstChanged() const {
    for (int32_t i = L0; i < InputL; ++i)
        if (i - L0 >= int32_t(NL.size()) || !(NL[size_t(i - L0)] == ksParLine(*Par, i))) return i;
    return InputL;
}

void TLayout::Store() {
    const int32_t Removed = LastOld - L0 + 1;
    if (!Par->HasExtra() && NL.size() == 1 && OldCount == 1) {
        SetFirstLine(*Par, NL[0]);
        return;
    }
    SetParExtras(*Par);
    pParExtraInfo X = Par->ParExtra();
    std::vector<LineInfo>& V = X->Lines;
    if (L0 == 0) {
        if (NL.empty()) {
            // Only when the paragraph's last lines emptied; keep line 0.
            V.clear();
        } else {
            X->FirstLine = NL[0];
            ReplaceRange(V, 0, size_t(LastOld), NL.data() + 1, NL.data() + NL.size());
        }
    } else {
        ReplaceRange(V, size_t(L0 - 1), size_t(Removed), NL.data(), NL.data() + NL.size());
    }
    // Codes laid or removed before the kept lines change their code numbers alike.
    const int32_t Count = int32_t(V.size()) + 1;
    const int32_t FirstKept = L0 + int32_t(NL.size());
    if (!Stopped || FirstKept >= Count) return;
    LineInfo& KL = TableLine(X, FirstKept);
    const int64_t d = int64_t(ksCodesBefore(Codes, KL.Start)) - int64_t(KL.StartDynNb);
    if (d == 0) return;
    for (int32_t i = FirstKept; i < Count; ++i)
        TableLine(X, i).StartDynNb = uint32_t(int64_t(TableLine(X, i).StartDynNb) + d);
}

// Keywords are laid before the first layout; the codes changed then, so the old table cannot
// be trusted and the paragraph is laid out whole.
void LayKeywordsFirst(TKestoMemoBase* Memo, ParInfo& Par, int32_t ParNb, int32_t& StartLine, bool& Complete) {
    if (!Par.ParState.Contains(kspKeywDone)) {
        auto* Host = dynamic_cast<IksHighlightHost*>(Memo);
        if (Host && (Memo->ApplyKeyWords() || Host->Highlighter())) {
            TksKeywordPass(Memo).ApplyToParagraph(ParNb);
            StartLine = 0;
            Complete = true;
        }
    }
    Par.ParState += TParStates{kspFormatted, kspKeywDone};
}

// Without a canvas nothing can be measured: an extended paragraph becomes one line of width 0.
void LayWithoutCanvas(ParInfo& Par) {
    if (!Par.HasExtra()) return;
    pParExtraInfo X = Par.ParExtra();
    X->FirstLine.Start = 0;
    X->FirstLine.Stop = GetParLength(Par);
    X->FirstLine.LineWidth = 0;
    X->FirstLine.TotalWidth = 0;
    X->FirstLine.Spaces = 0;
    X->FirstLine.JustifyStart = 0;
    X->Lines.clear();
}

}  // namespace

int32_t ksMaxOneShotChars(int32_t MaxCharWidth) {
    if (MaxCharWidth <= 0) return 256;
    return std::max<int32_t>(1, 16384 / MaxCharWidth);
}

uint8_t ksParStartFont(TKestoMemoBase* Memo, const ParInfo& Par) {
    return ksMeasureFont(*Memo, GetStartAttrib(Par), GetStartDynAttrib(Par)->DynStyle);
}

// ---------------------------------------------------------------------------------------
// TksCanvasMeasure

TksCanvasMeasure::TksCanvasMeasure(TCanvas* Canvas, TFont* Font, TFont* AltFont)
    : fCanvas(Canvas), fFont(Font), fAltFont(AltFont) {}

void TksCanvasMeasure::SetupFont(TKestoFontStyles Style) {
    // Only the font-changing bits: highlight, the content marks and the special underline
    // are drawn, not measured.
    const int32_t Key = Style.Bits() & 0x2F;
    if (Key == fSelected || !fCanvas) return;
    fSelected = Key;
    TFont* Source = (Key & 0x20) ? (fAltFont ? fAltFont : fFont) : fFont;
    if (Source) fCanvas->Font()->Assign(Source);
    fCanvas->Font()->SetStyle(TFontStyles::FromBits(uint8_t(Key & 0x0F)));
}

int32_t TksCanvasMeasure::TextExtent(PCChar Text, int32_t Len) {
    if (!fCanvas) return -1;
    TSize Size;
    if (!fCanvas->GetTextExtentPoint32(Text, Len, Size)) return -1;
    return Size.cx;
}

// ---------------------------------------------------------------------------------------
// ReformatParP

void ReformatParP(TKestoMemoBase* Memo, IksTextMeasure* Canvas, bool SetFont, int32_t Width, pParInfo Par,
                  int32_t ParNb, int32_t& StartLine, int32_t& LastLine, bool Complete, int32_t& SpaceWidthRun,
                  int32_t& SpaceKern, int32_t& LinesChange, int32_t& LineCount, uint8_t* EndFont) {
    if (!Par) Par = Memo->IParList()->getParPointers(ParNb);
    if (EndFont) *EndFont = 0xFF;
    LayKeywordsFirst(Memo, *Par, ParNb, StartLine, Complete);
    if (!Canvas) {
        const int32_t OldCount = GetLineCount(*Par);
        LayWithoutCanvas(*Par);
        StartLine = 0;
        LastLine = 0;
        LinesChange = -(OldCount - 1);
        LineCount = 1;
        return;
    }

    TLayout Lay(Memo, Canvas, Par, Width);
    Lay.Ws = SpaceWidthRun;
    Lay.K = SpaceKern;
    Lay.LayOut(StartLine, SetFont, Complete);
    const int32_t FirstChanged = Lay.FirstChanged();
    Lay.Store();

    const int32_t Diff = int32_t(Lay.NL.size()) - (Lay.LastOld - Lay.L0 + 1);
    LinesChange = Diff;
    LastLine = Lay.L0 + int32_t(Lay.NL.size()) - 1;
    LineCount = Lay.OldCount + Diff;
    StartLine = FirstChanged;
    SpaceWidthRun = Clamp32(Lay.Ws);
    SpaceKern = Clamp32(Lay.K);
    if (EndFont && !Lay.Stopped) *EndFont = Lay.Font;
}

// ---------------------------------------------------------------------------------------
// Measuring and drawing primitives

int32_t GetTextWidth(HDC DC, PCChar Text, int32_t Len, int32_t MaxChars) {
    if (!DC || !Text) return 0;
    MaxChars = std::max<int32_t>(1, MaxChars);
    int64_t W = 0;
    while (Len > 0) {
        const int32_t n = ksPieceLength(Text, Len, MaxChars);
        TSize Size;
        if (GetTextExtentPoint32W(DC, Text, n, Size)) W += Size.cx;
        Text += n;
        Len -= n;
    }
    return Clamp32(W);
}

int32_t GetTextWidth(IksTextMeasure* Measure, PCChar Text, int32_t Len, int32_t MaxChars) {
    return Clamp32(ksTextExtent(Measure, Text, Len, MaxChars));
}

void PutText(HDC DC, TPoint& Pt, PCChar Text, int32_t Len, int32_t MaxChars, int32_t RightLimit, bool ShowSpaces,
             int32_t SpaceExtra, bool UpperCase) {
    if (!DC || !Text || Len <= 0) return;
    MaxChars = std::max<int32_t>(1, MaxChars);
    String Upper;
    if (UpperCase) {
        Upper.assign(Text, size_t(Len));
        for (Char& c : Upper)
            if (c >= u'a' && c <= u'z') c = Char(c - 32);
        Text = Upper.data();
    }
    // Far left of the visible area: advance by measuring only.
    while (Len > 0 && Pt.X < -16383) {
        const int32_t n = ksPieceLength(Text, Len, MaxChars);
        TSize Size;
        if (GetTextExtentPoint32W(DC, Text, n, Size)) Pt.X = Clamp32(int64_t(Pt.X) + Size.cx);
        Text += n;
        Len -= n;
    }
    const uint32_t OldAlign = SetTextAlign(DC, GetTextAlign(DC) | TA_UPDATECP);
    static const Char Dot = 0x00B7;
    while (Len > 0 && Pt.X < RightLimit) {
        int32_t n = ksPieceLength(Text, Len, MaxChars);
        if (ShowSpaces) {
            int32_t i = 0;
            while (i < n && Text[i] != u' ') ++i;
            n = i;
        }
        if (n > 0) {
            MoveToEx(DC, Pt.X, Pt.Y, nullptr);
            ExtTextOutW(DC, 0, 0, 0, nullptr, Text, n, nullptr);
            GetCurrentPositionEx(DC, &Pt);
            Text += n;
            Len -= n;
        }
        if (ShowSpaces && Len > 0 && Text[0] == u' ') {
            MoveToEx(DC, Pt.X, Pt.Y, nullptr);
            ExtTextOutW(DC, 0, 0, 0, nullptr, &Dot, 1, nullptr);
            GetCurrentPositionEx(DC, &Pt);
            Pt.X = Clamp32(int64_t(Pt.X) + SpaceExtra);
            ++Text;
            --Len;
        }
    }
    SetTextAlign(DC, OldAlign);
}

void WavyLine(HDC DC, int32_t X1, int32_t X2, int32_t Y, int32_t A) {
    if (!DC) return;
    X1 = std::max<int32_t>(X1, -32768);
    X2 = std::min<int32_t>(X2, 32767);
    if (A < 1) {
        // No amplitude: a zig-zag would never advance.
        if (X1 < X2) {
            MoveToEx(DC, X1, Y, nullptr);
            LineTo(DC, X2, Y);
        }
        return;
    }
    MoveToEx(DC, X1, Y + A, nullptr);
    int64_t x = X1;
    while (x < X2) {
        if (x + A > X2) {
            LineTo(DC, X2, Clamp32(int64_t(Y) + A - (X2 - x)));
            break;
        }
        LineTo(DC, Clamp32(x + A), Y);
        if (x + 2 * int64_t(A) > X2) {
            LineTo(DC, X2, Clamp32(int64_t(Y) + (X2 - (x + A))));
            break;
        }
        LineTo(DC, Clamp32(x + 2 * int64_t(A)), Y + A);
        x += 2 * int64_t(A);
    }
}

// ---------------------------------------------------------------------------------------
// Column conversions

namespace {

// Columns after the unit at i (i + 1 or i + 2 for a surrogate pair) from column c; sets Step.
inline int64_t ColAfter(PCChar T, int32_t Len, int32_t i, int64_t c, int32_t TabStops, bool PassCodes, int32_t& Step) {
    const Char ch = T[i];
    Step = 1;
    if (ch == u'\t') return TabStops > 0 ? (c / TabStops + 1) * TabStops : c + 1;
    if (PassCodes && IsStyleCode(ch)) return c;
    if (IsSurrogatePair(T, i, Len)) {
        Step = 2;
        return c + 2;
    }
    return c + 1;
}

}  // namespace

int32_t OffsetToCol(const ParInfo* Par, int32_t Offset, int32_t TabStops, bool PassCodes) {
    if (!Par) return 0;
    const int32_t Len = GetParLength(*Par);
    const int32_t n = std::clamp(Offset, 0, Len);
    PCChar T = Par->ParText;
    int64_t c = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t Step;
        c = ColAfter(T, Len, i, c, TabStops, PassCodes, Step);
        if (Step == 2) {
            if (i + 1 < n)
                ++i;
            else
                c -= 1;  // only the first unit of the pair lies before Offset
        }
    }
    return Clamp32(c);
}

int32_t ColToOffset(const ParInfo* Par, int32_t Col, int32_t TabStops, bool PassCodes) {
    if (!Par) return 0;
    const int32_t Len = GetParLength(*Par);
    PCChar T = Par->ParText;
    int32_t o = 0;
    int64_t c = 0;
    while (o < Len && c < Col) {
        int32_t Step;
        const int64_t next = ColAfter(T, Len, o, c, TabStops, PassCodes, Step);
        if (next > Col) break;  // a tab or a pair spanning Col: its own offset
        c = next;
        o += Step;
    }
    return o;
}

int32_t ColToExtra(const ParInfo* Par, int32_t Col, int32_t TabStops, bool PassCodes) {
    return Col - OffsetToCol(Par, ColToOffset(Par, Col, TabStops, PassCodes), TabStops, PassCodes);
}

}  // namespace kesto
