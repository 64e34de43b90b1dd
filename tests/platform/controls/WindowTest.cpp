// Scroll bars, WndProc interception, posted messages, timers, painting and the caret.
#include <QImage>
#include <QScreen>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <atomic>
#include <thread>

#include "ControlsTestSupport.h"
#include "platform/rtl/Threads.h"

namespace kesto::test {
namespace {

// The control starts with a vertical bar, so the tests can watch the client area grow and shrink
// as the bar goes and comes.
class ScrollBars : public ControlFixture {
protected:
    uint32_t ExtraStyle() const override { return WS_VSCROLL; }
    int32_t Extent() const { return GetSystemMetrics(SM_CXVSCROLL); }
    // The range starts at 0 and includes Max, so it spans Max + 1 units. A position is ignored
    // unless the caller also adds SIF_POS.
    TScrollInfo Range(int32_t Max, uint32_t Page, uint32_t Extra = 0) {
        TScrollInfo I;
        I.fMask = SIF_RANGE | SIF_PAGE | Extra;
        I.nMin = 0;
        I.nMax = Max;
        I.nPage = Page;
        return I;
    }
    // SB_VERT doubles as an index into the frame's scroll bars, which relies on the horizontal bar
    // being found before the vertical one.
    QScrollBar* VBar() { return Client->parentWidget()->findChildren<QScrollBar*>()[SB_VERT]; }
};

TEST_F(ScrollBars, ShowingTheBarNarrowsTheClientAreaBeforeTheCallReturns) {
    // Created with WS_VSCROLL, the bar shows its default range.
    ASSERT_TRUE(IsScrollBarVisible(Control->Handle(), SB_VERT));
    ASSERT_GT(Extent(), 0);
    EXPECT_EQ(Control->ClientWidth(), 200 - Extent());
    // Page larger than the range: nothing to scroll, the bar goes and the width comes back.
    SetScrollInfo(Control->Handle(), SB_VERT, Range(9, 10));
    EXPECT_FALSE(IsScrollBarVisible(Control->Handle(), SB_VERT));
    EXPECT_EQ(Control->ClientWidth(), 200);
    // No event loop has run since the call, so this WM_SIZE was sent from inside SetScrollInfo and
    // the control already knows its new width.
    ASSERT_EQ(Control->Count(WM_SIZE), 1);
    // Wraps the recorded LParam in a fresh message so that TWMSize can unpack the size from it.
    TMessage Size{WM_SIZE, 0, Control->Messages.back().LParam, 0};
    EXPECT_EQ(TWMSize(Size).Width(), 200);
    // Page equal to the span still scrolls by one.
    Control->Clear();
    // 0 to 10 is 11 units against a page of 10, so positions 0 and 1 exist and the bar is needed
    // again.
    SetScrollInfo(Control->Handle(), SB_VERT, Range(10, 10));
    EXPECT_TRUE(IsScrollBarVisible(Control->Handle(), SB_VERT));
    EXPECT_EQ(Control->ClientWidth(), 200 - Extent());
    EXPECT_EQ(Control->ClientHeight(), 100);
    EXPECT_EQ(Control->Count(WM_SIZE), 1);
    // Setting the same state again changes nothing and sends nothing.
    Control->Clear();
    SetScrollInfo(Control->Handle(), SB_VERT, Range(10, 10));
    EXPECT_EQ(Control->Count(WM_SIZE), 0);
}

TEST_F(ScrollBars, DisableNoScrollKeepsTheBar) {
    // Six units fit in a page of 50, which would normally remove the bar. The flag has it disabled
    // instead, so the client width does not change.
    SetScrollInfo(Control->Handle(), SB_VERT, Range(5, 50, SIF_DISABLENOSCROLL));
    EXPECT_TRUE(IsScrollBarVisible(Control->Handle(), SB_VERT));
    EXPECT_FALSE(VBar()->isEnabled());
    EXPECT_EQ(Control->ClientWidth(), 200 - Extent());
}

TEST_F(ScrollBars, PageAndPositionAreClampedAsOnThePlatform) {
    // 0 to 99 is 100 units, so a page of 500 is cut to 100. The highest position is then 99 - 100
    // + 1 = 0, and the requested 40 becomes 0.
    TScrollInfo I = Range(99, 500);
    I.fMask |= SIF_POS;
    I.nPos = 40;
    EXPECT_EQ(SetScrollInfo(Control->Handle(), SB_VERT, I), 0);
    TScrollInfo Got;
    Got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(Control->Handle(), SB_VERT, Got));
    EXPECT_EQ(Got.nPage, 100u);
    EXPECT_EQ(Got.nPos, 0);
    I = Range(99, 10);
    I.fMask |= SIF_POS;
    I.nPos = 1000;
    // With a page of 10 the highest position is 99 - 10 + 1 = 90. The call returns the position
    // after clamping, not the 1000 asked for.
    EXPECT_EQ(SetScrollInfo(Control->Handle(), SB_VERT, I), 90);
    // SetScrollPos returns the previous position, hence 90, while the new value -3 is clamped to
    // 0.
    EXPECT_EQ(SetScrollPos(Control->Handle(), SB_VERT, -3), 90);
    EXPECT_EQ(GetScrollPos(Control->Handle(), SB_VERT), 0);
}

TEST_F(ScrollBars, ShowScrollBarChangesTheClientAreaBothWays) {
    ShowScrollBar(Control->Handle(), SB_BOTH, true);
    EXPECT_EQ(Control->ClientWidth(), 200 - Extent());
    EXPECT_EQ(Control->ClientHeight(), 100 - GetSystemMetrics(SM_CYHSCROLL));
    ShowScrollBar(Control->Handle(), SB_BOTH, false);
    EXPECT_EQ(Control->ClientWidth(), 200);
    EXPECT_EQ(Control->ClientHeight(), 100);
}

TEST_F(ScrollBars, UserActionsBecomeScrollMessagesAndTheBarWaitsForTheControl) {
    TScrollInfo I = Range(100, 10);
    I.fMask |= SIF_POS;
    I.nPos = 20;
    SetScrollInfo(Control->Handle(), SB_VERT, I);
    Control->Clear();
    // These are the actions Qt raises for arrow clicks, page clicks and jumps to the end. Each one
    // must reach the control as a WM_VSCROLL with the matching code.
    VBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    VBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    VBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    std::vector<uint16_t> Codes;
    for (const auto& M : Control->Messages)
        if (M.Msg == WM_VSCROLL) Codes.push_back(LOWORD(M.WParam));
    EXPECT_EQ(Codes, (std::vector<uint16_t>{SB_LINEDOWN, SB_PAGEUP, SB_BOTTOM}));
    // Nobody answered, so the bar stays where the control put it.
    EXPECT_EQ(VBar()->value(), 20);
    // The messages are requests: the control decides on the position, and Qt's own movement of the
    // slider must not stick.
    EXPECT_EQ(GetScrollPos(Control->Handle(), SB_VERT), 20);
}

TEST_F(ScrollBars, TheControlMovesTheBarAndDraggingTheThumbIsReported) {
    TScrollInfo I = Range(100, 10);
    I.fMask |= SIF_POS;
    I.nPos = 20;
    SetScrollInfo(Control->Handle(), SB_VERT, I);
    HWND H = Control->Handle();
    // Plays the part of a control that answers: a line down moves the bar by 5, from 20 to 25. The
    // other codes get no answer.
    Control->Before = [H](TMessage& M) {
        if (M.Msg == WM_VSCROLL && LOWORD(M.WParam) == SB_LINEDOWN) SetScrollPos(H, SB_VERT, GetScrollPos(H, SB_VERT) + 5);
    };
    VBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(VBar()->value(), 25);
    // From here on the control is silent again, so the drag can be reported without the position
    // changing.
    Control->Before = nullptr;
    Control->Clear();
    // Drag the thumb with the mouse.
    QScrollBar* B = VBar();
    // The option is filled by hand because QScrollBar's own initStyleOption is protected. It must
    // mirror the bar's present state, or the thumb rectangle would be off.
    QStyleOptionSlider Opt;
    Opt.initFrom(B);
    Opt.orientation = Qt::Vertical;
    Opt.minimum = B->minimum();
    Opt.maximum = B->maximum();
    Opt.sliderPosition = B->sliderPosition();
    Opt.sliderValue = B->value();
    Opt.pageStep = B->pageStep();
    Opt.singleStep = B->singleStep();
    const QRect Thumb = B->style()->subControlRect(QStyle::CC_ScrollBar, &Opt, QStyle::SC_ScrollBarSlider, B);
    ASSERT_FALSE(Thumb.isEmpty());
    const QPoint From = Thumb.center();
    // A move of 15 pixels down the bar, far enough for the tracked position to pass 25.
    const QPoint To = From + QPoint(0, 15);
    auto Send = [&](QEvent::Type T, QPoint P, Qt::MouseButton Btn, Qt::MouseButtons Bs) {
        QMouseEvent E(T, QPointF(P), QPointF(B->mapToGlobal(P)), Btn, Bs, Qt::NoModifier);
        QApplication::sendEvent(B, &E);
    };
    Send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    // A move has no button that caused it, so the button argument is empty while the held buttons
    // still name the left one.
    Send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
    std::vector<uint16_t> Codes;
    int Track = -1;
    for (const auto& M : Control->Messages) {
        if (M.Msg != WM_VSCROLL) continue;
        // Runs of the same code are folded into one, so the expected list does not depend on how
        // many tracking messages a drag makes.
        if (Codes.empty() || Codes.back() != LOWORD(M.WParam)) Codes.push_back(LOWORD(M.WParam));
        // The high word carries the position under the thumb; the last one reported is kept.
        if (LOWORD(M.WParam) == SB_THUMBTRACK) Track = HIWORD(M.WParam);
    }
    // Tracking comes while the button is down, then the final position and the end of scrolling
    // follow on release.
    EXPECT_EQ(Codes, (std::vector<uint16_t>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_GT(Track, 25);
    // Nobody moved the position: the bar returns to it.
    EXPECT_EQ(VBar()->value(), 25);
}

TEST_F(ScrollBars, BordersAreNonClient) {
    HWND Before = Control->Handle();
    Control->SetBorderStyle(bsSingle);  // a sunken edge
    // The sunken edge takes 2 pixels on each side, 4 in each direction, and the bar's width comes
    // off as well.
    EXPECT_EQ(Control->ClientWidth(), 200 - 4 - Extent());
    EXPECT_EQ(Control->ClientHeight(), 100 - 4);
    EXPECT_EQ(Control->Count(WM_SIZE), 1);
    Control->SetCtl3D(false);  // a plain line
    // A plain line takes 1 pixel on each side, so 2 in all.
    EXPECT_EQ(Control->ClientHeight(), 100 - 2);
    // Changing the border must not re-create the window: a handle kept elsewhere stays valid.
    EXPECT_EQ(Control->Handle(), Before);
    // Re-creating the window keeps the frame and starts the bars afresh.
    Control->RecreateWnd();
    EXPECT_NE(Control->Handle(), nullptr);
    EXPECT_EQ(Control->ClientHeight(), 100 - 2);
    EXPECT_TRUE(IsScrollBarVisible(Control->Handle(), SB_VERT));
}

TEST_F(ScrollBars, ScrollWindowInvalidatesWhatItUncovers) {
    // Paints what is still pending from creation, so that the update area below comes from the
    // scroll alone.
    Application->ProcessMessages();
    TRect Update;
    const int32_t W = Control->ClientWidth();
    // Moving the content down by 10 uncovers the top 10 rows over the full width. SIMPLEREGION
    // says that the area is a single rectangle.
    EXPECT_EQ(ScrollWindowEx(Control->Handle(), 0, 10, nullptr, nullptr, &Update, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(Update, (TRect{0, 0, W, 10}));
    TRect Pending;
    EXPECT_TRUE(GetUpdateRect(Control->Handle(), Pending));
    EXPECT_EQ(Pending, Update);
    // The paint clears the update area, so the next scroll starts from nothing pending.
    Application->ProcessMessages();
    EXPECT_FALSE(GetUpdateRect(Control->Handle(), Pending));
    // Moving left by 20 uncovers a strip of 20 columns at the right edge, over the full height.
    ScrollWindowEx(Control->Handle(), -20, 0, nullptr, nullptr, &Update, SW_INVALIDATE);
    EXPECT_EQ(Update, (TRect{W - 20, 0, W, Control->ClientHeight()}));
}

TEST_F(ScrollBars, MessagesSentFromAnotherThreadAreHandledOnTheWindowsThread) {
    LRESULT Answer = 0;
    HWND H = Control->Handle();
    const int Before = Control->Count(WM_GETDLGCODE);
    // SendMessage blocks the worker until this thread has handled the message. Joining before the
    // loop below would leave both threads waiting for each other.
    std::thread Worker([&] { Answer = SendMessage(H, WM_GETDLGCODE, 0, 0); });
    // The control's recorder runs on this thread only, so the count can be read here.
    while (Control->Count(WM_GETDLGCODE) == Before) Application->HandleMessage();
    // The join also orders the worker's write to Answer before the read that follows.
    Worker.join();
    EXPECT_EQ(Answer, Control->DlgCode);
}

// ---- WndProc sees everything first -----------------------------------------------------

class Interception : public ControlFixture {};

TEST_F(Interception, OverriddenWndProcCanSwallowOrAnswer) {
    // A listed message is still recorded, but it is answered with SwallowResult and does not go on
    // to the inherited handling.
    Control->Swallow = {WM_CHAR};
    QKeyEvent Down(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
    QApplication::sendEvent(Client, &Down);
    EXPECT_EQ(Control->Count(WM_CHAR), 1);  // seen ...
    // 75 is the key code of K. The key-down half ran its handler, and no KeyPress entry follows
    // because WM_CHAR was swallowed.
    EXPECT_EQ(Control->Calls, (std::vector<std::string>{"KeyDown 75 0"}));  // ... but never handled
    Control->Swallow = {WM_GETDLGCODE};
    // The control is asked through WM_GETDLGCODE whether it wants Tab. Answering yes here makes
    // the key arrive as character 9 instead of moving the focus.
    Control->SwallowResult = DLGC_WANTTAB;
    QKeyEvent Tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(Client, &Tab);
    EXPECT_EQ(Control->Calls.back(), "KeyPress 9");
    EXPECT_EQ(Control->Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTTAB);
}

TEST_F(Interception, EveryProducedMessageGoesThroughWndProcInOrder) {
    // The control must lose the focus first, or SetFocus would have nothing to change and
    // WM_SETFOCUS would not be sent.
    Client->clearFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(Control->Focused());
    Control->Clear();
    Control->SetFocus();
    // Focus may need several rounds of events to arrive. The limit turns a focus that does not
    // come into a failed check instead of a hang.
    for (int i = 0; i < 100 && !Control->Focused(); ++i) Application->ProcessMessages();
    QKeyEvent Down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(Client, &Down);
    Control->Repaint();
    // The new size differs from the old one, so a WM_SIZE has to follow the paint.
    Control->SetBounds(0, 0, 150, 80);
    const auto N = Control->Numbers();
    // Gives the index of the first occurrence, or N.size() for a message that was not recorded;
    // hence the explicit bound on WM_SETFOCUS.
    auto Pos = [&](uint32_t Msg) { return std::find(N.begin(), N.end(), Msg) - N.begin(); };
    ASSERT_LT(Pos(WM_SETFOCUS), static_cast<long>(N.size()));
    EXPECT_LT(Pos(WM_SETFOCUS), Pos(WM_KEYDOWN));
    EXPECT_LT(Pos(WM_KEYDOWN), Pos(WM_CHAR));
    EXPECT_LT(Pos(WM_CHAR), Pos(WM_PAINT));
    EXPECT_LT(Pos(WM_PAINT), Pos(WM_ERASEBKGND));  // the erase comes from inside the paint
    EXPECT_LT(Pos(WM_ERASEBKGND), Pos(WM_SIZE));
    EXPECT_TRUE(Control->Focused());
}

TEST_F(Interception, PostedMessagesWaitForTheEventLoopSentOnesDoNot) {
    const uint32_t Mine = WM_USER + 1;
    // Posting just queues the message, so the count is still 0 on the next line. Sending runs
    // WndProc before it returns.
    EXPECT_TRUE(PostMessage(Control->Handle(), Mine, 7, 8));
    EXPECT_EQ(Control->Count(Mine), 0);
    EXPECT_EQ(SendMessage(Control->Handle(), Mine + 1, 0, 0), 0);
    EXPECT_EQ(Control->Count(Mine + 1), 1);
    Application->ProcessMessages();
    ASSERT_EQ(Control->Count(Mine), 1);
    EXPECT_EQ(Control->Messages.back().WParam, 7u);
    // A message posted to a window that goes away is dropped.
    PostMessage(Control->Handle(), Mine, 0, 0);
    // The message is still queued when the window goes. The count stays at 1, the one delivered
    // earlier.
    Control->DestroyHandle();
    Application->ProcessMessages();
    EXPECT_EQ(Control->Count(Mine), 1);
}

TEST_F(Interception, AnyThreadMayPost) {
    HWND H = Control->Handle();
    std::thread Worker([H] {
        // The loop index travels in WParam as a sequence number, which the check at the end
        // compares.
        for (int i = 0; i < 100; ++i) PostMessage(H, WM_USER + 3, i, 0);
    });
    // The worker is joined before any message is processed, so the whole batch is already waiting
    // and one call must deliver all 100.
    Worker.join();
    Application->ProcessMessages();
    ASSERT_EQ(Control->Count(WM_USER + 3), 100);
    WPARAM Expected = 0;
    for (const auto& M : Control->Messages) {
        if (M.Msg == WM_USER + 3) {
            EXPECT_EQ(M.WParam, Expected++);  // in the order posted
        }
    }
}

TEST_F(Interception, TimersDeliverWmTimerUntilKilled) {
    ASSERT_EQ(SetTimer(Control->Handle(), 42, 10), 42u);
    // Waits for two ticks of a 10 ms timer. Ticks are delivered by ProcessMessages, and the bound
    // of 5000 rounds of at least 2 ms leaves room for a slow machine.
    for (int i = 0; i < 5000 && Control->Count(WM_TIMER) < 2; ++i) {
        Application->ProcessMessages();
        Sleep(2);
    }
    ASSERT_GE(Control->Count(WM_TIMER), 2);
    EXPECT_EQ(Control->Messages.back().WParam, 42u);
    EXPECT_TRUE(KillTimer(Control->Handle(), 42));
    // The second call finds no such timer and says so.
    EXPECT_FALSE(KillTimer(Control->Handle(), 42));
    const int Before = Control->Count(WM_TIMER);
    // Three periods pass, so a timer still running, or a tick left in the queue, would show up in
    // the count.
    Sleep(30);
    Application->ProcessMessages();
    EXPECT_EQ(Control->Count(WM_TIMER), Before);
}

// Deletes itself while handling a key, touching nothing of itself afterwards.
class TSelfDeleting : public TRecorder {
public:
    using TRecorder::TRecorder;
    bool* Gone = nullptr;
    void WndProc(TMessage& M) override {
        if (M.Msg == WM_KEYDOWN) {
            // The pointer is copied to a local because the member dies with the object. After the
            // delete, just this local may be used.
            bool* G = Gone;
            delete this;
            *G = true;
            return;
        }
        TRecorder::WndProc(M);
    }
};

TEST(Deletion, ControlDeletedInsideItsOwnMessageStopsTheRest) {
    Application->Initialize();
    QWidget Top;
    // There is no delete at the end of the test, because the control frees itself in WndProc.
    auto* C = new TSelfDeleting(nullptr);
    bool Gone = false;
    C->Gone = &Gone;
    qt::SetParentWidget(C, &Top);
    QWidget* Client = qt::ClientWidget(C);
    // QPointer turns null when its widget is destroyed, so the test can tell when that happens
    // without touching a dead object.
    QPointer<QWidget> Frame = qt::ControlWidget(C);
    Top.show();
    QKeyEvent Down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(Client, &Down);  // no WM_CHAR reaches the deleted control
    EXPECT_TRUE(Gone);
    // Qt is still inside this widget's event when the control dies, so the widget's own
    // destruction is put off until the event loop runs.
    EXPECT_FALSE(Frame.isNull());  // the window goes once the event is over
    Application->ProcessMessages();
    EXPECT_TRUE(Frame.isNull());
}

TEST_F(Interception, HandlerExceptionsComeBackFromProcessMessages) {
    Control->OnKeyDown = [](TObject*, uint16_t&, TShiftState) { throw EInvalidOperation(u"boom"); };
    QKeyEvent Down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // Qt does not let exceptions pass through its event delivery, so sendEvent returns normally
    // and the error is held for ProcessMessages.
    QApplication::sendEvent(Client, &Down);
    EXPECT_THROW(Application->ProcessMessages(), EInvalidOperation);
    // The error is handed over once: a second call has nothing left to throw.
    EXPECT_NO_THROW(Application->ProcessMessages());
}

TEST_F(Interception, ErrorsOfMessagesSentByOurOwnCallsReachTheCaller) {
    Control->Before = [](TMessage& M) {
        if (M.Msg == WM_SIZE) throw EInvalidOperation(u"size");
    };
    // Showing the bar changes the client width and so sends WM_SIZE from inside the call. The
    // error belongs to this caller and must not wait for the event loop.
    EXPECT_THROW(ShowScrollBar(Control->Handle(), SB_VERT, true), EInvalidOperation);
    Control->Before = nullptr;
    // Shows that the error was not also kept for later, which would report it twice.
    EXPECT_NO_THROW(Application->ProcessMessages());
}

TEST_F(Interception, WindowTextTravelsByMessages) {
    Control->SetText(u"hello");
    EXPECT_EQ(Control->Text(), u"hello");
    EXPECT_EQ(Control->Count(WM_SETTEXT), 1);
    EXPECT_EQ(Control->Count(CM_TEXTCHANGED), 1);
    Char Buf[3];
    // The size in WParam counts the terminator, so room for 3 gives two characters and a zero. The
    // result is the number of characters without the zero.
    EXPECT_EQ(Control->Perform(WM_GETTEXT, 3, reinterpret_cast<LPARAM>(Buf)), 2);
    EXPECT_EQ(String(Buf), u"he");
}

TEST_F(Interception, PrivateNotificationsHaveTheirOwnRange) {
    for (uint32_t M : {CM_FONTCHANGED, CM_COLORCHANGED, CM_TEXTCHANGED, CM_MOUSEENTER, CM_MOUSELEAVE, CM_ENABLEDCHANGED,
                       CM_SHOWINGCHANGED, CM_WANTSPECIALKEY}) {
        EXPECT_GE(M, 0xB000u);
        EXPECT_NE(M, WM_USER + 1);
    }
    Control->Font()->SetHeight(-20);
    Control->SetColor(clRed);
    Control->SetEnabled(false);
    EXPECT_EQ(Control->Count(CM_FONTCHANGED), 1);
    EXPECT_EQ(Control->Count(CM_COLORCHANGED), 1);
    EXPECT_EQ(Control->Count(CM_ENABLEDCHANGED), 1);
    // Setting a font property of its own stops the control from following its parent's font.
    EXPECT_FALSE(Control->ParentFont());
    // The enabled state must reach the Qt widget as well, since Qt decides from it which input to
    // deliver.
    EXPECT_FALSE(qt::ClientWidget(Control)->isEnabled());
}

// ---- Painting and the caret ---------------------------------------------------------------

class PaintingControl : public TRecorder {
public:
    using TRecorder::TRecorder;
    int Paints = 0;

protected:
    // Fills the client area with black, so an inverted caret shows as white and can be told apart
    // by a single pixel.
    void Paint() override {
        ++Paints;
        Canvas()->Brush()->SetColor(clBlack);
        Canvas()->FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
    }
};

TEST(Painting, CanvasPaintsAndCaretIsDrawnInverted) {
    Application->Initialize();
    QWidget Top;
    Top.resize(300, 200);
    auto* C = new PaintingControl(nullptr);
    qt::SetParentWidget(C, &Top);
    // The caret calls below need a window handle, so the window is made before the form is shown.
    C->HandleNeeded();
    Top.show();
    Application->ProcessMessages();
    C->Repaint();
    EXPECT_GE(C->Paints, 1);
    // Placed at (5, 5), a caret of 2 by 10 covers columns 5 to 6 and rows 5 to 14.
    ASSERT_TRUE(CreateCaret(C->Handle(), 2, 10));
    ASSERT_TRUE(SetCaretPos(5, 5));
    EXPECT_FALSE(IsCaretDrawn());  // a new caret is hidden until shown
    ShowCaret(C->Handle());
    EXPECT_TRUE(IsCaretDrawn());
    const QImage Img = qt::ClientWidget(C)->grab().toImage();
    EXPECT_EQ(QColor(Img.pixel(1, 1)), QColor(Qt::black));
    EXPECT_EQ(QColor(Img.pixel(5, 5)), QColor(Qt::white));  // black inverted
    // The last pixel inside the caret; the check on column 7 is the first one outside it.
    EXPECT_EQ(QColor(Img.pixel(6, 14)), QColor(Qt::white));
    EXPECT_EQ(QColor(Img.pixel(7, 5)), QColor(Qt::black));
    // A null window stands for whichever window has the caret.
    HideCaret(nullptr);
    EXPECT_FALSE(IsCaretDrawn());
    const QImage Hidden = qt::ClientWidget(C)->grab().toImage();
    EXPECT_EQ(QColor(Hidden.pixel(5, 5)), QColor(Qt::black));
    // Scrolling does not move the caret.
    ShowCaret(nullptr);
    // The content moves by 20 rows while the caret's position stays put: a control that scrolls
    // must place the caret again itself.
    ScrollWindow(C->Handle(), 0, 20, nullptr, nullptr);
    TPoint P;
    GetCaretPos(P);
    EXPECT_EQ(P, (TPoint{5, 5}));
    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(GetCaretWindow(), nullptr);
    // C goes while Top is still alive; otherwise Top would take the child widgets with it first.
    delete C;
}

TEST(Painting, CaretBlinksAndMovesWithoutRepaintingTheControl) {
    Application->Initialize();
    QWidget Top;
    Top.resize(300, 200);
    auto* C = new PaintingControl(nullptr);
    qt::SetParentWidget(C, &Top);
    C->HandleNeeded();
    Top.show();
    Application->ProcessMessages();
    QWidget* W = qt::ClientWidget(C);
    // The window's own pixels, as the screen shows them.
    auto Pixel = [&](int X, int Y) {
        // Reads the pixels already in the window. A widget grab would render the control again and
        // so disturb the paint count this test depends on.
        const QPoint At = W->mapTo(&Top, QPoint(X, Y));
        return QColor(Top.screen()->grabWindow(Top.winId(), At.x(), At.y(), 1, 1).toImage().pixel(0, 0));
    };
    ASSERT_EQ(Pixel(5, 5), QColor(Qt::black));
    CreateCaret(C->Handle(), 2, 10);
    SetCaretPos(5, 5);
    ShowCaret(nullptr);
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(5, 5), QColor(Qt::white));
    // Taken after the caret has first appeared, so that moving, hiding and showing it are measured
    // against a settled count.
    const int Paints = C->Count(WM_PAINT);
    // The old place must get its own pixels back and the new place be inverted, both without a
    // WM_PAINT for the control.
    SetCaretPos(40, 20);
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(5, 5), QColor(Qt::black));
    EXPECT_EQ(Pixel(40, 20), QColor(Qt::white));
    HideCaret(nullptr);
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(40, 20), QColor(Qt::black));
    ShowCaret(nullptr);
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(40, 20), QColor(Qt::white));
    // The caret was moved, hidden and shown since the count was taken, and none of it made the
    // control paint.
    EXPECT_EQ(C->Count(WM_PAINT), Paints);
    // Painting over the caret keeps it drawn once, not twice.
    C->Invalidate();
    Application->ProcessMessages();
    EXPECT_GT(C->Count(WM_PAINT), Paints);
    // Inverting twice would give black again, so white proves that the caret was drawn an odd
    // number of times after the repaint.
    EXPECT_EQ(Pixel(40, 20), QColor(Qt::white));
    DestroyCaret();
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(40, 20), QColor(Qt::black));
    delete C;
}

// ---- Application ---------------------------------------------------------------------------

TEST(ApplicationLoop, SynchronizeRequestsAreServedByTheEventLoop) {
    Application->Initialize();
    const auto Main = std::this_thread::get_id();
    std::thread::id RanOn;
    bool Ran = false;  // written on the main thread only
    // Synchronize holds the worker until the main thread has run the inner function, so the
    // captured locals outlive their use.
    std::thread Worker([&] {
        TThread::Synchronize(nullptr, [&] {
            RanOn = std::this_thread::get_id();
            Ran = true;
        });
    });
    // HandleMessage sleeps until an event comes: the request itself must wake it.
    while (!Ran) Application->HandleMessage();
    // Joining before the loop would hang: the worker waits for this thread to serve its request.
    Worker.join();
    EXPECT_EQ(RanOn, Main);
}

TEST(ApplicationLoop, ScreenAndMouseSettings) {
    EXPECT_GT(Screen->PixelsPerInch(), 0);
    EXPECT_GT(Screen->Width(), 0);
    EXPECT_GE(Mouse->WheelScrollLines(), 1);
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // The screen cursor is carried by Qt's application-wide override cursor, which takes
    // precedence over the cursors of the widgets.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDrag);
    // Qt keeps override cursors on a stack. Two cursors were set but one return to the default
    // must leave none, so a later cursor may not pile up on the earlier one.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ApplicationLoop, ControlWithoutParentHasNoWindow) {
    TRecorder C(nullptr);
    EXPECT_FALSE(C.HandleAllocated());
    // A child window needs a parent to be created in, so asking for the handle throws instead of
    // making a top-level window.
    EXPECT_THROW(C.HandleNeeded(), EInvalidOperation);
    // Without a window there is no frame or bar to subtract, so the client width is the control's
    // full width.
    EXPECT_EQ(C.ClientWidth(), 200);
    EXPECT_EQ(C.Perform(WM_USER, 0, 0), 0);  // messages work without a window
    EXPECT_EQ(C.Count(WM_USER), 1);
}

}  // namespace
}  // namespace kesto::test
