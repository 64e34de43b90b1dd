// Window services with the platform's semantics: scroll bars, window scrolling, the
// caret, mouse capture, timers, sending and posting messages, invalidation, cursors
// and the input method's composition string. A window is named by its HWND, which a
// windowed control hands out through Handle().
#pragma once

#include <cstdint>

#include "platform/controls/Messages.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Cursors.h"
#include "platform/rtl/Types.h"

namespace kesto {

class TWinControl;
struct TWndHandle;  // the back end's window; opaque here
using HWND = TWndHandle*;

// The control a window belongs to; null for a null or destroyed window.
TWinControl* FindControl(HWND Wnd);

// ---- Windows ------------------------------------------------------------------------------

struct TCreateParams;
// Makes the window of Control (hidden) inside Params.WndParent, or as a top-level
// window when that is null. Destroying it detaches it from the control at once; a
// window destroyed while one of its own messages is handled goes away afterwards.
HWND CreateWindowEx(TWinControl* Control, const TCreateParams& Params);
bool DestroyWindow(HWND Wnd);
// Position in the parent's client area, size of the whole window (border and bars
// included). The client area changes before the call returns (WM_SIZE follows).
bool MoveWindow(HWND Wnd, int32_t X, int32_t Y, int32_t Width, int32_t Height, bool Repaint = true);
bool ShowWindow(HWND Wnd, bool Show);
bool IsWindowVisible(HWND Wnd);
bool EnableWindow(HWND Wnd, bool Enable);
bool IsWindowEnabled(HWND Wnd);
bool SetWindowOrder(HWND Wnd, bool ToFront);
// Changes the frame styles (WS_BORDER, WS_EX_CLIENTEDGE, WS_VSCROLL, WS_HSCROLL) of an
// existing window; the client area follows at once.
bool SetWindowStyles(HWND Wnd, uint32_t Style, uint32_t ExStyle);

// ---- Messages ---------------------------------------------------------------------------

// Runs the window's WndProc at once and returns Result. 0 for a null window.
LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// Queues the message through the event loop; false for a null window. A message posted
// to a window that is destroyed before it is delivered is dropped.
bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);

// ---- Scroll bars ------------------------------------------------------------------------

struct TScrollInfo {
    uint32_t cbSize = sizeof(TScrollInfo);
    uint32_t fMask = 0;
    int32_t nMin = 0;
    int32_t nMax = 0;
    uint32_t nPage = 0;
    int32_t nPos = 0;
    int32_t nTrackPos = 0;
};
using SCROLLINFO = TScrollInfo;

// Sets range, page and position (by fMask) of SB_HORZ or SB_VERT and returns the new
// position. Setting the range or page shows the bar when nPage <= nMax - nMin (so
// that there is something to scroll) and hides it otherwise, or, with
// SIF_DISABLENOSCROLL, keeps it shown but disabled. The client area changes before
// the call returns, and the window receives WM_SIZE.
int32_t SetScrollInfo(HWND Wnd, int32_t Bar, const TScrollInfo& Info, bool Redraw = true);
bool GetScrollInfo(HWND Wnd, int32_t Bar, TScrollInfo& Info);
int32_t SetScrollPos(HWND Wnd, int32_t Bar, int32_t Pos, bool Redraw = true);  // returns the old position
int32_t GetScrollPos(HWND Wnd, int32_t Bar);
bool SetScrollRange(HWND Wnd, int32_t Bar, int32_t MinPos, int32_t MaxPos, bool Redraw = true);
bool GetScrollRange(HWND Wnd, int32_t Bar, int32_t& MinPos, int32_t& MaxPos);
bool ShowScrollBar(HWND Wnd, int32_t Bar, bool Show);  // SB_HORZ, SB_VERT or SB_BOTH
bool EnableScrollBar(HWND Wnd, int32_t Bar, uint32_t Arrows);  // ESB_ENABLE_BOTH / ESB_DISABLE_BOTH
// Whether the bar is shown now.
bool IsScrollBarVisible(HWND Wnd, int32_t Bar);

// Moves the pixels of the client area (or of Scroll, clipped to Clip) by (Dx, Dy) and
// invalidates what is uncovered. The caret is hidden meanwhile and not moved.
bool ScrollWindow(HWND Wnd, int32_t Dx, int32_t Dy, const TRect* Scroll, const TRect* Clip);
inline constexpr uint32_t SW_INVALIDATE = 0x0002;
inline constexpr uint32_t SW_ERASE = 0x0004;
// As ScrollWindow; gives the uncovered rectangle in Update (when not null).
int32_t ScrollWindowEx(HWND Wnd, int32_t Dx, int32_t Dy, const TRect* Scroll, const TRect* Clip,
                       TRect* Update, uint32_t Flags);

// ---- Painting ---------------------------------------------------------------------------

struct TPaintStruct {
    HDC hdc = nullptr;
    bool fErase = false;  // the background still needs erasing (WM_ERASEBKGND answered 0)
    TRect rcPaint;        // bounds of the area to paint, in client coordinates
};
using PAINTSTRUCT = TPaintStruct;
// Inside WM_PAINT: a device context drawing on the window, clipped to the area to paint.
// Sends WM_ERASEBKGND first when the invalidation asked for erasing. Outside WM_PAINT
// the device context measures but draws nothing, and rcPaint is empty.
HDC BeginPaint(HWND Wnd, TPaintStruct& Paint);
bool EndPaint(HWND Wnd, const TPaintStruct& Paint);

bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase);  // null Rect: the whole client area
bool ValidateRect(HWND Wnd, const TRect* Rect);
// Paints the invalid part of the window at once (nothing when nothing is invalid).
bool UpdateWindow(HWND Wnd);
bool GetUpdateRect(HWND Wnd, TRect& Rect);
bool GetClientRect(HWND Wnd, TRect& Rect);
bool ClientToScreen(HWND Wnd, TPoint& P);
bool ScreenToClient(HWND Wnd, TPoint& P);

// ---- Caret ------------------------------------------------------------------------------

// One caret per thread, owned by one window. It is drawn by inverting its rectangle,
// blinks at the system rate, is hidden while the window paints or scrolls, and moves
// only when told to. A new caret starts hidden (ShowCaret shows it).
bool CreateCaret(HWND Wnd, int32_t Width, int32_t Height);
bool DestroyCaret();
bool ShowCaret(HWND Wnd);  // null: the owner
bool HideCaret(HWND Wnd);  // hide calls nest; each needs a ShowCaret
bool SetCaretPos(int32_t X, int32_t Y);
bool GetCaretPos(TPoint& P);
// The caret's width (X) and height (Y); false when there is no caret.
bool GetCaretSize(TPoint& Size);
// Whether the caret is shown (ShowCaret balanced every HideCaret), blinking or not.
bool IsCaretShown();
// Half the blink period in milliseconds (the time the caret is on, then off).
uint32_t GetCaretBlinkTime();
// The window that owns the caret, and whether the caret is drawn at this moment.
HWND GetCaretWindow();
bool IsCaretDrawn();

// ---- Capture and focus -------------------------------------------------------------------

// Mouse messages go to Wnd until ReleaseCapture; the window losing the capture gets
// WM_CAPTURECHANGED. Returns the window that had it.
HWND SetCapture(HWND Wnd);
bool ReleaseCapture();
HWND GetCapture();
HWND GetFocus();
HWND SetFocus(HWND Wnd);  // returns the window that had the focus

// ---- Timers ------------------------------------------------------------------------------

// Starts (or restarts) timer IDEvent of the window: WM_TIMER with wParam = IDEvent
// every Elapse milliseconds. Returns IDEvent, 0 for a null window.
uintptr_t SetTimer(HWND Wnd, uintptr_t IDEvent, uint32_t Elapse);
bool KillTimer(HWND Wnd, uintptr_t IDEvent);

// ---- Cursors -----------------------------------------------------------------------------

struct TCursorHandle;  // the back end's cursor
using HCURSOR = TCursorHandle*;
// The cursor of a stock or registered TCursor number (shared; never destroyed).
HCURSOR LoadCursor(TCursor Cursor);
// A cursor made from a picture; destroyed with DestroyCursor.
HCURSOR CreateCursorFromImage(const TCursorImage& Image);
bool DestroyCursor(HCURSOR Cursor);
// Sets the cursor of the window under the mouse; returns the previous one. Used while
// answering WM_SETCURSOR.
HCURSOR SetCursor(HCURSOR Cursor);
bool GetCursorPos(TPoint& P);
// The screen position of the mouse at the last mouse message a window received.
TPoint GetMessagePos();

// ---- Input method -------------------------------------------------------------------------

// The composition string (GCS_COMPSTR) or the committed string (GCS_RESULTSTR) while
// WM_IME_COMPOSITION is handled.
String ImmGetCompositionString(HWND Wnd, LPARAM Which);
// Tells the input method that the caret or the font of the window changed, so that its
// candidate window follows (the control answers where through its input-method state).
void ImmUpdateCompositionWindow(HWND Wnd);

// ---- System settings ------------------------------------------------------------------------

inline constexpr int32_t SM_CXVSCROLL = 2;
inline constexpr int32_t SM_CYHSCROLL = 3;
inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXDOUBLECLK = 36;
inline constexpr int32_t SM_CYDOUBLECLK = 37;
inline constexpr int32_t SM_CXEDGE = 45;
inline constexpr int32_t SM_CYEDGE = 46;
inline constexpr int32_t SM_CXBORDER = 5;
inline constexpr int32_t SM_CYBORDER = 6;
int32_t GetSystemMetrics(int32_t Index);
uint32_t GetDoubleClickTime();
// The wheel-scroll-lines setting (lines per notch of 120).
uint32_t GetWheelScrollLines();

}  // namespace kesto
