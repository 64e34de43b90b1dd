// The SQL highlighter's short ways (paragraph passing, the keyword pass without navigators)
// give exactly what the general path gives, after random edits too, and answer only for
// the class itself.
#include <gtest/gtest.h>

#include "../HilitFixture.h"
#include "highlighters/SQLHilit.h"

namespace kesto::hilittest {
namespace {

const std::vector<String> kPieces = {u"\"",  u"'",  u"/*",       u"*/",    u"--",  u"#",   u"-", u"\r\n",
                                     u"''",  u"12", u"select ",  u"FROM ", u"x",   u" ",   u"(", u")",
                                     u"3.5", u"+",  u"count(*)", u"\r\n",  u"$1 ", u"end", u"^"};

TEST(SQLHighlighterWalks, ShortWaysEqualTheGeneralPathAfterRandomEdits) {
    const String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/sql/data/orders.sql");
    ASSERT_GT(t.size(), 1000u) << "SQL sample not found";
    ShortWaysEqualTheGeneralPath<TSQLHighlighter>(
        t, kPieces, {3u, 4u, 5u}, [](TSQLHighlighter& h, unsigned seed) { h.SetUseSharpAsComment(seed == 4); });
}

class TDerivedSQL : public TSQLHighlighter {
public:
    using TSQLHighlighter::TSQLHighlighter;
};

TEST(SQLHighlighterWalks, TheKeywordPassAnswersForTheClassItselfOnly) {
    TSQLHighlighter h(nullptr);
    TDerivedSQL d(nullptr);
    for (TSQLHighlighter* hl : {&h, static_cast<TSQLHighlighter*>(&d)}) {
        const bool own = hl == &h;
        SCOPED_TRACE(own ? "own class" : "derived class");
        TKestoMemo m(nullptr);
        m.SetText(u"select 'a', 12 from t -- c");
        m.SetHighlighter(hl);
        EXPECT_EQ(hl->ApplyKeywordsToParagraph(&m, 0, 0), own);
        m.SetHighlighter(nullptr);
    }
}

}  // namespace
}  // namespace kesto::hilittest
