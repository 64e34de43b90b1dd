/*
 * Translates stock cursor numbers to and from their names, keeps pictures for positive cursor
 * numbers, and draws a few arrow cursors in memory. The name functions scan one constant table and
 * need no lock. Pictures live in a process-wide map behind a mutex and are copied in and out, so
 * no caller holds a reference into the map. The drawn arrows start as polygons that TPainter turns
 * into pixels; they are not entered in the map here, so a caller that wants one under a number
 * passes it to RegisterCursor.
 */
#include "platform/graphics/Cursors.h"

#include <map>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace kesto {

namespace {

struct TCursorName {
    TCursor Value;
    const char16_t* Name;
};

// The order here is the order in which GetCursorValues reports the names. crSize is left out
// because it shares the value -22 with crSizeAll; -22 therefore reads back as "crSizeAll", and
// IdentToCursor accepts the other name separately.
constexpr TCursorName CursorNames[] = {
    {crDefault, u"crDefault"},   {crNone, u"crNone"},         {crArrow, u"crArrow"},
    {crCross, u"crCross"},       {crIBeam, u"crIBeam"},       {crSizeNESW, u"crSizeNESW"},
    {crSizeNS, u"crSizeNS"},     {crSizeNWSE, u"crSizeNWSE"}, {crSizeWE, u"crSizeWE"},
    {crUpArrow, u"crUpArrow"},   {crHourGlass, u"crHourGlass"}, {crDrag, u"crDrag"},
    {crNoDrop, u"crNoDrop"},     {crHSplit, u"crHSplit"},     {crVSplit, u"crVSplit"},
    {crMultiDrag, u"crMultiDrag"}, {crSQLWait, u"crSQLWait"}, {crNo, u"crNo"},
    {crAppStart, u"crAppStart"}, {crHelp, u"crHelp"},         {crHandPoint, u"crHandPoint"},
    {crSizeAll, u"crSizeAll"},
};

// Function-local statics are built on first use, so a cursor can be registered even from a static
// initialiser elsewhere. Hold this mutex around any use of Registry().
std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
std::map<TCursor, TCursorImage>& Registry() {
    static std::map<TCursor, TCursorImage> r;
    return r;
}

// ---- drawing the library's cursors ----

constexpr uint32_t Black = 0xFF000000;
constexpr uint32_t White = 0xFFFFFFFF;

struct TPainter {
    TCursorImage Image;
    explicit TPainter(int Size) {
        Image.Width = Image.Height = Size;
        Image.Pixels.assign(static_cast<size_t>(Size) * Size, 0);
    }
    // Unchecked access: the caller must know that the point lies in the image. Put is the clipping
    // variant.
    uint32_t& At(int X, int Y) { return Image.Pixels[static_cast<size_t>(Y) * Image.Width + X]; }
    bool Inside(int X, int Y) const { return X >= 0 && Y >= 0 && X < Image.Width && Y < Image.Height; }
    void Put(int X, int Y, uint32_t C) {
        if (Inside(X, Y)) At(X, Y) = C;
    }
    // Fills a polygon (even-odd rule at pixel centres) in white with a one-pixel black
    // rim, so the shape reads on light and dark backgrounds.
    void OutlinedPolygon(const std::vector<std::pair<double, double>>& P, int DX = 0, int DY = 0) {
        // Coverage goes into a mask of its own, because the rim test in the second pass needs to
        // know whether the neighbours belong to this shape, which the image's colours cannot tell
        // once something else has been drawn.
        std::vector<uint8_t> in(Image.Pixels.size(), 0);
        for (int y = 0; y < Image.Height; ++y)
            for (int x = 0; x < Image.Width; ++x) {
                const double px = x - DX + 0.5, py = y - DY + 0.5;
                bool inside = false;
                for (size_t i = 0, j = P.size() - 1; i < P.size(); j = i++) {
                    const auto [xi, yi] = P[i];
                    const auto [xj, yj] = P[j];
                    // An edge counts when its ends lie on different sides of the scan line, so yj
                    // - yi is never zero in the division. The one-sided comparison counts a vertex
                    // shared by two edges consistently, and horizontal edges drop out.
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
                }
                in[static_cast<size_t>(y) * Image.Width + x] = inside;
            }
        // Points outside the image count as unfilled, so a shape that touches the border still
        // gets a rim there, as the arrow does in column 0.
        auto filled = [&](int x, int y) { return Inside(x, y) && in[static_cast<size_t>(y) * Image.Width + x]; };
        for (int y = 0; y < Image.Height; ++y)
            for (int x = 0; x < Image.Width; ++x) {
                if (!filled(x, y)) continue;
                const bool edge = !filled(x - 1, y) || !filled(x + 1, y) || !filled(x, y - 1) || !filled(x, y + 1);
                At(x, y) = edge ? Black : White;
            }
    }
    // A small white box with a black frame and a black plus or minus sign.
    void SignBox(int X, int Y, int Size, bool Plus) {
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                const bool frame = x == 0 || y == 0 || x == Size - 1 || y == Size - 1;
                Put(X + x, Y + y, frame ? Black : White);
            }
        const int mid = Size / 2;
        // The strokes keep one white pixel between themselves and the frame: for Size 9 they cover
        // 2 to 6 around mid 4, with the frame at 0 and 8.
        for (int i = 2; i < Size - 2; ++i) {
            Put(X + i, Y + mid, Black);
            if (Plus) Put(X + mid, Y + i, Black);
        }
    }
};

// The usual pointer: tip at (0, 0), pointing up and to the left.
const std::vector<std::pair<double, double>> ArrowShape = {
    {0, 0}, {0, 17}, {4.5, 13}, {7.5, 19.5}, {10, 18.5}, {7, 12}, {12.5, 12}};

TCursorImage RightArrow() {
    // Mirrored, so that it points up and to the right (the selection margin's cursor).
    TPainter p(32);
    std::vector<std::pair<double, double>> shape;
    // Mirroring about 13 keeps the shape at positive x: the tip lands on 13 and the far barb on 13
    // - 12.5 = 0.5. The reversed winding does not matter to the even-odd rule.
    for (auto [x, y] : ArrowShape) shape.push_back({13 - x, y});
    p.OutlinedPolygon(shape);
    // The tip at x = 13 is the right edge of pixel 12, so column 12 holds the topmost filled
    // pixel.
    p.Image.HotX = 12;
    p.Image.HotY = 0;
    return p.Image;
}

enum TArrowSign { asBoxedPlus, asBoxedMinus, asCopyPlus };

TCursorImage ArrowWithSign(TArrowSign Sign) {
    TPainter p(32);
    p.OutlinedPolygon(ArrowShape);
    if (Sign == asCopyPlus) {
        // A bold plus on a white disc-like square, the usual "copy" hint beside a drag arrow.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) p.Put(13 + x, 19 + y, White);
        // Each pass draws a three-pixel-thick slice of both bars. They run from 1 to 7 in the 9 x
        // 9 square, which leaves a white margin of one pixel around the plus.
        for (int i = 1; i < 8; ++i)
            for (int w = 3; w <= 5; ++w) {
                p.Put(13 + i, 19 + w, Black);
                p.Put(13 + w, 19 + i, Black);
            }
    } else {
        p.SignBox(12, 17, 9, Sign == asBoxedPlus);
    }
    return p.Image;
}

}  // namespace

void RegisterCursor(TCursor Id, const TCursorImage& Image) {
    if (Id <= 0) throw EInvalidArgument(u"Stock cursors cannot be replaced");
    // Empty() is tested first, so that negative sizes never reach the conversion to size_t. The
    // pixel count must match exactly, since readers index by Y * Width + X.
    if (Image.Empty() || Image.Pixels.size() != static_cast<size_t>(Image.Width) * Image.Height)
        throw EInvalidArgument(u"Invalid cursor image");
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry()[Id] = Image;
}

bool CursorExists(TCursor Id) {
    // Stock numbers are judged by range alone, from crSizeAll (-22) up to 0, without touching the
    // registry.
    if (Id <= 0) return Id >= crSizeAll;
    std::lock_guard<std::mutex> lock(RegistryLock());
    return Registry().count(Id) != 0;
}

TCursorImage RegisteredCursorImage(TCursor Id) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto it = Registry().find(Id);
    // The copy is made while the lock is still held, so a later replacement of the same number
    // does not affect it.
    return it == Registry().end() ? TCursorImage{} : it->second;
}

TCursorImage LoadCursorResource(StringView Name) {
    if (Name == u"KSRIGHTARROW") return RightArrow();
    if (Name == u"KMEMODRAGCOPY") return ArrowWithSign(asCopyPlus);
    if (Name == u"KSEXPANDCURSOR") return ArrowWithSign(asBoxedPlus);
    if (Name == u"KSCOLLAPSECURSOR") return ArrowWithSign(asBoxedMinus);
    throw EInvalidArgument(u"Unknown cursor resource " + String(Name));
}

// Ident is left untouched when the number has no name; CursorToString then falls back to decimal.
bool CursorToIdent(TCursor Cursor, String& Ident) {
    for (const auto& c : CursorNames)
        if (c.Value == Cursor) {
            Ident = c.Name;
            return true;
        }
    return false;
}

bool IdentToCursor(StringView Ident, TCursor& Cursor) {
    for (const auto& c : CursorNames)
        if (SameText(Ident, c.Name)) {
            Cursor = c.Value;
            return true;
        }
    if (SameText(Ident, u"crSize")) {
        Cursor = crSize;
        return true;
    }
    return false;
}

String CursorToString(TCursor Cursor) {
    String s;
    if (CursorToIdent(Cursor, s)) return s;
    return IntToStr(Cursor);
}

TCursor StringToCursor(StringView Text) {
    TCursor c;
    // Names are tried before numbers, and c is read only after a match, since a failed lookup
    // leaves it unset.
    if (IdentToCursor(Text, c)) return c;
    const int32_t v = StrToInt(Text);
    // The range is checked before narrowing: 40000 fits an int32_t, but as a TCursor it would turn
    // into -25536, a different cursor.
    if (v < INT16_MIN || v > INT16_MAX) throw EConvertError(FormatMsg(rtlmsg::InvalidInteger, {String(Text)}));
    return static_cast<TCursor>(v);
}

void GetCursorValues(const std::function<void(const String& Name)>& Proc) {
    for (const auto& c : CursorNames) Proc(c.Name);
}

}  // namespace kesto
