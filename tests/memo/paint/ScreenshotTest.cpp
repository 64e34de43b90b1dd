// Screenshots of the control: each test renders a control into a PNG (kept in the test
// output folder) and checks measured facts about its pixels.
#include <cmath>

#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

int XAt(TKestoMemo* m, int Offset) {
    TKestoNavigator N(m);
    N.SetPos(Offset);
    return N.GetDisplayX();
}

int Red(TColor C) { return int(C & 0xFF); }
int Green(TColor C) { return int((C >> 8) & 0xFF); }
int Blue(TColor C) { return int((C >> 16) & 0xFF); }

// Pixels in the band whose colour is dominated by the given channel (0 red, 1 green, 2 blue).
int Dominated(TBitmap* B, int Channel, int Top, int Bottom, int From, int To) {
    int N = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = From; x < To; ++x) {
            const TColor C = B->Pixel(x, y);
            const int Ch[3] = {Red(C), Green(C), Blue(C)};
            bool Dom = Ch[Channel] > 90;
            for (int k = 0; k < 3; ++k)
                if (k != Channel && Ch[k] > 60) Dom = false;
            N += Dom;
        }
    return N;
}

TEST(PaintScreens, PlainTextStartsAtTheMarginAndEndsWhereItIsMeasured) {
    auto m = WindowedMemo();
    m->SetText(u"Hello world\r\nsecond line");
    auto B = Render(m.get());
    Keep(B.get(), "plain");
    const int LH = m->LineHeightRT();
    EXPECT_EQ(CountColor(B.get(), TColor(0x00FF00FF)), 0) << "every pixel is painted";
    const Extent L0 = InkExtent(B.get(), 0, LH, clWhite);
    ASSERT_GE(L0.Left, 0);
    EXPECT_GE(L0.Left, m->LeftMargin());
    EXPECT_LE(L0.Left, m->LeftMargin() + 2);
    EXPECT_NEAR(L0.Right, XAt(m.get(), 11), 2);
    const Extent L1 = InkExtent(B.get(), LH, 2 * LH, clWhite);
    EXPECT_NEAR(L1.Left, m->LeftMargin(), 2);
    EXPECT_NEAR(L1.Right, XAt(m.get(), 13 + 11), 2);
    // Nothing is drawn below the text but the end-of-text mark.
    EXPECT_EQ(InkExtent(B.get(), 2 * LH + 2, B->Height(), clWhite).Left, -1);
}

// One line per static style; each is compared with the same word in plain style.
TEST(PaintScreens, EveryStaticStyleIsDrawn) {
    auto m = WindowedMemo(500, 260);
    m->SetStaticFormat(true);
    m->AltFont()->SetName(u"DejaVu Sans Mono");
    m->AltFont()->SetSize(16);
    m->SetHighlightBackgnd(clYellow);
    m->SetHighlightColor(clRed);
    m->SetText(U("mmmm\r\n\x02mmmm\x02\r\n\x01mmmm\x01\r\n\x15mmmm\x15\r\n\x03mmmm\x03\r\n\x04mmmm\x04"));
    auto B = Render(m.get());
    Keep(B.get(), "static-styles");
    const int LH = m->LineHeightRT();
    auto Band = [&](int Line) { return InkExtent(B.get(), Line * LH, (Line + 1) * LH, clWhite); };
    auto Dark = [&](int Line) {
        int N = 0;
        for (int y = Line * LH; y < (Line + 1) * LH; ++y)
            for (int x = 0; x < B->Width(); ++x) N += (B->Pixel(x, y) & 0xFF) < 100;
        return N;
    };
    const Extent Plain = Band(0);
    ASSERT_GT(Plain.Right, Plain.Left);
    // Bold: wider and with more ink.
    EXPECT_GT(Band(1).Right, Plain.Right);
    EXPECT_GT(Dark(1), Dark(0));
    // Italic: a slanted copy, so the same ink count but not the same pixels.
    int Differ = 0;
    for (int y = 0; y < LH; ++y)
        for (int x = 0; x < B->Width(); ++x) Differ += B->Pixel(x, y) != B->Pixel(x, 2 * LH + y);
    EXPECT_GT(Differ, 20);
    // Underline: one row below the base line is inked across the word.
    int Longest = 0;
    for (int y = 3 * LH + m->LineBase(); y < 4 * LH; ++y) {
        const Extent E = InkExtent(B.get(), y, y + 1, clWhite);
        if (E.Left >= 0) Longest = std::max(Longest, E.Right - E.Left);
    }
    EXPECT_GE(Longest, Plain.Right - Plain.Left - 2);
    // Highlight: the highlight background behind the word and text in the highlight colour.
    const Extent Yellow = ColorExtent(B.get(), clYellow, 4 * LH, 5 * LH);
    EXPECT_NEAR(Yellow.Left, m->LeftMargin(), 1);
    EXPECT_NEAR(Yellow.Right, XAt(m.get(), m->PargrphOffset(4) + 6), 1);
    EXPECT_GT(Dominated(B.get(), 0, 4 * LH, 5 * LH, 0, B->Width()), 10);
    // Alternate font: drawn as wide as it is measured, which differs from the text font.
    EXPECT_NEAR(Band(5).Right, XAt(m.get(), m->PargrphOffset(5) + 6), 2);
    EXPECT_GT(std::abs(Band(5).Right - Plain.Right), 4);
}

TEST(PaintScreens, KeywordAndCommentColoursComeFromTheRules) {
    auto m = WindowedMemo();
    m->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 7, 0, clAqua, TColor(0x008000), false);
    m->Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {}, 9, 0, clYellow, TColor(0xC00000));
    m->SetText(u"int a; /* note */ b");
    m->ReApplyKeywords();
    auto B = Render(m.get());
    Keep(B.get(), "keywords");
    const int LH = m->LineHeightRT();
    const Extent Key = ColorExtent(B.get(), clYellow, 0, LH);
    EXPECT_NEAR(Key.Left, XAt(m.get(), 0), 1);
    EXPECT_NEAR(Key.Right, XAt(m.get(), 3), 1);
    const Extent Comment = ColorExtent(B.get(), clAqua, 0, LH);
    EXPECT_NEAR(Comment.Left, XAt(m.get(), 7), 1);
    EXPECT_NEAR(Comment.Right, XAt(m.get(), 17), 1);
    // Text colours: blue ink in the keyword, green ink in the comment, none elsewhere.
    EXPECT_GT(Dominated(B.get(), 2, 0, LH, Key.Left, Key.Right), 5);
    EXPECT_GT(Dominated(B.get(), 1, 0, LH, Comment.Left, Comment.Right), 5);
    EXPECT_EQ(Dominated(B.get(), 2, 0, LH, Key.Right, Comment.Left), 0);
}

struct SelCase {
    const char* Name;
    bool ColourMode;
    bool FullLine;
};

class PaintSelection : public ::testing::TestWithParam<SelCase> {};

TEST_P(PaintSelection, CoversExactlyTheSelectedGlyphs) {
    const SelCase& C = GetParam();
    auto m = WindowedMemo();
    TKestoMemoOptions O = m->Options();
    if (C.ColourMode) O.Include(ksoWindowsSelColors); else O.Exclude(ksoWindowsSelColors);
    if (C.FullLine) O.Include(ksoFullLineSelect); else O.Exclude(ksoFullLineSelect);
    m->SetOptions(O);
    m->SetHideSelection(false);
    m->SetSelBackColor(clLime);
    m->SetSelTextColor(clRed);
    m->SetShowEndParSelected(false);
    m->SetText(u"Hello world again\r\nnext line here");
    m->SetSelStart(6);
    m->SetSelLength(5);
    auto B = Render(m.get());
    Keep(B.get(), std::string("selection-") + C.Name);
    const int LH = m->LineHeightRT();
    const int X0 = XAt(m.get(), 6), X1 = XAt(m.get(), 11);
    if (C.ColourMode) {
        const Extent S = ColorExtent(B.get(), clLime, 0, LH);
        EXPECT_EQ(S.Left, X0);
        EXPECT_EQ(S.Right, X1);
        EXPECT_GT(Dominated(B.get(), 0, 0, LH, X0, X1), 5) << "selected text in the selection text colour";
    } else {
        // White inverted is black, over the whole line height, exactly from X0 to X1.
        for (int y : {0, LH - 1}) {
            EXPECT_EQ(B->Pixel(X0, y) & 0xFFFFFF, 0u);
            EXPECT_EQ(B->Pixel(X1 - 1, y) & 0xFFFFFF, 0u);
            EXPECT_EQ(B->Pixel(X0 - 1, y) & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_EQ(B->Pixel(X1, y) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
    // Across a paragraph end: the rest of the first line, and with full-line selection up
    // to the right edge.
    m->SetSelStart(12);
    m->SetSelLength(12);
    B = Render(m.get());
    Keep(B.get(), std::string("selection-across-") + C.Name);
    const int EndX = C.FullLine ? B->Width() - 1 : XAt(m.get(), 17) - 1;
    const TColor Sel = C.ColourMode ? clLime : clBlack;
    EXPECT_EQ(B->Pixel(EndX, 0) & 0xFFFFFF, RGBOf(Sel));
    if (!C.FullLine) {
        EXPECT_EQ(B->Pixel(EndX + 2, 0) & 0xFFFFFF, 0xFFFFFFu);
    }
    EXPECT_EQ(B->Pixel(XAt(m.get(), 24) - 1, LH) & 0xFFFFFF, RGBOf(Sel));
    EXPECT_EQ(B->Pixel(XAt(m.get(), 24) + 1, LH) & 0xFFFFFF, 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaintSelection,
                         ::testing::Values(SelCase{"inverted", false, false}, SelCase{"colours", true, false},
                                           SelCase{"inverted-fullline", false, true},
                                           SelCase{"colours-fullline", true, true}),
                         [](const auto& I) {
                             std::string N = I.param.Name;
                             for (char& c : N)
                                 if (c == '-') c = '_';
                             return N;
                         });

TEST(PaintScreens, RightCentredAndJustifiedParagraphs) {
    const String T = u"A short line\r\nThe quick brown fox jumps over the lazy dog and keeps running far away";
    struct Case {
        const char* Name;
        TAlignment A;
        bool Justified;
    };
    for (Case C : {Case{"right", taRightJustify, false}, Case{"centre", taCenter, false},
                   Case{"justified", taLeftJustify, true}}) {
        SCOPED_TRACE(C.Name);
        auto m = WindowedMemo(300, 160);
        m->SetAlignment(C.A);
        m->SetJustified(C.Justified);
        m->SetText(T);
        auto B = Render(m.get());
        Keep(B.get(), std::string("align-") + C.Name);
        const int LH = m->LineHeightRT();
        const int W = m->ClientWidth();
        const Extent L0 = InkExtent(B.get(), 0, LH, clWhite);
        const Extent L1 = InkExtent(B.get(), LH, 2 * LH, clWhite);
        ASSERT_GT(m->LineCount(), 2);
        if (C.A == taRightJustify) {
            EXPECT_NEAR(L0.Right, W - m->RightMargin(), 2);
            EXPECT_NEAR(L1.Right, W - m->RightMargin(), 3);
        } else if (C.A == taCenter) {
            EXPECT_NEAR((L0.Left + L0.Right) / 2.0, (m->LeftMargin() + W - m->RightMargin()) / 2.0, 2);
        } else {
            // The wrapped line fills the text box; the paragraph's last line does not.
            EXPECT_NEAR(L1.Left, m->LeftMargin(), 2);
            EXPECT_NEAR(L1.Right, W - m->RightMargin(), 2);
            const Extent Last = InkExtent(B.get(), (m->LineCount() - 1) * LH, m->LineCount() * LH, clWhite);
            EXPECT_LT(Last.Right, W - m->RightMargin() - 10);
        }
        // The caret agrees with the ink: the end of the wrapped line's last word.
        TKestoNavigator N(m.get());
        N.SetVisibleLineNumber(1);
        N.SetColNb(int32_t(m->getLineString(1).size()));
        while (N.GetColNb() > 0 && m->getChar(N.Pos() - 1) == u' ') N.SetColNb(N.GetColNb() - 1);
        EXPECT_NEAR(N.GetDisplayX(), L1.Right, 2);
    }
}

TEST(PaintScreens, TabsAndBlanksAreShown) {
    auto m = WindowedMemo();
    m->SetTabStops(4);
    m->SetShowNonPrintChars({ksNPTab, ksNPSpace, ksNPReturn});
    m->SetText(u"\tx y\r\n\tz");
    auto B = Render(m.get());
    Keep(B.get(), "tabs-blanks");
    const int LH = m->LineHeightRT();
    const int Stop = m->LeftMargin() + 4 * m->SpaceWidth();
    // The tab mark sits at the margin, the text at the tab stop.
    const Extent Mark = InkExtent(B.get(), 0, LH, clWhite, 0, Stop);
    EXPECT_NEAR(Mark.Left, m->LeftMargin(), 2);
    EXPECT_EQ(XAt(m.get(), 1), Stop);
    EXPECT_GE(InkExtent(B.get(), 0, LH, clWhite, Stop - 1, B->Width()).Left, Stop - 1);
    // The space shows as a dot between x and y; the paragraph mark follows the text.
    const int SX = XAt(m.get(), 2), SY = XAt(m.get(), 3);
    EXPECT_GE(InkExtent(B.get(), 0, LH, clWhite, SX, SY).Left, SX);
    EXPECT_GT(InkExtent(B.get(), 0, LH, clWhite, XAt(m.get(), 4), B->Width()).Left, XAt(m.get(), 4) - 1);
    // A negative TabStops is a stop every that many pixels.
    m->SetTabStops(-50);
    EXPECT_EQ(XAt(m.get(), 1), m->LeftMargin() + 50);
}

TEST(PaintScreens, RightLineAndEndOfTextMark) {
    auto m = WindowedMemo(400, 120);
    m->SetRightLinePos(20);
    m->SetText(u"one\r\ntwo");
    auto B = Render(m.get());
    Keep(B.get(), "right-line-end-mark");
    const int LH = m->LineHeightRT();
    const int X = m->LeftMargin() + 20 * m->SpaceWidth();
    const TColor Gray = RGBOf(m->RightLinePen()->Color());
    for (int y : {0, LH / 2, B->Height() - 1}) EXPECT_EQ(B->Pixel(X, y) & 0xFFFFFF, Gray) << y;
    const int Y = 2 * LH + m->EndOfTextMark()->Width() / 2;
    EXPECT_EQ(B->Pixel(X / 2, Y) & 0xFFFFFF, 0x0000FFu) << "a red mark below the last line";
    EXPECT_EQ(B->Pixel(X / 2, Y + 2) & 0xFFFFFF, 0xFFFFFFu);
    // A negative position is in pixels from the left margin.
    m->SetRightLinePos(-300);
    B = Render(m.get());
    EXPECT_EQ(B->Pixel(m->LeftMargin() + 300, LH / 2) & 0xFFFFFF, Gray);
    // An empty control shows the mark just below line 0.
    m->SetText(u"");
    B = Render(m.get());
    EXPECT_EQ(B->Pixel(50, LH) & 0xFFFFFF, 0x0000FFu);
}

TEST(PaintScreens, BackgroundPictureScrollsOrStaysFixed) {
    // Each row of the picture has its own colour, so a pixel tells which row it shows.
    TBitmap Pic;
    Pic.SetPixelFormat(pf24bit);
    Pic.SetSize(64, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) Pic.SetPixel(x, y, TColor(0x100000 * 2 + y * 5));
    TPicture P;
    P.SetGraphic(&Pic);
    for (bool Fixed : {false, true}) {
        SCOPED_TRACE(Fixed ? "fixed" : "scrolling");
        auto m = WindowedMemo(200, 120);
        TKestoMemoOptions O = m->Options();
        if (Fixed) O.Include(ksoFixedBackground);
        m->SetOptions(O);
        m->SetBackgroundBmp(&P);
        String T;
        for (int i = 0; i < 30; ++i) T += u"line\r\n";
        m->SetText(T);
        m->SetTopLeft(13, 0, 0);
        auto B = Render(m.get());
        Keep(B.get(), Fixed ? "background-fixed" : "background-scrolling");
        const int X = 50;  // right of the text, inside the picture's width
        for (int y : {0, 30, 60, 100}) {
            const int Row = Fixed ? y : (y + 13) % 40;
            if (Fixed && y >= 40) {
                EXPECT_EQ(B->Pixel(X, y) & 0xFFFFFF, RGBOf(m->Color())) << y;
                continue;
            }
            EXPECT_EQ(B->Pixel(X, y) & 0xFFFFFF, RGBOf(Pic.Pixel(X % 64, Row))) << y;
        }
    }
}

}  // namespace
}  // namespace kesto::painttest
