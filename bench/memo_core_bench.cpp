// The control's text interface and change pipeline on a large text without a window:
// typing one character at a time in the middle of the text (SetSelText through the whole
// pipeline), reading the whole text, reading parts, and replacing the whole text.
#include <benchmark/benchmark.h>

#include <memory>

#include "memo/KestoMemo.h"

using namespace kesto;

namespace {

// Builds numbered one-line functions; number 7 reads "int function_7(int a, int b) { return a * b
// + 7; }".
String SampleText(int Paragraphs) {
    String T;
    for (int i = 0; i < Paragraphs; ++i) {
        T += u"int function_" + IntToStr(i) + u"(int a, int b) { return a * b + " + IntToStr(i) +
             u"; }";
        // Breaks go between paragraphs and not after the last, which would otherwise add an empty
        // one to the count.
        if (i + 1 < Paragraphs) T += u"\r\n";
    }
    return T;
}

std::unique_ptr<TKestoMemo> MemoWith(int Paragraphs) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetUpdateMode(umOnNeed);
    m->SetText(SampleText(Paragraphs));
    // Filling the memo is setup, so whatever undo it recorded is dropped before the timed edits.
    m->ClearUndo();
    return m;
}

void BM_TypeInTheMiddle(benchmark::State& State) {
    auto m = MemoWith(int(State.range(0)));
    m->SetSelStart(m->CharCount() / 2);
    // The text grows by one character per iteration, so a long run ends on a slightly longer text
    // than it began with.
    for (auto _ : State) m->SetSelText(u"x");
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TypeInTheMiddle)->Arg(1000)->Arg(100000);

void BM_TypeWithHighlighting(benchmark::State& State) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetUpdateMode(umOnNeed);
    // The sample text holds no comment, so this section is looked for but not found; the keywords
    // do match, "int" three times and "return" once in each paragraph.
    m->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 1, 0, -1,
                                        0x008000, false);
    m->Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 2, 0, -1,
                              0x800000);
    m->Keywords()->AddKeyWord(u"return", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 3, 0, -1,
                              0x800000);
    m->SetText(SampleText(int(State.range(0))));
    // The whole text is parsed before timing, so the loop measures typing into text that is
    // already highlighted.
    m->DoDynParse(0, m->ParagraphCount() - 1, false);
    m->ClearUndo();
    m->SetSelStart(m->CharCount() / 2);
    for (auto _ : State) m->SetSelText(u"y");
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TypeWithHighlighting)->Arg(1000)->Arg(100000);

void BM_ReadWholeText(benchmark::State& State) {
    auto m = MemoWith(int(State.range(0)));
    for (auto _ : State) benchmark::DoNotOptimize(m->Text());
    State.SetBytesProcessed(State.iterations() * int64_t(m->CharCount()) * 2);
}
BENCHMARK(BM_ReadWholeText)->Arg(100000);

void BM_ReadParts(benchmark::State& State) {
    auto m = MemoWith(100000);
    const int32_t N = m->CharCount();
    int32_t p = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(m->GetTextPart(p, p + 80));
        // The stride spreads the reads over the text: 0, 7919, 15838 and so on. The modulus keeps
        // p at N - 81 or less, so p + 80 stays below N; it needs a text longer than 80 characters.
        p = (p + 7919) % (N - 80);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ReadParts);

void BM_ReplaceWholeText(benchmark::State& State) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetUpdateMode(umOnNeed);
    m->SetUndoMaxLevel(0);
    // Built once outside the loop, so the time is that of SetText and not of making the string.
    const String T = SampleText(int(State.range(0)));
    for (auto _ : State) m->SetText(T);
    State.SetBytesProcessed(State.iterations() * int64_t(T.size()) * 2);
}
BENCHMARK(BM_ReplaceWholeText)->Arg(10000);

// One line replaced or inserted near the top of a freshly set, not yet laid out text of
// 200,001 wrapped paragraphs, through the Lines view (Arg 0: Put, 1: Insert) and, for
// comparison, through the Paragraphs view (Arg 2): only what the index needs is laid out.
void BM_LinesEditOnAFreshText(benchmark::State& State) {
    const String T = SampleText(200001);
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetUpdateMode(umOnNeed);
    m->SetUndoMaxLevel(0);
    m->SetWordWrap(true);
    m->SetWidth(200);
    for (auto _ : State) {
        State.PauseTiming();
        m->SetText(T);
        State.ResumeTiming();
        switch (State.range(0)) {
            case 0:
                m->Lines()->SetStrings(10, u"replaced");
                break;
            case 1:
                m->Lines()->Insert(10, u"inserted");
                break;
            default:
                m->Paragraphs()->SetStrings(10, u"replaced");
                break;
        }
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_LinesEditOnAFreshText)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
