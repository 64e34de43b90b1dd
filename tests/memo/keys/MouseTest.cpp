// The mouse through the Qt host: clicks, Shift-clicks, drags, double clicks, the line
// margin, Alt column blocks, dragging the selection, automatic scrolling, hover cursors and
// context clicks, at pixel positions of the laid-out text.
#include <QElapsedTimer>
#include <QWheelEvent>

#include "tests/memo/keys/KeysFixture.h"

namespace kesto::keystest {
namespace {

// Sends synthetic mouse events to the control and checks caret, selection, cursor, scrolling and
// context reports. Edge turns a column and a visible line into a pixel from the current margins
// and scroll origins, so a position must be computed after the text is set and scrolled. Press,
// Drag, Hover and Release send one event each, and Click and DoubleClick are built from them; a
// test keeps to the order of a real mouse: hover, press, drag, release. RunUntil lets the event
// loop run where the control has to act by itself. DropTest adds parameters for moving and copying
// a selection.
class MouseTest : public KeysFixture {
  protected:
    // The base must run first, as it creates Memo. With wrap off a paragraph is one line, so the
    // line numbers given to Edge are also paragraph numbers.
    void SetUp() override {
        KeysFixture::SetUp();
        Memo->SetWordWrap(false);
    }
    // The middle of the character cell at column Col of visible line Line (fixed pitch).
    QPoint At(int Col, int Line) const {
        const int SW = Memo->SpaceWidth();
        return QPoint(
            Memo->LeftMargin() - Memo->LeftOrigin() + Col * SW + SW / 2 - (Col > 0 ? SW / 2 : 0),
            Line * Memo->LineHeightRT() - Memo->TopOrigin() + Memo->LineHeightRT() / 2);
    }
    // Just left of a column's boundary, so the nearest column is Col itself.
    QPoint Edge(int Col, int Line) const {
        const int SW = Memo->SpaceWidth();
        // One pixel past the boundary before column Col. With a space width of 10, no margin and
        // no scrolling, column 3 gives x = 31, much nearer to boundary 30 than to 40. The sum
        // holds only for a fixed-pitch font. The y is the middle of the line, and TopOrigin is
        // taken off so that Line counts from the start of the text.
        return QPoint(Memo->LeftMargin() + Col * SW - Memo->LeftOrigin() + 1,
                      Line * Memo->LineHeightRT() - Memo->TopOrigin() + Memo->LineHeightRT() / 2);
    }
    // Qt passes both the button that caused the event and the buttons held after it; for a press
    // these are the same.
    void Press(QPoint P, Qt::KeyboardModifiers M = {}) {
        Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton, M);
    }
    // A move has no causing button; the held left button is what makes it a drag instead of a
    // hover.
    void Drag(QPoint P, Qt::KeyboardModifiers M = {}) {
        Mouse(QEvent::MouseMove, P, Qt::NoButton, Qt::LeftButton, M);
    }
    void Hover(QPoint P) { Mouse(QEvent::MouseMove, P, Qt::NoButton, Qt::NoButton); }
    // The released button is no longer among the held ones, hence NoButton in second place.
    void Release(QPoint P, Qt::KeyboardModifiers M = {}) {
        Mouse(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton, M);
    }
    void Click(QPoint P, Qt::KeyboardModifiers M = {}) {
        // The pointer arrives without a button or modifiers before it presses, as a real mouse
        // would.
        Hover(P);
        Press(P, M);
        Release(P, M);
    }
    // The host knows a double click by the second press; the button stays down after it.
    void DoubleClick(QPoint P) {
        Click(P);
        // No release follows, so the test can go on with Drag and must call Release itself.
        Press(P);
    }
    // Runs the event loop until Done or a generous limit; the result says which.
    bool RunUntil(const std::function<bool()>& Done, int LimitMs = 5000) {
        QElapsedTimer T;
        T.start();
        // The condition is tested before the clock, so one that already holds returns true without
        // running an event.
        while (!Done()) {
            if (T.elapsed() > LimitMs) return false;
            // Handles what is pending, for at most about 20 ms, so that timers get their turn and
            // the condition is tested often.
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

TEST_F(MouseTest, ClickPlacesTheCaretAndBelowTheTextGoesToItsEnd) {
    SetMarkup(*Memo, u"|abcdef\nghijkl");
    Click(Edge(3, 1));
    EXPECT_EQ(Utf8(Markup(*Memo)), "abcdef\nghi|jkl");
    // Five line heights down is below both lines. The x belongs to column 2, yet the caret must go
    // to the very end and not to column 2 of the last line.
    Click(QPoint(Edge(2, 0).x(), 5 * Memo->LineHeightRT()));
    EXPECT_EQ(Utf8(Markup(*Memo)), "abcdef\nghijkl|");
}

TEST_F(MouseTest, ClickNeverLandsInsideASurrogatePair) {
    SetMarkup(*Memo, u"|\U0001F600\U0001F600\U0001F600");
    // Tries each pixel across the three characters, six columns wide. A character takes two UTF-16
    // units, so the places between characters are 0, 2, 4 and 6, and an odd SelStart would be
    // inside a pair.
    for (int x = Memo->LeftMargin(); x < Memo->LeftMargin() + 6 * Memo->SpaceWidth(); ++x) {
        Click(QPoint(x, At(0, 0).y()));
        EXPECT_EQ(Memo->SelStart() % 2, 0) << "at x " << x;
    }
}

TEST_F(MouseTest, ShiftClickSelectsBetweenTheTwoPoints) {
    SetMarkup(*Memo, u"|abcdef\nghijkl");
    Click(Edge(1, 0));
    Click(Edge(4, 1), Qt::ShiftModifier);
    EXPECT_EQ(Utf8(Markup(*Memo)), "a^bcdef\nghij|kl");
    // The second Shift-click turns round the same fixed end at offset 1: the caret jumps from
    // behind it to 0, and the earlier selection is replaced, not added to.
    Click(Edge(0, 0), Qt::ShiftModifier);
    EXPECT_EQ(Utf8(Markup(*Memo)), "|a^bcdef\nghijkl");
}

TEST_F(MouseTest, DragSelectsFromThePressToTheMouse) {
    SetMarkup(*Memo, u"|abcdef\nghijkl");
    Hover(Edge(5, 1));
    Press(Edge(5, 1));
    Drag(Edge(3, 1));
    Drag(Edge(2, 0));
    Release(Edge(2, 0));
    // The fixed end stays at the press, column 5 of the second line, and the caret follows the
    // mouse upwards, so the selection runs backwards.
    EXPECT_EQ(Utf8(Markup(*Memo)), "ab|cdef\nghijk^l");
}

TEST_F(MouseTest, DoubleClickSelectsAWordAndDraggingGoesWordByWord) {
    SetMarkup(*Memo, u"|foo bar baz qux");
    DoubleClick(Edge(5, 0));
    EXPECT_EQ(Memo->SelText(), u"bar");
    // Column 9 is inside "baz", at offsets 8 to 11, and the whole word is taken although the mouse
    // is only one character into it.
    Drag(Edge(9, 0));
    EXPECT_EQ(Memo->SelText(), u"bar baz");
    // Back inside the first word: never less than that word.
    Drag(Edge(5, 0));
    EXPECT_NE(Memo->SelText().find(u"bar"), String::npos);
    Release(Edge(5, 0));
    // Drops the selection left by the first half. A press on selected text would start dragging
    // that text instead of selecting a word.
    Memo->SetSelStart(0);
    DoubleClick(Edge(9, 0));
    Drag(Edge(1, 0));
    // Dragging left keeps the word of the double click whole as well: the selection reaches from
    // the start of "foo" to the end of "baz".
    EXPECT_EQ(Memo->SelText(), u"foo bar baz");
    Release(Edge(1, 0));
}

TEST_F(MouseTest, MarginClickSelectsWholeLines) {
    SetMarkup(*Memo, u"|abc\ndef\nghi");
    // One pixel from the left edge, which is in the margin and not over the text.
    const int X = 1;
    const int LH = Memo->LineHeightRT();
    Hover(QPoint(X, LH + LH / 2));
    Press(QPoint(X, LH + LH / 2));
    EXPECT_EQ(Memo->SelText(), u"def\r\n");
    Drag(QPoint(X, 2 * LH + LH / 2));
    EXPECT_EQ(Memo->SelText(), u"def\r\nghi");
    Release(QPoint(X, 2 * LH + LH / 2));
    // The last line has no break to take.
    Hover(QPoint(X, 2 * LH + LH / 2));
    Press(QPoint(X, 2 * LH + LH / 2));
    Release(QPoint(X, 2 * LH + LH / 2));
    EXPECT_EQ(Memo->SelText(), u"ghi");
}

TEST_F(MouseTest, MarginHoverShowsTheRightArrow) {
    SetMarkup(*Memo, u"|abc\ndef");
    Hover(QPoint(1, 5));
    EXPECT_EQ(Memo->Perform(WM_SETCURSOR, WPARAM(Memo->Handle()), HTCLIENT), 1);
    Hover(Edge(2, 0));
    // Over the text the answer depends on the control's own cursor: the message counts as handled
    // exactly when that cursor isn't crDefault. The comparison holds whichever of the two applies.
    EXPECT_EQ(Memo->Perform(WM_SETCURSOR, WPARAM(Memo->Handle()), HTCLIENT) == 1,
              Memo->Cursor() != crDefault);
}

TEST_F(MouseTest, AltDragMakesAColumnBlock) {
    TKestoMemoOptions O = Memo->Options();
    O.Include(ksoBlockSelection);
    Memo->SetOptions(O);
    SetMarkup(*Memo, u"|abcdefgh\nijklmnop\nqrstuvwx");
    Hover(Edge(1, 0));
    Press(Edge(1, 0), Qt::AltModifier);
    Drag(Edge(4, 2), Qt::AltModifier);
    Release(Edge(4, 2), Qt::AltModifier);
    ASSERT_TRUE(Memo->ColumnBlockSelection());
    const TRect R = Memo->ColumnBlockXY();
    EXPECT_EQ(R.Left, 1);
    EXPECT_EQ(R.Right, 4);
    EXPECT_EQ(R.Top, 0);
    EXPECT_EQ(R.Bottom, 2);
    EXPECT_EQ(Memo->SelText(), u"bcd\r\njkl\r\nrst");
}

TEST_F(MouseTest, SelectBlockSelectsColumnsOfParagraphs) {
    Memo->SetText(u"abcdefgh\r\nijklmnop\r\nqrstuvwx\r\n0123456789");
    Memo->SelectBlock(2, 0, 5, 3);
    ASSERT_TRUE(Memo->ColumnBlockSelection());
    EXPECT_EQ(Memo->SelText(), u"cde\r\nklm\r\nstu\r\n234");
    // The caret is at the corner named last, five characters into the fourth paragraph.
    EXPECT_EQ(Memo->SelStart(), Memo->PargrphOffset(3) + 5);
}

struct DropCase {
    const char* Name;
    // Sent with the drag and the release but not with the press; Control turns the move into a
    // copy.
    Qt::KeyboardModifiers Mods;
    // Counted in the text before the move. Dropping at 8 lies 8 - 5 = 3 characters into what is
    // left, " world", which gives " wo", "hello", "rld".
    int DropCol;
    const char* After;
};

class DropTest : public MouseTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, DraggedSelectionMovesOrCopiesAsOneUndoStep) {
    SetMarkup(*Memo, u"|hello world");
    Memo->SetSelLength(5);
    const QPoint From = Edge(2, 0), To = Edge(GetParam().DropCol, 0);
    Hover(From);
    Press(From);
    // A press inside the selection must start a drag and leave the selection alone; without that
    // the rest of the test would mean nothing.
    ASSERT_TRUE(Memo->DraggingSelection());
    Drag(To, GetParam().Mods);
    Release(To, GetParam().Mods);
    EXPECT_FALSE(Memo->DraggingSelection());
    EXPECT_EQ(Utf8(Markup(*Memo)), GetParam().After);
    // The drop inside the selection changes no text, so there is nothing to undo. A move both
    // removes and inserts, and one Undo must take back both.
    if (Memo->Text() != u"hello world") {
        Memo->Undo();
        EXPECT_EQ(Memo->Text(), u"hello world");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    ::testing::Values(DropCase{"MoveToEnd", Qt::NoModifier, 11, " world^hello|"},
                      DropCase{"CopyToEnd", Qt::ControlModifier, 11, "hello world^hello|"},
                      DropCase{"MoveIntoMiddle", Qt::NoModifier, 8, " wo^hello|rld"},
                      DropCase{"DropInsideOnlyMovesCaret", Qt::NoModifier, 3, "hel|lo world"}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(MouseTest, EscapeCancelsADrag) {
    SetMarkup(*Memo, u"^hello| world");
    Hover(Edge(2, 0));
    Press(Edge(2, 0));
    Drag(Edge(9, 0));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Memo->DraggingSelection());
    // The button comes up after the cancel, over another place, and must not drop the text there.
    Release(Edge(9, 0));
    EXPECT_EQ(Memo->Text(), u"hello world");
}

TEST_F(MouseTest, HoverOverTheSelectionShowsTheArrow) {
    SetMarkup(*Memo, u"^hello| world");
    const TCursor Own = Memo->Cursor();
    Hover(Edge(2, 0));
    EXPECT_EQ(Memo->Cursor(), crArrow);
    Hover(Edge(8, 0));
    EXPECT_EQ(Memo->Cursor(), Own);
}

TEST_F(MouseTest, HoverOverAnAttributeShowsItsCursor) {
    Memo->SetText(u"see link here");
    // Offsets 4 to 8 cover "link", so column 5 is on the attribute and column 10, in "here", is
    // off it.
    Memo->SetDynStyle(4, 8, {kfsUnderline}, false, 3, crHandPoint, clNone, clNone, false);
    const TCursor Own = Memo->Cursor();
    Hover(Edge(5, 0));
    EXPECT_EQ(Memo->Cursor(), crHandPoint);
    Hover(Edge(10, 0));
    EXPECT_EQ(Memo->Cursor(), Own);
}

TEST_F(MouseTest, DisplayOnlyPressMovesNeitherCaretNorSelection) {
    SetMarkup(*Memo, u"a^bc|def");
    Memo->SetDisplayOnly(true);
    // Tries a click outside the selection first, then a press inside it with a drag; neither may
    // change the state.
    Click(Edge(5, 0));
    Hover(Edge(1, 0));
    Press(Edge(1, 0));
    Drag(Edge(6, 0));
    Release(Edge(6, 0));
    EXPECT_EQ(Utf8(Markup(*Memo)), "a^bc|def");
}

TEST_F(MouseTest, AutomaticScrollingRunsWhileHeldOutsideAndStopsOnRelease) {
    String T;
    for (int i = 0; i < 200; ++i) T += u"line " + IntToStr(i) + u"\r\n";
    Memo->SetText(T);
    Memo->SetSelStart(0);
    Memo->SetTopOrigin(100 * Memo->LineHeightRT());
    // Hides the fixture's widget of the same name for the rest of this test.
    const int Top = Memo->TopOrigin();
    Hover(Edge(2, 101));
    Press(Edge(2, 101));
    Drag(QPoint(20, -10));
    EXPECT_EQ(Memo->MouseScroll(), msUp);
    // No further mouse event is sent, so the two lines of scrolling must come from the control
    // itself while the loop runs.
    ASSERT_TRUE(RunUntil([&] { return Memo->TopOrigin() <= Top - 2 * Memo->LineHeightRT(); }));
    // The selection grows with the scrolling.
    EXPECT_LT(Memo->SelStart(), Memo->PargrphOffset(100));
    Release(QPoint(20, -10));
    EXPECT_EQ(Memo->MouseScroll(), msNoScroll);
    const int Stopped = Memo->TopOrigin();
    // The condition is never true, so this just runs the loop for 600 ms, in which scrolling that
    // had not stopped would show.
    RunUntil([] { return false; }, 600);
    EXPECT_EQ(Memo->TopOrigin(), Stopped);
}

TEST_F(MouseTest, ScrollDirectionAndRateAtTheEdges) {
    String T;
    for (int i = 0; i < 200; ++i) T += u"line " + IntToStr(i) + u"\r\n";
    Memo->SetText(T);
    Memo->SetSelStart(0);
    Hover(Edge(2, 1));
    Press(Edge(2, 1));
    // One pixel below the window still scrolls.
    Drag(QPoint(20, Memo->ClientHeight() + 1));
    EXPECT_EQ(Memo->MouseScroll(), msDown);
    // Coming back inside stops the scrolling even though the button is still down.
    Drag(QPoint(20, 20));
    EXPECT_EQ(Memo->MouseScroll(), msNoScroll);
    Release(QPoint(20, 20));
    // The wait shrinks as the argument grows, down to none at 10.
    EXPECT_EQ(TKestoMemo::AutoScrollWait(1), 400u);
    EXPECT_EQ(TKestoMemo::AutoScrollWait(3), 200u);
    EXPECT_EQ(TKestoMemo::AutoScrollWait(7), 30u);
    EXPECT_EQ(TKestoMemo::AutoScrollWait(10), 0u);
    // A dragged selection held far outside does not scroll.
    Memo->SetSelStart(0);
    Memo->SetSelLength(4);
    Hover(Edge(1, 0));
    Press(Edge(1, 0));
    ASSERT_TRUE(Memo->DraggingSelection());
    Drag(QPoint(20, -10));
    EXPECT_EQ(Memo->MouseScroll(), msUp);
    // Farther out the drag leaves for other windows, and the scrolling stops.
    bool Left = false;
    // Takes the place of the real drag loop, which would wait for a user. It checks that scrolling
    // has stopped by the time the drag starts, and answers that the drop was refused.
    qt::SetDragRunner([&](QMimeData*, int) {
        Left = true;
        EXPECT_EQ(Memo->MouseScroll(), msNoScroll);
        return int(Qt::IgnoreAction);
    });
    Drag(QPoint(20, -30));
    // The runner refers to locals of this test, so it has to be removed before they go out of
    // scope.
    qt::SetDragRunner(nullptr);
    EXPECT_TRUE(Left);
    EXPECT_EQ(Memo->MouseScroll(), msNoScroll);
    EXPECT_FALSE(Memo->DraggingSelection());
    // A refused drop leaves the four selected characters selected.
    EXPECT_EQ(Memo->SelLength(), 4);
}

TEST_F(MouseTest, RightClickOnAnAttributeReportsItsContext) {
    Memo->SetText(u"see keyword here");
    Memo->SetDynStyle(4, 11, {kfsBold}, false, 7, 0, clNone, clNone, false);
    // Start values that differ from the expected ones, so a handler that isn't called makes the
    // checks fail.
    int32_t Context = 0, From = -1, To = -1;
    Memo->OnContext = [&](TObject*, int32_t C, int32_t A, int32_t B) {
        Context = C;
        From = A;
        To = B;
    };
    const QPoint P = Edge(6, 0);
    Hover(P);
    Mouse(QEvent::MouseButtonPress, P, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, P, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Context, 7);
    EXPECT_EQ(Memo->LastContext, 7);
    // Checks the reported range through the text it covers, offsets 4 to 11.
    EXPECT_EQ(Memo->GetTextPart(From, To), u"keyword");
}

TEST_F(MouseTest, ShiftWheelAndTheHorizontalWheelScrollSideways) {
    String T;
    // Lines wider than the control, and more of them than fit its height, so that both directions
    // have room to scroll.
    for (int i = 0; i < 40; ++i) T += String(300, u'x') + u"\r\n";
    Memo->SetText(T);
    Memo->SetSelStart(0);
    // Qt gives the angle in eighths of a degree, so 120 is one notch of a common wheel.
    auto Wheel = [&](QPoint Angle, Qt::KeyboardModifiers M) {
        const QPoint P(50, 50);
        QWheelEvent E(QPointF(P), QPointF(Client->mapToGlobal(P)), QPoint(), Angle, Qt::NoButton, M,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(Client, &E);
    };
    Wheel(QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_GT(Memo->LeftOrigin(), 0);
    EXPECT_EQ(Memo->TopOrigin(), 0);
    const int AfterShift = Memo->LeftOrigin();
    Wheel(QPoint(-120, 0), Qt::NoModifier);
    EXPECT_GT(Memo->LeftOrigin(), AfterShift);
    EXPECT_EQ(Memo->TopOrigin(), 0);
    // Two notches went sideways and three come back, so the last one also checks that the origin
    // stops at 0.
    Wheel(QPoint(0, 120), Qt::ShiftModifier);
    Wheel(QPoint(0, 120), Qt::ShiftModifier);
    Wheel(QPoint(0, 120), Qt::ShiftModifier);
    EXPECT_EQ(Memo->LeftOrigin(), 0);
    // Without Shift the wheel still scrolls lines.
    Wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_GT(Memo->TopOrigin(), 0);
    EXPECT_EQ(Memo->LeftOrigin(), 0);
}

}  // namespace
}  // namespace kesto::keystest
