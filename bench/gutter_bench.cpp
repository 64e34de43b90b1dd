// What the gutter adds to a keystroke: a one-character insert and its removal, each
// followed by a synchronous repaint of the window, at the start, the middle and the end of
// a 100 MB text, with the gutter beside the control and without it. Counters median_ms and
// p99_ms are those of the single keystrokes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "bench/harness/HeaderText.h"
#include "companions/KestoGutter.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"
#include "platform/rtl/Streams.h"

using namespace kesto;

namespace {

// Frame owns the top-level window; Memo is a plain pointer to a control created with Frame as its
// constructor argument and is not deleted here.
struct TWindow {
    std::unique_ptr<TCustomControl> Frame;
    TKestoMemo* Memo = nullptr;
};

// Keyed by whether the gutter is present. Each window outlives a single benchmark run, so the
// costly load and formatting happen once per variant.
std::map<bool, TWindow> gWindows;

// Builds the window on the first call for a variant; a non-null Frame marks it as built, and later
// calls return it with its text as the last run left it.
TWindow& Shown(bool WithGutter) {
    TWindow& W = gWindows[WithGutter];
    if (W.Frame) return W;
    W.Frame = std::make_unique<TCustomControl>(nullptr);
    W.Frame->SetTopLevel(true);
    W.Frame->SetBounds(0, 0, 950, 700);
    W.Memo = new TKestoMemo(W.Frame.get());
    W.Memo->SetParent(W.Frame.get());
    W.Memo->SetAlign(alClient);
    W.Memo->SetUpdateMode(umOnNeed);
    W.Memo->SetWordWrap(true);
    W.Memo->Font()->SetName(u"DejaVu Sans Mono");
    W.Memo->Font()->SetSize(10);
    W.Memo->SetScrollTime(0);
    if (WithGutter) {
        auto* G = new TKestoGutter(W.Frame.get());
        G->SetParent(W.Frame.get());
        G->SetAlign(alLeft);
        G->SetWidth(60);
        G->SetKestoMemo(W.Memo);
    }
    W.Frame->HandleNeeded();
    const String T = kesto::bench::HeaderText(size_t(100) << 20);
    TMemoryStream St;
    St.WriteBuffer(T.data(), int64_t(T.size() * sizeof(Char)));
    // Writing leaves the position at the end, so without this rewind the load would start past the
    // text.
    St.SetPosition(0);
    W.Memo->LoadFromStream(&St, false);
    Application->ProcessMessages();
    W.Memo->FormatNow(0, W.Memo->ParagraphCount() - 1, false, false);
    UpdateWindow(W.Frame->Handle());
    UpdateWindow(W.Memo->Handle());
    return W;
}

void BM_KeystrokeAndRepaint(benchmark::State& State) {
    const bool WithGutter = State.range(0) != 0;
    const int Percent = int(State.range(1));
    TWindow& W = Shown(WithGutter);
    TKestoMemo* m = W.Memo;
    // With 1,001 paragraphs, 50 percent gives index 500 and 100 percent gives 1,000, the last. The
    // product is taken in 64 bits because a large count times 100 could exceed 32 bits.
    const int32_t Par = std::min(m->ParagraphCount() - 1, int32_t(int64_t(m->ParagraphCount() - 1) * Percent / 100));
    m->SetSelStart(m->PargrphOffset(Par));
    m->ScrollInView();
    UpdateWindow(W.Frame->Handle());
    UpdateWindow(m->Handle());
    std::vector<double> Ms;
    // Inserts and removals alternate, the removal selecting the character just before the caret.
    // An even iteration count therefore leaves the shared window's text as it was for the next
    // run.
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
        UpdateWindow(W.Frame->Handle());
        Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
        Insert = !Insert;
    }
    std::sort(Ms.begin(), Ms.end());
    State.counters["painted_lines"] = double(m->PaintedLineCount());
    // With 400 sorted samples this is index 200, the upper of the two middle values, and the next
    // line takes index 396.
    State.counters["median_ms"] = Ms[Ms.size() / 2];
    State.counters["p99_ms"] = Ms[std::min(Ms.size() - 1, size_t(double(Ms.size()) * 0.99))];
}

}  // namespace

BENCHMARK(BM_KeystrokeAndRepaint)
    ->ArgsProduct({{0, 1}, {0, 50, 100}})
    ->ArgNames({"gutter", "percent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Destroys the windows while main is still running, rather than during static destruction.
    gWindows.clear();
    benchmark::Shutdown();
    return 0;
}
