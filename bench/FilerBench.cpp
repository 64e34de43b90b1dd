// Component streaming values and the synchronize facility.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/rtl/Filer.h"
#include "platform/rtl/Threads.h"

using namespace kesto;

namespace {

// A keyword-list-like sequence: per entry one string and nine small integers.
void WriteEntries(TStream* S, int Count) {
    TWriter w(S);
    // The list markers carry no count: ReadEntries goes on until it meets the end marker, so both
    // must be written.
    w.WriteListBegin();
    for (int i = 0; i < Count; ++i) {
        w.WriteString(u"keyword" + IntToStr(i));
        // The values lie between 0 and 595 (8 * 37 + 299), so some fit in one byte and others do
        // not.
        for (int k = 0; k < 9; ++k) w.WriteInteger(k * 37 + i % 300);
    }
    w.WriteListEnd();
}

int64_t ReadEntries(TStream* S) {
    TReader r(S);
    int64_t sum = 0;
    r.ReadListBegin();
    while (!r.EndOfList()) {
        sum += static_cast<int64_t>(r.ReadString().size());
        // Nothing marks the end of an entry, so the count of nine keeps the loop off the next
        // entry's string. The vaNull test stops at the end of the list and leaves the marker for
        // ReadListEnd.
        for (int k = 0; k < 9 && r.NextValue() != vaNull; ++k) sum += r.ReadInteger();
    }
    r.ReadListEnd();
    return sum;
}

void BM_WriteEntries(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    for (auto _ : State) {
        TMemoryStream s;
        WriteEntries(&s, n);
        benchmark::DoNotOptimize(s.Size());
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_WriteEntries)->Arg(10000);

// The writer hands each value to the stream at once, so that a failing write is reported
// by the call that made it.
void BM_WriteEntriesFile(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    String name = Utf8ToString(std::string(P_tmpdir) + "/kesto-filer-bench-w.bin");
    for (auto _ : State) {
        // The stream is created and destroyed within the iteration, so making and closing the file
        // are part of the time.
        TFileStream f(name, fmCreate);
        WriteEntries(&f, n);
    }
    DeleteFile(name);
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_WriteEntriesFile)->Arg(10000);

void BM_ReadEntriesMemory(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    TMemoryStream s;
    WriteEntries(&s, n);
    for (auto _ : State) {
        s.SetPosition(0);
        benchmark::DoNotOptimize(ReadEntries(&s));
    }
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_ReadEntriesMemory)->Arg(10000);

void BM_ReadEntriesFile(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    String name = Utf8ToString(std::string(P_tmpdir) + "/kesto-filer-bench.bin");
    {
        // The inner block destroys the writing stream before the loop opens the same file for
        // reading.
        TFileStream f(name, fmCreate);
        WriteEntries(&f, n);
    }
    for (auto _ : State) {
        TFileStream f(name, fmOpenRead);
        benchmark::DoNotOptimize(ReadEntries(&f));
    }
    DeleteFile(name);
    State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_ReadEntriesFile)->Arg(10000);

class TSyncThread : public TThread {
public:
    // Created suspended, so that Execute cannot start before fCalls is set and the object is fully
    // constructed; Start releases it.
    explicit TSyncThread(int Calls) : TThread(true), fCalls(Calls) {}
    int Served = 0;

protected:
    void Execute() override {
        // The increments run on the thread that serves the calls, not on this one, so Served is a
        // plain int.
        for (int i = 0; i < fCalls; ++i) Synchronize([this] { ++Served; });
    }

private:
    int fCalls;
};

// A worker's Synchronize served by the main thread waiting in WaitFor.
void BM_SynchronizeRoundTrip(benchmark::State& State) {
    const int calls = 1000;
    for (auto _ : State) {
        TSyncThread t(calls);
        t.Start();
        t.WaitFor();
        benchmark::DoNotOptimize(t.Served);
    }
    // An item is one Synchronize call, so creating and joining the thread is spread over 1000
    // items.
    State.SetItemsProcessed(State.iterations() * calls);
}
BENCHMARK(BM_SynchronizeRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
