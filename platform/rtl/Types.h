// Fixed-width types, the UTF-16 string type and method-pointer events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kesto {

using Char = char16_t;
using PChar = char16_t*;
using PCChar = const char16_t*;
using String = std::u16string;
using StringView = std::u16string_view;
using AnsiString = std::string;  // 8-bit text in the current code page

class TObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Win32-style packed message parameters.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are exclusive: Rect(2, 3, 5, 7) is 3 wide and 4 high, and contains (4, 6) but
// not (5, 6).
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    // A plain difference: it turns negative when Right is left of Left, so test IsEmpty before
    // using it as an extent.
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    // One axis without extent is enough: Rect(0, 0, 10, 0) is empty although its Width is 10.
    // Contains then fails for every point, as no coordinate meets both bounds.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    return TRect{Left, Top, Right, Bottom};
}
inline TPoint Point(int32_t X, int32_t Y) { return TPoint{X, Y}; }

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

}  // namespace kesto
