// Folding in kestoedit: the { } blocks and block comments of a C file fold and unfold from
// the View menu and from the collapse column, braces inside literals and comments fold
// nothing, and the highlighting inside blocks stays as it was.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <string>
#include <vector>

#include "apps/kestoedit/EditorWindow.h"
#include "platform/controls/Application.h"
#include "platform/controls/Messages.h"
#include "support/store/ParagraphsList.h"
#include "tests/apps/kestoedit/KestoeditTestSupport.h"

namespace kesto::kestoedit::test {
namespace {

// 31 paragraphs (the last one empty). Blocks: the comment 0..2, the struct 5..8, add's body
// 11..18 with the if 12..14 inside, main's body 21..29 with the for 22..27 inside.
constexpr const char* CText = R"(/* A small C file
   with a block comment
   over three lines. */
#include <stdio.h>

struct point {
    int x;
    int y;
};

static int add(int a, int b)
{
    if (a > 0) {
        return a + b;   /* brace in a comment: { */
    }
    const char* s = "a { in a string";
    char c = '{';
    return b;
}

int main(void)
{
    for (int i = 0; i < 3; ++i) {
        printf("%d\n", add(i, 1));
#ifdef EXTRA
        printf("extra\n");

    }
    return 0;
}
)";

std::vector<int32_t> Hidden(TKestoMemo* M) {
    std::vector<int32_t> R;
    for (int32_t i = 0; i < M->ParagraphCount(); ++i)
        if (M->IParList()->ParAt(i)->ParState.Contains(kspHidden)) R.push_back(i);
    return R;
}

std::vector<int32_t> Range(int32_t From, int32_t To) {
    std::vector<int32_t> R;
    for (int32_t i = From; i <= To; ++i) R.push_back(i);
    return R;
}

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> Parts) {
    std::vector<int32_t> R;
    for (const auto& P : Parts) R.insert(R.end(), P.begin(), P.end());
    return R;
}

QAction* ViewAction(QMainWindow* W, const QString& Item) {
    for (QAction* M : W->menuBar()->actions()) {
        if (M->text().remove(QLatin1Char('&')) != QStringLiteral("View") || !M->menu()) continue;
        for (QAction* A : M->menu()->actions())
            if (A->text().remove(QLatin1Char('&')) == Item) return A;
    }
    ADD_FAILURE() << "no View > " << Item.toStdString();
    return nullptr;
}

int32_t ContextAt(TKestoMemo* M, int32_t Par, const char16_t* Word) {
    const String S = M->getParString(Par);
    const size_t At = S.find(Word);
    EXPECT_NE(At, String::npos) << "paragraph " << Par;
    TKestoNavigator N(M);
    N.SetPos(M->getParsOffset(Par) + int32_t(At) + 1);
    N.RightOfDyn();
    return DynToContext(N.GetDynInfo());
}

class Folding : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        W = std::make_unique<TEditorWindow>(false);
        W->resize(1000, 700);
        W->show();
        Application->ProcessMessages();
        W->SetWordWrap(false);
        ASSERT_TRUE(W->OpenFile(Q(WriteFile("fold.c", CText))));
        Application->ProcessMessages();
        M = W->Memo();
        ASSERT_EQ(M->ParagraphCount(), 31);
    }
    void TearDown() override {
        W.reset();
        Application->ProcessMessages();
    }
    int32_t Visible() const { return M->IParList()->fVisibleLineCount; }
    std::unique_ptr<TEditorWindow> W;
    TKestoMemo* M = nullptr;
};

TEST_F(Folding, FoldAllAndUnfoldAllFromTheViewMenu) {
    QAction* Fold = ViewAction(W.get(), QStringLiteral("Fold all"));
    QAction* Unfold = ViewAction(W.get(), QStringLiteral("Unfold all"));
    ASSERT_TRUE(Fold && Unfold);
    ASSERT_TRUE(Fold->isEnabled());
    EXPECT_EQ(Visible(), 31);
    Fold->trigger();
    Application->ProcessMessages();
    // Shown: the first lines of the comment, the struct and both bodies, and what is outside.
    const std::vector<int32_t> Folded = Join({Range(1, 2), Range(6, 8), Range(12, 18), Range(22, 29)});
    EXPECT_EQ(Hidden(M), Folded);
    EXPECT_EQ(Visible(), 31 - int32_t(Folded.size()));
    EXPECT_EQ(M->IParList()->fTrueLineCount, 31);
    EXPECT_EQ(M->IParList()->ParAt(30)->StartLine, 10) << "the last paragraph's visible line";
    Unfold->trigger();
    Application->ProcessMessages();
    EXPECT_EQ(Hidden(M), std::vector<int32_t>{});
    EXPECT_EQ(Visible(), 31);
    EXPECT_EQ(M->IParList()->ParAt(30)->StartLine, 30);
}

// Only real braces open blocks: unfolding add's body shows the if folded and nothing else
// folded inside, although a comment, a string and a character literal there hold a "{".
TEST_F(Folding, BracesInLiteralsAndCommentsFoldNothing) {
    W->FoldAll();
    TksCollapseHandler* H = W->Folding().Handler();
    ASSERT_EQ(M->CollapseHandler(), H);
    const int LH = M->LineHeightRT();
    const int w = H->BarPen()->Width(), s = std::min(w, LH);
    const int x = (w - s) / 2 + s / 2 - M->LeftOrigin();
    const int y = int(M->IParList()->ParAt(11)->StartLine) * LH - M->TopOrigin() + (LH - s) / 2 + s / 2;
    EXPECT_EQ(H->HitTest(M, x, y), -1) << "the sign of add's folded body";
    M->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(uint16_t(x), uint16_t(y)));
    M->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(uint16_t(x), uint16_t(y)));
    M->Perform(WM_LBUTTONUP, 0, MAKELPARAM(uint16_t(x), uint16_t(y)));
    Application->ProcessMessages();
    EXPECT_EQ(Hidden(M), Join({Range(1, 2), Range(6, 8), Range(13, 14), Range(22, 29)}));
    // The highlighting inside the blocks is the C++ highlighter's.
    EXPECT_EQ(ContextAt(M, 13, u"return"), cppKeywordContext);
    EXPECT_EQ(ContextAt(M, 13, u"brace"), cppCommentContext);
    EXPECT_EQ(ContextAt(M, 15, u"in a string"), cppStringContext);
    EXPECT_EQ(ContextAt(M, 16, u"{'"), cppStringContext);
    EXPECT_EQ(ContextAt(M, 17, u"return"), cppKeywordContext);
    EXPECT_EQ(ContextAt(M, 24, u"ifdef"), cppDirectiveContext) << "a preprocessor line inside a block";
    EXPECT_EQ(ContextAt(M, 23, u"printf"), 0);
}

// Folding needs one line per paragraph; unfolding works whatever the view.
TEST_F(Folding, FoldAllWaitsForWordWrapOffAndLeftAlignment) {
    QAction* Fold = ViewAction(W.get(), QStringLiteral("Fold all"));
    QAction* Unfold = ViewAction(W.get(), QStringLiteral("Unfold all"));
    ASSERT_TRUE(Fold && Unfold);
    W->SetWordWrap(true);
    EXPECT_FALSE(Fold->isEnabled());
    EXPECT_TRUE(Unfold->isEnabled());
    W->FoldAll();
    EXPECT_EQ(Hidden(M), std::vector<int32_t>{});
    W->SetWordWrap(false);
    W->SetAlignment(taCenter);
    EXPECT_FALSE(Fold->isEnabled());
    W->SetAlignment(taLeftJustify);
    EXPECT_TRUE(Fold->isEnabled());
    W->FoldAll();
    EXPECT_FALSE(Hidden(M).empty());
    // Folds made before the lines wrap stay, and unfold.
    W->SetWordWrap(true);
    EXPECT_FALSE(Hidden(M).empty());
    Unfold->trigger();
    EXPECT_EQ(Hidden(M), std::vector<int32_t>{});
    EXPECT_EQ(M->IParList()->fVisibleLineCount, M->IParList()->fTrueLineCount);
}

// Folds are sections of the highlighter: switching highlighting off, or opening another
// kind of file, leaves no paragraph hidden, and the collapse column's margin goes.
TEST_F(Folding, NoFoldOutlivesTheHighlighting) {
    const int32_t Margin = M->LeftMargin();
    EXPECT_EQ(Margin, W->Folding().Margin());
    W->FoldAll();
    ASSERT_FALSE(Hidden(M).empty());
    W->SetHighlighting(false);
    EXPECT_EQ(Hidden(M), std::vector<int32_t>{});
    EXPECT_EQ(M->IParList()->fVisibleLineCount, 31);
    EXPECT_EQ(M->LeftMargin(), PlainLeftMargin);
    EXPECT_FALSE(ViewAction(W.get(), QStringLiteral("Fold all"))->isEnabled());
    W->SetHighlighting(true);
    EXPECT_EQ(M->LeftMargin(), Margin);
    W->FoldAll();
    ASSERT_FALSE(Hidden(M).empty());
    ASSERT_TRUE(W->OpenFile(Q(WriteFile("fold.txt", "int f() {\n  return 0;\n}\n"))));
    EXPECT_EQ(Hidden(M), std::vector<int32_t>{});
    EXPECT_EQ(M->LeftMargin(), PlainLeftMargin);
    EXPECT_FALSE(ViewAction(W.get(), QStringLiteral("Fold all"))->isEnabled());
    W->FoldAll();
    EXPECT_EQ(Hidden(M), std::vector<int32_t>{}) << "plain text has no blocks";
}

// Typing between folds keeps them; typing in a folded block's first line opens that block
// (an edit opens the ranges around it) and leaves the block inside it folded; a block
// comment opened above the folds and taken away again is parsed anew, and every line of
// the text can still be shown and folded as before.
TEST_F(Folding, EditsAroundFoldsKeepTheTextWhole) {
    W->FoldAll();
    const std::vector<int32_t> Folded = Join({Range(1, 2), Range(6, 8), Range(12, 18), Range(22, 29)});
    M->SetSelStart(M->getParsOffset(4));
    M->SetSelText(u"x");
    Application->ProcessMessages();
    EXPECT_EQ(Hidden(M), Folded);
    M->SetSelStart(M->getParsOffset(11) + 1);
    M->SetSelText(u" ");
    Application->ProcessMessages();
    EXPECT_EQ(Hidden(M), Join({Range(1, 2), Range(6, 8), Range(13, 14), Range(22, 29)}));
    M->SetSelStart(M->getParsOffset(3));
    M->SetSelText(u"/*");
    Application->ProcessMessages();
    M->SetSelStart(M->getParsOffset(3));
    M->SetSelLength(2);
    M->SetSelText(u"");
    Application->ProcessMessages();
    W->UnfoldAll();
    EXPECT_EQ(Hidden(M), std::vector<int32_t>{});
    EXPECT_EQ(M->IParList()->fVisibleLineCount, 31);
    EXPECT_EQ(M->getParString(11), u"{ ");
    W->FoldAll();
    EXPECT_EQ(Hidden(M), Folded);
}

// The program itself: --fold-all renders the folded text (kept as a PNG to look at).
TEST(FoldingScreenshot, FoldAllFromTheCommandLine) {
    const std::filesystem::path File = WriteFile("fold-shot.c", CText);
    QImage Shots[2];
    const char* Names[2] = {"fold-unfolded", "fold-all"};
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path Png = OutputDir() / (std::string(Names[i]) + ".png");
        std::filesystem::remove(Png);
        QStringList Args{QStringLiteral("--no-wrap")};
        if (i == 1) Args << QStringLiteral("--fold-all");
        Args << QStringLiteral("--screenshot") << Q(Png) << Q(File);
        const TRun R = RunKestoedit(Args);
        ASSERT_EQ(R.ExitCode, 0) << R.Errors.toStdString();
        ASSERT_TRUE(Shots[i].load(Q(Png)));
    }
    const QRect Text(40, 26, 940, 640);
    const TInk Open = CountInk(Shots[0], Text), Folded = CountInk(Shots[1], Text);
    EXPECT_GT(Open.Dark, Folded.Dark * 3 / 2) << "fewer lines are shown";
    EXPECT_GT(Folded.Keyword, 100) << "the first lines of the blocks keep their highlighting";
    const TRun Wrapped = RunKestoedit(
        {QStringLiteral("--fold-all"), QStringLiteral("--screenshot"), Q(OutputDir() / "fold-wrapped.png"), Q(File)});
    EXPECT_EQ(Wrapped.ExitCode, 2) << "folding needs word wrap off";
    EXPECT_TRUE(Wrapped.Errors.contains(QStringLiteral("--no-wrap"))) << Wrapped.Errors.toStdString();
}

}  // namespace
}  // namespace kesto::kestoedit::test

#endif
