// The window of a windowed control: frame layout, scroll bars, painting, and the
// translation of Qt's input events into messages.
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QBackingStore>
#include <QPaintEngine>
#include <QDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QHelpEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <chrono>
#include <mutex>
#include <unordered_set>

#include "platform/controls/Menus.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/qt/QtInterop.h"
#include "platform/qt/QtStrings.h"

namespace kesto::qt {

namespace {

// Presents a TWinControl as a native-style window built from Qt widgets: an outer frame with the
// border, a client widget, two scroll bars and a corner. Qt events enter through the widget
// classes and the host translates them into window messages, which reach the control's WndProc
// through Send. A handler may destroy its own window during any message, so code that continues
// after a Send checks Control or Alive first. The frame owns the host, and Destroy postpones its
// deletion while a dispatch is still running. Other threads reach a window only through
// PostMessageTo, which checks a locked set of live hosts and queues an event on the client.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Builds the key flags of a mouse message. Callers pass the buttons held after the event, so a
// left press with Shift gives MK_LBUTTON | MK_SHIFT, while the matching release gives MK_SHIFT
// alone.
uint16_t MouseKeys(Qt::MouseButtons B, Qt::KeyboardModifiers M) {
    uint16_t K = 0;
    if (B & Qt::LeftButton) K |= MK_LBUTTON;
    if (B & Qt::RightButton) K |= MK_RBUTTON;
    if (B & Qt::MiddleButton) K |= MK_MBUTTON;
    if (B & Qt::XButton1) K |= MK_XBUTTON1;
    if (B & Qt::XButton2) K |= MK_XBUTTON2;
    if (M & Qt::ShiftModifier) K |= MK_SHIFT;
    if (M & Qt::ControlModifier) K |= MK_CONTROL;
    return K;
}

// Message numbers of (down, up, double click) per button.
struct ButtonMessages {
    uint32_t Down, Up, Dbl;
    // 1 or 2 for the side buttons, which share their message numbers and are told apart in the
    // high word of wParam; 0 for the others, whose wParam holds only the key flags.
    uint16_t XButton;
};

// Returns false and leaves M untouched for a button that has no messages; MouseButton then drops
// the event.
bool MessagesOf(Qt::MouseButton B, ButtonMessages& M) {
    switch (B) {
        case Qt::LeftButton: M = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, 0}; return true;
        case Qt::RightButton: M = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, 0}; return true;
        case Qt::MiddleButton: M = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, 0}; return true;
        case Qt::XButton1: M = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, 1}; return true;
        case Qt::XButton2: M = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, 2}; return true;
        default: return false;
    }
}

// Coordinates and wheel turns travel as signed 16-bit halves of a message parameter. A plain cast
// would wrap 40000 to -25536; clamping gives 32767 and keeps the sign.
int16_t Clamp16(int V) { return static_cast<int16_t>(std::clamp(V, -32768, 32767)); }

// Carries a message through Qt's event queue to the GUI thread, where customEvent unpacks it. The
// parameters are held as bare values, so anything they point to must live until delivery.
class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(uint32_t Msg, WPARAM W, LPARAM L)
        : QEvent(static_cast<QEvent::Type>(PostedMessageEventType())), Msg(Msg), WParam(W), LParam(L) {}
    uint32_t Msg;
    WPARAM WParam;
    LPARAM LParam;
};

}  // namespace

int PostedMessageEventType() {
    // The type number is registered once, on first use. Initialisation of a local static is
    // thread-safe in C++, which matters because PostMessageTo may get here first from any thread.
    static const int Type = QEvent::registerEventType();
    return Type;
}

// The host that last saw the mouse enter, move or press. It is cleared on leave and in the host's
// destructor, so it does not outlive the window.
QtHost* gCursorHost = nullptr;
// Counts the Send calls now on the stack over all hosts; DispatchDepth counts those of a single
// host.
int gDispatching = 0;

namespace {

// Live windows, for PostMessage from any thread.
std::mutex gHostsLock;
// Hold gHostsLock for every access to this set, reading included.
std::unordered_set<const TWndHandle*>& LiveHosts() {
    static std::unordered_set<const TWndHandle*> S;
    return S;
}

// Inside Qt's delivery of an event an exception cannot travel on; elsewhere it goes to
// whoever called.
int gQtDelivery = 0;
// Marks a stretch of code that Qt has called. Send reads the counter to decide whether an
// exception may travel on or must be kept; counting instead of a flag lets deliveries nest.
struct QtDelivery {
    QtDelivery() { ++gQtDelivery; }
    ~QtDelivery() { --gQtDelivery; }
};

}  // namespace

// ---- QtHost -----------------------------------------------------------------------------

QtHost::QtHost(TWinControl* AControl, const TCreateParams& Params, QWidget* ParentWidget) : Control(AControl) {
    // Lets code that holds only the window handle find the host, as PostMessageTo does.
    Host = this;
    {
        std::lock_guard<std::mutex> Guard(gHostsLock);
        LiveHosts().insert(this);
    }
    Style = Params.Style;
    ExStyle = Params.ExStyle;
    ClassStyle = Params.WindowClassStyle;
    // The client, the bars and the corner are children of the frame, and the frame's destructor
    // deletes this host. The host must therefore live on the heap and go away by deleting the
    // frame, not by a delete of its own.
    Frame = new QtHostFrame(this, ParentWidget);
    Frame->setObjectName(ToQString(AControl->Name()));
    Client = new QtHostClient(this, Frame);
    Container = Client;
    for (int B = 0; B < 2; ++B) {
        auto* S = new QScrollBar(B == SB_VERT ? Qt::Vertical : Qt::Horizontal, Frame);
        S->setFocusPolicy(Qt::NoFocus);
        S->setRange(0, 100);
        S->installEventFilter(Frame);
        S->hide();
        QObject::connect(S, &QAbstractSlider::actionTriggered, S, [this, B](int Action) {
            const QtDelivery Guard;  // a signal of Qt's
            BarAction(B, Action);
        });
        Bars[B] = S;
    }
    Bar[SB_VERT].Shown = (Style & WS_VSCROLL) != 0;
    Bar[SB_HORZ].Shown = (Style & WS_HSCROLL) != 0;
    SyncBar(SB_VERT);
    SyncBar(SB_HORZ);
    Corner = new QWidget(Frame);
    Corner->setAutoFillBackground(true);
    Corner->hide();
    if (Style & WS_DISABLED) Frame->setEnabled(false);
    ApplyFocusPolicy();
    if (!ParentWidget) Frame->setWindowTitle(ToQString(Params.Caption));
    Frame->setGeometry(Params.X, Params.Y, std::max(Params.Width, 0), std::max(Params.Height, 0));
    // The first layout sends no WM_SIZE; later ones notify the control when the client's size
    // changes.
    Layout(false);
}

// Repeats the deregistration done in Destroy, because Qt can delete a frame along with its parent
// widget without Destroy having run. Erasing an absent entry from the set does nothing.
QtHost::~QtHost() {
    {
        std::lock_guard<std::mutex> Guard(gHostsLock);
        LiveHosts().erase(this);
    }
    CaretWindowGone(this);
    CaptureWindowGone(this);
    ForgetFocus(this);
    if (gCursorHost == this) gCursorHost = nullptr;
}

// Delivers a message synchronously and returns the result the control left in it, or 0 once the
// control is gone. An exception goes on to the caller when the call came from program code; when
// it came from within Qt's event delivery it is stored with KeepPendingException and 0 is
// returned.
LRESULT QtHost::Send(uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    if (!Control) return 0;
    TMessage M{Msg, WParam, LParam, 0};
    // The counter is put back to this saved value on both ways out. Widget code that Qt calls
    // during the handler raises it again from 0, so nested deliveries are judged on their own.
    const int Delivery = gQtDelivery;
    const bool Keep = Delivery > 0;
    // Calls the handler makes run outside Qt's delivery again, so their errors reach it.
    gQtDelivery = 0;
    // Tells Destroy that this host is still in use further up the stack. It has to drop on the
    // exception path too, or the host would be treated as busy for good.
    ++DispatchDepth;
    ++gDispatching;
    try {
        Control->WndProc(M);
    } catch (...) {
        --DispatchDepth;
        --gDispatching;
        gQtDelivery = Delivery;
        if (!Keep) throw;
        KeepPendingException(std::current_exception());
        return 0;
    }
    --DispatchDepth;
    --gDispatching;
    gQtDelivery = Delivery;
    return M.Result;
}

// Detaches the control and closes the window. The host leaves the live set first, so no further
// message can be posted, and Control is cleared next, so that events caused by hiding and
// reparenting the frame end in Send without reaching the control.
void QtHost::Destroy() {
    {
        std::lock_guard<std::mutex> Guard(gHostsLock);
        LiveHosts().erase(this);
    }
    Control = nullptr;
    for (auto& [Id, QtId] : Timers) Client->killTimer(QtId);
    Timers.clear();
    CaretWindowGone(this);
    CaptureWindowGone(this);
    ForgetFocus(this);
    Frame->hide();
    Frame->setParent(nullptr);
    // A handler of this host may be the one that asked for destruction. Its Send still touches
    // members after WndProc returns, so the frame then has to survive until control is back in the
    // event loop.
    if (DispatchDepth > 0)
        Frame->deleteLater();
    else
        delete Frame;  // deletes this host too
}

// Runs from the frame's destructor. After Destroy, Control is already null and nothing happens;
// when Qt deletes the frame by itself, the control learns here that its handle is gone.
void QtHost::FrameGone() {
    if (Control) TWinControlAccess::SetHandle(Control, nullptr);
    Control = nullptr;
}

void QtHost::ApplyFocusPolicy() {
    // Tab stops take the focus from the keyboard; clicks never give it (the control takes
    // it itself), and SetFocus works either way.
    Client->setFocusPolicy((Style & WS_TABSTOP) ? Qt::TabFocus : Qt::NoFocus);
}

int32_t QtHost::BorderWidth() const {
    if (ExStyle & WS_EX_CLIENTEDGE) return 2;
    if (Style & WS_BORDER) return 1;
    return 0;
}

// Divides the frame into border, client, bars and corner. With a 200 x 100 frame, a border of 2,
// both bars shown and a bar extent of 16, the inner area is 196 x 96 at (2, 2). The client gets
// 180 x 80, the vertical bar starts at x = 182, the horizontal one at y = 82, and the corner fills
// the 16 x 16 square between them.
void QtHost::Layout(bool Notify) {
    const QSize OldSize = fClientGeom.size();
    QRect R = Frame->rect();
    const int B = BorderWidth();
    R.adjust(B, B, -B, -B);
    const int Ext = Frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Frame);
    const bool V = Bar[SB_VERT].Shown;
    const bool H = Bar[SB_HORZ].Shown;
    QRect C = R;
    // A frame narrower than its bar yields an empty client instead of a negative width.
    if (V) C.setWidth(std::max(0, C.width() - Ext));
    if (H) C.setHeight(std::max(0, C.height() - Ext));
    fClientGeom = C;
    Client->setGeometry(C);
    // What lies outside a client that shrank is never painted: it must not stay invalid.
    Invalid &= QRegion(0, 0, C.width(), C.height());
    if (V) Bars[SB_VERT]->setGeometry(C.x() + C.width(), R.y(), Ext, C.height());
    if (H) Bars[SB_HORZ]->setGeometry(R.x(), C.y() + C.height(), C.width(), Ext);
    Bars[SB_VERT]->setVisible(V);
    Bars[SB_HORZ]->setVisible(H);
    if (V && H) {
        Corner->setGeometry(C.x() + C.width(), C.y() + C.height(), Ext, Ext);
        Corner->show();
    } else {
        Corner->hide();
    }
    if (Notify && C.size() != OldSize && Control) {
        // Set before WM_SIZE goes out, so that the next BeginPaint asks for the background to be
        // erased at the new size.
        EraseNeeded = true;
        Send(WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<uint16_t>(C.width()), static_cast<uint16_t>(C.height())));
    }
}

void QtHost::FrameResized() {
    if (!Control) return;
    const QRect G = Frame->geometry();
    // TRect's right and bottom lie one past the last pixel, hence position plus size;
    // QRect::right() would be one less.
    const TRect R{G.x(), G.y(), G.x() + G.width(), G.y() + G.height()};
    // Reports only geometry the control does not know yet. A resize the control made itself, with
    // its bounds already up to date, is not echoed back to it.
    if (R != Control->BoundsRect()) {
        TWinControlAccess::BoundsChanged(Control, R);
    }
    Layout(true);
}

void QtHost::FrameMoved() {
    if (!Control) return;
    const QRect G = Frame->geometry();
    const TRect R{G.x(), G.y(), G.x() + G.width(), G.y() + G.height()};
    if (R != Control->BoundsRect()) TWinControlAccess::BoundsChanged(Control, R);
}

// ---- Scroll bars -------------------------------------------------------------------------

int32_t QtHost::SetScrollInfo(int32_t B, const TScrollInfo& Info) {
    // Only the fields named in fMask are taken over; the rest keep their values. Page and position
    // are then limited again in every case, because a new range alone can put the old position out
    // of bounds.
    QtBarState& S = Bar[B];
    if (Info.fMask & SIF_RANGE) {
        S.Min = Info.nMin;
        S.Max = Info.nMax;
    }
    if (Info.fMask & SIF_PAGE) S.Page = Info.nPage;
    // The page never exceeds the range; the position stays where a full page still fits.
    const int64_t Span = static_cast<int64_t>(S.Max) - S.Min;
    if (Span < 0)
        S.Page = 0;
    else if (S.Page > static_cast<uint64_t>(Span + 1))
        S.Page = static_cast<uint32_t>(Span + 1);
    if (Info.fMask & SIF_POS) S.Pos = Info.nPos;
    // The highest position at which a full page still fits. With a range of 0 to 99 and a page of
    // 20 it is 99 - 19 = 80, so a requested 95 becomes 80. A page of 0 counts like a page of 1,
    // and an inverted range pins the position to Min.
    const int64_t MaxPos = std::max<int64_t>(S.Min, static_cast<int64_t>(S.Max) - std::max<int64_t>(int64_t(S.Page) - 1, 0));
    S.Pos = static_cast<int32_t>(std::clamp<int64_t>(S.Pos, S.Min, MaxPos));
    if (Info.fMask & (SIF_RANGE | SIF_PAGE)) {
        // There is something to scroll only if the page is smaller than the number of positions,
        // Span + 1. For 0 to 99 a page of 99 still scrolls and a page of 100 does not. The bar is
        // then hidden, or with SIF_DISABLENOSCROLL kept visible but disabled.
        const bool Scrollable = Span > 0 && static_cast<int64_t>(S.Page) <= Span;
        const bool WasShown = S.Shown;
        if (Info.fMask & SIF_DISABLENOSCROLL) {
            S.Shown = true;
            S.Disabled = !Scrollable;
        } else {
            S.Shown = Scrollable;
            S.Disabled = false;
        }
        if (WasShown != S.Shown) Layout(true);
    }
    SyncBar(B);
    return S.Pos;
}

void QtHost::ShowBar(int32_t B, bool Show) {
    if (Bar[B].Shown == Show) return;
    Bar[B].Shown = Show;
    Layout(true);
}

// Copies the stored state into the Qt bar, with signals blocked so that the update is not taken
// for user input. Qt's maximum is the last reachable position, not the end of the range: 80 for a
// range of 0 to 99 with a page of 20.
void QtHost::SyncBar(int32_t B) {
    QScrollBar* Q = Bars[B];
    const QtBarState& S = Bar[B];
    const QSignalBlocker Block(Q);
    const int64_t MaxPos = std::max<int64_t>(S.Min, static_cast<int64_t>(S.Max) - std::max<int64_t>(int64_t(S.Page) - 1, 0));
    Q->setRange(S.Min, static_cast<int>(MaxPos));
    Q->setPageStep(static_cast<int>(std::max<uint32_t>(S.Page, 1)));
    Q->setSingleStep(1);
    // During a drag the slider belongs to the user; moving it here would pull it from under the
    // mouse. BarReleased synchronises again once the drag is over.
    if (!Q->isSliderDown()) Q->setValue(S.Pos);
    Q->setEnabled(!S.Disabled);
}

// Turns a user action on a bar into WM_VSCROLL or WM_HSCROLL. Qt emits actionTriggered after
// moving the slider position but before adopting it as the value, so a position set here decides
// where the bar ends up.
void QtHost::BarAction(int32_t B, int Action) {
    QScrollBar* Q = Bars[B];
    uint16_t Code;
    switch (Action) {
        case QAbstractSlider::SliderSingleStepAdd: Code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: Code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: Code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: Code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: Code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: Code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: Code = SB_THUMBTRACK; break;
        default: return;
    }
    uint16_t Pos = 0;
    if (Code == SB_THUMBTRACK) {
        // The message has room for only 16 bits, so 70000 arrives as 4464. TrackPos keeps the full
        // position.
        Bar[B].TrackPos = Q->sliderPosition();
        Pos = static_cast<uint16_t>(Bar[B].TrackPos);
    } else {
        // The bar does not move by itself: the control sets the position it wants.
        Q->setSliderPosition(Bar[B].Pos);
    }
    Send(B == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(Code, Pos), 0);
    // The handler may have changed Pos through SetScrollInfo; this makes Qt adopt that position,
    // or stay where it was if the control did not scroll.
    if (Code != SB_THUMBTRACK) Q->setSliderPosition(Bar[B].Pos);
}

// SB_THUMBPOSITION follows only a real drag, whereas SB_ENDSCROLL closes every mouse release on
// the bar. The final SyncBar returns the slider to the control's position if the control did not
// accept the dragged one.
void QtHost::BarReleased(int32_t B, bool SliderWasDown) {
    const uint32_t Msg = B == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    if (SliderWasDown) Send(Msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<uint16_t>(Bar[B].TrackPos)), 0);
    if (!Control) return;
    Send(Msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    if (Control) SyncBar(B);
}

// ---- Painting -----------------------------------------------------------------------------

void QtHost::PaintEvent(const QRect& Rect, const QRegion& Region) {
    // Rendering into another device (a grab): everything is painted, our pixels untouched.
    bool Offline = true;
    {
        // Comparing paint devices shows whether Qt is painting into the window's own backing
        // store. The probe sits in its own block so that it is closed before another painter opens
        // on the client.
        QPainter Probe(Client);
        QBackingStore* Store = Client->backingStore();
        Offline = !Probe.paintEngine() || !Store || Probe.paintEngine()->paintDevice() != Store->paintDevice();
    }
    const QRect Want = CaretRect(this);
    if (!Offline) {
        // A blink or move of the caret needs no WM_PAINT. The short cut applies only if the region
        // holds no invalid content and nothing beyond the old and new caret rectangles; otherwise
        // the control has to paint.
        const bool CaretOnly = CaretPending && !Region.intersects(Invalid) &&
                               (Region - QRegion(CaretDrawn) - QRegion(Want)).isEmpty();
        CaretPending = false;
        if (CaretOnly) {
            QPainter P(Client);
            P.setCompositionMode(QPainter::CompositionMode_Difference);
            if (!CaretDrawn.isEmpty()) P.fillRect(CaretDrawn, Qt::white);  // inverting again restores
            CaretDrawn = QRect();
            if (!Want.isEmpty() && !Composing) {
                P.fillRect(Want, Qt::white);
                CaretDrawn = Want;
            }
            return;
        }
        // Taken off before WM_PAINT, so that areas the handler invalidates while painting stay
        // recorded instead of being wiped afterwards.
        Invalid -= Region;
    }
    InPaint = true;
    PaintRect = Rect;
    Send(WM_PAINT, 0, 0);
    EndPaint();  // in case the control did not close what it opened
    InPaint = false;
    if (!Control) return;
    // The control has replaced the inverted pixels. If the old rectangle were remembered, the next
    // caret update would invert it once more and leave a mark where no caret is.
    if (!Offline && Region.intersects(CaretDrawn)) CaretDrawn = QRect();  // painted over
    QPainter P(Client);
    P.setClipRegion(Region);
    DrawOverlay(P);
    if (!Offline && !Want.isEmpty() && !Composing && Region.intersects(Want)) CaretDrawn = Want;
}

// Opens the canvas for WM_PAINT, valid until EndPaint. A second call before EndPaint returns the
// canvas already open; a call outside a paint event gets a shared canvas without target. In both
// of those cases rcPaint is left in its initial state and no erase is requested.
HDC QtHost::BeginPaint(TPaintStruct& Paint) {
    Paint = TPaintStruct{};
    if (!PaintCanvas) PaintCanvas = std::make_unique<TCanvas>();
    if (!InPaint || PaintPainter) {
        // Outside a paint event (or painting twice): a device context that draws nothing.
        Paint.hdc = PaintPainter ? PaintCanvas.get() : nullptr;
        if (!Paint.hdc) {
            static TCanvas Idle;
            Paint.hdc = &Idle;
        }
        return Paint.hdc;
    }
    PaintPainter = std::make_unique<QPainter>(Client);
    AttachCanvasPainter(PaintCanvas.get(), PaintPainter.get());
    const TRect R{PaintRect.x(), PaintRect.y(), PaintRect.x() + PaintRect.width(), PaintRect.y() + PaintRect.height()};
    // Has to follow AttachCanvasPainter, which starts the canvas afresh and would discard a clip
    // set earlier.
    PaintCanvas->SelectClipRect(&R);
    PaintCanvas->Font()->Assign(Control->Font());
    Paint.hdc = PaintCanvas.get();
    Paint.rcPaint = R;
    Paint.fErase = EraseNeeded;
    if (EraseNeeded) {
        // Cleared before the message is sent, so one request erases once. fErase tells the caller
        // whether the background is still to be painted, which is the case when the handler
        // returned 0.
        EraseNeeded = false;
        Paint.fErase = Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Paint.hdc), 0) == 0;
    }
    return Paint.hdc;
}

// Does nothing if no painter is open, so PaintEvent can call it after a control that already
// closed its own. The canvas lets go first because it restores the state of the painter, which
// must still be active then.
void QtHost::EndPaint() {
    if (!PaintPainter) return;
    EndCanvasPaint(PaintCanvas.get());
    PaintPainter->end();
    PaintPainter.reset();
}

// Draws what lies on top of the control's own output: the pre-edit text during a composition,
// otherwise the caret. The caller has set the clip to the region being painted.
void QtHost::DrawOverlay(QPainter& P) {
    const QRect C = CaretRect(this);
    if (Composing && !CompositionString.empty() && Control) {
        QRect Where = CaretBounds(this);
        TWinControl::TInputMethodState S;
        // A control that reports its input method state places the text by its own caret; the
        // window's caret rectangle is the fallback, and without either the text starts at the
        // client's top left.
        if (Control->InputMethodState(S)) Where = QRect(S.Caret.Left, S.Caret.Top, 1, S.Caret.Bottom - S.Caret.Top);
        // The input method's pre-edit text is drawn by the client, at the caret.
        QFont F = ToQFont(Control->Font());
        F.setUnderline(true);
        P.setFont(F);
        const QString T = ToQString(CompositionString);
        const QFontMetrics M(F);
        const QPoint At = Where.isEmpty() ? QPoint(0, 0) : Where.topLeft();
        const QRect Box(At, QSize(M.horizontalAdvance(T), M.height()));
        P.fillRect(Box, ToQColor(Control->Color()));
        P.setPen(ToQColor(Control->Font()->Color()));
        P.drawText(Box, Qt::AlignLeft | Qt::AlignVCenter, T);
        return;
    }
    if (!C.isEmpty()) {
        // Inverted, as the platform draws it: what lies under a wide caret stays readable.
        P.setCompositionMode(QPainter::CompositionMode_Difference);
        P.fillRect(C, Qt::white);
    }
}

// ---- Keyboard ---------------------------------------------------------------------------

bool QtHost::WantsTab(QKeyEvent* E) {
    // Offers Tab to the control in two steps: CM_WANTSPECIALKEY first, then the DLGC_WANTTAB flag
    // from WM_GETDLGCODE. The first handler may destroy the window, hence the check between them.
    const LPARAM Data = PackKeyData(TKeyData{1, 0x0F, false, false, E->isAutoRepeat(), false});
    if (Send(CM_WANTSPECIALKEY, VK_TAB, Data) != 0) return true;
    if (!Control) return false;
    return (Send(WM_GETDLGCODE, VK_TAB, 0) & DLGC_WANTTAB) != 0;
}

// Processes a key press in a fixed order: dialog keys, menu shortcuts, key-down message, then
// characters. A stage that consumes the key ends the sequence, so a shortcut produces neither a
// key-down nor a character.
void QtHost::KeyPress(QKeyEvent* E) {
    const Qt::KeyboardModifiers Mods = E->modifiers();
    NoteKeyboardState(Mods);
    const QtKeyInfo K = TranslateKey(E);
    const bool Alt = Mods & Qt::AltModifier;
    const bool Ctrl = Mods & Qt::ControlModifier;
    const String Chars = KeyCharacters(E, K.VK);
    // A key with neither a virtual key code nor text has no message to become, so it is left to
    // the parent widget. Text without a key code still arrives as character messages.
    if (K.VK == 0 && Chars.empty()) {
        E->ignore();
        return;
    }
    E->accept();
    if (K.VK) NoteKeyDown(K.VK, true);
    const LPARAM Data = PackKeyData(TKeyData{1, K.Scan, K.Extended, Alt, E->isAutoRepeat(), false});
    if (K.VK == VK_RETURN || K.VK == VK_ESCAPE) {
        // In a dialog these keys press its default or cancel button unless the control
        // asks for them.
        if (qobject_cast<QDialog*>(Client->window()) && Send(CM_WANTSPECIALKEY, K.VK, Data) == 0 &&
            Control && (Send(WM_GETDLGCODE, K.VK, 0) & DLGC_WANTALLKEYS) == 0) {
            // An ignored key event travels up the parent widgets until it reaches the dialog,
            // which handles Enter and Escape itself.
            E->ignore();
            return;
        }
        if (!Control) return;
    }
    // Menu shortcuts of the popup menus of this control and its parents come first.
    const bool ModifierKey = K.VK == VK_SHIFT || K.VK == VK_CONTROL || K.VK == VK_MENU;
    if (K.VK && !ModifierKey) {
        TShiftState Shift;
        if (Mods & Qt::ShiftModifier) Shift.Include(ssShift);
        if (Ctrl) Shift.Include(ssCtrl);
        if (Alt) Shift.Include(ssAlt);
        const TShortCut SC = ShortCut(K.VK, Shift);
        for (TControl* C = Control; C; C = C->Parent()) {
            if (C->PopupMenu() && C->PopupMenu()->IsShortCut(SC)) return;
        }
    }
    // Alt makes a system key, but Ctrl with Alt does not: that combination is how AltGr arrives,
    // and its characters must come through as ordinary WM_CHAR.
    const bool Sys = (Alt && !Ctrl) || K.VK == VK_F10;
    if (K.VK) {
        Send(Sys ? WM_SYSKEYDOWN : WM_KEYDOWN, K.VK, Data);
        if (!Control) return;
    }
    if (const Char Accent = DeadKeyAccent(E)) {
        Send(Sys ? WM_SYSDEADCHAR : WM_DEADCHAR, Accent, Data);
        return;
    }
    // One message per UTF-16 code unit, so a character outside the BMP arrives as two messages,
    // high surrogate first. Chars is a local copy, and the loop stops as soon as a handler
    // destroys the window.
    for (Char Ch : Chars) {
        Send(Alt && !Ctrl ? WM_SYSCHAR : WM_CHAR, Ch, Data);
        if (!Control) return;
    }
}

void QtHost::KeyRelease(QKeyEvent* E) {
    // Held keys repeat their key-down without key-up in between, as on the platform.
    if (E->isAutoRepeat()) return;
    const Qt::KeyboardModifiers Mods = E->modifiers();
    const QtKeyInfo K = TranslateKey(E);
    if (K.VK == 0) {
        E->ignore();
        return;
    }
    NoteKeyDown(K.VK, false);
    // The modifiers of a release event can still include the key being released, so it is taken
    // out before the keyboard state is recorded.
    Qt::KeyboardModifiers After = Mods;
    if (K.VK == VK_SHIFT) After &= ~Qt::ShiftModifier;
    if (K.VK == VK_CONTROL) After &= ~Qt::ControlModifier;
    if (K.VK == VK_MENU) After &= ~Qt::AltModifier;
    NoteKeyboardState(After);
    const bool Alt = Mods & Qt::AltModifier;
    const bool Ctrl = Mods & Qt::ControlModifier;
    const bool Sys = (Alt && !Ctrl) || K.VK == VK_F10 || (K.VK == VK_MENU && !Ctrl);
    // The last two flags say that the key was down before and is now going up. Releasing Alt
    // itself does not count as a key released while Alt is held, although it is sent as
    // WM_SYSKEYUP when Ctrl is up.
    const LPARAM Data = PackKeyData(TKeyData{1, K.Scan, K.Extended, Alt && K.VK != VK_MENU, true, true});
    E->accept();
    Send(Sys ? WM_SYSKEYUP : WM_KEYUP, K.VK, Data);
}

// ---- Mouse ------------------------------------------------------------------------------

bool QtHost::SendSetCursor(uint32_t MouseMsg) {
    // While the mouse is captured, no WM_SETCURSOR is sent, and the cursor stays as it is.
    if (GetCapture()) return false;
    InSetCursor = true;
    CursorDuringSetCursor = nullptr;
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()), MAKELPARAM(static_cast<uint16_t>(HTCLIENT), static_cast<uint16_t>(MouseMsg)));
    InSetCursor = false;
    if (!Control) return false;
    // A cursor chosen during the message is applied to the client only now, after the check that
    // the handler left the window alive.
    if (CursorDuringSetCursor) Client->setCursor(CursorDuringSetCursor->Cursor);
    return true;
}

// Sends the button message, preceded on a press by WM_SETCURSOR. Double clicks are worked out here
// from successive presses, and only for window classes with CS_DBLCLKS.
void QtHost::MouseButton(QMouseEvent* E, bool Press) {
    gMessagePos = E->globalPosition().toPoint();
    NoteKeyboardState(E->modifiers());
    NoteMouseButtons(E->buttons());
    ButtonMessages M;
    if (!MessagesOf(E->button(), M)) return;
    const QPoint P = E->position().toPoint();
    const uint16_t Keys = MouseKeys(E->buttons(), E->modifiers());
    const WPARAM W = M.XButton ? MAKEWPARAM(Keys, M.XButton) : Keys;
    const LPARAM L = PointToLParam(Clamp16(P.x()), Clamp16(P.y()));
    gCursorHost = this;
    if (!Press) {
        Send(M.Up, W, L);
        return;
    }
    const int64_t Now = NowMs();
    const int Distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // The second press must use the same button, come within the interval and lie within the
    // allowed distance on both axes. Because a double click cannot itself start another, four
    // quick presses give down, double, down, double.
    const bool Double = (ClassStyle & CS_DBLCLKS) && fLastButton == E->button() && !fLastWasDouble &&
                        Now - fLastPressTime <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                        std::abs(P.x() - fLastPressPos.x()) <= Distance && std::abs(P.y() - fLastPressPos.y()) <= Distance;
    fLastButton = E->button();
    fLastPressTime = Now;
    fLastPressPos = P;
    fLastWasDouble = Double;
    const uint32_t Msg = Double ? M.Dbl : M.Down;
    SendSetCursor(Msg);
    if (!Control) return;
    Send(Msg, W, L);
}

void QtHost::MouseMove(QMouseEvent* E) {
    gMessagePos = E->globalPosition().toPoint();
    NoteKeyboardState(E->modifiers());
    NoteMouseButtons(E->buttons());
    const QPoint P = E->position().toPoint();
    const uint16_t Keys = MouseKeys(E->buttons(), E->modifiers());
    gCursorHost = this;
    // Qt can report a move without any change of position. Repeats with equal position and flags
    // are dropped, though the global mouse state above is updated all the same.
    if (P == fLastMovePos && Keys == fLastMoveKeys) return;
    fLastMovePos = P;
    fLastMoveKeys = Keys;
    // Moving away from the pressed point ends the chance of a double click.
    if (std::abs(P.x() - fLastPressPos.x()) > QGuiApplication::styleHints()->mouseDoubleClickDistance() ||
        std::abs(P.y() - fLastPressPos.y()) > QGuiApplication::styleHints()->mouseDoubleClickDistance())
        fLastButton = Qt::NoButton;
    SendSetCursor(WM_MOUSEMOVE);
    if (!Control) return;
    Send(WM_MOUSEMOVE, Keys, PointToLParam(Clamp16(P.x()), Clamp16(P.y())));
}

// Wheel messages carry screen coordinates, unlike the button and move messages, which use client
// ones. The turn goes as a signed value in the high word: a horizontal delta of 120 is sent as
// -120, stored as 65416.
void QtHost::Wheel(QWheelEvent* E) {
    gMessagePos = E->globalPosition().toPoint();
    NoteKeyboardState(E->modifiers());
    NoteMouseButtons(E->buttons());
    const uint16_t Keys = MouseKeys(E->buttons(), E->modifiers());
    const QPoint G = E->globalPosition().toPoint();
    const LPARAM L = PointToLParam(Clamp16(G.x()), Clamp16(G.y()));
    const QPoint D = E->angleDelta();
    if (D.y() != 0) {
        Send(WM_MOUSEWHEEL, MAKEWPARAM(Keys, static_cast<uint16_t>(Clamp16(D.y()))), L);
        if (!Control) return;
    }
    // Qt counts a turn to the left as positive; the platform counts a tilt to the right.
    if (D.x() != 0) Send(WM_MOUSEHWHEEL, MAKEWPARAM(Keys, static_cast<uint16_t>(Clamp16(-D.x()))), L);
}

// ---- QtHostFrame --------------------------------------------------------------------------

QtHostFrame::QtHostFrame(QtHost* AHost, QWidget* Parent) : QWidget(Parent), Host(AHost) {
    setAttribute(Qt::WA_NoSystemBackground, true);
}

// FrameGone must come first, while the host still exists to tell the control. Qt deletes the child
// widgets afterwards, in the base class destructor.
QtHostFrame::~QtHostFrame() {
    Host->FrameGone();
    delete Host;
}

void QtHostFrame::resizeEvent(QResizeEvent*) {
    const QtDelivery Guard;
    Host->FrameResized();
}
void QtHostFrame::moveEvent(QMoveEvent*) {
    const QtDelivery Guard;
    Host->FrameMoved();
}

// Paints only the border; the client and the bars cover the rest. Width 2 is drawn as two nested
// rings of one pixel each, width 1 as a black rectangle, reduced by one because drawRect with a
// one-pixel pen reaches a pixel beyond the given size.
void QtHostFrame::paintEvent(QPaintEvent*) {
    const int B = Host->BorderWidth();
    if (B == 0) return;
    QPainter P(this);
    const QRect R = rect();
    if (B == 2) {
        // A sunken edge: dark outside top and left, light bottom and right.
        const QPalette& Pal = palette();
        P.setPen(Pal.color(QPalette::Mid));
        P.drawLine(R.topLeft(), R.topRight());
        P.drawLine(R.topLeft(), R.bottomLeft());
        P.setPen(Pal.color(QPalette::Light));
        P.drawLine(R.bottomLeft(), R.bottomRight());
        P.drawLine(R.topRight(), R.bottomRight());
        P.setPen(Pal.color(QPalette::Dark));
        P.drawLine(R.left() + 1, R.top() + 1, R.right() - 1, R.top() + 1);
        P.drawLine(R.left() + 1, R.top() + 1, R.left() + 1, R.bottom() - 1);
        P.setPen(Pal.color(QPalette::Midlight));
        P.drawLine(R.left() + 1, R.bottom() - 1, R.right() - 1, R.bottom() - 1);
        P.drawLine(R.right() - 1, R.top() + 1, R.right() - 1, R.bottom() - 1);
    } else {
        P.setPen(Qt::black);
        P.drawRect(R.adjusted(0, 0, -1, -1));
    }
}

bool QtHostFrame::eventFilter(QObject* Watched, QEvent* E) {
    const QtDelivery Guard;
    if (E->type() == QEvent::MouseButtonRelease) {
        for (int B = 0; B < 2; ++B) {
            if (Watched != Host->Bars[B]) continue;
            // Let the bar finish its own release, then tell the control, as the
            // platform does: thumb position (after a drag), then end of scrolling.
            const bool WasDown = Host->Bars[B]->isSliderDown();
            if (WasDown) Host->Bar[B].TrackPos = Host->Bars[B]->sliderPosition();
            // Calling event directly delivers the release without passing through this filter
            // again. Returning true below then keeps Qt from delivering it a second time.
            static_cast<QObject*>(Host->Bars[B])->event(E);
            Host->BarReleased(B, WasDown);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, E);
}

// ---- QtHostClient ---------------------------------------------------------------------------

QtHostClient::QtHostClient(QtHost* AHost, QWidget* Parent) : QWidget(Parent), Host(AHost) {
    // Qt does not fill the background before a paint event, so earlier pixels remain in place. The
    // caret-only path of PaintEvent depends on this: it inverts what is already there.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // Without this Qt could merge fast repeats into one event with several characters, and the
    // control would see fewer key-downs than characters.
    setAttribute(Qt::WA_KeyCompression, false);
    // Moves are needed without a pressed button as well, for WM_MOUSEMOVE and the cursor choice
    // that goes with it.
    setMouseTracking(true);
    // Right clicks reach the control as button messages; the menu request follows them.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

// Common entry for the client's events, so the guard here covers the handlers that QWidget::event
// calls. Tab is caught at this point because QWidget::event would use it for moving the focus
// before keyPressEvent could see it.
bool QtHostClient::event(QEvent* E) {
    const QtDelivery Guard;
    if (E->type() == QEvent::KeyPress) {
        auto* K = static_cast<QKeyEvent*>(E);
        const bool TabKey = K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab;
        if (TabKey && !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (Host->WantsTab(K)) {
                keyPressEvent(K);
                return true;
            }
            // Tab moves the focus; a control that does not want it never sees it.
            focusNextPrevChild(K->key() == Qt::Key_Tab && !(K->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    if (E->type() == QEvent::ToolTip) return ShowHint(static_cast<QHelpEvent*>(E));
    return QWidget::event(E);
}

// The hint is read when the mouse comes to rest, so a control that changes its hint with the
// position (the collapse handler does) shows the current text.
bool QtHostClient::ShowHint(QHelpEvent* E) {
    const TWinControl* C = Host->Control;
    if (!C || !C->ShowHint() || C->Hint().empty()) {
        QToolTip::hideText();
        E->ignore();
        return true;
    }
    QToolTip::showText(E->globalPos(), ToQString(C->Hint()), this);
    return true;
}

void QtHostClient::paintEvent(QPaintEvent* E) { Host->PaintEvent(E->rect(), E->region()); }
void QtHostClient::keyPressEvent(QKeyEvent* E) { Host->KeyPress(E); }
void QtHostClient::keyReleaseEvent(QKeyEvent* E) { Host->KeyRelease(E); }
void QtHostClient::mousePressEvent(QMouseEvent* E) { Host->MouseButton(E, true); }
void QtHostClient::mouseReleaseEvent(QMouseEvent* E) { Host->MouseButton(E, false); }
void QtHostClient::mouseDoubleClickEvent(QMouseEvent*) {
    // Qt delivered the press already; double clicks are recognised from the presses.
}
void QtHostClient::mouseMoveEvent(QMouseEvent* E) { Host->MouseMove(E); }
void QtHostClient::wheelEvent(QWheelEvent* E) {
    E->accept();
    Host->Wheel(E);
}

void QtHostClient::enterEvent(QEnterEvent*) {
    gCursorHost = Host;
    Host->Send(CM_MOUSEENTER, 0, 0);
    // The cursor is asked for on entry, before the first move, unless the CM_MOUSEENTER handler
    // destroyed the window.
    if (Host->Alive()) Host->SendSetCursor(WM_MOUSEMOVE);
}

void QtHostClient::leaveEvent(QEvent*) {
    if (gCursorHost == Host) gCursorHost = nullptr;
    Host->Send(CM_MOUSELEAVE, 0, 0);
}

void QtHostClient::focusInEvent(QFocusEvent*) {
    // Asked before NoteFocus records the new state. A window is not named as its own predecessor;
    // null is passed instead.
    HWND Previous = PreviousFocus();
    NoteFocus(Host, true);
    Host->Send(WM_SETFOCUS, reinterpret_cast<WPARAM>(Previous == Host->Handle() ? nullptr : Previous), 0);
}

void QtHostClient::focusOutEvent(QFocusEvent*) {
    NoteFocus(Host, false);
    // Qt has already chosen the widget that gets the focus.
    HWND Next = WidgetHandle(QApplication::focusWidget());
    Host->Send(WM_KILLFOCUS, reinterpret_cast<WPARAM>(Next == Host->Handle() ? nullptr : Next), 0);
}

// Maps one Qt event to a composition sequence, in the order replacement, start, result, new
// pre-edit text, end. A commit with no composition open, as a single accented character may
// arrive, runs through start, result and end within one event. Each message can destroy the
// window, so the host is checked before going on.
void QtHostClient::inputMethodEvent(QInputMethodEvent* E) {
    const bool HasPreedit = !E->preeditString().isEmpty();
    const bool HasCommit = !E->commitString().isEmpty();
    // Text around the caret to go first (the input method deletes or re-converts it).
    if ((E->replacementLength() > 0 || E->replacementStart() != 0) && Host->Control) {
        Host->Control->InputMethodReplace(E->replacementStart(), E->replacementLength(), HasCommit);
        if (!Host->Alive()) return;
    }
    if ((HasPreedit || HasCommit) && !Host->Composing) {
        Host->Composing = true;
        Host->Send(WM_IME_STARTCOMPOSITION, 0, 0);
        if (!Host->Alive()) return;
    }
    if (HasCommit) {
        Host->ResultString = FromQString(E->commitString());
        Host->CompositionString.clear();
        // ResultString is filled only while this message runs, so a handler must fetch it then.
        // The wParam carries its last code unit.
        Host->Send(WM_IME_COMPOSITION, Host->ResultString.back(), GCS_RESULTSTR);
        Host->ResultString.clear();
        if (!Host->Alive()) return;
    }
    const String Pre = FromQString(E->preeditString());
    // CompositionString was cleared by a commit above, so text that follows in the same event
    // counts as changed and is announced. Unchanged text causes neither a message nor a repaint.
    if (Pre != Host->CompositionString) {
        Host->CompositionString = Pre;
        if (HasPreedit) {
            Host->Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
            if (!Host->Alive()) return;
        }
        update();
    }
    if (!HasPreedit && Host->Composing) {
        Host->Composing = false;
        Host->Send(WM_IME_ENDCOMPOSITION, 0, 0);
    }
    E->accept();
}

QVariant QtHostClient::inputMethodQuery(Qt::InputMethodQuery Query) const {
    // A text control answers for its caret and the text around it, with or without focus.
    TWinControl::TInputMethodState S;
    const bool HasState = Host->Control && Host->Control->InputMethodState(S);
    if (HasState) {
        switch (Query) {
            case Qt::ImCursorRectangle:
                return QRect(S.Caret.Left, S.Caret.Top, S.Caret.Right - S.Caret.Left, S.Caret.Bottom - S.Caret.Top);
            case Qt::ImSurroundingText: return ToQString(S.Surrounding);
            case Qt::ImCursorPosition: return S.Cursor;
            case Qt::ImAnchorPosition: return S.Anchor;
            // substr throws if its start lies past the end, so a control must report Cursor and
            // Anchor within Surrounding. With the text "hello" and a cursor at 2 the input method
            // gets "he" before and "llo" after.
            case Qt::ImTextBeforeCursor: return ToQString(S.Surrounding.substr(0, size_t(S.Cursor)));
            case Qt::ImTextAfterCursor: return ToQString(S.Surrounding.substr(size_t(S.Cursor)));
            case Qt::ImCurrentSelection: {
                // The anchor may lie on either side of the cursor, so the two are ordered first;
                // equal values give an empty selection.
                const int32_t a = std::min(S.Cursor, S.Anchor), b = std::max(S.Cursor, S.Anchor);
                return ToQString(S.Surrounding.substr(size_t(a), size_t(b - a)));
            }
            default: break;
        }
    }
    // Reached if the control reports no state or the query was not answered above. The caret
    // rectangle then comes from the window's caret.
    switch (Query) {
        case Qt::ImEnabled: return Host->Alive();
        case Qt::ImCursorRectangle: return CaretBounds(Host);
        case Qt::ImFont:
            if (Host->Control) return ToQFont(Host->Control->Font());
            return QVariant();
        case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
        default: return QWidget::inputMethodQuery(Query);
    }
}

// Translates Qt's timer number back to the control's own. The loop must end right after Send,
// since the handler may add or remove timers and so invalidate the iteration.
void QtHostClient::timerEvent(QTimerEvent* E) {
    for (const auto& [Id, QtId] : Host->Timers) {
        if (QtId == E->timerId()) {
            Host->Send(WM_TIMER, Id, 0);
            return;
        }
    }
    QWidget::timerEvent(E);
}

void QtHostClient::customEvent(QEvent* E) {
    if (E->type() == PostedMessageEventType()) {
        auto* P = static_cast<PostedMessageEvent*>(E);
        // The window may have been destroyed between posting and delivery; Control is null in that
        // case and Send drops the message.
        Host->Send(P->Msg, P->WParam, P->LParam);
        return;
    }
    QWidget::customEvent(E);
}

bool PostMessageTo(HWND Wnd, uint32_t Msg, WPARAM W, LPARAM L) {
    // Any thread may post; the window may be going away on the GUI thread meanwhile.
    std::lock_guard<std::mutex> Guard(gHostsLock);
    // The lookup compares the pointer without following it, so a stale handle gives false. The
    // lock is held until the event is posted: Destroy and the destructor need it to deregister the
    // host, so the client cannot be deleted in between.
    if (!Wnd || !LiveHosts().count(Wnd)) return false;
    // Qt takes ownership of the event and deletes it after delivery, or together with the client
    // if that goes first.
    QCoreApplication::postEvent(Wnd->Host->Client, new PostedMessageEvent(Msg, W, L));
    return true;
}

}  // namespace kesto::qt
