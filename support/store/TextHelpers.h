// Small helpers over UTF-16 text and 64-bit sums that the store, the layout and the painter
// share: saturation to 32 bits, surrogate pairs and the word-separating blanks.
#pragma once

#include <climits>
#include <cstdint>

#include "platform/rtl/Types.h"

namespace kesto {

// Widths and positions are summed in 64 bits and saturate when stored.
inline int32_t Clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

inline constexpr bool IsHighSurrogate(Char c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline constexpr bool IsLowSurrogate(Char c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A high surrogate at i followed by a low one before End: one character in two code units.
inline bool IsSurrogatePair(PCChar T, int32_t i, int32_t End) {
    return i + 1 < End && IsHighSurrogate(T[i]) && IsLowSurrogate(T[i + 1]);
}

// Code units of the character at i (a pair is never split).
inline int32_t CharUnits(PCChar T, int32_t i, int32_t End) {
    return IsSurrogatePair(T, i, End) ? 2 : 1;
}

// The characters that separate words in layout: a space or a tab.
inline constexpr bool IsBlank(Char c) {
    return c == u' ' || c == u'\t';
}

}  // namespace kesto
