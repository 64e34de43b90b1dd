// The library's own bitmaps, drawn pixel by pixel so that they look the same everywhere.
#include "platform/graphics/Bitmap.h"

namespace kesto {

namespace {

// Digits 0-9 in a 3 x 5 pixel font, one row of three bits per line (bit 2 = left column).
constexpr uint8_t Digits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void DrawBookmarkIcons(TBitmap* B) {
    constexpr int Cell = 10;
    B->SetPixelFormat(pf24bit);
    B->SetSize(Cell * 10, Cell);
    for (int i = 0; i < 10; ++i)
        for (int y = 0; y < Cell; ++y)
            for (int x = 0; x < Cell; ++x) {
                // A disc of radius 4.5 around the cell's centre, with a one-pixel rim.
                const double dx = x + 0.5 - Cell / 2.0, dy = y + 0.5 - Cell / 2.0;
                const double d2 = dx * dx + dy * dy;
                TColor c = clWhite;
                if (d2 <= 4.6 * 4.6) c = d2 > 3.6 * 3.6 ? clBlack : clYellow;
                const int gx = x - 3, gy = y - 2;
                if (gx >= 0 && gx < 3 && gy >= 0 && gy < 5 && (Digits[i][gy] >> (2 - gx) & 1)) c = clBlack;
                B->SetPixel(i * Cell + x, y, c);
            }
}

}  // namespace

void LoadBitmapResource(TBitmap* Bitmap, StringView Name) {
    if (!Bitmap) throw EInvalidArgument(u"No bitmap");
    if (Name == u"KG_BOOKMARKICONS1") {
        DrawBookmarkIcons(Bitmap);
        return;
    }
    throw EInvalidArgument(u"Unknown bitmap resource " + String(Name));
}

}  // namespace kesto
