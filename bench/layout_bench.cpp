// Layout throughput over 10 MB of real text (the C++ library headers) wrapped at 1,000
// pixels, measured with a real canvas and with fixed widths, and the time to lay out one
// 8 MB paragraph again after typing a character at its end or in its middle (early stop),
// against laying it out whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/graphics/Canvas.h"
#include "bench/harness/HeaderText.h"
#include "support/format/FormatControl.h"
#include "support/format/Formatter.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

using namespace kesto;
using kesto::bench::HeaderText;

namespace {

// Gives widths by arithmetic alone, so that a layout run with it shows the formatter's cost
// without that of measuring text.
class TFixedMeasure : public IksTextMeasure {
public:
    // Style bits from the latest SetupFont call. TextExtent depends on them, so the style has to
    // be set before the text is measured.
    uint8_t Font = 0;
    void SetupFont(TKestoFontStyles Style) override { Font = Style.Bits(); }
    // The lowest style bit makes each character one pixel wider: ten characters measure 70 pixels
    // without it and 80 with it.
    int32_t TextExtent(PCChar, int32_t Len) override { return Len * ((Font & 1) ? 8 : 7); }
};

class TBenchMemo : public TksFormatMemo {
public:
    // These first metrics stay in force with fixed widths; with a real canvas they are replaced
    // below by the ones read from its font.
    explicit TBenchMemo(bool Real) : TksFormatMemo(nullptr) {
        SetFontMetrics(17, 13, 4, 4096);
        // The benchmarks that call ReformatParP directly pass the same sum, 1016, so the two must
        // be changed together.
        SetTextClientWidth(1000 + 16);
        if (Real) {
            fCanvas.Font()->SetName(u"Liberation Sans");
            fCanvas.Font()->SetHeight(-13);
            fFont.Assign(fCanvas.Font());
            fReal = std::make_unique<TksCanvasMeasure>(&fCanvas, &fFont, &fFont);
            // The metrics are read only after the font's name and height are set, since they
            // describe the font then selected.
            TTextMetric tm;
            fCanvas.GetTextMetrics(tm);
            TSize sp;
            fCanvas.GetTextExtentPoint32(u" ", 1, sp);
            SetFontMetrics(tm.tmHeight + 1, tm.tmAscent, sp.cx, ksMaxOneShotChars(tm.tmMaxCharWidth));
        }
        Nav1 = new TKestoNavigator(this);
        Nav2 = new TKestoNavigator(this);
    }
    IksTextMeasure* MeasureCanvas() override { return fReal ? static_cast<IksTextMeasure*>(fReal.get()) : &fFixed; }
    // Replaces Len characters from Pos by placing the two navigators around them: Pos 5 and Len 3
    // cover offsets 5 to 8. A Len of 0 inserts only. The values InsertBuf hands back are not used.
    void Replace(int32_t Pos, int32_t Len, const String& T) {
        Nav1->SetPos(Pos);
        Nav2->SetPos(Pos + Len);
        int32_t lc = 0, lines = 0;
        bool removed = false;
        IParList()->InsertBuf(T.c_str(), Nav1, Nav2, false, false, lc, lines, removed);
    }
    TKestoNavigator* Nav1;
    TKestoNavigator* Nav2;

private:
    TCanvas fCanvas;
    TFont fFont;
    // Holds pointers to fCanvas and fFont, so it is declared after them and destroyed before them.
    // Null means fixed widths.
    std::unique_ptr<TksCanvasMeasure> fReal;
    TFixedMeasure fFixed;
};

// Built on the first call and then shared. LayoutThroughput makes that call before its loop, so
// building the text is not timed.
const String& Text10MB() {
    static const String t = HeaderText(10 * 1000 * 1000);
    return t;
}

void LayoutThroughput(benchmark::State& State, bool Real) {
    TBenchMemo M(Real);
    M.SetUpdateMode(umOnNeed);
    M.Replace(0, 0, Text10MB());
    for (auto _ : State) M.FormatNow(0, M.ParagraphCount() - 1, true, false);
    // The size counts characters, not the bytes they take in memory, so 10 MB/s here means ten
    // million characters a second.
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text10MB().size()));
    State.counters["paragraphs"] = M.ParagraphCount();
    State.counters["lines"] = M.LineCount();
}

// One paragraph of 8 MB (the headers with their line breaks turned into blanks).
void RelayAfterTyping(benchmark::State& State, bool Real, bool AtEnd) {
    TBenchMemo M(Real);
    String t = HeaderText(8 * 1000 * 1000);
    // Both break characters become blanks, so the store sees a single paragraph and index 0 below
    // is the whole text.
    std::replace(t.begin(), t.end(), Char(u'\n'), Char(u' '));
    std::replace(t.begin(), t.end(), Char(u'\r'), Char(u' '));
    M.Replace(0, 0, t);
    pParInfo P = M.IParList()->getParPointers(0);
    int32_t sl = 0, ll = 0, chg = 0, cnt = 0, ws = 1, k = 0;
    // An untimed full layout gives the later passes existing lines to compare with. The flag after
    // ll asks for the whole paragraph here; the timed call passes false and may stop early.
    ReformatParP(&M, M.MeasureCanvas(), true, 1016, P, 0, sl, ll, true, ws, k, chg, cnt);
    int32_t laid = 0;
    for (auto _ : State) {
        // Read again on each pass because every edit adds one character. With 8,000,000 characters
        // the middle is at 4,000,000.
        const int32_t len = GetParLength(*P);
        // Clears the record of earlier edits, so that fModStartLine below describes this insertion
        // alone. The insertion itself is inside the timed loop, so the figure covers the store's
        // work too.
        M.IParList()->ResetMods();
        M.Replace(AtEnd ? len : len / 2, 0, u"x");
        sl = M.IParList()->fModStartLine - P->StartLine;
        const int32_t first = sl;
        ReformatParP(&M, M.MeasureCanvas(), true, 1016, P, 0, sl, ll, false, ws, k, chg, cnt);
        laid = ll - first + 2;
    }
    // The two counters come from the last pass only and are not averages.
    State.counters["lines"] = cnt;
    State.counters["lines_laid"] = laid;
}

// The same paragraph laid out whole, for comparison with the early stop.
void LayWholeParagraph(benchmark::State& State) {
    TBenchMemo M(true);
    String t = HeaderText(8 * 1000 * 1000);
    std::replace(t.begin(), t.end(), Char(u'\n'), Char(u' '));
    M.Replace(0, 0, t);
    pParInfo P = M.IParList()->getParPointers(0);
    int32_t sl = 0, ll = 0, chg = 0, cnt = 0, ws = 1, k = 0;
    for (auto _ : State) {
        // Every pass starts again from the paragraph's first line.
        sl = 0;
        ReformatParP(&M, M.MeasureCanvas(), true, 1016, P, 0, sl, ll, true, ws, k, chg, cnt);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(t.size()));
    State.counters["lines"] = cnt;
}

}  // namespace

BENCHMARK(LayWholeParagraph)->Unit(benchmark::kMillisecond);
// The trailing arguments are passed on to the function: Real here, Real and AtEnd for
// RelayAfterTyping. MinTime makes the library run each throughput case for at least two seconds.
BENCHMARK_CAPTURE(LayoutThroughput, real_canvas_10MB_wrap1000, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(LayoutThroughput, fixed_widths_10MB_wrap1000, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(RelayAfterTyping, real_canvas_8MB_paragraph_end, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RelayAfterTyping, real_canvas_8MB_paragraph_middle, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RelayAfterTyping, fixed_widths_8MB_paragraph_end, false, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
