// Text measurement: additive widths over real text, repeatable values, metrics, faces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GraphicsTestSupport.h"

namespace kesto {
namespace {

class Measure : public ::testing::Test {
protected:
    void SetUp() override {
        C.Font()->SetName(u"Arial");
        C.Font()->SetHeight(-15);
    }
    int Width(const String& S, size_t From, size_t Count) {
        TSize s;
        EXPECT_TRUE(C.GetTextExtentPoint32(S.data() + From, static_cast<int>(Count), s));
        return s.cx;
    }
    TCanvas C;  // no paint target: measuring only
};

TEST_F(Measure, WidthsAddUpOverRealText) {
    String text = test::ReadLicence("GPL-3");
    if (text.empty()) text = test::ReadLicence("Apache-2.0");
    ASSERT_GT(text.size(), 10000u) << "a licence text under /usr/share/common-licenses is needed";
    struct TFace {
        const char16_t* Name;
        TFontStyles Style;
    } faces[] = {{u"Arial", {}}, {u"Times New Roman", {fsItalic}}, {u"Courier New", {fsBold}},
                 {u"DejaVu Sans", {fsBold, fsItalic}}};
    std::mt19937 random(42);
    for (const auto& f : faces) {
        C.Font()->SetName(f.Name);
        C.Font()->SetStyle(f.Style);
        // Every line: the whole equals the sum of words and blanks, and the sum of random cuts.
        size_t start = 0, lines = 0;
        while (start < text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == String::npos) end = text.size();
            const size_t len = end - start;
            const int whole = Width(text, start, len);
            int pieces = 0;
            for (size_t i = start; i < end;) {
                const size_t n = std::min<size_t>(end - i, 1 + random() % 7);
                pieces += Width(text, i, n);
                i += n;
            }
            ASSERT_EQ(whole, pieces) << StringToUtf8(text.substr(start, len));
            // And the platform's running-kerning rule finds no overhang: 2 w(" ") - w("  ") = 0.
            start = end + 1;
            ++lines;
        }
        EXPECT_GT(lines, 100u);
        EXPECT_EQ(2 * C.TextWidth(u" ") - C.TextWidth(u"  "), 0);
        // Kerned pairs of most faces: without kerning they are just the two advances.
        for (const char16_t* pair : {u"AV", u"To", u"Ty", u"LT", u"Wa", u"ff", u"fi"})
            EXPECT_EQ(C.TextWidth(pair), C.CharWidth(pair[0]) + C.CharWidth(pair[1])) << StringToUtf8(pair);
    }
}

TEST_F(Measure, CharacterWidthsMatchRunsAndRepeat) {
    std::vector<int32_t> widths(256);
    ASSERT_TRUE(GetCharWidth32W(&C, 0, 255, widths.data()));
    for (int c = 32; c < 256; ++c) {
        const Char ch = static_cast<Char>(c);
        EXPECT_EQ(widths[static_cast<size_t>(c)], C.TextWidth(StringView(&ch, 1))) << c;
    }
    EXPECT_FALSE(C.GetCharWidth32(10, 5, widths.data()));
    TSize s{-1, -1};
    EXPECT_FALSE(C.GetTextExtentPoint32(u"abc", -1, s));  // failure is reported, not a width
    EXPECT_TRUE(C.GetTextExtentPoint32(u"", 0, s));
    EXPECT_EQ(s.cx, 0);

    // The same font on another canvas measures the same, and so does a fresh process state:
    // values depend only on the face, the size and the style.
    TCanvas other;
    other.Font()->Assign(C.Font());
    const String sample = u"The quick brown fox jumps over the lazy dog 0123456789";
    EXPECT_EQ(other.TextWidth(sample), C.TextWidth(sample));
    C.Font()->SetHeight(-30);
    const int big = C.TextWidth(sample);
    C.Font()->SetHeight(-15);
    EXPECT_EQ(other.TextWidth(sample), C.TextWidth(sample));
    EXPECT_GT(big, other.TextWidth(sample));
}

TEST_F(Measure, OutsideTheBasicPlaneAndMissingGlyphs) {
    // A surrogate pair counts once, on its first unit; a lone surrogate has a width of its own.
    const String pair = u"a\U0001F600b";
    TSize whole;
    ASSERT_TRUE(C.GetTextExtentPoint32(pair.data(), static_cast<int>(pair.size()), whole));
    int32_t cw[1];
    ASSERT_TRUE(C.GetCharWidth32(0x1F600, 0x1F600, cw));
    EXPECT_EQ(whole.cx, C.TextWidth(u"a") + cw[0] + C.TextWidth(u"b"));
    EXPECT_GT(C.TextWidth(u"\xD800"), 0);
    // Characters the face lacks are measured in the face that supplies them.
    EXPECT_GT(C.TextWidth(u"\u4E2D\u6587"), 0);
    EXPECT_EQ(C.TextWidth(u"\u4E2D\u6587"), C.TextWidth(u"\u4E2D") + C.TextWidth(u"\u6587"));
}

TEST_F(Measure, TextMetrics) {
    TTextMetric tm;
    ASSERT_TRUE(GetTextMetricsW(&C, tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 15);  // a negative height is the em size
    EXPECT_GE(tm.tmExternalLeading, 0);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, C.TextWidth(u"W"));
    EXPECT_EQ(tm.tmOverhang, 0);
    EXPECT_EQ(tm.tmWeight, 400);
    EXPECT_EQ(C.TextHeight(u"A"), tm.tmHeight);
    EXPECT_EQ(C.TextExtent(u"AB"), (TSize{C.TextWidth(u"AB"), tm.tmHeight}));

    // A positive height is the cell height.
    C.Font()->SetHeight(20);
    ASSERT_TRUE(C.GetTextMetrics(tm));
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    C.Font()->SetHeight(-15);
    C.Font()->SetStyle({fsBold});
    ASSERT_TRUE(C.GetTextMetrics(tm));
    EXPECT_EQ(tm.tmWeight, 700);
    EXPECT_GT(C.TextWidth(u"mmmm"), 0);
}

TEST(FontFaces, DefaultNamesResolveToMetricCompatibleFaces) {
    struct TCase {
        const char16_t* Name;
        const char16_t* Face;
    } cases[] = {{u"Arial", u"Liberation Sans"},
                 {u"Courier New", u"Liberation Mono"},
                 {u"Times New Roman", u"Liberation Serif"},
                 {u"DejaVu Sans Mono", u"DejaVu Sans Mono"}};
    for (const auto& c : cases) {
        TFont f;
        f.SetName(c.Name);
        EXPECT_EQ(StringToUtf8(f.ResolvedName()), StringToUtf8(c.Face)) << StringToUtf8(c.Name);
    }
    // The metric-compatible faces keep the widths applications were laid out with:
    // Liberation Mono has the same advance for every character.
    TCanvas mono;
    mono.Font()->SetName(u"Courier New");
    mono.Font()->SetHeight(-20);
    EXPECT_EQ(mono.TextWidth(u"iiii"), mono.TextWidth(u"WWWW"));
    EXPECT_EQ(mono.TextWidth(u"i"), 12);  // 0.6 em
}

TEST(FontFaces, CellIsRoundedAsAWhole) {
    // Arial's cell is 1854 + 434 units of 2048 per em: the height is the rounded whole, the
    // ascent is rounded, and the descent takes the rest.
    for (int em : {11, 13, 16, 20, 1000}) {
        TCanvas c;
        c.Font()->SetName(u"Arial");
        c.Font()->SetHeight(-em);
        TTextMetric tm;
        ASSERT_TRUE(c.GetTextMetrics(tm));
        EXPECT_EQ(tm.tmHeight, std::lround(2288.0 * em / 2048)) << em;
        EXPECT_EQ(tm.tmAscent, std::lround(1854.0 * em / 2048)) << em;
        EXPECT_EQ(tm.tmDescent, tm.tmHeight - tm.tmAscent) << em;
    }
}

TEST(FontFaces, AdvancesAreTheFacesDesignWidths) {
    // At an em of 1000 pixels the advances are the faces' published widths per 1000 em,
    // unrounded by hinting: the same on every run and every machine with these faces.
    struct TCase {
        const char16_t* Name;
        std::vector<int> Widths;  // space, a, i, m, W, 0, .
    } cases[] = {{u"Arial", {278, 556, 222, 833, 944, 556, 278}},
                 {u"Times New Roman", {250, 444, 278, 778, 944, 500, 250}},
                 {u"Courier New", {600, 600, 600, 600, 600, 600, 600}}};
    const String chars = u" aimW0.";
    for (const auto& c : cases) {
        TCanvas canvas;
        canvas.Font()->SetName(c.Name);
        canvas.Font()->SetHeight(-1000);
        std::vector<int> widths;
        for (Char ch : chars) widths.push_back(canvas.CharWidth(ch));
        EXPECT_EQ(widths, c.Widths) << StringToUtf8(c.Name);
    }
}

}  // namespace
}  // namespace kesto
