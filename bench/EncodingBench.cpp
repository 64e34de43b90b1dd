// Throughput of the text encodings and of loading and saving a string list: these convert
// files of a hundred megabytes, so they are measured in bytes per second.
#include <benchmark/benchmark.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"

using namespace kesto;

namespace {

// Converts large sample texts to bytes and back in several encodings, and moves a string list
// through a memory stream. SampleText builds its texts once and returns references, so the loops
// do not time text building. EncodingOf turns a benchmark argument into an encoding, and the
// registrations at the end choose the combinations. Inputs are prepared before the timing loop,
// while result objects are created inside it, so their allocation and release count.
constexpr size_t kTextUnits = 8 * 1024 * 1024;

// Program-like text: mostly ASCII lines with some accented letters and symbols.
const String& SampleText(bool Ascii) {
    static const String ascii = [] {
        String s;
        // Whole lines are appended until kTextUnits is reached, so the text ends in a line break
        // and may overshoot: this line has 67 units, and 125204 copies give 8388668.
        const String line =
            u"    if (value > limit) { counter += step; } // adjust the counter\r\n";
        while (s.size() < kTextUnits) s += line;
        return s;
    }();
    // Both statics are initialized on the first call, whichever text is asked for, and stay in
    // memory until the program exits.
    static const String mixed = [] {
        String s;
        const String line =
            u"    caf\u00e9 = \u00bbna\u00efve\u00ab \u20ac 12,50; // r\u00e9sum\u00e9 \u2013 "
            u"fin\r\n";
        while (s.size() < kTextUnits) s += line;
        return s;
    }();
    return Ascii ? ascii : mixed;
}

TEncoding* EncodingOf(int Which) {
    switch (Which) {
        case 0:
            return TEncoding::UTF8();
        case 1:
            return TEncoding::Unicode();
        case 2:
            return TEncoding::BigEndianUnicode();
        case 3:
            return TEncoding::Default();
        default:
            return TEncoding::ASCII();
    }
}

void BM_Encode(benchmark::State& State) {
    TEncoding* enc = EncodingOf(static_cast<int>(State.range(0)));
    const String& text = SampleText(State.range(1) != 0);
    for (auto _ : State) {
        std::vector<uint8_t> out = enc->GetBytes(text);
        benchmark::DoNotOptimize(out.data());
    }
    // The rate counts UTF-16 input, two bytes per unit, whatever the target encoding; BM_Decode
    // counts encoded bytes instead, so the two rates have different bases.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * text.size() * sizeof(Char)));
    State.SetLabel(StringToUtf8(enc->EncodingName()));
}

void BM_Decode(benchmark::State& State) {
    TEncoding* enc = EncodingOf(static_cast<int>(State.range(0)));
    const std::vector<uint8_t> bytes = enc->GetBytes(SampleText(State.range(1) != 0));
    for (auto _ : State) {
        String out = enc->GetString(bytes);
        benchmark::DoNotOptimize(out.data());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * bytes.size()));
    State.SetLabel(StringToUtf8(enc->EncodingName()));
}

void BM_IconvMultiByte(benchmark::State& State) {
    auto enc = TEncoding::GetEncoding(932);
    String text;
    while (text.size() < kTextUnits / 8)
        text += u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0 text 123\r\n";
    const std::vector<uint8_t> bytes = enc->GetBytes(text);
    for (auto _ : State) {
        String out = enc->GetString(bytes);
        benchmark::DoNotOptimize(out.data());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * bytes.size()));
}

void BM_StringListLoad(benchmark::State& State) {
    TEncoding* enc = EncodingOf(static_cast<int>(State.range(0)));
    TStringList source;
    source.SetText(SampleText(false));
    TMemoryStream stream;
    source.SaveToStream(&stream, enc);
    for (auto _ : State) {
        TStringList list;
        // Saving, and then each load, leaves the position past the data, so it is rewound. The
        // load is not told which encoding the bytes are in.
        stream.SetPosition(0);
        list.LoadFromStream(&stream);
        benchmark::DoNotOptimize(list.Count());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * stream.Size()));
    State.SetLabel(StringToUtf8(enc->EncodingName()));
}

void BM_StringListSave(benchmark::State& State) {
    TEncoding* enc = EncodingOf(static_cast<int>(State.range(0)));
    TStringList source;
    source.SetText(SampleText(false));
    // Kept outside the loop because each stream dies with its iteration; the source never changes,
    // so the last size holds for all of them.
    int64_t size = 0;
    for (auto _ : State) {
        TMemoryStream stream;
        source.SaveToStream(&stream, enc);
        size = stream.Size();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * size);
    State.SetLabel(StringToUtf8(enc->EncodingName()));
}

}  // namespace

// Five encodings times two texts make ten runs; a second argument of 1 picks the ASCII text.
BENCHMARK(BM_Encode)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvMultiByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListLoad)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListSave)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
