// The large text buffers loading shares among paragraphs: each keeps its size and contents
// while others around it come and go, in numbers that need many chunks of the pool.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/store/Records.h"

namespace kesto {
namespace {

struct TBuf {
    PChar P;
    int32_t Size;
    Char Mark;
};

void FillBuf(TBuf& B) {
    for (int32_t i = 0; i < B.Size; ++i) B.P[i] = Char(B.Mark + i % 7);
}

bool Intact(const TBuf& B) {
    if (ksStrBufSize(B.P) != B.Size) return false;
    for (int32_t i = 0; i < B.Size; ++i)
        if (B.P[i] != Char(B.Mark + i % 7)) return false;
    return true;
}

TEST(SharedTextBuffers, KeepSizeAndContentsWhileOthersComeAndGo) {
    std::mt19937 rng(5);
    std::vector<TBuf> live;
    Char mark = 100;
    auto Make = [&](int32_t Size) {
        TBuf B{ksStrAllocShared(Size), Size, mark++};
        ASSERT_NE(B.P, nullptr);
        FillBuf(B);
        live.push_back(B);
    };
    // Loading's sizes: the usual 65501 characters, a little more for an unfinished
    // paragraph carried over, and sizes beyond what a chunk holds.
    for (int i = 0; i < 300; ++i) Make(i % 50 == 49 ? 700000 : 65501 + int32_t(rng() % 3000));
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < live.size();) {
            if (rng() % 2 == 0) {
                ksStrFree(live[i].P);
                live[i] = live.back();
                live.pop_back();
            } else {
                ++i;
            }
        }
        for (const TBuf& B : live) ASSERT_TRUE(Intact(B)) << "round " << round;
        for (int i = 0; i < 150; ++i) Make(1 + int32_t(rng() % 140000));
        for (const TBuf& B : live) ASSERT_TRUE(Intact(B)) << "round " << round;
    }
    for (const TBuf& B : live) ksStrFree(B.P);
    EXPECT_EQ(ksStrAllocShared(0), nullptr);
    ksStrFree(nullptr);
}

}  // namespace
}  // namespace kesto
