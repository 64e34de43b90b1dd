// Drawing into a TBitmap: text at the current position, pieces, justification, opaque and
// clipped output, inversion, dashed lines and raster modes, checked on positions and pixels.
#include <gtest/gtest.h>

#include <set>

#include "GraphicsTestSupport.h"

namespace kesto {
namespace {

// Draws text, lines, shapes and pictures into a white bitmap and checks the pen position and the
// resulting pixels. Text is checked by counting dark pixels in an area or by comparing the whole
// buffer with a second bitmap drawn another way, so no glyph shape is written into the tests. Dark
// wants all three channels below 128 and refuses negative colours, so the -1 of a read outside the
// bitmap counts as not dark. SetUp starts with black text and a clear brush; a test that needs a
// background sets a brush colour, which makes the brush solid.
bool Dark(TColor C) { return C >= 0 && GetRValue(C) < 128 && GetGValue(C) < 128 && GetBValue(C) < 128; }

class CanvasDraw : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeWhite(fBmp, 420, 80);
        C = fBmp.Canvas();
        C->Font()->SetName(u"Arial");
        C->Font()->SetHeight(-16);
        C->Font()->SetColor(clBlack);
        // With a solid brush text would paint its cell as well; a clear one leaves just the
        // glyphs.
        C->Brush()->SetStyle(bsClear);
    }
    // The columns in [X0, X1) of rows [Y0, Y1) that hold dark pixels.
    int DarkCount(int X0, int X1, int Y0, int Y1) {
        // The result is a number of pixels: a column with three dark rows adds 3. Areas that reach
        // past the bitmap are allowed and add nothing there.
        int n = 0;
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x) n += Dark(fBmp.Pixel(x, y));
        return n;
    }
    TBitmap fBmp;
    // Comes from fBmp. Tests call MakeWhite on fBmp again and go on using C, so resizing the
    // bitmap must keep the same canvas object.
    TCanvas* C = nullptr;
};

TEST_F(CanvasDraw, UpdateCurrentPositionAdvancesByTheMeasuredWidth) {
    const String text = u"Kerning off: AVAV To Ty";
    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(10, 40);
    ASSERT_TRUE(ExtTextOutW(C, 0, 0, 0, nullptr, text.data(), static_cast<int>(text.size()), nullptr));
    // The text has pairs such as AV and To that kerning would pull together, so drawing and
    // measuring must treat them alike.
    const int w = C->TextWidth(text);
    EXPECT_EQ(C->PenPos(), (TPoint{10 + w, 40}));
    TTextMetric tm;
    ASSERT_TRUE(C->GetTextMetrics(tm));
    EXPECT_GT(DarkCount(10, 10 + w, 40 - tm.tmAscent, 40 + tm.tmDescent), 50);
    EXPECT_EQ(DarkCount(0, 10, 0, 80), 0);
    // Two columns past the measured width are left unchecked, because the edge of the last glyph
    // may reach beyond its advance.
    EXPECT_EQ(DarkCount(10 + w + 2, 420, 0, 80), 0);
    // The arguments are ignored while the current position is used.
    C->ExtTextOut(300, 5, 0, nullptr, u"x", 1);
    EXPECT_EQ(C->PenPos().X, 10 + w + C->TextWidth(u"x"));
}

TEST_F(CanvasDraw, PiecesDrawTheSamePixelsAsTheWholeRun) {
    const String text = u"Widths add up, piece by piece: fi ffl WAVE.";
    TBitmap whole;
    test::MakeWhite(whole, 420, 80);
    whole.Canvas()->Font()->Assign(C->Font());
    whole.Canvas()->Brush()->SetStyle(bsClear);
    whole.Canvas()->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    whole.Canvas()->MoveTo(5, 30);
    whole.Canvas()->ExtTextOut(0, 0, 0, nullptr, text.data(), static_cast<int>(text.size()));

    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(5, 30);
    int measured = 0;
    // 43 characters make 14 pieces of three and one of a single character. The cuts fall inside
    // ffl (" ff", "l W") and between W and A, so a ligature or kerning applied in the whole run
    // would move its pixels away from the pieces.
    for (size_t start = 0; start < text.size(); start += 3) {
        const int n = static_cast<int>(std::min<size_t>(3, text.size() - start));
        C->ExtTextOut(0, 0, 0, nullptr, text.data() + start, n);
        TSize piece;
        ASSERT_TRUE(C->GetTextExtentPoint32(text.data() + start, n, piece));
        measured += piece.cx;
        EXPECT_EQ(C->PenPos().X, 5 + measured);
    }
    EXPECT_EQ(measured, C->TextWidth(text));
    EXPECT_EQ(whole.Canvas()->PenPos(), C->PenPos());
    EXPECT_EQ(whole.ScanPixels(), fBmp.ScanPixels());
}

TEST_F(CanvasDraw, JustificationSpreadsTheRemainderAcrossCalls) {
    // 10 pixels over 3 breaks: 3 each, and the remainder 1 grows an error term that starts
    // at 1 div 2 = 0 and hands out one pixel when it reaches the break count.
    const String pieces[] = {u"aa ", u"bb ", u"cc ", u"dd"};
    // The three breaks are the spaces that end the first three pieces, so they are spread over
    // three calls and the error term has to live in the canvas between them.
    const int extra = 10, breaks = 3;
    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(20, 40);
    ASSERT_TRUE(SetTextJustification(C, extra, breaks));
    std::vector<int> expected;
    // acc runs 0, 1, 2, 3 and drops back to 0 at the third break, so the gaps are 3, 3 and 4
    // pixels, 10 in all.
    int x = 20, acc = (extra % breaks) / 2;
    for (const String& p : pieces) {
        C->ExtTextOut(0, 0, 0, nullptr, p.data(), static_cast<int>(p.size()));
        // TextWidth reports the plain width even while justification is set, so the share of the
        // break is added separately.
        x += C->TextWidth(p);
        if (p.back() == u' ') {
            x += extra / breaks;
            acc += extra % breaks;
            if (acc >= breaks) {
                ++x;
                acc -= breaks;
            }
        }
        expected.push_back(x);
        EXPECT_EQ(C->PenPos().X, x) << "after \"" << StringToUtf8(p) << "\"";
    }
    EXPECT_EQ(expected.back(), 20 + C->TextWidth(u"aa bb cc dd") + extra);

    // The glyphs stand where the rule puts them: drawing each piece at its x without
    // justification gives the same picture.
    TBitmap ref;
    test::MakeWhite(ref, 420, 80);
    TCanvas* r = ref.Canvas();
    r->Font()->Assign(C->Font());
    r->Brush()->SetStyle(bsClear);
    r->SetTextAlign(TA_BASELINE);
    int px = 20;
    for (size_t i = 0; i < 4; ++i) {
        r->TextOut(px, 40, pieces[i]);
        px = expected[i];
    }
    EXPECT_EQ(ref.ScanPixels(), fBmp.ScanPixels());

    // Switching it off restores plain advances.
    SetTextJustification(C, 0, 0);
    C->MoveTo(0, 70);
    C->ExtTextOut(0, 0, 0, nullptr, u"a b", 3);
    EXPECT_EQ(C->PenPos().X, C->TextWidth(u"a b"));
}

TEST_F(CanvasDraw, OpaqueAndClippedOutput) {
    C->Brush()->SetColor(clYellow);  // makes the brush solid again
    const TRect box{50, 10, 90, 34};
    const String text = u"WWWWWWWWWW";
    C->SetTextAlign(TA_TOP);
    // ETO_OPAQUE fills the box with the brush colour and ETO_CLIPPED keeps the glyphs inside it.
    ASSERT_TRUE(C->ExtTextOut(40, 12, ETO_OPAQUE | ETO_CLIPPED, &box, text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(fBmp.Pixel(51, 11), clYellow);   // box background, above the glyphs
    EXPECT_EQ(fBmp.Pixel(88, 32), clYellow);
    EXPECT_EQ(fBmp.Pixel(49, 20), clWhite);    // left of the box: text clipped
    EXPECT_EQ(fBmp.Pixel(95, 20), clWhite);    // right of the box
    EXPECT_EQ(DarkCount(40, 50, 0, 80), 0);
    EXPECT_EQ(DarkCount(90, 420, 0, 80), 0);
    EXPECT_GT(DarkCount(50, 90, 10, 34), 20);

    // Opaque background mode without ETO_OPAQUE fills exactly the text cell.
    TTextMetric tm;
    C->GetTextMetrics(tm);
    const int w = C->TextWidth(u"ab");
    // The cell is w by tmHeight. Its last pixel is (200 + w - 1, 40 + tmHeight - 1), and the four
    // white pixels checked after it lie one step out on the left, right, top and bottom.
    C->ExtTextOut(200, 40, 0, nullptr, u"ab", 2);
    EXPECT_EQ(fBmp.Pixel(200, 40), clYellow);
    EXPECT_EQ(fBmp.Pixel(200 + w - 1, 40 + tm.tmHeight - 1), clYellow);
    EXPECT_EQ(fBmp.Pixel(199, 40), clWhite);
    EXPECT_EQ(fBmp.Pixel(200 + w, 40), clWhite);
    EXPECT_EQ(fBmp.Pixel(200, 39), clWhite);
    EXPECT_EQ(fBmp.Pixel(200, 40 + tm.tmHeight), clWhite);
    // A clear brush draws the text only.
    C->Brush()->SetStyle(bsClear);
    C->ExtTextOut(300, 40, 0, nullptr, u"ab", 2);
    EXPECT_EQ(fBmp.Pixel(300, 40), clWhite);
}

TEST_F(CanvasDraw, InvertRectNotsEveryPixel) {
    C->Brush()->SetColor(clRed);
    C->FillRect(TRect{10, 10, 30, 30});
    C->InvertRect(TRect{20, 20, 40, 40});
    EXPECT_EQ(fBmp.Pixel(15, 15), clRed);
    EXPECT_EQ(fBmp.Pixel(25, 25), clAqua);   // NOT red
    EXPECT_EQ(fBmp.Pixel(35, 35), clBlack);  // NOT white
    EXPECT_EQ(fBmp.Pixel(40, 40), clWhite);  // right and bottom are exclusive
    EXPECT_EQ(fBmp.Pixel(19, 25), clRed);
    C->InvertRect(TRect{20, 20, 40, 40});
    EXPECT_EQ(fBmp.Pixel(25, 25), clRed);
    EXPECT_EQ(fBmp.Pixel(35, 35), clWhite);
}

struct TDashCase {
    TPenStyle Style;
    const char* Pattern;  // one period: '#' drawn, '.' not drawn
};

class CanvasDashes : public CanvasDraw, public ::testing::WithParamInterface<TDashCase> {};

TEST_P(CanvasDashes, CosmeticPatternsHaveThePlatformsPeriods) {
    const TDashCase& c = GetParam();
    const std::string pattern = c.Pattern;
    // The loop below takes x modulo the string length, so a wrong length would shift the later
    // periods. The assertion ends the test before that.
    ASSERT_EQ(static_cast<int>(pattern.size()), PenStylePeriod(c.Style));
    C->Pen()->SetStyle(c.Style);
    C->Pen()->SetColor(clBlack);
    // The pattern starts at the first point of the line. For psDot, "###...", columns 0 to 2 are
    // drawn, 3 to 5 are not, and column 7 is 7 % 6 = 1, drawn.
    C->MoveTo(0, 50);
    C->LineTo(200, 50);
    for (int x = 0; x < 190; ++x)
        EXPECT_EQ(fBmp.Pixel(x, 50) == clBlack, pattern[static_cast<size_t>(x) % pattern.size()] == '#') << "x = " << x;
    EXPECT_EQ(fBmp.Pixel(5, 49), clWhite);
    EXPECT_EQ(fBmp.Pixel(5, 51), clWhite);
}

INSTANTIATE_TEST_SUITE_P(Styles, CanvasDashes,
                         ::testing::Values(TDashCase{psSolid, "#"}, TDashCase{psDash, "##################......"},
                                           TDashCase{psDot, "###..."},
                                           TDashCase{psDashDot, "#########......###......"},
                                           TDashCase{psDashDotDot, "#########...###...###..."}));

TEST_F(CanvasDraw, LinesLeaveOutTheirEndPointAndMoveThePen) {
    // The end point is left to the next segment, which starts there: (20, 5) stays white until the
    // second LineTo paints it. In a joined line the corner is not painted twice, which matters for
    // inverting modes.
    C->MoveTo(10, 5);
    C->LineTo(20, 5);
    EXPECT_EQ(fBmp.Pixel(10, 5), clBlack);
    EXPECT_EQ(fBmp.Pixel(19, 5), clBlack);
    EXPECT_EQ(fBmp.Pixel(20, 5), clWhite);
    EXPECT_EQ(C->PenPos(), (TPoint{20, 5}));
    C->LineTo(20, 15);
    EXPECT_EQ(fBmp.Pixel(20, 5), clBlack);
    EXPECT_EQ(fBmp.Pixel(20, 14), clBlack);
    EXPECT_EQ(fBmp.Pixel(20, 15), clWhite);
    // A clear pen draws nothing but still moves.
    C->Pen()->SetStyle(psClear);
    C->LineTo(40, 15);
    EXPECT_EQ(fBmp.Pixel(30, 15), clWhite);
    EXPECT_EQ(C->PenPos(), (TPoint{40, 15}));
}

TEST_F(CanvasDraw, RasterModesOfLinesAndRectangles) {
    C->Brush()->SetColor(RGB(0xF0, 0x0F, 0xFF));
    C->FillRect(TRect{0, 0, 100, 20});
    // Not-xor with black inverts; drawn twice it restores the picture (the preview's
    // erasable lines). With white it changes nothing.
    const TColor c = static_cast<TColor>(RGB(0xF0, 0x0F, 0xFF));
    // Not-xor gives ~(destination ^ pen). Black is 0, so F0 0F FF becomes 0F F0 00; white flips
    // the bits twice and leaves the destination.
    C->Pen()->SetMode(pmNotXor);
    C->Pen()->SetColor(clBlack);
    C->MoveTo(0, 10);
    C->LineTo(100, 10);
    EXPECT_EQ(fBmp.Pixel(50, 10), static_cast<TColor>(~c & 0xFFFFFF));
    C->MoveTo(0, 10);
    C->LineTo(100, 10);
    EXPECT_EQ(fBmp.Pixel(50, 10), c);
    C->Pen()->SetColor(clWhite);
    C->MoveTo(0, 11);
    C->LineTo(100, 11);
    EXPECT_EQ(fBmp.Pixel(50, 11), c);
    // Mask-pen mode: destination AND pen colour (the collapse handler's bars).
    EXPECT_EQ(SetROP2(C, R2_MASKPEN), R2_NOTXORPEN);
    // Channel by channel: F0 & 3C = 30, 0F & FF = 0F and FF & 0F = 0F. The value SetROP2 returned
    // is the mode set through the pen, so both calls change one setting.
    C->Pen()->SetColor(RGB(0x3C, 0xFF, 0x0F));
    C->MoveTo(0, 5);
    C->LineTo(100, 5);
    EXPECT_EQ(fBmp.Pixel(50, 5), static_cast<TColor>(RGB(0x30, 0x0F, 0x0F)));
    // Rectangles: outline in the pen over a brush fill, both through the raster mode.
    C->SetROP2(R2_COPYPEN);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clLime);
    C->Rectangle(10, 30, 20, 40);
    EXPECT_EQ(fBmp.Pixel(10, 30), clBlack);
    EXPECT_EQ(fBmp.Pixel(19, 39), clBlack);
    EXPECT_EQ(fBmp.Pixel(20, 39), clWhite);
    EXPECT_EQ(fBmp.Pixel(15, 35), clLime);
    C->SetROP2(R2_MASKPEN);
    C->Pen()->SetColor(clWhite);
    C->Brush()->SetColor(clRed);
    C->Rectangle(30, 30, 40, 40);
    EXPECT_EQ(fBmp.Pixel(35, 35), clRed);  // red AND white
    C->SetROP2(R2_COPYPEN);
    C->Brush()->SetColor(clBlue);
    C->Pen()->SetStyle(psClear);
    C->Rectangle(50, 30, 60, 40);  // without a pen one pixel less each way
    EXPECT_EQ(fBmp.Pixel(58, 38), clBlue);
    EXPECT_EQ(fBmp.Pixel(59, 38), clWhite);
    EXPECT_EQ(fBmp.Pixel(58, 39), clWhite);
}

TEST_F(CanvasDraw, ShapesFramesAndTextInRectangles) {
    C->Brush()->SetColor(clNavy);
    // FrameRect draws a one-pixel border in the brush colour: the pen is black here, the frame
    // navy.
    C->FrameRect(TRect{10, 10, 20, 20});
    EXPECT_EQ(fBmp.Pixel(10, 10), clNavy);
    EXPECT_EQ(fBmp.Pixel(19, 19), clNavy);
    EXPECT_EQ(fBmp.Pixel(15, 19), clNavy);
    EXPECT_EQ(fBmp.Pixel(15, 15), clWhite);
    EXPECT_EQ(fBmp.Pixel(20, 15), clWhite);
    C->Brush()->SetColor(clLime);
    C->Pen()->SetColor(clBlack);
    C->Ellipse(30, 10, 50, 30);
    EXPECT_EQ(fBmp.Pixel(40, 20), clLime);
    EXPECT_EQ(fBmp.Pixel(31, 11), clWhite);  // outside the ellipse
    EXPECT_EQ(fBmp.Pixel(40, 10), clBlack);  // its outline
    const TPoint zig[] = {{60, 10}, {70, 20}, {80, 10}};
    C->MoveTo(1, 2);
    Polyline(C, zig, 3);
    EXPECT_EQ(C->PenPos(), (TPoint{1, 2}));  // a polyline leaves the position alone
    EXPECT_EQ(fBmp.Pixel(65, 15), clBlack);
    EXPECT_EQ(fBmp.Pixel(75, 15), clBlack);
    const TPoint triangle[] = {{90, 10}, {110, 10}, {100, 30}};
    C->Brush()->SetColor(clRed);
    // The outline closes itself from the last point to the first. At row 28 the triangle spans
    // about columns 99 to 101, so (91, 28) is outside, though inside the bounding box.
    C->Polygon(triangle, 3);
    EXPECT_EQ(fBmp.Pixel(100, 15), clRed);
    EXPECT_EQ(fBmp.Pixel(91, 28), clWhite);
    // The black pen mode paints the inside black too, as it does for every filled shape.
    C->Pen()->SetMode(pmBlack);
    C->Polygon(triangle, 3);
    EXPECT_EQ(fBmp.Pixel(100, 15), clBlack);
    C->Ellipse(30, 10, 50, 30);
    EXPECT_EQ(fBmp.Pixel(40, 20), clBlack);
    C->Pen()->SetMode(pmCopy);
    // TextRect: opaque inside the rectangle, nothing outside it.
    C->Brush()->SetColor(clYellow);
    C->SetTextAlign(TA_TOP);
    // The text starts ten pixels left of the rectangle and eight wide letters carry it past the
    // right edge, so both sides need clipping.
    C->TextRect(TRect{130, 10, 160, 40}, 120, 12, u"MMMMMMMM");
    EXPECT_EQ(fBmp.Pixel(131, 38), clYellow);
    EXPECT_EQ(DarkCount(112, 130, 0, 80), 0);
    EXPECT_EQ(DarkCount(160, 420, 0, 80), 0);
    EXPECT_GT(DarkCount(130, 160, 10, 40), 10);
    // Drawing a picture, stretched.
    TBitmap pic;
    test::MakeWhite(pic, 2, 2);
    pic.SetPixel(0, 0, clRed);
    // A source pixel becomes a 10 by 10 block: red ends at (209, 19) and the white of pixel (1, 1)
    // starts at (210, 20), without blending.
    C->StretchDraw(TRect{200, 10, 220, 30}, &pic);
    EXPECT_EQ(fBmp.Pixel(209, 19), clRed);
    EXPECT_EQ(fBmp.Pixel(210, 20), clWhite);
    C->Draw(230, 10, &pic);
    EXPECT_EQ(fBmp.Pixel(230, 10), clRed);
    EXPECT_EQ(fBmp.Pixel(231, 10), clWhite);
}

TEST_F(CanvasDraw, AlignmentReferencePoints) {
    TTextMetric tm;
    C->GetTextMetrics(tm);
    // Centring halves w as an integer: a width of 17 would put the cell 8 columns left of 100, at
    // 92.
    const int w = C->TextWidth(u"Ab");
    // An alignment and the corner where the text cell must then start, for the reference point
    // (100, 30).
    struct TCase {
        uint32_t Align;
        int CellLeft, CellTop;
    } cases[] = {
        {TA_LEFT | TA_TOP, 100, 30},
        {TA_RIGHT | TA_TOP, 100 - w, 30},
        {TA_CENTER | TA_TOP, 100 - w / 2, 30},
        {TA_LEFT | TA_BASELINE, 100, 30 - tm.tmAscent},
        {TA_LEFT | TA_BOTTOM, 100, 30 - tm.tmHeight},
    };
    for (const auto& c : cases) {
        test::MakeWhite(fBmp, 420, 80);
        // The solid red background makes the cell itself visible, so its left and top edges can be
        // found without looking at glyphs.
        C->Brush()->SetColor(clRed);
        C->SetTextAlign(c.Align);
        C->ExtTextOut(100, 30, 0, nullptr, u"Ab", 2);
        EXPECT_EQ(fBmp.Pixel(c.CellLeft, c.CellTop), clRed) << c.Align;
        EXPECT_EQ(fBmp.Pixel(c.CellLeft - 1, c.CellTop), clWhite) << c.Align;
        EXPECT_EQ(fBmp.Pixel(c.CellLeft, c.CellTop - 1), clWhite) << c.Align;
    }
    // With the current position, right alignment moves it to the left end of the text.
    C->SetTextAlign(TA_RIGHT | TA_UPDATECP);
    C->MoveTo(200, 30);
    C->ExtTextOut(0, 0, 0, nullptr, u"Ab", 2);
    EXPECT_EQ(C->PenPos().X, 200 - w);
}

TEST_F(CanvasDraw, NonAntialiasedQualityDrawsOnlyFullPixels) {
    auto colours = [&] {
        std::set<TColor> seen;
        for (TColor c : fBmp.ScanPixels()) seen.insert(c & 0xFFFFFF);
        return seen.size();
    };
    C->Font()->SetHeight(-24);
    C->TextOut(5, 5, u"Smooth edges");
    // Smoothed edges add shades between black and white, hence more than two colours. The bitmap
    // is wiped afterwards, or these shades would be counted with the hard text.
    EXPECT_GT(colours(), 2u);
    test::MakeWhite(fBmp, 420, 80);
    C->Font()->SetQuality(fqNonAntialiased);
    C->TextOut(5, 5, u"Hard edges");
    EXPECT_EQ(colours(), 2u);
}

TEST_F(CanvasDraw, AdvanceArrayPlacesEachCharacter) {
    const int dx[] = {30, 30, 30};
    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(10, 40);
    // The array replaces the font's advances: the glyphs start at 10, 40 and 70, and the pen ends
    // at 10 + 3 * 30 = 100.
    C->ExtTextOut(0, 0, 0, nullptr, u"lll", 3, dx);
    EXPECT_EQ(C->PenPos().X, 100);
    for (int k = 0; k < 3; ++k) EXPECT_GT(DarkCount(10 + 30 * k, 10 + 30 * k + 6, 20, 45), 0) << k;
    EXPECT_EQ(DarkCount(20, 38, 20, 45), 0);
}

TEST_F(CanvasDraw, LongRunsScrolledFarLeftDrawTheirVisibleEnd) {
    String text;
    for (int i = 0; i < 400; ++i) text += u"Scrolled text ";
    const int w = C->TextWidth(text);
    ASSERT_GT(w, 20000);
    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(300 - w, 40);
    C->ExtTextOut(0, 0, 0, nullptr, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(C->PenPos().X, 300);
    // The same tail drawn on its own lands on the same pixels.
    const String tail = text.substr(text.size() - 56);
    TBitmap ref;
    test::MakeWhite(ref, 420, 80);
    ref.Canvas()->Font()->Assign(C->Font());
    ref.Canvas()->Brush()->SetStyle(bsClear);
    ref.Canvas()->SetTextAlign(TA_BASELINE);
    // 56 characters are four whole repeats. They must be wider than 300 pixels, or the reference
    // would lack text that the long run shows at the left edge.
    ref.Canvas()->TextOut(300 - C->TextWidth(tail), 40, tail);
    EXPECT_EQ(ref.ScanPixels(), fBmp.ScanPixels());
}

// A picture of the cases above for a person to look at; it is not compared.
TEST_F(CanvasDraw, WritesAPictureOfTheCases) {
    test::MakeWhite(fBmp, 420, 150);
    C->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    C->MoveTo(10, 22);
    C->ExtTextOut(0, 0, 0, nullptr, u"Plain text at the current position", 34);
    C->MoveTo(10, 44);
    const String pieces[] = {u"The same ", u"text ", u"in ", u"pieces"};
    for (const auto& p : pieces) C->ExtTextOut(0, 0, 0, nullptr, p.data(), static_cast<int>(p.size()));
    C->MoveTo(10, 66);
    const String just = u"Justified over the whole width";
    // The sentence has four spaces, and the extra fills it up to 400 pixels, so it ends at column
    // 410 like the lines below.
    SetTextJustification(C, 400 - C->TextWidth(just), 4);
    C->ExtTextOut(0, 0, 0, nullptr, just.data(), static_cast<int>(just.size()));
    // Justification stays set until it is cleared, so without this the next text would be
    // stretched too.
    SetTextJustification(C, 0, 0);
    C->SetTextAlign(TA_TOP);
    C->Brush()->SetColor(clYellow);
    const TRect box{10, 74, 150, 94};
    C->ExtTextOut(10, 76, ETO_OPAQUE | ETO_CLIPPED, &box, u"Opaque and clipped output", 25);
    C->Brush()->SetColor(clRed);
    C->FillRect(TRect{170, 74, 230, 94});
    C->InvertRect(TRect{200, 80, 260, 100});
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
    for (int i = 0; i < 5; ++i) {
        C->Pen()->SetStyle(styles[i]);
        C->MoveTo(10, 110 + i * 8);
        C->LineTo(410, 110 + i * 8);
    }
    const std::string path = test::OutputDir() + "/graphics_canvas.png";
    fBmp.SaveToFile(Utf8ToString(path));
    TBitmap back;
    back.LoadFromFile(Utf8ToString(path));
    EXPECT_EQ(back.Width(), 420);
    EXPECT_EQ(back.ScanPixels(), fBmp.ScanPixels());
}

}  // namespace
}  // namespace kesto
