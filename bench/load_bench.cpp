// Loading a 100 MB text made from the machine's C++ headers (about 3 million lines) until
// the text is in the store: time, and peak memory against the file size (target: at most
// 2.5 times). Also saving it back.
//
// The store cannot go below its floor: two bytes per character read (each break character
// keeps its slot as the paragraph's terminating NUL) plus one ParInfo per paragraph. For
// C++ headers, about 32 characters a line, that is 2 + 24/32 = 2.75 bytes per file byte,
// so the 2.5 target is out of reach by the layout alone; over_floor_MB is what the load
// adds on top of it.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Streams.h"
#include "support/store/MemoBase.h"
#include "support/store/ParagraphsList.h"
#include "support/format/StringsViews.h"

using namespace kesto;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kTargetBytes = 100LL * 1000 * 1000;

// Resident memory now, in bytes.
int64_t CurrentRss() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

// The highest resident memory since the last reset, in bytes.
void ResetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
int64_t PeakRss() {
    int64_t kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
        std::fclose(f);
    }
    return kb * 1024;
}

// Concatenates the C++ headers again and again, written straight to the file (so building
// it never holds the text in memory), up to 100 MB.
const std::string& TextFile() {
    static const std::string Path = [] {
        std::string p = (fs::temp_directory_path() / "kesto_load_bench.txt").string();
        if (fs::exists(p) && int64_t(fs::file_size(p)) == kTargetBytes) return p;
        std::vector<std::string> Sources;
        for (const char* dir : {"/usr/include/c++/12", "/usr/include"}) {
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                if (ec) break;
                if (it->is_regular_file(ec) && it->file_size(ec) > 0) Sources.push_back(it->path().string());
                if (Sources.size() > 4000) break;
            }
            if (!Sources.empty()) break;
        }
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        int64_t written = 0;
        std::vector<char> buf;
        while (written < kTargetBytes && !Sources.empty()) {
            for (const std::string& s : Sources) {
                std::ifstream in(s, std::ios::binary);
                buf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                int64_t n = std::min<int64_t>(int64_t(buf.size()), kTargetBytes - written);
                out.write(buf.data(), n);
                written += n;
                if (written >= kTargetBytes) break;
            }
        }
        return p;
    }();
    return Path;
}

// The memory a previous iteration freed goes back to the system first: resident but free
// heap would otherwise be reused unseen and the peak would look smaller than it is.
int64_t StartMeasuring() {
    malloc_trim(0);
    ResetPeak();
    return CurrentRss();
}

// Growth: the largest peak over the iterations, less the memory before each; the first
// load into a fresh process is usually the largest, later ones reuse what it freed.
void Report(benchmark::State& state, int64_t Growth, TKestoMemoBase& Memo) {
    const double Size = double(fs::file_size(TextFile()));
    const double Floor = Size * sizeof(Char) + double(Memo.IParList()->Count()) * sizeof(ParInfo);
    state.counters["file_MB"] = Size / 1e6;
    state.counters["lines"] = double(Memo.ParagraphCount());
    state.counters["peak_MB"] = double(Growth) / 1e6;
    state.counters["peak_per_file_byte"] = double(Growth) / Size;
    state.counters["floor_MB"] = Floor / 1e6;
    state.counters["over_floor_MB"] = (double(Growth) - Floor) / 1e6;
}

// Through the strings view, as an application loads a file: no mark, so the 8-bit code
// page, converted piece by piece.
void BM_LoadFromFileThroughLines(benchmark::State& state) {
    const String Path = S(TextFile().c_str());
    int64_t Growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* Memo = new TKestoMemoBase(nullptr);
        TKestoLinesStrings Lines;
        Lines.Memo = Memo;
        const int64_t Before = StartMeasuring();
        state.ResumeTiming();
        Lines.LoadFromFile(Path);
        state.PauseTiming();
        Growth = std::max(Growth, PeakRss() - Before);
        Report(state, Growth, *Memo);
        delete Memo;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(TextFile())));
}
BENCHMARK(BM_LoadFromFileThroughLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store layer alone, one byte per character from a file stream.
void BM_StoreLoadAscii(benchmark::State& state) {
    const String Path = S(TextFile().c_str());
    int64_t Growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* Memo = new TKestoMemoBase(nullptr);
        const int64_t Before = StartMeasuring();
        state.ResumeTiming();
        {
            TFileStream In(Path, fmOpenRead);
            Memo->LoadFromStream(&In, true);
        }
        state.PauseTiming();
        Growth = std::max(Growth, PeakRss() - Before);
        Report(state, Growth, *Memo);
        delete Memo;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(TextFile())));
}
BENCHMARK(BM_StoreLoadAscii)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving the loaded text back through the view (8-bit code page) into memory.
void BM_SaveThroughLines(benchmark::State& state) {
    TKestoMemoBase Memo(nullptr);
    Memo.SetOptions(Memo.Options() + TKestoMemoOptions{ksoAutoLineBreak});
    TKestoLinesStrings Lines;
    Lines.Memo = &Memo;
    Lines.LoadFromFile(S(TextFile().c_str()));
    for (auto _ : state) {
        TMemoryStream Out;
        Lines.SaveToStream(&Out);
        benchmark::DoNotOptimize(Out.Memory());
        state.counters["out_MB"] = double(Out.Size()) / 1e6;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(TextFile())));
}
BENCHMARK(BM_SaveThroughLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The store layer alone, one byte per character into memory.
void BM_StoreSaveAscii(benchmark::State& state) {
    TKestoMemoBase Memo(nullptr);
    Memo.SetOptions(Memo.Options() + TKestoMemoOptions{ksoAutoLineBreak});
    {
        TFileStream In(S(TextFile().c_str()), fmOpenRead);
        Memo.LoadFromStream(&In, true);
    }
    for (auto _ : state) {
        TMemoryStream Out;
        Memo.SaveToStream(&Out, true);
        benchmark::DoNotOptimize(Out.Memory());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(TextFile())));
}
BENCHMARK(BM_StoreSaveAscii)->Unit(benchmark::kMillisecond)->Iterations(3);

// One paragraph of Arg megabytes without a line break (a minified file, a base64 block),
// read from memory at one byte per character: the time grows with the size, not with its
// square.
void BM_StoreLoadOneLongLine(benchmark::State& state) {
    const int64_t Bytes = state.range(0) * 1000 * 1000;
    TMemoryStream In;
    In.SetSize(Bytes);
    auto* p = static_cast<uint8_t*>(In.Memory());
    for (int64_t i = 0; i < Bytes; ++i) p[i] = uint8_t('a' + i % 26);
    for (auto _ : state) {
        state.PauseTiming();
        auto* Memo = new TKestoMemoBase(nullptr);
        In.SetPosition(0);
        state.ResumeTiming();
        Memo->LoadFromStream(&In, true);
        state.PauseTiming();
        state.counters["chars"] = double(Memo->IParList()->fTextLen);
        delete Memo;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Bytes);
}
BENCHMARK(BM_StoreLoadOneLongLine)
    ->Arg(5)
    ->Arg(20)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
