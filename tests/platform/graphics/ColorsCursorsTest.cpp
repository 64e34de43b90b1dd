// Colour values and names, system colours from the palette, cursor numbers and the
// library's own cursor and bitmap resources.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "GraphicsTestSupport.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"

namespace kesto {
namespace {

TEST(Colors, ValuesNamesAndConversions) {
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_EQ(clDefault, 0x20000000);
    EXPECT_EQ(clSkyBlue, 0xF0CAA6);
    // System colours hold 0xFF in the top byte and an index below it, so they are negative as
    // signed TColor values. The cast allows a comparison with the unsigned literal; clWindow,
    // 0xFF000005, is below zero for the same reason.
    EXPECT_EQ(static_cast<uint32_t>(clInfoBk), 0xFF000018u);
    EXPECT_LT(clWindow, 0);
    // Red sits in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x030201. This is also why the plain
    // number 255 reads as clRed further down.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
    struct TCase {
        TColor Value;
        const char* Text;
    } cases[] = {{clRed, "clRed"},         {clLtGray, "clSilver"},       {clWindowText, "clWindowText"},
                 {clNone, "clNone"},       {clHighlight, "clHighlight"}, {0x00D7DD99, "$00D7DD99"},
                 {clMoneyGreen, "clMoneyGreen"}};
    for (const auto& c : cases) {
        EXPECT_EQ(StringToUtf8(ColorToString(c.Value)), c.Text);
        // A colour with two names is written under one of them, clLtGray as clSilver. Reading that
        // text back can only give clSilver, so that is the value expected for this case.
        EXPECT_EQ(StringToColor(Utf8ToString(c.Text)), c.Value == clLtGray ? clSilver : c.Value) << c.Text;
    }
    EXPECT_EQ(StringToColor(u"clDkGray"), clGray);
    EXPECT_EQ(StringToColor(u"$FF000005"), clWindow);
    // The same 32 bits as $FF000005 above, taken as a signed number: 0xFF000005 - 0x100000000 =
    // -16777211.
    EXPECT_EQ(StringToColor(u"-16777211"), clWindow);
    EXPECT_EQ(StringToColor(u"255"), clRed);
    EXPECT_THROW(StringToColor(u"clNoSuchColour"), EConvertError);
    // Eleven hex digits do not fit in 32 bits; the text is refused rather than cut to its low
    // digits.
    EXPECT_THROW(StringToColor(u"$12345678901"), EConvertError);
}

TEST(Colors, SystemColoursComeFromTheQtPalette) {
    qt::EnsureApplication();
    const QPalette p = QGuiApplication::palette();
    // Packs red into the low byte, as TColor has it. QColor::rgb() puts red above green and blue,
    // so its value could not be compared directly.
    auto rgb = [](const QColor& c) { return static_cast<TColor>(RGB(c.red(), c.green(), c.blue())); };
    EXPECT_EQ(ColorToRGB(clWindow), rgb(p.color(QPalette::Active, QPalette::Base)));
    EXPECT_EQ(ColorToRGB(clWindowText), rgb(p.color(QPalette::Active, QPalette::Text)));
    EXPECT_EQ(ColorToRGB(clHighlight), rgb(p.color(QPalette::Active, QPalette::Highlight)));
    EXPECT_EQ(ColorToRGB(clHighlightText), rgb(p.color(QPalette::Active, QPalette::HighlightedText)));
    EXPECT_EQ(ColorToRGB(clBtnFace), rgb(p.color(QPalette::Active, QPalette::Button)));
    EXPECT_EQ(ColorToRGB(clInfoBk), rgb(p.color(QPalette::Active, QPalette::ToolTipBase)));
    // Grey text comes from the palette's Disabled group, unlike the colours above, which are read
    // from Active.
    EXPECT_EQ(ColorToRGB(clGrayText), rgb(p.color(QPalette::Disabled, QPalette::Text)));
    // Plain values, clNone and clDefault pass unchanged.
    EXPECT_EQ(ColorToRGB(clSkyBlue), clSkyBlue);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clDefault), clDefault);
    // An override wins over the palette until ResetSysColors is called. ColorToRGB takes only the
    // colour, so the override is shared state and has to be cleared before palette values are
    // expected again.
    SetSysColor(COLOR_WINDOW, RGB(1, 2, 3));
    EXPECT_EQ(ColorToRGB(clWindow), static_cast<TColor>(RGB(1, 2, 3)));
    ResetSysColors();
    EXPECT_EQ(ColorToRGB(clWindow), rgb(p.color(QPalette::Active, QPalette::Base)));
    // A drawn system colour is the resolved one.
    TBitmap b;
    test::MakeWhite(b, 4, 4);
    b.Canvas()->Brush()->SetColor(clHighlight);
    b.Canvas()->FillRect(TRect{0, 0, 4, 4});
    EXPECT_EQ(b.Pixel(1, 1), ColorToRGB(clHighlight));
}

TEST(Cursors, NumbersNamesAndRegistry) {
    EXPECT_EQ(crHandPoint, -21);
    EXPECT_EQ(crSizeAll, -22);
    EXPECT_EQ(StringToUtf8(CursorToString(crIBeam)), "crIBeam");
    EXPECT_EQ(StringToCursor(u"crHandPoint"), crHandPoint);
    EXPECT_EQ(StringToCursor(u"crSize"), crSizeAll);
    EXPECT_EQ(StringToCursor(u"5"), 5);
    EXPECT_EQ(StringToUtf8(CursorToString(7)), "7");
    EXPECT_THROW(StringToCursor(u"crNothing"), EConvertError);
    EXPECT_THROW(StringToCursor(u"40000"), EConvertError);
    std::vector<String> names;
    GetCursorValues([&](const String& n) { names.push_back(n); });
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(StringToUtf8(names.front()), "crDefault");
    EXPECT_EQ(StringToUtf8(names.back()), "crSizeAll");
    for (const auto& n : names) EXPECT_TRUE(CursorExists(StringToCursor(n))) << StringToUtf8(n);

    EXPECT_FALSE(CursorExists(1));
    EXPECT_THROW(RegisterCursor(crArrow, LoadCursorResource(u"KSRIGHTARROW")), EInvalidArgument);
    EXPECT_THROW(RegisterCursor(3, TCursorImage{}), EInvalidArgument);
    RegisterCursor(1, LoadCursorResource(u"KSRIGHTARROW"));
    EXPECT_TRUE(CursorExists(1));
    qt::EnsureApplication();
    // A registered cursor becomes a bitmap cursor that keeps the resource's hot spot. The built-in
    // numbers checked below map to Qt's own shapes, and an unknown number, 99, falls back to the
    // arrow without an error.
    const QCursor q = qt::ToQCursor(1);
    EXPECT_EQ(q.shape(), Qt::BitmapCursor);
    EXPECT_EQ(q.hotSpot(), QPoint(12, 0));
    EXPECT_EQ(qt::ToQCursor(crIBeam).shape(), Qt::IBeamCursor);
    EXPECT_EQ(qt::ToQCursor(crHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(qt::ToQCursor(99).shape(), Qt::ArrowCursor);
}

TEST(Resources, CursorsAreDrawnAndDistinct) {
    const char16_t* names[] = {u"KSRIGHTARROW", u"KMEMODRAGCOPY", u"KSEXPANDCURSOR", u"KSCOLLAPSECURSOR"};
    std::vector<std::vector<uint32_t>> seen;
    for (const char16_t* n : names) {
        const TCursorImage c = LoadCursorResource(n);
        ASSERT_EQ(c.Width, 32);
        // The size is asserted because the pixels are then indexed row by row: the right arrow's
        // hot spot (12, 0) is element 0 * 32 + 12 = 12.
        ASSERT_EQ(c.Pixels.size(), 32u * 32u);
        // The hot spot is on the outline, and the picture has black and white parts.
        EXPECT_EQ(c.Pixels[static_cast<size_t>(c.HotY) * 32 + c.HotX], 0xFF000000u) << StringToUtf8(n);
        EXPECT_NE(std::count(c.Pixels.begin(), c.Pixels.end(), 0xFFFFFFFFu), 0);
        EXPECT_NE(std::count(c.Pixels.begin(), c.Pixels.end(), 0u), 0);  // see-through around it
        for (const auto& s : seen) EXPECT_NE(s, c.Pixels) << StringToUtf8(n);
        seen.push_back(c.Pixels);
    }
    // The right arrow points right: its tip is in the top row at the right end.
    const TCursorImage r = LoadCursorResource(u"KSRIGHTARROW");
    EXPECT_GT(r.HotX, 8);
    EXPECT_THROW(LoadCursorResource(u"NOSUCH"), EInvalidArgument);
}

TEST(Resources, BookmarkIconStrip) {
    TBitmap b;
    LoadBitmapResource(&b, u"KG_BOOKMARKICONS1");
    ASSERT_EQ(b.Width(), 100);
    ASSERT_EQ(b.Height(), 10);
    std::vector<std::vector<TColor>> cells;
    for (int i = 0; i < 10; ++i) {
        const int x0 = i * 10;
        EXPECT_EQ(b.Pixel(x0, 0), clWhite);  // corners see-through white
        EXPECT_EQ(b.Pixel(x0 + 9, 9), clWhite);
        EXPECT_EQ(b.Pixel(x0 + 5, 0), clBlack);  // rim
        EXPECT_EQ(b.Pixel(x0 + 0, 5), clBlack);
        EXPECT_EQ(b.Pixel(x0 + 2, 3), clYellow);  // disc
        std::vector<TColor> cell;
        int black = 0;
        // Only the 3 x 5 block that holds the digit is compared, since the rim and disc pixels
        // checked above agree in each cell. The bound of 5 admits even a one-pixel upright stroke
        // over the five rows.
        for (int y = 2; y < 7; ++y)
            for (int x = 3; x < 6; ++x) {
                cell.push_back(b.Pixel(x0 + x, y));
                black += b.Pixel(x0 + x, y) == clBlack;
            }
        EXPECT_GE(black, 5) << "digit " << i;
        for (const auto& c : cells) EXPECT_NE(c, cell) << "digit " << i;
        cells.push_back(cell);
    }
    // As the gutter uses it: an image list of 10 x 10 icons with white see-through.
    TImageList list(10, 10);
    // AddMasked returns the index of the first icon added and cuts the strip by the list's width:
    // 100 / 10 = 10 icons.
    EXPECT_EQ(list.AddMasked(&b, clWhite), 0);
    EXPECT_EQ(list.Count(), 10);
    TBitmap target;
    test::MakeWhite(target, 20, 20);
    target.Canvas()->Brush()->SetColor(clBlue);
    // None of the icon pixels checked above is blue, so blue at the icon's corner proves that
    // white was left out.
    target.Canvas()->FillRect(TRect{0, 0, 20, 20});
    // With the icon at (5, 5), target pixel (7, 8) is icon pixel (2, 3) and (8, 7) is icon pixel
    // (3, 2).
    list.Draw(target.Canvas(), 5, 5, 3);
    EXPECT_EQ(target.Pixel(5, 5), clBlue);       // corner shows the background
    EXPECT_EQ(target.Pixel(7, 8), clYellow);     // disc
    EXPECT_EQ(target.Pixel(8, 7), clBlack);      // the digit 3's top bar
    EXPECT_THROW(list.Draw(target.Canvas(), 0, 0, 10), EInvalidOperation);
    EXPECT_THROW(LoadBitmapResource(&b, u"NOSUCH"), EInvalidArgument);
    b.SaveToFile(Utf8ToString(test::OutputDir() + "/graphics_bookmarks.png"));
}

}  // namespace
}  // namespace kesto
