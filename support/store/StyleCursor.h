// The walk over a paragraph's inline style codes and dynamic codes that every reader of
// styled text shares: the layout, the navigator's display x, the painter and, through the
// style-run walker of support/format, the writers. Also the one search over a paragraph's
// dynamic codes and the one "display line i of a paragraph".
//
// The rules, in one place: the static style at a character is the style its display line
// starts in with every inline style code (1, 2, 3, 4, 21) before it XOR-ed in, and only
// while static formatting is on (without it the codes are ordinary characters). The dynamic
// attribute at a character is the last dynamic code standing at or before it, or the
// paragraph's start attribute when there is none; a code standing inside a surrogate pair
// takes effect after the pair.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>

#include "support/store/MemoBase.h"
#include "support/store/Records.h"
#include "support/store/TextHelpers.h"

namespace kesto {

// Length of a piece of at most Max code units from Text (Len of them) that does not end
// inside a surrogate pair; never below 1.
inline int32_t ksPieceLength(PCChar Text, int32_t Len, int32_t Max) {
    if (Len <= Max) return Len;
    int32_t n = Max;
    if (n > 1 && IsHighSurrogate(Text[n - 1]) && IsLowSurrogate(Text[n])) --n;
    return n;
}

// Width of Len code units measured in pieces of at most MaxChars, summed in 64 bits; a
// failed (negative) measurement counts 0, and so does a null measure.
inline int64_t ksTextExtent(IksTextMeasure* Measure, PCChar Text, int32_t Len, int32_t MaxChars) {
    if (!Measure || !Text) return 0;
    if (MaxChars < 1) MaxChars = 1;
    int64_t W = 0;
    while (Len > 0) {
        const int32_t n = ksPieceLength(Text, Len, MaxChars);
        const int32_t e = Measure->TextExtent(Text, n);
        if (e > 0) W += e;
        Text += n;
        Len -= n;
    }
    return W;
}

// The font a character is measured in: the combined style (AttrToExtFontStyles) without the
// highlight bit, which is a colour, not a font.
inline uint8_t ksMeasureFont(const TKestoMemoBase& Memo, TKestoFontStyles Static, uint8_t DynStyle) {
    return uint8_t(Memo.AttrToExtFontStyles(Static, DynStyle).Bits() & ~0x10);
}

// Number of codes standing before Offset (DynOffset < Offset): the navigator's DynNb there.
// Codes are kept in non-decreasing offset order, so this is one binary search.
inline int32_t ksCodesBefore(std::span<const DynInfoRec> Codes, int32_t Offset) {
    return int32_t(std::partition_point(Codes.begin(), Codes.end(),
                                        [Offset](const DynInfoRec& R) { return R.DynOffset < Offset; }) -
                   Codes.begin());
}
// Number of codes standing at or before Offset: the codes in force at the character there.
inline int32_t ksCodesUpTo(std::span<const DynInfoRec> Codes, int32_t Offset) {
    return int32_t(std::partition_point(Codes.begin(), Codes.end(),
                                        [Offset](const DynInfoRec& R) { return R.DynOffset <= Offset; }) -
                   Codes.begin());
}
int32_t ksCodesBefore(const ParInfo& Par, int32_t Offset);
int32_t ksCodesUpTo(const ParInfo& Par, int32_t Offset);

// Display line Index of Par (a compact paragraph has exactly the line its record implies).
// Index must lie in 0 .. GetLineCount(Par) - 1.
inline LineInfo ksParLine(const ParInfo& Par, int32_t Index) {
    if (!Par.HasExtra()) return GetFirstLine(Par);
    const ParExtraInfo* X = Par.ParExtra();
    return Index == 0 ? X->FirstLine : X->Lines[size_t(Index - 1)];
}
// The display line holding Offset: the last line starting at or before it.
int32_t ksParLineOf(const ParInfo& Par, int32_t Offset);

// The static style at Offset of display line L of Par: the style the line starts in with
// the inline codes from the line's start up to Offset XOR-ed in (static formatting on).
TKestoFontStyles ksLineStaticAt(const ParInfo& Par, const LineInfo& L, int32_t Offset);

// The style state at one character of a paragraph, moved forward by the caller one
// character or one code at a time. A copy is a snapshot that can be gone back to.
class TksStyleCursor {
  public:
    TksStyleCursor() = default;
    // At Offset of Par, whose static style there is Static; the codes standing at Offset
    // are not passed yet (PassCodes(Offset) passes them).
    TksStyleCursor(const ParInfo& Par, int32_t Offset, TKestoFontStyles Static)
        : TksStyleCursor(GetDynArray(Par), GetStartDynAttrib(Par), Offset, Static) {}
    // The same from the paragraph's codes and start attribute, for a caller that has them.
    TksStyleCursor(std::span<const DynInfoRec> Codes, const DynInfoRec* StartDyn, int32_t Offset,
                   TKestoFontStyles Static)
        : fCodes(Codes), fStartDyn(StartDyn), fStatic(Static) {
        fK = ksCodesBefore(fCodes, Offset);
        fNextCode = fK < int32_t(fCodes.size()) ? fCodes[size_t(fK)].DynOffset : INT32_MAX;
    }

    // Passes the dynamic codes standing at or before i; true when at least one was passed.
    bool PassCodes(int32_t i) {
        if (i < fNextCode) return false;
        const int32_t n = int32_t(fCodes.size());
        while (fK < n && fCodes[size_t(fK)].DynOffset <= i) ++fK;
        fNextCode = fK < n ? fCodes[size_t(fK)].DynOffset : INT32_MAX;
        return true;
    }
    // An inline style code passed (with static formatting on).
    void ApplyCode(Char Code) { XORStyleCode(fStatic, Code); }

    TKestoFontStyles Static() const { return fStatic; }
    // The attribute in force (never null) and the number of codes passed.
    const DynInfoRec& Dyn() const { return fK > 0 ? fCodes[size_t(fK - 1)] : *fStartDyn; }
    uint8_t DynStyle() const { return Dyn().DynStyle; }
    int32_t DynNb() const { return fK; }
    // Offset of the next code not passed yet (INT32_MAX when none is left).
    int32_t NextCode() const { return fNextCode; }

    // What changes as the cursor moves through one paragraph: a small snapshot to go back to.
    struct TState {
        TKestoFontStyles Static;
        int32_t K;
        int32_t NextCode;
    };
    TState State() const { return {fStatic, fK, fNextCode}; }
    void SetState(const TState& S) {
        fStatic = S.Static;
        fK = S.K;
        fNextCode = S.NextCode;
    }

  private:
    std::span<const DynInfoRec> fCodes;
    const DynInfoRec* fStartDyn = &ksDefaultDynInfo;
    TKestoFontStyles fStatic;
    int32_t fK = 0;
    int32_t fNextCode = INT32_MAX;
};

// A stretch of a paragraph in which the static style and the dynamic attribute stay the
// same: either inline style codes only (hidden, measured and drawn as nothing) or text.
struct TksCodeSegment {
    int32_t Start = 0;
    int32_t Stop = 0;
    bool Codes = false;
    // The static style over the text; for a segment of codes the style before them.
    TKestoFontStyles Static;
    const DynInfoRec* Dyn = &ksDefaultDynInfo;
    int32_t DynNb = 0;  // codes passed at Start
};

// Cuts From .. To of a paragraph into segments: a new one begins at every dynamic code and
// wherever text and inline style codes meet. Two neighbours may look alike.
class TksCodeWalk {
  public:
    // StaticAtFrom: the static style in force at From. StaticFormat: whether the inline
    // codes are codes (else they are text and the static style never changes).
    TksCodeWalk(const ParInfo& Par, int32_t From, int32_t To, TKestoFontStyles StaticAtFrom,
                bool StaticFormat);
    // The whole of display line Index, from the style it starts in.
    static TksCodeWalk Line(const ParInfo& Par, int32_t Index, bool StaticFormat);

    // The next segment; false at To.
    bool Next(TksCodeSegment& Seg);
    // Where the walk stands and the state there (after the last segment returned).
    int32_t Pos() const { return fPos; }
    const TksStyleCursor& Cursor() const { return fCursor; }

  private:
    PCChar fT;
    int32_t fPos;
    int32_t fTo;
    bool fSF;
    TksStyleCursor fCursor;
};

}  // namespace kesto
