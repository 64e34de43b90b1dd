// TDynArray2 with a record count per block: inserting or removing records in the middle
// moves the records of one block, not every later one (see Records.h).
#include <algorithm>
#include <cstring>

#include "support/store/Records.h"

namespace kesto {

namespace {

// Two neighbours that hold fewer records than this together become one block; a block
// split in two stays two until an eighth of a block has gone again.
int32_t JoinLimit(int32_t Per) { return Per - Per / 8; }

}  // namespace

TDynArray2::TSlotRun TDynArray2::LocateFilled(int32_t i) const {
    const int32_t per = fElementsPerBuffer;
    if (i < fCount) {
        const size_t b = FindBlock(i);
        return {fList[b], b, i - fFirst[b], fFill[b]};
    }
    // After the last record: the room of the last block in use, then the spare blocks.
    const size_t last = fFill.size() - 1;
    int64_t o = int64_t(fFill[last]) + (i - fCount);
    if (o < per) return {fList[last], last, int32_t(o), per};
    o -= per;
    const size_t b = last + 1 + size_t(o / per);
    return {fList[b], b, int32_t(o % per), per};
}

// Sequential walks find the block of the previous lookup or its neighbour; anything else
// is a binary search over the blocks' first indexes.
size_t TDynArray2::FindBlock(int32_t i) const {
    const size_t used = fFill.size();
    size_t h = fHint.load(std::memory_order_relaxed);
    if (h < used) {
        if (i >= fFirst[h]) {
            if (i < fFirst[h] + fFill[h]) return h;
            if (h + 1 < used && i < fFirst[h + 1] + fFill[h + 1]) {
                fHint.store(h + 1, std::memory_order_relaxed);
                return h + 1;
            }
        } else if (h > 0 && i >= fFirst[h - 1]) {
            fHint.store(h - 1, std::memory_order_relaxed);
            return h - 1;
        }
    }
    h = size_t(std::upper_bound(fFirst.begin(), fFirst.end(), i) - fFirst.begin()) - 1;
    fHint.store(h, std::memory_order_relaxed);
    return h;
}

// Gives every block in use its count; the records stay where they are.
void TDynArray2::Unpack() {
    if (!fFill.empty() || fCount == 0) return;
    const int32_t per = fElementsPerBuffer;
    const size_t used = UsedBlocks();
    fFill.assign(used, per);
    fFill.back() = fCount - int32_t(used - 1) * per;
    fFirst.resize(used);
    for (size_t b = 0; b < used; ++b) fFirst[b] = int32_t(b) * per;
    fHint.store(0, std::memory_order_relaxed);
}

void TDynArray2::Renumber(size_t From) {
    if (From == 0 && !fFirst.empty()) fFirst[0] = 0;
    for (size_t b = std::max<size_t>(From, 1); b < fFill.size(); ++b) fFirst[b] = fFirst[b - 1] + fFill[b - 1];
}

// A block for place Where among the blocks in use (a spare one if there is one), with no
// record yet. Nothing changes when memory runs out.
void TDynArray2::TakeBlockAt(size_t Where) {
    fList.reserve(fList.size() + 1);
    fFill.reserve(fFill.size() + 1);
    fFirst.reserve(fFirst.size() + 1);
    uint8_t* b;
    if (fList.size() > fFill.size()) {
        b = fList.back();
        fList.pop_back();
    } else {
        b = NewBlock();
    }
    fList.insert(fList.begin() + std::ptrdiff_t(Where), b);
    fFill.insert(fFill.begin() + std::ptrdiff_t(Where), 0);
    fFirst.insert(fFirst.begin() + std::ptrdiff_t(Where), 0);
}

void TDynArray2::ReplaceSlots(int32_t At, int32_t OldN, int32_t NewN) {
    if (NewN > OldN)
        InsertSlots(At + OldN, NewN - OldN);
    else if (NewN < OldN)
        DeleteSlots(At + NewN, OldN - NewN);
}

void TDynArray2::InsertSlots(int32_t At, int32_t N) {
    const int32_t per = fElementsPerBuffer;
    if (fFill.empty() && fCount - At <= per) {
        // Near the end of a packed array: the few records after At move up.
        const int32_t tail = fCount - At;
        TDynArray2::SetCount(fCount + N);
        MoveRecords(At + N, At, tail);
        ZeroRecords(At, At + N);
        return;
    }
    Unpack();
    size_t b;
    int32_t o;
    if (At == fCount) {
        b = fFill.size() - 1;
        o = fFill[b];
    } else {
        b = FindBlock(At);
        o = At - fFirst[b];
    }
    // At the start of a block the previous one may have room.
    if (o == 0 && b > 0 && fFill[b - 1] + N <= per) o = fFill[--b];
    if (fFill[b] + N <= per) {
        uint8_t* B = fList[b];
        const size_t space = size_t(fElementSpace);
        std::memmove(B + size_t(o + N) * space, B + size_t(o) * space, size_t(fFill[b] - o) * space);
        ZeroSlots(B + size_t(o) * space, N);
        fFill[b] += N;
        fCount += N;
        Renumber(b + 1);
        RecountCapacity();
        return;
    }
    InsertSplitting(b, o, N);
}

// Block B keeps its records before offset O; the N new slots and B's records after them
// are spread evenly over B's room and as few new blocks as take them.
void TDynArray2::InsertSplitting(size_t B, int32_t O, int32_t N) {
    const int32_t per = fElementsPerBuffer;
    const size_t space = size_t(fElementSpace);
    const int32_t tail = fFill[B] - O;
    const int64_t total = int64_t(fFill[B]) + N;
    const int64_t even = total / ((total + per - 1) / per);
    const int32_t keep = int32_t(std::max<int64_t>(O, even));
    const int64_t rest = total - keep;
    const int64_t blocks = (rest + per - 1) / per;
    const int64_t base = rest / blocks, extra = rest % blocks;
    // The new blocks first, so that running out of memory changes nothing.
    int64_t taken = 0;
    try {
        for (; taken < blocks; ++taken) TakeBlockAt(B + 1 + size_t(taken));
    } catch (...) {
        DropEmptyBlocks(B + 1, B + 1 + size_t(taken));
        RecountCapacity();
        throw;
    }
    for (int64_t j = 0; j < blocks; ++j) fFill[B + 1 + size_t(j)] = int32_t(base + (j < extra ? 1 : 0));
    // Place p of the new order: block B up to keep, then the new blocks.
    auto Where = [&](int64_t p, int32_t& Room) -> uint8_t* {
        if (p < keep) {
            Room = keep - int32_t(p);
            return fList[B] + size_t(p) * space;
        }
        int64_t q = p - keep, j, off;
        if (q < extra * (base + 1)) {
            j = q / (base + 1);
            off = q % (base + 1);
        } else {
            q -= extra * (base + 1);
            j = extra + q / base;
            off = q % base;
        }
        Room = fFill[B + 1 + size_t(j)] - int32_t(off);
        return fList[B + 1 + size_t(j)] + size_t(off) * space;
    };
    // The records after O go to their new places, last first (inside B they move up).
    const int32_t* from = BiasesOf(fList[B]);
    int32_t fromBias[2] = {from[0], from[1]};
    for (int32_t t = tail - 1; t >= 0; --t) {
        int32_t room;
        uint8_t* dst = Where(int64_t(O) + N + t, room);
        uint8_t* src = fList[B] + size_t(O + t) * space;
        if (dst == src) continue;
        std::memmove(dst, src, space);
        if (int64_t(O) + N + t >= keep) Rebase(dst, 1, fromBias);
    }
    for (int64_t p = O; p < int64_t(O) + N;) {
        int32_t room;
        uint8_t* dst = Where(p, room);
        const int32_t n = int32_t(std::min<int64_t>(room, int64_t(O) + N - p));
        ZeroSlots(dst, n);
        p += n;
    }
    fFill[B] = keep;
    fCount += N;
    Renumber(B + 1);
    RecountCapacity();
}

void TDynArray2::DeleteSlots(int32_t At, int32_t N) {
    const int32_t per = fElementsPerBuffer;
    if (fFill.empty() && fCount - At - N <= per) {
        // Near the end of a packed array: the few records after the range move down.
        MoveRecords(At, At + N, fCount - At - N);
        fCount -= N;
        return;
    }
    Unpack();
    const size_t space = size_t(fElementSpace);
    const size_t b = FindBlock(At);
    const int32_t o = At - fFirst[b];
    int32_t left = N;
    // The rest of the first block moves down; whole blocks go; the next one loses its head.
    const int32_t first = std::min(left, fFill[b] - o);
    uint8_t* B = fList[b];
    std::memmove(B + size_t(o) * space, B + size_t(o + first) * space, size_t(fFill[b] - o - first) * space);
    fFill[b] -= first;
    left -= first;
    size_t c = b + 1;
    while (left > 0) {
        if (fFill[c] <= left) {
            left -= fFill[c];
            fFill[c++] = 0;
            continue;
        }
        uint8_t* C = fList[c];
        std::memmove(C, C + size_t(left) * space, size_t(fFill[c] - left) * space);
        fFill[c] -= left;
        left = 0;
    }
    fCount -= N;
    if (fCount == 0) {
        fFill.clear();
        fFirst.clear();
        RecountCapacity();
        return;
    }
    DropEmptyBlocks(b, std::min(c + 1, fFill.size()));
    Renumber(b > 0 ? b - 1 : 0);
    JoinSmallNeighbours(At);
    RecountCapacity();
}

// Blocks From .. To-1 that hold no record become spare blocks after those in use.
void TDynArray2::DropEmptyBlocks(size_t From, size_t To) {
    for (size_t c = To; c-- > From;) {
        if (fFill[c] != 0) continue;
        uint8_t* blk = fList[c];
        fList.erase(fList.begin() + std::ptrdiff_t(c));
        fList.push_back(blk);
        fFill.erase(fFill.begin() + std::ptrdiff_t(c));
        fFirst.erase(fFirst.begin() + std::ptrdiff_t(c));
    }
    fHint.store(0, std::memory_order_relaxed);
}

// After records were removed at At: the blocks around it join their next neighbour when
// both fit one block. Only records from At on move (those of the block after each join).
void TDynArray2::JoinSmallNeighbours(int32_t At) {
    const int32_t limit = JoinLimit(fElementsPerBuffer);
    size_t x = At > 0 ? FindBlock(At - 1) : 0;
    for (int step = 0; step < 2 && x + 1 < fFill.size(); ++step) {
        if (fFill[x] + fFill[x + 1] <= limit)
            JoinNext(x);
        else
            ++x;
    }
}

void TDynArray2::JoinNext(size_t B) {
    const size_t space = size_t(fElementSpace);
    uint8_t* dst = fList[B] + size_t(fFill[B]) * space;
    std::memcpy(dst, fList[B + 1], size_t(fFill[B + 1]) * space);
    Rebase(dst, fFill[B + 1], BiasesOf(fList[B + 1]));
    fFill[B] += fFill[B + 1];
    fFill[B + 1] = 0;
    DropEmptyBlocks(B + 1, B + 2);
    Renumber(B);
}

// N slots after the last record become records (zero-filled with Zero): the room of the
// last block in use, then spare blocks, each filled up.
void TDynArray2::GrowFilled(int32_t N, bool Zero) {
    if (Zero) ZeroRecords(fCount, fCount + N);
    const int32_t per = fElementsPerBuffer;
    const int32_t room = std::min(N, per - fFill.back());
    fFill.back() += room;
    fCount += room;
    N -= room;
    while (N > 0) {
        const int32_t n = std::min(N, per);
        fFirst.push_back(fCount);
        fFill.push_back(n);
        fCount += n;
        N -= n;
    }
    RecountCapacity();
}

// The last N records are forgotten; emptied blocks stay as spare ones.
void TDynArray2::ShrinkFilled(int32_t N) {
    fCount -= N;
    while (N > 0) {
        if (fFill.back() <= N) {
            N -= fFill.back();
            fFill.pop_back();
            fFirst.pop_back();
        } else {
            fFill.back() -= N;
            N = 0;
        }
    }
    fHint.store(0, std::memory_order_relaxed);
    RecountCapacity();
}

void TDynArray2::SetCapacityFilled(int32_t n) {
    const int32_t per = fElementsPerBuffer;
    const int64_t need = int64_t(n) - fCount - (per - fFill.back());
    const size_t spare = need > 0 ? size_t((need + per - 1) / per) : 0;
    while (fList.size() > fFill.size() + spare) {
        FreeBlock(fList.back());
        fList.pop_back();
    }
    while (fList.size() < fFill.size() + spare) fList.push_back(NewBlock());
    RecountCapacity();
}

void TDynArray2::ForgetRecords() {
    fCount = 0;
    fFill.clear();
    fFirst.clear();
    RecountCapacity();
}

}  // namespace kesto
