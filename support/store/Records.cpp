// Record functions of the text store, TDynArray2, TLinesList and the text buffers.
#include "support/store/Records.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "support/store/ParagraphsList.h"

namespace kesto {

DynInfoRec ksDefaultDynInfo;

void RaiseTextTooLong() { throw ETextTooLong(ksTextTooLongMsg); }
void RaiseListIndexError() { throw ERangeError(rtlmsg::RangeError); }

bool DynInfoRec::operator==(const DynInfoRec& o) const {
    if (DynOffset != o.DynOffset || DynStyle != o.DynStyle || Level != o.Level || CollpsLevel != o.CollpsLevel ||
        !(CollpsState == o.CollpsState) || Backgnd != o.Backgnd || Foregnd != o.Foregnd || Context != o.Context ||
        Cursor != o.Cursor || StartKlen != o.StartKlen || StopKLen != o.StopKLen)
        return false;
    for (int i = 0; i < 16; ++i)
        if (KeyIndex[i] != o.KeyIndex[i]) return false;
    return true;
}

void ParInfo::SetParExtraAddress(pParExtraInfo P) {
    uintptr_t a = reinterpret_cast<uintptr_t>(P);
    uint64_t v = uint64_t(a) >> 4;
    // 48 bits of a 16-byte aligned address cover 2^52 bytes; user-space heap addresses on
    // the supported machines stay far below that. Refuse anything that would not round-trip.
    if ((a & 0xF) != 0 || (v >> 48) != 0) throw EOutOfResources("Extended paragraph record out of addressable range");
    ExtraBits = uint16_t(v & 0xFFFF);
    ParLength = uint16_t((v >> 16) & 0xFFFF);
    LineWidth = uint16_t((v >> 32) & 0xFFFF);
}

// ---------------------------------------------------------------------------------------
// Text buffers: a 32-bit capacity stored in front of the characters.

namespace {
constexpr size_t kBufHeader = sizeof(int32_t);

// Loading a large text fills hundreds of thousands of pages with fresh buffers. Those of
// loading come from 2 MB chunks of one reserved range, which a worker makes present ahead
// of the loader once a text is large (huge pages are not asked for: on a machine short of
// free memory the system stalls to compact memory for them). A chunk hands out its room in
// order and goes back to the system when its last buffer is freed; a buffer freed before
// that gives back its whole pages at once.
class TTextChunks {
public:
    static constexpr size_t ChunkBytes = size_t(2) << 20;
    static constexpr size_t Largest = ChunkBytes / 4;

    // Null when the range is not available or Bytes is too large; the caller then uses the
    // general allocator.
    uint8_t* Alloc(size_t Bytes) {
        Bytes = (Bytes + 15) & ~size_t(15);
        if (Bytes > Largest) return nullptr;
        std::lock_guard<std::mutex> g(fLock);
        if (!Reserve()) return nullptr;
        if (fCur == kNone || fCurUsed + Bytes > ChunkBytes) {
            if (!NewChunk()) return nullptr;
        }
        uint8_t* p = Base() + fCur * ChunkBytes + fCurUsed;
        fCurUsed += Bytes;
        ++fLive[fCur];
        return p;
    }
    // Set once and never changed, read without the lock by every free.
    bool Owns(const void* P) const {
        const uint8_t* base = fBase.load(std::memory_order_acquire);
        const uintptr_t d = reinterpret_cast<uintptr_t>(P) - reinterpret_cast<uintptr_t>(base);
        return base && d < fSize.load(std::memory_order_relaxed);
    }
    void Free(uint8_t* P, size_t Bytes) {
        std::lock_guard<std::mutex> g(fLock);
        const size_t c = size_t(P - Base()) / ChunkBytes;
        if (--fLive[c] == 0) {
            madvise(Base() + c * ChunkBytes, ChunkBytes, MADV_DONTNEED);
            if (c == fCur)
                fCurUsed = 0;
            else
                fFree.push_back(c);
            return;
        }
        // The pages that lie wholly inside the freed buffer go back now.
        const uintptr_t page = 4096;
        const uintptr_t from = (reinterpret_cast<uintptr_t>(P) + page - 1) & ~(page - 1);
        const uintptr_t to = (reinterpret_cast<uintptr_t>(P) + Bytes) & ~(page - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }

private:
    static constexpr size_t kNone = ~size_t(0);
    uint8_t* Base() const { return fBase.load(std::memory_order_relaxed); }
    bool Reserve() {
        if (fBase.load(std::memory_order_relaxed) || fRefused) return fBase.load(std::memory_order_relaxed) != nullptr;
        for (size_t bytes : {size_t(64) << 30, size_t(16) << 30, size_t(4) << 30}) {
            void* p = mmap(nullptr, bytes + ChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
            if (p == MAP_FAILED) continue;
            uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + ChunkBytes - 1) & ~(ChunkBytes - 1));
            fSize.store(bytes, std::memory_order_relaxed);
            fBase.store(base, std::memory_order_release);
            fLive.reserve(bytes / ChunkBytes);
            return true;
        }
        fRefused = true;
        return false;
    }
    bool NewChunk() {
        if (fCur != kNone && fLive[fCur] == 0) fFree.push_back(fCur);
        if (!fFree.empty()) {
            fCur = fFree.back();
            fFree.pop_back();
            fFreshInARow = 0;
        } else if ((fLive.size() + 1) * ChunkBytes <= fSize.load(std::memory_order_relaxed)) {
            fCur = fLive.size();
            fLive.push_back(0);
            if (++fFreshInARow >= kAheadAfter) PrepareAhead(fCur + 1 + kAhead);
        } else {
            fCur = kNone;
            return false;
        }
        fCurUsed = 0;
        return true;
    }

    // A large text is being loaded: a worker of the pool's own makes the chunks after the
    // current one present, so that the system's zeroing of fresh pages runs beside the
    // work that fills them. Called with the lock held.
    void PrepareAhead(size_t UpTo) {
#ifdef MADV_POPULATE_WRITE
        UpTo = std::min(UpTo, fSize.load(std::memory_order_relaxed) / ChunkBytes);
        if (UpTo <= fWanted) return;
        fWanted = UpTo;
        if (!fWorker.joinable()) {
            fPrepared = fCur + 1;
            try {
                fWorker = std::thread([this] { PrepareLoop(); });
            } catch (...) {
                return;  // the pages are then faulted in by the loader itself
            }
        }
        fWake.notify_one();
#else
        (void)UpTo;
#endif
    }
    void PrepareLoop() {
        std::unique_lock<std::mutex> g(fLock);
        for (;;) {
            fWake.wait(g, [this] { return fPrepared < fWanted; });
            // Chunks the loader already took are left to it.
            fPrepared = std::max(fPrepared, fLive.size());
            if (fPrepared >= fWanted) continue;
            uint8_t* c = Base() + fPrepared * ChunkBytes;
            ++fPrepared;
            g.unlock();
#ifdef MADV_POPULATE_WRITE
            madvise(c, ChunkBytes, MADV_POPULATE_WRITE);
#endif
            g.lock();
        }
    }

    std::mutex fLock;
    std::atomic<uint8_t*> fBase{nullptr};
    std::atomic<size_t> fSize{0};
    bool fRefused = false;
    std::vector<uint32_t> fLive;  // buffers alive in each chunk
    std::vector<size_t> fFree;    // empty chunks
    size_t fCur = kNone;          // the chunk handing out room
    size_t fCurUsed = 0;
    // Preparing ahead starts after this many fresh chunks in a row and keeps kAhead of them.
    static constexpr size_t kAheadAfter = 4, kAhead = 2;
    size_t fFreshInARow = 0;
    size_t fWanted = 0, fPrepared = 0;  // chunks up to fWanted are to be made present
    std::condition_variable fWake;
    std::thread fWorker;  // runs as long as the program: the pool is never destroyed
};

// Never destroyed: buffers may be freed while the program ends.
TTextChunks& TextChunks() {
    static TTextChunks* c = new TTextChunks;
    return *c;
}

PChar WithHeader(uint8_t* Raw, int32_t Size) {
    std::memcpy(Raw, &Size, sizeof(int32_t));
    return reinterpret_cast<PChar>(Raw + kBufHeader);
}
}  // namespace

PChar ksStrAlloc(int32_t Size) {
    if (Size < 1) return nullptr;
    return WithHeader(static_cast<uint8_t*>(::operator new(kBufHeader + size_t(Size) * sizeof(Char))), Size);
}

PChar ksStrAllocShared(int32_t Size) {
    if (Size < 1) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    return ksStrAlloc(Size);  // the sanitizer sees each buffer of the general allocator
#else
    uint8_t* raw = TextChunks().Alloc(kBufHeader + size_t(Size) * sizeof(Char));
    return raw ? WithHeader(raw, Size) : ksStrAlloc(Size);
#endif
}

void ksStrFree(PChar P) {
    if (!P) return;
    uint8_t* raw = reinterpret_cast<uint8_t*>(P) - kBufHeader;
    TTextChunks& c = TextChunks();
    if (c.Owns(raw))
        c.Free(raw, kBufHeader + size_t(ksStrBufSize(P)) * sizeof(Char));
    else
        ::operator delete(raw);
}

int32_t ksStrBufSize(PCChar P) {
    if (!P) return 0;
    int32_t n;
    std::memcpy(&n, reinterpret_cast<const uint8_t*>(P) - kBufHeader, sizeof(int32_t));
    return n;
}

int32_t ksGrownBufSize(int64_t Len) {
    if (Len < 0) Len = 0;
    int64_t n = Len + Len / 64 + 1;
    if (n > std::numeric_limits<int32_t>::max()) RaiseTextTooLong();
    return int32_t(n);
}

// ---------------------------------------------------------------------------------------
// TDynArray2

uintptr_t ksBlockArenaBase = 0;
uintptr_t ksBlockArenaSize = 0;
int32_t* ksBlockBiasTable = nullptr;

namespace {

// Address space reserved once for biased blocks: 16 GB holds half a million blocks, about
// 700 million paragraphs. Only the blocks handed out are made accessible. Where the process's
// address space is limited, smaller ranges are tried.
constexpr size_t kArenaSizes[] = {size_t(16) << 30, size_t(4) << 30, size_t(1) << 30, size_t(256) << 20};

struct TBlockArena {
    std::mutex Lock;
    uint8_t* Base = nullptr;
    size_t Size = 0;
    size_t Used = 0;
    size_t Open = 0;  // bytes from Base made accessible
    std::vector<uint8_t*> Free;
};

// The range is opened 2 MB at a time: a text of millions of paragraphs then changes the
// protection of its range a few hundred times, not once per block.
constexpr size_t kOpenStep = size_t(2) << 20;

// Never destroyed: stores may outlive static destruction order.
TBlockArena& Arena() {
    static TBlockArena* a = new TBlockArena;
    return *a;
}

// Reserves the block range and its bias table; called with the arena's lock held or while
// the program starts.
void ReserveArena(TBlockArena& a) {
    if (a.Base) return;
    for (size_t bytes : kArenaSizes) {
        // Aligned to the opening step (which is a multiple of the block size).
        void* p = mmap(nullptr, bytes + kOpenStep, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) continue;
        const size_t tableBytes = bytes / ksRecordBlockBytes * 2 * sizeof(int32_t);
        void* t = mmap(nullptr, tableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (t == MAP_FAILED) {
            munmap(p, bytes + kOpenStep);
            continue;
        }
        const uintptr_t base = (reinterpret_cast<uintptr_t>(p) + kOpenStep - 1) & ~(kOpenStep - 1);
        a.Base = reinterpret_cast<uint8_t*>(base);
        a.Size = bytes;
        ksBlockBiasTable = static_cast<int32_t*>(t);
        ksBlockArenaBase = base;
        ksBlockArenaSize = bytes;
        return;
    }
    throw std::bad_alloc();
}

// Before main, so that the range never changes while other threads run. Should the address
// space be refused here, the first block retries and reports the failure as bad_alloc.
[[maybe_unused]] const bool kArenaReserved = [] {
    TBlockArena& a = Arena();
    std::lock_guard<std::mutex> g(a.Lock);
    try {
        ReserveArena(a);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}();

uint8_t* AllocBiasedBlock() {
    TBlockArena& a = Arena();
    std::lock_guard<std::mutex> g(a.Lock);
    uint8_t* b = nullptr;
    if (!a.Free.empty()) {
        b = a.Free.back();
        a.Free.pop_back();
    } else {
        ReserveArena(a);
        if (a.Used + ksRecordBlockBytes > a.Size) throw std::bad_alloc();
        b = a.Base + a.Used;
        if (a.Used + ksRecordBlockBytes > a.Open) {
            const size_t step = std::min(kOpenStep, a.Size - a.Open);
            // No huge-page advice: compacting memory for it made loading times unsteady
            // and gained nothing measurable.
            if (mprotect(a.Base + a.Open, step, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
            a.Open += step;
        }
        a.Used += ksRecordBlockBytes;
    }
    int32_t* bias = ksBlockBiases(b);
    bias[0] = bias[1] = 0;
    return b;
}

void FreeBiasedBlock(uint8_t* b) {
    // Gives the pages back to the system; the range stays reserved for the next block.
    madvise(b, ksRecordBlockBytes, MADV_DONTNEED);
    TBlockArena& a = Arena();
    std::lock_guard<std::mutex> g(a.Lock);
    a.Free.push_back(b);
}

constexpr int32_t kNoBias[2] = {0, 0};

}  // namespace

TDynArray2::TDynArray2() = default;

TDynArray2::~TDynArray2() {
    for (uint8_t* b : fList) FreeBlock(b);
}

uint8_t* TDynArray2::NewBlock() { return fRelativeAt >= 0 ? AllocBiasedBlock() : new uint8_t[BlockBytes]; }

void TDynArray2::FreeBlock(uint8_t* B) {
    if (fRelativeAt >= 0)
        FreeBiasedBlock(B);
    else
        delete[] B;
}

void TDynArray2::SetElementSizes(int16_t Size, int16_t AlignStep) {
    if (Size <= 0 || Size > BlockBytes || AlignStep <= 0) throw EInvalidArgument("Invalid record size");
    fElementSize = Size;
    int32_t space = (int32_t(Size) + AlignStep - 1) / AlignStep * AlignStep;
    fElementSpace = int16_t(space);
    fElementsPerBuffer = int16_t(BlockBytes / space);
}

void TDynArray2::SetBlockRelativeFields(int16_t FieldAt) {
    if (!fList.empty() || FieldAt < 0 || FieldAt + int32_t(2 * sizeof(int32_t)) > fElementSize)
        throw EInvalidArgument("Invalid record size");
    fRelativeAt = FieldAt;
}

void TDynArray2::Rebase(uint8_t* Rec, int32_t n, const int32_t* From) {
    if (fRelativeAt < 0) return;
    const int32_t* to = ksBlockBiases(Rec);
    if (!to) to = kNoBias;
    if (!From) From = kNoBias;
    const uint32_t d0 = uint32_t(From[0]) - uint32_t(to[0]);
    const uint32_t d1 = uint32_t(From[1]) - uint32_t(to[1]);
    if (d0 == 0 && d1 == 0) return;
    for (int32_t i = 0; i < n; ++i, Rec += fElementSpace) {
        int32_t v[2];
        std::memcpy(v, Rec + fRelativeAt, sizeof v);
        v[0] = int32_t(uint32_t(v[0]) + d0);
        v[1] = int32_t(uint32_t(v[1]) + d1);
        std::memcpy(Rec + fRelativeAt, v, sizeof v);
    }
}

const int32_t* TDynArray2::BiasesOf(const uint8_t* Block) const {
    if (fRelativeAt < 0) return kNoBias;
    const int32_t* b = ksBlockBiases(Block);
    return b ? b : kNoBias;
}

size_t TDynArray2::UsedBlocks() const {
    if (!fFill.empty()) return fFill.size();
    return size_t((int64_t(fCount) + fElementsPerBuffer - 1) / fElementsPerBuffer);
}

void TDynArray2::RecountCapacity() {
    const int32_t per = fElementsPerBuffer;
    if (fFill.empty())
        fCapacity = int32_t(fList.size()) * per;
    else
        fCapacity = fCount + (per - fFill.back()) + int32_t(fList.size() - fFill.size()) * per;
}

void TDynArray2::ShiftBlockRelative(int32_t From, int32_t D0, int32_t D1) {
    if (fRelativeAt < 0 || From < 0 || From >= fCount || (D0 == 0 && D1 == 0)) return;
    const TSlotRun r = Locate(From);
    const int32_t n = std::min(r.End - r.Offset, fCount - From);
    uint8_t* p = r.Block + size_t(r.Offset) * size_t(fElementSpace);
    for (int32_t i = 0; i < n; ++i, p += fElementSpace) {
        int32_t v[2];
        std::memcpy(v, p + fRelativeAt, sizeof v);
        v[0] = int32_t(uint32_t(v[0]) + uint32_t(D0));
        v[1] = int32_t(uint32_t(v[1]) + uint32_t(D1));
        std::memcpy(p + fRelativeAt, v, sizeof v);
    }
    const size_t used = UsedBlocks();
    for (size_t b = r.BlockIndex + 1; b < used; ++b) {
        int32_t* bias = ksBlockBiases(fList[b]);
        bias[0] = int32_t(uint32_t(bias[0]) + uint32_t(D0));
        bias[1] = int32_t(uint32_t(bias[1]) + uint32_t(D1));
    }
}

void* TDynArray2::GetPointer(int32_t i) const {
    if (i < 0 || i >= fCount) RaiseListIndexError();
    return Slot(i);
}

void TDynArray2::SetCapacity(int32_t n) {
    if (n < fCount) n = fCount;  // records in use are never dropped
    if (n < 0) n = 0;
    if (!fFill.empty()) {
        SetCapacityFilled(n);
        return;
    }
    size_t blocks = size_t((n - 1) / fElementsPerBuffer) + 1;  // truncating: n = 0 keeps one block
    while (fList.size() > blocks) {
        FreeBlock(fList.back());
        fList.pop_back();
    }
    fList.reserve(blocks);
    while (fList.size() < blocks) fList.push_back(NewBlock());
    RecountCapacity();
}

void TDynArray2::SetCount(int32_t n) {
    if (n < 0) n = 0;
    if (n == fCount) return;
    if (n > fCapacity) SetCapacity(n);
    if (!fFill.empty()) {
        if (n > fCount)
            GrowFilled(n - fCount, true);
        else
            ShrinkFilled(fCount - n);
        return;
    }
    if (n > fCount) ZeroRecords(fCount, n);
    fCount = n;
}

int32_t TDynArray2::Add(const void* Item) {
    // The source may itself be a record of a biased block: its biases are read before the
    // count grows (which can free nothing, but keeps the order obvious).
    int32_t from[2] = {0, 0};
    if (fRelativeAt >= 0)
        if (const int32_t* b = ksBlockBiases(static_cast<const uint8_t*>(Item) + fRelativeAt)) std::memcpy(from, b, sizeof from);
    SetCount(fCount + 1);
    uint8_t* dst = Slot(fCount - 1);
    std::memmove(dst, Item, size_t(fElementSize));
    Rebase(dst, 1, from);
    return fCount - 1;
}

void TDynArray2::ZeroSlots(uint8_t* First, int32_t n) {
    std::memset(First, 0, size_t(n) * size_t(fElementSpace));
    Rebase(First, n, kNoBias);
}

void TDynArray2::ZeroRecords(int32_t From, int32_t To) {
    while (From < To) {
        const TSlotRun r = Locate(From);
        const int32_t n = std::min(To - From, r.End - r.Offset);
        ZeroSlots(r.Block + size_t(r.Offset) * size_t(fElementSpace), n);
        From += n;
    }
}

void TDynArray2::MoveRecords(int32_t Dst, int32_t Src, int32_t Count) {
    if (Count <= 0 || Dst == Src) return;
    const size_t space = size_t(fElementSpace);
    // One run stays inside one block at each end; records that change blocks take the
    // biases of their new block.
    auto MoveRun = [&](uint8_t* To, const TSlotRun& S, const uint8_t* From, const TSlotRun& D, int32_t Run) {
        std::memmove(To, From, size_t(Run) * space);
        if (S.Block != D.Block) Rebase(To, Run, BiasesOf(S.Block));
    };
    if (Dst < Src) {
        // Forward, in runs that stay inside one block at both ends.
        int32_t done = 0;
        while (done < Count) {
            const TSlotRun s = Locate(Src + done), d = Locate(Dst + done);
            const int32_t run = std::min({Count - done, s.End - s.Offset, d.End - d.Offset});
            MoveRun(d.Block + size_t(d.Offset) * space, s, s.Block + size_t(s.Offset) * space, d, run);
            done += run;
        }
    } else {
        // Backward from the end.
        int32_t left = Count;
        while (left > 0) {
            const TSlotRun s = Locate(Src + left - 1), d = Locate(Dst + left - 1);
            const int32_t run = std::min({left, s.Offset + 1, d.Offset + 1});
            MoveRun(d.Block + size_t(d.Offset + 1 - run) * space, s, s.Block + size_t(s.Offset + 1 - run) * space, d, run);
            left -= run;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Paragraph records

void SetParExtras(ParInfo& Par) {
    if (Par.HasExtra()) return;
    auto* x = new ParExtraInfo;
    x->ParLength = Par.ParLength;
    x->FirstLine.Start = 0;
    x->FirstLine.Stop = Par.ParLength;
    x->FirstLine.LineWidth = Par.LineWidth;
    x->FirstLine.TotalWidth = Par.LineWidth;
    x->FirstLine.JustifyStart = Par.ParLength;
    x->StartBlockCount = Par.BlockState.Contains(ksbStartBlock) ? 1 : 0;
    x->StopBlockCount = Par.BlockState.Contains(ksbEndBlock) ? 1 : 0;
    try {
        Par.SetParExtraAddress(x);
    } catch (...) {
        delete x;
        throw;
    }
    Par.ParState.Include(kspHasExtra);
}

void ReleaseParInfo(ParInfo& Par) {
    if (Par.ParState.Contains(kspOwnTextBuffer)) ksStrFree(Par.ParText);
    Par.ParText = nullptr;
    if (Par.HasExtra()) {
        pParExtraInfo x = Par.ParExtra();
        RemoveRef(x->StartDynAttrib);
        delete x;
    }
    Par.ParState = TParStates();
    Par.BlockState = TBlockStates();
    Par.ExtraBits = 0;
    Par.ParLength = 0;
    Par.LineWidth = 0;
}

void SetParLength(ParInfo& Par, int32_t n) {
    if (!Par.HasExtra() && n >= 0 && n < 0xFFFF) {
        Par.ParLength = uint16_t(n);
        return;
    }
    SetParExtras(Par);
    Par.ParExtra()->ParLength = n;
}

void SetDynCount(ParInfo& Par, int32_t n) {
    if (!Par.HasExtra()) {
        if (n <= 0) return;
        SetParExtras(Par);
    }
    Par.ParExtra()->DynCodes.resize(size_t(n < 0 ? 0 : n));
}

std::span<DynInfoRec> GetDynArray(const ParInfo& Par) {
    if (!Par.HasExtra()) return {};
    return std::span<DynInfoRec>(Par.ParExtra()->DynCodes);
}

void SetParDyns(ParInfo& Par, TDynInfoArray Dyns) {
    if (!Par.HasExtra()) {
        if (Dyns.empty()) return;
        SetParExtras(Par);
    }
    Par.ParExtra()->DynCodes = std::move(Dyns);
}

void RemoveRef(pDynInfoRec Rec) {
    if (!Rec || Rec == &ksDefaultDynInfo) return;
    if (Rec->DynOffset <= 1)
        delete Rec;
    else
        --Rec->DynOffset;
}

pDynInfoRec NewSharedDynAttrib(const DynInfoRec& Source) {
    auto* r = new DynInfoRec(Source);
    r->DynOffset = 0;
    return r;
}

void SetStartDynAttrib(ParInfo& Par, pDynInfoRec Rec, bool Copy) {
    if (!Rec) Rec = &ksDefaultDynInfo;
    if (Rec->IsActive() && Rec != &ksDefaultDynInfo) {
        SetParExtras(Par);
        pParExtraInfo x = Par.ParExtra();
        pDynInfoRec old = x->StartDynAttrib;
        if (Copy) {
            auto* r = new DynInfoRec(*Rec);
            r->DynOffset = 1;
            x->StartDynAttrib = r;
        } else {
            ++Rec->DynOffset;
            x->StartDynAttrib = Rec;
        }
        RemoveRef(old);
    } else if (Par.HasExtra()) {
        pParExtraInfo x = Par.ParExtra();
        pDynInfoRec old = x->StartDynAttrib;
        x->StartDynAttrib = &ksDefaultDynInfo;
        RemoveRef(old);
    }
}

LineInfo GetFirstLine(const ParInfo& Par) {
    if (Par.HasExtra()) return Par.ParExtra()->FirstLine;
    LineInfo l;
    l.Start = 0;
    l.Stop = Par.ParLength;
    l.LineWidth = Par.LineWidth;
    l.TotalWidth = Par.LineWidth;
    l.TotalColumns = Par.ParLength;
    l.Spaces = 0;
    l.JustifyStart = Par.ParLength;
    return l;
}

void SetFirstLine(ParInfo& Par, const LineInfo& Line) {
    if (!Par.HasExtra() && Line.Stop == int32_t(Par.ParLength) && Line.LineWidth >= 0 && Line.LineWidth <= 0xFFFF &&
        Line.JustifyStart >= int32_t(Par.ParLength) && Line.StartAttrib.Empty()) {
        Par.LineWidth = uint16_t(Line.LineWidth);
        return;
    }
    SetParExtras(Par);
    Par.ParExtra()->FirstLine = Line;
}

void SetStartAttrib(ParInfo& Par, TKestoFontStyles s) {
    if (!Par.HasExtra() && s.Empty()) return;
    SetParExtras(Par);
    Par.ParExtra()->FirstLine.StartAttrib = s;
}

int32_t kssGetParForegnd(const ParInfo& Par) { return Par.HasExtra() ? Par.ParExtra()->Foregnd : -1; }
int32_t kssGetParBackgnd(const ParInfo& Par) { return Par.HasExtra() ? Par.ParExtra()->Backgnd : -1; }

void kssSetParForegnd(ParInfo& Par, int32_t c) {
    if (!Par.HasExtra() && (c == -1 || c == ksColorNone)) return;
    SetParExtras(Par);
    Par.ParExtra()->Foregnd = c;
}

void kssSetParBackgnd(ParInfo& Par, int32_t c) {
    if (!Par.HasExtra() && (c == -1 || c == ksColorNone)) return;
    SetParExtras(Par);
    Par.ParExtra()->Backgnd = c;
}

TObject* GetParObject(const ParInfo& Par) { return Par.HasExtra() ? Par.ParExtra()->pObject : nullptr; }

void SetParObject(ParInfo& Par, TObject* Obj) {
    if (!Par.HasExtra() && !Obj) return;
    SetParExtras(Par);
    Par.ParExtra()->pObject = Obj;
}

// ---------------------------------------------------------------------------------------
// Block levels

void SetParLevel(ParInfo& Par, int32_t Level) {
    if (Level < 0) Level = 0;
    if (Level > 31) Level = 31;
    Par.BlockState = TBlockStates::FromBits(uint8_t((Par.BlockState.Bits() & ~ksbLevelMask) | uint8_t(Level)));
}

bool kssGetParCollapsed(const ParInfo& Par, int32_t Level) {
    if (Level == 1) return Par.BlockState.Contains(ksbCollapsed);
    if (Level >= 2 && Level <= 33) return Par.HasExtra() && ((Par.ParExtra()->BlocksCollapsed >> (Level - 2)) & 1u) != 0;
    return false;
}

void SetParCollapsed(ParInfo& Par, int32_t Level, bool Collapsed) {
    if (Level <= 0) return;
    if (Level == 1) {
        if (Collapsed)
            Par.BlockState.Include(ksbCollapsed);
        else
            Par.BlockState.Exclude(ksbCollapsed);
        return;
    }
    SetParExtras(Par);
    if (Level > 33) return;
    uint32_t bit = 1u << (Level - 2);
    pParExtraInfo x = Par.ParExtra();
    if (Collapsed)
        x->BlocksCollapsed |= bit;
    else
        x->BlocksCollapsed &= ~bit;
}

bool ParCollapsedUpTo(const ParInfo& Par, int32_t Level) {
    for (int32_t l = 1; l <= Level; ++l)
        if (kssGetParCollapsed(Par, l)) return true;
    return false;
}

int32_t kssGetParBlockStartLevel(const ParInfo& Par) {
    int32_t lv = GetParLevel(Par);
    if (!Par.BlockState.Contains(ksbStartBlock)) return lv;
    if (lv == 1) return 0;
    int32_t n = Par.HasExtra() ? Par.ParExtra()->StartBlockCount : 0;
    return lv - n;
}

int32_t kssGetParBlockEndLevel(const ParInfo& Par) {
    int32_t lv = GetParLevel(Par);
    if (!Par.BlockState.Contains(ksbEndBlock)) return lv;
    if (lv == 1) return 0;
    int32_t n = Par.HasExtra() ? Par.ParExtra()->StopBlockCount : 0;
    return lv - n;
}

void SetParBlockStartLevel(ParInfo& Par, int32_t K) {
    int32_t lv = GetParLevel(Par);
    if (K < lv) {
        Par.BlockState.Include(ksbStartBlock);
        // Only level 1 is expressed by the flag alone; deeper counts need the extended form.
        if (lv > 1) SetParExtras(Par);
        if (Par.HasExtra()) Par.ParExtra()->StartBlockCount = uint8_t(lv - K);
    } else {
        Par.BlockState.Exclude(ksbStartBlock);
        if (Par.HasExtra()) Par.ParExtra()->StartBlockCount = 0;
    }
}

void SetParBlockEndLevel(ParInfo& Par, int32_t K) {
    int32_t lv = GetParLevel(Par);
    if (K < lv) {
        Par.BlockState.Include(ksbEndBlock);
        if (lv > 1) SetParExtras(Par);
        if (Par.HasExtra()) Par.ParExtra()->StopBlockCount = uint8_t(lv - K);
    } else {
        Par.BlockState.Exclude(ksbEndBlock);
        if (Par.HasExtra()) Par.ParExtra()->StopBlockCount = 0;
    }
}

void kssGetParLevels(const ParInfo& Par, const LineInfo& Line, int32_t& StartLevel, int32_t& EndLevel,
                     int32_t& BarLevel, bool& Collapsed) {
    int32_t lv = GetParLevel(Par);
    if (lv > 0) {
        BarLevel = lv;
        StartLevel = kssGetParBlockStartLevel(Par);
        EndLevel = kssGetParBlockEndLevel(Par);
        Collapsed = false;
        for (int32_t l = 1; l <= lv; ++l) {
            if (kssGetParCollapsed(Par, l)) {
                BarLevel = l;
                Collapsed = true;
                if (l < EndLevel) EndLevel = l;
                break;
            }
        }
        return;
    }
    std::span<DynInfoRec> codes = GetDynArray(Par);
    int32_t n = int32_t(codes.size());
    int32_t k = int32_t(Line.StartDynNb);
    if (k > n) k = n;  // line records may lag behind the codes
    if (k == 0)
        BarLevel = DynToCollapseLevel(*GetStartDynAttrib(Par));
    else
        BarLevel = DynToCollapseLevel(codes[size_t(k - 1)]);
    StartLevel = EndLevel = BarLevel;
    Collapsed = false;
    for (int32_t i = k; i < n && codes[size_t(i)].DynOffset <= Line.Stop; ++i) {
        const DynInfoRec& c = codes[size_t(i)];
        EndLevel = DynToCollapseLevel(c);
        if (EndLevel > BarLevel) {
            BarLevel = EndLevel;
            if (c.CollpsState.Contains(ksdCollapsed)) {
                Collapsed = true;
                break;
            }
        }
    }
    if (StartLevel >= EndLevel) BarLevel = StartLevel;
}

// ---------------------------------------------------------------------------------------
// Text of a paragraph

void MakeOwnTextBuffer(TParagraphsList* List, int32_t ParNb, pParInfo Par) {
    if (!Par) Par = List->getParPointers(ParNb);
    if (Par->ParState.Contains(kspOwnTextBuffer)) return;
    int32_t len = GetParLength(*Par);
    if (len >= 1) {
        if (int64_t(len) + 1 > std::numeric_limits<int32_t>::max()) RaiseTextTooLong();
        PChar b = ksStrAlloc(len + 1);
        std::memcpy(b, Par->ParText, size_t(len) * sizeof(Char));
        b[len] = 0;  // a shared load buffer need not hold a NUL after each paragraph
        Par->ParText = b;
    } else {
        Par->ParText = nullptr;
    }
    Par->ParState.Include(kspOwnTextBuffer);
}

String StripCodes(StringView S) {
    String r;
    r.reserve(S.size());
    for (Char c : S)
        if (!IsStyleCode(c)) r.push_back(c);
    return r;
}

PChar ksStrScan(PChar P, Char Ch) {
    return const_cast<PChar>(ksStrScan(static_cast<PCChar>(P), Ch));
}

PCChar ksStrScan(PCChar P, Char Ch) {
    if (!P || Ch == 0) return nullptr;
    for (; *P; ++P)
        if (*P == Ch) return P;
    return nullptr;
}

void ksCharUpper(PChar P) { CharUpperZ(P); }

void ksRect16(TRect& R) {
    auto clamp = [](int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); };
    R.Left = clamp(R.Left);
    R.Right = clamp(R.Right);
}

// ---------------------------------------------------------------------------------------
// TLinesList

int32_t TLinesList::Count() const { return LLPar ? GetLineCount(*LLPar) : 0; }

void TLinesList::SetCount(int32_t n) {
    if (!LLPar) RaiseListIndexError();
    if (n <= 0) n = 1;
    if (!LLPar->HasExtra() && n == 1) return;
    SetParExtras(*LLPar);
    LLPar->ParExtra()->Lines.resize(size_t(n - 1));
}

pLineInfo TLinesList::GetLinesPointer(int32_t i) {
    if (!LLPar || i < 0 || i >= Count()) RaiseListIndexError();
    if (i >= 1) return &LLPar->ParExtra()->Lines[size_t(i - 1)];
    if (LLPar->HasExtra()) return &LLPar->ParExtra()->FirstLine;
    fFirstLine.Start = 0;
    fFirstLine.Stop = LLPar->ParLength;
    fFirstLine.LineWidth = LLPar->LineWidth;
    fFirstLine.TotalWidth = LLPar->LineWidth;
    fFirstLine.Spaces = 0;
    fFirstLine.JustifyStart = LLPar->ParLength;
    fFirstLine.StartAttrib = TKestoFontStyles();
    fFirstLine.StartDynNb = 0;
    return &fFirstLine;
}

LineInfo TLinesList::GetItem(int32_t i) { return *GetLinesPointer(i); }

void TLinesList::SetItem(int32_t i, const LineInfo& Line) {
    if (i == 0 && LLPar && !LLPar->HasExtra()) {
        SetFirstLine(*LLPar, Line);
        return;
    }
    *GetLinesPointer(i) = Line;
}

int32_t TLinesList::Add(const LineInfo& Line) {
    int32_t n = Count() + 1;
    SetCount(n);
    SetItem(n - 1, Line);
    return n - 1;
}

}  // namespace kesto
