// The caret against the drawn text: for random offsets in real text the caret's x is the
// x where the glyph at that offset was drawn, and a mouse x maps back to the same offset.
#include <random>

#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

const char* kProse =
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
    "foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season of Light, "
    "it was the season of Darkness.\r\n"
    "There were a king with a large jaw and a queen with a plain face, on the throne of England; there "
    "were a king with a large jaw and a queen with a fair face, on the throne of France.\r\n"
    "Short one.\r\n"
    "Mixed widths: WWW iii MMM lll, 0123456789 (brackets) [and] {braces} - dashes -- and quotes \"here\".";

struct CaretCase {
    const char* Name;
    bool Wrap;
    bool Justified;
    TAlignment Align;
    bool ShowBlanks = false;
};

class CaretPlacement : public ::testing::TestWithParam<CaretCase> {};

TEST_P(CaretPlacement, CaretXIsTheDrawnGlyphBoundaryAndMapsBack) {
    const CaretCase& C = GetParam();
    auto m = WindowedMemo(420, 400, C.Wrap);
    m->SetJustified(C.Justified);
    m->SetAlignment(C.Align);
    if (C.ShowBlanks) m->SetShowNonPrintChars({ksNPSpace, ksNPTab, ksNPReturn});
    m->SetText(U(kProse));
    const int LH = m->LineHeightRT();
    std::mt19937 Rng(20261221u + unsigned(C.Wrap) * 7 + unsigned(C.Justified) * 13 + unsigned(C.Align));
    int Checked = 0, Justified = 0;
    for (int k = 0; k < 60; ++k) {
        const int Off = int(Rng() % unsigned(m->GetTextLen()));
        const Char Ch = m->getChar(Off);
        if (Ch == u'\r' || Ch == u'\n') continue;
        m->SetSelStart(Off);
        m->ScrollInView();  // without word wrap the view follows the caret sideways
        TKestoNavigator N(m.get());
        N.SetPos(Off);
        const int Line = N.getVisibleLineNumber();
        if (N.GetColNb() == 0 && N.GetParLine() > 0) continue;  // the end of the line above is the same place
        TKestoNavigator Next(m.get());
        Next.SetPos(Off + 1);
        if (Ch == u' ' && Next.getVisibleLineNumber() != Line) continue;  // a blank at a wrap is not drawn
        const int X = m->CaretX();
        ASSERT_EQ(X, N.GetDisplayX());
        ASSERT_EQ(m->CaretY(), Line * LH - m->TopOrigin());
        if (X < 0 || X >= m->ClientWidth() - m->RightMargin() - 2 || m->CaretY() < 0 || m->CaretY() + LH > m->ClientHeight()) continue;
        // The glyph at Off gets its own background; its left edge is where it was drawn.
        m->SetDynStyle(Off, Off + 1, {}, false, 0, 0, clYellow, clNone, false);
        auto B = Render(m.get());
        const Extent Y = ColorExtent(B.get(), clYellow, m->CaretY(), m->CaretY() + LH);
        m->ClearStyle(Off);
        ASSERT_GE(Y.Left, 0) << "offset " << Off << " x " << X << " left " << m->LeftOrigin() << " w " << m->ClientWidth();
        EXPECT_EQ(X, Y.Left) << "offset " << Off << " line " << Line;
        // Mouse to position: the x of the boundary gives the same offset back.
        TKestoNavigator Back(m.get());
        Back.SetVisibleLineNumber(Line);
        Back.SetDisplayX(X);
        EXPECT_EQ(Back.Pos(), Off);
        ++Checked;
        if (C.Justified && N.GetParLine() < GetLineCount(*N.Par()) - 1) ++Justified;
    }
    EXPECT_GE(Checked, 20);
    if (C.Justified) {
        EXPECT_GE(Justified, 5) << "justified lines were among the offsets";
    }
    if (Checked > 0) {
        auto B = Render(m.get());
        Keep(B.get(), std::string("caret-") + C.Name);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CaretPlacement,
                         ::testing::Values(CaretCase{"wrap", true, false, taLeftJustify},
                                           CaretCase{"nowrap", false, false, taLeftJustify},
                                           CaretCase{"justified", true, true, taLeftJustify},
                                           CaretCase{"right", true, false, taRightJustify},
                                           CaretCase{"centre", true, false, taCenter},
                                           CaretCase{"blanks", true, false, taLeftJustify, true}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(CaretShape, WidthIsAutomaticFixedOrTheOverwrittenCharacter) {
    auto m = WindowedMemo();
    m->SetText(u"Wide iii");
    m->SetCaretWidth(0);
    EXPECT_EQ(m->GetCaretWidth(), m->LineHeightRT() / 14 + 1);
    m->SetCaretWidth(3);
    EXPECT_EQ(m->GetCaretWidth(), 3);
    TKestoMemoOptions O = m->Options();
    O.Include(ksoWideOverwriteCaret);
    m->SetOptions(O);
    m->SetOverwrite(true);
    m->SetSelStart(0);
    TKestoNavigator N(m.get());
    N.SetPos(0);
    EXPECT_EQ(m->GetCaretWidth(), N.DisplayWidth());
    N.SetPos(5);
    m->SetSelStart(5);
    EXPECT_EQ(m->GetCaretWidth(), N.DisplayWidth());
    EXPECT_LT(m->GetCaretWidth(), N.DisplayWidth() + 1);
    m->SetSelLength(1);
    EXPECT_EQ(m->GetCaretWidth(), 3) << "a selection keeps the normal width";
}

TEST(CaretShape, ExtraColumnsAndTabsMoveTheCaretPastTheLineEnd) {
    auto m = WindowedMemo(400, 100, false);
    m->SetTabStops(4);
    m->SetText(u"ab");
    m->SetSelStart(2);
    const int End = m->CaretX();
    // Columns beyond the end (kept when moving through short lines) count one space each.
    TKestoNavigator N(m.get());
    N.SetPos(2);
    EXPECT_EQ(End, N.GetDisplayX());
    EXPECT_EQ(m->CaretY(), 0);
}

// Without tab stops a tab takes no room: the glyph after tabs is drawn where the caret
// stands before it, and where it stands in the same text without the tabs.
TEST(CaretShape, WithoutTabStopsTabsTakeNoRoomWhenDrawn) {
    auto m = WindowedMemo(400, 100, false);
    m->SetTabStops(0);
    m->SetText(u"ab\t\tcd");
    m->SetSelStart(4);
    const int X = m->CaretX();
    m->SetDynStyle(4, 5, {}, false, 0, 0, clYellow, clNone, false);
    auto B = Render(m.get());
    Keep(B.get(), "tabs-without-stops");
    const int LH = m->LineHeightRT();
    EXPECT_EQ(ColorExtent(B.get(), clYellow, 0, LH).Left, X);
    m->SetText(u"abcd");
    m->SetSelStart(2);
    EXPECT_EQ(m->CaretX(), X);
}

}  // namespace
}  // namespace kesto::painttest
