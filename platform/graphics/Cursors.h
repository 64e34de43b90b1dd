// Mouse cursor numbers (the platform's stock cursors are negative and are stored in files),
// a registry of the library's own cursors by positive number, and the library's resources.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/Types.h"

namespace kesto {

using TCursor = int16_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSize = -22;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// A cursor picture: Width x Height pixels, row by row, as 0xAARRGGBB (alpha 0 is
// transparent), with the hot spot inside it.
struct TCursorImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t HotX = 0;
    int32_t HotY = 0;
    std::vector<uint32_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Registers (or replaces) the picture of cursor Id. Stock numbers (<= 0) cannot be
// replaced: raises EInvalidArgument.
void RegisterCursor(TCursor Id, const TCursorImage& Image);
// True for every stock number and for registered positive numbers.
bool CursorExists(TCursor Id);
// The registered picture of a positive number (empty when none).
TCursorImage RegisteredCursorImage(TCursor Id);

// The library's cursor resources, drawn by us: "KSRIGHTARROW" (an arrow pointing right),
// "KMEMODRAGCOPY" (a drag arrow with a plus), "KSEXPANDCURSOR", "KSCOLLAPSECURSOR".
// Raises EInvalidArgument for an unknown name.
TCursorImage LoadCursorResource(StringView Name);

// Names of the stock cursors ("crDefault", ..., "crSizeAll") in the platform's order.
bool CursorToIdent(TCursor Cursor, String& Ident);
bool IdentToCursor(StringView Ident, TCursor& Cursor);
String CursorToString(TCursor Cursor);     // the name, or the number in decimal
TCursor StringToCursor(StringView Text);   // a name or a number; EConvertError otherwise
void GetCursorValues(const std::function<void(const String& Name)>& Proc);

}  // namespace kesto
