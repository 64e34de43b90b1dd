#include "support/store/Navigator.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "support/store/ParagraphsList.h"
#include "support/store/StyleCursor.h"

namespace kesto {

namespace {

// Stop of display line Index of an extended paragraph.
inline int32_t ExtLineStop(const ParExtraInfo* X, int32_t Index) {
    return Index == 0 ? X->FirstLine.Stop : X->Lines[size_t(Index - 1)].Stop;
}

inline std::span<DynInfoRec> Codes(const ParInfo& Par) { return GetDynArray(Par); }

inline bool IsHidden(const ParInfo& Par) { return Par.ParState.Contains(kspHidden); }

// Justification data of a display line: the extra pixels per space (E), the remainder (R)
// spread one pixel at a time, and the accumulator that decides where.
struct Justify {
    int32_t E = 0, R = 0, Acc = 0, Spaces = 0;
    bool On = false;
    int32_t JustifyStart = 0;
    Justify(const TKestoMemoBase* M, const LineInfo& L) {
        Spaces = L.Spaces;
        JustifyStart = L.JustifyStart;
        On = M->Justified() && L.Spaces >= 1;
        if (!On) return;
        const int32_t Free = M->TextClientWidth() - M->LeftMargin() - M->RightMargin() - L.LineWidth;
        E = Free / L.Spaces;
        R = Free % L.Spaces;
        Acc = R / 2;
    }
    // Extra width of the character at Offset.
    int32_t Extra(Char Ch, int32_t Offset) {
        if (!On || Ch != u' ' || Offset < JustifyStart) return 0;
        int32_t X = E;
        Acc += R;
        if (Acc >= Spaces) {
            ++X;
            Acc -= Spaces;
        }
        return X;
    }
};

// A line is laid out justified (from the left margin) when justification is on and its
// justification start lies before its end.
inline bool LineJustified(const TKestoMemoBase* M, const LineInfo& L) {
    return M->Justified() && L.JustifyStart < L.Stop;
}

// x of a line's text start, before the horizontal scroll offset is subtracted.
int32_t LineLeft(const TKestoMemoBase* M, const LineInfo& L) {
    if (LineJustified(M, L) || M->Alignment() == taLeftJustify) return M->LeftMargin();
    const int32_t Free = M->TextClientWidth() - M->LeftMargin() - M->RightMargin() - L.LineWidth;
    if (M->Alignment() == taRightJustify) return M->LeftMargin() + Free;
    return M->LeftMargin() + Free / 2;
}

// The last paragraph in Lo..Hi whose StartOffset <= Pos (Lo's start must be <= Pos).
int32_t LastParStartingAtOrBefore(const TParagraphsList* S, int32_t Lo, int32_t Hi, int32_t Pos) {
    while (Lo < Hi) {
        const int32_t Mid = Lo + (Hi - Lo + 1) / 2;
        if (S->ParAt(Mid)->StartOffset <= Pos)
            Lo = Mid;
        else
            Hi = Mid - 1;
    }
    return Lo;
}

// The module's scratch navigators.
struct ScratchNavs {
    TKestoNavigator* Navs[kssScratchNavCount];
    ScratchNavs() {
        for (auto& N : Navs) N = new TKestoNavigator(nullptr);
    }
    ~ScratchNavs();
};
ScratchNavs* gScratch = nullptr;
ScratchNavs::~ScratchNavs() {
    gScratch = nullptr;
    for (auto* N : Navs) {
        N->SetKMemo(nullptr);
        delete N;
    }
}

ScratchNavs& Scratch() {
    static ScratchNavs S;
    gScratch = &S;
    return S;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lifetime

TKestoNavigator::TKestoNavigator(TComponent* AKestoMemo) {
    if (AKestoMemo) {
        auto* M = dynamic_cast<TKestoMemoBase*>(AKestoMemo);
        if (!M) throw EKestoMemoError(String(ksNotAKestoMemoMsg));
        fKMemo = M;
        fRegistry = M;
        M->INavigators()->Add(this);
    }
}

TKestoNavigator::~TKestoNavigator() {
    // The list it registered in, even if internal code rebound it to another control.
    if (fRegistry) fRegistry->INavigators()->Remove(this);
    fNavLines.reset();
    if (OnFree) OnFree(this);
}

void TKestoNavigator::Assign(const TKestoNavigator* Source) {
    if (!Source || Source == this) return;
    fPos = Source->fPos;
    fPar = Source->fPar;
    fParNb = Source->fParNb;
    fParLine = Source->fParLine;
    fOffset = Source->fOffset;
    fDynNb = Source->fDynNb;
    RepointLines();
}

void TKestoNavigator::Invalidate() {
    fPar = nullptr;
    fParNb = -1;
    fParLine = -1;
    fOffset = -1;
    fDynNb = -1;
    RepointLines();
}

void TKestoNavigator::SetKMemo(TKestoMemoBase* Value) {
    if (Value == fKMemo) return;
    fKMemo = Value;
    Invalidate();
}

void TKestoNavigator::InvalidateDynAndLine() {
    fDynNb = -1;
    fParLine = -1;
}

void TKestoNavigator::SetLocation(pParInfo APar, int32_t ParNb, int32_t Offset, int32_t Pos, int32_t DynNb,
                                  int32_t ParLine) {
    // A located navigator stands in its paragraph (on the LF of its break at most) and its
    // position agrees with its paragraph's offset.
    assert(!APar || (ParNb >= 0 && Offset >= 0 && Offset <= GetParLength(*APar) + 1));
    assert(!APar || Pos == APar->StartOffset + Offset);
    fPar = APar;
    fParNb = APar ? ParNb : -1;
    fOffset = APar ? Offset : -1;
    fPos = Pos;
    fDynNb = APar ? DynNb : -1;
    fParLine = APar ? ParLine : -1;
    RepointLines();
}

TKestoMemoBase* TKestoNavigator::Memo() const {
    if (!fKMemo) throw EKestoMemoError(String(ksInternalErrorMsg));
    return fKMemo;
}

TParagraphsList* TKestoNavigator::Store() const { return Memo()->IParList(); }

void TKestoNavigator::RepointLines() {
    if (fNavLines) fNavLines->LLPar = fPar;
}

TLinesList* TKestoNavigator::NavLines() {
    Locate();
    if (!fNavLines) fNavLines = std::make_unique<TLinesList>();
    fNavLines->LLPar = fPar;
    return fNavLines.get();
}

// ---------------------------------------------------------------------------------------
// Locating and moving

void TKestoNavigator::LocatePos() {
    TParagraphsList* S = Store();
    const int32_t n = S->Count();
    const int32_t T = S->fTextLen;
    if (fPos < 0 || int64_t(fPos) > int64_t(T) + 1 || n < 1) RaiseListIndexError();
    fParLine = -1;
    fDynNb = -1;
    // A proportional first guess, then a walk; 64-bit products cannot overflow.
    int64_t g = T == 0 ? 0 : int64_t(n - 2) * fPos / T;
    g = std::clamp<int64_t>(g, 0, n - 1);
    // A few corrections by the average paragraph size take an uneven text's guess close.
    const int64_t Avg = std::max<int64_t>(int64_t(T) / n, 1);
    for (int Round = 0; Round < 3; ++Round) {
        const pParInfo Q = S->ParAt(int32_t(g));
        const int64_t Start = Q->StartOffset;
        if (fPos >= Start && fPos <= Start + GetParLength(*Q) + 1) break;
        int64_t Move = (fPos - Start) / Avg;
        if (Move == 0) Move = fPos < Start ? -1 : 1;
        g = std::clamp<int64_t>(g + Move, 0, n - 1);
    }
    pParInfo P = S->ParAt(int32_t(g));
    // A short walk finds the paragraph when lengths are even; on uneven texts the guess can
    // be far off, and a binary search over the (increasing) start offsets takes over.
    int Steps = 0;
    if (fPos < P->StartOffset) {
        while (g > 0 && fPos < P->StartOffset && ++Steps <= 8) P = S->ParAt(int32_t(--g));
        if (fPos < P->StartOffset) {
            // Gallop back until a paragraph starts at or before the position.
            int64_t Hi = g - 1, Step = 16;
            int64_t Lo = std::max<int64_t>(g - Step, 0);
            while (Lo > 0 && fPos < S->ParAt(int32_t(Lo))->StartOffset) {
                Hi = Lo - 1;
                Step *= 2;
                Lo = std::max<int64_t>(Lo - Step, 0);
            }
            g = LastParStartingAtOrBefore(S, int32_t(Lo), int32_t(Hi), fPos);
        }
    } else {
        while (g < n - 1 && P->StartOffset + GetParLength(*P) + 1 < fPos && ++Steps <= 8) P = S->ParAt(int32_t(++g));
        if (P->StartOffset + GetParLength(*P) + 1 < fPos) {
            // Gallop forward until a paragraph starts after the position.
            int64_t Lo = g, Step = 16;
            int64_t Hi = std::min<int64_t>(g + Step, n - 1);
            while (Hi < n - 1 && S->ParAt(int32_t(Hi))->StartOffset <= fPos) {
                Lo = Hi;
                Step *= 2;
                Hi = std::min<int64_t>(Hi + Step, n - 1);
            }
            g = LastParStartingAtOrBefore(S, int32_t(Lo), int32_t(Hi), fPos);
        }
    }
    P = S->ParAt(int32_t(g));
    fPar = P;
    fParNb = int32_t(g);
    fOffset = fPos - P->StartOffset;
    RepointLines();
}

int32_t TKestoNavigator::GetParNb() {
    Locate();
    return fParNb;
}

int32_t TKestoNavigator::GetOffset() {
    Locate();
    return fOffset;
}

pParInfo TKestoNavigator::Par() {
    Locate();
    return fPar;
}

void TKestoNavigator::SetPos(int32_t Value) {
    if (fPar) {
        const int32_t Start = fPar->StartOffset;
        const int32_t End = Start + GetParLength(*fPar) + 1;  // the LF of the break
        if (Value >= fPos && Value <= End) {
            // Forward inside the paragraph: the caches follow incrementally.
            fOffset = Value - Start;
            if (fDynNb >= 0 && fPar->HasExtra()) {
                const TDynInfoArray& C = fPar->ParExtra()->DynCodes;
                while (fDynNb < int32_t(C.size()) && C[size_t(fDynNb)].DynOffset < fOffset) ++fDynNb;
            }
            if (fParLine >= 0 && fPar->HasExtra()) {
                const ParExtraInfo* X = fPar->ParExtra();
                const int32_t Last = int32_t(X->Lines.size());
                while (fParLine < Last && fOffset >= ExtLineStop(X, fParLine)) ++fParLine;
            }
            fPos = Value;
            return;
        }
        fDynNb = -1;
        fParLine = -1;
        if (Value >= Start && Value <= End) {
            fOffset = Value - Start;
            fPos = Value;
            return;
        }
        // The neighbouring paragraphs are found without a search (word motions step there).
        TParagraphsList* S = fKMemo ? fKMemo->IParList() : nullptr;
        if (S) {
            const int32_t Next = fParNb + 1;
            if (Value > End && Next < S->Count()) {
                pParInfo P = S->ParAt(Next);
                if (Value >= P->StartOffset && Value <= P->StartOffset + GetParLength(*P) + 1) {
                    SetLocation(P, Next, Value - P->StartOffset, Value, -1, -1);
                    return;
                }
            } else if (Value < Start && fParNb > 0 && Value >= 0) {
                pParInfo P = S->ParAt(fParNb - 1);
                if (Value >= P->StartOffset) {
                    SetLocation(P, fParNb - 1, Value - P->StartOffset, Value, -1, -1);
                    return;
                }
            }
        }
        fPar = nullptr;
        fParNb = -1;
        fOffset = -1;
        RepointLines();
    }
    fPos = Value;
}

void TKestoNavigator::setParNb(int32_t Value) {
    TParagraphsList* S = Store();
    pParInfo P = S->getParPointers(Value);  // raises for a bad number
    SetLocation(P, Value, 0, P->StartOffset, 0, 0);
}

void TKestoNavigator::setParOffset(int32_t Value) {
    Locate();
    const int32_t Len = GetParLength(*fPar);
    if (Value > Len) Value = Len;
    if (Value < 0) Value = 0;
    fOffset = Value;
    fPos = fPar->StartOffset + Value;
    if (fDynNb != -1 && fPar->HasExtra()) fDynNb = ksCodesBefore(*fPar, Value);
    if (fParLine != -1 && fPar->HasExtra()) {
        // Lines after the first that start before the offset: an offset exactly at a wrap
        // point stays on the earlier line.
        const auto& Lines = fPar->ParExtra()->Lines;
        int32_t L = 0;
        while (L < int32_t(Lines.size()) && Lines[size_t(L)].Start < Value) ++L;
        fParLine = L;
    }
}

int32_t TKestoNavigator::GetParLine() {
    Locate();
    if (fParLine == -1) {
        fParLine = 0;
        if (fPar->HasExtra()) {
            // An offset exactly at a wrap point belongs to the later line.
            const ParExtraInfo* X = fPar->ParExtra();
            const int32_t Last = int32_t(X->Lines.size());
            while (fParLine < Last && fOffset >= ExtLineStop(X, fParLine)) ++fParLine;
        }
    }
    return fParLine;
}

void TKestoNavigator::SetParLine(int32_t Value) {
    Locate();
    const int32_t Last = GetLineCount(*fPar) - 1;
    if (Value > Last) Value = Last;
    if (Value < 0) Value = 0;
    const LineInfo L = ksParLine(*fPar, Value);
    setParOffset(L.Start);
    fParLine = Value;
}

int32_t TKestoNavigator::GetColNb() {
    const int32_t L = GetParLine();
    return fOffset - ksParLine(*fPar, L).Start;
}

void TKestoNavigator::SetColNb(int32_t Value) {
    const int32_t li = GetParLine();
    const LineInfo L = ksParLine(*fPar, li);
    if (Value > L.Stop - L.Start) Value = L.Stop - L.Start;
    if (Value < 0) Value = 0;
    fOffset = L.Start + Value;
    fPos = fPar->StartOffset + fOffset;
    fDynNb = -1;
}

// ---------------------------------------------------------------------------------------
// Lines

void TKestoNavigator::GoToLine(int32_t ParNb, int32_t LineIndex) {
    pParInfo P = Store()->ParAt(ParNb);
    const int32_t Last = GetLineCount(*P) - 1;
    LineIndex = std::clamp(LineIndex, 0, Last);
    const LineInfo L = ksParLine(*P, LineIndex);
    const int32_t DynNb = std::min<int32_t>(int32_t(L.StartDynNb), GetDynCount(*P));
    SetLocation(P, ParNb, L.Start, P->StartOffset + L.Start, DynNb, LineIndex);
}

// Lines wrap with word wrap and with right or centred alignment; otherwise a true line is a
// paragraph.
static bool LinesAreParagraphs(const TKestoMemoBase* M) {
    return !M->WordWrap() && M->Alignment() == taLeftJustify;
}

// With wrapped lines a true line number counts the lines of hidden paragraphs, which
// StartLine (a visible line number) leaves out.
int32_t TKestoNavigator::GetLineNb() {
    if (LinesAreParagraphs(Memo())) return GetParNb();
    const int32_t L = GetParLine();
    return Store()->TrueStartLine(GetParNb()) + L;
}

void TKestoNavigator::SetLineNb(int32_t Value) {
    TKestoMemoBase* M = Memo();
    TParagraphsList* S = M->IParList();
    if (Value < 0) RaiseListIndexError();
    const int32_t n = S->Count();
    if (LinesAreParagraphs(M)) {
        setParNb(std::min(Value, n - 1));
        return;
    }
    const int32_t TLC = std::max(S->fTrueLineCount, 1);
    if (Value > TLC - 1) Value = TLC - 1;
    if (S->fTrueLineCount != S->fVisibleLineCount) {
        int32_t First = 0;
        const int32_t g = S->ParOfTrueLine(Value, First);
        GoToLine(g, std::min(Value - First, GetLineCount(*S->ParAt(g)) - 1));
        return;
    }
    int64_t g = std::clamp<int64_t>(int64_t(n) * Value / TLC, 0, n - 1);
    while (g > 0 && Value < S->ParAt(int32_t(g))->StartLine) --g;
    while (g < n - 1) {
        pParInfo P = S->ParAt(int32_t(g));
        if (Value < P->StartLine + GetLineCount(*P)) break;
        ++g;
    }
    GoToLine(int32_t(g), Value - S->ParAt(int32_t(g))->StartLine);
}

int32_t TKestoNavigator::getVisibleLineNumber() {
    Locate();
    if (IsHidden(*fPar)) return fPar->StartLine;
    return fPar->StartLine + GetParLine();
}

void TKestoNavigator::setVisibleLineNumber(int32_t Value) {
    TKestoMemoBase* M = Memo();
    TParagraphsList* S = M->IParList();
    if (Value < 0) RaiseListIndexError();
    const int32_t n = S->Count();
    if (LinesAreParagraphs(M)) {
        const int32_t a = std::min(Value, n - 1);
        pParInfo P = S->ParAt(a);
        if (!IsHidden(*P) && P->StartLine == a) {
            setParNb(a);
            return;
        }
    }
    const int32_t VLC = std::max(S->fVisibleLineCount, 1);
    if (Value > VLC - 1) Value = VLC - 1;
    // The current line only improves the guess; a stale position outside the text is none.
    int32_t d = 0, p = 0;
    if (fPar || (fPos >= 0 && int64_t(fPos) <= int64_t(S->fTextLen) + 1)) {
        d = std::min(getVisibleLineNumber(), VLC - 1);
        p = fParNb;
    }
    int64_t g = p + int64_t(n - p) * (Value - d) / (VLC - d);
    g = std::clamp<int64_t>(g, 0, n - 1);
    while (g < n - 1 && S->ParAt(int32_t(g))->StartLine <= Value) ++g;
    while (g > 0 && Value < S->ParAt(int32_t(g))->StartLine) --g;
    GoToLine(int32_t(g), Value - S->ParAt(int32_t(g))->StartLine);
}

bool TKestoNavigator::IsVisible() {
    Locate();
    return !IsHidden(*fPar);
}

// ---------------------------------------------------------------------------------------
// Dynamic codes

int32_t TKestoNavigator::DynCountHere() const { return GetDynCount(*fPar); }

int32_t TKestoNavigator::ClampedDynNb() {
    Locate();
    if (fDynNb == -1) fDynNb = ksCodesBefore(*fPar, fOffset);
    // Line records may lag behind codes added or removed since the last formatting.
    const int32_t Count = DynCountHere();
    if (fDynNb > Count) fDynNb = Count;
    return fDynNb;
}

int32_t TKestoNavigator::GetDynNb() { return ClampedDynNb(); }

void TKestoNavigator::setDynNb(int32_t Value) {
    Locate();
    const int32_t Count = DynCountHere();
    if (Value == 0) {
        setParOffset(0);
        fDynNb = 0;
    } else if (Value >= 1 && Value <= Count) {
        setParOffset(Codes(*fPar)[size_t(Value - 1)].DynOffset);
        fDynNb = Value;  // right of code Value-1, which is in force
    }
}

DynInfoRec TKestoNavigator::GetDynInfo() { return *GetpDynInfo(); }

pDynInfoRec TKestoNavigator::GetpDynInfo() {
    const int32_t k = ClampedDynNb();
    if (k == 0) return GetStartDynAttrib(*fPar);
    return &Codes(*fPar)[size_t(k - 1)];
}

int32_t TKestoNavigator::Context() {
    const DynInfoRec* R = GetpDynInfo();
    return R->DynStyle != 0 ? R->Context : 0;
}

void TKestoNavigator::RightOfDyn() {
    int32_t k = ClampedDynNb();
    const auto C = Codes(*fPar);
    while (k < int32_t(C.size()) && C[size_t(k)].DynOffset == fOffset) ++k;
    fDynNb = k;
}

bool TKestoNavigator::AdvanceDyn() {
    const int32_t k = ClampedDynNb();
    const auto C = Codes(*fPar);
    if (k < int32_t(C.size()) && C[size_t(k)].DynOffset == fOffset) {
        fDynNb = k + 1;
        return true;
    }
    return false;
}

void TKestoNavigator::MoveToCode(pParInfo APar, int32_t ParNb, int32_t Index) {
    const int32_t Off = Codes(*APar)[size_t(Index)].DynOffset;
    SetLocation(APar, ParNb, Off, APar->StartOffset + Off, Index, -1);
}

bool TKestoNavigator::ForwardToDyn(int32_t Max) {
    const int32_t k = ClampedDynNb();
    TParagraphsList* S = Store();
    const int32_t n = S->Count();
    pParInfo P = fPar;
    int32_t q = fParNb;
    int32_t Index = k;
    // The current paragraph from fDynNb on, then every following paragraph, the last one
    // included, until a paragraph ends at or after Max.
    while (Index >= GetDynCount(*P)) {
        if (int64_t(P->StartOffset) + GetParLength(*P) >= Max || q >= n - 1) return false;
        P = S->ParAt(++q);
        Index = 0;
    }
    if (P->StartOffset + Codes(*P)[size_t(Index)].DynOffset > Max) return false;
    MoveToCode(P, q, Index);
    return true;
}

bool TKestoNavigator::BackToDyn(int32_t Min) {
    const int32_t k = ClampedDynNb();
    TParagraphsList* S = Store();
    pParInfo P = fPar;
    int32_t q = fParNb;
    int32_t Index = k - 1;
    if (k == 0) {
        Index = -1;
        while (q > 0 && Min < P->StartOffset) {
            P = S->ParAt(--q);
            if (GetDynCount(*P) > 0) {
                Index = GetDynCount(*P) - 1;
                break;
            }
        }
    }
    if (Index < 0) return false;
    if (P->StartOffset + Codes(*P)[size_t(Index)].DynOffset < Min) return false;
    MoveToCode(P, q, Index);
    return true;
}

bool TKestoNavigator::NextDyn() {
    const int32_t k = ClampedDynNb();
    if (k < DynCountHere()) {
        setDynNb(k + 1);
        return true;
    }
    if (ForwardToDyn(INT32_MAX)) {
        setDynNb(fDynNb + 1);
        return true;
    }
    return false;
}

bool TKestoNavigator::PreviousDyn() {
    const int32_t k = ClampedDynNb();
    if (k > 0) {
        setDynNb(k - 1);
        return true;
    }
    if (BackToDyn(0)) {
        RightOfDyn();
        setDynNb(fDynNb - 1);
        return true;
    }
    return false;
}

void TKestoNavigator::AddDyn(const DynInfoRec& Dyn) {
    const int32_t k = ClampedDynNb();
    SetParExtras(*fPar);
    TDynInfoArray& C = fPar->ParExtra()->DynCodes;
    DynInfoRec R = Dyn;
    R.DynOffset = fOffset;
    C.insert(C.begin() + k, R);
    fDynNb = k + 1;  // the new attribute is in force at the navigator
}

void TKestoNavigator::RemoveDyn() {
    const int32_t k = ClampedDynNb();
    if (k >= DynCountHere() || Codes(*fPar)[size_t(k)].DynOffset != fOffset)
        throw EKestoMemoError(String(ksInternalErrorMsg));
    TDynInfoArray& C = fPar->ParExtra()->DynCodes;
    C.erase(C.begin() + k);
    fParLine = -1;
}

// ---------------------------------------------------------------------------------------
// Text at the navigator

Char TKestoNavigator::Text() {
    Locate();
    const int32_t Len = GetParLength(*fPar);
    if (fOffset < Len) return fPar->ParText[fOffset];
    return fOffset == Len ? Char(13) : Char(10);
}

uint8_t TKestoNavigator::AnsiText() { return ksChar(Text()); }

String TKestoNavigator::Line() {
    const int32_t li = GetParLine();
    const LineInfo L = ksParLine(*fPar, li);
    if (L.Stop <= L.Start || !fPar->ParText) return String();
    return String(fPar->ParText + L.Start, size_t(L.Stop - L.Start));
}

TKestoFontStyles TKestoNavigator::GetStyle() {
    if (!Memo()->StaticFormat()) return {};
    const LineInfo L = ksParLine(*fPar, GetParLine());
    return ksLineStaticAt(*fPar, L, fOffset);
}

String TKestoNavigator::GetWord() {
    const TksCharSet& Dels = Memo()->Delimiters();
    Locate();
    const int32_t Len = GetParLength(*fPar);
    PCChar T = fPar->ParText;
    int32_t End = std::min(fOffset, Len);
    while (End < Len && !Dels[ksChar(T[End])]) ++End;
    int32_t Start = End;
    while (Start > 0 && !Dels[ksChar(T[Start - 1])]) --Start;
    if (End <= Start) return String();
    return String(T + Start, size_t(End - Start));
}

int32_t TKestoNavigator::GetTextBuf(PChar Buffer, int32_t Len) {
    if (!Buffer) return 0;
    TParagraphsList* S = Store();
    const int64_t Left = int64_t(S->fTextLen) - fPos;
    if (Len > Left) Len = int32_t(std::max<int64_t>(Left, 0));
    if (Len <= 0) {
        Buffer[0] = 0;
        return 0;
    }
    Locate();
    const int32_t n = S->Count();
    pParInfo P = fPar;
    int32_t q = fParNb;
    int32_t Off = fOffset;
    int32_t Out = 0;
    for (;;) {
        const int32_t PLen = GetParLength(*P);
        if (Off < PLen) {
            const int32_t Take = std::min(PLen - Off, Len - Out);
            std::copy_n(P->ParText + Off, Take, Buffer + Out);
            Out += Take;
            Off += Take;
        }
        if (Out < Len && Off == PLen) {
            Buffer[Out++] = 13;
            ++Off;
        }
        if (Out < Len && Off == PLen + 1) {
            Buffer[Out++] = 10;
            ++Off;
        }
        if (Out >= Len || q >= n - 1) break;
        P = S->ParAt(++q);
        Off = 0;
    }
    Buffer[Out] = 0;
    return Out;
}

bool TKestoNavigator::GetCollapseLevels(int32_t& StartLevel, int32_t& EndLevel, int32_t& BarLevel) {
    const int32_t li = GetParLine();
    bool Collapsed = false;
    kssGetParLevels(*fPar, ksParLine(*fPar, li), StartLevel, EndLevel, BarLevel, Collapsed);
    return Collapsed;
}

// ---------------------------------------------------------------------------------------
// Word motion

void TKestoNavigator::ToNextWord(const TksCharSet& Dels) {
    const int32_t T = Memo()->CharCount();
    if (fPos < T && Text() == 13) {
        SetPos(fPos + 2);
        return;
    }
    while (fPos < T && !Dels[AnsiText()]) SetPos(fPos + 1);
    while (fPos < T && Dels[AnsiText()]) SetPos(fPos + 1);
}

void TKestoNavigator::ToPreviousWord(const TksCharSet& Dels) {
    if (fPos <= 0) return;
    SetPos(fPos - 1);
    while (fPos > 0 && Dels[AnsiText()]) SetPos(fPos - 1);
    bool Moved = false;
    while (fPos > 0 && !Dels[AnsiText()]) {
        SetPos(fPos - 1);
        Moved = true;
    }
    // Landed on the delimiter before a word: the word starts one further. Only delimiters
    // back to the text start: the motion ends at 0 (one further would never get there).
    if (Moved && Dels[AnsiText()]) SetPos(fPos + 1);
}

void TKestoNavigator::ToEndOfWord(const TksCharSet& Dels) {
    Locate();
    const int32_t Len = GetParLength(*fPar);
    while (fOffset < Len && !Dels[ksChar(fPar->ParText[fOffset])]) SetPos(fPos + 1);
}

void TKestoNavigator::ToStartOfWord(const TksCharSet& Dels) {
    const int32_t From = fPos;
    while (GetOffset() > 0 && Dels[AnsiText()]) SetPos(fPos - 1);
    bool Moved = false;
    while (fPos > 0 && !Dels[AnsiText()]) {
        SetPos(fPos - 1);
        Moved = true;
    }
    // Landed on the delimiter before the word: the word starts one further. Stopping at
    // position 0 on a letter means the word starts there.
    if (Moved && Dels[AnsiText()]) SetPos(fPos + 1);
    if (fPos > From) SetPos(From);
}

// ---------------------------------------------------------------------------------------
// Display coordinates

int32_t TKestoNavigator::TabStopWidth() const {
    const int32_t Tabs = fKMemo->TabStops();
    if (Tabs == 0) return 0;
    int64_t W = Tabs > 0 ? int64_t(Tabs) * fKMemo->SpaceWidth() : -int64_t(Tabs);
    // A degenerate font (space width 0) must not make a stop of width 0.
    return int32_t(std::clamp<int64_t>(W, 1, INT32_MAX));
}

int32_t TKestoNavigator::MeasureRun(IksTextMeasure* M, PCChar Text, int32_t Len) const {
    return Clamp32(ksTextExtent(M, Text, Len, fKMemo->MaxOneShotChars()));
}

static int32_t NextTabStop(int32_t W, int32_t Stop) {
    if (Stop <= 0) return W;
    return Clamp32((int64_t(W) / Stop + 1) * Stop);
}

namespace {

// The font of the measure canvas, selected again only when a segment's font differs.
class TSegmentFont {
public:
    TSegmentFont(const TKestoMemoBase* M, IksTextMeasure* Meas) : fM(M), fMeas(Meas) {}
    void Select(const TksCodeSegment& S) {
        const int32_t F = ksMeasureFont(*fM, S.Static, S.Dyn->DynStyle);
        if (F == fFont) return;
        fFont = F;
        if (fMeas) fMeas->SetupFont(TKestoFontStyles::FromBits(uint8_t(F)));
    }

private:
    const TKestoMemoBase* fM;
    IksTextMeasure* fMeas;
    int32_t fFont = -1;
};

}  // namespace

int32_t TKestoNavigator::GetDisplayX() {
    TKestoMemoBase* M = Memo();
    const LineInfo L = ksParLine(*fPar, GetParLine());
    const int32_t Stop = std::clamp(fOffset, L.Start, L.Stop);
    PCChar T = fPar->ParText;
    IksTextMeasure* Meas = M->MeasureCanvas();
    TSegmentFont Font(M, Meas);
    Justify J(M, L);
    const int32_t TabStop = TabStopWidth();

    int32_t W = 0, Just = 0;
    TksCodeWalk Walk(*fPar, L.Start, Stop, L.StartAttrib, M->StaticFormat());
    for (TksCodeSegment S; Walk.Next(S);) {
        if (S.Codes) continue;
        Font.Select(S);
        for (int32_t i = S.Start; i < S.Stop;) {
            if (T[i] == 9) {
                W = NextTabStop(W, TabStop);
                ++i;
                continue;
            }
            int32_t j = i;
            for (; j < S.Stop && T[j] != 9; ++j) Just += J.Extra(T[j], j);
            W = Clamp32(int64_t(W) + MeasureRun(Meas, T + i, j - i));
            i = j;
        }
    }
    const int32_t x = Clamp32(int64_t(W) + Just - M->LeftOrigin());
    return Clamp32(int64_t(LineLeft(M, L)) + x);
}

void TKestoNavigator::SetDisplayX(int32_t X) {
    TKestoMemoBase* M = Memo();
    const LineInfo L = ksParLine(*fPar, GetParLine());
    PCChar T = fPar->ParText;
    IksTextMeasure* Meas = M->MeasureCanvas();
    TSegmentFont Font(M, Meas);
    Justify J(M, L);
    const int32_t TabStop = TabStopWidth();

    // Tab stops count from the line's text start, as in GetDisplayX, so that the two are
    // exact inverses for every alignment.
    const int64_t Origin = LineLeft(M, L);
    const int64_t Target = int64_t(X) + M->LeftOrigin();
    int64_t x0 = Origin;
    TksCodeWalk Walk(*fPar, L.Start, L.Stop, L.StartAttrib, M->StaticFormat());
    TksCodeSegment S;
    S.Start = S.Stop = L.Start;
    // c: the column left of the character measured last; Units: its code units (a surrogate
    // pair is one character, never split); w: its width.
    int32_t w = 0, c = 0, i = L.Start, Units = 0, PrevUnits = 0;
    bool Alone = true;  // the next character is measured by itself, not as a pair
    do {
        x0 += w;
        w = 0;
        Units = 0;
        // Into the text segment holding i, past the codes before it; where the style changes
        // the next character is measured alone.
        while (i >= S.Stop && Walk.Next(S)) {
            if (S.Codes) {
                i = S.Stop;
                continue;
            }
            Alone = true;
            Font.Select(S);
        }
        c = i - L.Start;
        if (i < L.Stop) {
            const Char ch = T[i];
            if (ch == 9) {
                const int32_t Rel = Clamp32(x0 - Origin);
                w = NextTabStop(Rel, TabStop) - Rel;
                Units = 1;
                Alone = true;
            } else {
                Units = CharUnits(T, i, L.Stop);
                if (Alone || !Meas)
                    w = MeasureRun(Meas, T + i, Units);
                else
                    w = MeasureRun(Meas, T + i - PrevUnits, PrevUnits + Units) -
                        MeasureRun(Meas, T + i - PrevUnits, PrevUnits);
                Alone = false;
                w += J.Extra(ch, i);
            }
            i += Units;
            PrevUnits = Units;
        }
    } while (i < L.Stop && Target >= x0 + w / 2);
    if (Target >= x0 + w / 2) c += Units;
    SetColNb(c);
}

int32_t TKestoNavigator::GetDisplayY() {
    TKestoMemoBase* M = Memo();
    const int64_t Y = int64_t(getVisibleLineNumber()) * M->LineHeightRT() + M->LineBase() - M->TopOrigin();
    return Clamp32(Y);
}

void TKestoNavigator::setDisplayY(int32_t Y) {
    TKestoMemoBase* M = Memo();
    const int64_t LH = std::max(M->LineHeightRT(), 1);
    const int64_t y = int64_t(Y) + M->TopOrigin();
    if (y < int64_t(M->IParList()->fVisibleLineCount) * LH) {
        // A y above the text gives line 0, as writing DisplayPos does.
        setVisibleLineNumber(int32_t(std::max<int64_t>(y / LH, 0)));
    } else {
        SetPos(M->CharCount());
    }
}

TPoint TKestoNavigator::DisplayPos() { return TPoint{GetDisplayX(), GetDisplayY()}; }

void TKestoNavigator::SetDisplayPos(TPoint P) {
    TKestoMemoBase* M = Memo();
    const int64_t LH = std::max(M->LineHeightRT(), 1);
    const int64_t Line = (int64_t(P.Y) + M->TopOrigin()) / LH;
    if (Line >= M->IParList()->fVisibleLineCount) {
        SetPos(M->CharCount());
        return;
    }
    setVisibleLineNumber(int32_t(std::max<int64_t>(Line, 0)));
    SetDisplayX(P.X);
}

int32_t TKestoNavigator::DisplayWidth() {
    TKestoMemoBase* M = Memo();
    Locate();
    if (fOffset >= GetParLength(*fPar)) return 0;
    RightOfDyn();  // codes at the navigator count as passed
    IksTextMeasure* Meas = M->MeasureCanvas();
    if (!Meas) return 0;
    Meas->SetupFont(M->AttrToExtFontStyles(GetStyle(), GetpDynInfo()->DynStyle));
    const int32_t Units = CharUnits(fPar->ParText, fOffset, GetParLength(*fPar));
    return MeasureRun(Meas, fPar->ParText + fOffset, Units);
}

// ---------------------------------------------------------------------------------------
// Scratch navigators

TKestoNavigator* kssScratchNav(int Index) {
    if (Index < 0 || Index >= kssScratchNavCount) RaiseListIndexError();
    return Scratch().Navs[Index];
}

// A control going away leaves no scratch navigator bound to it.
void kssReleaseScratchNavs(TKestoMemoBase* Memo) {
    if (!gScratch) return;
    for (auto* N : gScratch->Navs)
        if (N->KMemo() == Memo) N->SetKMemo(nullptr);
}

TksScratchNavBinding::TksScratchNavBinding(TKestoMemoBase* Memo) : fPrevious(kssScratchNav(0)->KMemo()) {
    for (auto* N : Scratch().Navs) N->SetKMemo(Memo);
}

TksScratchNavBinding::~TksScratchNavBinding() {
    for (auto* N : Scratch().Navs) N->SetKMemo(fPrevious);
}

}  // namespace kesto
