// TParagraphsList::InsertBuf, the store's one replace operation, in its steps: measure and
// split the new text, take both ends, scan the removed range, check the sizes, then replace
// inside one paragraph or make new paragraphs, and finally move the later paragraphs, the
// counters and the navigators.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/store/Collapse.h"

// The sanitizer build is the one that checks the invariants below.
#if defined(__SANITIZE_ADDRESS__) && defined(NDEBUG)
#error "the sanitizer build must keep assert active"
#endif

namespace kesto {

namespace {

constexpr int64_t kMaxPos = std::numeric_limits<int32_t>::max();

inline bool IsBlank(Char c) { return c == u' ' || c == u'\t'; }

// A piece of the inserted text between two breaks.
struct Piece {
    PCChar Text;
    int32_t Len;
};

// A run of characters copied into a new paragraph.
struct Segment {
    PCChar Text;
    int32_t Len;
};

// Fills a record's text from segments: a buffer of n + n div 64 + 1 characters, NUL-terminated,
// or no buffer (null text) for an empty paragraph. The record owns its buffer.
void SetNewText(ParInfo& r, std::initializer_list<Segment> Segs) {
    int64_t n = 0;
    for (const Segment& s : Segs) n += s.Len;
    if (n > 0) {
        PChar b = ksStrAlloc(ksGrownBufSize(n));
        PChar q = b;
        for (const Segment& s : Segs) {
            if (s.Len > 0) std::memcpy(q, s.Text, size_t(s.Len) * sizeof(Char));
            q += s.Len;
        }
        *q = 0;
        r.ParText = b;
    } else {
        r.ParText = nullptr;
    }
    r.ParState.Include(kspOwnTextBuffer);
    SetParLength(r, int32_t(n));
}

// The first line of an unformatted paragraph of length n, for a record in extended form.
void ResetFirstLine(ParInfo& r) {
    if (!r.HasExtra()) return;
    pParExtraInfo x = r.ParExtra();
    TKestoFontStyles st = x->FirstLine.StartAttrib;
    x->FirstLine = LineInfo();
    x->FirstLine.Stop = x->ParLength;
    x->FirstLine.JustifyStart = x->ParLength;
    x->FirstLine.StartAttrib = st;
}

void ApplyCodes(TKestoFontStyles& S, PCChar Text, int32_t Len) {
    for (int32_t i = 0; i < Len; ++i) XORStyleCode(S, Text[i]);
}

// A paragraph's dynamic codes stand in its text, in the order of their offsets.
[[maybe_unused]] bool CodesInOrder(const ParInfo& Par) {
    int32_t Prev = 0;
    for (const DynInfoRec& R : GetDynArray(Par)) {
        if (R.DynOffset < Prev || R.DynOffset > GetParLength(Par)) return false;
        Prev = R.DynOffset;
    }
    return true;
}

}  // namespace

// Everything a navigator caches, to put it back when a change is refused.
struct TParagraphsList::TNavState {
    int32_t Pos, ParNb, Offset, DynNb, ParLine;
    pParInfo Par;
};

// The working state of one replace and its steps, in the order Run takes them.
struct TParagraphsList::TReplace {
    TReplace(TParagraphsList& AL, PCChar At, TKestoNavigator* ANav1, TKestoNavigator* ANav2, int32_t& ALengthChange,
             int32_t& ALinesChange, bool& ARemovedDyn)
        : L(AL),
          t(At),
          Nav1(ANav1),
          Nav2(ANav2),
          LengthChange(ALengthChange),
          LinesChange(ALinesChange),
          RemovedDyn(ARemovedDyn) {}

    TParagraphsList& L;
    PCChar t;
    TKestoNavigator* Nav1;
    TKestoNavigator* Nav2;
    int32_t& LengthChange;
    int32_t& LinesChange;
    bool& RemovedDyn;

    int32_t M = 0;  // the paragraph count on entry
    TNavState Saved1{}, Saved2{};
    // The two ends.
    int32_t P1 = 0, P2 = 0, len1 = 0, len2 = 0, O1 = 0, O2 = 0, Pos1 = 0, D = 0, L1 = 0, L2 = 0;
    pParInfo par1 = nullptr;
    pParInfo par2 = nullptr;
    int32_t dynCount1 = 0, DynNb1 = 0, dynCount2 = 0, DynNb2 = 0;
    DynInfoRec A1;
    // The new text: its style toggles (then those of the removed range too), its pieces.
    TKestoFontStyles S;
    int64_t tLen = 0;
    Piece firstPiece{nullptr, 0};
    std::vector<Piece> more;  // pieces 1..k; empty in the common case of no break
    int32_t k = 0;
    // The compensating codes placed after the new text.
    Char C[5] = {};
    int32_t cl = 0;
    // The change of the visible line count.
    int32_t V = 0;
    // Several paragraphs: the new records and what their block structure continues from.
    std::vector<ParInfo> nr;
    int32_t Pl = 0, delta = 0, Lv = 0, K = 0, endLevel2 = 0;
    TParStates hidden1;

    Piece& piece(int32_t m) { return m == 0 ? firstPiece : more[size_t(m - 1)]; }
    bool InOneParagraph() const { return P2 == P1 && k == 0; }

    // The steps are inlined into one routine again, so that the working state lives in
    // registers and typing a character costs what it cost before the split.
    [[gnu::always_inline]] inline void Run(bool TrimSpaces, bool CheckFormat);
    [[gnu::always_inline]] inline void TakeEnds();
    [[gnu::always_inline]] inline void MeasureText();
    [[gnu::always_inline]] inline void SplitAtBreaks();
    [[gnu::always_inline]] inline void TrimBlanks();
    [[gnu::always_inline]] inline void TakeEndValues();
    [[gnu::always_inline]] inline void ScanRemovedRange();
    [[gnu::always_inline]] inline void MakeCompensatingCodes(bool CheckFormat);
    [[gnu::always_inline]] inline void CheckSizes();
    [[noreturn]] void Refuse();

    [[gnu::always_inline]] inline void ReplaceInParagraph();
    [[gnu::always_inline]] inline void RebuildParagraphText(int32_t N);
    [[gnu::always_inline]] inline void AdjustLineTable(bool WasExtended, int32_t N);

    [[gnu::always_inline]] inline void ReplaceParagraphs();
    [[gnu::always_inline]] inline void MakeFirstParagraph();
    [[gnu::always_inline]] inline void MakeLaterParagraphs();
    [[gnu::always_inline]] inline void ShiftUpdateWindow();
    [[gnu::always_inline]] inline void SetNewBlockLevels();
    [[gnu::always_inline]] inline void CountOldLines();
    [[gnu::always_inline]] inline void SetLaterStartAttributes();
    [[gnu::always_inline]] inline void ContinueBlocksAfter();
    [[gnu::always_inline]] inline void PutNewRecordsInPlace();
    [[gnu::always_inline]] inline void PlaceNavigators();
    void UnfoldAtEnds();
    bool JoinsBlocks() const;

    [[gnu::always_inline]] inline void UpdateFollowing(int32_t FromPar);

    struct TDrift {
        int64_t Length, Lines;
        friend bool operator==(const TDrift&, const TDrift&) = default;
    };
    TDrift DriftBefore{};
    TDrift Drift() const;
    void CheckCounters() const;
};

void TParagraphsList::InsertBuf(PCChar t, TKestoNavigator* Nav1, TKestoNavigator* Nav2, bool TrimSpaces,
                                bool CheckFormat, int32_t& LengthChange, int32_t& LinesChange, bool& RemovedDyn) {
    if (!Nav1 || !Nav2 || Nav1 == Nav2) throw Exception(ksInternalErrorMsg);
    TReplace R(*this, t, Nav1, Nav2, LengthChange, LinesChange, RemovedDyn);
    R.Run(TrimSpaces, CheckFormat);
}

TParagraphsList::TNavState TParagraphsList::SaveNav(const TKestoNavigator* n) {
    return TNavState{n->fPos, n->fParNb, n->fOffset, n->fDynNb, n->fParLine, n->fPar};
}

void TParagraphsList::RestoreNav(TKestoNavigator* n, const TNavState& s) {
    n->fPos = s.Pos;
    n->fParNb = s.ParNb;
    n->fOffset = s.Offset;
    n->fDynNb = s.DynNb;
    n->fParLine = s.ParLine;
    n->fPar = s.Par;
    if (n->fNavLines) n->fNavLines->LLPar = s.Par;
}

void TParagraphsList::TReplace::Run(bool TrimSpaces, bool CheckFormat) {
    M = L.fCount;
#ifndef NDEBUG
    DriftBefore = Drift();
#endif
    Saved1 = SaveNav(Nav1);
    Saved2 = SaveNav(Nav2);
    TakeEnds();
    // Before the temporary records of the new paragraphs are appended to the store.
    UnfoldAtEnds();
    MeasureText();
    SplitAtBreaks();
    if (TrimSpaces) TrimBlanks();
    TakeEndValues();
    ScanRemovedRange();
    MakeCompensatingCodes(CheckFormat);
    CheckSizes();
    // The change starts here.
    L.fModified = true;
    L.ExtendMods(P1, L1, P2);
    if (InOneParagraph())
        ReplaceInParagraph();
    else
        ReplaceParagraphs();
    CheckCounters();
}

// How far the text length and the visible line count stand from the end of the last
// paragraph: 0 in a consistent store, and a change must leave it as it found it.
TParagraphsList::TReplace::TDrift TParagraphsList::TReplace::Drift() const {
    const ParInfo& Last = *L.ParAt(L.fCount - 1);
    const int32_t Lines = Last.ParState.Contains(kspHidden) ? 0 : GetLineCount(Last);
    return TDrift{int64_t(L.fTextLen) - Last.StartOffset - GetParLength(Last),
                  int64_t(L.fVisibleLineCount) - Last.StartLine - Lines};
}

// The change kept the counters in step with the paragraphs, and the new paragraphs' codes
// and offsets are in order (the debug build checks; the whole store is CheckIntegrity's).
void TParagraphsList::TReplace::CheckCounters() const {
    assert(L.fCount >= 1 && L.fCount <= L.fCapacity);
    assert(Drift() == DriftBefore);
    for (int32_t m = 0; m <= k; ++m) {
        [[maybe_unused]] const ParInfo& Par = *L.ParAt(P1 + m);
        assert(CodesInOrder(Par));
        assert(P1 + m + 1 >= L.fCount || L.ParAt(P1 + m + 1)->StartOffset == Par.StartOffset + GetParLength(Par) + 2);
    }
}

// No collapsed dynamic range may enclose either end: the edit could otherwise join hidden
// and visible text in one paragraph. Runs inside the edit, so without update brackets.
// Static blocks keep their folds across edits (new paragraphs inherit the flags of the one
// they are split from), with two exceptions that would leave a block whose paragraphs
// disagree about its fold: the first paragraph of a collapsed block that the edit touches
// unfolds its blocks (the replacement clears its flags), and a join of two different blocks
// of the same level unfolds every block the edit touches.
void TParagraphsList::TReplace::UnfoldAtEnds() {
    ksExpandAllLevelsAt(Nav1);
    ksExpandAllLevelsAt(Nav2);
    // The end paragraph of a collapsed range is hidden as a whole, also after the code that
    // ends the range: text split off there would stay hidden outside any range.
    for (int32_t P : {P1, P2})
        if (L.ParAt(P)->ParState.Contains(kspHidden)) ksExpandAllLevelsAt(Nav1->KMemo(), P, 0);
    pParInfo p = L.ParAt(P1);
    if (!p->ParState.Contains(kspHidden))
        for (int32_t l = GetParLevel(*p); l > kssGetParBlockStartLevel(*p); --l)
            if (kssGetParCollapsed(*p, l)) L.CollapseExpandBlock(P1, l, false);
    if (P1 == P2 || !JoinsBlocks()) return;
    for (int32_t q = P1; q <= P2; ++q) {
        pParInfo r = L.ParAt(q);
        const int32_t Lv = GetParLevel(*r);
        if (ParCollapsedUpTo(*r, Lv)) L.CollapseExpandPar(q, 1, Lv, false);
    }
}

// Whether P1 and P2 lie in different blocks at a level both have.
bool TParagraphsList::TReplace::JoinsBlocks() const {
    const int32_t Lim = std::min(GetParLevel(*L.ParAt(P1)), GetParLevel(*L.ParAt(P2)));
    for (int32_t q = P1 + 1; q <= P2 && Lim > 0; ++q)
        if (kssGetParBlockStartLevel(*L.ParAt(q)) < Lim) return true;
    return false;
}

// Both ends; an end on the LF of a break counts as the end of its paragraph.
void TParagraphsList::TReplace::TakeEnds() {
    P1 = Nav1->GetParNb();
    par1 = L.getParPointers(P1);
    len1 = GetParLength(*par1);
    if (Nav1->GetOffset() > len1) Nav1->setParOffset(len1);
    P2 = Nav2->GetParNb();
    par2 = L.getParPointers(P2);
    len2 = GetParLength(*par2);
    if (Nav2->GetOffset() > len2) Nav2->setParOffset(len2);
    O2 = Nav2->GetOffset();
}

// The length of the new text, and the style toggles it carries.
void TParagraphsList::TReplace::MeasureText() {
    if (t) {
        PCChar q = t;
        if (L.fStaticFormat)
            for (; *q; ++q) XORStyleCode(S, *q);
        else
            while (*q) ++q;
        tLen = q - t;
    }
    if (tLen > kMaxPos) Refuse();
}

// The pieces between breaks: CR or LF, a CR LF or LF CR pair being one break.
void TParagraphsList::TReplace::SplitAtBreaks() {
    firstPiece = Piece{t, int32_t(tLen)};
    int32_t start = 0;
    bool first = true;
    for (int32_t i = 0; i < int32_t(tLen);) {
        Char c = t[i];
        if (c != 13 && c != 10) {
            ++i;
            continue;
        }
        Piece p{t + start, i - start};
        if (first) {
            firstPiece = p;
            first = false;
        } else {
            more.push_back(p);
        }
        Char partner = c == 13 ? Char(10) : Char(13);
        ++i;
        if (i < int32_t(tLen) && t[i] == partner) ++i;
        start = i;
    }
    if (!first) more.push_back(Piece{t + start, int32_t(tLen) - start});
    k = int32_t(more.size());
}

// A blank first piece before a break takes the blanks before Nav1 into the removed range;
// every piece that ends a paragraph loses its trailing blanks.
void TParagraphsList::TReplace::TrimBlanks() {
    if (k > 0) {
        bool blank = true;
        for (int32_t i = 0; i < firstPiece.Len && blank; ++i) blank = IsBlank(firstPiece.Text[i]);
        if (blank) {
            int32_t o = Nav1->GetOffset();
            while (o > 0 && IsBlank(par1->ParText[o - 1])) --o;
            if (o != Nav1->GetOffset()) Nav1->setParOffset(o);
        }
    }
    for (int32_t m = 0; m <= k; ++m) {
        if (m == k && O2 != len2) break;
        Piece& p = piece(m);
        while (p.Len > 0 && IsBlank(p.Text[p.Len - 1])) --p.Len;
    }
}

// The values of both ends, and the dynamic attribute in force at Nav1. Codes standing
// exactly at Nav2 count as inside the range.
void TParagraphsList::TReplace::TakeEndValues() {
    O1 = Nav1->GetOffset();
    Pos1 = Nav1->Pos();
    D = Nav2->Pos() - Pos1;
    L1 = Nav1->GetParLine();
    L2 = Nav2->GetParLine();
    dynCount1 = GetDynCount(*par1);
    DynNb1 = std::clamp(Nav1->GetDynNb(), 0, dynCount1);
    A1 = DynNb1 == 0 ? *GetStartDynAttrib(*par1) : GetDynArray(*par1)[size_t(DynNb1 - 1)];
    Nav2->RightOfDyn();
    dynCount2 = GetDynCount(*par2);
    DynNb2 = std::clamp(Nav2->GetDynNb(), 0, dynCount2);
}

// The removed range: its style toggles join those of the new text, and whether a dynamic
// code stood inside it.
void TParagraphsList::TReplace::ScanRemovedRange() {
    if (L.fStaticFormat) {
        if (P1 == P2) {
            ApplyCodes(S, par1->ParText + O1, O2 - O1);
        } else {
            ApplyCodes(S, par1->ParText + O1, len1 - O1);
            for (int32_t i = P1 + 1; i < P2; ++i) {
                pParInfo p = L.ParAt(i);
                ApplyCodes(S, p->ParText, GetParLength(*p));
            }
            ApplyCodes(S, par2->ParText, O2);
        }
    }
    RemovedDyn = false;
    if (P2 > P1) {
        if (dynCount1 > DynNb1) RemovedDyn = true;
        for (int32_t i = P1 + 1; i < P2 && !RemovedDyn; ++i)
            if (GetDynCount(*L.ParAt(i)) > 0) RemovedDyn = true;
        if (DynNb2 > 0) RemovedDyn = true;
    } else if (DynNb2 > DynNb1) {
        RemovedDyn = true;
    }
}

// The compensating codes, so that the text after the range keeps its style.
void TParagraphsList::TReplace::MakeCompensatingCodes(bool CheckFormat) {
    if (!CheckFormat || S.Empty()) return;
    if (S.Contains(kfsUnderline)) C[cl++] = 21;
    if (S.Contains(kfsItalic)) C[cl++] = 1;
    if (S.Contains(kfsBold)) C[cl++] = 2;
    if (S.Contains(kfsHighlight)) C[cl++] = 3;
    if (S.Contains(kfsAltFont)) C[cl++] = 4;
}

// Every buffer the change makes, and the whole text, must fit 32-bit positions; the sizes
// are taken in 64 bits before anything changes.
void TParagraphsList::TReplace::CheckSizes() {
    int64_t change = int64_t(cl) - D + firstPiece.Len;
    bool ok = true;
    auto fits = [&](int64_t n) {
        if (n + n / 64 + 1 > kMaxPos) ok = false;
    };
    if (InOneParagraph()) {
        fits(int64_t(len1) + change);
    } else {
        for (int32_t m = 1; m <= k; ++m) change += int64_t(piece(m).Len) + 2;
        if (k == 0) {
            fits(int64_t(O1) + firstPiece.Len + cl + (len2 - O2));
        } else {
            fits(int64_t(O1) + firstPiece.Len);
            for (int32_t m = 1; m < k; ++m) fits(piece(m).Len);
            fits(int64_t(piece(k).Len) + cl + (len2 - O2));
        }
    }
    if (int64_t(L.fTextLen) + change > kMaxPos) ok = false;
    if (!ok) Refuse();
}

// The navigators go back to where they were and the change is not made.
void TParagraphsList::TReplace::Refuse() {
    RestoreNav(Nav1, Saved1);
    RestoreNav(Nav2, Saved2);
    RaiseTextTooLong();
}

// ---- Inside one paragraph ---------------------------------------------------------------

void TParagraphsList::TReplace::ReplaceInParagraph() {
    LinesChange = 0;
    LengthChange = firstPiece.Len + cl - (O2 - O1);
    const int32_t N = len1 + LengthChange;
    MakeOwnTextBuffer(&L, P1, par1);
    const bool wasExtended = par1->HasExtra();
    if (wasExtended) {
        // Codes after the range move with their characters; those inside it go.
        TDynInfoArray& codes = par1->ParExtra()->DynCodes;
        for (size_t i = size_t(DynNb2); i < codes.size(); ++i) codes[i].DynOffset += LengthChange;
        if (DynNb1 < DynNb2) codes.erase(codes.begin() + DynNb1, codes.begin() + DynNb2);
    }
    RebuildParagraphText(N);
    if (par1->HasExtra()) AdjustLineTable(wasExtended, N);
    UpdateFollowing(P1 + 1);
    Nav2->SetLocation(par1, P1, O1 + D + LengthChange, Pos1 + D + LengthChange, DynNb1, -1);
}

// The paragraph's text becomes head, piece, compensating codes, tail: in place while the
// buffer is no more than 1/8 too large, else in a new buffer with 1/64 extra room.
void TParagraphsList::TReplace::RebuildParagraphText(int32_t N) {
    const int32_t pl = firstPiece.Len;
    PChar old = par1->ParText;
    const int32_t B = ksStrBufSize(old);
    const int32_t dst = O1 + pl + cl;
    const int32_t tail = len1 - O2;
    PChar buf;
    if (N < B && int64_t(B) < int64_t(N) + N / 8) {
        std::memmove(old + dst, old + O2, size_t(tail + 1) * sizeof(Char));
        buf = old;
    } else if (N >= 1) {
        buf = ksStrAlloc(ksGrownBufSize(N));
        if (O1 > 0) std::memcpy(buf, old, size_t(O1) * sizeof(Char));
        if (tail > 0) std::memcpy(buf + dst, old + O2, size_t(tail) * sizeof(Char));
        buf[N] = 0;
        ksStrFree(old);
    } else {
        ksStrFree(old);
        buf = nullptr;
    }
    par1->ParText = buf;
    if (N > 0) {
        if (pl > 0) std::memcpy(buf + O1, firstPiece.Text, size_t(pl) * sizeof(Char));
        if (cl > 0) std::memcpy(buf + O1 + pl, C, size_t(cl) * sizeof(Char));
    }
    SetParLength(*par1, N);
}

// The line table of an extended paragraph is adjusted in place, so that the formatter may
// stop as soon as its lines agree again; a removed dynamic code cuts it after Nav1's line.
void TParagraphsList::TReplace::AdjustLineTable(bool WasExtended, int32_t N) {
    pParExtraInfo x = par1->ParExtra();
    if (!WasExtended) {
        // Extended just now by its length: its one line is the implied one of the
        // old text, adjusted below like any other.
        x->FirstLine.Stop = len1;
        x->FirstLine.JustifyStart = len1;
    }
    auto line = [x](int32_t l) -> LineInfo& { return l == 0 ? x->FirstLine : x->Lines[size_t(l - 1)]; };
    const int32_t count = int32_t(x->Lines.size()) + 1;
    const int32_t l1 = std::clamp(L1, 0, count - 1);
    const int32_t l2 = std::clamp(L2, l1, count - 1);
    // A justification offset of a touched line stays on its character: one after
    // the range moves with it, a line start stays the line's start, one inside the
    // range goes to the range's new end. A line kept by the formatter's early stop
    // is then justified from the right place, and a last line that grew (offset at
    // the old length) does not turn justified.
    const int32_t newEnd = O1 + firstPiece.Len + cl;
    auto justifyStart = [&](int32_t js, int32_t oldStart, int32_t newStart) {
        if (js >= O2) return js + LengthChange;
        if (js == oldStart) return newStart;
        return js < O1 ? js : newEnd;
    };
    const int32_t stop1 = l1 < l2 ? newEnd : line(l1).Stop + LengthChange;
    line(l1).Stop = stop1;
    line(l1).JustifyStart = justifyStart(line(l1).JustifyStart, line(l1).Start, line(l1).Start);
    for (int32_t l = l1 + 1; l < l2; ++l) line(l).Start = line(l).Stop = line(l).JustifyStart = stop1;
    if (l1 < l2) {
        line(l2).JustifyStart = justifyStart(line(l2).JustifyStart, line(l2).Start, stop1);
        line(l2).Start = stop1;
        line(l2).Stop += LengthChange;
    }
    for (int32_t l = l2 + 1; l < count; ++l) {
        line(l).Start += LengthChange;
        line(l).Stop += LengthChange;
        line(l).JustifyStart += LengthChange;
    }
    L.fNoCompleteFormat = true;
    if (RemovedDyn) {
        x->Lines.resize(size_t(l1));
        line(l1).Stop = N;
        line(l1).JustifyStart = N;  // now the last line: not justified
        LinesChange = l1 + 1 - count;
        V = par1->ParState.Contains(kspHidden) ? 0 : LinesChange;
        L.fNoCompleteFormat = false;
    }
}

// ---- Several paragraphs -----------------------------------------------------------------

void TParagraphsList::TReplace::ReplaceParagraphs() {
    LinesChange = k + 1;
    V = k + 1;
    nr.resize(size_t(k) + 1);
    hidden1 = par1->ParState * TParStates{kspHidden};
    Lv = GetParLevel(*par1);
    MakeFirstParagraph();
    MakeLaterParagraphs();
    delta = k - (P2 - P1);
    ShiftUpdateWindow();
    SetNewBlockLevels();
    CountOldLines();
    if (k > 0) SetLaterStartAttributes();
    for (ParInfo& r : nr) ResetFirstLine(r);
    // The last new paragraph ends the blocks down to K.
    SetParBlockEndLevel(nr[size_t(k)], K);
    ContinueBlocksAfter();
    PutNewRecordsInPlace();
    UpdateFollowing(P1 + k + 1);
    PlaceNavigators();
}

// The first new paragraph: P1's head and the first piece (and, without a break, the
// compensating codes and P2's tail), P1's codes before Nav1 and its start attributes.
// Without a break it also takes the tail of P2, so it counts as parsed, and as having its
// keywords, only where both parts were: a tail not yet done would otherwise never be
// highlighted. Sections parsed again throw away the keyword occurrences laid inside them,
// so an unparsed tail owes its keywords too.
void TParagraphsList::TReplace::MakeFirstParagraph() {
    ParInfo& first = nr[0];
    TParStates done = par1->ParState * TParStates{kspSSDone, kspKeywDone};
    if (k == 0 && P2 > P1) {
        if (!par2->ParState.Contains(kspSSDone)) done = TParStates{};
        if (!par2->ParState.Contains(kspKeywDone)) done.Exclude(kspKeywDone);
    }
    first.ParState = TParStates{kspOwnTextBuffer} + (par1->ParState * TParStates{kspNoWrap, kspHidden}) + done;
    const Segment tail2{par2->ParText ? par2->ParText + O2 : nullptr, len2 - O2};
    if (k == 0) {
        SetNewText(first, {{par1->ParText, O1}, {firstPiece.Text, firstPiece.Len}, {C, cl}, tail2});
        Pl = O1 + firstPiece.Len;
    } else {
        SetNewText(first, {{par1->ParText, O1}, {firstPiece.Text, firstPiece.Len}});
    }
    if (DynNb1 > 0) {
        std::span<DynInfoRec> c1 = GetDynArray(*par1);
        SetParDyns(first, TDynInfoArray(c1.begin(), c1.begin() + DynNb1));
    }
    SetStartDynAttrib(first, GetStartDynAttrib(*par1), false);
    if (L.fStaticFormat) SetStartAttrib(first, GetStartAttrib(*par1));
    LengthChange = firstPiece.Len;
}

// The middle pieces, and the last one followed by the compensating codes and P2's tail;
// P2's codes after Nav2 follow, each staying on the character it marked.
void TParagraphsList::TReplace::MakeLaterParagraphs() {
    for (int32_t m = 1; m < k; ++m) {
        nr[size_t(m)].ParState = TParStates{kspOwnTextBuffer} + hidden1;
        SetNewText(nr[size_t(m)], {{piece(m).Text, piece(m).Len}});
        LengthChange += piece(m).Len + 2;
    }
    ParInfo& last = nr[size_t(k)];
    if (k > 0) {
        const Segment tail2{par2->ParText ? par2->ParText + O2 : nullptr, len2 - O2};
        last.ParState = TParStates{kspOwnTextBuffer} + hidden1;
        Pl = piece(k).Len;
        SetNewText(last, {{piece(k).Text, Pl}, {C, cl}, tail2});
        LengthChange += Pl + 2;
    }
    if (DynNb2 < dynCount2) {
        std::span<DynInfoRec> c2 = GetDynArray(*par2);
        TDynInfoArray codes = GetDynArray(last).empty() ? TDynInfoArray() : last.ParExtra()->DynCodes;
        for (int32_t i = DynNb2; i < dynCount2; ++i) {
            DynInfoRec r = c2[size_t(i)];
            r.DynOffset = r.DynOffset - O2 + Pl + cl;
            codes.push_back(r);
        }
        SetParDyns(last, std::move(codes));
    }
    LengthChange += cl - D;
}

// The range still waiting for formatting follows the paragraphs that moved.
void TParagraphsList::TReplace::ShiftUpdateWindow() {
    if (P1 < L.fUpdateStartPar) L.fUpdateStartPar = P2 < L.fUpdateStartPar ? L.fUpdateStartPar + delta : P1;
    if (P1 < L.fUpdateStopPar && P2 < L.fUpdateStopPar)
        L.fUpdateStopPar += delta;
    else
        L.fUpdateStopPar = P1 + k;
}

// The new paragraphs take P1's block state, offsets and lines in turn, and P1's collapsed
// levels; the first keeps P1's block start level and attached object.
void TParagraphsList::TReplace::SetNewBlockLevels() {
    const int32_t startLevel1 = kssGetParBlockStartLevel(*par1);
    if (!par1->ParState.Contains(kspHidden))
        for (int32_t l = startLevel1 + 1; l <= Lv; ++l) SetParCollapsed(*par1, l, false);
    const TBlockStates BS = par1->BlockState - TBlockStates{ksbEndBlock};
    const uint32_t collapsed1 = par1->HasExtra() ? par1->ParExtra()->BlocksCollapsed : 0;
    int32_t off = par1->StartOffset;
    int32_t line = par1->StartLine;
    for (int32_t m = 0; m <= k; ++m) {
        ParInfo& r = nr[size_t(m)];
        r.BlockState = BS;
        r.StartOffset = off;
        r.StartLine = line;
        off += GetParLength(r) + 2;
        if (r.ParState.Contains(kspHidden))
            --V;
        else
            ++line;
        if (Lv > 1) {
            SetParExtras(r);
            r.ParExtra()->BlocksCollapsed = collapsed1;
        }
        SetParBlockStartLevel(r, m == 0 ? startLevel1 : Lv);
    }
    SetParObject(nr[0], GetParObject(*par1));
}

// The old paragraphs' lines go from the counts; K is the level the block structure
// continues at after the range.
void TParagraphsList::TReplace::CountOldLines() {
    endLevel2 = kssGetParBlockEndLevel(*par2);
    K = std::min(Lv, endLevel2);
    for (int32_t i = P1; i <= P2; ++i) {
        pParInfo p = L.ParAt(i);
        int32_t lc = GetLineCount(*p);
        LinesChange -= lc;
        if (!p->ParState.Contains(kspHidden)) V -= lc;
        K = std::min(K, GetParLevel(*p));
    }
}

// The start attributes of the new paragraphs after the first: the dynamic one in force at
// Nav1 (shared by all of them), the static one carried over each paragraph's codes.
void TParagraphsList::TReplace::SetLaterStartAttributes() {
    ParInfo& first = nr[0];
    pDynInfoRec dyn = &ksDefaultDynInfo;
    if (DynNb1 == 0)
        dyn = GetStartDynAttrib(first);
    else if (A1.IsActive())
        dyn = NewSharedDynAttrib(A1);
    TKestoFontStyles st;
    if (L.fStaticFormat) {
        st = GetStartAttrib(first);
        ApplyCodes(st, first.ParText, GetParLength(first));
    }
    for (int32_t m = 1; m <= k; ++m) {
        ParInfo& r = nr[size_t(m)];
        SetStartAttrib(r, st);
        SetStartDynAttrib(r, dyn, false);
        if (L.fStaticFormat) ApplyCodes(st, r.ParText, GetParLength(r));
    }
}

// The paragraph after the range continues at level K; a hidden one that is no longer
// inside a collapsed block shows again.
void TParagraphsList::TReplace::ContinueBlocksAfter() {
    if (K >= endLevel2 || P2 + 1 >= M) return;
    pParInfo q = L.ParAt(P2 + 1);
    SetParBlockStartLevel(*q, K);
    if (!q->ParState.Contains(kspHidden)) {
        ++L.fModStopPar;
    } else if (!ParCollapsedUpTo(*q, K)) {
        // It shows only when no block around it is still collapsed, the outer ones included.
        int32_t lc = GetLineCount(*q);
        q->ParState.Exclude(kspHidden);
        ++L.fModStopPar;
        V += lc;
        q->StartLine -= lc;
    }
}

// The old paragraphs are released and the new records take their place; the capacity
// shrinks when far too many slots are free.
void TParagraphsList::TReplace::PutNewRecordsInPlace() {
    L.ReleaseRecords(P1, P2 + 1);
    L.ReplaceSlots(P1, P2 - P1 + 1, k + 1);
    for (int32_t m = 0; m <= k; ++m) *L.ParAt(P1 + m) = nr[size_t(m)];
    if (int64_t(L.fCount) + L.fCount / 16 + 8 < L.fCapacity) L.SetCapacity(L.fCount + L.fCount / 32 + 4);
}

// Nav1 keeps its place in the first new paragraph (its record slot and codes before it are
// unchanged; its line is recomputed on use); Nav2 goes to the end of the new text. Other
// navigators in the first paragraph cached lines and codes of the old record.
void TParagraphsList::TReplace::PlaceNavigators() {
    pParInfo firstSlot = L.ParAt(P1);
    Nav1->SetLocation(firstSlot, P1, O1, Pos1, DynNb1, -1);
    if (k > 0)
        Nav2->SetLocation(L.ParAt(P1 + k), P1 + k, Pl + cl, Pos1 + D + LengthChange, 0, 0);
    else
        Nav2->SetLocation(firstSlot, P1, O1 + D + LengthChange, Pos1 + D + LengthChange, DynNb1, -1);
    TKestoMemoBase* memo = Nav1->KMemo();
    if (!memo) return;
    for (void* item : memo->INavigators()->List()) {
        auto* nav = static_cast<TKestoNavigator*>(item);
        if (nav && nav != Nav1 && nav != Nav2 && nav->IsLocated() && nav->CachedParNb() == P1) DropNavCaches(nav);
    }
}

// ---- Both cases -------------------------------------------------------------------------

// The paragraphs from FromPar on move by the change of length and of visible lines, and
// the store's counters and modification window take the change.
void TParagraphsList::TReplace::UpdateFollowing(int32_t FromPar) {
    if (LengthChange != 0 || V != 0) {
        if (V != 0)
            L.UpdateOffsetsLines(FromPar, LengthChange, V);
        else
            L.UpdateOffsets(FromPar, LengthChange);
    }
    L.fModLinesOffset += V;
    L.fModStopPar += delta;
    L.fTextLen += LengthChange;
    L.fTrueLineCount += LinesChange;
    L.fVisibleLineCount += V;
}

}  // namespace kesto
