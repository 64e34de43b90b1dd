// Scrolling held to its ranges: a layout change keeps the first displayed line within the
// text, the horizontal bar does not push text that fits the page off it, and the smooth
// scroll's step schedule lasts about its scroll time.
#include <tuple>

#include "memo/SmoothScroll.h"
#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

String Paragraphs(int N, const char* Body) {
    String T;
    for (int i = 0; i < N; ++i) {
        if (i) T += u"\r\n";
        T += IntToStr(i) + U(Body);
    }
    return T;
}

TEST(LayoutRefresh, TurningWordWrapOffAtTheEndLeavesNoEmptyLinesBelow) {
    auto m = WindowedMemo(300, 200);
    m->SetText(Paragraphs(60, " words that wrap over more than one line at this width, surely"));
    const int LH = m->LineHeightRT();
    ASSERT_GE(m->LineCount(), 120);
    m->Perform(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    m->SetWordWrap(false);
    ASSERT_EQ(m->LineCount(), 60);
    const int n = m->DisplayLines();
    EXPECT_EQ(m->FirstVisibleLine(), 60 - n + 1) << "the last page is shown";
    EXPECT_EQ(m->TopOrigin(), m->FirstVisibleLine() * LH);
    EXPECT_GE(60 * LH - m->TopOrigin(), m->ClientHeight() - LH)
        << "at most the partial line is empty";
    EXPECT_EQ(GetScrollPos(m->Handle(), SB_VERT), m->TopOrigin() / m->VScrollFactor());
}

TEST(LayoutRefresh, EveryLayoutSetterKeepsTheFirstLineInRange) {
    // Each setter makes the lines fewer (or the same): the view never stays below the text.
    using Setter = void (*)(TKestoMemo*);
    const std::tuple<const char*, Setter> Cases[] = {
        {"LeftMargin", [](TKestoMemo* m) { m->SetLeftMargin(0); }},
        {"RightMargin", [](TKestoMemo* m) { m->SetRightMargin(0); }},
        {"ColumnWrap", [](TKestoMemo* m) { m->SetColumnWrap(400); }},
        {"TabStops", [](TKestoMemo* m) { m->SetTabStops(1); }},
    };
    for (const auto& [Name, Set] : Cases) {
        SCOPED_TRACE(Name);
        auto m = WindowedMemo(300, 200);
        m->SetLeftMargin(60);
        m->SetRightMargin(60);
        m->SetTabStops(16);
        m->SetText(Paragraphs(40, "\t\twords that wrap at this width"));
        m->Perform(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
        const int Before = m->LineCount();
        Set(m.get());
        ASSERT_LT(m->LineCount(), Before);
        const int v = m->IParList()->fVisibleLineCount;
        EXPECT_LE(m->FirstVisibleLine(), std::max(v - m->DisplayLines() + 1, 0));
        EXPECT_EQ(m->TopOrigin(), m->FirstVisibleLine() * m->LineHeightRT());
    }
}

TEST(HorizontalRange, TextThatFitsThePageStaysOnIt) {
    // Right and centred lines, and wrapped lines of any alignment, fit the page: the bar's
    // range is the page, one position beyond it at most (none for wrapped left-aligned
    // lines with automatic bars).
    struct TCase {
        TAlignment Align;
        bool Wrap;
        bool AutoBars;
        int Limit;  // in scroll-bar positions
    };
    for (const TCase C :
         {TCase{taRightJustify, true, true, 1}, TCase{taCenter, true, true, 1},
          TCase{taRightJustify, false, true, 1}, TCase{taLeftJustify, true, false, 1},
          TCase{taLeftJustify, true, true, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << int(C.Align) << " wrap " << C.Wrap << " auto " << C.AutoBars);
        auto m = WindowedMemo(420, 150, C.Wrap);
        m->SetScrollBars(ssBoth);
        TKestoMemoOptions O = m->Options();
        if (C.AutoBars)
            O.Include(ksoAutoScrollBars);
        else
            O.Exclude(ksoAutoScrollBars);
        m->SetOptions(O);
        m->SetAlignment(C.Align);
        m->SetText(U("a short line\r\nand a somewhat longer second line"));
        auto Before = Render(m.get());
        const int LH = m->LineHeightRT();
        const Extent E0 = InkExtent(Before.get(), 0, 2 * LH, clWhite);
        ASSERT_GE(E0.Left, 0);
        const int Limit = C.Limit * m->HScrollFactor();
        for (int i = 0; i < 5; ++i) m->Perform(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
        EXPECT_LE(m->LeftOrigin(), Limit) << "the bar's range is the page";
        m->Perform(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
        m->Perform(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), 0);
        m->Perform(WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
        EXPECT_LE(m->LeftOrigin(), Limit);
        auto After = Render(m.get());
        if (C.Align == taRightJustify && C.Wrap) Keep(After.get(), "hscroll-right");
        const Extent E1 = InkExtent(After.get(), 0, 2 * LH, clWhite);
        EXPECT_GE(E1.Left, E0.Left - Limit) << "the text did not move off the left";
        m->Perform(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
        EXPECT_EQ(m->LeftOrigin(), 0);
    }
}

// The time at which a smooth scroll's schedule reaches its target, stepping on its tick.
struct TRun {
    uint64_t Ms = 0;
    int64_t Moved = 0;
    int Steps = 0;
    bool Monotonic = true;
};
TRun RunSchedule(int64_t Distance, int32_t ScTime) {
    TksSmoothScroll S(Distance, Distance / 3, ScTime);
    TRun R;
    int64_t MovedLeft = 0;
    while (!S.Done() && R.Steps < 100000) {
        R.Ms += TksSmoothScroll::TickMs;
        int64_t T = 0, L = 0;
        S.Advance(R.Ms, T, L);
        if ((Distance > 0 && T < 0) || (Distance < 0 && T > 0)) R.Monotonic = false;
        R.Moved += T;
        MovedLeft += L;
        ++R.Steps;
    }
    EXPECT_EQ(MovedLeft, Distance / 3);
    return R;
}

TEST(SmoothSchedule, LastsAboutTheScrollTimeAndEndsAtTheTarget) {
    // Distances from a few lines to many pages, both directions.
    for (int64_t D : {40, 200, 1000, 5000, -1000, -60}) {
        SCOPED_TRACE(D);
        const TRun R = RunSchedule(D, 300);
        EXPECT_EQ(R.Moved, D);
        EXPECT_TRUE(R.Monotonic);
        EXPECT_GT(R.Steps, 5) << "an animation, not a jump";
        EXPECT_GE(R.Ms, 200u);
        EXPECT_LE(R.Ms, 400u);
    }
    // Negative times: constant speed, a whole distance per |ScTime| (the extra pixel of
    // each step makes it a little sooner).
    for (int64_t D : {200, 3000}) {
        SCOPED_TRACE(D);
        const TRun R = RunSchedule(D, -300);
        EXPECT_EQ(R.Moved, D);
        EXPECT_LE(R.Ms, 300u);
        EXPECT_GE(R.Ms, 200u);
    }
    // Nothing to do ends at once.
    TksSmoothScroll None(0, 0, 300);
    EXPECT_TRUE(None.Done());
}

}  // namespace
}  // namespace kesto::painttest
