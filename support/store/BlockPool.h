// Small blocks for the store's per-paragraph records (extended records and dynamic-code
// lists). A highlighted text makes two or three such blocks per paragraph, hundreds of
// thousands of them at once: taken from 64 KB spans of one size each inside 2 MB arenas,
// they cost a few instructions each instead of the general allocator's search through its
// bins. A span that empties goes back to its arena, an arena that empties
// back to the system (one is kept in reserve). Once a text needs more than two arenas, the
// next one is mapped and its pages faulted in on a thread of the pool's own, so that the
// system's zeroing of fresh memory runs beside the work that fills it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace kesto {

class TksBlockPool {
public:
    static constexpr size_t Granule = 16;           // block sizes are multiples of this
    static constexpr size_t MaxBlock = 2048;        // larger requests go to the general allocator
    static constexpr size_t SpanBytes = 65536;      // one size per span
    static constexpr size_t ArenaBytes = 2u << 20;  // spans come from arenas of this size

    // Prepare: whether arenas are prepared ahead on a thread of the pool's own.
    explicit TksBlockPool(bool Prepare = true) : fPrepare(Prepare) {}
    // Gives every arena back; blocks still taken are lost with them.
    ~TksBlockPool();
    TksBlockPool(const TksBlockPool&) = delete;
    TksBlockPool& operator=(const TksBlockPool&) = delete;

    // A 16-byte aligned block of at least Bytes (1 .. MaxBlock) bytes; std::bad_alloc when
    // the system has no memory left.
    void* Alloc(size_t Bytes);
    // Gives back a block from Alloc of this pool (null is ignored).
    void Free(void* P);

    size_t ArenaCount() const;
    size_t BlocksInUse() const;
    // Arenas taken from those prepared ahead (for tests and measurements).
    size_t PreparedTaken() const { return fPreparedTaken.load(); }
    bool PreparedReady() const { return fReady.load() != nullptr; }

    struct Span;

private:
    struct Arena {
        char* Base;
        uint32_t FreeMask;  // bit i: span i of the arena is free
    };
    static constexpr uint32_t SpansPerArena = uint32_t(ArenaBytes / SpanBytes);
    static constexpr size_t ClassCount = MaxBlock / Granule;

    void Lock() const;
    void Unlock() const;
    Span* NewSpan(size_t Class);
    void ReleaseSpan(Span* S);
    Arena* ArenaOf(const void* P);

    char* TakeArena();
    void PrepareAhead();

    mutable std::atomic_flag fLock = ATOMIC_FLAG_INIT;
    // Preparing arenas ahead: the worker maps one and faults its pages in whenever fReady is
    // empty and fWanted; the pool takes it from fReady.
    const bool fPrepare;
    std::atomic<char*> fReady{nullptr};
    std::atomic<size_t> fPreparedTaken{0};
    std::mutex fPrepMutex;
    std::condition_variable fPrepWake;
    bool fWanted = false;
    bool fStop = false;
    std::thread fWorker;
    Span* fPartial[ClassCount] = {};  // spans of each size with room, most recent first
    std::vector<Arena> fArenas;
    size_t fInUse = 0;
};

// The process-wide pool of the store's records (never destroyed, so that records freed
// while the program ends find it). In builds with the address sanitizer records come from
// the general allocator instead, so that the sanitizer sees each of them.
TksBlockPool& ksRecordPool();
void* ksRecordAlloc(size_t Bytes);
void ksRecordFree(void* P, size_t Bytes);

// A standard allocator over ksRecordAlloc, for the store's record lists.
template <class T>
struct TksRecordAllocator {
    using value_type = T;
    TksRecordAllocator() noexcept = default;
    template <class U>
    TksRecordAllocator(const TksRecordAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(ksRecordAlloc(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { ksRecordFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TksRecordAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace kesto
