// Application, Screen and Mouse on Qt.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QToolTip>

#include "platform/controls/Application.h"
#include "platform/controls/Controls.h"
#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"
#include "platform/qt/QtHost.h"
#include "platform/rtl/Threads.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

// These objects have static storage and no owner, so nobody may delete them. Constructing them
// does not start Qt; that waits for the first call that reaches Initialize.
TApplication gApplication(nullptr);
TScreen gScreen(nullptr);
TMouse gMouse;

// Serves the threads' requests; an error of a queued call is raised with the others, after
// the rest of the round.
void ServeSynchronize() {
    try {
        if (IsMainThread()) CheckSynchronize();
    } catch (...) {
        qt::KeepPendingException(std::current_exception());
    }
}

}  // namespace

TApplication* const Application = &gApplication;
TScreen* const Screen = &gScreen;
TMouse* const Mouse = &gMouse;

// ---- TApplication ----------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

// The wake hook stays installed: it refers only to the Qt application, which lives until
// the process ends, and the run-time library may already be gone when we are.
TApplication::~TApplication() = default;

void TApplication::Initialize() {
    QApplication* App = qt::EnsureApplication();
    if (fInitialized) return;
    fInitialized = true;
    if (qt::IsGuiThread()) SetMainThread();
    // A worker's synchronize request wakes the event loop, which then serves it.
    SetWakeMainThread([App] {
        QMetaObject::invokeMethod(
            App, [] { ServeSynchronize(); }, Qt::QueuedConnection);
    });
}

void TApplication::ProcessMessages() {
    Initialize();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ServeSynchronize();
    // Windows destroyed while they handled a message go now, unless one still is.
    if (qt::gDispatching == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qt::RethrowPendingException();
}

void TApplication::HandleMessage() {
    Initialize();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ServeSynchronize();
    if (OnIdle && !fTerminated) OnIdle(this);
    qt::RethrowPendingException();
}

// The loop is driven here and not by QApplication::exec, so Terminate is what ends it. An
// exception rethrown by HandleMessage leaves Run with fTerminated unchanged.
void TApplication::Run() {
    Initialize();
    while (!fTerminated) HandleMessage();
}

void TApplication::Terminate() {
    // Set before the wake-up: a HandleMessage blocked in Qt then returns to Run, which finds the
    // flag already true.
    fTerminated = true;
    if (qt::ApplicationExists())
        if (auto* D = QAbstractEventDispatcher::instance(qApp->thread())) D->wakeUp();
}

bool TApplication::Terminated() const { return fTerminated || qt::Quitting(); }

String TApplication::Title() const {
    // Reading the title does not create an application, unlike SetTitle. When no display name was
    // set, Qt answers with the application name.
    if (!qt::ApplicationExists()) return String();
    const QString T = QGuiApplication::applicationDisplayName();
    return String(reinterpret_cast<const Char*>(T.utf16()), T.size());
}

void TApplication::SetTitle(const String& Value) {
    const_cast<TApplication*>(this)->Initialize();
    QGuiApplication::setApplicationDisplayName(ToQString(Value));
}

TWinControl* TApplication::ActiveControl() const { return FindControl(GetFocus()); }

void TApplication::CancelHint() {
    // Without an application there can be no tooltip, so none is created just to hide one.
    if (qt::ApplicationExists()) QToolTip::hideText();
}

// ---- TScreen ---------------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

// Qt keeps override cursors on a stack, and this uses at most one entry of it. Going from
// crDefault to crHourGlass pushes, crHourGlass to crCross replaces the top, and a return to
// crDefault pops. The early return for an equal value keeps pushes and pops paired.
void TScreen::SetCursor(TCursor Value) {
    if (Value == fCursor) return;
    Application->Initialize();
    const TCursor Old = fCursor;
    fCursor = Value;
    // One override level of our own, changed in place while it lasts.
    if (Value == crDefault) {
        QGuiApplication::restoreOverrideCursor();
    } else if (Old == crDefault) {
        QGuiApplication::setOverrideCursor(qt::ToQCursor(Value));
    } else {
        QGuiApplication::changeOverrideCursor(qt::ToQCursor(Value));
    }
}

int32_t TScreen::PixelsPerInch() const {
    Application->Initialize();
    QScreen* S = QGuiApplication::primaryScreen();
    // Qt reports a fractional resolution; adding 0.5 rounds it, so 95.6 becomes 96. Without a
    // screen the answer is 96 too, which is also the default of TFont.
    return S ? static_cast<int32_t>(S->logicalDotsPerInch() + 0.5) : 96;
}

int32_t TScreen::Width() const {
    Application->Initialize();
    QScreen* S = QGuiApplication::primaryScreen();
    // The size is that of the primary screen alone, in Qt's device-independent pixels, and 0 when
    // there is no screen.
    return S ? S->geometry().width() : 0;
}

int32_t TScreen::Height() const {
    Application->Initialize();
    QScreen* S = QGuiApplication::primaryScreen();
    return S ? S->geometry().height() : 0;
}

TWinControl* TScreen::ActiveControl() const { return FindControl(GetFocus()); }

// ---- TMouse -----------------------------------------------------------------------------------------

TPoint TMouse::CursorPos() const {
    Application->Initialize();
    // Qt's position is in global screen coordinates, not relative to a window; SetCursorPos takes
    // the same kind.
    const QPoint P = QCursor::pos();
    return TPoint{P.x(), P.y()};
}

void TMouse::SetCursorPos(TPoint P) {
    Application->Initialize();
    QCursor::setPos(P.X, P.Y);
}

int32_t TMouse::WheelScrollLines() const { return static_cast<int32_t>(GetWheelScrollLines()); }

TWinControl* TMouse::Capture() const { return FindControl(GetCapture()); }

}  // namespace kesto
