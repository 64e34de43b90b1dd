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
    RandomEditsEqualAFreshParse(H, source, {std::begin(kPieces), std::end(kPieces)}, Seed, Edits, [&H] {
        auto f = std::make_unique<TSQLHighlighter>(nullptr);
        f->SetUseSharpAsComment(H.UseSharpAsComment());
        return f;
    });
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
