// Records inserted and removed in the middle of a record array: every block keeps a count
// of its own, records before a change stay where they are, and lookups, runs, capacity and
// the block-relative fields agree with a plain vector.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "support/store/Records.h"
#include "tests/support/store/StoreFixture.h"

namespace kesto {
namespace {

struct Rec {
    int32_t Id;
    TBlockRelative<0> Off;
    TBlockRelative<1> Line;
};

class RecArray : public TDynArray2 {
public:
    explicit RecArray(bool Biased = true) {
        SetElementSizes(int16_t(sizeof(Rec)), int16_t(alignof(Rec)));
        if (Biased) SetBlockRelativeFields(int16_t(offsetof(Rec, Off)));
    }
    Rec& At(int32_t i) { return *static_cast<Rec*>(GetPointer(i)); }
    using TDynArray2::MoveRecords;
    using TDynArray2::ReplaceSlots;
    using TDynArray2::ShiftBlockRelative;
};

struct Model {
    int32_t Id, Off, Line;
    bool operator==(const Model&) const = default;
};

// Every record read three ways (by index, through the runs, by the runs' pointers stepping
// by the element space) agrees with the model.
void ExpectSame(RecArray& a, const std::vector<Model>& m) {
    ASSERT_EQ(a.Count(), int32_t(m.size()));
    ASSERT_GE(a.Capacity(), a.Count());
    for (int32_t i = 0; i < a.Count(); ++i) {
        const Rec& r = a.At(i);
        ASSERT_EQ((Model{r.Id, r.Off, r.Line}), m[size_t(i)]) << "record " << i;
    }
    int32_t seen = 0;
    a.ForEachRun(0, a.Count(), [&](uint8_t* p, int32_t n) {
        ASSERT_GT(n, 0);
        for (int32_t j = 0; j < n; ++j, p += a.ElementSpace()) {
            ASSERT_EQ(p, reinterpret_cast<uint8_t*>(&a.At(seen))) << "record " << seen;
            ++seen;
        }
    });
    ASSERT_EQ(seen, a.Count());
}

std::vector<Model> Fill(RecArray& a, int32_t n) {
    std::vector<Model> m;
    for (int32_t i = 0; i < n; ++i) {
        Rec r{i, TBlockRelative<0>(i * 5), TBlockRelative<1>(i)};
        a.Add(&r);
        m.push_back({i, i * 5, i});
    }
    return m;
}

// What one random step does, in terms of the replaced range: typing Return and Backspace
// (one record more or less), pastes and deletions of whole blocks' worth, and
// replacements of one range by another.
struct TStep {
    int32_t At, OldN, NewN;
};

TStep RandomStep(std::mt19937& rng, int32_t n, int32_t per) {
    auto pick = [&](int32_t k) { return k <= 0 ? 0 : int32_t(rng() % uint32_t(k)); };
    const int kind = pick(10);
    const int32_t at = pick(n + 1);
    const int32_t room = n - at;
    switch (kind) {
        case 0:
        case 1:
        case 2: return {at, std::min(1, room), 2};  // Return
        case 3:
        case 4:
        case 5: return {at, std::min(2, room), std::min(1, room)};  // Backspace
        case 6: return {at, std::min(1, room), 1 + pick(2 * per)};  // a paste of many lines
        case 7: return {at, pick(std::min(room, 2 * per) + 1), 0};  // a deletion
        default: return {at, pick(std::min(room, 40) + 1), pick(40)};
    }
}

// Biased: the array declared its block-relative fields (only then are shifts made).
void RunRandomSteps(RecArray& a, std::vector<Model>& m, uint32_t Seed, int Steps, bool Biased = true) {
    std::mt19937 rng(Seed);
    const int32_t per = a.ElementsPerBuffer();
    int32_t next = int32_t(m.size());
    for (int step = 0; step < Steps; ++step) {
        const int32_t n = a.Count();
        if (Biased && rng() % 8 == 0) {
            // A shift of the positions from some record on.
            const int32_t from = int32_t(rng() % uint32_t(n + 1)), d0 = int32_t(rng() % 2001) - 1000,
                          d1 = int32_t(rng() % 9) - 4;
            a.ShiftBlockRelative(from, d0, d1);
            for (int32_t i = from; i < n; ++i) {
                m[size_t(i)].Off += d0;
                m[size_t(i)].Line += d1;
            }
        } else {
            const TStep s = RandomStep(rng, n, per);
            // Records before the range must keep their addresses.
            std::vector<const Rec*> before;
            for (int32_t i = std::max(0, s.At - 3); i < s.At; ++i) before.push_back(&a.At(i));
            if (s.At > 0) before.push_back(&a.At(0));
            a.ReplaceSlots(s.At, s.OldN, s.NewN);
            const int32_t kept = std::min(s.OldN, s.NewN);
            m.erase(m.begin() + s.At + kept, m.begin() + s.At + s.OldN);
            m.insert(m.begin() + s.At + kept, size_t(s.NewN - kept), Model{0, 0, 0});
            size_t k = 0;
            for (int32_t i = std::max(0, s.At - 3); i < s.At; ++i, ++k)
                ASSERT_EQ(&a.At(i), before[k]) << "step " << step << ": record " << i << " moved";
            if (s.At > 0) {
                ASSERT_EQ(&a.At(0), before.back()) << "step " << step;
            }
            // The new slots read zero; then they get values of their own, as the store's
            // new paragraphs do.
            for (int32_t i = s.At + kept; i < s.At + s.NewN; ++i) {
                const Rec& r = a.At(i);
                ASSERT_EQ((Model{r.Id, r.Off, r.Line}), (Model{0, 0, 0})) << "step " << step << ": new slot " << i;
                a.At(i) = Rec{next, TBlockRelative<0>(next * 5), TBlockRelative<1>(-next)};
                m[size_t(i)] = {next, next * 5, -next};
                ++next;
            }
        }
        ExpectSame(a, m);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "seed " << Seed << ", step " << step;
            return;
        }
    }
}

// Steps per run; fewer under the sanitizers, which slow every check down tenfold.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSteps = 60;
#else
constexpr int kSteps = 300;
#endif

TEST(BlockCountsTest, ReplacementsInTheMiddleAgreeWithAPlainVector) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        RecArray a;
        std::vector<Model> m = Fill(a, 4 * a.ElementsPerBuffer() + 100);
        RunRandomSteps(a, m, seed, kSteps);
        if (HasFatalFailure()) return;
    }
}

TEST(BlockCountsTest, RecordsWithoutBlockRelativeFieldsToo) {
    RecArray a(false);
    std::vector<Model> m = Fill(a, 3 * a.ElementsPerBuffer());
    RunRandomSteps(a, m, 11, kSteps, false);
}

// Growing, shrinking, moving and appending after the blocks got counts of their own.
TEST(BlockCountsTest, CountCapacityMovesAndAppendsAfterTheFirstChangeInTheMiddle) {
    RecArray a;
    const int32_t per = a.ElementsPerBuffer();
    std::vector<Model> m = Fill(a, 3 * per);
    EXPECT_TRUE(a.Packed());
    a.ReplaceSlots(per + 5, 1, 2);  // a Return in a full middle block splits it
    EXPECT_FALSE(a.Packed());
    m.insert(m.begin() + per + 6, Model{0, 0, 0});
    ExpectSame(a, m);
    // Appending fills the last block, then new ones; the new records read zero.
    a.SetCount(a.Count() + 2 * per);
    m.resize(m.size() + size_t(2 * per), Model{0, 0, 0});
    ExpectSame(a, m);
    const Rec copy = a.At(per + 2);
    a.Add(&copy);
    m.push_back(m[size_t(per + 2)]);
    ExpectSame(a, m);
    // Moves in both directions across blocks of different fill.
    a.MoveRecords(10, per + 100, per);
    std::copy(m.begin() + per + 100, m.begin() + 2 * per + 100, m.begin() + 10);
    ExpectSame(a, m);
    a.MoveRecords(per + 300, 200, per + 7);
    std::vector<Model> run(m.begin() + 200, m.begin() + per + 207);
    std::copy(run.begin(), run.end(), m.begin() + per + 300);
    ExpectSame(a, m);
    // Shrinking keeps the blocks as spare capacity (the room left in blocks that emptied
    // counts whole); lowering the capacity gives them back, but never below the records in use.
    const int32_t capBefore = a.Capacity();
    a.SetCount(per / 2);
    m.resize(size_t(per / 2));
    ExpectSame(a, m);
    EXPECT_GE(a.Capacity(), capBefore);
    a.SetCapacity(0);
    EXPECT_GE(a.Capacity(), a.Count());
    EXPECT_LT(a.Capacity(), a.Count() + per);
    ExpectSame(a, m);
    // Down to nothing: the array is packed again and keeps one block.
    a.ReplaceSlots(0, a.Count(), 0);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_TRUE(a.Packed());
    a.SetCapacity(0);
    EXPECT_EQ(a.Capacity(), per);
    m = Fill(a, 5);
    ExpectSame(a, m);
}

// A small block before the change and a small one at it: the join takes records from after
// the change only, so the record just before it stays where it is.
TEST(BlockCountsTest, RecordsBeforeAChangeNeverMove) {
    RecArray a;
    const int32_t per = a.ElementsPerBuffer();
    std::vector<Model> m = Fill(a, 3 * per);
    a.ReplaceSlots(10, per - 40, 0);  // block 0 keeps 40 records
    m.erase(m.begin() + 10, m.begin() + per - 30);
    ExpectSame(a, m);
    const int32_t at = 41;  // record 40 is the first of the next block
    const Rec* before = &a.At(at - 1);
    const Rec* first = &a.At(0);
    a.ReplaceSlots(at, per - 300, 0);
    m.erase(m.begin() + at, m.begin() + at + per - 300);
    ExpectSame(a, m);
    EXPECT_EQ(&a.At(at - 1), before);
    EXPECT_EQ(&a.At(0), first);
}

// Typing Return again and again at one place splits a block once, then fills the halves;
// Backspace joins neighbours that fit one block again, so the blocks stay well filled.
TEST(BlockCountsTest, RepeatedReturnsAndBackspacesKeepTheBlocksFilled) {
    RecArray a;
    const int32_t per = a.ElementsPerBuffer();
    std::vector<Model> m = Fill(a, 8 * per);
    auto blocks = [&] {
        int32_t runs = 0;
        a.ForEachRun(0, a.Count(), [&](uint8_t*, int32_t) { ++runs; });
        return runs;
    };
    for (int32_t i = 0; i < 3 * per; ++i) a.ReplaceSlots(7, 1, 2);
    EXPECT_LE(blocks(), 8 + 3 * 2 + 1);
    for (int32_t i = 0; i < 3 * per; ++i) a.ReplaceSlots(7, 2, 1);
    EXPECT_LE(blocks(), 8 + 2);
    EXPECT_EQ(a.Count(), 8 * per);
    for (int32_t i = 0; i < 8 * per; ++i) {
        ASSERT_EQ(a.At(i).Id, m[size_t(i)].Id) << i;
        ASSERT_EQ(int32_t(a.At(i).Off), m[size_t(i)].Off) << i;
    }
}

// The widest first line over a store of several blocks with counts of their own, compact
// and extended records alike; among equal widths the first paragraph.
class WidestFirstLineTest : public storetest::StoreTest {};

TEST_F(WidestFirstLineTest, AgreesWithADirectSearch) {
    String t;
    for (int i = 0; i < 4000; ++i) t += u"line\r\n";
    SetText(t);
    Put(Par(1500)->StartOffset + 2, Par(1500)->StartOffset + 2, u"\r\n");  // blocks get counts
    ASSERT_FALSE(Store().Packed());
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 30; ++k) {
            ParInfo& P = *Par(int32_t(rng() % uint32_t(Store().Count())));
            LineInfo L = GetFirstLine(P);
            L.LineWidth = L.TotalWidth = int32_t(rng() % 5000) * (rng() % 4 == 0 ? 20 : 1);  // some beyond 16 bits
            SetFirstLine(P, L);
        }
        int32_t Widest = -1, First = -1;
        for (int32_t i = 0; i < Store().Count(); ++i)
            if (GetFirstLine(*Par(i)).LineWidth > Widest) {
                Widest = GetFirstLine(*Par(i)).LineWidth;
                First = i;
            }
        int32_t Got = -2;
        EXPECT_EQ(Store().WidestFirstLine(Got), Widest) << "round " << round;
        EXPECT_EQ(Got, First) << "round " << round;
    }
}

}  // namespace
}  // namespace kesto
