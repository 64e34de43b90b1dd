// The window services on Qt: windows, messages, scroll bars, scrolling, painting, the
// caret, capture, focus, timers, cursors and system settings.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <map>

#include "platform/controls/Application.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/qt/QtHost.h"
#include "platform/qt/QtInterop.h"
#include "platform/rtl/Threads.h"

namespace kesto {

using qt::QtHost;

namespace {

// TRect keeps Left, Top, Right and Bottom while QRect keeps a corner and a size, so the width and
// height are passed on. A TRect of 10, 20, 30, 50 becomes a QRect at 10, 20 that is 20 wide and 30
// high.
QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }
// Right and Bottom lie one past the last pixel, so they are built from position plus size.
// QRect::right() and bottom() name the last pixel itself and would give 29 and 49 where 30 and 50
// are meant.
TRect FromQRect(const QRect& R) { return TRect{R.x(), R.y(), R.x() + R.width(), R.y() + R.height()}; }

// Bar is used as an index into the host's Bar and Bars arrays, so the functions below test it
// first. SB_BOTH is refused here; ShowScrollBar and EnableScrollBar deal with it themselves.
bool ValidBar(int32_t Bar) { return Bar == SB_HORZ || Bar == SB_VERT; }

// ---- The caret ----------------------------------------------------------------------------

struct CaretState {
    // The window that has the caret, or null when there is none. Nearly every caret function tests
    // this first, and the other fields mean something only while it is set.
    QtHost* Owner = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    // Top left corner in client coordinates of Owner, as SetCaretPos gives it.
    QPoint Pos;
    int32_t HideCount = 1;  // a new caret is hidden until ShowCaret
    // The current blink phase. The timer flips it, and RestartBlink sets it back to true so that a
    // fresh or moved caret begins visible.
    bool BlinkOn = true;
    bool Suppressed = false;  // while scrolling
    QTimer* Blink = nullptr;
};
CaretState gCaret;

// A caret with no width or height would give an empty rectangle, which the paint code could not
// tell from a hidden caret, so each side is at least 1.
QRect RawCaretRect() { return QRect(gCaret.Pos, QSize(std::max(gCaret.Width, 1), std::max(gCaret.Height, 1))); }

// Asks for a repaint of where the caret is now and of where it was last drawn. After a move the
// two differ, and leaving out CaretDrawn would leave the old image on the screen. The update is
// queued, so several calls in a row can end in one paint.
void RepaintCaret() {
    QtHost* H = gCaret.Owner;
    if (!H || !H->Client) return;
    H->CaretPending = true;
    H->Client->update(QRegion(RawCaretRect()) + QRegion(H->CaretDrawn));
}

// Begins a new visible phase. The timer is made on first use and then kept; starting a running
// QTimer begins its interval anew, so a caret that moves with each key typed does not blink off in
// between.
void RestartBlink() {
    gCaret.BlinkOn = true;
    if (!gCaret.Blink) {
        qt::EnsureApplication();
        gCaret.Blink = new QTimer(qApp);
        QObject::connect(gCaret.Blink, &QTimer::timeout, [] {
            gCaret.BlinkOn = !gCaret.BlinkOn;
            RepaintCaret();
        });
    }
    // The timer runs on half the blink period, as each timeout flips the phase once. With 530 the
    // caret is on for 530 ms and off for 530 ms.
    const int Half = static_cast<int>(GetCaretBlinkTime());
    if (Half > 0)
        gCaret.Blink->start(Half);
    else
        gCaret.Blink->stop();  // the system asks for a steady caret
}

QtHost* gFocus = nullptr;
QtHost* gPreviousFocus = nullptr;
QtHost* gCapture = nullptr;
TCursorHandle* gCurrentCursor = nullptr;

// Gives the host only while it is alive. A handle can outlast its window, so the functions here go
// through this test before they touch Frame or Client, and report failure on null.
QtHost* HostOf(HWND Wnd) {
    QtHost* H = QtHost::From(Wnd);
    return H && H->Alive() ? H : nullptr;
}

// Foreign widgets as parent windows: one handle per widget, dropped with the widget.
std::map<QWidget*, TWndHandle*>& ForeignHandles() {
    static std::map<QWidget*, TWndHandle*> M;
    return M;
}

}  // namespace

namespace qt {

// The caret's place whether or not it can be seen at the moment, unlike CaretRect, which is empty
// while the caret is hidden, in its off phase or suppressed.
QRect CaretBounds(const QtHost* Host) { return gCaret.Owner == Host ? RawCaretRect() : QRect(); }

// Decides whether the caret shows: it must belong to Host, have a hide count of 0, be in its
// visible phase and not be suppressed by a scroll. If one of these fails the rectangle is empty.
QRect CaretRect(const QtHost* Host) {
    if (gCaret.Owner != Host || gCaret.HideCount > 0 || !gCaret.BlinkOn || gCaret.Suppressed) return QRect();
    return RawCaretRect();
}

// The counterpart of DestroyCaret for a window that is going away: it lets go of the host without
// asking its client widget for a repaint. The timer stops, since its ticks would have nothing to
// draw.
void CaretWindowGone(QtHost* Host) {
    if (gCaret.Owner != Host) return;
    gCaret.Owner = nullptr;
    if (gCaret.Blink) gCaret.Blink->stop();
}

// The loss of focus clears gFocus only if it still names the same host. Should the new window
// report its gain before the old one reports its loss, the new entry survives. The window that
// lost the focus is kept for PreviousFocus.
void NoteFocus(QtHost* Host, bool In) {
    if (In) {
        gFocus = Host;
    } else {
        if (gFocus == Host) gFocus = nullptr;
        gPreviousFocus = Host;
    }
}

// Both pointers are plain and do not own the host, so a host that goes away has to be taken out of
// both or they would dangle.
void ForgetFocus(QtHost* Host) {
    if (gFocus == Host) gFocus = nullptr;
    if (gPreviousFocus == Host) gPreviousFocus = nullptr;
}

HWND PreviousFocus() { return gPreviousFocus && gPreviousFocus->Alive() ? gPreviousFocus->Handle() : nullptr; }

// Drops the capture without sending WM_CAPTURECHANGED, since the window that would receive it is
// the one going away.
void CaptureWindowGone(QtHost* Host) {
    if (gCapture == Host) gCapture = nullptr;
}

// A control's own widget answers with its real window handle. For another widget a handle is made
// once and cached, so repeated calls for the same widget return the same pointer. Null gives null.
HWND ParentHandleOf(QWidget* Widget) {
    if (!Widget) return nullptr;
    if (HWND H = WidgetHandle(Widget)) return H;
    auto& M = ForeignHandles();
    auto It = M.find(Widget);
    if (It != M.end()) return It->second;
    auto* H = new TWndHandle;
    H->Container = Widget;
    M[Widget] = H;
    // The map is keyed by address, and a later widget may be given the same address, so the entry
    // has to go when the widget does. The handle is deleted here too, so callers must not delete
    // it. Widget serves only as a key in this handler and is not dereferenced.
    QObject::connect(Widget, &QObject::destroyed, [Widget] {
        auto& Map = ForeignHandles();
        auto Found = Map.find(Widget);
        if (Found == Map.end()) return;
        delete Found->second;
        Map.erase(Found);
    });
    return H;
}

// Looks at the widget and then at its direct parent, no further. A scroll bar placed directly on a
// frame finds that frame's host, while a widget two levels below a client area gives null. Null is
// also the answer when the host found is no longer alive.
HWND WidgetHandle(QWidget* Widget) {
    for (QWidget* W = Widget; W; W = W->parentWidget()) {
        if (auto* C = dynamic_cast<QtHostClient*>(W)) return C->Host->Alive() ? C->Host->Handle() : nullptr;
        if (auto* F = dynamic_cast<QtHostFrame*>(W)) return F->Host->Alive() ? F->Host->Handle() : nullptr;
        if (W != Widget) break;
    }
    return nullptr;
}

QWidget* ControlWidget(TWinControl* Control) {
    QtHost* H = QtHost::From(Control->Handle());
    return H ? H->Frame : nullptr;
}

QWidget* ClientWidget(TWinControl* Control) {
    QtHost* H = QtHost::From(Control->Handle());
    return H ? H->Client : nullptr;
}

void SetParentWidget(TWinControl* Control, QWidget* Widget) {
    Control->SetParentWindow(ParentHandleOf(Widget));
}

}  // namespace qt

TWinControl* FindControl(HWND Wnd) {
    QtHost* H = HostOf(Wnd);
    return H ? H->Control : nullptr;
}

// QApplication::widgetAt needs an application object, hence the test. Where no widget of this
// program lies under the point it returns null, and null passes through WidgetHandle and
// FindControl as no control.
TWinControl* FindVCLWindow(TPoint ScreenPos) {
    if (!qt::ApplicationExists()) return nullptr;
    QWidget* W = QApplication::widgetAt(ScreenPos.X, ScreenPos.Y);
    return FindControl(qt::WidgetHandle(W));
}

// ---- Windows -----------------------------------------------------------------------------

HWND CreateWindowEx(TWinControl* Control, const TCreateParams& Params) {
    Application->Initialize();
    QWidget* Parent = Params.WndParent ? Params.WndParent->Container.data() : nullptr;
    // A null WndParent is allowed and makes a window without a parent. A parent handle whose
    // widget has gone is a different case and is refused, as the window would otherwise quietly
    // come up on its own.
    if (Params.WndParent && !Parent) throw EInvalidOperation(u"Parent window has been destroyed");
    auto* H = new QtHost(Control, Params, Parent);
    return H->Handle();
}

// Works once for a window: a second call finds the host no longer alive and returns false.
bool DestroyWindow(HWND Wnd) {
    QtHost* H = QtHost::From(Wnd);
    if (!H || !H->Alive()) return false;
    H->Destroy();
    return true;
}

bool MoveWindow(HWND Wnd, int32_t X, int32_t Y, int32_t Width, int32_t Height, bool Repaint) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    // Negative sizes become 0, so a width of -5 gives an empty window. The geometry is set before
    // Layout, which has to arrange the client area and the bars for the new size.
    H->Frame->setGeometry(X, Y, std::max(Width, 0), std::max(Height, 0));
    H->Layout(true);
    if (Repaint) H->Frame->update();
    return true;
}

bool ShowWindow(HWND Wnd, bool Show) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    // The old state is asked relative to the parent, so a child that was shown inside a hidden
    // parent still counts as shown. IsWindowVisible differs: it is true only when the parents are
    // visible too.
    const bool Was = H->Frame->isVisibleTo(H->Frame->parentWidget());
    H->Frame->setVisible(Show);
    return Was;
}

bool IsWindowVisible(HWND Wnd) {
    QtHost* H = HostOf(Wnd);
    return H && H->Frame->isVisible();
}

bool EnableWindow(HWND Wnd, bool Enable) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    // The result is the earlier disabled state, not success. Disabling an enabled window returns
    // false, and enabling it again returns true.
    const bool WasDisabled = !H->Frame->isEnabled();
    H->Frame->setEnabled(Enable);
    return WasDisabled;
}

bool IsWindowEnabled(HWND Wnd) {
    QtHost* H = HostOf(Wnd);
    return H && H->Frame->isEnabled();
}

bool SetWindowOrder(HWND Wnd, bool ToFront) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    if (ToFront)
        H->Frame->raise();
    else
        H->Frame->lower();
    return true;
}

bool SetWindowStyles(HWND Wnd, uint32_t Style, uint32_t ExStyle) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    // The exclusive or leaves just the bits that differ. If WS_VSCROLL is set both before and
    // after, its bit is 0 here and a vertical bar that ShowScrollBar has hidden stays hidden.
    const uint32_t Changed = H->Style ^ Style;
    H->Style = Style;
    H->ExStyle = ExStyle;
    // The bars follow their style bits only when those change; otherwise they keep what
    // the scroll-bar functions made of them.
    if (Changed & WS_VSCROLL) H->Bar[SB_VERT].Shown = (Style & WS_VSCROLL) != 0;
    if (Changed & WS_HSCROLL) H->Bar[SB_HORZ].Shown = (Style & WS_HSCROLL) != 0;
    H->ApplyFocusPolicy();
    // Layout comes after the new styles and Shown flags are stored, as it works from them.
    H->Layout(true);
    H->Frame->update();
    return true;
}

// ---- Messages ------------------------------------------------------------------------------

LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    if (qt::ApplicationExists() && !qt::IsGuiThread()) {
        // As on the platform, a message sent from another thread is handled by the
        // window's thread while the sender waits.
        LRESULT R = 0;
        // R and the arguments can be captured by reference because Synchronize returns only after
        // the call has run. On the window's thread the nested SendMessage passes the test above
        // and goes straight to the control.
        TThread::Synchronize(nullptr, [&] { R = SendMessage(Wnd, Msg, WParam, LParam); });
        return R;
    }
    TWinControl* C = FindControl(Wnd);
    return C ? C->Perform(Msg, WParam, LParam) : 0;
}

bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    return qt::PostMessageTo(Wnd, Msg, WParam, LParam);
}

// ---- Scroll bars -----------------------------------------------------------------------------

int32_t SetScrollInfo(HWND Wnd, int32_t Bar, const TScrollInfo& Info, bool) {
    QtHost* H = HostOf(Wnd);
    if (!H || !ValidBar(Bar)) return 0;
    return H->SetScrollInfo(Bar, Info);
}

bool GetScrollInfo(HWND Wnd, int32_t Bar, TScrollInfo& Info) {
    QtHost* H = HostOf(Wnd);
    if (!H || !ValidBar(Bar)) return false;
    // Writes just the members whose bits are set in fMask; the others keep what the caller had in
    // them.
    const qt::QtBarState& S = H->Bar[Bar];
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = S.Min;
        Info.nMax = S.Max;
    }
    if (Info.fMask & SIF_PAGE) Info.nPage = S.Page;
    if (Info.fMask & SIF_POS) Info.nPos = S.Pos;
    // The tracking position differs from the real one only while the user holds the slider. At
    // other times Pos is reported, so a stale TrackPos from an earlier drag is not seen.
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = H->Bars[Bar]->isSliderDown() ? S.TrackPos : S.Pos;
    return true;
}

int32_t SetScrollPos(HWND Wnd, int32_t Bar, int32_t Pos, bool Redraw) {
    QtHost* H = HostOf(Wnd);
    if (!H || !ValidBar(Bar)) return 0;
    // Read before the change, because the result is the earlier position. Moving a bar from 5 to 8
    // returns 5.
    const int32_t Old = H->Bar[Bar].Pos;
    TScrollInfo I;
    I.fMask = SIF_POS;
    I.nPos = Pos;
    SetScrollInfo(Wnd, Bar, I, Redraw);
    return Old;
}

int32_t GetScrollPos(HWND Wnd, int32_t Bar) {
    QtHost* H = HostOf(Wnd);
    return H && ValidBar(Bar) ? H->Bar[Bar].Pos : 0;
}

bool SetScrollRange(HWND Wnd, int32_t Bar, int32_t MinPos, int32_t MaxPos, bool Redraw) {
    TScrollInfo I;
    I.fMask = SIF_RANGE;
    I.nMin = MinPos;
    I.nMax = MaxPos;
    // SetScrollInfo returns a number and cannot say that it failed, so the window and the bar are
    // tested here to give a proper false.
    if (!HostOf(Wnd) || !ValidBar(Bar)) return false;
    SetScrollInfo(Wnd, Bar, I, Redraw);
    return true;
}

bool GetScrollRange(HWND Wnd, int32_t Bar, int32_t& MinPos, int32_t& MaxPos) {
    QtHost* H = HostOf(Wnd);
    if (!H || !ValidBar(Bar)) return false;
    MinPos = H->Bar[Bar].Min;
    MaxPos = H->Bar[Bar].Max;
    return true;
}

bool ShowScrollBar(HWND Wnd, int32_t Bar, bool Show) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    if (Bar == SB_BOTH) {
        // One layout for both, so the client area changes once.
        if (H->Bar[SB_VERT].Shown == Show && H->Bar[SB_HORZ].Shown == Show) return true;
        H->Bar[SB_VERT].Shown = Show;
        H->Bar[SB_HORZ].Shown = Show;
        H->Layout(true);
        return true;
    }
    if (!ValidBar(Bar)) return false;
    H->ShowBar(Bar, Show);
    return true;
}

bool EnableScrollBar(HWND Wnd, int32_t Bar, uint32_t Arrows) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    for (int32_t B : {SB_HORZ, SB_VERT}) {
        if (Bar != SB_BOTH && Bar != B) continue;
        // Just ESB_DISABLE_BOTH disables the bar; other values of Arrows enable it. SyncBar
        // follows so that the Qt scroll bar takes over the stored state.
        H->Bar[B].Disabled = Arrows == ESB_DISABLE_BOTH;
        H->SyncBar(B);
    }
    return true;
}

bool IsScrollBarVisible(HWND Wnd, int32_t Bar) {
    QtHost* H = HostOf(Wnd);
    return H && ValidBar(Bar) && H->Bar[Bar].Shown;
}

// Moves the pixels of the area left after clipping, shifts the pending invalid region along with
// them and invalidates the strip laid bare. The result tells the shape of that strip, and Update
// receives its bounding rectangle.
int32_t ScrollWindowEx(HWND Wnd, int32_t Dx, int32_t Dy, const TRect* Scroll, const TRect* Clip, TRect* Update,
                       uint32_t) {
    QtHost* H = HostOf(Wnd);
    if (!H) return RGN_ERROR;
    QRect Area = Scroll ? ToQRect(*Scroll) : H->Client->rect();
    if (Clip) Area &= ToQRect(*Clip);
    Area &= H->Client->rect();
    // Cleared before the early return below, so a caller that gets NULLREGION also gets an empty
    // rectangle rather than old contents.
    if (Update) *Update = TRect{};
    if (Area.isEmpty() || (Dx == 0 && Dy == 0)) return NULLREGION;
    // The caret is hidden while the pixels move (it would move with them), and comes back
    // where the control puts it.
    const bool CaretHere = !H->CaretDrawn.isEmpty();
    if (CaretHere && !H->InPaint) {
        // Suppressed makes CaretRect empty, and repaint runs at once, unlike update, so the caret
        // is off the screen before the pixels are copied. Inside a paint this is skipped, since Qt
        // does not allow a repaint to start from one.
        gCaret.Suppressed = true;
        H->CaretPending = true;
        H->Client->repaint(H->CaretDrawn);
    }
    H->Client->scroll(Dx, Dy, Area);
    // Pending invalid areas move with the pixels, as the platform moves them.
    QRegion Moved = H->Invalid & Area;
    H->Invalid -= Moved;
    Moved.translate(Dx, Dy);
    // What moves out of the area is dropped. With an area 100 high and Dy of -10, invalid rows 50
    // to 59 become 40 to 49, and invalid rows 0 to 9 vanish, because their pixels have gone too.
    H->Invalid += Moved & Area;
    // The old area minus its shifted copy. For an area 100 by 100 and Dy of -10 this is the strip
    // of rows 90 to 99, one rectangle. With Dx of -10 as well it is an L shape, which gives
    // COMPLEXREGION, and its bounding rectangle is the whole area.
    QRegion Uncovered = QRegion(Area) - QRegion(Area.translated(Dx, Dy));
    H->Invalid += Uncovered;
    if (Update) *Update = FromQRect(Uncovered.boundingRect());
    if (gCaret.Suppressed) {
        gCaret.Suppressed = false;
        RepaintCaret();
    }
    return Uncovered.rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}

// A scroll that moves nothing yields NULLREGION, which still counts as success; only a missing
// window is a failure.
bool ScrollWindow(HWND Wnd, int32_t Dx, int32_t Dy, const TRect* Scroll, const TRect* Clip) {
    return ScrollWindowEx(Wnd, Dx, Dy, Scroll, Clip, nullptr, SW_INVALIDATE) != RGN_ERROR;
}

// ---- Painting -------------------------------------------------------------------------------

HDC BeginPaint(HWND Wnd, TPaintStruct& Paint) {
    QtHost* H = HostOf(Wnd);
    if (!H) {
        Paint = TPaintStruct{};
        return nullptr;
    }
    return H->BeginPaint(Paint);
}

bool EndPaint(HWND Wnd, const TPaintStruct&) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    H->EndPaint();
    return true;
}

bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    const QRect R = Rect ? (ToQRect(*Rect) & H->Client->rect()) : H->Client->rect();
    // Set before the test for an empty rectangle, so a request to erase is remembered even when no
    // pixel is added.
    if (Erase) H->EraseNeeded = true;
    if (R.isEmpty()) return true;
    H->Invalid += R;
    // A paint that touches the caret repaints all of it, so that its inversion is
    // either wholly painted over or wholly kept.
    const QRegion Caret = QRegion(H->CaretDrawn) + QRegion(qt::CaretRect(H));
    H->Client->update(R.intersects(Caret.boundingRect()) ? QRegion(R) + Caret : QRegion(R));
    return true;
}

// Takes the area out of the host's own record only. An update already queued with Qt is not
// withdrawn by this.
bool ValidateRect(HWND Wnd, const TRect* Rect) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    if (Rect)
        H->Invalid -= ToQRect(*Rect);
    else
        H->Invalid = QRegion();
    return true;
}

bool UpdateWindow(HWND Wnd) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    // Paints at once instead of waiting for the event loop. A window that is being painted is left
    // alone, as a repaint from within its paint would recurse; that and an empty invalid region
    // both still return true.
    if (!H->Invalid.isEmpty() && H->Client->isVisible() && !H->InPaint) H->Client->repaint(H->Invalid);
    return true;
}

bool GetUpdateRect(HWND Wnd, TRect& Rect) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    Rect = FromQRect(H->Invalid.boundingRect());
    // Rect is filled in either case; the result says whether there is anything to paint.
    return !H->Invalid.isEmpty();
}

bool GetClientRect(HWND Wnd, TRect& Rect) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    const QRect G = H->ClientGeometry();
    Rect = TRect{0, 0, G.width(), G.height()};
    return true;
}

bool ClientToScreen(HWND Wnd, TPoint& P) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    const QPoint G = H->Client->mapToGlobal(QPoint(P.X, P.Y));
    P = TPoint{G.x(), G.y()};
    return true;
}

bool ScreenToClient(HWND Wnd, TPoint& P) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    const QPoint L = H->Client->mapFromGlobal(QPoint(P.X, P.Y));
    P = TPoint{L.x(), L.y()};
    return true;
}

// ---- Caret ---------------------------------------------------------------------------------

bool CreateCaret(HWND Wnd, int32_t Width, int32_t Height) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    // There is one caret for the whole program, so a new one replaces the old, even one in another
    // window. DestroyCaret has the old window repainted where the caret was drawn.
    if (gCaret.Owner) DestroyCaret();
    gCaret.Owner = H;
    // Width 0 is the system's caret width.
    gCaret.Width = Width > 0 ? Width : 1;
    // A height of 0 or less takes the line height of the control's font.
    gCaret.Height = Height > 0 ? Height : QFontMetrics(qt::ToQFont(H->Control->Font())).height();
    gCaret.HideCount = 1;
    gCaret.Pos = QPoint(0, 0);
    RestartBlink();
    return true;
}

bool DestroyCaret() {
    if (!gCaret.Owner) return false;
    QtHost* H = gCaret.Owner;
    // The owner is cleared before the repaint is queued: when that paint arrives CaretRect is
    // empty, so the caret is removed and not drawn again.
    gCaret.Owner = nullptr;
    if (!H->CaretDrawn.isEmpty()) {
        H->CaretPending = true;
        H->Client->update(H->CaretDrawn);
    }
    gCaret.HideCount = 1;
    if (gCaret.Blink) gCaret.Blink->stop();
    return true;
}

bool ShowCaret(HWND Wnd) {
    if (!gCaret.Owner || (Wnd && QtHost::From(Wnd) != gCaret.Owner)) return false;
    if (gCaret.HideCount == 0) return true;
    // Hiding and showing are counted. After CreateCaret the count is 1; a HideCaret makes it 2, so
    // it takes two ShowCaret calls to reach 0 and show the caret. The test above keeps extra calls
    // from going below 0.
    if (--gCaret.HideCount == 0) {
        RestartBlink();
        RepaintCaret();
    }
    return true;
}

bool HideCaret(HWND Wnd) {
    if (!gCaret.Owner || (Wnd && QtHost::From(Wnd) != gCaret.Owner)) return false;
    // The count rises on each call, but only the step from 0 to 1 changes what is seen, so only
    // that one repaints.
    if (gCaret.HideCount++ == 0) RepaintCaret();
    return true;
}

bool SetCaretPos(int32_t X, int32_t Y) {
    if (!gCaret.Owner) return false;
    if (gCaret.Pos == QPoint(X, Y)) return true;
    // Called before and after the move: the first call covers the old place, the second the new
    // one.
    RepaintCaret();
    gCaret.Pos = QPoint(X, Y);
    // A moved caret shows at once and starts its blink again.
    if (gCaret.HideCount == 0) RestartBlink();
    RepaintCaret();
    if (gCaret.Owner->Client->testAttribute(Qt::WA_InputMethodEnabled) && qt::ApplicationExists())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    return true;
}

bool GetCaretPos(TPoint& P) {
    if (!gCaret.Owner) return false;
    P = TPoint{gCaret.Pos.x(), gCaret.Pos.y()};
    return true;
}

bool GetCaretSize(TPoint& Size) {
    if (!gCaret.Owner) return false;
    Size = TPoint{gCaret.Width, gCaret.Height};
    return true;
}

// Tells whether the caret is meant to show and ignores the blink. IsCaretDrawn also takes the
// blink phase and the suppression into account, so it turns false in each off phase.
bool IsCaretShown() { return gCaret.Owner && gCaret.HideCount <= 0; }

uint32_t GetCaretBlinkTime() {
    if (!qt::ApplicationExists()) return 530;
    const int Flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Qt gives the full on and off period, the platform half of it: 1000 becomes 500. Zero or less
    // means no blinking and comes back as 0, on which RestartBlink stops the timer.
    return Flash > 0 ? static_cast<uint32_t>(Flash / 2) : 0;
}

HWND GetCaretWindow() { return gCaret.Owner ? gCaret.Owner->Handle() : nullptr; }

bool IsCaretDrawn() { return gCaret.Owner && !qt::CaretRect(gCaret.Owner).isEmpty(); }

// ---- Capture and focus -------------------------------------------------------------------------

HWND SetCapture(HWND Wnd) {
    QtHost* H = HostOf(Wnd);
    QtHost* Old = gCapture;
    // An invalid handle and the window that already has the capture both leave everything as it
    // is.
    if (!H || Old == H) return Old ? Old->Handle() : nullptr;
    gCapture = H;
    // Qt already routes the mouse to a widget while one of its buttons is held.
    if (QApplication::mouseButtons() == Qt::NoButton && H->Client->isVisible()) H->Client->grabMouse();
    if (Old && Old->Alive()) {
        // The old client gives up the mouse only if it is still the grabber. When the new client
        // has just grabbed it, releasing here is not wanted.
        if (QWidget::mouseGrabber() == Old->Client) Old->Client->releaseMouse();
        Old->Send(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(H->Handle()));
    }
    return Old ? Old->Handle() : nullptr;
}

bool ReleaseCapture() {
    QtHost* Old = gCapture;
    if (!Old) return true;
    // Cleared before the message goes out, so a handler for WM_CAPTURECHANGED sees no capture, and
    // a ReleaseCapture called from it returns at once instead of sending again.
    gCapture = nullptr;
    if (Old->Alive()) {
        if (QWidget::mouseGrabber() == Old->Client) Old->Client->releaseMouse();
        Old->Send(WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

HWND GetCapture() { return gCapture && gCapture->Alive() ? gCapture->Handle() : nullptr; }

HWND GetFocus() { return gFocus && gFocus->Alive() ? gFocus->Handle() : nullptr; }

HWND SetFocus(HWND Wnd) {
    // Read before the focus moves, because the caller is to get the window that had it until now.
    HWND Old = GetFocus();
    QtHost* H = HostOf(Wnd);
    if (!H) return Old;
    // As on the platform, focusing a window activates its top-level window. Platforms
    // without a window manager (offscreen, minimal) activate at once.
    QWidget* Top = H->Client->window();
    if (Top && Top->isVisible() && !Top->isActiveWindow()) {
        Top->activateWindow();
        const QString P = QGuiApplication::platformName();
        if (P == QLatin1String("offscreen") || P == QLatin1String("minimal")) QApplication::setActiveWindow(Top);
    }
    H->Client->setFocus(Qt::OtherFocusReason);
    return Old;
}

// ---- Timers ---------------------------------------------------------------------------------------

uintptr_t SetTimer(HWND Wnd, uintptr_t IDEvent, uint32_t Elapse) {
    QtHost* H = HostOf(Wnd);
    if (!H) return 0;
    auto It = H->Timers.find(IDEvent);
    // Setting an ID that is already running replaces its timer; without this the old Qt timer
    // would go on firing beside the new one.
    if (It != H->Timers.end()) H->Client->killTimer(It->second);
    // The platform runs timers of at least 10 ms.
    const int QtId = H->Client->startTimer(static_cast<int>(std::max<uint32_t>(Elapse, 10)), Qt::PreciseTimer);
    if (QtId == 0) return 0;
    H->Timers[IDEvent] = QtId;
    // 0 means failure to the caller, so a timer with ID 0 reports 1. It is stored under 0 all the
    // same, and that is the ID KillTimer looks for.
    return IDEvent == 0 ? 1 : IDEvent;
}

bool KillTimer(HWND Wnd, uintptr_t IDEvent) {
    QtHost* H = HostOf(Wnd);
    if (!H) return false;
    auto It = H->Timers.find(IDEvent);
    if (It == H->Timers.end()) return false;
    H->Client->killTimer(It->second);
    H->Timers.erase(It);
    return true;
}

// ---- Cursors ---------------------------------------------------------------------------------------

HCURSOR LoadCursor(TCursor Cursor) {
    // Keeps one handle for each cursor number until the program ends, so a caller may hold the
    // pointer. Shared marks these handles, and DestroyCursor refuses to delete them.
    static std::map<TCursor, std::unique_ptr<TCursorHandle>> Shared;
    qt::EnsureApplication();
    std::unique_ptr<TCursorHandle>& H = Shared[Cursor];
    const bool Fresh = H == nullptr;
    if (Fresh) {
        H = std::make_unique<TCursorHandle>();
        H->Shared = true;
    }
    // Registered pictures may change; the handle stays, its picture follows.
    if (Fresh || Cursor > 0) H->Cursor = qt::ToQCursor(Cursor);
    return H.get();
}

// The new handle belongs to the caller, who ends it with DestroyCursor. An empty image gives null.
HCURSOR CreateCursorFromImage(const TCursorImage& Image) {
    if (Image.Empty()) return nullptr;
    qt::EnsureApplication();
    QImage Img(Image.Width, Image.Height, QImage::Format_ARGB32);
    for (int32_t Y = 0; Y < Image.Height; ++Y)
        for (int32_t X = 0; X < Image.Width; ++X)
            Img.setPixel(X, Y, Image.Pixels[static_cast<size_t>(Y * Image.Width + X)]);
    auto* H = new TCursorHandle;
    H->Cursor = QCursor(QPixmap::fromImage(Img), Image.HotX, Image.HotY);
    return H;
}

bool DestroyCursor(HCURSOR Cursor) {
    if (!Cursor || Cursor->Shared) return false;
    // Without this the next SetCursor would return a pointer to the deleted handle as the old
    // cursor.
    if (gCurrentCursor == Cursor) gCurrentCursor = nullptr;
    delete Cursor;
    return true;
}

HCURSOR SetCursor(HCURSOR Cursor) {
    HCURSOR Old = gCurrentCursor;
    gCurrentCursor = Cursor;
    for (QtHost* H : {qt::gCursorHost}) {
        if (!H || !H->Alive()) continue;
        // While the host is handling its own cursor request, the choice is only noted for it;
        // otherwise it goes straight to the client widget. A null cursor outside such a request
        // leaves the widget's cursor as it is.
        if (H->InSetCursor)
            H->CursorDuringSetCursor = Cursor;
        else if (Cursor)
            H->Client->setCursor(Cursor->Cursor);
    }
    return Old;
}

bool GetCursorPos(TPoint& P) {
    if (!qt::ApplicationExists()) return false;
    const QPoint G = QCursor::pos();
    P = TPoint{G.x(), G.y()};
    return true;
}

namespace qt {
QPoint gMessagePos;
}

TPoint GetMessagePos() { return TPoint{qt::gMessagePos.x(), qt::gMessagePos.y()}; }

// ---- Input method -------------------------------------------------------------------------------

String ImmGetCompositionString(HWND Wnd, LPARAM Which) {
    QtHost* H = HostOf(Wnd);
    if (!H) return String();
    // The result string is tested first, so it wins when both bits are set.
    if (Which & GCS_RESULTSTR) return H->ResultString;
    if (Which & GCS_COMPSTR) return H->CompositionString;
    return String();
}

void ImmUpdateCompositionWindow(HWND Wnd) {
    QtHost* H = HostOf(Wnd);
    // Qt's input method serves the widget with the focus, so a window without it has nothing to
    // report.
    if (!H || !H->Client || !qt::ApplicationExists() || QApplication::focusWidget() != H->Client) return;
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont);
    // The pre-edit text is drawn at the caret: it moves with it.
    if (H->Composing) H->Client->update();
}

// ---- System settings --------------------------------------------------------------------------------

int32_t GetSystemMetrics(int32_t Index) {
    qt::EnsureApplication();
    switch (Index) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            QScreen* S = QGuiApplication::primaryScreen();
            if (!S) return 0;
            return Index == SM_CXSCREEN ? S->geometry().width() : S->geometry().height();
        }
        case SM_CXDOUBLECLK:
        // The platform's figure is the full width of a box around the first click, while Qt gives
        // the distance allowed to one side. A distance of 5 therefore becomes 10.
        case SM_CYDOUBLECLK: return 2 * QGuiApplication::styleHints()->mouseDoubleClickDistance();
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        default: return 0;
    }
}

uint32_t GetDoubleClickTime() {
    qt::EnsureApplication();
    return static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

uint32_t GetWheelScrollLines() {
    qt::EnsureApplication();
    const int N = QGuiApplication::styleHints()->wheelScrollLines();
    // Zero or less would make the wheel do nothing, so 3 lines are used instead.
    return N > 0 ? static_cast<uint32_t>(N) : 3;
}

}  // namespace kesto
