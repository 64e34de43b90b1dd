// Painting and scrolling stay right where simple arithmetic would go wrong: areas asked for
// while the control is locked are painted when the lock goes, lines keep their exact places,
// and the pixel column of a very long text is computed in 64 bits.
#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

// These tests cover painting at its edges: invalidated areas that arrive while drawing is held
// back, line placement, and arithmetic on very large texts. The first two compare PaintedLineCount
// before and after an UpdateWindow, and ask GetUpdateRect what is still waiting, so earlier paint
// work must be flushed before a baseline is taken. The others check the reply to a message,
// rendered pixels, or origins and heights against values worked out in 64 bits.
TEST(PaintRobustness, AnAreaAskedForWhileLockedIsPaintedWhenTheLockGoes) {
    auto m = WindowedMemo();
    m->SetText(u"first\r\nsecond\r\nthird");
    Application->ProcessMessages();
    UpdateWindow(m->Handle());
    const int64_t Before = m->PaintedLineCount();
    m->BeginUpdate();
    InvalidateRect(m->Handle(), nullptr, false);
    UpdateWindow(m->Handle());
    EXPECT_EQ(m->PaintedLineCount(), Before) << "nothing is drawn while locked";
    TRect R;
    EXPECT_FALSE(GetUpdateRect(m->Handle(), R)) << "the paint message took the area";
    m->EndUpdate();
    ASSERT_TRUE(GetUpdateRect(m->Handle(), R)) << "the area waits to be painted again";
    EXPECT_EQ(R.Top, 0);
    EXPECT_EQ(R.Bottom, m->ClientHeight());
    UpdateWindow(m->Handle());
    // Exactly three more, one for each short paragraph, so the waiting area is painted once and in
    // full.
    EXPECT_EQ(m->PaintedLineCount(), Before + 3);
}

TEST(PaintRobustness, AnAreaAskedForWhileFormattingIsPaintedAfterIt) {
    auto m = WindowedMemo(300, 200);
    Application->ProcessMessages();
    String T;
    for (int i = 0; i < 3000; ++i) T += u"some paragraph text that wraps at this width once or twice\r\n";
    TMemoryStream S;
    S.WriteBuffer(T.data(), int64_t(T.size() * sizeof(Char)));
    // Writing left the position at the end of the stream; without the rewind the load would start
    // there.
    S.SetPosition(0);
    // Progress reports come from inside the formatting, where painting is suppressed.
    m->SetProgressInterval(0);
    int Asked = 0;
    // The -1 differs from a real result of 0, so a callback that never measured anything can't
    // look like a success.
    int64_t PaintedInside = -1;
    m->OnProgress = [&](TObject*) {
        // Only the first report that arrives while NoPaint() is true does the measuring; the later
        // ones return at once.
        if (!m->NoPaint() || Asked) return;
        ++Asked;
        const int64_t Before = m->PaintedLineCount();
        InvalidateRect(m->Handle(), nullptr, false);
        UpdateWindow(m->Handle());
        PaintedInside = m->PaintedLineCount() - Before;
    };
    m->LoadFromStream(&S, false);
    // The callback holds references to locals that are destroyed before m, so it is detached as
    // soon as the load is over.
    m->OnProgress = nullptr;
    ASSERT_EQ(Asked, 1);
    EXPECT_EQ(PaintedInside, 0) << "nothing drawn while suppressed";
    TRect R;
    ASSERT_TRUE(GetUpdateRect(m->Handle(), R)) << "the area waits to be painted";
    const int64_t Before = m->PaintedLineCount();
    UpdateWindow(m->Handle());
    EXPECT_GT(m->PaintedLineCount(), Before);
    UpdateWindow(m->Handle());
    // Nothing inside the client area is left unpainted (the scroll bar that came with the
    // text may cover a strip that was asked for before).
    if (GetUpdateRect(m->Handle(), R)) {
        EXPECT_GE(R.Left, m->ClientWidth()) << "nothing is left unpainted";
    }
}

TEST(PaintRobustness, TheBackgroundIsNeverErasedSeparately) {
    auto m = WindowedMemo();
    // A nonzero reply tells Windows that the background needs no further erasing.
    EXPECT_EQ(m->Perform(WM_ERASEBKGND, 0, 0), 1);
}

TEST(PaintRobustness, EveryLineIsCopiedToItsOwnPlace) {
    auto m = WindowedMemo(200, 200);
    m->SetText(u"Same gjy\r\nSame gjy\r\nSame gjy\r\nSame gjy\r\nSame gjy");
    auto B = Render(m.get());
    const int LH = m->LineHeightRT();
    for (int k = 1; k < 5; ++k)
        for (int y = 0; y < LH; ++y)
            for (int x = 0; x < B->Width(); x += 1)
                ASSERT_EQ(B->Pixel(x, y), B->Pixel(x, k * LH + y)) << "line " << k << " row " << y << " x " << x;
}

TEST(PaintRobustness, APixelColumnBeyond32BitsScrollsWithoutOverflow) {
    auto m = WindowedMemo(300, 200);
    // Replacing zero characters inserts "top" in front of the 80,000 line feeds.
    m->SetText(String(40000 * 2, u'\n').replace(0, 0, u"top"));
    m->SetLineHeight(60000);
    const int64_t v = m->IParList()->fVisibleLineCount;
    // At 60,000 pixels a line, 35,792 lines are enough to pass INT32_MAX, so the test stops here
    // if the text yields fewer.
    ASSERT_GT(v * 60000, int64_t(INT32_MAX));
    m->SetBounds(0, 0, 300, 201);  // the ranges are taken again on a resize
    // Adding 1 after the division keeps the factor above zero and the scaled height below 32760.
    // With 80,001 lines, 4,800,060,000 / 32760 + 1 gives 146,522.
    EXPECT_EQ(m->VScrollFactor(), v * 60000 / 32760 + 1);
    SCROLLINFO SI;
    SI.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(m->Handle(), SB_VERT, SI));
    EXPECT_GT(SI.nMax, 0);
    EXPECT_LT(SI.nMax, 32760);
    m->Perform(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(m->TopOrigin(), INT32_MAX) << "the origin stops at its largest value instead of wrapping";
    EXPECT_EQ(m->FirstVisibleLine(), INT32_MAX / 60000);
    m->Perform(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_GE(m->TopOrigin(), 0);
    // The thumb position travels in 16 bits, and a quarter of the range keeps the resulting
    // origin, about 1.2 billion for a column of 4.8 billion, within 32 bits.
    m->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, uint16_t(SI.nMax / 4)), 0);
    EXPECT_EQ(m->TopOrigin(), int64_t(SI.nMax / 4) * m->VScrollFactor());
    auto B = Render(m.get());
    EXPECT_EQ(CountColor(B.get(), TColor(0x00FF00FF)), 0);
}

TEST(PaintRobustness, TheAutomaticLineHeightCapKeepsTheColumnInRange) {
    struct Case {
        int32_t Height;
        int64_t Lines;
        int32_t Expected;
    };
    // 17 * 65,535 fits and stays 17. 200 million lines allow only 10 pixels and 60 million allow
    // 35. With 3 billion lines the quotient is 0, and the height stops at 1.
    for (Case C : {Case{17, 100, 17}, Case{17, 65535, 17}, Case{17, 200'000'000, int32_t(INT32_MAX / 200'000'000)},
                   Case{40, 60'000'000, int32_t(INT32_MAX / 60'000'000)}, Case{17, 3'000'000'000LL, 1}}) {
        const int32_t H = TKestoMemo::CappedLineHeight(C.Height, C.Lines);
        EXPECT_EQ(H, C.Expected) << C.Lines;
        // Beyond INT32_MAX lines even a height of 1 exceeds the limit, so the product is checked
        // only below that.
        if (C.Lines <= INT32_MAX) {
            EXPECT_LE(int64_t(H) * C.Lines, int64_t(INT32_MAX)) << C.Lines;
        }
    }
}

}  // namespace
}  // namespace kesto::painttest
