// The drawing primitives the painter shares with the layout: PutText and WavyLine on a
// real bitmap canvas.
#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "support/format/Formatter.h"

using namespace kesto;

namespace {

struct Surface {
    TBitmap Bmp;
    TCanvas* C;
    Surface() {
        Bmp.SetSize(400, 40);
        C = Bmp.Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(TRect{0, 0, 400, 40});
        C->Font()->SetName(u"Liberation Sans");
        C->Font()->SetHeight(-14);
        C->Pen()->SetColor(clBlack);
    }
    bool Ink(int32_t X, int32_t Y) { return (C->Pixels(X, Y) & 0xFFFFFF) != 0xFFFFFF; }
};

}  // namespace

TEST(PutText, AdvancesByTheMeasuredWidthInPieces) {
    Surface S;
    const String t = u"Pieces of text, measured and drawn alike";
    const int32_t n = int32_t(t.size());
    TPoint Pt{10, 5};
    PutText(S.C, Pt, t.c_str(), n, 3, 10000, false, 0, false);
    EXPECT_EQ(Pt.X, 10 + GetTextWidth(S.C, t.c_str(), n, 4096));
    EXPECT_EQ(Pt.Y, 5);
    EXPECT_EQ(S.C->TextAlign() & TA_UPDATECP, 0u);  // the alignment is restored

    // Far to the left only measuring advances the point.
    TPoint Far{-100000, 5};
    PutText(S.C, Far, t.c_str(), n, 4, 10000, false, 0, false);
    EXPECT_EQ(Far.X, -100000 + GetTextWidth(S.C, t.c_str(), n, 4096));

    // The right limit stops drawing after the piece that reaches it.
    TPoint Cut{10, 5};
    PutText(S.C, Cut, t.c_str(), n, 2, 30, false, 0, false);
    EXPECT_GE(Cut.X, 30);
    EXPECT_LT(Cut.X, 10 + GetTextWidth(S.C, t.c_str(), n, 4096));

    // Upper case: a..z only.
    const String mixed = u"abc\u00e9xyz";
    TPoint U{0, 5}, R{0, 5};
    const String upper = u"ABC\u00e9XYZ";
    PutText(S.C, U, mixed.c_str(), 7, 100, 10000, false, 0, true);
    PutText(S.C, R, upper.c_str(), 7, 100, 10000, false, 0, false);
    EXPECT_EQ(U.X, R.X);
}

TEST(PutText, ShownSpacesAreDotsWithTheirExtra) {
    Surface S;
    const String t = u"a b  c";
    TPoint Pt{0, 5};
    PutText(S.C, Pt, t.c_str(), 6, 100, 10000, true, 3, false);
    const Char dot = 0x00B7;
    const int32_t expect = GetTextWidth(S.C, u"abc", 3, 100) + 3 * (GetTextWidth(S.C, &dot, 1, 1) + 3);
    EXPECT_EQ(Pt.X, expect);
}

TEST(WavyLine, ZigZagsBetweenTheBaseAndTheAmplitude) {
    Surface S;
    WavyLine(S.C, 10, 31, 20, 3);
    // Valleys at 10, 16, 22, 28 (y 23), peaks at 13, 19, 25 (y 20); the last stroke is cut at 31.
    for (int32_t x : {10, 16, 22, 28}) EXPECT_TRUE(S.Ink(x, 23)) << x;
    for (int32_t x : {13, 19, 25}) EXPECT_TRUE(S.Ink(x, 20)) << x;
    EXPECT_FALSE(S.Ink(13, 23));
    EXPECT_FALSE(S.Ink(33, 20));
    EXPECT_FALSE(S.Ink(33, 23));
    // No amplitude: a straight line, not an endless loop; huge ends are clamped.
    WavyLine(S.C, 0, 50, 5, 0);
    EXPECT_TRUE(S.Ink(25, 5));
    WavyLine(S.C, INT32_MIN, INT32_MAX, 30, 2);
    EXPECT_TRUE(S.Ink(0, 30) || S.Ink(0, 32) || S.Ink(1, 31));
}
