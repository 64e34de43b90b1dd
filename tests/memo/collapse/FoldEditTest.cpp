// Folding in the store and edits at the edges of folded text.

#include "CollapseFixture.h"
#include "platform/controls/Messages.h"
#include "platform/graphics/Bitmap.h"

namespace kesto::collapsetest {
namespace {

// Each flag stands for one paragraph, 1 for hidden. CheckLines asserts that the list is exactly as
// long as the paragraph count, so an edit that splits or joins paragraphs needs a list of a new
// length.
std::vector<bool> Hid(std::initializer_list<int> Flags) {
    std::vector<bool> r;
    for (int f : Flags) r.push_back(f != 0);
    return r;
}

// Runs the control's paint code over an area the size of its client area. The bitmap is thrown
// away; callers only want the store to go through a paint between two steps.
void Paint(TKestoMemo& m) {
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(m.ClientWidth(), m.ClientHeight());
    m.Perform(WM_PAINT, reinterpret_cast<WPARAM>(B.Canvas()), 0);
}

// Navigator right after the code that opens the range at the first occurrence of Key.
void AtOpening(TKestoMemo& m, TKestoNavigator& Nav, const String& Key) {
    // Key has to occur in the text, since the result of find is used unchecked as a position. That
    // position is in front of Key, and RightOfDyn then steps over the code there, which
    // Collapse(false) needs.
    const String t = m.Text();
    Nav.SetPos(int32_t(t.find(Key)));
    Nav.RightOfDyn();
}

TEST(FoldStore, StaticBlockOfThreeParagraphs) {
    auto m = WindowedMemo(false);
    m->SetText(u"p0\r\np1\r\np2\r\np3\r\np4\r\np5\r\np6");
    TParagraphsList* L = m->IParList();
    L->MakeCollapsibleBlock(3, 3);
    EXPECT_TRUE(BlocksFromRecords(L).empty()) << "a block needs two paragraphs";
    L->MakeCollapsibleBlock(3, 5);
    for (int p : {3, 4, 5}) EXPECT_EQ(GetParLevel(*L->ParAt(p)), 1);
    EXPECT_EQ(kssGetParBlockStartLevel(*L->ParAt(3)), 0);
    EXPECT_EQ(kssGetParBlockEndLevel(*L->ParAt(5)), 0);
    EXPECT_TRUE(L->CollapseExpandBlock(3, 1, true));
    // StartLine counts the visible lines above a paragraph. Paragraphs 0 to 3 stay visible, so 4
    // and 5, both hidden, get the same value 4, and the visible count drops from 7 to 5.
    EXPECT_EQ(int32_t(L->ParAt(4)->StartLine), 4);
    EXPECT_EQ(int32_t(L->ParAt(5)->StartLine), 4);
    EXPECT_EQ(L->fVisibleLineCount, 5);
    CheckLines(*m, Hid({0, 0, 0, 0, 1, 1, 0}), "collapsed");
    EXPECT_TRUE(L->CollapseExpandBlock(3, 1, false));
    EXPECT_EQ(L->fVisibleLineCount, 7);
    CheckLines(*m, Hid({0, 0, 0, 0, 0, 0, 0}), "expanded");
    // No block of level 1 starts at paragraph 4.
    EXPECT_FALSE(L->CollapseExpandBlock(4, 1, true));
}

TEST(FoldStore, NestedFoldSurvivesTheOuterOneAndRemovalUnfolds) {
    auto m = WindowedMemo(false);
    m->SetText(u"p0\r\np1\r\np2\r\np3\r\np4\r\np5\r\np6");
    TParagraphsList* L = m->IParList();
    L->MakeCollapsibleBlock(1, 5);
    L->MakeCollapsibleBlock(2, 4);
    // The second argument picks the block by level: the block 2..4 lies inside 1..5 and so has
    // level 2.
    L->CollapseExpandBlock(2, 2, true);
    CheckLines(*m, Hid({0, 0, 0, 1, 1, 0, 0}), "inner folded");
    L->CollapseExpandBlock(1, 1, true);
    CheckLines(*m, Hid({0, 0, 1, 1, 1, 1, 0}), "outer folded");
    // A line of the inner block reports the first collapsed level.
    int32_t S, E, Bar;
    bool Collapsed;
    kssGetParLevels(*L->ParAt(3), ksParLine(*L->ParAt(3), 0), S, E, Bar, Collapsed);
    EXPECT_EQ(Bar, 1);
    EXPECT_TRUE(Collapsed);
    // Paragraphs 3 and 4 were hidden by both blocks. Each block keeps its own collapsed flag, so
    // opening level 1 brings back only 2 and 5.
    L->CollapseExpandBlock(1, 1, false);
    CheckLines(*m, Hid({0, 0, 0, 1, 1, 0, 0}), "outer unfolded, inner still folded");
    // Paragraph 3 lies in both blocks; the innermost one, 2..4, is removed and its fold goes with
    // it. Paragraphs 1 to 5 are left with level 1 of the outer block.
    L->RemoveCollapsibleBlock(3);
    CheckLines(*m, Hid({0, 0, 0, 0, 0, 0, 0}), "inner removed");
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(GetParLevel(*L->ParAt(p)), 1);
    ASSERT_EQ(BlocksFromRecords(L).size(), 1u);
}

TEST(FoldStore, RemovingABlockWhoseFirstParagraphHeadsAFoldedInnerBlock) {
    auto m = WindowedMemo(false);
    m->SetText(u"p0\r\np1\r\np2\r\np3\r\np4\r\np5");
    TParagraphsList* L = m->IParList();
    L->MakeCollapsibleBlock(1, 4);
    L->MakeCollapsibleBlock(1, 2);
    // Both blocks start at paragraph 1, so only the level tells them apart: level 2 is the block
    // 1..2, which hides paragraph 2 alone.
    L->CollapseExpandBlock(1, 2, true);
    CheckLines(*m, Hid({0, 0, 1, 0, 0, 0}), "inner folded");
    // Paragraph 4 belongs to the outer block only, yet the inner block that shares its first
    // paragraph goes too, and paragraph 2 must become visible again.
    L->RemoveCollapsibleBlock(4);
    EXPECT_TRUE(BlocksFromRecords(L).empty());
    CheckLines(*m, Hid({0, 0, 0, 0, 0, 0}), "both gone");
}

TEST(FoldStore, TrueLineNumbersCountHiddenWrappedLines) {
    auto m = WindowedMemo(true, 120);
    const String Long = u"wrapping words that need several display lines here";
    m->SetText(u"top\r\n" + Long + u"\r\n" + Long + u"\r\n" + Long + u"\r\nlast line");
    TParagraphsList* L = m->IParList();
    // Without a wrapped paragraph inside the block, line and paragraph numbers would match and the
    // checks below would show nothing about hidden wrapped lines.
    ASSERT_GT(GetLineCount(*L->ParAt(2)), 1);
    L->MakeCollapsibleBlock(1, 3);
    L->CollapseExpandBlock(1, 1, true);
    CheckLines(*m, Hid({0, 0, 1, 1, 0}), "folded with wrapped lines");
    // Lines is indexed by true lines, hidden ones included. If the folded paragraphs were counted
    // as one line each, the last index would miss this text.
    EXPECT_EQ(m->Lines()->Get(m->Lines()->Count() - 1), u"last line");
}

TEST(FoldDynamic, CollapseNeedsTheOpeningCodeOrTheOuterSection) {
    auto m = WindowedMemo(false);
    // The memo gets a plain pointer to the highlighter, so h has to be held for as long as the
    // test uses the ranges.
    auto h = BraceHighlighter(*m);
    m->SetText(u"f {\r\n  a;\r\n  b;\r\n}\r\nend");
    TKestoNavigator Nav(m.get());
    Nav.SetPos(int32_t(m->Text().find(u"a;")));
    EXPECT_FALSE(Nav.Collapse(false)) << "inside, not at the start";
    // With true the call looks outwards from the caret position for the enclosing section. The
    // paragraph with the closing brace is folded as well, only the one with the opening brace
    // stays.
    EXPECT_TRUE(Nav.Collapse(true));
    CheckLines(*m, Hid({0, 1, 1, 1, 0}), "folded from inside");
    EXPECT_TRUE(Nav.Expand(true));
    CheckLines(*m, Hid({0, 0, 0, 0, 0}), "unfolded");
    AtOpening(*m, Nav, u"{");
    EXPECT_TRUE(Nav.Collapse(false));
    CheckLines(*m, Hid({0, 1, 1, 1, 0}), "folded at the opening");
    m->SetWordWrap(true);
    TKestoNavigator Other(m.get());
    AtOpening(*m, Other, u"{");
    EXPECT_FALSE(Other.Collapse(false)) << "refused while lines wrap";
    // Wrapping blocks new folds but not unfolding, so a range folded before wrapping was switched
    // on can still be opened.
    EXPECT_TRUE(Other.ExpandAllLevels());
    CheckLines(*m, Hid({0, 0, 0, 0, 0}), "unfolded while wrapping");
}

// The parser removes the code of a folded range when a comment opened above swallows it:
// the range unfolds inside the parse, and the store stays consistent through painting,
// the re-parse and the removal of the comment.
TEST(FoldDynamic, CommentOpenedAboveAFoldedRangeUnfoldsIt) {
    auto m = WindowedMemo(false);
    auto h = BraceHighlighter(*m);
    m->SetText(u"top\r\nint f() {\r\n  a;\r\n  b;\r\n}\r\nend");
    TKestoNavigator Nav(m.get());
    AtOpening(*m, Nav, u"{");
    ASSERT_TRUE(Nav.Collapse(false));
    Paint(*m);
    CheckLines(*m, Hid({0, 0, 1, 1, 1, 0}), "folded");
    m->SetSelStart(0);
    // The characters arrive one by one as typed input, so the store first holds a lone slash and
    // the comment opens only with the second character.
    for (Char c : String(u"/*")) m->Perform(WM_CHAR, WPARAM(c), 0);
    Paint(*m);
    // Parses every paragraph, so that the checks below see the codes of the whole text. The
    // comment has no end mark and runs to the last paragraph, which leaves no brace range.
    m->DoDynParse(0, m->ParagraphCount() - 1, true);
    CheckLines(*m, Hid({0, 0, 0, 0, 0, 0}), "swallowed by the comment");
    // Computed from the codes alone: a code still flagged as collapsed over several paragraphs
    // would show up here even if the hidden marks were already clear.
    EXPECT_EQ(DynamicHidden(m->IParList()), Hid({0, 0, 0, 0, 0, 0}));
    m->CheckIntegrity();
    m->SetSelStart(0);
    m->SetSelLength(2);
    m->SetSelText(u"");
    Paint(*m);
    m->DoDynParse(0, m->ParagraphCount() - 1, true);
    // The brace range exists again after the parse, but unfolded: its earlier fold is not
    // restored.
    CheckLines(*m, Hid({0, 0, 0, 0, 0, 0}), "comment removed");
    m->CheckIntegrity();
    TKestoNavigator Again(m.get());
    AtOpening(*m, Again, u"{");
    EXPECT_TRUE(Again.Collapse(false)) << "the range is back and folds again";
    CheckLines(*m, Hid({0, 0, 1, 1, 1, 0}), "folded again");
}

TEST(FoldEdit, JoiningTheFirstParagraphOfACollapsedBlockWithTheOneBefore) {
    auto m = WindowedMemo(false);
    m->SetText(u"aa\r\nbb\r\ncc\r\ndd\r\nee");
    TParagraphsList* L = m->IParList();
    L->MakeCollapsibleBlock(1, 3);
    ASSERT_TRUE(L->CollapseExpandBlock(1, 1, true));
    // Positions 2 and 3 hold the break between "aa" and "bb". Deleting it leaves four paragraphs,
    // with "cc" now at index 1.
    m->SetSelStart(2);
    m->SetSelLength(2);
    m->SetSelText(u"");
    // The block now starts at the paragraph after the old first one, and stays folded.
    CheckLines(*m, Hid({0, 0, 1, 0}), "joined");
    // This time the expected marks come from the block states, which also checks that the levels
    // still nest after the join.
    CheckLines(*m, StaticHidden(L->Count(), BlocksFromRecords(L)), "joined");
}

TEST(FoldEdit, BreakTypedAfterTheEndOfAFoldedRangeIsNotHidden) {
    auto m = WindowedMemo(false);
    auto h = BraceHighlighter(*m);
    m->SetText(u"f {\r\n  a;\r\n} tail\r\nend");
    TKestoNavigator Nav(m.get());
    AtOpening(*m, Nav, u"{");
    ASSERT_TRUE(Nav.Collapse(false));
    CheckLines(*m, Hid({0, 1, 1, 0}), "folded");
    // The break goes in right behind the closing brace, in a hidden paragraph. The brace stays in
    // paragraph 2, while " tail" becomes paragraph 3, outside the range.
    m->SetSelStart(int32_t(m->Text().find(u" tail")));
    m->SetSelText(u"\r\n");
    m->DoDynParse(0, m->ParagraphCount() - 1, true);
    // The expected marks follow the codes as parsed, so this holds whether or not the range is
    // still folded; the next check pins down the tail itself.
    CheckLines(*m, DynamicHidden(m->IParList()), "split");
    EXPECT_FALSE(m->IParList()->ParAt(3)->ParState.Contains(kspHidden)) << "the split-off tail";
}

}  // namespace
}  // namespace kesto::collapsetest
