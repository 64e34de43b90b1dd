#include "support/store/BlockPool.h"

#include <sys/mman.h>

#include <cstring>
#include <system_error>
#include <thread>

namespace kesto {

// The head of a span, at its start; its blocks follow.
struct TksBlockPool::Span {
    uint32_t BlockSize;
    uint32_t Class;
    uint32_t Live;
    bool Listed;  // in fPartial[Class]
    void* FreeList;
    char* Bump;  // first block never handed out
    char* End;
    Span* Prev;
    Span* Next;
};

namespace {
constexpr size_t HeadBytes = (sizeof(TksBlockPool::Span) + 15) / 16 * 16;

// Arenas aligned to their size, so that the arena of a block is one mask away. They are
// not advised to use huge pages: the system then compacts memory to find them while the
// parse waits, which made highlighting the same text vary by half from run to run.
char* MapArena() {
    const size_t want = TksBlockPool::ArenaBytes * 2;
    void* p = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = (a + TksBlockPool::ArenaBytes - 1) & ~uintptr_t(TksBlockPool::ArenaBytes - 1);
    if (base > a) munmap(p, base - a);
    const uintptr_t end = base + TksBlockPool::ArenaBytes;
    if (a + want > end) munmap(reinterpret_cast<void*>(end), a + want - end);
    return reinterpret_cast<char*>(base);
}

// Faults in every page of a fresh arena (one write per page).
void FaultIn(char* Base) {
    for (size_t o = 0; o < TksBlockPool::ArenaBytes; o += 4096) reinterpret_cast<volatile char*>(Base)[o] = 0;
}
}  // namespace

TksBlockPool::~TksBlockPool() {
    if (fWorker.joinable()) {
        {
            std::lock_guard<std::mutex> g(fPrepMutex);
            fStop = true;
        }
        fPrepWake.notify_one();
        fWorker.join();
    }
    if (char* r = fReady.exchange(nullptr)) munmap(r, ArenaBytes);
    for (Arena& a : fArenas) munmap(a.Base, ArenaBytes);
}

void TksBlockPool::PrepareAhead() {
    // Never waits: when the worker holds the lock it is handing over an arena anyway.
    std::unique_lock<std::mutex> g(fPrepMutex, std::try_to_lock);
    if (!g.owns_lock()) return;
    fWanted = true;
    if (!fWorker.joinable()) {
        try {
            fWorker = std::thread([this] {
                std::unique_lock<std::mutex> w(fPrepMutex);
                for (;;) {
                    fPrepWake.wait(w, [this] { return fStop || (fWanted && !fReady.load()); });
                    if (fStop) return;
                    fWanted = false;
                    w.unlock();
                    char* base = nullptr;
                    try {
                        base = MapArena();
                        FaultIn(base);
                    } catch (const std::bad_alloc&) {
                        base = nullptr;  // the pool maps its own when it needs one
                    }
                    w.lock();
                    if (base) fReady.store(base);
                }
            });
        } catch (const std::system_error&) {
            fWanted = false;  // no thread to be had: arenas are mapped when needed
            return;
        }
    }
    g.unlock();
    fPrepWake.notify_one();
}

char* TksBlockPool::TakeArena() {
    char* base = fReady.exchange(nullptr);
    if (base)
        fPreparedTaken.fetch_add(1);
    else
        base = MapArena();
    // A text that outgrows two arenas is likely to go on: the next one is prepared.
    if (fPrepare && fArenas.size() >= 2) PrepareAhead();
    return base;
}

void TksBlockPool::Lock() const {
    while (fLock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void TksBlockPool::Unlock() const { fLock.clear(std::memory_order_release); }

TksBlockPool::Arena* TksBlockPool::ArenaOf(const void* P) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(P) & ~uintptr_t(ArenaBytes - 1);
    for (Arena& a : fArenas)
        if (reinterpret_cast<uintptr_t>(a.Base) == base) return &a;
    return nullptr;
}

TksBlockPool::Span* TksBlockPool::NewSpan(size_t Class) {
    Arena* arena = nullptr;
    for (Arena& a : fArenas)
        if (a.FreeMask != 0) {
            arena = &a;
            break;
        }
    if (!arena) {
        char* base = TakeArena();
        try {
            fArenas.push_back(Arena{base, SpansPerArena == 32 ? ~0u : (1u << SpansPerArena) - 1});
        } catch (...) {
            munmap(base, ArenaBytes);
            throw;
        }
        arena = &fArenas.back();
    }
    const int i = __builtin_ctz(arena->FreeMask);
    arena->FreeMask &= ~(1u << i);
    Span* s = reinterpret_cast<Span*>(arena->Base + size_t(i) * SpanBytes);
    s->BlockSize = uint32_t((Class + 1) * Granule);
    s->Class = uint32_t(Class);
    s->Live = 0;
    s->Listed = false;
    s->FreeList = nullptr;
    s->Bump = reinterpret_cast<char*>(s) + HeadBytes;
    s->End = reinterpret_cast<char*>(s) + SpanBytes;
    s->Prev = s->Next = nullptr;
    return s;
}

void TksBlockPool::ReleaseSpan(Span* S) {
    Arena* a = ArenaOf(S);
    const size_t i = size_t(reinterpret_cast<char*>(S) - a->Base) / SpanBytes;
    a->FreeMask |= 1u << i;
    const uint32_t all = SpansPerArena == 32 ? ~0u : (1u << SpansPerArena) - 1;
    if (a->FreeMask != all) return;
    // An empty arena goes back to the system unless it is the only one with room.
    size_t roomy = 0;
    for (const Arena& o : fArenas) roomy += o.FreeMask != 0 ? 1 : 0;
    if (roomy <= 1) return;
    munmap(a->Base, ArenaBytes);
    *a = fArenas.back();
    fArenas.pop_back();
}

void* TksBlockPool::Alloc(size_t Bytes) {
    const size_t cls = (Bytes == 0 ? 0 : (Bytes - 1) / Granule);
    if (cls >= ClassCount) throw std::bad_alloc();
    Lock();
    Span* s = fPartial[cls];
    try {
        if (!s) {
            s = NewSpan(cls);
            s->Listed = true;
            fPartial[cls] = s;
        }
    } catch (...) {
        Unlock();
        throw;
    }
    void* p;
    if (s->FreeList) {
        p = s->FreeList;
        std::memcpy(&s->FreeList, p, sizeof(void*));
    } else {
        p = s->Bump;
        s->Bump += s->BlockSize;
    }
    ++s->Live;
    ++fInUse;
    if (!s->FreeList && size_t(s->End - s->Bump) < s->BlockSize) {
        // Full: out of the list until a block comes back.
        fPartial[cls] = s->Next;
        if (s->Next) s->Next->Prev = nullptr;
        s->Next = s->Prev = nullptr;
        s->Listed = false;
    }
    Unlock();
    return p;
}

void TksBlockPool::Free(void* P) {
    if (!P) return;
    Span* s = reinterpret_cast<Span*>(reinterpret_cast<uintptr_t>(P) & ~uintptr_t(SpanBytes - 1));
    Lock();
    std::memcpy(P, &s->FreeList, sizeof(void*));
    s->FreeList = P;
    --s->Live;
    --fInUse;
    if (s->Live == 0) {
        if (s->Listed) {
            if (s->Prev)
                s->Prev->Next = s->Next;
            else
                fPartial[s->Class] = s->Next;
            if (s->Next) s->Next->Prev = s->Prev;
        }
        ReleaseSpan(s);
    } else if (!s->Listed) {
        s->Prev = nullptr;
        s->Next = fPartial[s->Class];
        if (s->Next) s->Next->Prev = s;
        fPartial[s->Class] = s;
        s->Listed = true;
    }
    Unlock();
}

size_t TksBlockPool::ArenaCount() const {
    Lock();
    const size_t n = fArenas.size();
    Unlock();
    return n;
}

size_t TksBlockPool::BlocksInUse() const {
    Lock();
    const size_t n = fInUse;
    Unlock();
    return n;
}

TksBlockPool& ksRecordPool() {
    static TksBlockPool* pool = new TksBlockPool;
    return *pool;
}

#if defined(__SANITIZE_ADDRESS__)
void* ksRecordAlloc(size_t Bytes) { return ::operator new(Bytes); }
void ksRecordFree(void* P, size_t) { ::operator delete(P); }
#else
void* ksRecordAlloc(size_t Bytes) {
    if (Bytes > TksBlockPool::MaxBlock) return ::operator new(Bytes);
    return ksRecordPool().Alloc(Bytes);
}
void ksRecordFree(void* P, size_t Bytes) {
    if (Bytes > TksBlockPool::MaxBlock)
        ::operator delete(P);
    else
        ksRecordPool().Free(P);
}
#endif

}  // namespace kesto
