// Cost of what a person sees: a one-character insert followed by a synchronous repaint at
// the start, the middle and the end of a 10 MB and a 100 MB text, the same with a line
// break, and a random jump followed by a repaint. Each run reports the median and the 99th
// percentile of the single operations (counters median_ms and p99_ms). Then one paragraph
// without blanks (minified records, 1 MB and 8 MB) wrapped: from loading it to the first
// paint, and a keystroke with repaint at its end and in its middle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/harness/HeaderText.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"
#include "platform/rtl/Streams.h"

using namespace kesto;
using kesto::bench::HeaderText;

namespace {

// A shown control 900 x 700 with word wrap, formatting on need.
std::unique_ptr<TKestoMemo> WrappedWindow() {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetTopLevel(true);
    m->SetUpdateMode(umOnNeed);
    m->SetWordWrap(true);
    m->Font()->SetName(u"DejaVu Sans Mono");
    m->Font()->SetSize(10);
    m->SetScrollTime(0);
    m->SetBounds(0, 0, 900, 700);
    m->HandleNeeded();
    return m;
}

void LoadText(TKestoMemo* m, const String& T) {
    TMemoryStream St;
    St.WriteBuffer(T.data(), int64_t(T.size() * sizeof(Char)));
    St.SetPosition(0);
    m->LoadFromStream(&St, false);
}

struct TShown {
    std::unique_ptr<TKestoMemo> M;
};

// One control per text size, loaded once and kept for every benchmark of that size; freed
// before the application object goes.
std::map<size_t, TShown> gCache;

TKestoMemo* Shown(size_t MB) {
    auto& S = gCache[MB];
    if (!S.M) {
        S.M = WrappedWindow();
        TKestoMemo* m = S.M.get();
        LoadText(m, HeaderText(MB << 20));
        Application->ProcessMessages();
        // Formatting everything once up front, so that the timings show the steady state of
        // a shown text rather than its first layout.
        m->FormatNow(0, m->ParagraphCount() - 1, false, false);
        UpdateWindow(m->Handle());
    }
    return S.M.get();
}

void Report(benchmark::State& State, std::vector<double>& Ms) {
    if (Ms.empty()) return;
    std::sort(Ms.begin(), Ms.end());
    State.counters["median_ms"] = Ms[Ms.size() / 2];
    State.counters["p99_ms"] = Ms[std::min(Ms.size() - 1, size_t(double(Ms.size()) * 0.99))];
}

// Types Text at Into characters past the start of the paragraph at Percent of the text and
// removes it again, each step followed by a synchronous repaint (of what the step
// invalidated, or of the whole window), so the text keeps its size.
void TypeRemoveAndRepaint(benchmark::State& State, const String& Text, int32_t Into, bool Whole = false) {
    const size_t MB = size_t(State.range(0));
    const int Percent = int(State.range(1));
    TKestoMemo* m = Shown(MB);
    const int32_t Par = std::min(m->ParagraphCount() - 1, int32_t(int64_t(m->ParagraphCount() - 1) * Percent / 100));
    m->SetSelStart(m->PargrphOffset(Par) + Into);
    m->ScrollInView();
    UpdateWindow(m->Handle());
    const int32_t Len = int32_t(Text.size());
    std::vector<double> Ms;
    bool Insert = true;
    for (auto _ : State) {
        const auto T0 = std::chrono::steady_clock::now();
        if (Insert) {
            m->SetSelText(Text);
        } else {
            m->SetSelStart(m->SelStart() - Len);
            m->SetSelLength(Len);
            m->SetSelText(u"");
        }
        if (Whole)
            m->Repaint();
        else
            UpdateWindow(m->Handle());
        const auto T1 = std::chrono::steady_clock::now();
        Ms.push_back(std::chrono::duration<double, std::milli>(T1 - T0).count());
        Insert = !Insert;
    }
    State.counters["painted_lines"] = double(m->PaintedLineCount());
    Report(State, Ms);
}

void BM_InsertAndRepaint(benchmark::State& State) { TypeRemoveAndRepaint(State, u"x", 0); }

// The same with the whole window repainted: the unchanged lines come from their kept
// pictures.
void BM_InsertAndWholeRepaint(benchmark::State& State) { TypeRemoveAndRepaint(State, u"x", 0, true); }

// A line break: the paragraph count changes, so every later record moves by one slot.
void BM_BreakAndRepaint(benchmark::State& State) { TypeRemoveAndRepaint(State, u"\r\n", 1); }

void BM_JumpAndRepaint(benchmark::State& State) {
    const size_t MB = size_t(State.range(0));
    TKestoMemo* m = Shown(MB);
    std::mt19937 Rng(42);
    std::vector<double> Ms;
    for (auto _ : State) {
        const int32_t Pos = int32_t(Rng() % uint32_t(m->GetTextLen()));
        const auto T0 = std::chrono::steady_clock::now();
        m->SetSelStart(Pos);
        m->ScrollInView();
        UpdateWindow(m->Handle());
        const auto T1 = std::chrono::steady_clock::now();
        Ms.push_back(std::chrono::duration<double, std::milli>(T1 - T0).count());
    }
    Report(State, Ms);
}

// Minified records without a single blank or line break, the same bytes on every run.
String BlanklessText(size_t Bytes) {
    std::string all;
    std::mt19937 Rng(7);
    for (uint32_t i = 0; all.size() < Bytes; ++i)
        all += "{\"id\":" + std::to_string(i) + ",\"key\":\"k" + std::to_string(Rng() % 100000) + "\",\"v\":[" +
               std::to_string(Rng() % 1000) + "," + std::to_string(Rng() % 1000) + "]},";
    all.resize(Bytes);
    return String(all.begin(), all.end());
}

void BM_BlanklessFirstPaint(benchmark::State& State) {
    const String T = BlanklessText(size_t(State.range(0)) << 20);
    for (auto _ : State) {
        State.PauseTiming();
        auto m = WrappedWindow();
        Application->ProcessMessages();
        State.ResumeTiming();
        LoadText(m.get(), T);
        m->Repaint();
        State.PauseTiming();
        State.counters["lines"] = m->LineCount();
        m.reset();
        State.ResumeTiming();
    }
}

// A keystroke at Percent of the paragraph, typed and removed again, each with a repaint.
void BM_BlanklessKeystroke(benchmark::State& State) {
    auto m = WrappedWindow();
    LoadText(m.get(), BlanklessText(size_t(State.range(0)) << 20));
    m->Repaint();
    m->SetSelStart(int32_t(int64_t(m->GetTextLen()) * State.range(1) / 100));
    m->ScrollInView();
    UpdateWindow(m->Handle());
    std::vector<double> Ms;
    bool Insert = true;
    for (auto _ : State) {
        const auto T0 = std::chrono::steady_clock::now();
        if (Insert) {
            m->SetSelText(u"x");
        } else {
            m->SetSelStart(m->SelStart() - 1);
            m->SetSelLength(1);
            m->SetSelText(u"");
        }
        UpdateWindow(m->Handle());
        Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
        Insert = !Insert;
    }
    Report(State, Ms);
}

}  // namespace

BENCHMARK(BM_BlanklessFirstPaint)->Arg(1)->Arg(8)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlanklessKeystroke)
    ->ArgsProduct({{1, 8}, {50, 100}})
    ->ArgNames({"MB", "percent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_InsertAndRepaint)
    ->ArgsProduct({{10, 100}, {0, 50, 100}})
    ->ArgNames({"MB", "percent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);
BENCHMARK(BM_InsertAndWholeRepaint)
    ->ArgsProduct({{10, 100}, {0, 50, 100}})
    ->ArgNames({"MB", "percent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);
BENCHMARK(BM_BreakAndRepaint)
    ->ArgsProduct({{10, 100}, {0, 50, 100}})
    ->ArgNames({"MB", "percent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK(BM_JumpAndRepaint)->Arg(10)->Arg(100)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gCache.clear();
    benchmark::Shutdown();
    return 0;
}
