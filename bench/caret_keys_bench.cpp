// Caret movement keys on a 100 MB text in a shown window, each key followed by a synchronous
// repaint: Down, Page Down, Ctrl+End, End and Ctrl+Right at 0 %, 50 % and 100 % of the text.
// The cost must not grow with the position (the median is reported as median_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/Messages.h"
#include "platform/rtl/Streams.h"

using namespace kesto;

namespace {

// The key handler itself, with the shift state given rather than read from the keyboard.
class TBenchMemo : public TKestoMemo {
  public:
    TBenchMemo() : TKestoMemo(nullptr) {}
    void Press(uint16_t Key, TShiftState Shift) { KeyDown(Key, Shift); }
};

TBenchMemo* Shared() {
    static std::unique_ptr<TBenchMemo> M = [] {
        Application->Initialize();
        auto m = std::make_unique<TBenchMemo>();
        m->Font()->SetName(u"Liberation Sans");
        m->Font()->SetHeight(-13);
        m->SetUpdateMode(umOnNeed);
        m->SetWordWrap(false);
        // Scrolling at once: smooth scrolling is an animation of ScrollTime, not a cost.
        m->SetScrollTime(0);
        m->SetTopLevel(true);
        m->SetBounds(0, 0, 1040, 700);
        m->HandleNeeded();
        m->Show();
        Application->ProcessMessages();
        // About 100 MB of C-like lines of varying length, loaded as a file would be.
        std::string Bytes;
        Bytes.reserve(101 << 20);
        const char* Words[] = {"int", "value", "return",      "if",     "(a < b)",
                               "{",   "}",     "count += 2;", "// note"};
        for (uint32_t i = 0; Bytes.size() < (100u << 20); ++i) {
            const int n = 3 + int(i % 9);
            for (int k = 0; k < n; ++k) {
                Bytes += Words[(i * 7 + k * 3) % 9];
                Bytes += ' ';
            }
            Bytes += "\r\n";
        }
        TMemoryStream S;
        S.Write(Bytes.data(), int64_t(Bytes.size()));
        S.SetPosition(0);
        m->LoadFromStream(&S, true);
        m->Repaint();
        return m;
    }();
    return M.get();
}

void CaretKey(benchmark::State& State, uint16_t Key, TShiftState Shift) {
    TBenchMemo* M = Shared();
    const int Percent = int(State.range(0));
    // Far enough from the end that Down and Page Down still have lines to go to.
    const int32_t Pars = M->ParagraphCount();
    const int32_t Par =
        std::clamp<int32_t>(int32_t(int64_t(Pars) * Percent / 100), 0, std::max(0, Pars - 200));
    const int32_t Start = M->PargrphOffset(Par) + 3;
    std::vector<double> Ms;
    for (auto _ : State) {
        State.PauseTiming();
        M->SetSelStart(Start);
        M->ScrollInView();
        M->Repaint();
        State.ResumeTiming();
        const auto T0 = std::chrono::steady_clock::now();
        uint16_t K = Key;
        M->Press(K, Shift);
        M->Repaint();
        Ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0)
                .count());
    }
    std::sort(Ms.begin(), Ms.end());
    State.counters["median_ms"] = Ms.empty() ? 0 : Ms[Ms.size() / 2];
}

void BM_Down(benchmark::State& S) {
    CaretKey(S, VK_DOWN, {});
}
void BM_PageDown(benchmark::State& S) {
    CaretKey(S, VK_NEXT, {});
}
void BM_CtrlEnd(benchmark::State& S) {
    CaretKey(S, VK_END, {ssCtrl});
}
void BM_End(benchmark::State& S) {
    CaretKey(S, VK_END, {});
}
void BM_CtrlRight(benchmark::State& S) {
    CaretKey(S, VK_RIGHT, {ssCtrl});
}

BENCHMARK(BM_Down)->Arg(0)->Arg(50)->Arg(100)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->Arg(0)->Arg(50)->Arg(100)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtrlEnd)->Arg(0)->Arg(50)->Arg(100)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_End)->Arg(0)->Arg(50)->Arg(100)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtrlRight)->Arg(0)->Arg(50)->Arg(100)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
