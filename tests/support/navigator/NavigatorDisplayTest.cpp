// Display coordinates of the navigator, measured with fixed widths: 'i' 4 pixels, other
// characters 10, bold 4 more, the alternate font half; margins 8; space width 10;
// line height 20 with the base line at 15.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/navigator/TestMemo.h"

namespace kesto::test {
namespace {

class NavigatorDisplay : public ::testing::Test {
protected:
    // x of every column of the navigator's current line.
    std::vector<int32_t> ColumnXs() {
        const LineInfo L = Nav->NavLines()->GetItem(Nav->ParLine());
        std::vector<int32_t> Xs;
        for (int32_t c = 0; c <= L.Stop - L.Start; ++c) {
            Nav->SetColNb(c);
            Xs.push_back(Nav->DisplayX());
        }
        return Xs;
    }
    std::vector<int32_t> XsOf(const String& Text) {
        Memo.SetParagraphs({Text});
        Nav->SetPos(0);
        return ColumnXs();
    }
    TTestMemo Memo;
    TKestoNavigator* Nav = new TKestoNavigator(&Memo);
};

using Xs = std::vector<int32_t>;

TEST_F(NavigatorDisplay, LeftAlignedColumnsAddTheCharacterWidths) {
    EXPECT_EQ(XsOf(u"abc"), (Xs{8, 18, 28, 38}));
    EXPECT_EQ(XsOf(u"aib"), (Xs{8, 18, 22, 32}));
    EXPECT_EQ(XsOf(u""), (Xs{8}));
    Memo.SetLeftOrigin(5);
    EXPECT_EQ(XsOf(u"ab"), (Xs{3, 13, 23}));
}

TEST_F(NavigatorDisplay, TabsMoveToTheNextStop) {
    Memo.SetTabStops(4);  // every 4 space widths: 40 pixels
    EXPECT_EQ(XsOf(u"a\tb\t"), (Xs{8, 18, 48, 58, 88}));
    Memo.SetTabStops(-25);  // every 25 pixels
    EXPECT_EQ(XsOf(u"a\tb"), (Xs{8, 18, 33, 43}));
    Memo.SetTabStops(0);  // tabs have no width
    EXPECT_EQ(XsOf(u"a\tb"), (Xs{8, 18, 18, 28}));
    Memo.SetTabStops(4);
    Memo.SetMetrics(20, 15, 0, 4096);  // a degenerate font must not divide by zero
    EXPECT_EQ(XsOf(u"a\tb"), (Xs{8, 18, 19, 29}));
}

TEST_F(NavigatorDisplay, StyleCodesHaveNoWidthAndChangeTheFont) {
    Memo.SetStaticFormat(true);
    EXPECT_EQ(XsOf(String(u"a\x02" u"bb\x02" u"c")), (Xs{8, 18, 18, 32, 46, 46, 56}));
    // The highlight code changes no width; the alternate font halves it.
    EXPECT_EQ(XsOf(String(u"a\x03" u"b\x04" u"b")), (Xs{8, 18, 18, 28, 28, 33}));
    Memo.SetStaticFormat(false);  // then they are ordinary characters
    EXPECT_EQ(XsOf(String(u"a\x02" u"b")), (Xs{8, 18, 28, 38}));
}

TEST_F(NavigatorDisplay, TheControlFontStyleIsToggledByStaticCodes) {
    Memo.SetStaticFormat(true);
    Memo.FontStyle = {kfsBold};
    EXPECT_EQ(XsOf(String(u"a\x02" u"b")), (Xs{8, 22, 22, 32}));
}

TEST_F(NavigatorDisplay, DynamicAttributesChangeTheFontFromTheirOffset) {
    Memo.SetParagraphs({u"abcd"});
    Memo.SetCodes(0, {Code(1, ksDynActive | 0x01), Code(3, 0)});
    Nav->SetPos(0);
    EXPECT_EQ(ColumnXs(), (Xs{8, 18, 32, 46, 56}));
    // A code at the line start is in force from the first character.
    Memo.SetCodes(0, {Code(0, ksDynActive | 0x01)});
    Nav->SetPos(0);
    EXPECT_EQ(ColumnXs(), (Xs{8, 22, 36, 50, 64}));
    // Strike-out with highlight marks the special underline: no font change by itself.
    Memo.SetCodes(0, {Code(0, ksDynActive | 0x18)});
    Nav->SetPos(0);
    EXPECT_EQ(ColumnXs(), (Xs{8, 18, 28, 38, 48}));
}

TEST_F(NavigatorDisplay, RightAndCentredLinesStartFromTheirFreeSpace) {
    Memo.SetParagraphs({u"abc"});
    Memo.WrapAll(10);  // line width 30
    Memo.SetAlignment(taRightJustify);
    Nav->SetPos(0);
    EXPECT_EQ(ColumnXs(), (Xs{962, 972, 982, 992}));
    Memo.SetAlignment(taCenter);
    Nav->SetPos(0);
    EXPECT_EQ(ColumnXs(), (Xs{485, 495, 505, 515}));
}

// "ab cd ef": the first line "ab cd " is justified over its one blank, the last is not.
TEST_F(NavigatorDisplay, JustifiedLinesSpreadTheFreeSpaceOverTheirBlanks) {
    Memo.SetClientWidth(100);
    Memo.SetJustified(true);
    Memo.SetAlignment(taRightJustify);  // a justified line starts at the left margin anyway
    Memo.SetParagraphs({u"ab cd ef"});
    LineInfo L0;
    L0.Start = 0, L0.Stop = 6, L0.LineWidth = 50, L0.TotalWidth = 60, L0.Spaces = 1, L0.JustifyStart = 0;
    LineInfo L1;
    L1.Start = 6, L1.Stop = 8, L1.LineWidth = L1.TotalWidth = 20, L1.JustifyStart = 8;
    Memo.SetLines(0, {L0, L1});
    Memo.RecountLines();
    Nav->SetPos(0);
    // free = 100 - 8 - 8 - 50 = 34 pixels on each blank from the justification start (the
    // blank at the wrap point included)
    EXPECT_EQ(ColumnXs(), (Xs{8, 18, 28, 72, 82, 92, 136}));
    Nav->SetPos(7);
    EXPECT_EQ(ColumnXs(), (Xs{72, 82, 92}));  // the last line: right aligned, not spread

    // Two blanks share 35 pixels: 17, then 18 (the remainder goes where the accumulator
    // reaches the blank count).
    Memo.SetParagraphs({u"a b c"});
    L0 = LineInfo();
    L0.Start = 0, L0.Stop = 5, L0.LineWidth = 49, L0.TotalWidth = 49, L0.Spaces = 2, L0.JustifyStart = 0;
    Memo.SetLines(0, {L0});
    Nav->SetPos(0);
    const Xs X = ColumnXs();
    EXPECT_EQ(X[2] - X[1], 10 + 17);
    EXPECT_EQ(X[4] - X[3], 10 + 18);
}

// SetDisplayX moves to the column whose boundary is nearest, and reading DisplayX back gives
// that boundary, whatever the alignment, justification, tabs, codes, kerning and scrolling.
TEST_F(NavigatorDisplay, SetDisplayXFindsTheNearestBoundaryAndInvertsGetDisplayX) {
    Memo.SetClientWidth(400);
    Memo.SetTabStops(3);
    Memo.Measure.Kerning = true;
    const String Text = String(u"WWi \tab\x02" u"cW WW\tiW xx\x01" u"yy zz i") + String(u"\x02" u"WWW q");
    for (bool StaticFmt : {false, true})
        for (TAlignment Align : {taLeftJustify, taRightJustify, taCenter})
            for (bool Just : {false, true})
                for (int32_t Origin : {0, 7}) {
                    SCOPED_TRACE(testing::Message() << StaticFmt << " " << int(Align) << " " << Just << " " << Origin);
                    Memo.SetStaticFormat(StaticFmt);
                    Memo.SetAlignment(Align);
                    Memo.SetJustified(Just);
                    Memo.SetLeftOrigin(Origin);
                    Memo.SetParagraphs({Text});
                    Memo.SetCodes(0, {Code(6, ksDynActive | 0x01), Code(9, ksDynActive | 0x20), Code(15, 0)});
                    Memo.WrapAll(12);
                    // Give the first line blanks to spread over.
                    LineInfo L = Memo.Store()->getParPointers(0)->ParExtra()->FirstLine;
                    L.Spaces = 2;
                    L.JustifyStart = 4;
                    Memo.Store()->getParPointers(0)->ParExtra()->FirstLine = L;
                    for (int32_t Line = 0; Line < 3; ++Line) {
                        Nav->setParNb(0);
                        Nav->SetParLine(Line);
                        const Xs X = ColumnXs();
                        for (int32_t Target = X.front() - 15; Target <= X.back() + 15; ++Target) {
                            Nav->SetParLine(Line);
                            Nav->SetDisplayX(Target);
                            ASSERT_EQ(Nav->ParLine(), Line);
                            const int32_t Got = Nav->DisplayX();
                            int32_t Best = INT32_MAX;
                            for (int32_t x : X) Best = std::min(Best, std::abs(x - Target));
                            // The midpoint of an odd width rounds down: one pixel of slack.
                            ASSERT_LE(std::abs(Got - Target), Best + 1) << "line " << Line << " target " << Target;
                            ASSERT_NE(std::find(X.begin(), X.end(), Got), X.end());
                        }
                        for (size_t c = 0; c < X.size(); ++c) {
                            Nav->SetParLine(Line);
                            Nav->SetDisplayX(X[c]);
                            ASSERT_EQ(Nav->DisplayX(), X[c]) << "line " << Line << " column " << c;
                        }
                    }
                }
}

TEST_F(NavigatorDisplay, ASurrogatePairIsOneCharacterForHitTestingAndWidth) {
    Memo.SetParagraphs({String(u"a\U0001F600b")});  // the pair measures 20
    Nav->SetPos(0);
    const Xs X = ColumnXs();
    ASSERT_EQ(X, (Xs{8, 18, 33, 38, 48}));  // column 2 splits the pair: not a boundary
    for (int32_t Target = 0; Target <= 60; ++Target) {
        Nav->SetDisplayX(Target);
        ASSERT_NE(Nav->Col(), 2) << Target;  // never between the two halves
        const int32_t Got = Nav->DisplayX();
        int32_t Best = INT32_MAX;
        for (int32_t c : {0, 1, 3, 4}) Best = std::min(Best, std::abs(X[size_t(c)] - Target));
        ASSERT_EQ(std::abs(Got - Target), Best) << Target;
    }
    Nav->SetPos(1);
    EXPECT_EQ(Nav->DisplayWidth(), 20);
    // Pieces of a long run never end between the halves either.
    Memo.SetMetrics(20, 15, 10, 2);
    Memo.SetParagraphs({String(u"a\U0001F600\U0001F600")});
    Nav->SetPos(5);
    Memo.Measure.LongestCall = 0;
    EXPECT_EQ(Nav->DisplayX(), 8 + 50);
}

TEST_F(NavigatorDisplay, RunsAreMeasuredInPiecesOfAtMostMaxOneShotChars) {
    const String Long(500, u'a');
    const Xs Whole = XsOf(Long);
    Memo.SetMetrics(20, 15, 10, 7);
    Memo.Measure.LongestCall = 0;
    Memo.SetParagraphs({Long});
    Nav->SetPos(500);
    EXPECT_EQ(Nav->DisplayX(), Whole.back());
    EXPECT_EQ(Nav->DisplayX(), 8 + 5000);
    EXPECT_LE(Memo.Measure.LongestCall, 7);
}

TEST_F(NavigatorDisplay, DisplayWidthIsTheCharacterAtTheNavigator) {
    Memo.SetStaticFormat(true);
    Memo.SetParagraphs({String(u"ai\x02" u"ib")});
    Memo.SetCodes(0, {Code(1, ksDynActive | 0x20)});
    const int32_t Expected[] = {10, 2, 5, 2, 5, 0};  // from 1 on the attribute's font (half)
    for (int32_t Pos = 0; Pos < 6; ++Pos) {
        Nav->SetPos(Pos);
        EXPECT_EQ(Nav->DisplayWidth(), Expected[Pos]) << Pos;
    }
    Memo.SetCodes(0, {});
    Nav->SetPos(3);
    EXPECT_EQ(Nav->DisplayWidth(), 8);  // after the bold code
}

TEST_F(NavigatorDisplay, WithoutAMeasuringCanvasCharactersHaveNoWidth) {
    Memo.HasCanvas = false;
    Memo.SetTabStops(4);
    EXPECT_EQ(XsOf(u"ab\tc"), (Xs{8, 8, 8, 48, 48}));
    Nav->SetPos(0);
    EXPECT_EQ(Nav->DisplayWidth(), 0);
}

TEST_F(NavigatorDisplay, DisplayYIsTheBaseLineOfTheVisibleLine) {
    Memo.SetParagraphs({u"0123456789", u"abc", u"def"});
    Memo.WrapAll(4);  // lines: 0 1 2 | 3 | 4
    Nav->SetPos(0);
    EXPECT_EQ(Nav->DisplayY(), 15);
    Nav->SetPos(9);
    EXPECT_EQ(Nav->DisplayY(), 2 * 20 + 15);
    Memo.SetTopOrigin(30);
    Nav->SetPos(17);
    EXPECT_EQ(Nav->DisplayY(), 4 * 20 + 15 - 30);
    EXPECT_EQ(Nav->DisplayPos(), (TPoint{8, 65}));
}

TEST_F(NavigatorDisplay, SetDisplayYPicksTheLineClampedToTheText) {
    Memo.SetParagraphs({u"0123456789", u"abc", u"def"});
    Memo.WrapAll(4);
    const struct {
        int32_t Top, Y, Pos;
    } Cases[] = {
        {0, 0, 0},   {0, 19, 0},  {0, 20, 4},   {0, 45, 8},  {0, 60, 12}, {0, 99, 17},
        {0, 100, 20},  // below the last line: the end of the text
        {0, -5, 0},    // less than a line above the text
        {0, -100, 0},  // far above the text: line 0 too
        {30, 0, 4},  {30, 69, 17}, {30, 70, 20}, {30, -29, 0}, {30, -31, 0},
    };
    for (const auto& C : Cases) {
        Memo.SetTopOrigin(C.Top);
        Nav->SetPos(9);
        Nav->setDisplayY(C.Y);
        EXPECT_EQ(Nav->Pos(), C.Pos) << C.Top << " " << C.Y;
    }
}

TEST_F(NavigatorDisplay, SetDisplayPosPicksLineAndColumn) {
    Memo.SetParagraphs({u"0123456789", u"abc", u"def"});
    Memo.WrapAll(4);
    const struct {
        int32_t X, Y, Pos;
    } Cases[] = {{8, 0, 0}, {24, 25, 6}, {500, 25, 8}, {-50, 65, 12}, {30, 85, 19}, {0, 200, 20}, {30, -400, 2}};
    for (const auto& C : Cases) {
        Nav->SetPos(9);
        Nav->SetDisplayPos(TPoint{C.X, C.Y});
        EXPECT_EQ(Nav->Pos(), C.Pos) << C.X << " " << C.Y;
    }
}

}  // namespace
}  // namespace kesto::test
