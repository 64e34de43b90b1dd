// Navigator costs on a large store: locating a position or a line from scratch (proportional
// guess and walk), stepping forward with the caches kept, word motion and display x.
#include <benchmark/benchmark.h>

#include <random>

#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

using namespace kesto;

namespace {

class FixedWidths : public IksTextMeasure {
public:
    void SetupFont(TKestoFontStyles) override {}
    int32_t TextExtent(PCChar, int32_t Len) override { return Len * 7; }
};

// A control whose paragraphs point into one shared text (as after loading), one line each.
class BenchMemo : public TKestoMemoBase {
public:
    BenchMemo(int32_t Paragraphs, bool EvenLengths) : TKestoMemoBase(nullptr) {
        std::mt19937 Rng(42);
        std::vector<int32_t> Lens(static_cast<size_t>(Paragraphs));
        size_t Total = 0;
        for (auto& L : Lens) {
            L = EvenLengths ? 30 : int32_t(Rng() % 61);
            Total += size_t(L);
        }
        const char16_t Words[] = u"lorem ipsum dolor sit amet, consectetur adipiscing elit ";
        Text.resize(Total + 1);
        for (size_t i = 0; i < Total; ++i) Text[i] = Words[i % (sizeof(Words) / 2 - 1)];
        TParagraphsList* S = IParList();
        S->CleanUp();
        S->SetCapacity(Paragraphs);
        int32_t Off = 0, Line = 0;
        size_t At = 0;
        for (int32_t L : Lens) {
            ParInfo R;
            R.ParText = L > 0 ? Text.data() + At : nullptr;  // shared, not owned
            SetParLength(R, L);
            R.StartOffset = Off;
            R.StartLine = Line++;
            S->Add(&R);
            Off += L + 2;
            At += size_t(L);
        }
        S->fTextLen = Off - 2;
        S->fTrueLineCount = S->fVisibleLineCount = Paragraphs;
        SetTextClientWidth(2000);
    }
    IksTextMeasure* MeasureCanvas() override { return &Widths; }
    String Text;
    FixedWidths Widths;
};

BenchMemo& Memo(bool Even) {
    static BenchMemo Uneven(1000000, false);
    static BenchMemo EvenMemo(1000000, true);
    return Even ? EvenMemo : Uneven;
}

void BM_LocateRandomPosition(benchmark::State& State) {
    BenchMemo& M = Memo(State.range(0) != 0);
    TKestoNavigator Nav(&M);
    std::mt19937 Rng(1);
    std::uniform_int_distribution<int32_t> Pos(0, M.CharCount());
    for (auto _ : State) {
        Nav.Invalidate();
        Nav.SetPos(Pos(Rng));
        benchmark::DoNotOptimize(Nav.ParNumber());
    }
    State.SetLabel(State.range(0) ? "even paragraphs" : "uneven paragraphs");
}
BENCHMARK(BM_LocateRandomPosition)->Arg(1)->Arg(0);

void BM_SetLineNbRandom(benchmark::State& State) {
    BenchMemo& M = Memo(State.range(0) != 0);
    M.SetWordWrap(true);
    TKestoNavigator Nav(&M);
    std::mt19937 Rng(2);
    std::uniform_int_distribution<int32_t> Line(0, M.LineCount() - 1);
    for (auto _ : State) {
        Nav.SetLineNb(Line(Rng));
        benchmark::DoNotOptimize(Nav.Pos());
    }
    State.SetLabel(State.range(0) ? "even paragraphs" : "uneven paragraphs");
}
BENCHMARK(BM_SetLineNbRandom)->Arg(1)->Arg(0);

// One position forward at a time with the paragraph, dynamic number and line kept.
void BM_StepForward(benchmark::State& State) {
    BenchMemo& M = Memo(false);
    TKestoNavigator Nav(&M);
    Nav.ParLine();
    Nav.DynNb();
    for (auto _ : State) {
        if (Nav.Pos() >= M.CharCount()) Nav.SetPos(0);
        Nav.SetPos(Nav.Pos() + 1);
        benchmark::DoNotOptimize(Nav.Text());
    }
}
BENCHMARK(BM_StepForward);

void BM_ToNextWord(benchmark::State& State) {
    BenchMemo& M = Memo(false);
    TKestoNavigator Nav(&M);
    const TksCharSet& Dels = M.Delimiters();
    for (auto _ : State) {
        if (Nav.Pos() >= M.CharCount()) Nav.SetPos(0);
        Nav.ToNextWord(Dels);
        benchmark::DoNotOptimize(Nav.Pos());
    }
}
BENCHMARK(BM_ToNextWord);

// Display x at the end of a 60-character line and the column for an x in its middle.
void BM_DisplayX(benchmark::State& State) {
    BenchMemo& M = Memo(true);
    TKestoNavigator Nav(&M);
    for (auto _ : State) {
        Nav.setParNb(500000);
        Nav.setParOffset(30);
        benchmark::DoNotOptimize(Nav.DisplayX());
        Nav.SetDisplayX(110);
        benchmark::DoNotOptimize(Nav.Pos());
    }
}
BENCHMARK(BM_DisplayX);

}  // namespace

BENCHMARK_MAIN();
