// The text store: typing one character at the start, the middle and the end of a store of
// 3,000,000 short paragraphs, and the memory each paragraph costs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

using namespace kesto;

namespace {

constexpr int32_t kParagraphs = 3000000;

size_t HeapInUse() {
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// A control whose store holds kParagraphs short paragraphs laid out as loading lays them:
// one shared buffer, every record pointing into it.
struct BigStore {
    std::unique_ptr<TKestoMemoBase> Memo;
    TKestoNavigator* Nav1;
    TKestoNavigator* Nav2;
    double BytesPerParagraph = 0;

    BigStore() {
        size_t before = HeapInUse();
        Memo = std::make_unique<TKestoMemoBase>(nullptr);
        TParagraphsList& s = *Memo->IParList();
        s.SetCount(0);
        const char16_t* words[] = {u"short line", u"another one here", u"x", u"a somewhat longer paragraph"};
        int64_t total = 0;
        for (int32_t i = 0; i < kParagraphs; ++i) total += int64_t(std::char_traits<char16_t>::length(words[i % 4])) + 1;
        PChar buf = ksStrAlloc(int32_t(total));
        s.fBufferList.push_back(TBufferRecord{buf, 0, int32_t(total)});
        s.SetCapacity(kParagraphs);
        PChar q = buf;
        int32_t pos = 0;
        for (int32_t i = 0; i < kParagraphs; ++i) {
            const char16_t* w = words[i % 4];
            int32_t n = int32_t(std::char_traits<char16_t>::length(w));
            std::memcpy(q, w, size_t(n) * sizeof(Char));
            q[n] = 0;
            ParInfo p;
            p.ParText = q;
            p.StartOffset = pos;
            p.StartLine = i;
            SetParLength(p, n);
            s.Add(&p);
            q += n + 1;
            pos += n + 2;
        }
        s.fTextLen = pos - 2;
        s.fTrueLineCount = s.fVisibleLineCount = kParagraphs;
        s.ResetMods();
        Nav1 = new TKestoNavigator(Memo.get());
        Nav2 = new TKestoNavigator(Memo.get());
        BytesPerParagraph = double(HeapInUse() - before) / kParagraphs;
    }

    // Types at the end of a paragraph, as when writing a line.
    void TypeAt(int32_t Par) {
        TParagraphsList& s = *Memo->IParList();
        pParInfo p = s.ParAt(Par);
        int32_t at = p->StartOffset + GetParLength(*p);
        Nav1->SetPos(at);
        Nav2->SetPos(at);
        int32_t lc, lines;
        bool removed;
        s.InsertBuf(u"k", Nav1, Nav2, false, true, lc, lines, removed);
    }
};

BigStore& Store() {
    static BigStore s;
    return s;
}

// Types one character per iteration into one of 64 paragraphs at the given percentage of
// the store. Every paragraph after the change has its offset updated, so the cost grows
// with the number of paragraphs after the insertion point.
void BM_TypeOneCharacter(benchmark::State& state) {
    BigStore& b = Store();
    const int32_t n = b.Memo->IParList()->Count();
    int32_t base = int32_t(int64_t(n - 64) * state.range(0) / 100);
    int32_t i = 0;
    for (auto _ : state) {
        b.TypeAt(base + i);
        i = (i + 1) % 64;
    }
    state.counters["paragraphs"] = double(n);
    state.counters["bytes_per_paragraph"] = b.BytesPerParagraph;
    state.counters["record_bytes"] = double(sizeof(ParInfo));
}
BENCHMARK(BM_TypeOneCharacter)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kNanosecond);

// Replacing an empty store's text with many paragraphs in one call: every paragraph gets a
// buffer of its own. Reports the time and the memory per paragraph.
void BM_InsertManyParagraphs(benchmark::State& state) {
    const int32_t pars = int32_t(state.range(0));
    String text;
    for (int32_t i = 0; i < pars; ++i) text += (i % 2) ? u"short line\r\n" : u"another one here\r\n";
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto memo = std::make_unique<TKestoMemoBase>(nullptr);
        auto* n1 = new TKestoNavigator(memo.get());
        auto* n2 = new TKestoNavigator(memo.get());
        size_t before = HeapInUse();
        state.ResumeTiming();
        int32_t lc, lines;
        bool removed;
        memo->IParList()->InsertBuf(text.c_str(), n1, n2, false, false, lc, lines, removed);
        state.PauseTiming();
        bytes = double(HeapInUse() - before) / pars;
        memo.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_paragraph"] = bytes;
    state.counters["ns_per_paragraph"] =
        benchmark::Counter(double(pars) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InsertManyParagraphs)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
