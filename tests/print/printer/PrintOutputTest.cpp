// What the printer component puts on paper, read back from the PDF it wrote.
#include "tests/print/printer/PrintFixture.h"

namespace kesto::printtest {
namespace {

// The empty paragraph has no entry in the expected list, so the comparison covers the lines that
// carry text and their order. The memo is read again afterwards because printing must leave its
// text as it was, the empty paragraph included.
TEST(PrintOutput, TextComesBackExactlyInReadingOrder) {
    TPrintCase c(u"The first paragraph.\r\nSecond one, with (symbols) & signs.\r\n\r\nAfter an empty line.", "reading-order");
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 1);
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"The first paragraph.",
                                                               "Second one, with (symbols) & signs.",
                                                               "After an empty line."}));
    EXPECT_EQ(c.Memo->Text(), u"The first paragraph.\r\nSecond one, with (symbols) & signs.\r\n\r\nAfter an empty line.");
}

}  // namespace
}  // namespace kesto::printtest

namespace kesto::printtest {
namespace {

// A text of Pages pages exactly, for the printer's current layout.
String PagesOfLines(TPrintCase& c, int Pages) {
    // Formatting has to come first: LinesPerPage and Columns are results of the layout, so any
    // setting that changes it must be made before this helper is called.
    c.Pr->FormatPrint();
    // LinesPerPage counts one column, hence the factor. With 50 lines per column, 2 columns and
    // Pages = 3 the memo gets 300 lines. The count is exact only while each numbered line fits on
    // one printed line.
    const int32_t Per = c.Pr->LinesPerPage() * c.Pr->Columns();
    c.Memo->SetText(NumberedLines(Per * Pages));
    return c.Memo->Text();
}

TEST(PrintOutput, HeaderAndFooterCarryPageNumbersAndAmpersands) {
    TPrintCase c(u"x", "header-footer");
    c.Pr->SetHeader(u"Page {p} of {pp}, Smith & Sons");
    c.Pr->SetFooter(u"footer of page {p}");
    c.Pr->SetFooterAlign(taCenter);
    c.Pr->SetHeaderLineWidth(1);
    // Called after the header, the footer and the line width are set, so that the lines are
    // counted in the layout these settings give.
    PagesOfLines(c, 3);
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 3);
    for (int p = 1; p <= 3; ++p) {
        const auto L = Lines(PdfText(c.Pdf, p));
        ASSERT_GE(L.size(), 3u);
        EXPECT_EQ(L.front(), "Page " + std::to_string(p) + " of 3, Smith & Sons");
        EXPECT_EQ(L.back(), "footer of page " + std::to_string(p));
    }
    // The starting number shifts both placeholders, while PrintRange takes page indexes from 0.
    // Index 1 is therefore the second page: 7 + 1 = 8 for {p}, and 7 + 3 - 1 = 9 for {pp}, the
    // number of the last of all three pages and not of the range printed. That page is then page 1
    // of the new PDF.
    c.Pr->SetStartingPageNumber(7);
    c.Pr->PrintRange(1, 1);
    EXPECT_EQ(Lines(PdfText(c.Pdf, 1)).front(), "Page 8 of 9, Smith & Sons");
    RenderPage(c.Pdf, 1, 50, OutputDir() / "header-footer-page.png");
}

TEST(PrintOutput, EveryLineOfEveryPageInOrder) {
    TPrintCase c(u"x", "all-lines");
    PagesOfLines(c, 2);
    // Read only after PagesOfLines has formatted the layout. The last line of page 1 and the first
    // of page 2 are Per and Per + 1, so a line lost or printed twice at the page break shows up
    // here.
    const int32_t Per = c.Pr->LinesPerPage();
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 2);
    const auto P1 = Lines(PdfText(c.Pdf, 1)), P2 = Lines(PdfText(c.Pdf, 2));
    ASSERT_EQ(int32_t(P1.size()), Per);
    ASSERT_EQ(int32_t(P2.size()), Per);
    EXPECT_EQ(P1.front(), "line 1");
    EXPECT_EQ(P1.back(), "line " + std::to_string(Per));
    EXPECT_EQ(P2.front(), "line " + std::to_string(Per + 1));
}

TEST(PrintOutput, LineNumbersStandBeforeEachLine) {
    TPrintCase c(u"alpha\r\nbeta\r\ngamma", "line-numbers");
    c.Pr->SetLineNumbers(true);
    // The number given belongs to the first line and counts up from there, so three lines carry
    // 10, 11 and 12.
    c.Pr->SetStartingLineNumber(10);
    c.Pr->Print();
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"10: alpha", "11: beta", "12: gamma"}));
}

TEST(PrintOutput, ParagraphNumbersOnlyOnAParagraphsFirstLine) {
    String Long;
    // Forty times 15 characters make a paragraph of 600, too long for one printed line, so it
    // wraps and gives continuation lines that must stay without a number.
    for (int i = 0; i < 40; ++i) Long += u"wrapping words ";
    TPrintCase c(u"first\r\n" + Long + u"\r\nlast", "paragraph-numbers");
    c.Pr->SetParagraphNumbers(true);
    c.Pr->Print();
    const auto L = Lines(PdfText(c.Pdf));
    ASSERT_GE(L.size(), 4u);
    EXPECT_EQ(L[0], "1: first");
    // rfind with position 0 can match only at the start of the string, which makes this a test for
    // a prefix.
    EXPECT_EQ(L[1].rfind("2: wrapping words", 0), 0u) << L[1];
    // The loop runs over the wrapped lines between the long paragraph's first line and "last". The
    // texts hold no colon of their own, so a colon here could come only from a paragraph number.
    for (size_t i = 2; i + 1 < L.size(); ++i) EXPECT_EQ(L[i].find(':'), std::string::npos) << L[i];
    EXPECT_EQ(L.back(), "3: last");
    // The wrapped text comes back whole: no word lost or doubled at the breaks.
    std::string Joined;
    // Each break is put back as one blank, and substr(3) takes the "2: " off the first of the
    // wrapped lines. Want is built without the blank that ends the paragraph.
    for (size_t i = 1; i + 1 < L.size(); ++i) Joined += (i > 1 ? " " : "") + (i == 1 ? L[i].substr(3) : L[i]);
    std::string Want;
    for (int i = 0; i < 40; ++i) Want += (i ? " " : "") + std::string("wrapping words");
    EXPECT_EQ(Joined, Want);
}

// Each form feed opens a paragraph, and that paragraph's text becomes the first line of the next
// page: two breaks give three pages. The character stays in the memo's text, as the last check
// shows.
TEST(PrintOutput, FormFeedsBreakPagesAndAreNotPrinted) {
    TPrintCase c(u"one\r\n\ftwo\r\nthree\r\n\ffour", "form-feeds");
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 3);
    EXPECT_EQ(Lines(PdfText(c.Pdf, 1)), (std::vector<std::string>{"one"}));
    EXPECT_EQ(Lines(PdfText(c.Pdf, 2)), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(Lines(PdfText(c.Pdf, 3)), (std::vector<std::string>{"four"}));
    EXPECT_EQ(c.Memo->Text(), u"one\r\n\ftwo\r\nthree\r\n\ffour");
}

// A form feed moves on by one column, not by one page. "left" and "right" fill the two columns of
// page 1, and the second form feed finds no column left there, so "next page" opens page 2.
TEST(PrintOutput, WithColumnsAFormFeedStartsTheNextColumn) {
    TPrintCase c(u"left\r\n\fright\r\n\fnext page", "form-feed-columns");
    c.Pr->SetColumns(2);
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 2);
    // The -layout switch keeps text of the same height on one output line, so both columns can be
    // compared by their position in a single string.
    const auto L = Lines(Shell("pdftotext -layout -f 1 -l 1 " + Quote(c.Pdf) + " -"));
    ASSERT_EQ(L.size(), 1u);
    EXPECT_NE(L[0].find("left"), std::string::npos);
    // "left" is four characters long, so "right" has to begin at least two blanks after its end.
    EXPECT_GT(L[0].find("right"), L[0].find("left") + 5) << L[0];
    EXPECT_EQ(Lines(PdfText(c.Pdf, 2)), (std::vector<std::string>{"next page"}));
}

// A form feed breaks even when nothing stands before it in the column. With the default single
// column the empty column is a whole empty page, which still counts as a page of the PDF.
TEST(PrintOutput, AFormFeedOnAColumnsFirstLineGivesAnEmptyColumn) {
    TPrintCase c(u"\fafter an empty page", "form-feed-first-line");
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 2);
    EXPECT_TRUE(Lines(PdfText(c.Pdf, 1)).empty());
    EXPECT_EQ(Lines(PdfText(c.Pdf, 2)), (std::vector<std::string>{"after an empty page"}));
}

TEST(PrintOutput, FormFeedBreaksStayAfterTheMarginsChange) {
    TPrintCase c(u"one\r\n\ftwo", "form-feed-margins");
    // This first layout already holds the page break. The margin changes after it, so Print has to
    // work with a new text width and still keep the break.
    c.Pr->FormatPrint();
    c.Pr->SetMarginLeft(1.5f);
    c.Pr->Print();
    ASSERT_EQ(PdfPages(c.Pdf), 2);
    EXPECT_EQ(Lines(PdfText(c.Pdf, 2)), (std::vector<std::string>{"two"}));
}

TEST(PrintOutput, ASelectionInsideOneParagraphPrintsExactlyItsCharacters) {
    TPrintCase c(u"before " + Bold + u"bold middle" + Bold + u" after\r\nnext", "selection-inside");
    // The Bold marker takes one position: "before " fills 0 to 6, the marker 7, and "bold middle"
    // starts at 8. Nine characters from 10 on are "ld middle".
    c.Memo->SetSelStart(10);  // inside "bold"
    c.Memo->SetSelLength(9);
    const String Before = c.Memo->Text();
    c.Pr->PrintSelection();
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"ld middle"}));
    EXPECT_EQ(c.Memo->Text(), Before);
    // The marker that switched bold on lies before the selection and is not copied with it. The
    // buffer's first paragraph therefore has to carry the attribute as its start state, or the cut
    // text would print without bold.
    EXPECT_TRUE(c.Pr->BufferMemo()->IParList()->getParPointers(0)->HasExtra());
    EXPECT_TRUE(GetStartAttrib(*c.Pr->BufferMemo()->IParList()->getParPointers(0)).Contains(kfsBold));
}

TEST(PrintOutput, ASelectionOverParagraphsIsCutAtBothEnds) {
    TPrintCase c(u"first line\r\nsecond line\r\nthird line", "selection-across");
    // A line break counts as two characters. The selection runs from 6 up to but not including 30:
    // "line" (6 to 9), a break, "second line" (12 to 22), a break, and "third" (25 to 29).
    c.Memo->SetSelStart(6);
    c.Memo->SetSelLength(24);  // "line" .. "third"
    c.Pr->PrintSelection();
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"line", "second line", "third"}));
}

TEST(PrintOutput, TabsFollowThePaintingRuleWhateverTheTabStops) {
    for (int32_t Stops : {8, 0, -60}) {
        TPrintCase c(u"a\tb\tc", "tabs");
        c.Memo->SetTabStops(Stops);
        c.Pr->Print();
        const auto L = Lines(Shell("pdftotext -layout " + Quote(c.Pdf) + " -"));
        ASSERT_EQ(L.size(), 1u) << Stops;
        // Dropping the blanks leaves just what was printed as characters, so a tab that came out
        // as a glyph of its own would spoil the "abc".
        std::string NoBlanks;
        for (char ch : L[0])
            if (ch != ' ') NoBlanks += ch;
        EXPECT_EQ(NoBlanks, "abc") << Stops;
        // Only with 8 are the distances compared: a, b and c are one character each, so equal
        // stops put them at equal distances.
        if (Stops == 8) {
            EXPECT_EQ(L[0].find('b') - L[0].find('a'), L[0].find('c') - L[0].find('b'));
        }
    }
}

TEST(PrintOutput, HighlightColoursAsOnScreenAndForcedBlack) {
    TPrintCase c(Hilite + u"HIGHLIGHTED WORDS" + Hilite + u" plain", "colours");
    c.Pr->Print();
    TPageImage Img = RenderPage(c.Pdf, 1, 100, OutputDir() / "colours-page.png");
    ASSERT_GT(Img.Width, 0);
    EXPECT_GT(Img.Count(255, 0, 0), 20);     // red text
    EXPECT_GT(Img.Count(255, 255, 0, 30), 200);  // on yellow
    // The same case is printed a second time with one setting changed, so the first picture serves
    // as the control: the red must vanish while the yellow stays.
    c.Pr->SetForceBlackText(true);
    c.Pr->Print();
    Img = RenderPage(c.Pdf, 1, 100, OutputDir() / "colours-black-page.png");
    EXPECT_EQ(Img.Count(255, 0, 0, 40), 0);
    EXPECT_GT(Img.Count(255, 255, 0, 30), 200);  // backgrounds stay
}

TEST(PrintOutput, ParagraphBackgroundsAreBands) {
    TPrintCase c(u"banded paragraph\r\nplain", "paragraph-band");
    c.Memo->setParBackgnd(0, clLime);
    c.Pr->Print();
    TPageImage Img = RenderPage(c.Pdf, 1, 50, OutputDir() / "paragraph-band-page.png");
    // From the left margin to the right one: about 6.25 inches of a 50 dpi band.
    EXPECT_GT(Img.Count(0, 255, 0, 30), 300 * 5);
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"banded paragraph", "plain"}));
}

TEST(PrintOutput, WithoutAControlOnePageWithNoText) {
    TPrintCase c(u"ignored", "no-control");
    // The memo still exists and holds "ignored", but the printer no longer refers to it. Header
    // and footer work must go on without a control, with {p} and {pp} both 1.
    c.Pr->SetMemoToPrint(nullptr);
    c.Pr->SetHeader(u"{p}/{pp}");
    c.Pr->Print();
    EXPECT_EQ(c.Pr->PageCount(), 1);
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"1/1"}));
}

TEST(PrintOutput, DefaultPitchIsOneAndAHalfTextHeights) {
    TPrintCase c(u"x", "pitch");
    c.Pr->FormatPrint();
    // Ten points are 10 / 72 * 300, about 42 device units, so 30 is a lower bound with room for
    // differences between fonts.
    EXPECT_GT(c.Pr->LineHeight(), 30);  // 10 points at 300 pixels per inch
    EXPECT_EQ(c.Pr->LinePitch(), TksPrintPages::R(1.5 * c.Pr->LineHeight()));
    // A column count below one is raised to one, so code that divides by Columns or multiplies
    // with it never meets the 0 given here.
    c.Pr->SetColumns(0);
    EXPECT_EQ(c.Pr->Columns(), 1);
}

}  // namespace
}  // namespace kesto::printtest

namespace kesto::printtest {
namespace {

TEST(PrintOutput, SectionsAndKeywordsFarDownAreParsedBeforePrinting) {
    String Text = NumberedLines(600);
    Text += u"\r\nint x; /* a comment\r\nstill comment\r\nends */ done";
    TPrintCase c(u"", "dynamic-far-down");
    c.Memo->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {}, 7, 0, clAqua, TColor(0x008000), false);
    c.Memo->Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {}, 9, 0, clYellow, TColor(0xC00000));
    c.Memo->SetText(Text);
    // Paragraph indexes start at 0, so index 600 is the first paragraph after the 600 numbered
    // lines. The selection takes the tail alone, yet its colours need the section and the keyword
    // to have been found that far down.
    c.Memo->SetSelStart(c.Memo->PargrphOffset(600));
    c.Memo->SetSelLength(c.Memo->GetTextLen() - c.Memo->SelStart());
    c.Pr->PrintSelection();
    EXPECT_EQ(Lines(PdfText(c.Pdf)),
              (std::vector<std::string>{"int x; /* a comment", "still comment", "ends */ done"}));
    TPageImage Img = RenderPage(c.Pdf, 1, 100, OutputDir() / "dynamic-far-down-page.png");
    EXPECT_GT(Img.Count(0, 255, 255, 30), 500);  // the comment's background, over three lines
    EXPECT_GT(Img.Count(255, 255, 0, 30), 50);   // the keyword's
}

TEST(PrintOutput, PlainTextLeavesDynamicAttributesOut) {
    TPrintCase c(u"", "plain-text");
    // The keyword is the same kind that gives a yellow background in an ordinary print, so a count
    // of 0 below comes from the plain-text setting and not from a missing keyword.
    c.Memo->Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {}, 9, 0, clYellow, TColor(0xC00000));
    c.Memo->SetText(u"int x;");
    c.Pr->SetPlainText(true);
    c.Pr->Print();
    TPageImage Img = RenderPage(c.Pdf, 1, 100, OutputDir() / "plain-text-page.png");
    EXPECT_EQ(Img.Count(255, 255, 0, 30), 0);
    EXPECT_EQ(Lines(PdfText(c.Pdf)), (std::vector<std::string>{"int x;"}));
}

}  // namespace
}  // namespace kesto::printtest

namespace kesto::printtest {
namespace {

TEST(PrintOutput, NoParagraphColourLetsTheAttributesColoursThrough) {
    // Both values stand for "no colour of its own". If either were taken as a real paragraph
    // colour, it would cover the red that the keyword sets.
    for (TColor ParColor : {TColor(-1), clNone}) {
        TPrintCase c(u"", "no-colour");
        c.Memo->Keywords()->AddKeyWord(u"KEYWORD", {woMatchCase, woWholeWordsOnly}, {}, 9, 0, clNone, clRed);
        c.Memo->SetText(u"KEYWORD KEYWORD KEYWORD");
        c.Memo->setParForegnd(0, ParColor);
        c.Pr->Print();
        TPageImage Img = RenderPage(c.Pdf, 1, 150, OutputDir() / "no-colour-page.png");
        EXPECT_GT(Img.Count(255, 0, 0, 80), 50) << std::hex << ParColor;
    }
}

TEST(PrintOutput, EventsSeeEveryPageAndLineRange) {
    TPrintCase c(u"x", "events");
    c.Pr->SetColumns(2);
    c.Pr->FormatPrint();
    // The columns are set and formatted before this line because the text is sized from the
    // result. Two columns of N lines make a page, so 3 * N lines fill three of the four columns on
    // two pages.
    c.Memo->SetText(NumberedLines(c.Pr->LinesPerPage() * 3));  // one page and a half
    std::vector<std::pair<int32_t, int32_t>> Ranges;
    std::vector<std::string> HF;
    int Pages = 0;
    c.Pr->OnDrawLine = [&](TCanvas*, TCanvas*, int32_t fl, int32_t ll, float, float, float, float) {
        Ranges.push_back({fl, ll});
    };
    // Page numbers reach the handler counted from 0, unlike {p} in a header text. With the handler
    // set, the header text assigned below is not printed, which the last check confirms.
    c.Pr->OnDrawHeaderFooter = [&](TObject* Sender, bool Header, TCanvas* Canvas, int32_t PageNo, float Zoom) {
        EXPECT_EQ(Sender, c.Pr.get());
        EXPECT_EQ(Canvas, Printer()->Canvas());
        EXPECT_EQ(Zoom, 1.0f);
        HF.push_back((Header ? "H" : "F") + std::to_string(PageNo));
    };
    c.Pr->OnDrawPage = [&](TObject* Sender) {
        // The sender here is the global printer, while the header and footer event passes the
        // component itself.
        EXPECT_EQ(Sender, Printer());
        ++Pages;
    };
    c.Pr->SetHeader(u"not drawn: the handler draws");
    c.Pr->Print();
    const int32_t N = c.Pr->LinesPerPage();
    EXPECT_EQ(Pages, 2);
    EXPECT_EQ(HF, (std::vector<std::string>{"H0", "F0", "H1", "F1"}));
    // The last column is empty: its range starts past the buffer's last line.
    EXPECT_EQ(Ranges, (std::vector<std::pair<int32_t, int32_t>>{
                          {0, N - 1}, {N, 2 * N - 1}, {2 * N, 3 * N - 1}, {3 * N, 4 * N - 1}}));
    EXPECT_EQ(Lines(PdfText(c.Pdf, 1)).front(), "line 1");  // no header text
}

}  // namespace
}  // namespace kesto::printtest

namespace kesto::printtest {
namespace {

TEST(PrintOutput, AFontChangeInsideHighlightedTextKeepsItsColour) {
    // The Bold marker splits the highlighted text into pieces with different fonts. The colour has
    // to be carried over to the second piece, which holds nearly all of the text.
    TPrintCase c(Hilite + u"x" + Bold + u"BOLD AND RED WORDS" + Bold + Hilite, "colour-across-fonts");
    c.Pr->Print();
    TPageImage Img = RenderPage(c.Pdf, 1, 150, OutputDir() / "colour-across-fonts-page.png");
    const int Red = Img.Count(255, 0, 0, 80), Black = Img.Count(0, 0, 0, 80);
    EXPECT_GT(Red, 300);
    // Black is limited in proportion to the red and not to zero, so a few dark pixels do not fail
    // the test while words printed in black would.
    EXPECT_LT(Black, Red / 10);
}

}  // namespace
}  // namespace kesto::printtest
