// Whole documents printed: a licence text in proportional type, word-wrapped over many
// pages, and a text in every style.
#include <fstream>

#include "tests/print/printer/PrintFixture.h"

namespace kesto::printtest {
namespace {

// Splits at whitespace, so line ends, indents and runs of blanks drop out, and text wrapped
// differently from its source still gives the same list of words.
std::vector<std::string> WordsOf(const std::string& Text) {
    std::vector<std::string> W;
    std::istringstream In(Text);
    for (std::string w; In >> w;) W.push_back(w);
    return W;
}

TEST(Documents, TheGplComesBackWordForWordOverItsPages) {
    const std::filesystem::path Licence = "/usr/share/common-licenses/GPL-3";
    if (!std::filesystem::exists(Licence)) GTEST_SKIP() << "no licence text on this machine";
    std::ifstream In(Licence, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    TPrintCase c(u"", "gpl-3");
    c.Memo->Font()->SetName(u"Times New Roman");
    c.Memo->Font()->SetSize(11);
    // Each byte becomes one code unit, with no UTF-8 decoding, so the word comparison below relies
    // on the licence being plain ASCII.
    c.Memo->SetText(String(Bytes.begin(), Bytes.end()));
    c.Pr->SetMarginRight(2.5f);  // a narrow column: most paragraphs wrap
    c.Pr->SetFooter(u"{p}/{pp}");
    c.Pr->Print();
    const int Pages = PdfPages(c.Pdf);
    ASSERT_GT(Pages, 10);
    EXPECT_EQ(Pages, c.Pr->PageCount());
    std::vector<std::string> Printed;
    for (int p = 1; p <= Pages; ++p) {
        auto W = WordsOf(PdfText(c.Pdf, p));
        // The back() and end() - 1 below need at least one word. The footer contains no blank, so
        // it is a single word such as 3/17, last in reading order; it is checked, then left out of
        // Printed.
        ASSERT_FALSE(W.empty());
        EXPECT_EQ(W.back(), std::to_string(p) + "/" + std::to_string(Pages));
        Printed.insert(Printed.end(), W.begin(), W.end() - 1);
    }
    const auto Want = WordsOf(Bytes);
    // Sizes are compared first because the loop indexes Printed with positions of Want.
    ASSERT_EQ(Printed.size(), Want.size());
    for (size_t i = 0; i < Want.size(); ++i) ASSERT_EQ(Printed[i], Want[i]) << "word " << i;
    RenderPage(c.Pdf, 1, 60, OutputDir() / "gpl-3-page1.png");
}

TEST(Documents, EveryStyleIsPrintedInItsFont) {
    const Char B = 2, I = 1, U = 21, H = 3, A = 4;
    auto Wrap = [](Char Code, const char16_t* Word) { return String(1, Code) + Word + String(1, Code); };
    TPrintCase c(Wrap(B, u"bold") + u" " + Wrap(I, u"italic") + u" " + Wrap(U, u"underlined") + u" " +
                     Wrap(H, u"highlighted") + u" " + Wrap(A, u"alternate") + u" " + Wrap(B, Wrap(I, u"both").c_str()) +
                     u" struck plain",
                 "every-style");
    c.Memo->AltFont()->SetName(u"Times New Roman");
    c.Memo->AltFont()->SetSize(14);
    // The constructor set the text before this keyword existed, hence the ReApplyKeywords call
    // before printing.
    c.Memo->Keywords()->AddKeyWord(u"struck", {woMatchCase, woWholeWordsOnly}, {kfsStrikeOut}, 1, 0, clNone, clBlue);
    c.Memo->ReApplyKeywords();
    c.Pr->Print();
    EXPECT_EQ(Lines(PdfText(c.Pdf)),
              (std::vector<std::string>{"bold italic underlined highlighted alternate both struck plain"}));
    const std::string Fonts = Shell("pdffonts " + Quote(c.Pdf));
    // The blank ending each name keeps "LiberationMono " from being satisfied by
    // LiberationMono-Bold. The names are those of the fonts substituted for Courier New and Times
    // New Roman.
    for (const char* F : {"LiberationMono ", "LiberationMono-Bold ", "LiberationMono-Italic ",
                          "LiberationMono-BoldItalic ", "LiberationSerif "})
        EXPECT_NE(Fonts.find(F), std::string::npos) << F << "\n" << Fonts;
    TPageImage Img = RenderPage(c.Pdf, 1, 150, OutputDir() / "every-style-page.png");
    // A tolerance of 80 also counts softened edge pixels of the thin glyphs: red and green up to
    // 80, blue from 175.
    EXPECT_GT(Img.Count(0, 0, 255, 80), 30);      // the keyword's blue
    EXPECT_GT(Img.Count(255, 255, 0, 30), 300);   // the highlight's background
}

}  // namespace
}  // namespace kesto::printtest
