// Forms and their controls on Qt widgets: a QDialog with a tool row and a QScrollArea, and
// the widgets standing for the controls.
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

// Joins keys and held buttons in one set. B is the state after the event: a press includes the
// button just pressed, a release no longer has the one let go.
TShiftState ShiftOf(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
    TShiftState S;
    if (M & Qt::ShiftModifier) S.Include(ssShift);
    if (M & Qt::ControlModifier) S.Include(ssCtrl);
    if (M & Qt::AltModifier) S.Include(ssAlt);
    if (B & Qt::LeftButton) S.Include(ssLeft);
    if (B & Qt::RightButton) S.Include(ssRight);
    if (B & Qt::MiddleButton) S.Include(ssMiddle);
    return S;
}

// Buttons other than right and middle, the extra side buttons included, are reported as the left
// one.
TMouseButton ButtonOf(Qt::MouseButton B) {
    if (B == Qt::RightButton) return mbRight;
    if (B == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

// Runs a callback on chosen events of the objects it watches.
class TEventHook : public QObject {
public:
    // Returning true stops the event before the watched object sees it; false lets it through.
    // With no function set, events pass untouched.
    std::function<bool(QObject*, QEvent*)> Fn;
    explicit TEventHook(QObject* Parent) : QObject(Parent) {}
    bool eventFilter(QObject* O, QEvent* E) override { return Fn && Fn(O, E); }
};

}  // namespace

// The raw pointers here belong to Dialog through Qt's parent chain and become invalid with it.
struct TForm::Impl {
    std::unique_ptr<QDialog> Dialog;
    QWidget* ToolRow = nullptr;
    QHBoxLayout* Tools = nullptr;
    QVBoxLayout* Main = nullptr;
    TEventHook* Hook = nullptr;
    QScrollArea* Client = nullptr;
};

// The paint box's widget.
class TPaintWidget : public QWidget {
public:
    TPaintWidget(TPaintBox* Box, QWidget* Parent) : QWidget(Parent), fBox(Box) {
        // Without tracking Qt would send moves only while a button is held, and OnMouseMove would
        // miss plain hovering.
        setMouseTracking(true);
        // Qt doesn't erase the background before painting, which avoids flicker. In return OnPaint
        // has to cover the whole rectangle it is given.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    TCanvas Canvas;

protected:
    // Opens the canvas on this widget for the length of the event and closes it after the handler,
    // so drawing through Canvas reaches the screen only from inside OnPaint.
    void paintEvent(QPaintEvent* E) override {
        qt::BeginCanvasPaint(&Canvas, this);
        const QRect r = E->rect();
        // QRect's right and bottom are the last pixels inside, while TRect's lie just past them.
        // An area 100 wide from 0 has right() 99 and is passed on as 100.
        if (fBox->OnPaint) fBox->OnPaint(fBox, &Canvas, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        qt::EndCanvasPaint(&Canvas);
    }
    // Positions are relative to the paint box, and their fractions are cut off.
    void mousePressEvent(QMouseEvent* E) override {
        if (fBox->OnMouseDown)
            fBox->OnMouseDown(fBox, ButtonOf(E->button()), ShiftOf(E->modifiers(), E->buttons()),
                              int32_t(E->position().x()), int32_t(E->position().y()));
    }
    void mouseMoveEvent(QMouseEvent* E) override {
        if (fBox->OnMouseMove)
            fBox->OnMouseMove(fBox, ShiftOf(E->modifiers(), E->buttons()), int32_t(E->position().x()),
                              int32_t(E->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent* E) override {
        if (fBox->OnMouseUp)
            fBox->OnMouseUp(fBox, ButtonOf(E->button()), ShiftOf(E->modifiers(), E->buttons()),
                            int32_t(E->position().x()), int32_t(E->position().y()));
    }

private:
    TPaintBox* fBox;
};

// W points to the control's widget whatever its kind, and the pointer for that kind repeats it
// with its real type; the rest stay null. W is a QPointer, so it turns null if Qt deletes the
// widget through its parent first.
struct TFormControl::Impl {
    TForm* Form = nullptr;
    QPointer<QWidget> W;
    QToolButton* Tool = nullptr;
    QLabel* Label = nullptr;
    QComboBox* Combo = nullptr;
    QSpinBox* Spin = nullptr;
    QPushButton* Push = nullptr;
    QScrollArea* Scroll = nullptr;
    QWidget* Content = nullptr;
    TPaintWidget* Paint = nullptr;
};

// ---- TForm ------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), fImpl(std::make_unique<Impl>()) {
    // Qt needs its application object before the first widget is made.
    qt::EnsureApplication();
    Impl& d = *fImpl;
    d.Dialog = std::make_unique<QDialog>();
    QFont F(QStringLiteral("Arial"));
    F.setPixelSize(14);
    d.Dialog->setFont(F);
    d.Main = new QVBoxLayout(d.Dialog.get());
    d.Main->setContentsMargins(0, 0, 0, 0);
    d.Main->setSpacing(0);
    d.ToolRow = new QWidget(d.Dialog.get());
    d.ToolRow->setFixedHeight(41);
    d.Tools = new QHBoxLayout(d.ToolRow);
    d.Tools->setContentsMargins(4, 2, 4, 2);
    d.Main->addWidget(d.ToolRow);
    d.Hook = new TEventHook(d.Dialog.get());
    // OnShow runs before the dialog handles the event itself, and again on later shows, not just
    // the first. False lets the event go on.
    d.Hook->Fn = [this](QObject*, QEvent* E) {
        if (E->type() == QEvent::Show && OnShow) OnShow(this);
        return false;
    };
    d.Dialog->installEventFilter(d.Hook);
}

TForm::~TForm() {
    // The controls go first: their widgets live inside the dialog.
    DestroyComponents();
    fImpl->Dialog.reset();
}

void TForm::SetCaption(const String& Value) {
    fCaption = Value;
    fImpl->Dialog->setWindowTitle(ToQString(Value));
}

void TForm::SetClientSize(int32_t Width, int32_t Height) { fImpl->Dialog->resize(Width, Height); }

// Runs the modal loop and returns the result. Close stores the exact code in fModalResult, and
// that one wins. If it is still mrNone, the dialog ended by itself, as with Escape or the title
// bar, and Qt's own answer is mapped to mrOk or mrCancel.
int32_t TForm::ShowModal() {
    fModalResult = mrNone;
    const int r = fImpl->Dialog->exec();
    if (fModalResult == mrNone) fModalResult = r == QDialog::Accepted ? mrOk : mrCancel;
    return fModalResult;
}

void TForm::Show() {
    fImpl->Dialog->show();
    // Lays the controls out now rather than at the next event, so sizes read right after Show are
    // the real ones.
    fImpl->Dialog->layout()->activate();
}

void TForm::PaintWindowTo(TBitmap* Bitmap) {
    // The grab takes in the child widgets. RGB32 has no alpha, so the bitmap comes out as pf24bit.
    qt::SetBitmapImage(Bitmap, fImpl->Dialog->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void TForm::Close(int32_t Result) {
    fModalResult = Result;
    // Queued: a form closed while it is being shown (before its modal loop runs) still ends
    // that loop; the dialog's own lifetime bounds the call.
    QDialog* D = fImpl->Dialog.get();
    // Qt gets only accepted or rejected; codes other than mrOk all count as rejected here, while
    // the caller still reads the precise one from fModalResult.
    const int Code = Result == mrOk ? QDialog::Accepted : QDialog::Rejected;
    QTimer::singleShot(0, D, [D, Code] { D->done(Code); });
}

// ---- TFormControl -------------------------------------------------------------------------

TFormControl::TFormControl(TForm* Form, TKind Kind)
    : TComponent(Form), fImpl(std::make_unique<Impl>()) {
    Impl& d = *fImpl;
    d.Form = Form;
    TForm::Impl& f = *Form->GetImpl();
    // Makes the widget for the kind. Those that leave the switch by break go into the tool row in
    // order of creation; the scroll box goes below the row and the paint box into a scroll box, so
    // both return early.
    switch (Kind) {
        case fkSpeedButton: d.W = d.Tool = new QToolButton(f.ToolRow); break;
        case fkLabel: d.W = d.Label = new QLabel(f.ToolRow); break;
        case fkComboBox: d.W = d.Combo = new QComboBox(f.ToolRow); break;
        case fkUpDown:
            d.W = d.Spin = new QSpinBox(f.ToolRow);
            // The number can't be typed, just stepped with the arrows, the wheel or the keys.
            if (auto* Edit = d.Spin->findChild<QLineEdit*>()) Edit->setReadOnly(true);
            break;
        case fkButton: d.W = d.Push = new QPushButton(f.ToolRow); break;
        case fkScrollBox: {
            d.W = d.Scroll = new QScrollArea(f.Dialog.get());
            d.Scroll->setBackgroundRole(QPalette::Dark);
            d.Content = new QWidget();
            d.Content->setAutoFillBackground(false);
            // Made without a parent, the content becomes the scroll area's own here and is deleted
            // with it.
            d.Scroll->setWidget(d.Content);
            // The content keeps the size that TPaintBox::SetBounds gives it, and scroll bars
            // appear when that exceeds the view.
            d.Scroll->setWidgetResizable(false);
            // The stretch of 1 gives the scroll box the height left under the fixed tool row.
            f.Main->addWidget(d.Scroll, 1);
            f.Client = d.Scroll;
            return;
        }
        case fkPaintBox: return;  // made by TPaintBox itself, once it is one
    }
    // The stretch takes the free width, which pushes the button to the right end. A second button
    // adds another stretch, so the free width is then shared between the two gaps.
    if (Kind == fkButton) f.Tools->addStretch(1);
    f.Tools->addWidget(d.W);
}

TFormControl::~TFormControl() {
    // W is already null if the dialog or the scroll content took the widget along, so it isn't
    // deleted twice. Otherwise deleting it also takes it out of its parent and layout.
    if (fImpl->W) delete fImpl->W.data();
}

// Also false while a parent widget is disabled, as Qt counts that in.
bool TFormControl::Enabled() const { return fImpl->W && fImpl->W->isEnabled(); }
void TFormControl::SetEnabled(bool Value) {
    if (fImpl->W) fImpl->W->setEnabled(Value);
}
void TFormControl::SetHint(const String& Value) {
    fHint = Value;
    if (fImpl->W) fImpl->W->setToolTip(ToQString(Value));
}

// ---- Tools --------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TForm* Form) : TFormControl(Form, fkSpeedButton) {
    QObject::connect(fImpl->Tool, &QToolButton::clicked, [this] {
        if (OnClick) OnClick(this);
    });
}
void TSpeedButton::SetCaption(const String& Value) {
    fCaption = Value;
    fImpl->Tool->setText(ToQString(Value));
}
// Makes the button a toggle that stays down after a click. Qt ignores setChecked on a button that
// isn't checkable, so this must come before SetDown(true).
void TSpeedButton::SetAllowAllUp(bool Value) { fImpl->Tool->setCheckable(Value); }
bool TSpeedButton::Down() const { return fImpl->Tool->isChecked(); }
void TSpeedButton::SetDown(bool Value) { fImpl->Tool->setChecked(Value); }
void TSpeedButton::SetFlat(bool Value) { fImpl->Tool->setAutoRaise(Value); }
void TSpeedButton::Click() {
    if (fImpl->Tool->isEnabled()) fImpl->Tool->click();
}

TLabel::TLabel(TForm* Form) : TFormControl(Form, fkLabel) {}
void TLabel::SetCaption(const String& Value) {
    fCaption = Value;
    fImpl->Label->setText(ToQString(Value));
}
void TLabel::SetCenteredWidth(int32_t Width) {
    fImpl->Label->setFixedWidth(Width);
    fImpl->Label->setAlignment(Qt::AlignCenter);
}

TComboBox::TComboBox(TForm* Form) : TFormControl(Form, fkComboBox) {
    // The activated signal comes from the user's choice alone. AddItem and SetItemIndex change the
    // selection without raising OnChange.
    QObject::connect(fImpl->Combo, &QComboBox::activated, [this](int) {
        if (OnChange) OnChange(this);
    });
}
void TComboBox::AddItem(const String& Text) { fImpl->Combo->addItem(ToQString(Text)); }
int32_t TComboBox::ItemCount() const { return fImpl->Combo->count(); }
// An index out of range gives an empty string. ItemIndex is -1 while nothing is selected.
String TComboBox::Item(int32_t Index) const { return fImpl->Combo->itemText(Index).toStdU16String(); }
int32_t TComboBox::ItemIndex() const { return fImpl->Combo->currentIndex(); }
void TComboBox::SetItemIndex(int32_t Value) { fImpl->Combo->setCurrentIndex(Value); }

TUpDown::TUpDown(TForm* Form) : TFormControl(Form, fkUpDown) {
    // Unlike the combo box's signal, this one also fires when code changes the value, which is why
    // both setters below block it.
    QObject::connect(fImpl->Spin, &QSpinBox::valueChanged, [this](int) {
        if (OnClick) OnClick(this);
    });
}
void TUpDown::SetRange(int32_t Min, int32_t Max) {
    // A new range can move the value: at 50, a range of 1 to 20 brings it to 20, here without a
    // call of OnClick.
    const QSignalBlocker Quiet(fImpl->Spin);
    fImpl->Spin->setRange(Min, Max);
}
int32_t TUpDown::Position() const { return fImpl->Spin->value(); }
void TUpDown::SetPosition(int32_t Value) {
    const QSignalBlocker Quiet(fImpl->Spin);
    fImpl->Spin->setValue(Value);
}

TButton::TButton(TForm* Form) : TFormControl(Form, fkButton) {
    QObject::connect(fImpl->Push, &QPushButton::clicked, [this] {
        // The handler runs first, so it can still set or clear fModalResult and thereby decide
        // whether the form closes. The button must outlive its own handler, since its fields are
        // read afterwards.
        if (OnClick) OnClick(this);
        if (fModalResult != mrNone) fImpl->Form->Close(fModalResult);
    });
}
void TButton::SetCaption(const String& Value) { fImpl->Push->setText(ToQString(Value)); }
void TButton::SetModalResult(int32_t Value) { fModalResult = Value; }
void TButton::Click() { fImpl->Push->click(); }

// ---- Scroll box and paint box -------------------------------------------------------------

TScrollBox::TScrollBox(TForm* Form) : TFormControl(Form, fkScrollBox) {
    // Owned by the scroll area, so the hook ends together with the widgets it watches.
    auto* Hook = new TEventHook(fImpl->Scroll);
    Hook->Fn = [this, Form](QObject* O, QEvent* E) {
        // Resizes of the content are left out. SetBounds causes those itself, and an OnResize that
        // lays out the paint box would otherwise set off the next one.
        if (E->type() == QEvent::Resize && (O == fImpl->Scroll || O == fImpl->Scroll->viewport())) {
            if (OnResize) OnResize(this);
        } else if (E->type() == QEvent::Wheel && Form->OnMouseWheel) {
            auto* W = static_cast<QWheelEvent*>(E);
            // A purely horizontal turn is passed on as the delta too. One notch of a usual wheel
            // is 120.
            const int Delta = W->angleDelta().y() != 0 ? W->angleDelta().y() : W->angleDelta().x();
            // A true answer means the form has used the wheel, for zooming say, and the event
            // stops here so that the box doesn't scroll as well.
            if (Form->OnMouseWheel(Form, ShiftOf(W->modifiers(), W->buttons()), Delta, true)) {
                E->accept();
                return true;
            }
        }
        return false;
    };
    fImpl->Scroll->installEventFilter(Hook);
    fImpl->Scroll->viewport()->installEventFilter(Hook);
    fImpl->Content->installEventFilter(Hook);
}

// The viewport is the visible part without frame and scroll bars, so this shrinks when a bar
// appears.
int32_t TScrollBox::ClientWidth() const { return fImpl->Scroll->viewport()->width(); }
int32_t TScrollBox::ClientHeight() const { return fImpl->Scroll->viewport()->height(); }
int32_t TScrollBox::HorzScrollPos() const { return fImpl->Scroll->horizontalScrollBar()->value(); }
int32_t TScrollBox::VertScrollPos() const { return fImpl->Scroll->verticalScrollBar()->value(); }
// The scroll bar limits the value to its current range, so a position set before the content has
// grown is cut off. Call SetBounds first.
void TScrollBox::SetHorzScrollPos(int32_t Value) { fImpl->Scroll->horizontalScrollBar()->setValue(Value); }
void TScrollBox::SetVertScrollPos(int32_t Value) { fImpl->Scroll->verticalScrollBar()->setValue(Value); }
void TScrollBox::ScrollLine(bool Vertical, bool Forward) {
    QScrollBar* B = Vertical ? fImpl->Scroll->verticalScrollBar() : fImpl->Scroll->horizontalScrollBar();
    B->triggerAction(Forward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}
void TScrollBox::SetSize(int32_t Width, int32_t Height) { fImpl->Scroll->resize(Width, Height); }

TPaintBox::TPaintBox(TScrollBox* Box) : TFormControl(Box->GetImpl()->Form, fkPaintBox) {
    // As a child of the content the widget moves with it when the box scrolls.
    fImpl->W = fImpl->Paint = new TPaintWidget(this, Box->GetImpl()->Content);
}

// Negative sizes become 0. The fields keep the bounds for PaintTo, which works from them instead
// of the widget.
void TPaintBox::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    fLeft = Left;
    fTop = Top;
    fWidth = std::max(0, Width);
    fHeight = std::max(0, Height);
    fImpl->Paint->setGeometry(fLeft, fTop, fWidth, fHeight);
    // The content ends 10 pixels past the paint box on the right and below: a left of 10 and a
    // width of 400 make it 420 wide. This size sets the scroll range.
    fImpl->Paint->parentWidget()->resize(fLeft + fWidth + 10, fTop + fHeight + 10);
}

void TPaintBox::SetCursor(TCursor Value) {
    fCursor = Value;
    fImpl->Paint->setCursor(qt::ToQCursor(Value));
}

// Only queues a repaint; several calls before the next one are merged.
void TPaintBox::Invalidate() { fImpl->Paint->update(); }

// Uses the same OnPaint handler as the screen, with the whole box as its rectangle, so parts
// scrolled out of view are drawn as well.
void TPaintBox::PaintTo(TBitmap* Bitmap) {
    Bitmap->SetSize(fWidth, fHeight);
    if (OnPaint) OnPaint(this, Bitmap->Canvas(), TRect{0, 0, fWidth, fHeight});
}

}  // namespace kesto
