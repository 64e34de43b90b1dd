// The keywords editor's file forms: saving and loading a full-sized keyword list (32768
// entries, the most a list holds) as .ini, .kbn and plain text, and writing it back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "dialogs/KestoKeys.h"
#include "highlighters/ExtHilit.h"

namespace {

using namespace kesto;

// The list is filled on the first call only, guarded by its count being zero, and every benchmark
// here then reads the same object, so none of them may change it. The three remainders vary the
// numeric attributes from entry to entry: entry 8 gets 1, 3 and 2.
TExtKeywordList& BigList() {
    static TExtKeywordList list;
    if (list.GetCount() == 0)
        for (int i = 0; i < ksMaxListEntries; ++i)
            list.AddExtKeyWord(u"keyword" + IntToStr(i), {woWholeWordsOnly}, {kfsBold}, i % 7, i % 5, i % 3, 0, clNone,
                               0x112233);
    return list;
}

// The process id keeps two runs at the same time from writing to one file, and the extension keeps
// the three formats apart.
String TempName(const char* Ext) {
    return Utf8ToString(
        (std::filesystem::temp_directory_path() / ("kesto-keys-bench-" + std::to_string(::getpid()) + Ext)).string());
}

// The save and load methods are template arguments, so one loop serves all three formats. Each
// pass times a save followed by a load of the file just written.
template <void (TKeysEditorData::*Save)(const String&) const, void (TKeysEditorData::*Load)(const String&)>
void SaveLoad(benchmark::State& State, const char* Ext) {
    TKeysEditorData d(&BigList(), true, true);
    const String Name = TempName(Ext);
    for (auto _ : State) {
        (d.*Save)(Name);
        // A new list and editor each pass make the load start from nothing; building and
        // destroying them is part of the measured time.
        TExtKeywordList empty;
        TKeysEditorData back(&empty, true, true);
        (back.*Load)(Name);
        benchmark::DoNotOptimize(back.Count());
    }
    std::filesystem::remove(StringToUtf8(Name));
}

void BM_IniSaveLoad(benchmark::State& s) { SaveLoad<&TKeysEditorData::SaveIni, &TKeysEditorData::LoadIni>(s, ".ini"); }
void BM_KbnSaveLoad(benchmark::State& s) { SaveLoad<&TKeysEditorData::SaveKbn, &TKeysEditorData::LoadKbn>(s, ".kbn"); }
void BM_TextSaveLoad(benchmark::State& s) {
    SaveLoad<&TKeysEditorData::SaveListText, &TKeysEditorData::LoadListText>(s, ".txt");
}

void BM_WriteBack(benchmark::State& State) {
    TKeysEditorData d(&BigList(), true, true);
    for (auto _ : State) {
        // A fresh target each pass, so that the write-back does not meet entries left by the
        // previous one.
        TExtKeywordList target;
        d.WriteBack(&target);
        benchmark::DoNotOptimize(target.GetCount());
    }
}

BENCHMARK(BM_IniSaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KbnSaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextSaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
