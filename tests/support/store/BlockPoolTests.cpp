// The record pool: blocks never overlap, keep their contents, are reused, and spans and
// arenas go back when they empty, also with several threads at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "support/store/BlockPool.h"

using namespace kesto;

namespace {

struct Block {
    unsigned char* P;
    size_t Size;
    unsigned char Fill;
};

void FillBlock(const Block& b) { std::memset(b.P, b.Fill, b.Size); }

bool Intact(const Block& b) {
    for (size_t i = 0; i < b.Size; ++i)
        if (b.P[i] != b.Fill) return false;
    return true;
}

// Random takes and gives back against a list of live blocks, each filled with its own
// byte; returns false at the first block found changed or misaligned.
bool Churn(TksBlockPool& pool, unsigned seed, int steps, size_t maxSize, std::vector<Block>& live) {
    std::mt19937 rng(seed);
    for (int k = 0; k < steps; ++k) {
        if (live.empty() || rng() % 3 != 0) {
            const size_t n = 1 + rng() % maxSize;
            Block b{static_cast<unsigned char*>(pool.Alloc(n)), n, static_cast<unsigned char>(rng())};
            if (reinterpret_cast<uintptr_t>(b.P) % 16 != 0) return false;
            FillBlock(b);
            live.push_back(b);
        } else {
            const size_t i = rng() % live.size();
            if (!Intact(live[i])) return false;
            pool.Free(live[i].P);
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (const Block& b : live)
        if (!Intact(b)) return false;
    return true;
}

}  // namespace

TEST(BlockPool, BlocksKeepTheirContentsAndAreReused) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TksBlockPool pool;
    std::vector<Block> live;
    ASSERT_TRUE(Churn(pool, seed, 200000, TksBlockPool::MaxBlock, live));
    EXPECT_EQ(pool.BlocksInUse(), live.size());
    for (const Block& b : live) pool.Free(b.P);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    // Every emptied arena but one went back to the system.
    EXPECT_LE(pool.ArenaCount(), 1u);
    // A freed block is handed out again.
    void* a = pool.Alloc(100);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(100), a);
}

TEST(BlockPool, ManyArenasOfOneSizeAreGivenBack) {
    TksBlockPool pool;
    std::vector<void*> blocks;
    // About 5 arenas of 144-byte blocks (the size of an extended paragraph record).
    for (size_t i = 0; i < 5 * TksBlockPool::ArenaBytes / 144; ++i) blocks.push_back(pool.Alloc(144));
    EXPECT_GE(pool.ArenaCount(), 5u);
    // Freeing every other block leaves each span partly used: nothing is given back yet.
    for (size_t i = 0; i < blocks.size(); i += 2) pool.Free(blocks[i]);
    const size_t arenas = pool.ArenaCount();
    EXPECT_GE(arenas, 5u);
    // The freed halves are used first for new blocks, before any new arena.
    for (size_t i = 0; i < blocks.size(); i += 2) blocks[i] = pool.Alloc(144);
    EXPECT_EQ(pool.ArenaCount(), arenas);
    for (void* p : blocks) pool.Free(p);
    EXPECT_LE(pool.ArenaCount(), 1u);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
}

TEST(BlockPool, SizeLimitsAndNull) {
    TksBlockPool pool;
    void* z = pool.Alloc(0);
    ASSERT_NE(z, nullptr);
    void* m = pool.Alloc(TksBlockPool::MaxBlock);
    std::memset(m, 0xAB, TksBlockPool::MaxBlock);
    EXPECT_THROW(pool.Alloc(TksBlockPool::MaxBlock + 1), std::bad_alloc);
    pool.Free(nullptr);
    pool.Free(z);
    pool.Free(m);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    // Above the pool's sizes the record functions use the general allocator.
    void* big = ksRecordAlloc(TksBlockPool::MaxBlock * 4);
    std::memset(big, 1, TksBlockPool::MaxBlock * 4);
    ksRecordFree(big, TksBlockPool::MaxBlock * 4);
}

TEST(BlockPool, SeveralThreadsAtOnce) {
    TksBlockPool pool;
    std::vector<std::vector<Block>> live(4);
    std::vector<int> ok(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { ok[size_t(t)] = Churn(pool, 1000u + unsigned(t), 60000, 512, live[size_t(t)]); });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(ok[size_t(t)]) << "thread " << t;
    // Blocks may be given back by another thread than the one that took them.
    std::thread other([&] {
        for (auto& l : live)
            for (const Block& b : l) pool.Free(b.P);
    });
    other.join();
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    EXPECT_LE(pool.ArenaCount(), 1u);
}

TEST(BlockPool, ArenasArePreparedAheadForGrowingTexts) {
    TksBlockPool pool;
    std::vector<void*> blocks;
    const size_t perArena = TksBlockPool::ArenaBytes / 480;
    while (pool.ArenaCount() < 3) blocks.push_back(pool.Alloc(480));
    // The third arena asked for the next one; it is ready within any reasonable time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pool.PreparedReady() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(pool.PreparedReady());
    // The rest of the third arena and half of a fourth: the prepared one is taken.
    for (size_t i = 0; i < perArena * 3 / 2; ++i) blocks.push_back(pool.Alloc(480));
    EXPECT_EQ(pool.ArenaCount(), 4u);
    EXPECT_EQ(pool.PreparedTaken(), 1u);
    for (void* p : blocks) std::memset(p, 0x5A, 480);
    for (void* p : blocks) pool.Free(p);
    EXPECT_EQ(pool.BlocksInUse(), 0u);
    EXPECT_LE(pool.ArenaCount(), 1u);
    // Without preparing, no thread and no arena ahead.
    TksBlockPool plain(false);
    std::vector<void*> more;
    while (plain.ArenaCount() < 4) more.push_back(plain.Alloc(480));
    EXPECT_FALSE(plain.PreparedReady());
    EXPECT_EQ(plain.PreparedTaken(), 0u);
    for (void* p : more) plain.Free(p);
}
