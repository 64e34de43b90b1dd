#include "support/store/StyleCursor.h"

#include <algorithm>

#include "support/store/MemoBase.h"

namespace kesto {

int32_t ksPieceLength(PCChar Text, int32_t Len, int32_t Max) {
    if (Len <= Max) return Len;
    int32_t n = Max;
    if (n > 1 && IsHighSurrogate(Text[n - 1]) && IsLowSurrogate(Text[n])) --n;
    return n;
}

int64_t ksTextExtent(IksTextMeasure* Measure, PCChar Text, int32_t Len, int32_t MaxChars) {
    if (!Measure || !Text) return 0;
    MaxChars = std::max<int32_t>(1, MaxChars);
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

uint8_t ksMeasureFont(const TKestoMemoBase& Memo, TKestoFontStyles Static, uint8_t DynStyle) {
    return uint8_t(Memo.AttrToExtFontStyles(Static, DynStyle).Bits() & ~0x10);
}

// Codes are kept in non-decreasing offset order, so both counts are one binary search.
int32_t ksCodesBefore(std::span<const DynInfoRec> Codes, int32_t Offset) {
    return int32_t(
        std::partition_point(Codes.begin(), Codes.end(),
                             [Offset](const DynInfoRec& R) { return R.DynOffset < Offset; }) -
        Codes.begin());
}

int32_t ksCodesUpTo(std::span<const DynInfoRec> Codes, int32_t Offset) {
    return int32_t(
        std::partition_point(Codes.begin(), Codes.end(),
                             [Offset](const DynInfoRec& R) { return R.DynOffset <= Offset; }) -
        Codes.begin());
}

int32_t ksCodesBefore(const ParInfo& Par, int32_t Offset) {
    return ksCodesBefore(GetDynArray(Par), Offset);
}

int32_t ksCodesUpTo(const ParInfo& Par, int32_t Offset) {
    return ksCodesUpTo(GetDynArray(Par), Offset);
}

LineInfo ksParLine(const ParInfo& Par, int32_t Index) {
    if (!Par.HasExtra()) return GetFirstLine(Par);
    const ParExtraInfo* X = Par.ParExtra();
    return Index == 0 ? X->FirstLine : X->Lines[size_t(Index - 1)];
}

int32_t ksParLineOf(const ParInfo& Par, int32_t Offset) {
    if (!Par.HasExtra() || Par.ParExtra()->Lines.empty()) return 0;
    const auto& Lines = Par.ParExtra()->Lines;
    // Lines[k] is display line k + 1.
    const auto It = std::partition_point(Lines.begin(), Lines.end(),
                                         [Offset](const LineInfo& L) { return L.Start <= Offset; });
    return int32_t(It - Lines.begin());
}

TKestoFontStyles ksLineStaticAt(const ParInfo& Par, const LineInfo& L, int32_t Offset) {
    TKestoFontStyles Static = L.StartAttrib;
    const int32_t Stop = std::min(Offset, GetParLength(Par));
    for (int32_t i = std::max(L.Start, 0); i < Stop; ++i) XORStyleCode(Static, Par.ParText[i]);
    return Static;
}

// ---------------------------------------------------------------------------------------
// TksStyleCursor

TksStyleCursor::TksStyleCursor(const ParInfo& Par, int32_t Offset, TKestoFontStyles Static)
    : fCodes(GetDynArray(Par)), fStartDyn(GetStartDynAttrib(Par)), fStatic(Static) {
    fK = ksCodesBefore(fCodes, Offset);
    fNextCode = fK < int32_t(fCodes.size()) ? fCodes[size_t(fK)].DynOffset : INT32_MAX;
}

// ---------------------------------------------------------------------------------------
// TksCodeWalk

TksCodeWalk::TksCodeWalk(const ParInfo& Par, int32_t From, int32_t To,
                         TKestoFontStyles StaticAtFrom, bool StaticFormat)
    : fT(Par.ParText), fSF(StaticFormat) {
    const int32_t Len = GetParLength(Par);
    fPos = std::clamp(From, 0, Len);
    fTo = std::clamp(To, fPos, Len);
    fCursor = TksStyleCursor(Par, fPos, StaticAtFrom);
    fCursor.PassCodes(fPos);
}

TksCodeWalk TksCodeWalk::Line(const ParInfo& Par, int32_t Index, bool StaticFormat) {
    const LineInfo L = ksParLine(Par, Index);
    return TksCodeWalk(Par, L.Start, L.Stop, L.StartAttrib, StaticFormat);
}

bool TksCodeWalk::Next(TksCodeSegment& Seg) {
    if (fPos >= fTo) return false;
    fCursor.PassCodes(fPos);
    Seg.Start = fPos;
    Seg.Static = fCursor.Static();
    Seg.Dyn = &fCursor.Dyn();
    Seg.DynNb = fCursor.DynNb();
    const int32_t Boundary = std::min(fTo, fCursor.NextCode());
    int32_t j = fPos;
    Seg.Codes = fSF && IsStyleCode(fT[j]);
    if (Seg.Codes) {
        do fCursor.ApplyCode(fT[j++]);
        while (j < Boundary && IsStyleCode(fT[j]));
    } else {
        // A code standing inside a surrogate pair takes effect after the pair.
        do j += CharUnits(fT, j, fTo);
        while (j < Boundary && !(fSF && IsStyleCode(fT[j])));
    }
    Seg.Stop = j;
    fPos = j;
    return true;
}

}  // namespace kesto
