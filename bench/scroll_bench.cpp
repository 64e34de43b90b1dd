// How long a smooth scroll lasts on screen: SetTopLeft with ScrollTime 300 over one line,
// one page and ten pages of a windowed control, each step painted at once. The wall time
// of one scroll is the measure (about 300 ms is the goal); steps counts the paints.
#include <benchmark/benchmark.h>

#include <memory>

#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"

using namespace kesto;

namespace {

struct TPaintCounter : IkssNotify {
    explicit TPaintCounter(TKestoMemo* M) : fM(M) { M->MsgList()->Register(this); }
    ~TPaintCounter() { fM->MsgList()->Unregister(this); }
    void Notify(TComponent*, TksEvents E) override {
        if (E.Contains(kseMessage) && fM->WinMsg.Msg == WM_PAINT) ++Paints;
    }
    TKestoMemo* fM;
    int64_t Paints = 0;
};

void BM_SmoothScroll(benchmark::State& State) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetTopLevel(true);
    m->SetBorderStyle(bsNone);
    m->SetUpdateMode(umImmediate);
    m->SetBounds(0, 0, 500, 400);
    m->HandleNeeded();
    String T;
    for (int i = 0; i < 2000; ++i) T += u"a line of text to scroll through, number " + IntToStr(i) + u"\r\n";
    m->SetText(T);
    m->SetScrollTime(300);
    Application->ProcessMessages();
    const int LH = m->LineHeightRT();
    const int Pages = int(State.range(0));
    const int Distance = Pages == 0 ? LH : Pages * m->ClientHeight();
    TPaintCounter Counter(m.get());
    int64_t Scrolls = 0;
    for (auto _ : State) {
        const int Target = m->TopOrigin() == 0 ? Distance : 0;
        m->SetTopLeft(Target, 0, 300);
        ++Scrolls;
    }
    State.counters["steps"] = double(Counter.Paints) / double(std::max<int64_t>(1, Scrolls));
}

}  // namespace

// Argument: pages scrolled (0: one line).
BENCHMARK(BM_SmoothScroll)->Arg(0)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

BENCHMARK_MAIN();
