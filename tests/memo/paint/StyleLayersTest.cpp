// The layers that meet in a line: paragraph colours against rule colours, the special
// underline, the selected paragraph end; drawing on an outside canvas; the system caret.
#include <cmath>

#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

// Takes the expected pixel columns from the memo's own layout by placing a navigator at a
// character offset, so the tests need no font widths. Offsets count both characters of a line
// break: in "a word here\r\na word here" the second line starts at 13.
int XAt(TKestoMemo* m, int Offset) {
    TKestoNavigator N(m);
    N.SetPos(Offset);
    return N.GetDisplayX();
}

// The lowest byte of a TColor is red, so K is 0 for red, 1 for green and 2 for blue.
int Channel(TColor C, int K) { return int((C >> (8 * K)) & 0xFF); }

// Counts the pixels of a half-open rectangle in which channel K exceeds 90 while both others stay
// at 60 or less. Yellow does not count as red because its green is 255, and white or grey never
// counts, so text colour can be told from the background behind it.
int Dominated(TBitmap* B, int K, int Top, int Bottom, int From, int To) {
    int N = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = From; x < To; ++x) {
            const TColor C = B->Pixel(x, y);
            bool D = Channel(C, K) > 90;
            for (int j = 0; j < 3; ++j)
                if (j != K && Channel(C, j) > 60) D = false;
            N += D;
        }
    return N;
}

TEST(PaintLayers, ParagraphColoursWinOverRuleColoursAsConfigured) {
    auto m = WindowedMemo();
    m->Keywords()->AddKeyWord(u"word", {woWholeWordsOnly}, {}, 3, 0, clYellow, clRed);
    m->SetText(u"a word here\r\na word here");
    m->ReApplyKeywords();
    m->setParForegnd(0, clBlue);
    m->setParBackgnd(1, TColor(0xC0C0C0));
    auto B = Render(m.get());
    Keep(B.get(), "paragraph-colours");
    const int LH = m->LineHeightRT();
    // "word" covers offsets 2 to 6, so K0 and K1 are its left edge and the column just past it.
    const int K0 = XAt(m.get(), 2), K1 = XAt(m.get(), 6);
    // Paragraph 0: the keyword keeps the paragraph's text colour, its background shows.
    EXPECT_EQ(Dominated(B.get(), 0, 0, LH, K0, K1), 0);
    // A handful of pixels is enough: smoothed glyph edges on yellow mix the channels and drop out
    // of the count.
    EXPECT_GT(Dominated(B.get(), 2, 0, LH, K0, K1), 5);
    EXPECT_EQ(ColorExtent(B.get(), clYellow, 0, LH).Left, K0);
    // Paragraph 1: its background fills the line; the keyword's background still shows.
    EXPECT_EQ(B->Pixel(B->Width() - 2, LH + 1) & 0xFFFFFF, 0xC0C0C0u);
    // 13 is the start of the second paragraph and 2 the keyword's place in it.
    EXPECT_EQ(ColorExtent(B.get(), clYellow, LH, 2 * LH).Left, XAt(m.get(), 13 + 2));
    // With ksoKeepParBackgnd the paragraph's background stays under the keyword too.
    TKestoMemoOptions O = m->Options();
    // The options are read as a whole, changed and written back, so the others keep their values.
    O.Include(ksoKeepParBackgnd);
    m->SetOptions(O);
    B = Render(m.get());
    // Left is -1 when no pixel in the band has the colour.
    EXPECT_EQ(ColorExtent(B.get(), clYellow, LH, 2 * LH).Left, -1);
    EXPECT_EQ(ColorExtent(B.get(), clYellow, 0, LH).Left, K0) << "a paragraph without background keeps it";
}

TEST(PaintLayers, StrikeOutWithHighlightIsTheWavySpecialUnderline) {
    auto m = WindowedMemo();
    m->SpecUnderline()->SetColor(clRed);
    // It takes both styles together to get the wave; clNone keeps rule colours out of the picture,
    // so red can come only from the underline.
    m->Keywords()->AddKeyWord(u"wrong", {woWholeWordsOnly}, {kfsStrikeOut, kfsHighlight}, 3, 0, clNone, clNone);
    m->SetText(u"this is wrong here");
    m->ReApplyKeywords();
    auto B = Render(m.get());
    Keep(B.get(), "special-underline");
    const int LH = m->LineHeightRT();
    // "this is " is eight characters long and "wrong" five, hence 8 and 13.
    const int K0 = XAt(m.get(), 8), K1 = XAt(m.get(), 13);
    const Extent Red = ColorExtent(B.get(), clRed, 0, LH);
    EXPECT_NEAR(Red.Left, K0, 1);
    EXPECT_NEAR(Red.Right, K1, 2);
    // The wave lies below the base line, and no strike-out line crosses the word: the
    // middle row of the word has as little ink as in plain text.
    int Above = 0;
    for (int y = 0; y < m->LineBase(); ++y)
        for (int x = K0; x < K1; ++x) Above += (B->Pixel(x, y) & 0xFFFFFF) == 0x0000FFu;
    EXPECT_EQ(Above, 0);
    // This row runs through the letters. A strike-out line there would darken nearly the whole
    // width, while letters leave gaps: for a word 50 pixels wide fewer than 33 may be dark. Only
    // the red byte is tested, so a red line would not count as ink here; the loop above covers
    // that case.
    const int Mid = m->LineBase() - 3;
    int Ink = 0;
    for (int x = K0; x < K1; ++x) Ink += (B->Pixel(x, Mid) & 0xFF) < 128;
    EXPECT_LT(Ink, (K1 - K0) * 2 / 3);
}

TEST(PaintLayers, ASelectedParagraphEndShowsItsBox) {
    auto m = WindowedMemo();
    // Lets the selection show even when the memo lacks the focus, which this test never gives it.
    m->SetHideSelection(false);
    TKestoMemoOptions O = m->Options();
    O.Include(ksoWindowsSelColors);
    O.Exclude(ksoFullLineSelect);
    m->SetOptions(O);
    m->SetSelBackColor(clLime);
    m->SetText(u"abc\r\ndef");
    m->SetSelStart(1);
    // The range 1 to 6 takes in "bc", the line break at 3 and 4, and "d", so the end of the first
    // paragraph is selected.
    m->SetSelLength(5);
    for (bool Show : {true, false}) {
        m->SetShowEndParSelected(Show);
        auto B = Render(m.get());
        const int LH = m->LineHeightRT();
        // Offset 3 is the end of "abc", where the box begins; the samples are taken one pixel
        // further in, at mid-height and in the top row.
        const int X = XAt(m.get(), 3);
        const uint32_t Box = B->Pixel(X + 1, LH / 2) & 0xFFFFFF;
        EXPECT_EQ(Box, Show ? RGBOf(clLime) : 0xFFFFFFu) << Show;
        EXPECT_EQ(B->Pixel(X + 1, 0) & 0xFFFFFF, 0xFFFFFFu) << "the box is a third of the line high";
    }
}

// An empty paragraph has no run of its own: its mark takes the attribute in force there,
// not the colours the line painted before it left on the canvas.
TEST(PaintLayers, TheMarkOfAnEmptyParagraphHasTheAttributeInForceThere) {
    auto m = WindowedMemo();
    m->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 7, 0, clAqua, TColor(0x008000), false);
    m->Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {}, 9, 0, clYellow, TColor(0xC00000));
    TksNonPrintChars NP;
    NP.Include(ksNPReturn);
    m->SetShowNonPrintChars(NP);
    m->SetText(u"/* a\r\n\r\nb */ int\r\n\r\nc");
    m->ReApplyKeywords();
    auto B = Render(m.get());
    Keep(B.get(), "empty-paragraph-marks");
    const int LH = m->LineHeightRT();
    // Inside the comment: the mark stands on the comment's background.
    const Extent InComment = ColorExtent(B.get(), clAqua, LH, 2 * LH);
    EXPECT_NEAR(InComment.Left, m->LeftMargin(), 1);
    EXPECT_GT(InComment.Right, InComment.Left);
    // After a line that ends in a keyword: no keyword background, and no keyword ink.
    EXPECT_EQ(ColorExtent(B.get(), clYellow, 3 * LH, 4 * LH).Left, -1);
    EXPECT_EQ(Dominated(B.get(), 2, 3 * LH, 4 * LH, 0, B->Width()), 0);
    EXPECT_GT(InkExtent(B.get(), 3 * LH, 4 * LH, clWhite).Right, 0) << "the mark is drawn";
}

TEST(PaintLayers, DrawLinesPutsTheFormattedLinesOnAnOutsideCanvas) {
    auto m = WindowedMemo();
    m->SetText(u"first line\r\nsecond line\r\nthird");
    TBitmap Page;
    Page.SetPixelFormat(pf24bit);
    Page.SetSize(600, 300);
    Page.Canvas()->Brush()->SetColor(clWhite);
    Page.Canvas()->FillRect(TRect{0, 0, 600, 300});
    // The layout for the page canvas has to exist before DrawLines, and the line height is read
    // while it is in force. The later call with nullptr comes after the drawing.
    m->FormatText(Page.Canvas(), 500);
    const int LH = m->LineHeightRT();
    m->DrawLines(0, 2, Page.Canvas(), TPoint{40, 30}, float(LH) * 2.5f);
    m->FormatText(nullptr, 0);
    Page.Canvas()->Flush();
    Keep(&Page, "drawlines");
    EXPECT_EQ(InkExtent(&Page, 0, 30, clWhite).Left, -1) << "nothing above Pos";
    for (int j = 0; j < 3; ++j) {
        const int Top = 30 + int(std::lround(j * LH * 2.5));
        const Extent E = InkExtent(&Page, Top, Top + LH, clWhite);
        EXPECT_NEAR(E.Left, 40 + m->LeftMargin(), 2) << j;
        // The rows just below each line must be blank, which fails if the lines are set at their
        // normal distance.
        EXPECT_EQ(InkExtent(&Page, Top + LH, Top + LH + 5, clWhite).Left, -1) << j;
    }
}

TEST(PaintLayers, TheSystemCaretSitsAtTheCaretWhenFocused) {
    auto m = WindowedMemo();
    m->SetText(u"Hello caret\r\nline two");
    Application->ProcessMessages();
    m->SetFocus();
    // The focus change may need the message loop to take effect, and the caret checks below mean
    // nothing without it.
    Application->ProcessMessages();
    ASSERT_EQ(GetFocus(), m->Handle());
    // The second line starts at 13, so 16 is three characters into it and the caret belongs one
    // line height down.
    m->SetSelStart(16);
    EXPECT_EQ(GetCaretWindow(), m->Handle());
    TPoint P;
    ASSERT_TRUE(GetCaretPos(P));
    EXPECT_EQ(P.X, m->CaretX());
    EXPECT_EQ(P.Y, m->CaretY());
    EXPECT_EQ(P.X, XAt(m.get(), 16));
    EXPECT_EQ(P.Y, m->LineHeightRT());
    // Scrolling moves it with the text.
    m->SetTopLeft(3, 0, 0);
    ASSERT_TRUE(GetCaretPos(P));
    EXPECT_EQ(P.Y, m->LineHeightRT() - 3);
}

}  // namespace
}  // namespace kesto::painttest
