// Forms: a modal window with a row of tools along its top and a scrolling area below, and
// the controls placed on it (speed buttons, labels, drop-down lists, up-down numbers,
// buttons, a scroll box holding a paint box), for the library's own windows. Controls made
// for a form join its tool row in the order they are made; a scroll box fills the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/controls/Controls.h"
#include "platform/controls/Messages.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Component.h"

namespace kesto {

class TBitmap;
class TForm;

inline constexpr int32_t mrNone = 0;
inline constexpr int32_t mrOk = 1;
inline constexpr int32_t mrCancel = 2;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TFormPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas, const TRect& Clip)>;
// Returns true when the turn was handled. OverClient: the mouse is over the scroll box.
using TFormWheelEvent = std::function<bool(TObject* Sender, TShiftState Shift, int32_t WheelDelta, bool OverClient)>;

// What every control on a form has.
class TFormControl : public TComponent {
public:
    ~TFormControl() override;
    bool Enabled() const;
    void SetEnabled(bool Value);
    const String& Hint() const { return fHint; }
    void SetHint(const String& Value);
    struct Impl;
    Impl* GetImpl() const { return fImpl.get(); }

protected:
    enum TKind : uint8_t { fkSpeedButton, fkLabel, fkComboBox, fkUpDown, fkButton, fkScrollBox, fkPaintBox };
    TFormControl(TForm* Form, TKind Kind);
    std::unique_ptr<Impl> fImpl;
    String fHint;
};

class TSpeedButton : public TFormControl {
public:
    explicit TSpeedButton(TForm* Form);
    const String& Caption() const { return fCaption; }
    void SetCaption(const String& Value);  // "&" marks the access key
    // Toggles alone (a group of its own, all up allowed): Down changes with each click.
    void SetAllowAllUp(bool Value);
    bool Down() const;
    void SetDown(bool Value);
    void SetFlat(bool Value);
    void Click();
    TNotifyEvent OnClick;

private:
    String fCaption;
};

class TLabel : public TFormControl {
public:
    explicit TLabel(TForm* Form);
    const String& Caption() const { return fCaption; }
    void SetCaption(const String& Value);
    // A fixed width, the text centred in it.
    void SetCenteredWidth(int32_t Width);

private:
    String fCaption;
};

class TComboBox : public TFormControl {
public:
    explicit TComboBox(TForm* Form);
    void AddItem(const String& Text);
    int32_t ItemCount() const;
    String Item(int32_t Index) const;
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t Value);  // raises no change event
    // The user picked an item (also the one already shown).
    TNotifyEvent OnChange;
};

// An up-down number on a read-only edit.
class TUpDown : public TFormControl {
public:
    explicit TUpDown(TForm* Form);
    void SetRange(int32_t Min, int32_t Max);
    int32_t Position() const;
    void SetPosition(int32_t Value);  // raises no click event
    TNotifyEvent OnClick;
};

class TButton : public TFormControl {
public:
    explicit TButton(TForm* Form);
    void SetCaption(const String& Value);
    // Clicking closes the form with this result.
    void SetModalResult(int32_t Value);
    void Click();
    TNotifyEvent OnClick;

private:
    int32_t fModalResult = mrNone;
};

class TPaintBox;

// Grey, with scroll bars that track; its paint box is placed in content coordinates and
// the scroll range covers it with a margin of 10 pixels.
class TScrollBox : public TFormControl {
public:
    explicit TScrollBox(TForm* Form);
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    int32_t HorzScrollPos() const;
    int32_t VertScrollPos() const;
    void SetHorzScrollPos(int32_t Value);
    void SetVertScrollPos(int32_t Value);
    // One line up/left (Forward false) or down/right.
    void ScrollLine(bool Vertical, bool Forward);
    void SetSize(int32_t Width, int32_t Height);  // for windows not shown
    TNotifyEvent OnResize;
};

class TPaintBox : public TFormControl {
public:
    explicit TPaintBox(TScrollBox* Box);
    void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height);
    int32_t Left() const { return fLeft; }
    int32_t Top() const { return fTop; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    void SetCursor(TCursor Value);
    TCursor Cursor() const { return fCursor; }
    void Invalidate();
    // Paints the box now onto Bitmap (sized to it), as it would paint on screen.
    void PaintTo(TBitmap* Bitmap);
    TFormPaintEvent OnPaint;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

private:
    int32_t fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
    TCursor fCursor = crDefault;
};

class TForm : public TComponent {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    const String& Caption() const { return fCaption; }
    void SetCaption(const String& Value);
    void SetClientSize(int32_t Width, int32_t Height);
    // Shows the form and waits until it closes; returns the modal result.
    int32_t ShowModal();
    // Shows it without waiting (its OnShow runs).
    void Show();
    void Close(int32_t Result = mrCancel);
    int32_t ModalResult() const { return fModalResult; }
    // The whole window as it is shown now, frame excepted (for screenshots).
    void PaintWindowTo(TBitmap* Bitmap);
    TNotifyEvent OnShow;
    TFormWheelEvent OnMouseWheel;
    struct Impl;
    Impl* GetImpl() const { return fImpl.get(); }

private:
    std::unique_ptr<Impl> fImpl;
    String fCaption;
    int32_t fModalResult = mrNone;
    friend struct TFormAccess;
};

}  // namespace kesto
