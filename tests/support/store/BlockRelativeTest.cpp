// Block-relative position fields: shifting every later record through per-block biases, and
// records that move between blocks or are copied out keep their true values.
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
    RecArray() {
        SetElementSizes(int16_t(sizeof(Rec)), int16_t(alignof(Rec)));
        SetBlockRelativeFields(int16_t(offsetof(Rec, Off)));
    }
    Rec& At(int32_t i) { return *static_cast<Rec*>(GetPointer(i)); }
    using TDynArray2::MoveRecords;
    using TDynArray2::ShiftBlockRelative;
};

struct Model {
    int32_t Id, Off, Line;
};

void ExpectSame(RecArray& a, const std::vector<Model>& m) {
    ASSERT_EQ(a.Count(), int32_t(m.size()));
    for (int32_t i = 0; i < a.Count(); ++i) {
        const Rec& r = a.At(i);
        ASSERT_EQ(r.Id, m[size_t(i)].Id) << "record " << i;
        ASSERT_EQ(int32_t(r.Off), m[size_t(i)].Off) << "record " << i;
        ASSERT_EQ(int32_t(r.Line), m[size_t(i)].Line) << "record " << i;
    }
}

TEST(BlockRelativeTest, FieldsMustLieInsideTheRecord) {
    class SmallArray : public TDynArray2 {
    public:
        SmallArray() { SetElementSizes(8, 4); }
        void Declare(int16_t At) { SetBlockRelativeFields(At); }
    };
    SmallArray s;
    EXPECT_THROW(s.Declare(4), EInvalidArgument);
    EXPECT_THROW(s.Declare(-1), EInvalidArgument);
    s.Declare(0);
    RecArray a;
    EXPECT_EQ(a.ElementsPerBuffer(), 32768 / int32_t(sizeof(Rec)));
}

// Random shifts, moves (both directions, across blocks), appends of records copied from
// other blocks and growth of the count, each checked against a plain vector.
TEST(BlockRelativeTest, ShiftsMovesAndAppendsAgreeWithAPlainCopy) {
    RecArray a;
    std::vector<Model> m;
    const int32_t per = a.ElementsPerBuffer();
    for (int32_t i = 0; i < 3 * per + 17; ++i) {
        Rec r{i, TBlockRelative<0>(i * 3), TBlockRelative<1>(i)};
        a.Add(&r);
        m.push_back({i, i * 3, i});
    }
    ExpectSame(a, m);
    std::mt19937 rng(7);
    auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
    for (int step = 0; step < 300; ++step) {
        const int32_t n = a.Count();
        switch (pick(4)) {
            case 0: {  // shift from a record on
                const int32_t from = pick(n + 1), d0 = pick(2001) - 1000, d1 = pick(21) - 10;
                a.ShiftBlockRelative(from, d0, d1);
                for (int32_t i = from; i < n; ++i) {
                    m[size_t(i)].Off += d0;
                    m[size_t(i)].Line += d1;
                }
                break;
            }
            case 1: {  // move a run over a distance that crosses block boundaries
                const int32_t cnt = 1 + pick(per + per / 2);
                if (cnt >= n) break;
                const int32_t src = pick(n - cnt), dst = pick(n - cnt);
                a.MoveRecords(dst, src, cnt);
                std::vector<Model> run(m.begin() + src, m.begin() + src + cnt);
                std::copy(run.begin(), run.end(), m.begin() + dst);
                break;
            }
            case 2: {  // append a copy of a record that lives in some block
                const int32_t src = pick(n);
                a.Add(&a.At(src));
                m.push_back(m[size_t(src)]);
                break;
            }
            default: {  // shrink, then grow: new records read zero
                const int32_t keep = n - pick(std::min(n, 50));
                a.SetCount(keep);
                m.resize(size_t(keep));
                const int32_t grow = pick(60);
                a.SetCount(keep + grow);
                for (int32_t i = 0; i < grow; ++i) m.push_back({0, 0, 0});
                break;
            }
        }
        ExpectSame(a, m);
        if (HasFatalFailure()) return;
    }
}

TEST(BlockRelativeTest, CopiesOutsideABlockHoldPlainValues) {
    RecArray a;
    const int32_t per = a.ElementsPerBuffer();
    for (int32_t i = 0; i < 2 * per; ++i) {
        Rec r{i, TBlockRelative<0>(i), TBlockRelative<1>(-i)};
        a.Add(&r);
    }
    a.ShiftBlockRelative(5, 100, 7);
    Rec copy = a.At(per + 3);  // lives on the stack
    EXPECT_EQ(int32_t(copy.Off), per + 3 + 100);
    EXPECT_EQ(int32_t(copy.Line), -(per + 3) + 7);
    std::vector<Rec> v{a.At(0), a.At(per)};
    EXPECT_EQ(int32_t(v[0].Off), 0);
    EXPECT_EQ(int32_t(v[1].Off), per + 100);
    a.At(1) = a.At(per);  // assignment between blocks with different biases
    EXPECT_EQ(int32_t(a.At(1).Off), per + 100);
    a.At(per + 1).Off += 5;
    EXPECT_EQ(int32_t(a.At(per + 1).Off), per + 1 + 100 + 5);
    EXPECT_EQ(a.At(per + 1).Off++, per + 1 + 100 + 5);
    EXPECT_EQ(int32_t(a.At(per + 1).Off), per + 1 + 100 + 6);
}

// The store keeps its invariants and its text through edits that shift, split and join
// paragraphs across several blocks.
class BlockStoreTest : public storetest::StoreTest {};

TEST_F(BlockStoreTest, EditsAcrossBlocksKeepPositionsAndLines) {
    const int32_t per = Store().ElementsPerBuffer();
    String model;
    for (int32_t i = 0; i < 3 * per + 40; ++i) {
        if (i > 0) model += u"\r\n";
        model += u'p';
        model.append(size_t(i % 7), u'a');
    }
    SetText(model);
    ASSERT_EQ(Text(), model);
    ASSERT_EQ(storetest::CheckStore(Store()), "");
    String manyBreaks;
    for (int32_t i = 0; i < per + 9; ++i) manyBreaks += u"n\r\n";
    struct Edit {
        const char* What;
        int32_t Par;  // paragraph whose start the edit is at (-1: the end of the text)
        int32_t RemoveParagraphs;  // whole paragraphs removed after it
        String Text;
    };
    const Edit edits[] = {
        {"one character at the start", 0, 0, u"x"},
        {"a break in the first block", 10, 0, u"y\r\n"},
        {"more than a block of new paragraphs", 20, 0, manyBreaks},
        {"one character in the last block", 3 * per, 0, u"z"},
        {"a block and a half removed", 5, per + per / 2, u""},
        {"a break at a block boundary", per - 1, 0, u"\r\n"},
        {"one character at the end", -1, 0, u"e"},
        {"three paragraphs joined", per, 2, u"j"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.What);
        const int32_t from = e.Par < 0 ? Store().fTextLen : Par(e.Par)->StartOffset;
        const int32_t to = e.RemoveParagraphs > 0 ? Par(e.Par + e.RemoveParagraphs)->StartOffset : from;
        Put(from, to, e.Text);
        model.replace(size_t(from), size_t(to - from), e.Text);
        ASSERT_EQ(Text(), model);
        ASSERT_EQ(storetest::CheckStore(Store()), "");
        // A copy of a record reads the same numbers as the record in its block.
        const int32_t last = Store().Count() - 1;
        const ParInfo copy = Store().GetItem(last);
        EXPECT_EQ(int32_t(copy.StartOffset), int32_t(Par(last)->StartOffset));
        EXPECT_EQ(int32_t(copy.StartLine), int32_t(Par(last)->StartLine));
    }
}

}  // namespace
}  // namespace kesto
