// Folding a large C++ text: 100 MB of the standard library's headers with every { } block
// that spans paragraphs made a static collapsible block (matched by brace counting, outer
// blocks first). Fold all and unfold all, each followed by a synchronous repaint, and a
// keystroke with a repaint inside a folded region at the start, the middle and the end of
// the text. Counters: blocks, median_ms and p99_ms of the single keystrokes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/harness/HeaderText.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/WindowServices.h"
#include "platform/rtl/Streams.h"
#include "support/store/ParagraphsList.h"

using namespace kesto;

namespace {

struct TWindow {
    std::unique_ptr<TCustomControl> Frame;
    TKestoMemo* Memo = nullptr;
    int32_t Blocks = 0;
};

std::unique_ptr<TWindow> gWindow;

// Blocks from brace counts per paragraph; a block needs two paragraphs and at most 31
// levels. Made outer first, so that making a block never flattens one made before.
int32_t MakeBraceBlocks(TKestoMemo* M) {
    TParagraphsList* L = M->IParList();
    struct TRange {
        int32_t Start, Stop;
    };
    std::vector<TRange> Ranges;
    std::vector<int32_t> Open;
    for (int32_t p = 0; p < L->Count(); ++p) {
        const ParInfo& P = *L->ParAt(p);
        const int32_t n = GetParLength(P);
        for (int32_t i = 0; i < n; ++i) {
            if (P.ParText[i] == u'{') {
                Open.push_back(p);
            } else if (P.ParText[i] == u'}' && !Open.empty()) {
                const int32_t s = Open.back();
                Open.pop_back();
                if (p > s) Ranges.push_back({s, p});
            }
        }
    }
    std::sort(Ranges.begin(), Ranges.end(), [](const TRange& a, const TRange& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Stop > b.Stop;
    });
    int32_t Made = 0, LastStart = -1;
    for (const TRange& r : Ranges) {
        if (r.Start == LastStart) continue;  // one block per first paragraph
        LastStart = r.Start;
        L->MakeCollapsibleBlock(r.Start, r.Stop);
        ++Made;
    }
    return Made;
}

TWindow& Shown() {
    if (gWindow) return *gWindow;
    gWindow = std::make_unique<TWindow>();
    TWindow& W = *gWindow;
    W.Frame = std::make_unique<TCustomControl>(nullptr);
    W.Frame->SetTopLevel(true);
    W.Frame->SetBounds(0, 0, 950, 700);
    W.Memo = new TKestoMemo(W.Frame.get());
    W.Memo->SetParent(W.Frame.get());
    W.Memo->SetAlign(alClient);
    W.Memo->SetUpdateMode(umOnNeed);
    W.Memo->SetWordWrap(false);
    W.Memo->Font()->SetName(u"DejaVu Sans Mono");
    W.Memo->Font()->SetSize(10);
    W.Memo->SetScrollTime(0);
    W.Frame->HandleNeeded();
    const String T = kesto::bench::HeaderText(size_t(100) << 20);
    TMemoryStream St;
    St.WriteBuffer(T.data(), int64_t(T.size() * sizeof(Char)));
    St.SetPosition(0);
    W.Memo->LoadFromStream(&St, false);
    Application->ProcessMessages();
    W.Memo->FormatNow(0, W.Memo->ParagraphCount() - 1, false, false);
    MakeBraceBlocks(W.Memo);
    TParagraphsList* L = W.Memo->IParList();
    for (int32_t p = 0; p < L->Count(); ++p)
        W.Blocks += GetParLevel(*L->ParAt(p)) - kssGetParBlockStartLevel(*L->ParAt(p));
    UpdateWindow(W.Memo->Handle());
    return W;
}

void Repaint(TWindow& W) {
    W.Memo->Invalidate();
    UpdateWindow(W.Memo->Handle());
}

void BM_FoldAll(benchmark::State& State) {
    TWindow& W = Shown();
    for (auto _ : State) {
        State.PauseTiming();
        W.Memo->ExpandAll(true, true, false);
        Repaint(W);
        State.ResumeTiming();
        W.Memo->CollapseAll(true, true, false);
        Repaint(W);
    }
    State.counters["blocks"] = W.Blocks;
    State.counters["visible_lines"] = W.Memo->IParList()->fVisibleLineCount;
    State.counters["true_lines"] = W.Memo->IParList()->fTrueLineCount;
}

void BM_UnfoldAll(benchmark::State& State) {
    TWindow& W = Shown();
    for (auto _ : State) {
        State.PauseTiming();
        W.Memo->CollapseAll(true, true, false);
        Repaint(W);
        State.ResumeTiming();
        W.Memo->ExpandAll(true, true, false);
        Repaint(W);
    }
    State.counters["blocks"] = W.Blocks;
}

// A keystroke and its removal in the first paragraph of a folded block (the caret stays
// visible, so the fold stays), near Percent of the text.
void BM_KeystrokeInFoldedText(benchmark::State& State) {
    TWindow& W = Shown();
    TKestoMemo* m = W.Memo;
    TParagraphsList* L = m->IParList();
    W.Memo->CollapseAll(false, true, false);
    int32_t Par = std::min(L->Count() - 1, int32_t(int64_t(L->Count() - 1) * State.range(0) / 100));
    while (Par > 0 &&
           (L->ParAt(Par)->ParState.Contains(kspHidden) || GetParLevel(*L->ParAt(Par)) == 0))
        --Par;
    m->SetSelStart(L->ParAt(Par)->StartOffset);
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
        Ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0)
                .count());
        Insert = !Insert;
    }
    std::sort(Ms.begin(), Ms.end());
    State.counters["median_ms"] = Ms[Ms.size() / 2];
    State.counters["p99_ms"] = Ms[std::min(Ms.size() - 1, size_t(double(Ms.size()) * 0.99))];
    State.counters["visible_lines"] = L->fVisibleLineCount;
    W.Memo->ExpandAll(true, true, false);
}

}  // namespace

BENCHMARK(BM_FoldAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnfoldAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_KeystrokeInFoldedText)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->ArgName("percent")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gWindow.reset();
    benchmark::Shutdown();
    return 0;
}
