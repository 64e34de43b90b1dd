// The toolkit-independent part of the controls: properties, message dispatch, default
// handling and alignment. The window itself lives in the back end (platform/qt).
#include "platform/controls/Controls.h"

#include <algorithm>

#include "platform/controls/Menus.h"

namespace kesto {

namespace {

// Wheel messages are left out because their point is in screen coordinates, while
// ControlMouseMessage reads LParam as a point in the window's client area. They go straight to the
// window's own dispatch instead.
bool IsMouseMessage(uint32_t Msg) {
    return Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL && Msg != WM_MOUSEHWHEEL;
}

// The result may be negative: while a control at Left 100 holds the mouse and the pointer is at
// 90, it sees X = -10. The signed GET_X_LPARAM and GET_Y_LPARAM keep such values intact if the
// point is unpacked again.
LPARAM ShiftPoint(LPARAM L, int32_t Dx, int32_t Dy) {
    return PointToLParam(GET_X_LPARAM(L) - Dx, GET_Y_LPARAM(L) - Dy);
}

}  // namespace

// Mouse messages carry no flag for Alt, so that key is read from the keyboard state. GetKeyState
// sets the high bit while a key is down, which makes the returned value negative.
TShiftState KeysToShiftState(uint16_t Keys) {
    TShiftState S;
    if (Keys & MK_SHIFT) S.Include(ssShift);
    if (Keys & MK_CONTROL) S.Include(ssCtrl);
    if (Keys & MK_LBUTTON) S.Include(ssLeft);
    if (Keys & MK_RBUTTON) S.Include(ssRight);
    if (Keys & MK_MBUTTON) S.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
    return S;
}

// Here Alt comes from the message's own key data, while Shift and Ctrl, which that data lacks,
// come from the keyboard state.
TShiftState KeyDataToShiftState(LPARAM KeyData) {
    TShiftState S;
    if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
    if (static_cast<uint32_t>(KeyData) & AltMask) S.Include(ssAlt);
    return S;
}

// ---- TControl -----------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), fFont(std::make_unique<TFont>()) {
    fControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // A change made through the font object itself also lands in FontChanged, including the Assign
    // in CMParentFontChanged. That is why the latter has to repair fParentFont afterwards.
    fFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

TControl::~TControl() {
    Destroying();
    // When a TWinControl is destroyed, its window part is already gone here, so the dynamic_cast
    // in RemoveControl yields null and the control is detached like a plain one. ~TWinControl has
    // closed the window before this.
    if (fParent) fParent->RemoveControl(this);
    if (fPopupMenu) fPopupMenu->RemoveFreeNotification(this);
    // The callback captured this, so it is unhooked before the object goes away.
    fFont->OnChange = nullptr;
}

// fParent is not written here: RemoveControl clears it and InsertControl sets it, together with
// the parent's list. Keep the order, since InsertControl does not detach a control from an earlier
// parent. Null leaves the control without a parent.
void TControl::SetParent(TWinControl* AParent) {
    if (fParent == AParent) return;
    if (AParent == this) throw EInvalidOperation(ctlmsg::ControlParentSetToSelf);
    if (fParent) fParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

// Negative sizes become 0 before the comparison, so asking for a width of -5 on a control already
// 0 wide, with the rest equal, changes nothing and raises no Resize.
void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == fLeft && ATop == fTop && AWidth == fWidth && AHeight == fHeight) return;
    // InvalidateControl works from the current bounds, so it runs once for the old rectangle and
    // once more after the move for the new one. Leaving out the first would leave the old picture
    // on the parent.
    InvalidateControl(Visible(), false);
    fLeft = ALeft;
    fTop = ATop;
    fWidth = AWidth;
    fHeight = AHeight;
    InvalidateControl(Visible(), false);
    // If the parent is placing this control right now, its AlignControls is already running and
    // returns at once, so this does not recurse.
    if (fParent && fAlign != alNone) fParent->AlignControls(this, nullptr);
    Resize();
}

// Stores the bounds and nothing else: no repaint, no alignment, no Resize. TWinControl::SetBounds
// relies on that and does those steps itself.
void TControl::UpdateBoundsRect(const TRect& R) {
    fLeft = R.Left;
    fTop = R.Top;
    fWidth = R.Width();
    fHeight = R.Height();
}

// Scales position and size by M/D; going from 96 to 120, a Left of 8 becomes 8 * 120 / 96 = 10.
// Equal values have no effect, and D = 0 is turned away before it can be a divisor.
void TControl::ChangeScale(int32_t M, int32_t D) {
    if (M == D || D == 0) return;
    SetBounds(MulDiv(fLeft, M, D), MulDiv(fTop, M, D), MulDiv(fWidth, M, D), MulDiv(fHeight, M, D));
}

void TControl::SetAlign(TAlign Value) {
    if (fAlign == Value) return;
    fAlign = Value;
    if (fParent) fParent->AlignControls(this, nullptr);
}

TRect TControl::ClientRect() { return TRect{0, 0, fWidth, fHeight}; }

// The difference between outer and client width is the frame, and it is kept. With an outer width
// of 104 and a client width of 100, asking for 200 gives 104 - 100 + 200 = 204.
void TControl::SetClientWidth(int32_t Value) { SetWidth(fWidth - ClientWidth() + Value); }
void TControl::SetClientHeight(int32_t Value) { SetHeight(fHeight - ClientHeight() + Value); }

// A control with a window asks the platform. Any other adds its offset to the parent's origin,
// recursively: a control at (10, 5) in a parent whose origin is (300, 200) gets (310, 205). With
// no parent, Left and Top themselves are taken as the origin.
TPoint TControl::ClientOrigin() {
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->HandleAllocated()) {
        TPoint P{0, 0};
        kesto::ClientToScreen(W->Handle(), P);
        return P;
    }
    if (!fParent) return TPoint{fLeft, fTop};
    TPoint P = fParent->ClientOrigin();
    return TPoint{P.X + fLeft, P.Y + fTop};
}

void TControl::SetVisible(bool Value) {
    if (fVisible == Value) return;
    // This passes true rather than Visible(), because the flag still holds the old value; for a
    // control about to appear, Visible() would suppress the call.
    InvalidateControl(true, false);
    fVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
}

// Climbs the parents until a TWinControl without a parent answers from its real window. One hidden
// ancestor, or no parent at all, makes the answer false.
bool TControl::Showing() const { return fVisible && fParent && fParent->Showing(); }

void TControl::SetEnabled(bool Value) {
    if (fEnabled == Value) return;
    fEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    if (fColor != Value) {
        fColor = Value;
        fParentColor = false;
        Perform(CM_COLORCHANGED, 0, 0);
    } else {
        // Setting the colour it already has still counts as an explicit choice: the control stops
        // following its parent, though there is nothing to repaint.
        fParentColor = false;
    }
}

// Switching this on fetches the parent's colour through the message; switching it off keeps the
// current colour. Without a parent just the flag is stored, and InsertControl sends the same
// message later.
void TControl::SetParentColor(bool Value) {
    if (fParentColor == Value) return;
    fParentColor = Value;
    if (fParent && Value) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// Any font change ends the tie to the parent's font. Code that copies the parent's font must set
// fParentFont again afterwards.
void TControl::FontChanged(TObject*) {
    fParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    if (fParentFont == Value) return;
    fParentFont = Value;
    if (fParent && Value) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
    if (fCursor == Value) return;
    fCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

// Registers with the menu for a notice when it is destroyed, and withdraws from the previous menu.
// Changing fPopupMenu without this pairing would leave a dangling pointer or a notice from the
// wrong menu.
void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (fPopupMenu == Value) return;
    if (fPopupMenu) fPopupMenu->RemoveFreeNotification(this);
    fPopupMenu = Value;
    if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The menu is going away, so the pointer is dropped; otherwise WMContextMenu and the
    // destructor would use a dead object.
    if (Operation == opRemove && AComponent == fPopupMenu) fPopupMenu = nullptr;
}

// Goes through messages rather than reading fText, so a class that answers WM_GETTEXT differently
// is respected. For "Save" the length is 4, the buffer holds 5 with the terminator, and the result
// is cut back to the 4 characters copied. The clamp covers a handler whose two answers disagree.
String TControl::Text() {
    const LRESULT Len = Perform(WM_GETTEXTLENGTH, 0, 0);
    if (Len <= 0) return String();
    String Buf(static_cast<size_t>(Len) + 1, u'\0');
    const LRESULT Got = Perform(WM_GETTEXT, Buf.size(), reinterpret_cast<LPARAM>(Buf.data()));
    Buf.resize(static_cast<size_t>(std::clamp<LRESULT>(Got, 0, Len)));
    return Buf;
}

void TControl::SetText(const String& Value) {
    // The comparison also goes through the messages, so equal text sends neither WM_SETTEXT nor
    // CM_TEXTCHANGED.
    if (Value == Text()) return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::Invalidate() { InvalidateControl(Visible(), fControlStyle.Contains(csOpaque)); }

// A control without a window paints on its parent's, so its rectangle there is marked. An opaque
// control covers its whole area, hence the background is not erased for it, which avoids flicker.
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    if (!IsVisible || !fParent || !fParent->HandleAllocated()) return;
    if (dynamic_cast<TWinControl*>(this)) return;  // a window invalidates itself
    const TRect R = BoundsRect();
    InvalidateRect(fParent->Handle(), &R, !IsOpaque);
}

// Passes upwards until a TWinControl repaints its window; there is no narrower update for a single
// graphic control.
void TControl::Update() {
    if (fParent) fParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// Runs the whole route of WndProc, Dispatch and handler synchronously, without a message queue.
// Result starts at 0, so 0 is also what a message nobody answers returns.
LRESULT TControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    TMessage M{Msg, WParam, LParam, 0};
    WndProc(M);
    return M.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

// A derived class handles its own messages first and passes the rest down here, as TWinControl and
// TGraphicControl do. What has no case goes to DefaultHandler, so an added message needs an entry
// before its handler runs.
void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_MOUSEMOVE: WMMouseMove(Message); break;
        case WM_LBUTTONDOWN: WMLButtonDown(Message); break;
        case WM_LBUTTONUP: WMLButtonUp(Message); break;
        case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
        case WM_RBUTTONDOWN: WMRButtonDown(Message); break;
        case WM_RBUTTONUP: WMRButtonUp(Message); break;
        case WM_RBUTTONDBLCLK: WMRButtonDblClk(Message); break;
        case WM_MBUTTONDOWN: WMMButtonDown(Message); break;
        case WM_MBUTTONUP: WMMButtonUp(Message); break;
        case WM_MBUTTONDBLCLK: WMMButtonDblClk(Message); break;
        case WM_MOUSEWHEEL: WMMouseWheel(Message); break;
        case WM_CONTEXTMENU: WMContextMenu(Message); break;
        case WM_CANCELMODE: WMCancelMode(Message); break;
        case WM_SETTEXT: WMSetText(Message); break;
        case WM_GETTEXT: WMGetText(Message); break;
        case WM_GETTEXTLENGTH: WMGetTextLength(Message); break;
        case CM_FONTCHANGED: CMFontChanged(Message); break;
        case CM_COLORCHANGED: CMColorChanged(Message); break;
        case CM_TEXTCHANGED: CMTextChanged(Message); break;
        case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
        case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
        case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
        case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
        case CM_CURSORCHANGED: CMCursorChanged(Message); break;
        case CM_MOUSEENTER: CMMouseEnter(Message); break;
        case CM_MOUSELEAVE: CMMouseLeave(Message); break;
        default: DefaultHandler(Message); break;
    }
}

void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETTEXTLENGTH: Message.Result = static_cast<LRESULT>(fText.size()); break;
        case WM_GETTEXT: {
            // WParam is the buffer size in characters, the terminating zero included.
            auto* Buf = reinterpret_cast<Char*>(Message.LParam);
            // The zero test also keeps WParam - 1 below from wrapping round to a huge unsigned
            // count.
            if (!Buf || Message.WParam == 0) {
                Message.Result = 0;
                break;
            }
            // Text that does not fit is cut and still terminated: "Cancel" into a buffer of 4
            // copies min(6, 3) = 3 characters, then the zero, and reports 3.
            const size_t N = std::min<size_t>(fText.size(), Message.WParam - 1);
            std::copy_n(fText.data(), N, Buf);
            Buf[N] = 0;
            Message.Result = static_cast<LRESULT>(N);
            break;
        }
        case WM_SETTEXT: {
            auto* P = reinterpret_cast<const Char*>(Message.LParam);
            // A null pointer sets empty text.
            fText = P ? String(P) : String();
            Message.Result = 1;
            break;
        }
        default: break;
    }
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
// Handled starts as false, so with no event handler, or one that leaves it alone, WMMouseWheel
// goes on to the default handling, which offers the wheel to the parent.
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
    bool Handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    return Handled;
}
void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// Capture takes two forms. A window holds the platform's capture; a control without one is named
// in its parent's fMouseControl, which ControlMouseMessage consults before looking at the
// position.
bool TControl::MouseCapture() {
    if (auto* W = dynamic_cast<TWinControl*>(this)) return W->HandleAllocated() && GetCapture() == W->fHandle;
    return fParent && fParent->fMouseControl == this;
}

void TControl::SetMouseCapture(bool Value) {
    // Besides saving work, this check ensures that ReleaseCapture below runs only when this window
    // holds the capture, so another window's capture is not taken away.
    if (MouseCapture() == Value) return;
    if (auto* W = dynamic_cast<TWinControl*>(this)) {
        if (Value)
            kesto::SetCapture(W->Handle());
        else
            ReleaseCapture();
        return;
    }
    if (!fParent) return;
    fParent->fMouseControl = Value ? this : nullptr;
}

// csNoStdEvents silences the event but not the default handling, which the callers run themselves.
// Shift adds what the message's key flags can't tell, such as ssDouble.
void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
    if (fControlStyle.Contains(csNoStdEvents)) return;
    TWMMouse M(Message);
    MouseDown(Button, KeysToShiftState(M.Keys()) + Shift, M.XPos(), M.YPos());
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    if (fControlStyle.Contains(csNoStdEvents)) return;
    TWMMouse M(Message);
    MouseUp(Button, KeysToShiftState(M.Keys()), M.XPos(), M.YPos());
}

void TControl::WMMouseMove(TMessage& Message) {
    if (!fControlStyle.Contains(csNoStdEvents)) {
        TWMMouse M(Message);
        MouseMove(KeysToShiftState(M.Keys()), M.XPos(), M.YPos());
    }
    DefaultHandler(Message);
}

void TControl::WMLButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    // Capture is taken before the event so that a release outside the control still arrives here
    // and ends the press.
    if (fControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    // Remembers that the press began on this control. WMLButtonUp raises Click only if this is
    // set, so a button released here after being pressed elsewhere does nothing.
    if (fControlStyle.Contains(csClickEvents)) fControlState.Include(csClicked);
    DoMouseDown(Message, mbLeft, {});
}

// csClicked is not set here, so the second release raises no further Click. With the default
// styles a double click gives MouseDown, Click, MouseUp, then DblClick, MouseDown with ssDouble,
// MouseUp.
void TControl::WMLButtonDblClk(TMessage& Message) {
    DefaultHandler(Message);
    if (fControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (fControlStyle.Contains(csClickEvents)) DblClick();
    DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& Message) {
    DefaultHandler(Message);
    // Capture ends before Click, so a handler that opens another window does not do so while this
    // control still holds the mouse.
    if (fControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (fControlState.Contains(csClicked)) {
        // Cleared before Click is called, so messages processed inside the handler don't find the
        // press still pending.
        fControlState.Exclude(csClicked);
        // Dragging off the control cancels the click: on a control 80 wide, a release at X = 100
        // raises MouseUp but not Click.
        if (ClientRect().Contains(TWMMouse(Message).Pos())) Click();
    }
    DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbRight, {});
}

void TControl::WMRButtonUp(TMessage& Message) {
    // The default handling of the release asks for the context menu, after MouseUp.
    DoMouseUp(Message, mbRight);
    DefaultHandler(Message);
}

void TControl::WMRButtonDblClk(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMMButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbMiddle, {});
}

void TControl::WMMButtonUp(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseUp(Message, mbMiddle);
}

void TControl::WMMButtonDblClk(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, mbMiddle, {ssDouble});
}

// A nonzero result tells the sender that the wheel was used; otherwise the default handling
// carries on. The point passed to the event is in screen coordinates, unlike the one in the other
// mouse events.
void TControl::WMMouseWheel(TMessage& Message) {
    TWMMouseWheel W(Message);
    TShiftState Shift = KeysToShiftState(W.Keys());
    if (DoMouseWheel(Shift, W.WheelDelta(), TPoint{W.XPos(), W.YPos()})) {
        Message.Result = 1;
        return;
    }
    DefaultHandler(Message);
}

void TControl::WMContextMenu(TMessage& Message) {
    TWMContextMenu C(Message);
    // A result already set means the request has been answered, so no second menu opens.
    if (Message.Result != 0) return;
    if (fPopupMenu && fPopupMenu->AutoPopup()) {
        TPoint P{C.XPos(), C.YPos()};
        // A request from the keyboard has no position, so the menu opens at the control's top left
        // corner.
        if (C.FromKeyboard()) P = ClientToScreen(TPoint{0, 0});
        // Set before the menu opens, so that its handlers can tell which control it was opened
        // for.
        fPopupMenu->SetPopupComponent(this);
        fPopupMenu->Popup(P.X, P.Y);
        Message.Result = 1;
        return;
    }
    // With no menu of its own, a window control passes the request to its parent from its
    // DefaultHandler, so the nearest ancestor with an automatic menu shows it.
    DefaultHandler(Message);
}

void TControl::WMCancelMode(TMessage& Message) {
    if (MouseCapture()) SetMouseCapture(false);
    DefaultHandler(Message);
}

void TControl::WMSetText(TMessage& Message) { DefaultHandler(Message); }
void TControl::WMGetText(TMessage& Message) { DefaultHandler(Message); }
void TControl::WMGetTextLength(TMessage& Message) { DefaultHandler(Message); }

void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMTextChanged(TMessage&) {}
void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
// Passes true because the area needs repainting whether the control has just appeared or just
// gone.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, false); }
void TControl::CMCursorChanged(TMessage&) {}
void TControl::CMMouseEnter(TMessage&) {}
void TControl::CMMouseLeave(TMessage&) {}

void TControl::CMParentFontChanged(TMessage&) {
    if (!fParentFont || !fParent) return;
    // Assign fires the font's OnChange, so FontChanged clears fParentFont and sends
    // CM_FONTCHANGED. The flag is therefore set again afterwards; without that, the control would
    // follow its parent just once.
    fFont->Assign(fParent->Font());
    fParentFont = true;
}

void TControl::CMParentColorChanged(TMessage&) {
    if (!fParentColor || !fParent) return;
    // SetColor treats this as an explicit choice and clears fParentColor, so it is restored on the
    // next line.
    SetColor(fParent->Color());
    fParentColor = true;
}

// The end of the list is the top: PaintControls draws it last and ControlAtPos finds it first. The
// list also sets the order in which AlignControls places siblings with the same alignment, so a
// later alignment may swap them.
void TControl::BringToFront() {
    if (!fParent) return;
    auto& L = fParent->fControls;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    L.push_back(this);
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->HandleAllocated()) SetWindowOrder(W->fHandle, true);
    Invalidate();
}

// The start of the list is the bottom, so the control is painted first and is the last to be found
// under the mouse.
void TControl::SendToBack() {
    if (!fParent) return;
    auto& L = fParent->fControls;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    L.insert(L.begin(), this);
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->HandleAllocated()) SetWindowOrder(W->fHandle, false);
    Invalidate();
}

// ---- TWinControl -----------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    Destroying();
    // The window closes while the children still exist, since DestroyWindowHandle walks them to
    // close theirs first.
    if (fHandle) TWinControl::DestroyWindowHandle();
    // Child controls go with their parent, as on the platform.
    while (!fControls.empty()) {
        TControl* C = fControls.back();
        // Detaching first shortens the list, so the loop ends, and clears the child's fParent, so
        // its destructor does not call back into this half-destroyed parent. The delete means that
        // children must have been allocated with new, whoever their owner is.
        RemoveControl(C);
        delete C;
    }
}

// Asking for the handle creates the window, and those of the ancestors, if needed. Code that
// merely wants to know whether there is one should test fHandle or HandleAllocated.
HWND TWinControl::Handle() {
    HandleNeeded();
    return fHandle;
}

void TWinControl::HandleNeeded() {
    if (fHandle) return;
    // The parent goes first because CreateParams reads its fHandle.
    if (Parent()) Parent()->HandleNeeded();
    // Creating the parent's window also creates those of its visible children, so this one may
    // exist by now; CreateHandle then returns at once.
    CreateHandle();
}

// Applies to a control without a parent control; CreateParams prefers Parent()'s window. The old
// window is closed here, and a later request for the handle builds one under the new parent
// window.
void TWinControl::SetParentWindow(HWND Value) {
    if (fParentWindow == Value) return;
    if (fHandle && !Parent()) DestroyHandle();
    fParentWindow = Value;
}

// Derives everything from the current properties, as it serves both a new window and
// UpdateFrameStyles on an existing one. A property that affects the styles must be stored before
// either runs.
void TWinControl::CreateParams(TCreateParams& Params) {
    Params = TCreateParams{};
    Params.Caption = TControl::Text();
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (fControlStyle.Contains(csAcceptsControls)) Params.Style |= WS_CLIPCHILDREN;
    if (fTabStop) Params.Style |= WS_TABSTOP;
    if (!Enabled()) Params.Style |= WS_DISABLED;
    if (fBorderStyle == bsSingle) {
        if (fCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
    Params.WndParent = Parent() ? Parent()->fHandle : fParentWindow;
    if (fControlStyle.Contains(csDoubleClicks)) Params.WindowClassStyle |= CS_DBLCLKS;
    if (!Params.WndParent && !fTopLevel) Params.Style &= ~WS_CHILD;
}

void TWinControl::CreateWnd() {
    TCreateParams Params;
    CreateParams(Params);
    if (!Params.WndParent && !fTopLevel) {
        String Msg = ctlmsg::ParentRequired;
        const size_t At = Msg.find(u"%s");
        Msg.replace(At, 2, Name());
        throw EInvalidOperation(Msg);
    }
    fHandle = CreateWindowEx(this, Params);
}

void TWinControl::CreateHandle() {
    if (fHandle) return;
    // Marks the creation for code that runs meanwhile. The flag is taken off on both paths, so a
    // failed attempt can be repeated.
    fControlState.Include(csCreating);
    try {
        CreateWnd();
    } catch (...) {
        fControlState.Exclude(csCreating);
        throw;
    }
    fControlState.Exclude(csCreating);
    // Children that want to be seen get their windows now, in z-order.
    for (TControl* C : fControls)
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->Visible()) W->CreateHandle();
    // Alignment follows the children's windows, and showing comes last, so the window appears with
    // its contents in place.
    AlignControls(nullptr, nullptr);
    if (Visible()) ShowWindow(fHandle, true);
}

void TWinControl::DestroyWnd() {
    HWND H = fHandle;
    // Cleared before the window is destroyed, so that messages arriving during the destruction
    // meet the fHandle checks and leave the dying window alone.
    fHandle = nullptr;
    DestroyWindow(H);
}

void TWinControl::DestroyWindowHandle() {
    fControlState.Include(csDestroyingHandle);
    // Children close their windows first and clear their own fHandle. If they went down with the
    // parent's window instead, they would keep stale handles.
    for (TControl* C : fControls)
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->fHandle) W->DestroyHandle();
    if (fHandle) TWinControl::DestroyWnd();
    fControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyHandle() {
    if (fHandle) DestroyWindowHandle();
}

void TWinControl::RecreateWnd() {
    // Without a window there is nothing to rebuild: the next creation reads the current properties
    // anyway.
    if (!fHandle) return;
    fControlState.Include(csRecreating);
    DestroyHandle();
    try {
        // The child windows were closed along with this one, and CreateHandle brings the visible
        // ones back.
        HandleNeeded();
    } catch (...) {
        fControlState.Exclude(csRecreating);
        throw;
    }
    fControlState.Exclude(csRecreating);
}

TControl* TWinControl::Controls(int32_t Index) const {
    if (Index < 0 || Index >= ControlCount()) ListIndexError(Index);
    return fControls[static_cast<size_t>(Index)];
}

// Expects a control that has no parent, which SetParent arranges; a control already in the list
// would be entered twice.
void TWinControl::InsertControl(TControl* AControl) {
    AControl->fParent = this;
    fControls.push_back(AControl);
    // These need fParent to be set, as the handlers read the parent's colour and font. They change
    // nothing on a control that has its own.
    AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
        // A hidden window control gets no window yet; UpdateShowing creates it when it becomes
        // visible.
        if (fHandle && W->Visible()) W->CreateHandle();
    } else {
        AControl->Invalidate();
    }
    if (AControl->Align() != alNone) AlignControls(AControl, nullptr);
}

// A control that isn't in the list is ignored. Window and picture are dealt with while fParent is
// still set, because InvalidateControl needs it to find the window to repaint.
void TWinControl::RemoveControl(TControl* AControl) {
    auto It = std::find(fControls.begin(), fControls.end(), AControl);
    if (It == fControls.end()) return;
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
        W->DestroyHandle();
    } else {
        AControl->InvalidateControl(AControl->Visible(), false);
    }
    // Otherwise ControlMouseMessage would go on sending mouse messages to a control that has left.
    if (fMouseControl == AControl) fMouseControl = nullptr;
    // The position is searched again instead of reusing It, which would be invalid if closing the
    // window had led to a change of the list.
    fControls.erase(std::find(fControls.begin(), fControls.end(), AControl));
    AControl->fParent = nullptr;
    // The remaining aligned siblings close the gap, so this waits until the control is out of the
    // list.
    if (AControl->Align() != alNone) AlignControls(nullptr, nullptr);
}

// Walks from the top of the z-order down, with P in this control's client coordinates. Hidden
// controls, and disabled ones unless allowed, are passed over, so a control beneath them can be
// found.
TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled) {
    for (auto It = fControls.rbegin(); It != fControls.rend(); ++It) {
        TControl* C = *It;
        if (C->Visible() && (AllowDisabled || C->Enabled()) && C->BoundsRect().Contains(P)) return C;
    }
    return nullptr;
}

void TWinControl::SetTabStop(bool Value) {
    if (fTabStop == Value) return;
    fTabStop = Value;
    UpdateFrameStyles();
}

// One hidden or disabled ancestor is enough to refuse the focus.
bool TWinControl::CanFocus() {
    for (TWinControl* C = this; C; C = C->Parent())
        if (!C->Visible() || !C->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation(ctlmsg::CannotFocus);
    // The kesto:: prefix is needed because the member of the same name hides the free function.
    // Handle() creates the window if there is none.
    kesto::SetFocus(Handle());
}

// The handle is tested first; otherwise a control without a window would count as focused whenever
// no window has the focus, null being equal to null.
bool TWinControl::Focused() { return fHandle && GetFocus() == fHandle; }

void TWinControl::UpdateFrameStyles() {
    if (!fHandle) return;
    // The frame changes in place, as after a style change with a frame recalculation.
    TCreateParams P;
    CreateParams(P);
    SetWindowStyles(fHandle, P.Style, P.ExStyle);
}

void TWinControl::SetBorderStyle(TBorderStyle Value) {
    if (fBorderStyle == Value) return;
    fBorderStyle = Value;
    UpdateFrameStyles();
}

void TWinControl::SetCtl3D(bool Value) {
    if (fCtl3D == Value) return;
    fCtl3D = Value;
    // Only a single border looks different in 3D, but the message below goes out regardless, as
    // the children may depend on the setting.
    if (fBorderStyle == bsSingle) UpdateFrameStyles();
    Perform(CM_CTL3DCHANGED, 0, 0);
}

// With a window this is the area inside the frame; without one the frame is unknown and the full
// size is used.
TRect TWinControl::ClientRect() {
    if (fHandle) {
        TRect R;
        GetClientRect(fHandle, R);
        return R;
    }
    return TControl::ClientRect();
}

void TWinControl::Invalidate() {
    if (fHandle) InvalidateRect(fHandle, nullptr, !fControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
    if (fHandle) UpdateWindow(fHandle);
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    // Stored before the window moves, so that the handling of WM_SIZE already sees the new bounds.
    UpdateBoundsRect(TRect{ALeft, ATop, ALeft + AWidth, ATop + AHeight});
    if (fHandle) {
        // The window answers with WM_SIZE when the client size changed, which realigns
        // and calls Resize.
        MoveWindow(fHandle, ALeft, ATop, AWidth, AHeight, true);
    } else {
        AlignControls(nullptr, nullptr);
        Resize();
    }
    if (Parent() && Align() != alNone) Parent()->AlignControls(this, nullptr);
}

bool TWinControl::Showing() const {
    if (!Visible()) return false;
    if (Parent()) return Parent()->Showing();
    return fHandle && IsWindowVisible(fHandle);
}

void TWinControl::SetEnabled(bool Value) { TControl::SetEnabled(Value); }

void TWinControl::UpdateShowing() {
    // A child needs a parent that has a window. A control without a parent is not given one here,
    // since the condition then asks for its own handle; that must be created explicitly. Hiding
    // keeps an existing window.
    const bool Want = Visible() && (Parent() ? Parent()->fHandle != nullptr : fHandle != nullptr);
    if (Want && !fHandle) CreateHandle();
    if (fHandle) {
        ShowWindow(fHandle, Visible());
        Perform(CM_SHOWINGCHANGED, 0, 0);
    }
}

void TWinControl::BroadcastToChildren(uint32_t Msg) {
    // Children may change the list while they answer (a font change realigns), so walk a copy.
    const std::vector<TControl*> Copy = fControls;
    for (TControl* C : Copy) C->Perform(Msg, 0, 0);
}

// Controls without a window get their mouse messages from here. The captured one comes first,
// wherever the pointer is; otherwise it is the topmost control under it. Window controls are left
// out, as the platform sends them their own messages. False means that this window handles the
// message itself.
bool TWinControl::ControlMouseMessage(TMessage& Message) {
    TControl* Target = fMouseControl;
    const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    if (!Target) {
        TControl* C = ControlAtPos(P);
        if (C && !dynamic_cast<TWinControl*>(C)) Target = C;
    }
    if (!Target) return false;
    TMessage M = Message;
    // Moves the point into the child's coordinates: (120, 40) becomes (20, 10) for a child at
    // (100, 30). The change is made on a copy, so the caller's message keeps its own point.
    M.LParam = ShiftPoint(Message.LParam, Target->Left(), Target->Top());
    Target->WndProc(M);
    Message.Result = M.Result;
    return true;
}

void TWinControl::WndProc(TMessage& Message) {
    if (IsMouseMessage(Message.Msg) && ControlMouseMessage(Message)) return;
    TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT: WMPaint(Message); break;
        case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
        case WM_SETFOCUS: WMSetFocus(Message); break;
        case WM_KILLFOCUS: WMKillFocus(Message); break;
        case WM_SIZE: WMSize(Message); break;
        case WM_KEYDOWN: WMKeyDown(Message); break;
        case WM_KEYUP: WMKeyUp(Message); break;
        case WM_SYSKEYDOWN: WMSysKeyDown(Message); break;
        case WM_SYSKEYUP: WMSysKeyUp(Message); break;
        case WM_CHAR: WMChar(Message); break;
        case WM_SYSCHAR: WMSysChar(Message); break;
        case WM_VSCROLL: WMVScroll(Message); break;
        case WM_HSCROLL: WMHScroll(Message); break;
        case WM_SETCURSOR: WMSetCursor(Message); break;
        case WM_TIMER: WMTimer(Message); break;
        case WM_GETDLGCODE: WMGetDlgCode(Message); break;
        case WM_CAPTURECHANGED: WMCaptureChanged(Message); break;
        case WM_CUT: WMCut(Message); break;
        case WM_COPY: WMCopy(Message); break;
        case WM_PASTE: WMPaste(Message); break;
        case WM_CLEAR: WMClear(Message); break;
        case WM_UNDO: WMUndo(Message); break;
        case WM_IME_STARTCOMPOSITION: WMIMEStartComposition(Message); break;
        case WM_IME_ENDCOMPOSITION: WMIMEEndComposition(Message); break;
        case WM_IME_COMPOSITION: WMIMEComposition(Message); break;
        case WM_IME_CHAR: WMIMEChar(Message); break;
        case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
        case CM_CTL3DCHANGED: CMCtl3DChanged(Message); break;
        case CM_WANTSPECIALKEY: CMWantSpecialKey(Message); break;
        default: TControl::Dispatch(Message); break;
    }
}

void TWinControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_RBUTTONUP:
            // The window's default answer to a right click is a request for a context menu.
            if (fHandle) {
                TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
                kesto::ClientToScreen(fHandle, P);
                Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(fHandle), PointToLParam(P.X, P.Y));
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Reached only if the key was not consumed in DoKeyDown, so the flag records that the
            // press was left to the default handling. The release checks the flag and not Shift,
            // so letting go of Shift before F10 still opens the menu.
            if (Message.WParam == VK_APPS || (Message.WParam == VK_F10 && GetKeyState(VK_SHIFT) < 0))
                fAppsKeyDefault = true;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // The context-menu key (or Shift+F10) asks for the menu on release, unless
            // the control took the key when it went down.
            if ((Message.WParam == VK_APPS || Message.WParam == VK_F10) && fAppsKeyDefault && fHandle) {
                fAppsKeyDefault = false;
                // The -1 in place of a point marks a request from the keyboard.
                Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(fHandle), -1);
            }
            break;
        // These carry screen coordinates, so the parent can take LParam unchanged.
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // Not answered here: the parent may.
            if (Parent()) Message.Result = Parent()->Perform(Message.Msg, Message.WParam, Message.LParam);
            break;
        case WM_SETCURSOR:
            // The ancestors are asked first, and a nonzero answer stops here. WParam still names
            // the window under the mouse, so an ancestor's WMSetCursor does not take the message
            // for its own.
            if (Parent() && Parent()->Perform(WM_SETCURSOR, Message.WParam, Message.LParam) != 0) {
                Message.Result = 1;
                break;
            }
            if (static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(Message.LParam))) == HTCLIENT) kesto::SetCursor(LoadCursor(crArrow));
            Message.Result = 0;
            break;
        case WM_ERASEBKGND: {
            auto* DC = reinterpret_cast<HDC>(Message.WParam);
            if (DC) {
                DC->Brush()->SetColor(Color());
                DC->Brush()->SetStyle(bsSolid);
                DC->FillRect(DC->ClipRect());
            }
            // Reports the background as erased, even without a device context to fill.
            Message.Result = 1;
            break;
        }
        case WM_IME_COMPOSITION:
            // A committed string becomes one WM_IME_CHAR per UTF-16 unit.
            if (Message.LParam & GCS_RESULTSTR) {
                const String S = ImmGetCompositionString(fHandle, GCS_RESULTSTR);
                for (Char C : S) {
                    // Any of the characters may run a handler that closes the window, and the rest
                    // is then dropped. A character outside the basic plane arrives as two
                    // messages, one for each surrogate.
                    if (!fHandle) break;
                    Perform(WM_IME_CHAR, C, 1);
                }
            }
            break;
        case WM_IME_CHAR:
            Perform(WM_CHAR, Message.WParam, Message.LParam);
            break;
        case WM_CANCELMODE:
            if (fHandle && GetCapture() == fHandle) ReleaseCapture();
            break;
        default:
            TControl::DefaultHandler(Message);
            break;
    }
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(Char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

// The handler gets the key by reference. A changed key is handed back through K, so the default
// handling works with the replacement; zero means consumed, and the caller skips DefaultHandler.
// With csNoStdEvents the event is left out and the default still runs.
bool TWinControl::DoKeyDown(TMessage& Message) {
    TWMKey K(Message);
    if (fControlStyle.Contains(csNoStdEvents)) return false;
    uint16_t Key = K.CharCode();
    KeyDown(Key, KeyDataToShiftState(K.KeyData()));
    K.SetCharCode(Key);
    return Key == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    TWMKey K(Message);
    if (fControlStyle.Contains(csNoStdEvents)) return false;
    uint16_t Key = K.CharCode();
    KeyUp(Key, KeyDataToShiftState(K.KeyData()));
    K.SetCharCode(Key);
    return Key == 0;
}

// Works as for keys, but on the character: a handler that sets it to 0, say for letters in a
// number field, keeps it from the default handling.
bool TWinControl::DoKeyPress(TMessage& Message) {
    TWMKey K(Message);
    if (fControlStyle.Contains(csNoStdEvents)) return false;
    Char Ch = static_cast<Char>(K.CharCode());
    KeyPress(Ch);
    K.SetCharCode(Ch);
    return Ch == 0;
}

void TWinControl::WMKeyDown(TMessage& Message) {
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}
void TWinControl::WMSysKeyDown(TMessage& Message) {
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}
void TWinControl::WMKeyUp(TMessage& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}
void TWinControl::WMSysKeyUp(TMessage& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}
void TWinControl::WMChar(TMessage& Message) {
    if (!DoKeyPress(Message)) DefaultHandler(Message);
}
// Characters typed with Alt go straight to the default handling and don't raise OnKeyPress.
void TWinControl::WMSysChar(TMessage& Message) { DefaultHandler(Message); }

// Each aligned child takes a strip off the remaining area R, in the fixed order below. In an area
// of 200 x 100, a top child 20 high and a left child 50 wide leave the client child 150 x 80 at
// (50, 20). The first argument isn't used: all children are placed anew each time.
void TWinControl::AlignControls(TControl*, TRect* Rect) {
    TRect R = Rect ? *Rect : ClientRect();
    auto Place = [&](TAlign Which) {
        for (TControl* C : fControls) {
            // Hidden children take up no room.
            if (C->Align() != Which || !C->Visible()) continue;
            switch (Which) {
                case alTop:
                    C->SetBounds(R.Left, R.Top, R.Width(), C->Height());
                    // The height is read again after SetBounds, so a control that settles on
                    // another height still pushes the rest down by the right amount. If R is used
                    // up and turns negative, SetBounds limits the size to 0.
                    R.Top += C->Height();
                    break;
                case alBottom:
                    C->SetBounds(R.Left, R.Bottom - C->Height(), R.Width(), C->Height());
                    R.Bottom -= C->Height();
                    break;
                case alLeft:
                    C->SetBounds(R.Left, R.Top, C->Width(), R.Height());
                    R.Left += C->Width();
                    break;
                case alRight:
                    C->SetBounds(R.Right - C->Width(), R.Top, C->Width(), R.Height());
                    R.Right -= C->Width();
                    break;
                // R is not reduced here, so several alClient children lie on top of each other.
                case alClient: C->SetBounds(R.Left, R.Top, R.Width(), R.Height()); break;
                default: break;
            }
        }
    };
    // A child's SetBounds realigns its parent; guard against running inside ourselves.
    if (fControlState.Contains(csAlignmentNeeded)) return;
    // The flag marks a running alignment. A nested request is dropped, not queued, so SetBounds on
    // a child during the pass does not start another.
    fControlState.Include(csAlignmentNeeded);
    for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) Place(A);
    fControlState.Exclude(csAlignmentNeeded);
}

// Draws the graphic children from back to front, starting at First, or with all of them if it is
// null. Window controls are skipped, as they paint themselves.
void TWinControl::PaintControls(HDC DC, TControl* First) {
    if (!DC) return;
    bool Started = First == nullptr;
    for (TControl* C : fControls) {
        if (C == First) Started = true;
        if (!Started || dynamic_cast<TWinControl*>(C) || !C->Visible()) continue;
        auto* G = dynamic_cast<TGraphicControl*>(C);
        if (!G) continue;
        const TRect R = C->BoundsRect();
        const TRect Clip = DC->ClipRect();
        // Right and bottom edges are exclusive: a control that ends at 50 has no pixel in a clip
        // area starting at 50, and is skipped.
        if (R.Right <= Clip.Left || R.Left >= Clip.Right || R.Bottom <= Clip.Top || R.Top >= Clip.Bottom) continue;
        TMessage M{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
        G->WndProc(M);
    }
}

// Goes directly to DefaultHandler. Sending this through Dispatch would lead back into WMPaint.
void TWinControl::PaintWindow(HDC DC) {
    TMessage M{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(M);
}

void TWinControl::WMPaint(TMessage& Message) { PaintHandler(Message); }

void TWinControl::WMEraseBkgnd(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMSetFocus(TMessage& Message) {
    DefaultHandler(Message);
    if (OnEnter) OnEnter(this);
}
void TWinControl::WMKillFocus(TMessage& Message) {
    DefaultHandler(Message);
    if (OnExit) OnExit(this);
}

void TWinControl::WMSize(TMessage& Message) {
    // The client area changed (bounds, layout, scroll bars): the children follow.
    if (fHandle) AlignControls(nullptr, nullptr);
    DefaultHandler(Message);
    Resize();
}

void TWinControl::WMVScroll(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMHScroll(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMSetCursor(TMessage& Message) {
    TWMSetCursor S(Message);
    // Messages passed up by a child window carry that window's handle and fall through to the
    // default handling.
    if (S.HitTest() == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == fHandle) {
        // The screen's override cursor wins (the back end shows it above everything);
        // otherwise the cursor of the control under the mouse.
        TCursor C = crDefault;
        // The message holds no position, so it is taken from the current message's screen point.
        const TPoint P = ScreenToClient(GetMessagePos());
        TControl* Child = ControlAtPos(P);
        if (Child && !dynamic_cast<TWinControl*>(Child)) C = Child->Cursor();
        // A child set to crDefault takes this window's cursor. If that is crDefault too,
        // DefaultHandler asks the parents and finally sets the arrow.
        if (C == crDefault) C = Cursor();
        if (C != crDefault) {
            kesto::SetCursor(LoadCursor(C));
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

void TWinControl::WMTimer(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMGetDlgCode(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMCaptureChanged(TMessage& Message) {
    // The window has lost the mouse, so a graphic child's claim ends too, and later messages go by
    // position again.
    fMouseControl = nullptr;
    DefaultHandler(Message);
}
void TWinControl::WMCut(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMCopy(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMPaste(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMClear(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMUndo(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMIMEStartComposition(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMIMEEndComposition(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMIMEComposition(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMIMEChar(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::CMShowingChanged(TMessage&) {}

void TWinControl::CMCtl3DChanged(TMessage&) { BroadcastToChildren(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMWantSpecialKey(TMessage& Message) { Message.Result = 0; }

// Spreads down the tree: a child that follows its parent's font copies it, which sends
// CM_FONTCHANGED there and so reaches its own children. It stops at controls with a font of their
// own.
void TWinControl::CMFontChanged(TMessage& Message) {
    TControl::CMFontChanged(Message);
    BroadcastToChildren(CM_PARENTFONTCHANGED);
}

// Works its way down like the font, through the children that have fParentColor set.
void TWinControl::CMColorChanged(TMessage& Message) {
    TControl::CMColorChanged(Message);
    BroadcastToChildren(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    if (fHandle) EnableWindow(fHandle, Enabled());
    TControl::CMEnabledChanged(Message);
}

// The inherited repaint isn't needed: showing or hiding the window takes care of it.
void TWinControl::CMVisibleChanged(TMessage&) { UpdateShowing(); }

// ---- TCustomControl and TGraphicControl -------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), fCanvas(std::make_unique<TCanvas>()) {}

// Leaving this to ~TWinControl would be too late, since fCanvas is a member of this class and is
// destroyed before the base destructor runs.
TCustomControl::~TCustomControl() {
    // The window goes first: painting needs the canvas.
    DestroyHandle();
}

void TCustomControl::Paint() {}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), fCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Paint() {}

// WM_PAINT comes from the parent's PaintControls, with the parent's device context in WParam.
// TControl has no case for it, so it has to be caught before the call to the base.
void TGraphicControl::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_PAINT) {
        WMPaint(Message);
        return;
    }
    TControl::Dispatch(Message);
}

}  // namespace kesto
