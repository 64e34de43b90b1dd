// The cost of the message path: Perform through WndProc and Dispatch, and Qt key and
// mouse events turned into messages by a control's window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/controls/Application.h"
#include "platform/controls/Controls.h"
#include "platform/qt/QtInterop.h"

using namespace kesto;

namespace {

// Drives one custom control by two routes: direct Perform calls, and Qt events sent to its client
// widget. The overridden handlers do nothing but count, so the figures show the cost of delivery.
// TheWindow builds the application, the parent widget and the control on first use, and the
// benchmarks share them, so the counters run on from one benchmark to the next.
class TCounting : public TCustomControl {
public:
    explicit TCounting(TComponent* Owner) : TCustomControl(Owner) { SetBounds(0, 0, 300, 200); }
    // Called here while the object is still a TCounting; virtual calls made from a base destructor
    // would no longer reach this class's overrides.
    ~TCounting() override { DestroyHandle(); }
    int64_t Keys = 0;
    int64_t Chars = 0;
    int64_t Moves = 0;

protected:
    void KeyDown(uint16_t&, TShiftState) override { ++Keys; }
    void KeyPress(Char&) override { ++Chars; }
    void MouseMove(TShiftState, int32_t, int32_t) override { ++Moves; }
};

struct Window {
    Window() {
        // Qt reads this variable when its application object is constructed, so it is set before
        // Initialize. A value already in the environment wins.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Application->Initialize();
        Top = std::make_unique<QWidget>();
        Top->resize(400, 300);
        Control = new TCounting(nullptr);
        qt::SetParentWidget(Control, Top.get());
        Control->HandleNeeded();
        Top->show();
        Application->ProcessMessages();
        Client = qt::ClientWidget(Control);
    }
    // The body runs before the members are destroyed, so the control goes while its parent widget
    // Top still exists.
    ~Window() { delete Control; }
    std::unique_ptr<QWidget> Top;
    TCounting* Control = nullptr;
    QWidget* Client = nullptr;
};

Window& TheWindow() {
    static Window W;
    return W;
}

void BM_PerformUnhandledMessage(benchmark::State& State) {
    TCounting* C = TheWindow().Control;
    for (auto _ : State) benchmark::DoNotOptimize(C->Perform(WM_USER + 5, 1, 2));
}
BENCHMARK(BM_PerformUnhandledMessage);

void BM_PerformCharMessage(benchmark::State& State) {
    TCounting* C = TheWindow().Control;
    for (auto _ : State) C->Perform(WM_CHAR, 'a', 0x001E0001);
    State.counters["chars"] = static_cast<double>(C->Chars);
}
BENCHMARK(BM_PerformCharMessage);

// One typed key: key down, character and key up from Qt events.
void BM_QtKeyStroke(benchmark::State& State) {
    Window& W = TheWindow();
    QKeyEvent Down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent Up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    for (auto _ : State) {
        QApplication::sendEvent(W.Client, &Down);
        QApplication::sendEvent(W.Client, &Up);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_QtKeyStroke);

// A mouse move: the cursor request and the move message.
void BM_QtMouseMove(benchmark::State& State) {
    Window& W = TheWindow();
    int X = 0;
    for (auto _ : State) {
        // x runs from 0 to 199 and wraps, so successive events differ in position and stay inside
        // the 300 by 200 control.
        const QPointF P(X++ % 200, 50);
        QMouseEvent E(QEvent::MouseMove, P, W.Client->mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(W.Client, &E);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_QtMouseMove);

}  // namespace

BENCHMARK_MAIN();
