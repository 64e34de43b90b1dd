// Scrolling: the scroll messages, the wheel and SetTopLeft set the origins, the first
// displayed line and the scroll bars; smooth scrolling ends exactly at its target; the
// background update mode formats a loaded text in slices through the private message.
#include <vector>

#include "tests/memo/paint/PaintFixture.h"

namespace kesto::painttest {
namespace {

// The tests drive a memo with scroll messages or direct calls and compare its origins and bar
// positions with values computed from line height and line count. The Scrolling fixture loads a
// text from Lines, turns timed scrolling off and keeps the line height LH, the displayed lines n
// and the visible line count v. Those are snapshots, so a test that changes the text or the window
// size must use fresh values where they matter. TMsgCounter records the messages a memo reports,
// which lets the timed and background tests count paints and formatting slices.
String Lines(int N, const char* Word = "line") {
    String T;
    for (int i = 0; i < N; ++i) {
        // The break goes before each line but the first, so Lines(3) ends with "line2" and has no
        // empty paragraph after it; v == 100 in the fixture rests on this.
        if (i) T += u"\r\n";
        T += U(Word) + IntToStr(i);
    }
    return T;
}

// The counter registers itself with the memo's list and leaves it in the destructor, so it must be
// destroyed before the memo. Declaring it after the memo ensures that.
struct TMsgCounter : IkssNotify {
    explicit TMsgCounter(TKestoMemo* M) : fM(M) { M->MsgList()->Register(this); }
    ~TMsgCounter() { fM->MsgList()->Unregister(this); }
    void Notify(TComponent*, TksEvents E) override {
        // The message number is read from the memo during the notification, since WinMsg belongs
        // to the message being handled then.
        if (E.Contains(kseMessage)) Seen.push_back(fM->WinMsg.Msg);
    }
    int Count(uint32_t Msg) const {
        int N = 0;
        for (uint32_t M : Seen) N += M == Msg;
        return N;
    }
    TKestoMemo* fM;
    std::vector<uint32_t> Seen;
};

class Scrolling : public ::testing::Test {
protected:
    void SetUp() override {
        m = WindowedMemo(300, 200);
        // With a time of 0 a move is immediate, so tests can compare the origin right after a
        // message.
        m->SetScrollTime(0);
        m->SetText(Lines(100));
        LH = m->LineHeightRT();
        n = m->DisplayLines();
        v = m->IParList()->fVisibleLineCount;
    }
    // The scroll code goes in the low word and the thumb position in the high word, which limits
    // Pos to 16 bits.
    void V(uint16_t Code, uint16_t Pos = 0) { m->Perform(WM_VSCROLL, MAKEWPARAM(Code, Pos), 0); }
    int BarPos(int Bar) { return GetScrollPos(m->Handle(), Bar); }
    // The bar's position for an origin: origin / factor, within the bar's range.
    int BarFor(int Bar, int Origin, int Factor) {
        SCROLLINFO SI;
        SI.fMask = SIF_ALL;
        GetScrollInfo(m->Handle(), Bar, SI);
        // A bar can't go past nMax - nPage + 1: with nMax 100 and a page of 10 the last position
        // is 91. A page of 0 counts as 1, which leaves nMax itself reachable.
        return std::min(Origin / Factor, SI.nMax - std::max(int(SI.nPage), 1) + 1);
    }
    std::unique_ptr<TKestoMemo> m;
    int LH = 1, n = 1, v = 1;
};

TEST_F(Scrolling, LinesPagesTopAndBottom) {
    ASSERT_EQ(v, 100);
    // The extra 1 stands for the partly shown line at the bottom: 200 pixels at 16 a line give n =
    // 13.
    ASSERT_EQ(n, m->ClientHeight() / LH + 1);
    V(SB_LINEDOWN);
    EXPECT_EQ(m->TopOrigin(), LH);
    EXPECT_EQ(m->FirstVisibleLine(), 1);
    EXPECT_EQ(BarPos(SB_VERT), LH / m->VScrollFactor());
    V(SB_LINEUP);
    EXPECT_EQ(m->TopOrigin(), 0);
    V(SB_LINEUP);
    EXPECT_EQ(m->TopOrigin(), 0) << "nothing above the text";
    V(SB_PAGEDOWN);
    // A page is n - 1 lines, so with n = 13 the line after the 12 complete ones comes to the top.
    EXPECT_EQ(m->TopOrigin(), (n - 1) * LH);
    EXPECT_EQ(m->FirstVisibleLine(), n - 1);
    V(SB_PAGEUP);
    EXPECT_EQ(m->TopOrigin(), std::max(n - 1 - n + 2, 0) * LH);
    V(SB_BOTTOM);
    // With v = 100 and n = 13 the top line is 89, which leaves some room below the last line.
    EXPECT_EQ(m->TopOrigin(), (v - n + 2) * LH);
    V(SB_TOP);
    EXPECT_EQ(m->TopOrigin(), 0);
    // A position inside a line: line up snaps to that line's start.
    m->SetTopLeft(3 * LH + 5, 0, 0);
    EXPECT_EQ(m->FirstVisibleLine(), 3);
    V(SB_LINEUP);
    EXPECT_EQ(m->TopOrigin(), 3 * LH);
}

TEST_F(Scrolling, TheLastPageEndsThreePixelsAboveTheBottom) {
    // With 100 lines of 16 pixels and a client height of 200 this is 1600 - 200 + 3 = 1403.
    const int Last = v * LH - m->ClientHeight() + 3;
    for (int i = 0; i < 20; ++i) V(SB_PAGEDOWN);
    EXPECT_EQ(m->TopOrigin(), Last);
    const int Before = m->TopOrigin();
    // Line down on the last page does nothing.
    m->SetTopLeft((v - n + 2) * LH, 0, 0);
    // The origin is read back after the move, so the check compares only the state before and
    // after the line down.
    const int AtEnd = m->TopOrigin();
    V(SB_LINEDOWN);
    EXPECT_EQ(m->TopOrigin(), AtEnd);
    (void)Before;
}

TEST_F(Scrolling, ThumbAndBarsFollowTheScaleFactor) {
    SCROLLINFO SI;
    SI.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(m->Handle(), SB_VERT, SI));
    EXPECT_EQ(m->VScrollFactor(), v * LH / 32760 + 1);
    // The second operand is a lower bound for the range that matters when the text is short.
    EXPECT_EQ(SI.nMax, std::max(v * LH / m->VScrollFactor(), m->ClientHeight() - LH - 1));
    EXPECT_EQ(int(SI.nPage), (m->ClientHeight() - 3) / m->VScrollFactor());
    V(SB_THUMBTRACK, 123);
    EXPECT_EQ(m->TopOrigin(), 123 * m->VScrollFactor());
    TKestoMemoOptions O = m->Options();
    O.Include(ksoNoFineScroll);
    m->SetOptions(O);
    V(SB_THUMBTRACK, 123);
    EXPECT_EQ(m->TopOrigin() % LH, 0);
    // The tolerance demands the nearest line. At 16 pixels a line and a factor of 1, position 123
    // must give 128; rounding down to 112 would be 11 away, with 9 allowed.
    EXPECT_NEAR(m->TopOrigin(), 123 * m->VScrollFactor(), LH / 2 + 1);
    // A text taller than the bar's range is scaled so that the values stay below 32760.
    m->SetText(Lines(5000));
    const int64_t Pixels = int64_t(m->IParList()->fVisibleLineCount) * LH;
    // 5000 lines of 16 pixels make 80,000, so the factor is 3 and the scaled height 26,666.
    EXPECT_EQ(m->VScrollFactor(), Pixels / 32760 + 1);
    ASSERT_TRUE(GetScrollInfo(m->Handle(), SB_VERT, SI));
    EXPECT_LT(SI.nMax, 32760);
    V(SB_BOTTOM);
    EXPECT_EQ(BarPos(SB_VERT), BarFor(SB_VERT, m->TopOrigin(), m->VScrollFactor()));
}

TEST_F(Scrolling, TheWheelMovesByItsFactor) {
    m->SetMouseWheelFactor(3);
    // The wheel delta is signed but travels in the high word, so it passes through int16_t to keep
    // its sign. One notch of -120 moves three lines down.
    m->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(-120))), 0);
    EXPECT_EQ(m->TopOrigin(), 3 * LH);
    // Half notches accumulate.
    m->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(-60))), 0);
    // Half a notch is worth 1.5 lines, of which one whole line is scrolled here, from 3 to 4.
    EXPECT_EQ(m->TopOrigin(), 4 * LH);
    m->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(240))), 0);
    // Two notches up are six lines, more than the four above, so the origin stops at 0.
    EXPECT_EQ(m->TopOrigin(), 0);
    m->SetMouseWheelFactor(0);
    m->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(-120))), 0);
    EXPECT_EQ(m->TopOrigin(), 0) << "a factor of 0 does not scroll";
    // Far down the wheel stops at the last useful origin.
    m->SetMouseWheelFactor(1000);
    m->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(-120))), 0);
    // Which limit is smaller depends on the pixels left over below the last complete line. With v
    // = 100, 16 pixels a line and a height of 200, it is 1403 instead of 1408; with fewer than 3
    // left over, the line limit wins.
    EXPECT_EQ(m->TopOrigin(), std::min((v - n + 1) * LH, v * LH - m->ClientHeight() + 3));
}

TEST_F(Scrolling, HorizontalMessagesWithoutWordWrap) {
    // Without wrapping, the 400 characters stay on one line and make the text wider than the
    // window.
    m->SetWordWrap(false);
    m->SetScrollBars(ssBoth);
    String Long(400, u'x');
    m->SetText(Long + u"\r\nshort");
    const int w = m->ClientWidth();
    auto H = [&](uint16_t Code, uint16_t Pos = 0) { m->Perform(WM_HSCROLL, MAKEWPARAM(Code, Pos), 0); };
    H(SB_LINERIGHT);
    // With w = 280 a step is 15 pixels. The page right below adds 266 to reach 281, and the line
    // left returns to 266.
    EXPECT_EQ(m->LeftOrigin(), w / 20 + 1);
    H(SB_PAGERIGHT);
    EXPECT_EQ(m->LeftOrigin(), w / 20 + 1 + w - w / 20);
    H(SB_LINELEFT);
    EXPECT_EQ(m->LeftOrigin(), w - w / 20 + w / 20 + 1 - w / 20 - 1);
    H(SB_LEFT);
    EXPECT_EQ(m->LeftOrigin(), 0);
    H(SB_RIGHT);
    // The furthest origin shows the widest line with both margins and 2 pixels more.
    EXPECT_EQ(m->LeftOrigin(), m->fMaxLineWidth + m->LeftMargin() + m->RightMargin() - m->ClientWidth() + 2);
    EXPECT_EQ(BarPos(SB_HORZ), BarFor(SB_HORZ, m->LeftOrigin(), m->HScrollFactor()));
    H(SB_THUMBTRACK, 40);
    EXPECT_EQ(m->LeftOrigin(), 40 * m->HScrollFactor());
    // Typing at the right edge scrolls in steps of five space widths.
    H(SB_LEFT);
    m->SetSelStart(60);
    m->ScrollInView();
    EXPECT_EQ(m->LeftOrigin() % (5 * m->SpaceWidth()), 0);
    // An origin of 0 would also pass the remainder check, so the caret must be inside the window
    // as well.
    EXPECT_GE(m->CaretX(), 0);
    EXPECT_LT(m->CaretX(), m->ClientWidth());
}

TEST_F(Scrolling, EventsAndNotificationsFollowEachMove) {
    int VS = 0, HS = 0;
    m->OnVScroll = [&](TObject*) { ++VS; };
    m->OnHScroll = [&](TObject*) { ++HS; };
    m->SetTopLeft(2 * LH, 0, 0);
    EXPECT_EQ(VS, 1);
    EXPECT_EQ(HS, 0);
    m->SetTopLeft(2 * LH, 0, 0);
    EXPECT_EQ(VS, 1) << "nothing moved, nothing reported";
    m->SetTopLeft(0, 7, 0);
    EXPECT_EQ(VS, 2);
    // Both origins change in this one call, and each event is raised once.
    EXPECT_EQ(HS, 1);
}

TEST_F(Scrolling, SmoothScrollingEndsExactlyAtItsTarget) {
    Application->ProcessMessages();  // the window is shown and exposed
    TMsgCounter Msgs(m.get());
    for (int T : {60, -60}) {
        SCOPED_TRACE(T);
        const int Start = m->TopOrigin();
        // Neither target is a multiple of the line height, so a stop at a line boundary would be
        // noticed. The second pass starts where the first ended and goes back up.
        const int Target = Start == 0 ? 37 * LH + 3 : 5;
        // Marks where this pass's messages begin in the shared record, so paints from the earlier
        // pass aren't counted again.
        const size_t Paints = Msgs.Seen.size();
        m->SetTopLeft(Target, 0, T);
        EXPECT_EQ(m->TopOrigin(), Target);
        EXPECT_EQ(m->FirstVisibleLine(), Target / LH);
        EXPECT_EQ(GetScrollPos(m->Handle(), SB_VERT), Target / m->VScrollFactor());
        int Steps = 0;
        for (size_t i = Paints; i < Msgs.Seen.size(); ++i) Steps += Msgs.Seen[i] == WM_PAINT;
        EXPECT_GT(Steps, 1) << "the view moved in several steps";
    }
    // Within 200 ms of a scroll by the user, the next one is immediate.
    m->Perform(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    const int Now = m->TopOrigin();
    // Set only after the first line down, whose move starts the interval; the second must follow
    // directly to fall within it.
    m->SetScrollTime(5000);
    m->Perform(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(m->TopOrigin(), Now + LH);
}

TEST_F(Scrolling, EnlargingAtTheEndScrollsBackSoNoEmptyBandIsLeft) {
    V(SB_BOTTOM);
    for (int i = 0; i < 5; ++i) V(SB_PAGEDOWN);
    const int Before = m->TopOrigin();
    m->SetBounds(0, 0, 300, 400);
    EXPECT_LT(m->TopOrigin(), Before);
    // Doubling the height lowers the last origin: 100 lines of 16 pixels in 400 give 1203, where
    // 200 gave 1403.
    EXPECT_EQ(m->TopOrigin(), std::max(0, v * LH - m->ClientHeight() + 3));
    EXPECT_EQ(GetScrollPos(m->Handle(), SB_VERT), m->TopOrigin() / m->VScrollFactor());
}

TEST_F(Scrolling, ScrollInViewBringsTheCaretBack) {
    m->SetSelStart(m->PargrphOffset(60));
    m->ScrollInView();
    EXPECT_GE(m->CaretY(), 0);
    EXPECT_LE(m->CaretY() + LH, m->ClientHeight());
    EXPECT_EQ(m->CaretY(), 60 * LH - m->TopOrigin());
    m->SetSelStart(m->PargrphOffset(2));
    m->ScrollInView();
    EXPECT_EQ(m->TopOrigin(), 2 * LH) << "a caret above the window puts its line at the top";
}

TEST(BackgroundUpdate, SlicesArriveThroughThePrivateMessageWhileALongTextIsShown) {
    auto m = WindowedMemo(400, 300);
    // The mode is set before the load so that it governs how the loaded text is formatted.
    m->SetUpdateMode(umBackground);
    TMsgCounter Msgs(m.get());
    String T;
    for (int i = 0; i < 30000; ++i)
        T += u"paragraph " + IntToStr(i) + u" with enough words in it to wrap over more than one line here\r\n";
    TMemoryStream S;
    S.WriteBuffer(T.data(), int64_t(T.size() * sizeof(Char)));
    S.SetPosition(0);
    m->LoadFromStream(&S, false);
    // What is shown is formatted and painted before the rest is.
    auto B = Render(m.get());
    Keep(B.get(), "background-update-first-screen");
    // Formatting must still be unfinished here, otherwise the loop below would have nothing to
    // wait for.
    EXPECT_LT(m->FormatCompleted(), m->ParagraphCount());
    EXPECT_GE(InkExtent(B.get(), 0, m->LineHeightRT(), clWhite).Left, 0);
    // The bound lets the test fail instead of hanging if formatting stalls; the sleeps alone allow
    // at least 40 seconds.
    for (int i = 0; i < 200000 && m->FormatCompleted() < m->ParagraphCount(); ++i) {
        // The slices are driven by messages, so formatting advances only while the queue is being
        // processed.
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GE(m->FormatCompleted(), m->ParagraphCount());
    EXPECT_GE(Msgs.Count(KS_UPDATEBKG), 2) << "more than one slice";
    // More lines than paragraphs shows that the long paragraphs really were wrapped, not just
    // counted as done.
    EXPECT_GT(m->LineCount(), m->ParagraphCount());
    EXPECT_NO_THROW(m->CheckIntegrity());
    // Scroll bars know the whole text now.
    EXPECT_EQ(m->VScrollFactor(), int64_t(m->IParList()->fVisibleLineCount) * m->LineHeightRT() / 32760 + 1);
}

}  // namespace
}  // namespace kesto::painttest
