// kestoedit run as a program: rendering its window to a PNG without a display, and
// refusing arguments it cannot honour.
#include <gtest/gtest.h>

#include "tests/apps/kestoedit/KestoeditTestSupport.h"

namespace kesto::kestoedit::test {
namespace {

#ifdef KESTOEDIT_PATH

// The text area of a 1000 x 700 rendering: below the menu bar, above the status line,
// left of the vertical scroll bar.
const QRect TextArea(0, 26, 980, 640);

// Runs the program on File with the extra options placed before --screenshot, and loads the PNG it
// wrote. It checks with EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value; after a failure the image may be null, which callers can test for.
QImage Screenshot(const std::filesystem::path& File, const std::string& Name, QStringList Extra = {}) {
    const std::filesystem::path Png = OutputDir() / (Name + ".png");
    // Name also names the picture, so tests sharing a name overwrite each other's file; removing
    // it first means that a loaded picture comes from this run.
    std::filesystem::remove(Png);
    Extra << QStringLiteral("--screenshot") << Q(Png) << Q(File);
    const TRun R = RunKestoedit(Extra);
    EXPECT_EQ(R.ExitCode, 0) << R.Errors.toStdString();
    QImage I;
    EXPECT_TRUE(I.load(Q(Png))) << Png;
    return I;
}

TEST(Screenshot, TheSampleIsShownWithItsHighlighting) {
    const QImage I = Screenshot(KESTOEDIT_SAMPLE, "sample");
    ASSERT_FALSE(I.isNull());
    EXPECT_EQ(I.size(), QSize(1000, 700));
    // The limits are low marks for the sample's amount of text, not exact counts, which would
    // depend on the font and its anti-aliasing.
    const TInk Ink = CountInk(I, TextArea);
    EXPECT_GT(Ink.Dark, 2000);
    EXPECT_GT(Ink.Keyword, 300);
    EXPECT_GT(Ink.Comment, 1000);
    EXPECT_GT(Ink.Literal, 50);
}

// Line numbers in grey beside the text, the first line's included (its band once stayed
// unpainted, black, when the window sat below the menu bar).
TEST(Screenshot, TheGutterNumbersEveryLineInGrey) {
    const QImage I = Screenshot(KESTOEDIT_SAMPLE, "sample-gutter");
    ASSERT_FALSE(I.isNull());
    int Black = 0, Grey = 0;
    for (int y = TextArea.top(); y < TextArea.top() + 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Grey levels below 40 count as black and 40 to 199 as grey; lighter pixels are taken
            // as background and counted as neither. The comparisons add 0 or 1.
            const int G = qGray(I.pixel(x, y));
            Black += G < 40;
            Grey += G >= 40 && G < 200;
        }
    EXPECT_EQ(Black, 0);
    EXPECT_GT(Grey, 10) << "numbers of the first lines";
}

TEST(Screenshot, WithoutAFileTheEditorIsEmpty) {
    const std::filesystem::path Png = OutputDir() / "empty.png";
    std::filesystem::remove(Png);
    // Screenshot always passes a file, so the program is run directly here with the picture's name
    // alone.
    const TRun R = RunKestoedit({QStringLiteral("--screenshot"), Q(Png)});
    ASSERT_EQ(R.ExitCode, 0) << R.Errors.toStdString();
    QImage I;
    ASSERT_TRUE(I.load(Q(Png)));
    EXPECT_EQ(I.size(), QSize(1000, 700));
    EXPECT_LT(CountInk(I, TextArea).Dark, 100);  // the caret at most
}

TEST(Screenshot, TextOfOtherKindsGetsNoRuleSet) {
    std::string Text;
    // The line holds keywords, a string and a comment, which would bring out all three colours in
    // a C++ file; under a .txt name it must stay dark.
    for (int i = 0; i < 20; ++i) Text += "int main() { return \"0\"; } // not a comment here\n";
    const QImage I = Screenshot(WriteFile("plain.txt", Text), "plain");
    ASSERT_FALSE(I.isNull());
    const TInk Ink = CountInk(I, TextArea);
    // Shows that the text was drawn at all; otherwise the zero counts below would also hold for a
    // blank window.
    EXPECT_GT(Ink.Dark, 2000);
    EXPECT_EQ(Ink.Keyword, 0);
    EXPECT_EQ(Ink.Comment, 0);
    EXPECT_EQ(Ink.Literal, 0);
}

TEST(Screenshot, EveryListedExtensionGetsTheRuleSet) {
    for (const char* Name : {"rules.C", "rules.hh", "rules.java", "rules.js", "rules.cs"}) {
        SCOPED_TRACE(Name);
        // The extensions share one picture name, which works because the runs follow one another
        // and Screenshot removes the old file each time.
        const QImage I = Screenshot(WriteFile(Name, "return x; // done\n"), "rules");
        const TInk Ink = CountInk(I, TextArea);
        EXPECT_GT(Ink.Keyword, 20);
        EXPECT_GT(Ink.Comment, 20);
    }
}

// Inclusive limits, in pixels of the whole picture, for the leftmost and rightmost dark pixel
// under one value of --align.
struct AlignCase {
    const char* Option;
    int MinLeft, MaxLeft, MinRight, MaxRight;
};

class Alignment : public ::testing::TestWithParam<AlignCase> {};

// Ten equal short lines are rendered, so the extent of all dark pixels is the extent of one line.
// For "centre", an area from 30 to 975 has its middle near 502; text 130 wide then runs from about
// 437 to 567, inside 350 to 460 and 520 to 640.
TEST_P(Alignment, LinesStandWhereTheAlignmentPutsThem) {
    const AlignCase& C = GetParam();
    std::string Text;
    for (int i = 0; i < 10; ++i) Text += "A short line of text\n";
    const QImage I = Screenshot(WriteFile("align.txt", Text), std::string("align-") + C.Option,
                                {QStringLiteral("--align"), QString::fromLatin1(C.Option)});
    const TInk Ink = CountInk(I, TextArea);
    // Without dark pixels Left stays INT32_MAX and Right -1, which say nothing about alignment, so
    // the test stops here.
    ASSERT_GT(Ink.Dark, 200);
    EXPECT_GE(Ink.Left, C.MinLeft);
    EXPECT_LE(Ink.Left, C.MaxLeft);
    EXPECT_GE(Ink.Right, C.MinRight);
    EXPECT_LE(Ink.Right, C.MaxRight);
}

// The text is about 130 pixels wide; the text area runs from the gutter's edge (about 30) to
// about 975.
INSTANTIATE_TEST_SUITE_P(Kestoedit, Alignment,
                         ::testing::Values(AlignCase{"left", 20, 50, 60, 300}, AlignCase{"centre", 350, 460, 520, 640},
                                           AlignCase{"right", 700, 900, 940, 985}),
                         [](const auto& Info) { return std::string(Info.param.Option); });

TEST(Screenshot, WithoutWrappingALongParagraphStaysOnOneLine) {
    std::string Text;
    // Sixty times 15 characters make one paragraph of 900, far wider than the window.
    for (int i = 0; i < 60; ++i) Text += "wrapping words ";
    Text += "\n";
    const auto File = WriteFile("long.txt", Text);
    // Counts the pixel rows that hold at least one dark pixel, as a measure of how many text lines
    // are shown. The inner loop ends at the first dark pixel, and the limit of 150 is the one
    // CountInk uses.
    const auto Rows = [](const QImage& I) {
        int n = 0;
        for (int y = TextArea.top(); y <= TextArea.bottom(); ++y) {
            bool Any = false;
            for (int x = TextArea.left(); x <= TextArea.right() && !Any; ++x) {
                const QRgb c = I.pixel(x, y);
                Any = qRed(c) + qGreen(c) + qBlue(c) < 150;
            }
            n += Any;
        }
        return n;
    };
    const int Wrapped = Rows(Screenshot(File, "wrapped"));
    const int Single = Rows(Screenshot(File, "unwrapped", {QStringLiteral("--no-wrap")}));
    EXPECT_GT(Single, 5);
    // If the single line covers 12 rows, the wrapped text must cover at least 37, which takes more
    // than three lines of the same height.
    EXPECT_GT(Wrapped, 3 * Single);
}

// A command line and the exit code it must end with: in the cases below 2 stands for arguments
// that are refused, 1 for a file that cannot be read or a picture that cannot be written.
struct BadRun {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
};

class Refused : public ::testing::TestWithParam<BadRun> {};

TEST_P(Refused, ArgumentsItCannotHonourEndWithAnErrorAndNoPicture) {
    const std::filesystem::path Png = OutputDir() / "refused.png";
    std::filesystem::remove(Png);
    QStringList Args;
    for (const std::string& A : GetParam().Arguments) {
        QString S = QString::fromStdString(A);
        // The case table holds only placeholders; the real paths are put in when the test runs.
        // "@OUT@" alone becomes the output folder, which serves as an input that exists but is not
        // a readable file.
        S.replace(QStringLiteral("@PNG@"), Q(Png));
        S.replace(QStringLiteral("@OUT@"), Q(OutputDir()));
        Args << S;
    }
    const TRun R = RunKestoedit(Args);
    // A program that hangs or crashes gives -1 from RunKestoedit, so it cannot pass for a refusal.
    EXPECT_EQ(R.ExitCode, GetParam().ExitCode) << R.Errors.toStdString();
    EXPECT_FALSE(R.Errors.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(Png));
}

// The Name of a case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kestoedit, Refused,
    ::testing::Values(BadRun{"ScreenshotWithoutFile", {"--screenshot"}, 2},
                      BadRun{"UnknownAlignment", {"--align", "up", "--screenshot", "@PNG@"}, 2},
                      BadRun{"UnknownOption", {"--colour", "--screenshot", "@PNG@"}, 2},
                      BadRun{"TwoFiles", {"--screenshot", "@PNG@", KESTOEDIT_SAMPLE, KESTOEDIT_SAMPLE}, 2},
                      BadRun{"UnwritablePicture", {"--screenshot", "@OUT@/missing/folder/x.png", KESTOEDIT_SAMPLE}, 1},
                      BadRun{"UnreadableFile", {"--screenshot", "@PNG@", "@OUT@"}, 1},
                      BadRun{"MissingFile", {"--screenshot", "@PNG@", "@OUT@/no-such-file.cpp"}, 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

#else

TEST(Kestoedit, NotPartOfThisBuild) { GTEST_SKIP() << "kestoedit is built only with KESTO_BUILD_APPS"; }

#endif

}  // namespace
}  // namespace kesto::kestoedit::test
