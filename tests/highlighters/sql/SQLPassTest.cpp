// Paragraphs the SQL highlighter lets the section parse pass give exactly what the general
// walk gives, and only paragraphs where no section can open or close are passed.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/SQLHilit.h"
#include "support/highlight/EngineTestSwitches.h"
#include "support/highlight/KeywordList.h"

namespace kesto::hilittest {
namespace {

// The line break is listed twice and so is picked twice as often. A lone "*", "/" or "-" can
// complete or break a comment mark already in the text.
const char16_t* const kPieces[] = {u"\"",   u"'",  u"/*",      u"*/", u"--", u"#", u"-", u"\r\n",
                                   u"\r\n", u"''", u"select ", u"12", u"x",  u" ", u"*", u"/"};

TEST(SQLHighlighterPasses, PassedParagraphsGetTheGeneralWalksCodes) {
    const String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/sql/data/orders.sql");
    ASSERT_GT(t.size(), 1000u) << "SQL sample not found";
    for (unsigned seed : {1u, 2u}) {
        TSQLHighlighter ha(nullptr), hb(nullptr);
        ha.SetUseSharpAsComment(seed == 2);
        hb.SetUseSharpAsComment(seed == 2);
        TKestoMemo a(nullptr), b(nullptr);
        a.SetHighlighter(&ha);
        b.SetHighlighter(&hb);
        a.SetText(t);
        b.SetText(t);
        std::mt19937 rng(seed);
        // Compares before the first edit and after every tenth: 21 times for each seed.
        for (int e = 0; e <= 200; ++e) {
            if (e > 0) {
                // Adding one makes the end of the text a possible place. Both memos get the same
                // edits, so the length of one serves for both.
                const int32_t pos = int32_t(rng() % uint32_t(a.Text().size() + 1));
                const String piece = kPieces[rng() % std::size(kPieces)];
                for (TKestoMemo* m : {&a, &b}) {
                    m->SetSelStart(pos);
                    m->SetSelText(piece);
                }
            }
            if (e % 10 != 0) continue;
            {
                // Holds for this block only: the first memo is parsed by the general walk, and the
                // second, after the block, in the usual way.
                TGeneralWalk general;
                ParseAll(a);
            }
            ParseAll(b);
            ASSERT_EQ(DiffCodes(a, b), "") << "seed " << seed << ", after edit " << e;
        }
        a.SetHighlighter(nullptr);
        b.SetHighlighter(nullptr);
    }
}

// Leaves letters alone and turns "!" into a quote, in place up to the terminating zero. A text
// without any quote could thus gain a start key.
void ShoutingUpper(PChar Buffer) {
    for (PChar p = Buffer; *p; ++p)
        if (*p == u'!') *p = u'\'';
}

class TDerivedSQL : public TSQLHighlighter {
public:
    using TSQLHighlighter::TSQLHighlighter;
};

TEST(SQLHighlighterPasses, OnlyParagraphsWhereNoSectionCanStartArePassed) {
    struct TCase {
        const char16_t* Text;
        bool Passes;
    } const cases[] = {
        {u"select x from t where a = 1", true},
        {u"", true},
        {u"a 'b'", false},
        {u"a \"b\"", false},
        {u"a /* b", false},
        {u"a -- b", false},
        {u"a - b", false},
        {u"a / b", false},
        {u"a # b", true},
    };
    TSQLHighlighter h(nullptr);
    const DynInfoRec plain;
    for (const TCase& c : cases)
        EXPECT_EQ(h.PassesParagraph(plain, c.Text, int32_t(std::char_traits<char16_t>::length(c.Text)), 0), c.Passes)
            << StringToUtf8(c.Text);
    // With "#" comments the sharp opens a section.
    h.SetUseSharpAsComment(true);
    EXPECT_FALSE(h.PassesParagraph(plain, u"a # b", 5, 0));
    // An application's upper-casing may turn any character into a start key's.
    UserUpperCaseProc = ShoutingUpper;
    // The same kind of text passes in the table above, so the installed procedure alone makes the
    // difference.
    EXPECT_FALSE(h.PassesParagraph(plain, u"select x", 8, 0));
    // The hook is global, so it has to be reset before the next check and for the tests that
    // follow.
    UserUpperCaseProc = nullptr;
    // A derived class may find sections its own way.
    TDerivedSQL d(nullptr);
    EXPECT_FALSE(d.PassesParagraph(plain, u"select x", 8, 0));
}

}  // namespace
}  // namespace kesto::hilittest
