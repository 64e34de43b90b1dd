// kestoedit's printing: the sample printed to PDF, with its header, line numbers and the
// colours of its rule set, read back with pdftotext and rendered with pdftoppm.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH
#include <QImage>
#include <cctype>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>

#include "apps/kestoedit/EditorWindow.h"
#include "platform/controls/Application.h"
#include "print/kspprev.h"
#include "tests/apps/kestoedit/KestoeditTestSupport.h"

namespace kesto::kestoedit::test {
namespace {

// Prints from an editor window to PDF and checks the result from outside, through the poppler
// command line tools. Shell runs a tool and returns what it wrote to standard output, and NoBlanks
// removes white space so that layout differences do not matter in comparisons. The tests cover a
// whole file, a selection, an unwritable target and the preview, and each makes its own window
// with NewWindow.
std::string Shell(const std::string& Command) {
    std::string Out;
    // If the shell cannot be started the result is empty, and the exit status is not reported;
    // callers notice a failure by the missing text or picture.
    if (FILE* f = popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) Out.append(buf, n);
        pclose(f);
    }
    return Out;
}

std::string NoBlanks(const std::string& S) {
    std::string Out;
    for (char c : S)
        if (!std::isspace(static_cast<unsigned char>(c))) Out += c;
    return Out;
}

std::unique_ptr<TEditorWindow> NewWindow() {
    Application->Initialize();
    return std::make_unique<TEditorWindow>(false);
}

TEST(Printing, TheSampleComesBackWholeWithItsHeaderNumbersAndColours) {
    auto W = NewWindow();
    ASSERT_TRUE(W->OpenFile(QStringLiteral(KESTOEDIT_SAMPLE)));
    const auto Pdf = OutputDir() / "shelf.pdf";
    // A PDF left by an earlier run must not be mistaken for this one's.
    std::filesystem::remove(Pdf);
    ASSERT_TRUE(W->PrintToPdf(Q(Pdf)));
    const int Pages = W->MemoPrinter()->PageCount();
    // Two pages or more are needed to see that the numbering runs on over a page break.
    ASSERT_GE(Pages, 2);
    // Each page: the header, numbered lines, the footer; the lines hold the file in order.
    std::string Body;
    // For "  12: int x;" group 1 is 12 and group 2 is "int x;". An empty source line still
    // matches, with an empty group 2.
    const std::regex Numbered(R"(^\s*(\d+): ?(.*)$)");
    int Expected = 1;
    for (int p = 1; p <= Pages; ++p) {
        const std::string P = std::to_string(p);
        std::istringstream In(Shell("pdftotext -layout -nopgbrk -f " + P + " -l " + P + " '" + Pdf.string() + "' -"));
        std::vector<std::string> L;
        for (std::string s; std::getline(In, s);)
            if (!NoBlanks(s).empty()) L.push_back(s);
        // Header, at least one line and footer. The assertion also keeps front and back below from
        // being called on an empty vector.
        ASSERT_GE(L.size(), 3u) << "page " << p;
        EXPECT_EQ(NoBlanks(L.front()), "shelf.cpp") << "page " << p;
        EXPECT_EQ(NoBlanks(L.back()), P + "/" + std::to_string(Pages)) << "page " << p;
        for (size_t i = 1; i + 1 < L.size(); ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(L[i], m, Numbered)) << L[i];
            // Expected is not reset between pages, so a line lost, repeated or out of order shows
            // up at the first wrong number.
            EXPECT_EQ(std::stoi(m[1]), Expected) << L[i];
            ++Expected;
            Body += m[2];
        }
    }
    // Indentation and line breaks do not survive text extraction exactly, so both sides are
    // compared without blanks.
    EXPECT_EQ(NoBlanks(Body), NoBlanks(ReadFile(KESTOEDIT_SAMPLE)));
    // The rule set's colours are printed: coloured ink, not only black.
    const auto Png = OutputDir() / "shelf-page1";
    // With -singlefile pdftoppm adds no page number to the name, only the extension, which gives
    // the shelf-page1.png loaded next.
    Shell("pdftoppm -png -singlefile -r 100 -f 1 -l 1 '" + Pdf.string() + "' '" + Png.string() + "'");
    QImage Img(QString::fromStdString(Png.string() + ".png"));
    ASSERT_FALSE(Img.isNull());
    int Coloured = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QColor c = Img.pixelColor(x, y);
            // The spread between the strongest and weakest channel is 0 for black, white and grey,
            // and 255 for pure blue; over 80 leaves out faint tints.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80) ++Coloured;
        }
    EXPECT_GT(Coloured, 200);
}

TEST(Printing, TheSelectionAlone) {
    auto W = NewWindow();
    W->Memo()->SetText(u"first\r\nsecond\r\nthird");
    // "first" and its line break take positions 0 to 6, so 7 is the s of "second", whose six
    // letters are selected.
    W->Memo()->SetSelStart(7);
    W->Memo()->SetSelLength(6);
    const auto Pdf = OutputDir() / "selection.pdf";
    ASSERT_TRUE(W->PrintToPdf(Q(Pdf), true));
    const std::string T = Shell("pdftotext -nopgbrk '" + Pdf.string() + "' -");
    // The selection is numbered from 1, although it is the second line of the text.
    EXPECT_NE(T.find("1: second"), std::string::npos) << T;
    EXPECT_EQ(T.find("first"), std::string::npos) << T;
    EXPECT_EQ(T.find("third"), std::string::npos) << T;
}

TEST(Printing, AFileThatCannotBeWrittenIsAnError) {
    auto W = NewWindow();
    W->Memo()->SetText(u"text");
    EXPECT_ANY_THROW(W->PrintToPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
}

}  // namespace
}  // namespace kesto::kestoedit::test

namespace kesto::kestoedit::test {
namespace {

TEST(Printing, ThePreviewShowsTheTextWithItsHeader) {
    auto W = NewWindow();
    W->Memo()->SetText(u"previewed text");
    const auto Pdf = OutputDir() / "before-preview.pdf";
    ASSERT_TRUE(W->PrintToPdf(Q(Pdf)));
    bool Seen = false;
    // The preview form is reached only through this event, so the checks are hung on its OnShow. F
    // is captured by value there because the local pointer is gone by the time the inner handler
    // runs.
    W->MemoPrinter()->OnPreview = [&](TObject* Sender) {
        auto* F = static_cast<TFrmKSPrintPreview*>(Sender);
        F->OnShow = [&, F](TObject*) {
            F->FormShow();
            EXPECT_EQ(F->PageLabel(), u"Page 1/1");
            EXPECT_EQ(F->KSPrinter->Header(), u"Untitled");
            Seen = true;
            // Closes the form from within its own show handler, so that the preview needs no user
            // to end it.
            F->Close();
        };
    };
    W->PrintPreview();
    // Without this flag the test would pass even if neither handler had run.
    EXPECT_TRUE(Seen);
}

}  // namespace
}  // namespace kesto::kestoedit::test
#endif
