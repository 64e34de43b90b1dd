#include "support/store/StyleCursor.h"

#include <algorithm>

namespace kesto {

int32_t ksCodesBefore(const ParInfo& Par, int32_t Offset) {
    return ksCodesBefore(GetDynArray(Par), Offset);
}

int32_t ksCodesUpTo(const ParInfo& Par, int32_t Offset) {
    return ksCodesUpTo(GetDynArray(Par), Offset);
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
    } else if (!fSF) {
        // No character is a code: the text reaches the boundary, or the end of a surrogate
        // pair standing across it (a code inside a pair takes effect after the pair). A high
        // half just before the boundary always begins a character of the walk.
        j = Boundary;
        if (j < fTo && IsHighSurrogate(fT[j - 1]) && IsLowSurrogate(fT[j])) ++j;
    } else {
        // A code standing inside a surrogate pair takes effect after the pair.
        do j += CharUnits(fT, j, fTo);
        while (j < Boundary && !IsStyleCode(fT[j]));
    }
    Seg.Stop = j;
    fPos = j;
    return true;
}

}  // namespace kesto
