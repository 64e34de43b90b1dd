// Highlighting 10 MB of Object Pascal, SQL and HTML from scratch to the last line, through
// the language highlighters with the control's own lists empty. The texts repeat the
// sample files of the highlighters' tests.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "highlighters/HtmlHighlight.h"
#include "highlighters/OOPHilit.h"
#include "highlighters/SQLHilit.h"
#include "memo/KestoMemo.h"
#include "platform/rtl/Streams.h"
#include "support/store/ParagraphsList.h"

using namespace kesto;

namespace {

// 10 * 1,048,576 = 10,485,760 bytes. This is a lower bound, since the sample is repeated whole.
constexpr size_t kTargetBytes = 10u << 20;

// Finds the sample relative to this source file, two levels up from its path, so the source tree
// must still be where it was compiled. A missing or empty sample gives an empty string, and
// returning early also keeps the loop below from running forever.
std::string TenMegabytesOf(const char* Sample) {
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "highlighters" / Sample;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string one = ss.str();
    if (one.empty()) return {};
    std::string all;
    // The last copy may pass the target by less than one sample, and the extra room covers that
    // without a reallocation. A 3,000,000-byte sample, for instance, is taken four times and gives
    // 12,000,000 bytes.
    all.reserve(kTargetBytes + one.size());
    while (all.size() < kTargetBytes) all += one;
    return all;
}

// Only DoDynParse is timed. Each pass gets its own highlighter and memo, so no parse result
// carries over from the pass before.
void HighlightToTheEnd(benchmark::State& State, const char* Sample,
                       const std::function<std::unique_ptr<TKestoHighlighter>()>& Make) {
    const std::string text = TenMegabytesOf(Sample);
    if (text.empty()) {
        State.SkipWithError("sample file not found");
        return;
    }
    for (auto _ : State) {
        State.PauseTiming();
        auto h = Make();
        auto m = std::make_unique<TKestoMemo>(nullptr);
        m->SetHighlighter(h.get());
        // Loaded from bytes, as an application loads a file.
        TMemoryStream in;
        in.WriteBuffer(text.data(), int64_t(text.size()));
        // Writing leaves the stream at its end, so it is rewound or the load would find nothing to
        // read.
        in.SetPosition(0);
        m->LoadFromStream(&in, true);
        const int32_t last = m->ParagraphCount() - 1;
        State.ResumeTiming();
        m->DoDynParse(0, last, false);
        State.PauseTiming();
        // A parse that stopped early would report too good a time, so the last paragraph must
        // carry both done flags, for sections and for keywords.
        const TParStates done = m->IParList()->getParPointers(last)->ParState;
        if (!done.Contains(kspSSDone) || !done.Contains(kspKeywDone))
            State.SkipWithError("the last paragraph was not parsed");
        int64_t codes = 0;
        for (int32_t i = 0; i <= last; ++i) codes += GetDynCount(*m->IParList()->getParPointers(i));
        State.counters["codes"] = double(codes);
        // The highlighter belongs to h, and the memo is detached from it before being destroyed.
        // Both steps fall inside the pause, so freeing 10 MB of text is not counted.
        m->SetHighlighter(nullptr);
        m.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(text.size()));
}

void BM_Pascal(benchmark::State& State) {
    HighlightToTheEnd(State, "oop/data/shapes.pas", [] { return std::make_unique<TOOPHighlighter>(nullptr); });
}
void BM_Sql(benchmark::State& State) {
    HighlightToTheEnd(State, "sql/data/orders.sql", [] { return std::make_unique<TSQLHighlighter>(nullptr); });
}
void BM_Html(benchmark::State& State) {
    HighlightToTheEnd(State, "html/data/page.html", [] { return std::make_unique<THtmlHighlighter>(nullptr); });
}

}  // namespace

// The fixed count saves the library from repeating the long untimed loading while it looks for a
// suitable number of iterations.
BENCHMARK(BM_Pascal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sql)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Html)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
