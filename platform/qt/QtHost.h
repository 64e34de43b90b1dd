// Internal to platform/qt: the window of a windowed control.
//
// QtHostFrame is the outer widget (border, scroll bars, corner), QtHostClient the client
// area that receives input and paints. QtHost holds the window's state and turns Qt
// events into messages for the control's WndProc, in the platform's order and packing.
#pragma once

#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>
#include <exception>
#include <map>
#include <memory>

#include "platform/controls/Controls.h"
#include "platform/controls/WindowServices.h"

class QHelpEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace kesto::qt {
class QtHost;
}

namespace kesto {

// A window handle: our own windows (Host set) and foreign widgets used as parents.
struct TWndHandle {
    QPointer<QWidget> Container;  // where child windows go
    qt::QtHost* Host = nullptr;
};

struct TCursorHandle {
    QCursor Cursor;
    bool Shared = false;
};

// The back end's access to the private state of windowed controls.
struct TWinControlAccess {
    static void SetHandle(TWinControl* C, HWND H) { C->fHandle = H; }
    static void BoundsChanged(TWinControl* C, const TRect& R) { C->UpdateBoundsRect(R); }
    static void Resized(TWinControl* C) { C->Resize(); }
};

}  // namespace kesto

namespace kesto::qt {

class QtHostFrame;
class QtHostClient;

struct QtBarState {
    int32_t Min = 0;
    int32_t Max = 100;
    uint32_t Page = 0;
    int32_t Pos = 0;
    int32_t TrackPos = 0;
    bool Shown = false;
    bool Disabled = false;
};

class QtHost : public TWndHandle {
public:
    QtHost(TWinControl* Control, const TCreateParams& Params, QWidget* ParentWidget);
    ~QtHost();

    static QtHost* From(HWND Wnd) { return Wnd ? Wnd->Host : nullptr; }
    HWND Handle() { return this; }

    // Delivers a message to the control's WndProc; 0 once the control has gone.
    LRESULT Send(uint32_t Msg, WPARAM WParam, LPARAM LParam);
    bool Alive() const { return Control != nullptr; }

    // Detaches from the control; the widgets go now, or after the message being
    // handled when called from inside one.
    void Destroy();
    // The frame widget was deleted by its Qt parent.
    void FrameGone();

    // Frame layout: border, scroll bars and client area. Sends WM_SIZE when the client
    // size changed and Notify is set.
    void Layout(bool Notify);
    int32_t BorderWidth() const;
    void ApplyFocusPolicy();
    QRect ClientGeometry() const { return fClientGeom; }
    void FrameResized();
    void FrameMoved();

    // Scroll bars.
    int32_t SetScrollInfo(int32_t Bar, const TScrollInfo& Info);
    void ShowBar(int32_t Bar, bool Show);
    void SyncBar(int32_t Bar);
    void BarAction(int32_t Bar, int Action);
    void BarReleased(int32_t Bar, bool SliderWasDown);

    // Painting.
    void PaintEvent(const QRect& Rect, const QRegion& Region);
    HDC BeginPaint(TPaintStruct& Paint);
    void EndPaint();
    void DrawOverlay(QPainter& P);  // the caret and the input method's pre-edit text

    // Input.
    void KeyPress(QKeyEvent* E);
    void KeyRelease(QKeyEvent* E);
    bool WantsTab(QKeyEvent* E);
    void MouseButton(QMouseEvent* E, bool Press);
    void MouseMove(QMouseEvent* E);
    void Wheel(QWheelEvent* E);
    bool SendSetCursor(uint32_t MouseMsg);

    TWinControl* Control = nullptr;
    QtHostFrame* Frame = nullptr;
    QtHostClient* Client = nullptr;
    QScrollBar* Bars[2] = {nullptr, nullptr};
    QWidget* Corner = nullptr;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    uint32_t ClassStyle = 0;
    QtBarState Bar[2];
    int32_t DispatchDepth = 0;

    QRegion Invalid;
    bool EraseNeeded = true;
    bool InPaint = false;
    QRect PaintRect;
    std::unique_ptr<QPainter> PaintPainter;
    std::unique_ptr<TCanvas> PaintCanvas;

    String CompositionString;
    String ResultString;
    bool Composing = false;

    std::map<uintptr_t, int> Timers;  // IDEvent -> Qt timer id

    // Where the caret's inversion sits in the window's pixels now (empty: nowhere). The
    // caret blinks and moves by inverting again, without asking the control to paint.
    QRect CaretDrawn;
    bool CaretPending = false;

    HCURSOR CursorDuringSetCursor = nullptr;
    bool InSetCursor = false;

private:
    QRect fClientGeom;
    QPoint fLastMovePos{-100000, -100000};
    uint16_t fLastMoveKeys = 0xFFFF;
    // Double-click detection, done here so that the platform's rules hold.
    Qt::MouseButton fLastButton = Qt::NoButton;
    int64_t fLastPressTime = 0;
    QPoint fLastPressPos;
    bool fLastWasDouble = false;
};

class QtHostFrame : public QWidget {
public:
    QtHostFrame(QtHost* Host, QWidget* Parent);
    ~QtHostFrame() override;
    QtHost* Host;

protected:
    void resizeEvent(QResizeEvent* E) override;
    void moveEvent(QMoveEvent* E) override;
    void paintEvent(QPaintEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* E) override;
};

class QtHostClient : public QWidget {
public:
    QtHostClient(QtHost* Host, QWidget* Parent);
    QtHost* Host;

    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

protected:
    bool event(QEvent* E) override;
    bool ShowHint(QHelpEvent* E);
    void paintEvent(QPaintEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void keyReleaseEvent(QKeyEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    void mouseDoubleClickEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void wheelEvent(QWheelEvent* E) override;
    void enterEvent(QEnterEvent* E) override;
    void leaveEvent(QEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    void inputMethodEvent(QInputMethodEvent* E) override;
    void timerEvent(QTimerEvent* E) override;
    void customEvent(QEvent* E) override;
    void dragEnterEvent(QDragEnterEvent* E) override;
    void dragMoveEvent(QDragMoveEvent* E) override;
    void dragLeaveEvent(QDragLeaveEvent* E) override;
    void dropEvent(QDropEvent* E) override;
};

// Drag events of a client area as CM_DRAGDROP requests (QtDragDrop.cpp).
bool DeliverDragEvent(QtHost* Host, QEvent* E);

// Key translation (QtHostKeys.cpp).
struct QtKeyInfo {
    uint16_t VK = 0;
    uint8_t Scan = 0;
    bool Extended = false;
};
QtKeyInfo TranslateKey(const QKeyEvent* E);
// The characters the platform would make of this key press: control characters for
// Ctrl+letter and friends, nothing for Ctrl+digit, the key's text otherwise.
String KeyCharacters(const QKeyEvent* E, uint16_t VK);
// The accent of a dead key (0 for other keys): it waits for the next key, which the
// input method combines with it.
Char DeadKeyAccent(const QKeyEvent* E);
// The keyboard and mouse state seen by GetKeyState while a message is handled.
void NoteKeyboardState(Qt::KeyboardModifiers Modifiers);
void NoteMouseButtons(Qt::MouseButtons Buttons);
void NoteKeyDown(uint16_t VK, bool Down);

// The caret (QtHostWindow.cpp).
QRect CaretRect(const QtHost* Host);    // empty when Host does not show the caret now
QRect CaretBounds(const QtHost* Host);  // where Host's caret is, drawn or not
void CaretWindowGone(QtHost* Host);
// Focus and capture bookkeeping.
void NoteFocus(QtHost* Host, bool In);
void ForgetFocus(QtHost* Host);
HWND PreviousFocus();  // the window that lost the focus last
void CaptureWindowGone(QtHost* Host);
extern QtHost* gCursorHost;  // the window under the mouse
extern QPoint gMessagePos;   // screen position of the last mouse message

// The event type of posted messages, and posting one.
int PostedMessageEventType();
bool PostMessageTo(HWND Wnd, uint32_t Msg, WPARAM W, LPARAM L);
extern int gDispatching;  // messages being handled now, all windows together

// An exception thrown by a handler while Qt delivered an event cannot travel through
// Qt; it is kept and raised again by the application's next ProcessMessages or
// HandleMessage. Raised while a message is sent from our own code, it goes to the caller.
void KeepPendingException(std::exception_ptr E);
void RethrowPendingException();

}  // namespace kesto::qt
