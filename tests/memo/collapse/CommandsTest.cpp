// The control's folding commands, the caret and scrolling around folds, and the link to a
// collapse handler.

#include "CollapseFixture.h"
#include "platform/controls/Messages.h"
#include "platform/graphics/Bitmap.h"

namespace kesto::collapsetest {
namespace {

std::vector<bool> HiddenMarks(TKestoMemo& m) {
    std::vector<bool> r;
    for (int32_t i = 0; i < m.ParagraphCount(); ++i)
        r.push_back(m.IParList()->ParAt(i)->ParState.Contains(kspHidden));
    return r;
}

std::vector<bool> Hid(std::initializer_list<int> Flags) {
    std::vector<bool> r;
    for (int f : Flags) r.push_back(f != 0);
    return r;
}

// Ten paragraphs; blocks 1..8 (level 1), 2..4 and 5..7 (level 2).
std::unique_ptr<TKestoMemo> NestedBlocks() {
    auto m = WindowedMemo(false);
    String t;
    for (int i = 0; i < 10; ++i) t += u"line " + IntToStr(i) + (i < 9 ? u"\r\n" : u"");
    m->SetText(t);
    m->MakeCollapsibleBlock(1, 8);
    m->MakeCollapsibleBlock(2, 4);
    m->MakeCollapsibleBlock(5, 7);
    return m;
}

TEST(FoldCommands, CollapseAllOutermostOrEveryLevelAndExpandAll) {
    struct Case {
        bool Inners;
        std::vector<bool> AfterExpandOuter;  // ExpandAll without inners afterwards
    };
    for (const Case& c : {Case{false, Hid({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
                          Case{true, Hid({0, 0, 0, 1, 1, 0, 1, 1, 0, 0})}}) {
        SCOPED_TRACE(c.Inners);
        auto m = NestedBlocks();
        m->CollapseAll(c.Inners, true, false);
        EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 1, 1, 1, 1, 1, 1, 1, 0}));
        EXPECT_EQ(m->GetBlocksStates(2), (std::vector<bool>{true, c.Inners}));
        m->ExpandAll(false, true, false);
        EXPECT_EQ(HiddenMarks(*m), c.AfterExpandOuter);
        m->ExpandAll(true, true, false);
        CheckLines(*m, Hid({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "all expanded");
    }
}

TEST(FoldCommands, BlockStatesAndSelectionCommands) {
    auto m = NestedBlocks();
    EXPECT_TRUE(m->GetBlocksStates(0).empty());
    EXPECT_EQ(m->GetBlocksStates(3).size(), 2u);
    // Outside every block and every collapsible attribute nothing folds.
    m->SetSelStart(0);
    EXPECT_FALSE(m->CollapseSel());
    // The caret's innermost block folds; the caret leaves the hidden text for the end of
    // the block's first paragraph.
    TKestoNavigator N(m.get());
    N.setParNb(6);
    m->SetSelStart(N.Pos() + 2);
    EXPECT_TRUE(m->CollapseSel());
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(m->SelStart(), m->IParList()->ParAt(5)->StartOffset + 6);
    EXPECT_TRUE(m->ExpandSel());
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Selection-made blocks: paragraphs 2..3 inside the block 2..4.
    m->SetSelStart(m->IParList()->ParAt(2)->StartOffset);
    m->SetSelLength(m->IParList()->ParAt(3)->StartOffset + 1 - m->SelStart());
    m->MakeSelCollapsible();
    EXPECT_EQ(m->GetBlocksStates(3).size(), 3u);
    m->SetSelLength(0);
    m->SetSelStart(m->IParList()->ParAt(3)->StartOffset);
    m->RemoveSelCollapsible();
    EXPECT_EQ(m->GetBlocksStates(3).size(), 2u);
    BlocksFromRecords(m->IParList());
}

TEST(FoldCommands, ScrollInViewUnfoldsAroundAHiddenCaret) {
    auto m = NestedBlocks();
    m->CollapseAll(true, true, false);
    m->SetSelStart(m->IParList()->ParAt(6)->StartOffset + 1);
    m->ScrollInView();
    // The caret's own blocks unfold, the sibling block 2..4 stays folded.
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
    CheckLines(*m, HiddenMarks(*m), "after scrolling");
}

TEST(FoldCommands, DynamicCollapseAllAndExpandAll) {
    auto m = WindowedMemo(false);
    auto h = BraceHighlighter(*m);
    m->SetText(u"a {\r\n /* b\r\n  c */\r\n x\r\n}\r\nd {\r\n e\r\n}\r\nz");
    m->CollapseAll(false, false, true);
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 1, 1, 1, 1, 0, 1, 1, 0}));
    m->ExpandAll(false, false, true);
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    m->CollapseAll(true, false, true);
    CheckLines(*m, DynamicHidden(m->IParList()), "all folded");
    m->ExpandAll(false, false, true);
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 1, 0, 0, 0, 0, 0, 0})) << "the inner range stays folded";
    m->ExpandAll(true, false, true);
    CheckLines(*m, Hid({0, 0, 0, 0, 0, 0, 0, 0, 0}), "all unfolded");
}

// A range that opens and ends in one paragraph hides nothing: folding it changes nothing,
// so its line never shows the sign of a folded block.
TEST(FoldCommands, ARangeWithinOneParagraphDoesNotFold) {
    auto m = WindowedMemo(false);
    auto h = BraceHighlighter(*m);
    m->SetText(u"a { b } c\r\nd {\r\n e\r\n}\r\nz");
    m->CollapseAll(true, false, true);
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 1, 1, 0}));
    TKestoNavigator n(m.get());
    n.SetPos(3);  // right after the "{" of the first paragraph
    n.RightOfDyn();
    int32_t S = -1, E = -1, B = -1;
    EXPECT_FALSE(n.GetCollapseLevels(S, E, B)) << "no folded block starts on the first line";
    EXPECT_EQ(S, E);
    EXPECT_FALSE(n.Collapse(true));
    EXPECT_FALSE(n.Collapse(false));
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 1, 1, 0}));
    m->ExpandAll(true, false, true);
    EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 0, 0, 0}));
    m->SetHighlighter(nullptr);
}

// The codes of a highlighter go when it is detached or its highlighting is laid anew: the
// paragraphs its folded ranges hid come back (nothing could unfold them after), while a
// folded static block keeps its fold.
TEST(FoldCommands, FoldsOfRangesOpenWhenTheirCodesGo) {
    for (const bool Detach : {true, false}) {
        SCOPED_TRACE(Detach ? "highlighter detached" : "highlighting laid anew");
        auto m = WindowedMemo(false);
        auto h = BraceHighlighter(*m);
        m->SetText(u"a {\r\n b\r\n}\r\nc\r\nd\r\ne\r\nf {\r\n g\r\n}\r\nz");
        m->MakeCollapsibleBlock(3, 5);
        m->CollapseBlock(3, 1);
        m->CollapseAll(true, false, true);
        ASSERT_EQ(HiddenMarks(*m), Hid({0, 1, 1, 0, 1, 1, 0, 1, 1, 0}));
        if (Detach)
            m->SetHighlighter(nullptr);
        else
            m->ReApplyKeywords();
        EXPECT_EQ(HiddenMarks(*m), Hid({0, 0, 0, 0, 1, 1, 0, 0, 0, 0}));
        CheckLines(*m, Hid({0, 0, 0, 0, 1, 1, 0, 0, 0, 0}), "after the codes went");
        m->CheckIntegrity();
        m->ExpandAll(true, true, true);
        CheckLines(*m, Hid({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "all unfolded");
        m->SetHighlighter(nullptr);
    }
}

// Records what the control asks of its handler.
class TRecordingHandler : public TkssCollapseHandler, public IksCollapseHandler {
  public:
    explicit TRecordingHandler(std::string* Log) : TkssCollapseHandler(nullptr), fLog(Log) {}
    void LinkMemo(TComponent*, bool Link) override { *fLog += Name + (Link ? "+" : "-"); }
    void PaintLine(TComponent*, TCanvas*, int32_t, int32_t LineHeight, const ParInfo& Par,
                   const LineInfo&) override {
        ++Painted;
        if (LineHeight > 0 && Par.ParState.Contains(kspHidden)) ++HiddenPainted;
    }
    std::string Name;
    int Painted = 0, HiddenPainted = 0;

  private:
    std::string* fLog;
};

TEST(FoldCommands, HandlerLinksOnceAndPaintsEveryVisibleLine) {
    std::string Log;
    TRecordingHandler A(&Log), B(&Log);
    A.Name = "A";
    B.Name = "B";
    {
        auto m = NestedBlocks();
        m->SetCollapseHandler(&A);
        m->SetCollapseHandler(&A);
        EXPECT_EQ(Log, "A+");
        m->SetCollapseHandler(&B);
        EXPECT_EQ(Log, "A+A-B+");
        m->CollapseBlock(1, 1);
        TBitmap Bmp;
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(m->ClientWidth(), m->ClientHeight());
        m->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Bmp.Canvas()), 0);
        EXPECT_EQ(B.Painted, m->IParList()->fVisibleLineCount);
        EXPECT_EQ(B.HiddenPainted, 0);
    }
    EXPECT_EQ(Log, "A+A-B+B-") << "the control unlinks the handler when it goes";
}

}  // namespace
}  // namespace kesto::collapsetest
