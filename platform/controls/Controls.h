// The controls folder: message-driven controls (this header), messages, the application,
// the clipboard, menus and the window services the back end provides.
//
// TControl, TWinControl, TCustomControl and TGraphicControl: message-driven controls.
//
// Every control has WndProc(TMessage&): it runs Dispatch, which maps message numbers to
// overridable handlers (WMKeyDown, WMLButtonDown, ...), whose default behaviour calls
// the virtual handlers (KeyDown, MouseDown, ...) and, for what they leave, DefaultHandler
// (the window's default processing). A windowed control gets a window (HWND) from the
// back end on first need; the window turns toolkit events into messages in the
// platform's order and packing and hands them to WndProc, so that a control overriding
// WndProc sees each message before its own handling and can answer or swallow it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/controls/Messages.h"
#include "platform/controls/WindowServices.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Cursors.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Component.h"

namespace kesto {

class TWinControl;
class TPopupMenu;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TBorderStyle : uint8_t { bsNone, bsSingle };

enum TControlStyleItem : uint8_t {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
    csNeedsBorderPaint,
    csParentBackground
};
using TControlStyle = Set<TControlStyleItem, uint32_t>;

enum TControlStateItem : uint8_t {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking,
    csRecreating
};
using TControlState = Set<TControlStateItem, uint32_t>;

struct TCreateParams {
    String Caption;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    HWND WndParent = nullptr;
    uint32_t WindowClassStyle = 0;  // CS_DBLCLKS: the window produces double-click messages
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;

namespace ctlmsg {
inline constexpr const char16_t* ParentRequired = u"Control '%s' has no parent window";
inline constexpr const char16_t* CannotFocus = u"Cannot focus a disabled or invisible window";
inline constexpr const char16_t* ControlParentSetToSelf = u"A control cannot have itself as its parent";
}  // namespace ctlmsg

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // ---- Place ------------------------------------------------------------------
    TWinControl* Parent() const { return fParent; }
    virtual void SetParent(TWinControl* AParent);

    int32_t Left() const { return fLeft; }
    int32_t Top() const { return fTop; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    void SetLeft(int32_t V) { SetBounds(V, fTop, fWidth, fHeight); }
    void SetTop(int32_t V) { SetBounds(fLeft, V, fWidth, fHeight); }
    void SetWidth(int32_t V) { SetBounds(fLeft, fTop, V, fHeight); }
    void SetHeight(int32_t V) { SetBounds(fLeft, fTop, fWidth, V); }
    TRect BoundsRect() const { return TRect{fLeft, fTop, fLeft + fWidth, fTop + fHeight}; }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    // Every change of place or size goes through here; a windowed control moves its
    // window, which answers with WM_SIZE when the client size changed.
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

    TAlign Align() const { return fAlign; }
    void SetAlign(TAlign Value);

    // The client area in client coordinates (origin 0, 0): inside the border and the
    // scroll bars for a windowed control.
    virtual TRect ClientRect();
    int32_t ClientWidth() { return ClientRect().Width(); }
    int32_t ClientHeight() { return ClientRect().Height(); }
    void SetClientWidth(int32_t Value);
    void SetClientHeight(int32_t Value);
    TPoint ClientOrigin();  // screen position of the client area's top left
    TPoint ClientToScreen(TPoint P) { TPoint O = ClientOrigin(); return TPoint{P.X + O.X, P.Y + O.Y}; }
    TPoint ScreenToClient(TPoint P) { TPoint O = ClientOrigin(); return TPoint{P.X - O.X, P.Y - O.Y}; }

    // ---- Appearance and state ---------------------------------------------------------
    bool Visible() const { return fVisible; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent up to a window that is shown.
    virtual bool Showing() const;
    bool Enabled() const { return fEnabled; }
    virtual void SetEnabled(bool Value);
    TColor Color() const { return fColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return fParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return fFont.get(); }
    void SetFont(TFont* Value) { fFont->Assign(Value); }
    bool ParentFont() const { return fParentFont; }
    void SetParentFont(bool Value);
    TCursor Cursor() const { return fCursor; }
    void SetCursor(TCursor Value);
    TPopupMenu* PopupMenu() const { return fPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);
    TControlStyle ControlStyle() const { return fControlStyle; }
    void SetControlStyle(TControlStyle Value) { fControlStyle = Value; }
    TControlState ControlState() const { return fControlState; }
    void SetControlState(TControlState Value) { fControlState = Value; }
    const String& Hint() const { return fHint; }
    void SetHint(const String& Value) { fHint = Value; }

    // Window text, through WM_GETTEXT / WM_SETTEXT as the platform does it.
    String Text();
    void SetText(const String& Value);

    // ---- Painting -----------------------------------------------------------------------
    virtual void Invalidate();
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }

    // ---- Messages -----------------------------------------------------------------------
    // Sends a message straight to WndProc, window or not.
    LRESULT Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam);
    virtual void WndProc(TMessage& Message);
    // Runs the handler of Message.Msg; messages without one go to DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    // The default processing of a message nobody handled.
    virtual void DefaultHandler(TMessage& Message);

    void BringToFront();
    void SendToBack();

    // ---- Events --------------------------------------------------------------------------
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnResize;

protected:
    // Mouse handlers (each fires its event).
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void Click();
    virtual void DblClick();
    // True when the wheel was used up; otherwise the message goes on to the parent.
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
    virtual void Resize();

    // Called when the bounds change (by SetBounds or by the window).
    void UpdateBoundsRect(const TRect& R);
    virtual void ChangeScale(int32_t M, int32_t D);

    // Message handlers; their defaults do what the platform does.
    virtual void WMMouseMove(TMessage& Message);
    virtual void WMLButtonDown(TMessage& Message);
    virtual void WMLButtonUp(TMessage& Message);
    virtual void WMLButtonDblClk(TMessage& Message);
    virtual void WMRButtonDown(TMessage& Message);
    virtual void WMRButtonUp(TMessage& Message);
    virtual void WMRButtonDblClk(TMessage& Message);
    virtual void WMMButtonDown(TMessage& Message);
    virtual void WMMButtonUp(TMessage& Message);
    virtual void WMMButtonDblClk(TMessage& Message);
    virtual void WMMouseWheel(TMessage& Message);
    virtual void WMContextMenu(TMessage& Message);
    virtual void WMCancelMode(TMessage& Message);
    virtual void WMSetText(TMessage& Message);
    virtual void WMGetText(TMessage& Message);
    virtual void WMGetTextLength(TMessage& Message);
    virtual void CMFontChanged(TMessage& Message);
    virtual void CMColorChanged(TMessage& Message);
    virtual void CMTextChanged(TMessage& Message);
    virtual void CMEnabledChanged(TMessage& Message);
    virtual void CMVisibleChanged(TMessage& Message);
    virtual void CMParentFontChanged(TMessage& Message);
    virtual void CMParentColorChanged(TMessage& Message);
    virtual void CMCursorChanged(TMessage& Message);
    virtual void CMMouseEnter(TMessage& Message);
    virtual void CMMouseLeave(TMessage& Message);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Mouse capture for this control (windowed: the window's; graphic: its parent's).
    bool MouseCapture();
    void SetMouseCapture(bool Value);

    // A graphic control's area in its parent's client area is invalid.
    void InvalidateControl(bool IsVisible, bool IsOpaque);

    TControlStyle fControlStyle;
    TControlState fControlState;

private:
    friend class TWinControl;
    void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
    void DoMouseUp(TMessage& Message, TMouseButton Button);
    void FontChanged(TObject* Sender);

    TWinControl* fParent = nullptr;
    int32_t fLeft = 0;
    int32_t fTop = 0;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    TAlign fAlign = alNone;
    bool fVisible = true;
    bool fEnabled = true;
    bool fParentColor = true;
    bool fParentFont = true;
    TColor fColor = clWindow;
    std::unique_ptr<TFont> fFont;
    TCursor fCursor = crDefault;
    TPopupMenu* fPopupMenu = nullptr;
    String fText;
    String fHint;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // ---- The window ------------------------------------------------------------------
    HWND Handle();  // creates the window if needed
    bool HandleAllocated() const { return fHandle != nullptr; }
    void HandleNeeded();
    // The window to put this control in when it has no parent control (set through the
    // back end's interop, e.g. around a toolkit widget).
    HWND ParentWindow() const { return fParentWindow; }
    void SetParentWindow(HWND Value);
    // Destroys the window and makes a new one (when there was one); the control's state
    // survives. WM_SIZE and the creation steps run again.
    void RecreateWnd();
    // Destroys the window (and its children's); it comes back on next need.
    void DestroyHandle();
    // A control without a parent may still be made a top-level window, for tests and
    // tool windows.
    bool TopLevel() const { return fTopLevel; }
    void SetTopLevel(bool Value) { fTopLevel = Value; }

    // ---- Children ------------------------------------------------------------------------
    int32_t ControlCount() const { return static_cast<int32_t>(fControls.size()); }
    TControl* Controls(int32_t Index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // The visible child whose bounds contain P (client coordinates), topmost first.
    TControl* ControlAtPos(TPoint P, bool AllowDisabled = false);
    void Realign() { AlignControls(nullptr, nullptr); }

    // ---- Focus ----------------------------------------------------------------------------
    bool TabStop() const { return fTabStop; }
    void SetTabStop(bool Value);
    virtual bool CanFocus();
    virtual void SetFocus();  // raises EInvalidOperation when the control cannot take it
    virtual bool Focused();

    // The border is part of the window's frame (not of the client area): bsSingle gives a
    // sunken edge (WS_EX_CLIENTEDGE) with Ctl3D, a plain line (WS_BORDER) without.
    TBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool Ctl3D() const { return fCtl3D; }
    void SetCtl3D(bool Value);

    TRect ClientRect() override;
    void Invalidate() override;
    void Update() override;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    bool Showing() const override;
    void SetEnabled(bool Value) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // What an input method asks of a text control: the paragraph around the caret with the
    // caret (Cursor) and the other selection end (Anchor) as offsets in it, and the caret's
    // rectangle in client coordinates. False: the control has no text to offer.
    struct TInputMethodState {
        String Surrounding;
        int32_t Cursor = 0;
        int32_t Anchor = 0;
        TRect Caret{};
    };
    virtual bool InputMethodState(TInputMethodState& State) {
        (void)State;
        return false;
    }
    // An input method replaces the text around the caret: From (relative to the caret) and
    // Length count UTF-16 units of the text InputMethodState offers. Commits: a committed
    // string follows, typed in the range's place.
    virtual void InputMethodReplace(int32_t From, int32_t Length, bool Commits) {
        (void)From;
        (void)Length;
        (void)Commits;
    }

    // Paints the visible graphic children over what the control has drawn.
    void PaintControls(HDC DC, TControl* First);

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    virtual void CreateParams(TCreateParams& Params);
    // Creates the window: CreateWnd, then shows it when visible. Overrides call the
    // inherited version first; the window exists afterwards.
    virtual void CreateHandle();
    virtual void CreateWnd();
    // Destroys the window (children's windows first). C++ runs no override from a base
    // destructor, so a class that overrides it calls DestroyHandle() in its own destructor.
    virtual void DestroyWindowHandle();
    virtual void DestroyWnd();

    // Keyboard handlers (each fires its event). KeyDown and KeyUp may clear Key to mark it
    // handled, KeyPress may change or clear the character.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(Char& Key);
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);

    // Places the aligned children inside the client rectangle.
    virtual void AlignControls(TControl* AControl, TRect* Rect);
    virtual void PaintWindow(HDC DC);
    // Paints with the DC of a WM_PAINT (its wParam, or the window's own paint target).
    void PaintHandler(TMessage& Message);

    virtual void WMPaint(TMessage& Message);
    virtual void WMEraseBkgnd(TMessage& Message);
    virtual void WMSetFocus(TMessage& Message);
    virtual void WMKillFocus(TMessage& Message);
    virtual void WMSize(TMessage& Message);
    virtual void WMKeyDown(TMessage& Message);
    virtual void WMKeyUp(TMessage& Message);
    virtual void WMSysKeyDown(TMessage& Message);
    virtual void WMSysKeyUp(TMessage& Message);
    virtual void WMChar(TMessage& Message);
    virtual void WMSysChar(TMessage& Message);
    virtual void WMVScroll(TMessage& Message);
    virtual void WMHScroll(TMessage& Message);
    virtual void WMSetCursor(TMessage& Message);
    virtual void WMTimer(TMessage& Message);
    virtual void WMGetDlgCode(TMessage& Message);
    virtual void WMCaptureChanged(TMessage& Message);
    virtual void WMCut(TMessage& Message);
    virtual void WMCopy(TMessage& Message);
    virtual void WMPaste(TMessage& Message);
    virtual void WMClear(TMessage& Message);
    virtual void WMUndo(TMessage& Message);
    virtual void WMIMEStartComposition(TMessage& Message);
    virtual void WMIMEEndComposition(TMessage& Message);
    virtual void WMIMEComposition(TMessage& Message);
    virtual void WMIMEChar(TMessage& Message);
    virtual void CMShowingChanged(TMessage& Message);
    virtual void CMCtl3DChanged(TMessage& Message);
    virtual void CMWantSpecialKey(TMessage& Message);
    void CMFontChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;

private:
    friend class TControl;
    friend struct TWinControlAccess;  // the back end
    void UpdateShowing();
    void UpdateFrameStyles();
    void BroadcastToChildren(uint32_t Msg);
    // Routes a mouse message to the graphic child under the mouse (or holding it).
    bool ControlMouseMessage(TMessage& Message);

    HWND fHandle = nullptr;
    HWND fParentWindow = nullptr;
    std::vector<TControl*> fControls;
    bool fTabStop = false;
    bool fTopLevel = false;
    bool fCtl3D = true;
    bool fAppsKeyDefault = false;  // the context-menu key went down to the default handler
    TBorderStyle fBorderStyle = bsNone;
    TControl* fMouseControl = nullptr;  // graphic child holding the mouse
};

// A windowed control that paints itself on its Canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    // Draws on the window while painting; outside painting it measures with the control's
    // font and draws nothing.
    TCanvas* Canvas() const { return fCanvas.get(); }

protected:
    virtual void Paint();
    void PaintWindow(HDC DC) override;

private:
    std::unique_ptr<TCanvas> fCanvas;
};

// A control without a window, painted by its parent inside the parent's WM_PAINT.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const { return fCanvas.get(); }

protected:
    virtual void Paint();
    virtual void WMPaint(TMessage& Message);
    void Dispatch(TMessage& Message) override;

private:
    std::unique_ptr<TCanvas> fCanvas;
};

// The control under a screen point (the windowed control whose client area holds it).
TWinControl* FindVCLWindow(TPoint ScreenPos);

}  // namespace kesto
