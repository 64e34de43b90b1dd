// Cutting the buffer's lines into pages: pitch, lines per page, fillers before form feeds,
// the page count and the print-line mapping.
#include <gtest/gtest.h>

#include "print/PrintPages.h"

namespace kesto {
namespace {

TksPageGeometry Geometry(int32_t LineHeight, float Spacing, int32_t Columns = 1) {
    TksPageGeometry G;
    G.PageHeight = 1100;  // 11 inches at 100 pixels per inch
    G.YPPI = 100;
    G.MarginTop = 0.5f;
    G.MarginBottom = 0.5f;
    G.LineSpacing = Spacing;
    G.LineHeight = LineHeight;
    G.Columns = Columns;
    return G;
}

TEST(Pagination, PitchIsRoundedHalvesToEven) {
    EXPECT_EQ(TksPrintPages::LinePitch(Geometry(20, -1.5f)), 30);
    EXPECT_EQ(TksPrintPages::LinePitch(Geometry(35, -1.5f)), 52);  // 52.5
    EXPECT_EQ(TksPrintPages::LinePitch(Geometry(33, -1.5f)), 50);  // 49.5
    EXPECT_EQ(TksPrintPages::LinePitch(Geometry(20, 0.25f)), 25);  // inches
    EXPECT_EQ(TksPrintPages::LinePitch(Geometry(20, 0.0f)), 1);    // never zero
}

TEST(Pagination, LinesPerPageAndPageCount) {
    struct Case {
        int32_t Lines, Columns, PerPage, Pages;
    } Cases[] = {
        {1, 1, 40, 1},    {40, 1, 40, 1}, {41, 1, 40, 2}, {80, 2, 40, 1},
        {81, 2, 40, 2},   {0, 1, 40, 1},  {400, 3, 40, 4},
    };
    for (const Case& c : Cases) {
        TksPrintPages P;
        P.Calculate(Geometry(20, -1.25f, c.Columns), c.Lines, {});  // pitch 25: 1000 / 25
        EXPECT_EQ(P.LinesPerPage(), c.PerPage) << c.Lines;
        EXPECT_EQ(P.PageCount(), c.Pages) << c.Lines << " lines in " << c.Columns << " columns";
    }
}

TEST(Pagination, AHugePitchStillGivesOneLinePerPage) {
    TksPrintPages P;
    P.Calculate(Geometry(20, 30.0f), 3, {});
    EXPECT_EQ(P.LinesPerPage(), 1);
    EXPECT_EQ(P.PageCount(), 3);
}

TEST(Pagination, FormFeedsPushTheirLineToTheNextColumn) {
    TksPrintPages P;
    // 40 lines per column; breaks before buffer lines 5 and 50, and one at line 0.
    P.Calculate(Geometry(20, -1.25f), 60, {0, 5, 50});
    // A form feed already at a column's top gets a whole empty column.
    EXPECT_EQ(P.Fillers(), (std::vector<int32_t>{40, 35, 35}));
    EXPECT_EQ(P.TotalFillers(), 110);
    EXPECT_EQ(P.PageCount(), 5);  // 170 print lines
    EXPECT_EQ(P.PrintLineToMemoLine(0), ksFillerLine);
    EXPECT_EQ(P.PrintLineToMemoLine(39), ksFillerLine);
    EXPECT_EQ(P.PrintLineToMemoLine(40), 0);
    EXPECT_EQ(P.PrintLineToMemoLine(44), 4);
    EXPECT_EQ(P.PrintLineToMemoLine(45), ksFillerLine);
    EXPECT_EQ(P.PrintLineToMemoLine(79), ksFillerLine);
    EXPECT_EQ(P.PrintLineToMemoLine(80), 5);
    EXPECT_EQ(P.PrintLineToMemoLine(124), 49);
    EXPECT_EQ(P.PrintLineToMemoLine(125), ksFillerLine);
    EXPECT_EQ(P.PrintLineToMemoLine(160), 50);
    EXPECT_EQ(P.PrintLineToMemoLine(169), 59);
    EXPECT_EQ(P.PrintLineToMemoLine(200), 90);  // beyond the buffer: the caller stops there
}

TEST(Pagination, PrintLinesOfPagesAndColumns) {
    TksPrintPages P;
    P.Calculate(Geometry(20, -1.25f, 3), 1000, {});
    EXPECT_EQ(P.FirstLineOf(0, 0), 0);
    EXPECT_EQ(P.FirstLineOf(0, 2), 80);
    EXPECT_EQ(P.FirstLineOf(2, 1), 280);
}

}  // namespace
}  // namespace kesto

namespace kesto {
namespace {

// The print lines laid out one by one, as a column-filling model: each break's line goes
// to the top of the next column.
std::vector<int32_t> Model(int32_t Lines, const std::vector<int32_t>& Breaks, int32_t PerColumn) {
    std::vector<int32_t> Out;
    size_t b = 0;
    for (int32_t l = 0; l < Lines; ++l) {
        if (b < Breaks.size() && Breaks[b] == l) {
            do Out.push_back(ksFillerLine);
            while (Out.size() % size_t(PerColumn) != 0);
            ++b;
        }
        Out.push_back(l);
    }
    return Out;
}

TEST(Pagination, ManyFormFeedsMapLikeTheColumnModel) {
    uint32_t Seed = 12345;
    auto Rand = [&] { return (Seed = Seed * 1103515245u + 12345u) >> 16; };
    for (int Round = 0; Round < 20; ++Round) {
        std::vector<int32_t> Breaks;
        int32_t Line = int32_t(Rand() % 3);
        while (Line < 2000) {
            Breaks.push_back(Line);
            Line += 1 + int32_t(Rand() % 90);
        }
        TksPrintPages P;
        P.Calculate(Geometry(20, -1.25f, 2), 2000, Breaks);
        const auto M = Model(2000, Breaks, P.LinesPerPage());
        ASSERT_EQ(int64_t(M.size()), 2000 + int64_t(P.TotalFillers())) << Round;
        for (size_t i = 0; i < M.size(); ++i) ASSERT_EQ(P.PrintLineToMemoLine(int32_t(i)), M[i]) << Round << " " << i;
        EXPECT_EQ(P.PageCount(), int32_t((M.size() + 79) / 80)) << Round;
    }
}

}  // namespace
}  // namespace kesto
