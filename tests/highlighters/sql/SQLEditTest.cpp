// Random edits on highlighted SQL leave what highlighting the result from scratch gives.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/SQLHilit.h"

namespace kesto::hilittest {
namespace {

String SampleSource() {
    String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/sql/data/orders.sql");
    return t + t;
}

// The pieces whose typing and deleting change sections.
const char16_t* const kPieces[] = {u"\"", u"'",       u"/*", u"*/",  u"--",          u"#", u"-", u"\r\n",
                                   u"''", u"select ", u"12", u"$1F", u"DISTINCT DO", u"(", u" ", u"x"};

void RunEdits(TSQLHighlighter& H, unsigned Seed, int Edits) {
    const String source = SampleSource();
    ASSERT_GT(source.size(), 1000u) << "SQL sample not found";
    auto m = NewMemo(&H, source);
    std::mt19937 rng(Seed);
    for (int e = 1; e <= Edits; ++e) {
        const int32_t len = int32_t(m->Text().size());
        const int32_t pos = int32_t(rng() % uint32_t(len + 1));
        if (rng() % 3 == 0 && len > 2) {
            m->SetSelStart(pos);
            m->SetSelLength(std::min<int32_t>(int32_t(1 + rng() % 3), len - pos));
            m->SetSelText(String());
        } else {
            m->SetSelStart(pos);
            m->SetSelLength(0);
            m->SetSelText(kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])]);
        }
        if (e % 25 != 0 && e != Edits) continue;
        ParseAll(*m);
        TSQLHighlighter fresh(nullptr);
        fresh.SetUseSharpAsComment(H.UseSharpAsComment());
        auto f = NewMemo(&fresh, m->Text());
        const std::string d = DiffShown(*m, *f);
        ASSERT_EQ(d, "") << "after edit " << e << " (seed " << Seed << ")";
    }
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(SQLHighlighterEdits, RandomEditsEqualAFreshParse) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        TSQLHighlighter h(nullptr);
        h.SetUseSharpAsComment(seed % 2 == 0);
        RunEdits(h, seed, 400);
    }
}

}  // namespace
}  // namespace kesto::hilittest
