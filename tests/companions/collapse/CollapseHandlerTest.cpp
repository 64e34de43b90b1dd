// The collapse column: bars and signs drawn beside the text at each nesting level (kept as
// PNGs for a person to look at), clicks on signs at measured pixels, the hint with the
// hidden text, and one handler serving two controls.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "companions/KestoCollapseHandler.h"
#include "platform/controls/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "support/store/ParagraphsList.h"

namespace kesto {
namespace {

// Tests the collapse column by painting a control into a bitmap and comparing single pixels at
// positions worked out from the pen width and line height, then sending mouse messages to the same
// positions. The helpers build a control with fixed font, colours and margin, paint it, and turn a
// paragraph number into a y coordinate. Positions must be worked out again after a fold, because
// the lines below move up. Handlers are declared after their controls and so are destroyed first;
// the tests detach or free them while the controls still exist.
std::unique_ptr<TKestoMemo> Memo(int W = 360, int H = 260) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetTopLevel(true);
    m->SetUpdateMode(umImmediate);
    m->SetWordWrap(false);
    m->Font()->SetName(u"DejaVu Sans");
    m->Font()->SetSize(10);
    m->SetColor(clWhite);
    m->Font()->SetColor(clBlack);
    m->SetBounds(0, 0, W, H);
    m->SetScrollTime(0);
    m->SetLeftMargin(40);
    m->HandleNeeded();
    return m;
}

std::unique_ptr<TBitmap> Render(TKestoMemo* m) {
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(m->ClientWidth(), m->ClientHeight());
    // The bitmap's canvas travels in the message's first parameter, so the control paints there
    // and no screen is read. The flush afterwards completes the drawing before pixels are looked
    // at.
    m->Perform(WM_PAINT, reinterpret_cast<WPARAM>(B->Canvas()), 0);
    B->Canvas()->Flush();
    return B;
}

void Keep(TBitmap* B, const std::string& Name) {
    std::filesystem::create_directories(KESTO_TEST_OUTPUT_DIR);
    B->SaveToFile(
        Utf8ToString((std::filesystem::path(KESTO_TEST_OUTPUT_DIR) / (Name + ".png")).string()));
}

TColor Px(TBitmap* B, int x, int y) {
    // Drops the top byte so that the value compares with plain colour constants.
    return B->Pixel(x, y) & 0xFFFFFF;
}

// Fourteen paragraphs: blocks 1..12 (level 1), 2..10 (level 2), 3..5 and 7..9 (level 3).
void NestedText(TKestoMemo& m) {
    String t;
    // The last paragraph gets no line break, which would add an empty fifteenth one.
    for (int i = 0; i < 14; ++i) t += u"paragraph " + IntToStr(i) + (i < 13 ? u"\r\n" : u"");
    m.SetText(t);
    m.MakeCollapsibleBlock(1, 12);
    m.MakeCollapsibleBlock(2, 10);
    m.MakeCollapsibleBlock(3, 5);
    m.MakeCollapsibleBlock(7, 9);
}

int LineTop(TKestoMemo& m, int32_t Par) {
    // Counts laid-out lines, not paragraphs, and takes off the scroll offset. Lines hidden by a
    // fold take no room, so the result changes when a block above is folded.
    return int(m.IParList()->ParAt(Par)->StartLine) * m.LineHeightRT() - m.TopOrigin();
}

void Hover(TKestoMemo& m, int x, int y) {
    m.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(uint16_t(x), uint16_t(y)));
}
void Click(TKestoMemo& m, int x, int y) {
    // The pointer moves to the spot before the button goes down, as with a real mouse.
    Hover(m, x, y);
    m.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(uint16_t(x), uint16_t(y)));
    m.Perform(WM_LBUTTONUP, 0, MAKELPARAM(uint16_t(x), uint16_t(y)));
}

std::vector<bool> HiddenMarks(TKestoMemo& m) {
    std::vector<bool> r;
    // Marks the paragraphs hidden by a fold; a block's first paragraph stays visible and is not
    // marked.
    for (int32_t i = 0; i < m.ParagraphCount(); ++i)
        r.push_back(m.IParList()->ParAt(i)->ParState.Contains(kspHidden));
    return r;
}

TEST(CollapseHandler, BarsAtEachLevelFoldedAndUnfolded) {
    auto m = Memo();
    NestedText(*m);
    TksCollapseHandler H(nullptr);
    m->SetCollapseHandler(&H);
    const int LH = m->LineHeightRT();
    const int w = H.BarPen()->Width();
    auto Open = Render(m.get());
    Keep(Open.get(), "collapse-column-unfolded");
    // The bar of level v + 1 runs in column v at x = 8v + 3 on every line of its blocks.
    auto Bar = [&](TBitmap* B, int v, int32_t Par) {
        // Samples the middle of the bar one pixel below the line's top. Columns are the pen width
        // plus one pixel apart: with a width of 7, column 2 starts at 16 and is sampled at 19.
        return Px(B, (w + 1) * v + w / 2, LineTop(*m, Par) + 1) == clSkyBlue;
    };
    for (int32_t p = 0; p < 14; ++p) {
        SCOPED_TRACE(p);
        const ParInfo& P = *m->IParList()->ParAt(p);
        // A line shows as many bars as its level: three on paragraph 3, one on paragraph 11, none
        // on 0 and 13.
        for (int v = 0; v < 3; ++v) EXPECT_EQ(Bar(Open.get(), v, p), v < GetParLevel(P));
    }
    // The sign of the level-2 block on its first line: a box with a horizontal stroke.
    const int s = std::min(w, LH);
    const int sx = (w + 1) + (w - s) / 2, sy = LineTop(*m, 2) + (LH - s) / 2;
    EXPECT_EQ(Px(Open.get(), sx + s / 2, sy + s / 2), clBlack) << "stroke";
    // This pixel is on the sign's middle column but above the horizontal stroke, so only a
    // vertical stroke could blacken it.
    EXPECT_NE(Px(Open.get(), sx + s / 2, sy + 1), clBlack) << "no vertical stroke while expanded";
    // A block ending on a line: its bar stops the pen width above the bottom.
    EXPECT_NE(Px(Open.get(), 2 * (w + 1) + w / 2, LineTop(*m, 5) + LH - 2), clSkyBlue);
    // The same bar is present at the top of the line, so the missing pixel near the bottom is a
    // shortened bar and not an absent one.
    EXPECT_EQ(Px(Open.get(), 2 * (w + 1) + w / 2, LineTop(*m, 5) + 1), clSkyBlue);

    ASSERT_TRUE(m->CollapseBlock(2, 2));
    auto Folded = Render(m.get());
    Keep(Folded.get(), "collapse-column-level2-folded");
    EXPECT_EQ(Px(Folded.get(), sx + s / 2, sy + 1), clBlack) << "the cross of a collapsed block";
    // Folding 2..10 hides 3 to 10, which puts paragraph 11 one line below paragraph 2. It belongs
    // to the level-1 block alone, so it has a bar in column 0 and none in column 1.
    EXPECT_EQ(LineTop(*m, 11), LineTop(*m, 2) + LH)
        << "paragraph 11 follows the folded block's first line";
    EXPECT_TRUE(Bar(Folded.get(), 0, 11));
    EXPECT_FALSE(Bar(Folded.get(), 1, 11));
    m->CollapseAll(true, true, false);
    auto All = Render(m.get());
    Keep(All.get(), "collapse-column-all-folded");
    m->SetCollapseHandler(nullptr);
}

TEST(CollapseHandler, ClickOnASignAtAMeasuredPixelFoldsThatBlock) {
    auto m = Memo();
    NestedText(*m);
    TksCollapseHandler H(nullptr);
    m->SetCollapseHandler(&H);
    const int LH = m->LineHeightRT();
    const int w = H.BarPen()->Width(), s = std::min(w, LH);
    // The sign of the level-3 block 7..9, centre of the box.
    const int x = 2 * (w + 1) + (w - s) / 2 + s / 2, y = LineTop(*m, 7) + (LH - s) / 2 + s / 2;
    auto B = Render(m.get());
    ASSERT_EQ(Px(B.get(), x, y), clBlack) << "the stroke is drawn where the click goes";
    // The result is the block's level, positive while it is expanded and negative once it is
    // collapsed; 0 means no sign at that point.
    EXPECT_EQ(H.HitTest(m.get(), x, y), 3);
    EXPECT_EQ(H.HitTest(m.get(), x, y - s), 0) << "above the box";
    const int32_t Caret = m->SelStart();
    Hover(*m, x, y);
    EXPECT_EQ(m->Cursor(), crKsCollapse);
    Click(*m, x, y);
    // Folding 7..9 hides 8 and 9, while 7 stays to carry the sign.
    EXPECT_EQ(HiddenMarks(*m), (std::vector<bool>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(m->SelStart(), Caret) << "the control did not take the click";
    EXPECT_EQ(H.HitTest(m.get(), x, y), -3);
    Hover(*m, x, y);
    EXPECT_EQ(m->Cursor(), crKsExpand);
    Click(*m, x, y);
    EXPECT_EQ(HiddenMarks(*m), std::vector<bool>(14, false));
    // An x of 200 is well to the right of the 40-pixel margin that holds the column.
    Hover(*m, 200, y);
    EXPECT_EQ(m->Cursor(), crIBeam) << "the control's cursor comes back away from the signs";
    m->SetCollapseHandler(nullptr);
}

TEST(CollapseHandler, WidePenHitsTheSignItDraws) {
    auto m = Memo();
    m->SetLeftMargin(80);
    NestedText(*m);
    TksCollapseHandler H(nullptr);
    // Eight pixels wider than a line is high, so the line height limits the sign, which sits 4
    // pixels in from the column's left edge. The margin was doubled to make room for the wider
    // columns.
    H.BarPen()->SetWidth(m->LineHeightRT() + 8);
    m->SetCollapseHandler(&H);
    const int LH = m->LineHeightRT(), w = H.BarPen()->Width(), s = LH;
    auto B = Render(m.get());
    Keep(B.get(), "collapse-column-wide-pen");
    // Level 2's sign: column 1 at the drawing's pitch, a line-high square.
    const int x = (w + 1) + (w - s) / 2 + s / 2, y = LineTop(*m, 2) + s / 2;
    ASSERT_EQ(Px(B.get(), x, y), clBlack);
    EXPECT_EQ(H.HitTest(m.get(), x, y), 2);
    m->SetCollapseHandler(nullptr);
}

// With two columns allowed, level 3 shares the second with level 2. The hit must still give 3, the
// level of the block that starts on this line, and not 2 for the column or for the block around
// it.
TEST(CollapseHandler, SharedLastColumnActsOnTheOutermostBlockStartingThere) {
    auto m = Memo();
    NestedText(*m);
    TksCollapseHandler H(nullptr);
    H.SetMaxLevels(2);
    m->SetCollapseHandler(&H);
    const int LH = m->LineHeightRT(), w = H.BarPen()->Width(), s = std::min(w, LH);
    // Paragraph 3 opens level 3 only; its sign sits in the second column.
    const int x = (w + 1) + (w - s) / 2 + s / 2, y = LineTop(*m, 3) + (LH - s) / 2 + s / 2;
    EXPECT_EQ(H.HitTest(m.get(), x, y), 3);
    m->SetCollapseHandler(nullptr);
}

TEST(CollapseHandler, HintShowsTheHiddenTextCapped) {
    auto m = Memo();
    String t;
    for (int i = 0; i < 50; ++i) t += u"row " + IntToStr(i) + u"\r\n";
    m->SetText(t + u"end");
    m->MakeCollapsibleBlock(0, 40);
    m->MakeCollapsibleBlock(42, 44);
    TksCollapseHandler H(nullptr);
    H.SetHintCollapsedText(true);
    m->SetCollapseHandler(&H);
    // Hides rows 1 to 40, more than the hint may show; the second fold hides just rows 43 and 44.
    m->CollapseBlock(0, 1);
    m->CollapseBlock(42, 1);
    String Expected;
    // Starts at 1 because row 0 remains visible and is not part of the hidden text.
    for (int i = 1; i <= TksCollapseHandler::ksHintParagraphs; ++i)
        Expected += u"\rrow " + IntToStr(i);
    Hover(*m, 200, 2);
    EXPECT_EQ(m->Hint(), Expected + u"\r…");
    Hover(*m, 200, LineTop(*m, 42) + 2);
    // Two rows are below the limit, so no ellipsis follows.
    EXPECT_EQ(m->Hint(), u"\rrow 43\rrow 44");
    Hover(*m, 200, LineTop(*m, 45) + 2);
    // Paragraph 45 heads no folded block, so the hint of the line before must be cleared.
    EXPECT_EQ(m->Hint(), u"");
    m->SetCollapseHandler(nullptr);
}

TEST(CollapseHandler, OneHandlerServesTwoControls) {
    auto a = Memo(), b = Memo();
    NestedText(*a);
    NestedText(*b);
    // Held by pointer so that it can be freed while both controls are still alive.
    auto H = std::make_unique<TksCollapseHandler>(nullptr);
    a->SetCollapseHandler(H.get());
    b->SetCollapseHandler(H.get());
    b->CollapseBlock(1, 1);
    const int w = H->BarPen()->Width();
    auto A = Render(a.get()), B = Render(b.get());
    EXPECT_EQ(Px(A.get(), w / 2, LineTop(*a, 6) + 1), clSkyBlue);
    EXPECT_EQ(Px(B.get(), w / 2, LineTop(*b, 1) + 1), clSkyBlue);
    const int LH = b->LineHeightRT(), s = std::min(w, LH);
    // The same point gives -1 in the folded control and 1 in the other: the state comes from the
    // control passed in, not from the handler.
    EXPECT_EQ(H->HitTest(b.get(), (w - s) / 2 + s / 2, LineTop(*b, 1) + LH / 2), -1);
    EXPECT_EQ(H->HitTest(a.get(), (w - s) / 2 + s / 2, LineTop(*a, 1) + LH / 2), 1);
    // Freeing the handler leaves both controls without one.
    H.reset();
    EXPECT_EQ(a->CollapseHandler(), nullptr);
    EXPECT_EQ(b->CollapseHandler(), nullptr);
    // Painting once more shows that the control can draw itself after its handler is gone.
    Render(a.get());
}

}  // namespace
}  // namespace kesto
