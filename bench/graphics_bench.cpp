// Cost of the layout's and the painter's canvas calls: measuring a word, measuring a line
// of real text, switching the measuring font, and drawing a line of text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics/Graphics.h"

using namespace kesto;

namespace {

// The suite's fonts and the offscreen platform, as in the tests, so figures compare.
struct TEnvironment {
    TEnvironment() {
        const std::filesystem::path conf = std::filesystem::path(__FILE__).parent_path() / "../tests/fonts.conf";
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (std::filesystem::exists(conf)) setenv("FONTCONFIG_FILE", conf.c_str(), 0);
    }
} gEnvironment;

const String& Licence() {
    static const String text = [] {
        std::ifstream in("/usr/share/common-licenses/GPL-3", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        String s = Utf8ToString(ss.str());
        if (s.empty()) s = u"The quick brown fox jumps over the lazy dog. ";
        return s;
    }();
    return text;
}

void SetupFont(TCanvas& C) {
    C.Font()->SetName(u"Courier New");
    C.Font()->SetHeight(-13);
}

void BM_MeasureWord(benchmark::State& state) {
    TCanvas c;
    SetupFont(c);
    const String word = u"formatting";
    TSize s;
    c.GetTextExtentPoint32(word.data(), static_cast<int>(word.size()), s);
    for (auto _ : state) {
        c.GetTextExtentPoint32(word.data(), static_cast<int>(word.size()), s);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureWord);

// Every word of a licence, one call per word as the layout measures: reports per character.
void BM_MeasureLicenceWords(benchmark::State& state) {
    TCanvas c;
    c.Font()->SetName(u"Arial");
    c.Font()->SetHeight(-15);
    const String& t = Licence();
    std::vector<std::pair<size_t, int>> words;
    for (size_t i = 0; i < t.size();) {
        size_t j = i;
        while (j < t.size() && t[j] > u' ') ++j;
        if (j > i) words.push_back({i, static_cast<int>(j - i)});
        i = j + 1;
    }
    int64_t chars = 0;
    for (auto& w : words) chars += w.second;
    for (auto _ : state) {
        int64_t total = 0;
        TSize s;
        for (auto& w : words) {
            c.GetTextExtentPoint32(t.data() + w.first, w.second, s);
            total += s.cx;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * chars);
    state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_MeasureLicenceWords)->Unit(benchmark::kMicrosecond);

// The layout switches fonts at style boundaries: a style change and a measurement.
void BM_FontSwitchAndMeasure(benchmark::State& state) {
    TCanvas c;
    SetupFont(c);
    const String word = u"keyword";
    bool bold = false;
    TSize s;
    for (auto _ : state) {
        bold = !bold;
        c.Font()->SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
        c.GetTextExtentPoint32(word.data(), static_cast<int>(word.size()), s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FontSwitchAndMeasure);

// A line of 80 characters drawn at the current position into the line bitmap, then the
// bitmap cleared, as the painter does for each line.
void BM_DrawLine(benchmark::State& state) {
    TBitmap line;
    line.SetSize(800, 17);
    TCanvas* c = line.Canvas();
    SetupFont(*c);
    c->Brush()->SetStyle(bsClear);
    c->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    const String text = Licence().substr(0, 80);
    for (auto _ : state) {
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, 800, 17});
        c->Brush()->SetStyle(bsClear);
        c->MoveTo(2, 13);
        c->ExtTextOut(0, 0, 0, nullptr, text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(c->PenPos());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DrawLine)->Unit(benchmark::kMicrosecond);

// The same line copied to a window-sized bitmap after composing, the painter's last step.
void BM_DrawLineAndCopy(benchmark::State& state) {
    TBitmap line, window;
    line.SetSize(800, 17);
    window.SetSize(800, 600);
    TCanvas* c = line.Canvas();
    SetupFont(*c);
    c->SetTextAlign(TA_BASELINE | TA_UPDATECP);
    const String text = Licence().substr(0, 80);
    int y = 0;
    for (auto _ : state) {
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, 800, 17});
        c->Brush()->SetStyle(bsClear);
        c->MoveTo(2, 13);
        c->ExtTextOut(0, 0, 0, nullptr, text.data(), static_cast<int>(text.size()));
        window.Canvas()->BitBlt(0, y, 800, 17, c, 0, 0, SRCCOPY);
        y = (y + 17) % 583;
    }
}
BENCHMARK(BM_DrawLineAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
