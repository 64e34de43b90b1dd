// Screenshots of the control: each test renders a control into a PNG (kept in the test
// output folder) and checks measured facts about its pixels.
#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

TEST(PaintScreens, PlainTextStartsAtTheMarginOnTheBaseLine) {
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
    // The first line ends where its text is measured to end.
    m->SetSelStart(11);
    EXPECT_NEAR(L0.Right, m->CurrentPosNav()->GetDisplayX(), 2);
    const Extent L1 = InkExtent(B.get(), LH, 2 * LH, clWhite);
    EXPECT_GE(L1.Left, m->LeftMargin());
}

}  // namespace
}  // namespace kesto::painttest
