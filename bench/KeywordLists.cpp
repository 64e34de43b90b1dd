// Loading and saving keyword and start-stop lists, the work done when a highlighter's
// lists come from an .ini file or a component stream, and re-folding on a case-mode change.
#include <benchmark/benchmark.h>

#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "support/highlight/KeywordList.h"
#include "support/highlight/StartStopKeyList.h"

using namespace kesto;

namespace {

// Gives every index its own word behind one shared prefix, so 12 becomes keyword12 and a list of n
// holds no duplicates.
String KeywordText(int i) { return u"keyword" + IntToStr(i); }

// Alternates the options by parity: keyword0 gets woWholeWordsOnly, keyword1 gets woMatchCase, so
// a list of two or more mixes both kinds. The update lock brackets the whole fill.
void FillKeywords(TKeywordList& L, int n) {
    L.BeginUpdate();
    for (int i = 0; i < n; ++i) {
        L.AddKeyWord(KeywordText(i), i % 2 ? TWordOptions{woMatchCase} : TWordOptions{woWholeWordsOnly},
                     {kfsBold}, i + 1, 0, clNone, 0x0000FF);
    }
    L.EndUpdate();
}

// Fills and saves the source once, untimed; the loop times loading alone. The target list is
// reused, so from the second pass on it still holds the previous load.
void BM_KeywordListLoadIni(benchmark::State& State) {
    TKeywordList Source;
    FillKeywords(Source, int(State.range(0)));
    TStringList Lines;
    Source.SaveToIniStrings(&Lines);
    TKeywordList L;
    for (auto _ : State) {
        L.LoadFromIniStrings(&Lines);
        benchmark::DoNotOptimize(L.GetCount());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
// The item count scales with the argument, so an equal rate at both sizes means the load grows
// linearly.
BENCHMARK(BM_KeywordListLoadIni)->Arg(1000)->Arg(10000);

void BM_KeywordListStreamRoundTrip(benchmark::State& State) {
    TKeywordList Source;
    FillKeywords(Source, int(State.range(0)));
    TKeywordList L;
    TMemoryStream Stream;
    for (auto _ : State) {
        Stream.Clear();
        {
            // The writer's scope ends before the rewind, so anything its destructor still has to
            // write is in the stream before reading starts.
            TWriter Writer(&Stream);
            Source.WriteData(&Writer);
        }
        Stream.SetPosition(0);
        TReader Reader(&Stream);
        L.ReadData(&Reader);
        benchmark::DoNotOptimize(L.GetCount());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_KeywordListStreamRoundTrip)->Arg(1000)->Arg(10000);

void BM_KeywordListUpperCaseMode(benchmark::State& State) {
    TKeywordList L;
    FillKeywords(L, int(State.range(0)));
    bool Ansi = false;
    for (auto _ : State) {
        // Flipping first makes the passes alternate, ksuAnsi then ksuAscii, so no pass repeats the
        // mode set by the one before.
        Ansi = !Ansi;
        L.setUpperCaseType(Ansi ? ksuAnsi : ksuAscii);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_KeywordListUpperCaseMode)->Arg(10000);

// Each pair is linked to the pairs before it, so building a list is quadratic in its size.
void BM_StartStopAddPairs(benchmark::State& State) {
    const int n = int(State.range(0));
    for (auto _ : State) {
        // A fresh list per pass keeps the size at n; its construction and destruction are timed
        // too.
        TStartStopKeyList L;
        for (int i = 0; i < n; ++i) {
            L.AddStartStopKey(u"<" + IntToStr(i), u">" + IntToStr(i), {}, {kfsItalic}, 1, 0, clNone, clNone,
                              i % 2 == 0);
        }
        benchmark::DoNotOptimize(L.Count());
    }
    State.SetItemsProcessed(State.iterations() * n);
}
// With quadratic cost, 5000 pairs take about 25 times as long as 1000, so the item rate drops to
// about a fifth.
BENCHMARK(BM_StartStopAddPairs)->Arg(100)->Arg(1000)->Arg(5000);

void BM_StartStopStreamRoundTrip(benchmark::State& State) {
    TStartStopKeyList Source;
    // The costly build stays outside the timed loop. Start keys differ while all pairs share one
    // stop key.
    for (int i = 0; i < State.range(0); ++i) {
        Source.AddStartStopKey(u"<" + IntToStr(i), u">", {woMatchCase}, {}, 1, 0, clNone, clNone, false);
    }
    TStartStopKeyList L;
    TMemoryStream Stream;
    for (auto _ : State) {
        Stream.Clear();
        {
            TWriter Writer(&Stream);
            Source.WriteData(&Writer);
        }
        Stream.SetPosition(0);
        TReader Reader(&Stream);
        L.ReadData(&Reader);
        benchmark::DoNotOptimize(L.Count());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_StartStopStreamRoundTrip)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
