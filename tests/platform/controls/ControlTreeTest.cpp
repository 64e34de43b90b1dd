// Parents and children, alignment, graphic controls, capture, cursors and the canvas.
#include <QMouseEvent>

#include "ControlsTestSupport.h"

namespace kesto::test {
namespace {

// A child without a window of its own, so its painting and mouse input have to come through the
// parent. It logs both calls and does not pass them to the base class.
class TBox : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    std::vector<std::string> Calls;
    TColor Fill = clRed;

protected:
    void Paint() override {
        Calls.push_back("Paint");
        Canvas()->Brush()->SetColor(Fill);
        // The canvas origin is the box's own corner, so the fill starts at 0,0 wherever the box
        // sits in its parent.
        Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    }
    void MouseDown(TMouseButton, TShiftState, int32_t X, int32_t Y) override {
        Calls.push_back("MouseDown " + std::to_string(X) + "," + std::to_string(Y));
    }
};

class ControlTree : public ControlFixture {
protected:
    // Delivers the event straight to the client widget. sendEvent returns only after the event is
    // handled, so the results can be checked on the next line. P may lie outside the widget.
    void Mouse(QEvent::Type T, QPoint P, Qt::MouseButton B, Qt::MouseButtons Bs) {
        QMouseEvent E(T, QPointF(P), QPointF(Client->mapToGlobal(P)), B, Bs, Qt::NoModifier);
        QApplication::sendEvent(Client, &E);
    }
};

TEST_F(ControlTree, AlignedChildrenShareTheClientArea) {
    auto* TopBar = new TRecorder(nullptr);
    TopBar->SetHeight(20);
    TopBar->SetAlign(alTop);
    // The bar keeps its height of 20 and takes the full width, leaving 20 to 100 of the parent's
    // height for the alClient child.
    TopBar->SetParent(Control);
    auto* Rest = new TRecorder(nullptr);
    Rest->SetAlign(alClient);
    Rest->SetParent(Control);
    EXPECT_EQ(TopBar->BoundsRect(), (TRect{0, 0, 200, 20}));
    EXPECT_EQ(Rest->BoundsRect(), (TRect{0, 20, 200, 100}));
    EXPECT_TRUE(TopBar->HandleAllocated());  // the parent has a window, so they get theirs
    Control->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(Rest->BoundsRect(), (TRect{0, 20, 300, 150}));
    EXPECT_EQ(Rest->ClientWidth(), 300);
    EXPECT_EQ(Control->ControlCount(), 2);
    // Deleting a child takes it out of the parent's list and lays out the others again, so the
    // remaining one moves up to the top.
    delete TopBar;
    EXPECT_EQ(Control->ControlCount(), 1);
    EXPECT_EQ(Rest->BoundsRect(), (TRect{0, 0, 300, 150}));
    // The rest goes with its parent.
}

TEST_F(ControlTree, ALayoutResizingTheWidgetResizesTheControl) {
    int Resized = 0;
    Control->OnResize = [&](TObject*) { ++Resized; };
    QWidget* Frame = qt::ControlWidget(Control);
    // The size is changed from the Qt side. Qt takes a width and height while BoundsRect holds
    // edges: 10 + 250 gives 260 and 20 + 120 gives 140.
    Frame->setGeometry(10, 20, 250, 120);
    EXPECT_EQ(Control->BoundsRect(), (TRect{10, 20, 260, 140}));
    EXPECT_EQ(Control->ClientWidth(), 250);
    ASSERT_EQ(Control->Count(WM_SIZE), 1);
    // Rebuilds a message from the recorded lParam so that TWMSize can unpack it. Using back()
    // relies on WM_SIZE being the last message the resize produced.
    TMessage M{WM_SIZE, 0, Control->Messages.back().LParam, 0};
    EXPECT_EQ(TWMSize(M).Width(), 250);
    EXPECT_EQ(TWMSize(M).Height(), 120);
    EXPECT_EQ(Resized, 1);
    Frame->move(0, 0);
    EXPECT_EQ(Control->Left(), 0);
    EXPECT_EQ(Control->Count(WM_SIZE), 1);  // moving alone changes no client size
}

TEST_F(ControlTree, ParentFontAndColorFollowTheParent) {
    auto* Child = new TRecorder(nullptr);
    Child->SetParent(Control);
    Control->Font()->SetName(u"Courier New");
    EXPECT_EQ(Child->Font()->Name(), u"Courier New");
    EXPECT_TRUE(Child->ParentFont());
    // Giving the child a font of its own ends the inheritance, so the parent's next change no
    // longer reaches it. Colour is followed separately and still does.
    Child->Font()->SetName(u"Arial");
    EXPECT_FALSE(Child->ParentFont());
    Control->Font()->SetName(u"Times New Roman");
    EXPECT_EQ(Child->Font()->Name(), u"Arial");
    Control->SetColor(clYellow);
    EXPECT_EQ(Child->Color(), clYellow);
    // A control cannot be its own parent, as that would make a cycle in the tree.
    EXPECT_THROW(Control->SetParent(Control), EInvalidOperation);
}

TEST_F(ControlTree, GraphicChildrenArePaintedAndGetTheMouse) {
    auto* Box = new TBox(nullptr);
    Box->SetBounds(50, 10, 20, 20);
    Box->SetParent(Control);
    Control->Repaint();
    EXPECT_EQ(Box->Calls, (std::vector<std::string>{"Paint"}));
    // grab() renders the widget again and so calls Paint once more, which is why the single Paint
    // is checked before it and the log is cleared after it.
    const QImage Img = Client->grab().toImage();
    // The box covers 50 to 70 across and 10 to 30 down, so 55,15 is inside it.
    EXPECT_EQ(QColor(Img.pixel(55, 15)), QColor(Qt::red));
    Box->Calls.clear();
    Mouse(QEvent::MouseButtonPress, QPoint(60, 15), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(60, 15), Qt::LeftButton, Qt::NoButton);
    // The position is relative to the box: 60 - 50 is 10 and 15 - 10 is 5.
    EXPECT_EQ(Box->Calls, (std::vector<std::string>{"MouseDown 10,5"}));
    EXPECT_EQ(Control->Count(WM_LBUTTONDOWN), 1);  // the parent's WndProc saw it first
    EXPECT_TRUE(Control->Calls.empty());            // but did not handle it
}

TEST_F(ControlTree, ButtonDownCapturesTheMouseAndReleaseFreesIt) {
    Mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(GetCapture(), Control->Handle());
    // While captured, the window does not ask for a cursor.
    const int Before = Control->Count(WM_SETCURSOR);
    // The control is 200 by 100, so this point is well outside; capture keeps the mouse with the
    // control all the same.
    Mouse(QEvent::MouseMove, QPoint(500, -20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Control->Count(WM_SETCURSOR), Before);
    Mouse(QEvent::MouseButtonRelease, QPoint(500, -20), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Control->Count(WM_CAPTURECHANGED), 1);
    EXPECT_TRUE(std::find(Control->Calls.begin(), Control->Calls.end(), "Click") == Control->Calls.end())
        << "released outside the client area: no click";
}

// Answer chooses who sets the cursor: the control itself, marking the message as handled, or the
// inherited handling, which uses the Cursor property.
class THandCursor : public TRecorder {
public:
    using TRecorder::TRecorder;
    bool Answer = false;

protected:
    void WMSetCursor(TMessage& M) override {
        if (Answer) {
            kesto::SetCursor(LoadCursor(crHandPoint));
            // A result of 1 says the cursor is already set, so the crIBeam property must not
            // replace the hand.
            M.Result = 1;
            return;
        }
        TRecorder::WMSetCursor(M);
    }
};

TEST_F(ControlTree, TheControlsCursorShowsUnlessItAnswersSetCursor) {
    auto* C = new THandCursor(nullptr);
    C->SetParent(Control);
    QWidget* W = qt::ClientWidget(C);
    // The fixture's mouse helper sends to the outer control's widget; this one sends to the
    // child's. No button is down, so there is no capture to suppress the cursor request.
    auto Move = [&](QPoint P) {
        QMouseEvent E(QEvent::MouseMove, QPointF(P), QPointF(W->mapToGlobal(P)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    };
    C->SetCursor(crIBeam);
    // The cursor is read from the widget only after a move, since moving is what makes the window
    // ask for it.
    Move(QPoint(10, 10));
    EXPECT_EQ(W->cursor().shape(), Qt::IBeamCursor);
    C->Answer = true;
    Move(QPoint(11, 10));
    EXPECT_EQ(W->cursor().shape(), Qt::PointingHandCursor);
    C->Answer = false;
    C->SetCursor(crDefault);
    Move(QPoint(12, 10));
    EXPECT_EQ(W->cursor().shape(), Qt::ArrowCursor);  // the parent has no cursor either
}

TEST_F(ControlTree, CanvasMeasuresOutsidePainting) {
    Control->Font()->SetName(u"Courier New");
    Control->Font()->SetHeight(-13);
    TCanvas* C = Control->Canvas();
    C->Font()->Assign(Control->Font());
    // Courier New is a fixed-pitch font, so four letters must be exactly four times as wide as
    // one.
    const int32_t One = C->TextWidth(u"m");
    EXPECT_GT(One, 0);
    EXPECT_EQ(C->TextWidth(u"mmmm"), 4 * One);
    // Measuring must not leave the canvas holding a drawing handle.
    EXPECT_FALSE(C->HandleAllocated());
}

TEST_F(ControlTree, FocusMessagesNameTheOtherWindow) {
    auto* A = new TRecorder(nullptr);
    auto* B = new TRecorder(nullptr);
    A->SetParent(Control);
    B->SetParent(Control);
    B->SetTop(50);
    A->SetFocus();
    // Focus may arrive only after several rounds of messages. The limit of 100 keeps the test from
    // hanging if it never comes, and the assertion then stops it.
    for (int i = 0; i < 100 && !A->Focused(); ++i) Application->ProcessMessages();
    ASSERT_TRUE(A->Focused());
    // Drops what A logged while gaining the focus, so that only the handover to B is counted.
    A->Clear();
    B->SetFocus();
    for (int i = 0; i < 100 && !B->Focused(); ++i) Application->ProcessMessages();
    ASSERT_TRUE(B->Focused());
    EXPECT_FALSE(A->Focused());
    // WM_KILLFOCUS carries the window that gets the focus and WM_SETFOCUS the one that loses it,
    // so each must name the other.
    ASSERT_EQ(A->Count(WM_KILLFOCUS), 1);
    ASSERT_EQ(B->Count(WM_SETFOCUS), 1);
    for (const auto& M : A->Messages) {
        if (M.Msg == WM_KILLFOCUS) {
            EXPECT_EQ(M.WParam, reinterpret_cast<WPARAM>(B->Handle()));
        }
    }
    for (const auto& M : B->Messages) {
        if (M.Msg == WM_SETFOCUS) {
            EXPECT_EQ(M.WParam, reinterpret_cast<WPARAM>(A->Handle()));
        }
    }
    EXPECT_EQ(Application->ActiveControl(), B);
    // Only tab stops take the focus from the keyboard; SetFocus works for all.
    EXPECT_EQ(qt::ClientWidget(A)->focusPolicy(), Qt::NoFocus);
    A->SetTabStop(true);
    EXPECT_EQ(qt::ClientWidget(A)->focusPolicy(), Qt::TabFocus);
    B->SetVisible(false);
    EXPECT_FALSE(B->CanFocus());
    // A hidden control cannot take the focus, and asking for it raises an exception rather than
    // being ignored.
    EXPECT_THROW(B->SetFocus(), EInvalidOperation);
}

// Ends the message loop from inside a handler, since Run does not return to the test until
// something calls Terminate.
class TTimerStop : public TRecorder {
public:
    using TRecorder::TRecorder;
    int Ticks = 0;

protected:
    void WMTimer(TMessage& M) override {
        // A handler ends the loop, as an application's would.
        ++Ticks;
        Application->Terminate();
        TRecorder::WMTimer(M);
    }
};

TEST_F(ControlTree, RunReturnsOnceTerminated) {
    auto* T = new TTimerStop(nullptr);
    T->SetParent(Control);
    // The timer is tied to the control's window, so the parent has to be set first to give it a
    // handle.
    SetTimer(T->Handle(), 7, 10);
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    // More than one tick may be handled before the loop notices the request to end, so the exact
    // number is not checked.
    EXPECT_GE(T->Ticks, 1);
    KillTimer(T->Handle(), 7);
}

}  // namespace
}  // namespace kesto::test
