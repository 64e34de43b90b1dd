// The Pascal highlighter's keyword pass without navigators gives exactly what the general
// path gives, after random edits too (its own keyword handler asked on the way), and
// answers only for the class itself.
#include <gtest/gtest.h>

#include "../HilitFixture.h"
#include "highlighters/OOPHilit.h"

namespace kesto::hilittest {
namespace {

const std::vector<String> kPieces = {u"'",  u"#13",  u"#$0D", u"//",   u"{",     u"}",         u"{$",    u"(*",
                                     u"*)", u"\r\n", u"asm ", u"end ", u"begin", u"property ", u";",     u"12",
                                     u"x",  u" ",    u"mov ", u":=",   u"\r\n",  u"$FF",       u"read ", u"."};

TEST(OOPHighlighterWalks, KeywordPassEqualsTheGeneralPathAfterRandomEdits) {
    const String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/oop/data/shapes.pas");
    ASSERT_GT(t.size(), 1000u) << "Pascal sample not found";
    ShortWaysEqualTheGeneralPath<TOOPHighlighter>(t, kPieces, {3u, 4u, 5u}, [](TOOPHighlighter&, unsigned) {});
}

class TDerivedOOP : public TOOPHighlighter {
public:
    using TOOPHighlighter::TOOPHighlighter;
};

TEST(OOPHighlighterWalks, TheKeywordPassAnswersForTheClassItselfOnly) {
    TOOPHighlighter h(nullptr);
    TDerivedOOP d(nullptr);
    for (TOOPHighlighter* hl : {&h, static_cast<TOOPHighlighter*>(&d)}) {
        const bool own = hl == &h;
        SCOPED_TRACE(own ? "own class" : "derived class");
        TKestoMemo m(nullptr);
        m.SetText(u"begin x := 12; { c } end;");
        m.SetHighlighter(hl);
        EXPECT_EQ(hl->ApplyKeywordsToParagraph(&m, 0, 0), own);
        m.SetHighlighter(nullptr);
    }
}

}  // namespace
}  // namespace kesto::hilittest
