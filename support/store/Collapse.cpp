// Folding in the store: static collapsible blocks (levels kept in every paragraph's block
// state) and dynamic ranges (collapse levels of the dynamic codes). Both hide whole
// paragraphs; a hidden paragraph keeps the visible line number of the next visible line
// as its StartLine, and the first paragraph of a collapsed range shows all its lines.

#include "support/store/Collapse.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/UpdateGuard.h"
#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto {

namespace {

inline bool IsHidden(const ParInfo& Par) {
    return Par.ParState.Contains(kspHidden);
}
inline int32_t VisibleLines(const ParInfo& Par) {
    return IsHidden(Par) ? 0 : GetLineCount(Par);
}

// Hides or shows a paragraph; returns the change of visible lines.
int32_t SetHidden(ParInfo& Par, bool Hidden) {
    if (IsHidden(Par) == Hidden) return 0;
    if (Hidden) {
        Par.ParState.Include(kspHidden);
        return -GetLineCount(Par);
    }
    Par.ParState.Exclude(kspHidden);
    return GetLineCount(Par);
}

// Hidden by a static block: collapsed at a level the paragraph does not open.
inline bool StaticallyHidden(const ParInfo& Par) {
    return ParCollapsedUpTo(Par, kssGetParBlockStartLevel(Par));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Line numbers with hidden paragraphs

int32_t TParagraphsList::VisibleLinesOf(int32_t ParNb) const {
    return VisibleLines(*getParPointers(ParNb));
}

int32_t TParagraphsList::TrueStartLine(int32_t ParNb) const {
    pParInfo P = getParPointers(ParNb);
    if (fTrueLineCount == fVisibleLineCount) return P->StartLine;
    // Hidden lines are not kept per paragraph: count them.
    int32_t hidden = 0;
    for (int32_t i = 0; i < ParNb; ++i) {
        const ParInfo& Q = *ParAt(i);
        if (IsHidden(Q)) hidden += GetLineCount(Q);
    }
    return P->StartLine + hidden;
}

int32_t TParagraphsList::ShowRangeHiddenPars() {
    int32_t First = -1, Last = -1;
    for (int32_t i = 0; i < fCount; ++i) {
        ParInfo& P = *ParAt(i);
        if (!IsHidden(P) || StaticallyHidden(P)) continue;
        if (First < 0) First = i;
        Last = i;
    }
    if (First < 0) return 0;
    // Shown from the first one on, with every later paragraph's visible start line anew.
    int32_t v = ParAt(First)->StartLine;
    for (int32_t i = First; i < fCount; ++i) {
        ParInfo& P = *ParAt(i);
        if (i <= Last && IsHidden(P) && !StaticallyHidden(P)) SetHidden(P, false);
        P.StartLine = v;
        v += VisibleLines(P);
    }
    const int32_t Shown = v - fVisibleLineCount;
    ExtendMods(First, 0, Last);
    fVisibleLineCount = v;
    fModLinesOffset += Shown;
    return Shown;
}

int32_t TParagraphsList::ParOfTrueLine(int32_t Line, int32_t& ParTrueStart) const {
    const int32_t n = fCount;
    int32_t t = 0;
    for (int32_t i = 0; i < n - 1; ++i) {
        const int32_t lc = GetLineCount(*ParAt(i));
        if (Line < t + lc) {
            ParTrueStart = t;
            return i;
        }
        t += lc;
    }
    ParTrueStart = t;
    return n - 1;
}

// ---------------------------------------------------------------------------------------
// Static blocks

bool TParagraphsList::CollapseExpandBlock(int32_t StartingParNb, int32_t Level, bool Collapse) {
    if (StartingParNb < 0 || StartingParNb >= fCount) return false;
    pParInfo P = ParAt(StartingParNb);
    if (kssGetParBlockStartLevel(*P) >= Level) return false;
    const int32_t a = std::min(GetParLevel(*P), Level);
    if (a < 1) return false;
    SetParCollapsed(*P, a, Collapse);
    // Running visible line of the paragraph after the ones walked so far.
    int32_t b = P->StartLine + VisibleLines(*P);
    int32_t H = 0;
    bool Result = false;
    int32_t q = StartingParNb;
    int32_t PrevEnd = kssGetParBlockEndLevel(*P);
    while (PrevEnd >= a && q + 1 < fCount) {
        pParInfo Q = ParAt(++q);
        PrevEnd = kssGetParBlockEndLevel(*Q);
        Q->StartLine = b;
        SetParCollapsed(*Q, a, Collapse);
        int32_t d = 0;
        if (Collapse)
            d = SetHidden(*Q, true);
        else if (!StaticallyHidden(*Q))
            d = SetHidden(*Q, false);
        if (d != 0) Result = true;
        H -= d;
        b += VisibleLines(*Q);
    }
    ExtendMods(StartingParNb, 0, q);
    if (H != 0) {
        UpdateLines(q + 1, -H);
        fVisibleLineCount -= H;
        fModLinesOffset -= H;
    }
    return Result;
}

bool TParagraphsList::CollapseExpandPar(int32_t ParNb, int32_t StartLevel, int32_t EndLevel,
                                        bool Collapse) {
    if (ParNb < 0 || ParNb >= fCount) return false;
    const int32_t Lv = GetParLevel(*ParAt(ParNb));
    StartLevel = std::max(std::min(StartLevel, Lv), 1);
    EndLevel = std::min(EndLevel, Lv);
    bool Result = false;
    for (int32_t L = StartLevel; L <= EndLevel; ++L) {
        int32_t i = ParNb;
        while (i > 0 && kssGetParBlockStartLevel(*ParAt(i)) >= L) --i;
        if (CollapseExpandBlock(i, L, Collapse)) Result = true;
    }
    return Result;
}

namespace {

// Collapsed flags as a mask, bit L for level L (1..31).
uint32_t FlagMask(const ParInfo& P) {
    uint32_t m = P.BlockState.Contains(ksbCollapsed) ? 2u : 0u;
    if (P.HasExtra()) m |= (P.ParExtra()->BlocksCollapsed & 0x3FFFFFFFu) << 2;
    return m & ((2u << GetParLevel(P)) - 2);
}

void SetFlagMask(ParInfo& P, uint32_t m) {
    if (m & 2u)
        P.BlockState.Include(ksbCollapsed);
    else
        P.BlockState.Exclude(ksbCollapsed);
    const uint32_t Deep = m >> 2;
    if (Deep != 0) SetParExtras(P);
    if (P.HasExtra())
        P.ParExtra()->BlocksCollapsed = (P.ParExtra()->BlocksCollapsed & ~0x3FFFFFFFu) | Deep;
}

inline uint32_t LevelsUpTo(int32_t L) {
    return L <= 0 ? 0u : L >= 31 ? 0xFFFFFFFEu : (2u << L) - 2;
}

}  // namespace

int32_t TParagraphsList::CollapseExpandAll(bool Collapse, bool Inners) {
    // Flags of the blocks open at the paragraph, bit L for level L.
    uint32_t Open = 0;
    int32_t Prev = 0, Line = 0, First = -1, Last = -1;
    for (int32_t p = 0; p < fCount; ++p) {
        ParInfo& P = *ParAt(p);
        const int32_t Lv = GetParLevel(P);
        const int32_t S = kssGetParBlockStartLevel(P);
        if (Lv > 0 || Prev > 0) {
            const uint32_t Old = FlagMask(P);
            const bool WasStatic = (Old & LevelsUpTo(S)) != 0;
            // Blocks starting here take the new state at the levels the call touches and keep
            // their own state at the others.
            const uint32_t Starting = LevelsUpTo(Lv) & ~LevelsUpTo(S);
            const uint32_t Touched = Starting & (Inners ? ~0u : 2u);
            Open = (Open & LevelsUpTo(S)) | (Starting & ~Touched & Old) | (Collapse ? Touched : 0u);
            const uint32_t m = Open & LevelsUpTo(Lv);
            if (m != Old) {
                SetFlagMask(P, m);
                if (First < 0) First = p;
                Last = p;
            }
            const bool Hidden = (m & LevelsUpTo(S)) != 0 || (IsHidden(P) && !WasStatic);
            if (Hidden != IsHidden(P)) {
                SetHidden(P, Hidden);
                if (First < 0) First = p;
                Last = p;
            }
        }
        P.StartLine = Line;
        Line += VisibleLines(P);
        Prev = kssGetParBlockEndLevel(P);
    }
    if (First >= 0) ExtendMods(First, 0, Last);
    fModLinesOffset += Line - fVisibleLineCount;
    fVisibleLineCount = Line;
    return Prev;
}

namespace {

// The collapsed flags of levels up to Level (levels 2.. in BlocksCollapsed).
uint32_t CollapsedBelow(uint32_t Bits, int32_t Level) {
    if (Level < 2) return 0;
    if (Level - 1 >= 32) return Bits;
    return Bits & ((uint32_t(1) << (Level - 1)) - 1);
}

// A paragraph inside a block of level Lv gets plain membership: level Lv, the level-1 flag
// given, the deeper flags D, no block starting or ending in it.
void SetPlainMember(ParInfo& Q, int32_t Lv, bool Level1Collapsed, uint32_t D) {
    if (Lv >= 2) SetParExtras(Q);
    TBlockStates S = TBlockStates::FromBits(uint8_t(Lv));
    if (Level1Collapsed && Lv >= 1) S.Include(ksbCollapsed);
    Q.BlockState = S;
    if (Q.HasExtra()) {
        Q.ParExtra()->BlocksCollapsed = D;
        Q.ParExtra()->StartBlockCount = 0;
        Q.ParExtra()->StopBlockCount = 0;
    }
}

}  // namespace

void TParagraphsList::MakeCollapsibleBlock(int32_t StartPar, int32_t StopPar) {
    if (StartPar < 0 || StopPar >= fCount || StartPar >= StopPar) return;
    pParInfo P = ParAt(StartPar);
    const int32_t Lv0 = GetParLevel(*P);
    const int32_t b = Lv0 + 1;
    if (b >= 32) return;
    // The first paragraph opens one more level.
    if (b >= 2) SetParExtras(*P);
    SetParCollapsed(*P, b, false);
    const int32_t S0 = kssGetParBlockStartLevel(*P);
    SetParLevel(*P, b);
    P->BlockState.Exclude(ksbEndBlock);
    SetParBlockStartLevel(*P, S0);
    const uint32_t D = P->HasExtra() ? CollapsedBelow(P->ParExtra()->BlocksCollapsed, b) : 0;
    const bool C1 = P->BlockState.Contains(ksbCollapsed) && b > 1;
    const bool Folded = ParCollapsedUpTo(*P, b);
    int32_t r = P->StartLine + VisibleLines(*P);
    int32_t V = 0;
    int32_t OldEnd = Lv0;
    for (int32_t q = StartPar + 1; q <= StopPar; ++q) {
        pParInfo Q = ParAt(q);
        if (q == StopPar) OldEnd = kssGetParBlockEndLevel(*Q);
        Q->StartLine = r;
        // Nested blocks inside the range are flattened into the new one.
        SetPlainMember(*Q, b, C1, D);
        V += SetHidden(*Q, Folded);
        r += VisibleLines(*Q);
    }
    const int32_t e = OldEnd >= b ? Lv0 : OldEnd;
    pParInfo Last = ParAt(StopPar);
    SetParBlockEndLevel(*Last, e);
    ExtendMods(StartPar, 0, StopPar);
    if (V != 0) {
        UpdateLines(StopPar + 1, V);
        fVisibleLineCount += V;
        fModLinesOffset += V;
    }
    if (StopPar + 1 < fCount) {
        pParInfo N = ParAt(StopPar + 1);
        if (kssGetParBlockStartLevel(*N) != e) {
            SetParBlockStartLevel(*N, e);
            ExtendMods(StopPar, 0, StopPar + 1);
        }
    }
}

void TParagraphsList::RemoveCollapsibleBlock(int32_t ParNumber) {
    if (ParNumber < 0 || ParNumber >= fCount) return;
    const int32_t L = GetParLevel(*ParAt(ParNumber));
    if (L == 0) return;
    int32_t i = ParNumber;
    while (i > 0 && kssGetParBlockStartLevel(*ParAt(i)) >= L) --i;
    ExtendMods(i, 0, i);
    // Unfold the block and every block nested in it first, so that no paragraph stays
    // hidden by a level that is about to disappear.
    for (int32_t lv = GetParLevel(*ParAt(i)); lv >= L; --lv)
        if (kssGetParCollapsed(*ParAt(i), lv)) CollapseExpandBlock(i, lv, false);
    pParInfo P = ParAt(i);
    const int32_t S = kssGetParBlockStartLevel(*P);
    int32_t PrevEnd = kssGetParBlockEndLevel(*P);
    const int32_t Lm = L - 1;
    const bool C1 = Lm >= 1 && P->BlockState.Contains(ksbCollapsed);
    const uint32_t D = P->HasExtra() ? CollapsedBelow(P->ParExtra()->BlocksCollapsed, Lm) : 0;
    int32_t LastEnd = PrevEnd;
    SetPlainMember(*P, Lm, C1, D);
    SetParBlockStartLevel(*P, S);
    int32_t q = i;
    while (PrevEnd > Lm && q + 1 < fCount) {
        ++q;
        for (int32_t lv = GetParLevel(*ParAt(q)); lv > L; --lv) CollapseExpandBlock(q, lv, false);
        pParInfo Q = ParAt(q);
        PrevEnd = kssGetParBlockEndLevel(*Q);
        LastEnd = PrevEnd;
        SetPlainMember(*Q, Lm, C1, D);
    }
    ExtendMods(q, 0, q);
    if (LastEnd < Lm) SetParBlockEndLevel(*ParAt(q), LastEnd);
}

// ---------------------------------------------------------------------------------------
// Dynamic ranges

namespace {

// A dynamic code: paragraph and index in its codes.
struct TCodeAt {
    int32_t Par = -1;
    int32_t Code = -1;
    bool Valid() const { return Par >= 0; }
};

DynInfoRec& CodeRec(const TParagraphsList* L, TCodeAt c) {
    return GetDynArray(*L->ParAt(c.Par))[size_t(c.Code)];
}

TCodeAt PrevCode(const TParagraphsList* L, TCodeAt c) {
    if (c.Code > 0) return {c.Par, c.Code - 1};
    for (int32_t p = c.Par - 1; p >= 0; --p) {
        const int32_t n = GetDynCount(*L->ParAt(p));
        if (n > 0) return {p, n - 1};
    }
    return {};
}

TCodeAt NextCode(const TParagraphsList* L, TCodeAt c) {
    if (c.Code + 1 < GetDynCount(*L->ParAt(c.Par))) return {c.Par, c.Code + 1};
    for (int32_t p = c.Par + 1; p < L->Count(); ++p)
        if (GetDynCount(*L->ParAt(p)) > 0) return {p, 0};
    return {};
}

// The code in force before code k of paragraph p (invalid: the text start).
TCodeAt CodeBefore(const TParagraphsList* L, int32_t p, int32_t k) {
    k = std::min(k, GetDynCount(*L->ParAt(p)));
    return PrevCode(L, TCodeAt{p, k});
}

// The collapse level in force right after the first k codes of paragraph p; a paragraph's
// start attribute holds the level in force before its first code, so no walk is needed.
int32_t LevelInForce(const TParagraphsList* L, int32_t p, int32_t k) {
    const ParInfo& P = *L->ParAt(p);
    k = std::min(k, GetDynCount(P));
    return k > 0 ? DynToCollapseLevel(GetDynArray(P)[size_t(k - 1)])
                 : DynToCollapseLevel(*GetStartDynAttrib(P));
}

// The code that opened the range of level a in force at c (the first code after the last
// point before c where the level was below a). The walk stops at a paragraph that starts
// below a, so it never leaves the range.
TCodeAt FindOpening(const TParagraphsList* L, TCodeAt c, int32_t a) {
    TCodeAt o = c;
    while (c.Valid() && DynToCollapseLevel(CodeRec(L, c)) >= a) {
        o = c;
        if (c.Code == 0 && LevelInForce(L, c.Par, 0) < a) break;
        c = PrevCode(L, c);
    }
    if (!o.Valid() || DynToCollapseLevel(CodeRec(L, o)) < a) return {};
    return o;
}

// The paragraph in which the range of level a opened at Open ends (the last one when it
// runs to the end of the text).
int32_t FindRangeEnd(const TParagraphsList* L, TCodeAt Open, int32_t a) {
    for (TCodeAt c = NextCode(L, Open); c.Valid(); c = NextCode(L, c))
        if (DynToCollapseLevel(CodeRec(L, c)) < a) return c.Par;
    return L->Count() - 1;
}

// Sets or clears the collapsed mark on the level-a codes of paragraph p from index From,
// up to the code that ends the range; true when the range ended in p.
bool MarkCodes(const TParagraphsList* L, int32_t p, int32_t From, int32_t a, bool Collapsed) {
    auto codes = GetDynArray(*L->ParAt(p));
    for (size_t j = size_t(From); j < codes.size(); ++j) {
        const int32_t lv = DynToCollapseLevel(codes[j]);
        if (lv < a) return true;
        if (lv == a) {
            if (Collapsed)
                codes[j].CollpsState.Include(ksdCollapsed);
            else
                codes[j].CollpsState.Exclude(ksdCollapsed);
        }
    }
    return false;
}

void MarkStartAttrib(ParInfo& Par, int32_t a, bool Collapsed) {
    pDynInfoRec s = GetStartDynAttrib(Par);
    if (s == &ksDefaultDynInfo || DynToCollapseLevel(*s) != a) return;
    if (Collapsed)
        s->CollpsState.Include(ksdCollapsed);
    else
        s->CollpsState.Exclude(ksdCollapsed);
}

void ShiftAfter(TParagraphsList* L, int32_t LastPar, int32_t V) {
    if (V == 0) return;
    L->UpdateLines(LastPar + 1, V);
    L->fVisibleLineCount += V;
    L->fModLinesOffset += V;
}

// Hides the paragraphs after the first of a range of level a opened at Open.
void CollapseRange(TParagraphsList* L, TCodeAt Open, int32_t Last, int32_t a) {
    CodeRec(L, Open).CollpsState.Include(ksdCollapsed);
    MarkCodes(L, Open.Par, Open.Code + 1, a, true);
    L->ExtendMods(Open.Par, 0, Last);
    const int32_t b = L->ParAt(Open.Par)->StartLine + VisibleLines(*L->ParAt(Open.Par));
    int32_t V = 0;
    for (int32_t q = Open.Par + 1; q <= Last; ++q) {
        pParInfo Q = L->ParAt(q);
        MarkStartAttrib(*Q, a, true);
        MarkCodes(L, q, 0, a, true);
        Q->StartLine = b;
        V += SetHidden(*Q, true);
    }
    ShiftAfter(L, Last, V);
}

// Scans the codes of paragraph p from From for Expand: level-a codes lose the collapsed
// mark; a collapsed nested range keeps what follows hidden until the level drops below
// its own again (Nested holds its level, 0 for none). True when the range ended in p.
bool ScanExpand(const TParagraphsList* L, int32_t p, int32_t From, int32_t a, int32_t& Nested) {
    auto codes = GetDynArray(*L->ParAt(p));
    const dInfoCollpsStates Folded{ksdCollapsible, ksdCollapsed};
    for (size_t j = size_t(From); j < codes.size(); ++j) {
        const int32_t lv = DynToCollapseLevel(codes[j]);
        if (lv < a) return true;
        if (Nested > 0 && lv < Nested) Nested = 0;
        if (lv == a)
            codes[j].CollpsState.Exclude(ksdCollapsed);
        else if (Nested == 0 && codes[j].CollpsState == Folded)
            Nested = lv;
    }
    return false;
}

int32_t LevelOf(const TParagraphsList* L, TCodeAt c) {
    return c.Valid() ? DynToCollapseLevel(CodeRec(L, c)) : 0;
}

// A collapsed range enclosing the one opened at Open hides all of its paragraphs after the
// first, so unfolding the inner one must not show them.
bool EnclosedByCollapsed(const TParagraphsList* L, TCodeAt Open) {
    if (LevelInForce(L, Open.Par, Open.Code) <= 0) return false;
    TCodeAt c = PrevCode(L, Open);
    for (int32_t lv = LevelOf(L, c); lv > 0; lv = LevelOf(L, c)) {
        const TCodeAt o = FindOpening(L, c, lv);
        if (!o.Valid()) return false;
        if (CodeRec(L, o).CollpsState.Contains(ksdCollapsed)) return true;
        c = PrevCode(L, o);
    }
    return false;
}

void ExpandRange(TParagraphsList* L, TCodeAt Open, int32_t a) {
    CodeRec(L, Open).CollpsState.Exclude(ksdCollapsed);
    const bool Outer = EnclosedByCollapsed(L, Open);
    int32_t Nested = 0;
    bool Ended = ScanExpand(L, Open.Par, Open.Code + 1, a, Nested);
    int32_t b = L->ParAt(Open.Par)->StartLine + VisibleLines(*L->ParAt(Open.Par));
    int32_t V = 0;
    int32_t q = Open.Par;
    while (!Ended && q + 1 < L->Count()) {
        pParInfo Q = L->ParAt(++q);
        Q->StartLine = b;
        MarkStartAttrib(*Q, a, false);
        if (IsHidden(*Q) && Nested == 0 && !Outer && !StaticallyHidden(*Q))
            V += SetHidden(*Q, false);
        b += VisibleLines(*Q);
        Ended = ScanExpand(L, q, 0, a, Nested);
    }
    L->ExtendMods(Open.Par, 0, q);
    ShiftAfter(L, q, V);
}

// A range open during FoldAllRanges: where it opened, its level, whether it is folded now,
// whether this pass folds or unfolds it (its later codes of its level and the start
// attributes inside it follow), and whether it is to be folded once it reaches past its
// first paragraph.
struct TOpenRange {
    TCodeAt Open;
    int32_t Level = 0;
    bool Collapsed = false;
    bool Changed = false;
    bool Candidate = false;
};

void SetCollapsedMark(DynInfoRec& R, bool Collapsed) {
    if (Collapsed)
        R.CollpsState.Include(ksdCollapsed);
    else
        R.CollpsState.Exclude(ksdCollapsed);
}

// Folding by dynamic ranges works on one line per paragraph.
bool LinesAreParagraphs(const TKestoMemoBase* M) {
    return !M->WordWrap() && M->Alignment() == taLeftJustify;
}

}  // namespace

int32_t TParagraphsList::FoldAllRanges(bool Collapse, bool Inners, int32_t c) {
    std::vector<TOpenRange> Stack;
    int32_t Folded = 0;  // ranges on the stack that are folded
    int32_t v = 0, First = -1, Last = -1;
    const auto Touch = [&](int32_t p) {
        if (First < 0) First = p;
        Last = p;
    };
    for (int32_t p = 0; p < fCount; ++p) {
        ParInfo& P = *ParAt(p);
        // The ranges opened in the paragraph before that are still open fold now, with the
        // codes of their level after the opening one there.
        for (auto It = Stack.rbegin(); It != Stack.rend() && It->Open.Par == p - 1; ++It) {
            if (!It->Candidate) continue;
            It->Candidate = false;
            It->Collapsed = It->Changed = true;
            ++Folded;
            CodeRec(this, It->Open).CollpsState.Include(ksdCollapsed);
            MarkCodes(this, p - 1, It->Open.Code + 1, It->Level, true);
            Touch(p - 1);
        }
        if (p > 0 && !Stack.empty() && Stack.back().Level == c && Stack.back().Changed)
            MarkStartAttrib(P, c, Stack.back().Collapsed);
        const bool Hidden = (p > 0 && Folded > 0) || StaticallyHidden(P);
        if (Hidden != IsHidden(P)) {
            SetHidden(P, Hidden);
            Touch(p);
        }
        P.StartLine = v;
        v += VisibleLines(P);
        auto Codes = GetDynArray(P);
        for (size_t k = 0; k < Codes.size(); ++k) {
            DynInfoRec& R = Codes[k];
            const int32_t l = DynToCollapseLevel(R);
            while (!Stack.empty() && Stack.back().Level > l) {
                if (Stack.back().Collapsed) --Folded;
                Stack.pop_back();
            }
            if (l > c) {
                TOpenRange r{{p, int32_t(k)}, l, R.CollpsState.Contains(ksdCollapsed), false, false};
                if (Inners || l == 1) {
                    if (Collapse) {
                        r.Candidate = R.CollpsState == dInfoCollpsStates{ksdCollapsible};
                    } else if (r.Collapsed) {
                        R.CollpsState.Exclude(ksdCollapsed);
                        r.Collapsed = false;
                        r.Changed = true;
                        Touch(p);
                    }
                }
                if (r.Collapsed) ++Folded;
                Stack.push_back(r);
            } else if (l > 0 && !Stack.empty() && Stack.back().Level == l && Stack.back().Changed) {
                SetCollapsedMark(R, Stack.back().Collapsed);
            }
            c = l;
        }
    }
    const int32_t Shown = v - fVisibleLineCount;
    if (First >= 0) ExtendMods(First, 0, Last);
    fModLinesOffset += Shown;
    fVisibleLineCount = v;
    return Shown;
}

bool ksExpandDynRange(TKestoMemoBase* Memo, int32_t ParNb, int32_t Code) {
    TParagraphsList* L = Memo->IParList();
    if (ParNb < 0 || ParNb >= L->Count() || Code < 0 || Code >= GetDynCount(*L->ParAt(ParNb)))
        return false;
    const TCodeAt Open{ParNb, Code};
    const DynInfoRec& R = CodeRec(L, Open);
    if (!R.IsActive() || !R.CollpsState.Contains(ksdCollapsed)) return false;
    const int32_t a = DynToCollapseLevel(R);
    if (a <= 0) {
        CodeRec(L, Open).CollpsState.Exclude(ksdCollapsed);
        return true;
    }
    ExpandRange(L, Open, a);
    return true;
}

bool ksExpandAllLevelsAt(TKestoNavigator* Nav) {
    return ksExpandAllLevelsAt(Nav->KMemo(), Nav->GetParNb(), Nav->GetDynNb());
}

bool ksExpandAllLevelsAt(TKestoMemoBase* Memo, int32_t ParNb, int32_t DynNb) {
    TParagraphsList* L = Memo->IParList();
    // Outside every range (the common case) nothing is walked.
    if (LevelInForce(L, ParNb, DynNb) <= 0) return false;
    TCodeAt c = CodeBefore(L, ParNb, DynNb);
    int32_t a = LevelOf(L, c);
    bool Result = false;
    while (a > 0) {
        const TCodeAt Open = FindOpening(L, c, a);
        if (!Open.Valid()) break;
        const int32_t lv = LevelOf(L, Open);
        if (CodeRec(L, Open).CollpsState.Contains(ksdCollapsed)) {
            ExpandRange(L, Open, lv);
            Result = true;
        }
        if (LevelInForce(L, Open.Par, Open.Code) <= 0) break;
        c = PrevCode(L, Open);
        a = LevelOf(L, c);
    }
    return Result;
}

bool TKestoNavigator::Collapse(bool DoOuterSection) {
    TKestoMemoBase* M = Memo();
    if (!LinesAreParagraphs(M)) return false;
    TParagraphsList* L = Store();
    const int32_t p = GetParNb();
    M->DoDynParse(p, p, true);
    if (LevelInForce(L, GetParNb(), GetDynNb()) <= 0) return false;
    const TCodeAt At = CodeBefore(L, GetParNb(), GetDynNb());
    if (!At.Valid()) return false;
    const DynInfoRec& R = CodeRec(L, At);
    const int32_t a = DynToCollapseLevel(R);
    if (a <= 0) return false;
    // Without the outer section the navigator must stand right after the opening code, in
    // its paragraph (a later paragraph's start attribute copies that code).
    if (!DoOuterSection &&
        (At.Par != GetParNb() || !(R.CollpsState == dInfoCollpsStates{ksdCollapsible})))
        return false;
    TCodeAt Open = FindOpening(L, At, a);
    if (!Open.Valid()) return false;
    int32_t Last = FindRangeEnd(L, Open, a);
    // The end may lie in text not parsed yet: parse on and look again.
    while (Last > L->fLastStartStopParsed && Last < L->Count()) {
        const int32_t Before = L->fLastStartStopParsed;
        M->DoDynParse(Last, Last, true);
        if (L->fLastStartStopParsed <= Before) break;
        Open = FindOpening(L, CodeBefore(L, GetParNb(), GetDynNb()), a);
        if (!Open.Valid()) return false;
        const int32_t Again = FindRangeEnd(L, Open, a);
        if (Again == Last) break;
        Last = Again;
    }
    // A range that ends in the paragraph it opens in hides nothing: marked collapsed, its
    // line would show the sign of a folded block with nothing behind it.
    if (Last == Open.Par) return false;
    TUpdateGuard<TKestoMemoBase> Lock(M);
    CollapseRange(L, Open, Last, LevelOf(L, Open));
    return true;
}

bool TKestoNavigator::Expand(bool DoOuterSection) {
    TKestoMemoBase* M = Memo();
    TParagraphsList* L = Store();
    if (LevelInForce(L, GetParNb(), GetDynNb()) <= 0) return false;
    const TCodeAt At = CodeBefore(L, GetParNb(), GetDynNb());
    if (!At.Valid()) return false;
    const DynInfoRec& R = CodeRec(L, At);
    const int32_t a = DynToCollapseLevel(R);
    if (a <= 0) return false;
    if (!DoOuterSection && !R.CollpsState.Contains(ksdCollapsible)) return false;
    const TCodeAt Open = FindOpening(L, At, a);
    if (!Open.Valid() || !CodeRec(L, Open).CollpsState.Contains(ksdCollapsed)) return false;
    TUpdateGuard<TKestoMemoBase> Lock(M);
    ExpandRange(L, Open, LevelOf(L, Open));
    return true;
}

bool TKestoNavigator::ExpandAllLevels() {
    TKestoMemoBase* M = Memo();
    TParagraphsList* L = Store();
    if (LevelInForce(L, GetParNb(), GetDynNb()) <= 0) return false;
    TUpdateGuard<TKestoMemoBase> Lock(M);
    return ksExpandAllLevelsAt(this);
}

}  // namespace kesto
