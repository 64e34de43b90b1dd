// The SQL highlighter's short ways (paragraph passing, the keyword pass without navigators)
// give exactly what the general path gives, after random edits too, and answer only for
// the class itself.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/SQLHilit.h"
#include "support/highlight/EngineTestSwitches.h"

namespace kesto::hilittest {
namespace {

// Every code, start attribute and state of the two controls; empty when equal.
std::string DiffCodes(TKestoMemo& A, TKestoMemo& B) {
    if (A.ParagraphCount() != B.ParagraphCount()) return "paragraph counts differ";
    for (int32_t i = 0; i < A.ParagraphCount(); ++i) {
        pParInfo pa = A.IParList()->getParPointers(i), pb = B.IParList()->getParPointers(i);
        DynInfoRec sa = *GetStartDynAttrib(*pa), sb = *GetStartDynAttrib(*pb);
        sa.DynOffset = sb.DynOffset = 0;  // a reference count there
        const auto ca = GetDynArray(*pa), cb = GetDynArray(*pb);
        bool same = sa == sb && ca.size() == cb.size() && pa->ParState == pb->ParState;
        for (size_t k = 0; same && k < ca.size(); ++k) same = ca[k] == cb[k];
        if (!same)
            return "paragraph " + std::to_string(i) + " [" +
                   StringToUtf8(String(pa->ParText, size_t(GetParLength(*pa)))) + "]";
    }
    return {};
}

// Runs F with every highlighter short way turned off.
template <typename F>
void General(F&& Fn) {
    ksEngineTestSwitches.HighlighterGeneralOnly = true;
    Fn();
    ksEngineTestSwitches.HighlighterGeneralOnly = false;
}

const char16_t* const kPieces[] = {u"\"",  u"'",  u"/*",       u"*/",    u"--",  u"#",   u"-", u"\r\n",
                                   u"''",  u"12", u"select ",  u"FROM ", u"x",   u" ",   u"(", u")",
                                   u"3.5", u"+",  u"count(*)", u"\r\n",  u"$1 ", u"end", u"^"};

TEST(SQLHighlighterWalks, ShortWaysEqualTheGeneralPathAfterRandomEdits) {
    const String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/sql/data/orders.sql");
    ASSERT_GT(t.size(), 1000u) << "SQL sample not found";
    for (unsigned seed : {3u, 4u, 5u}) {
        TSQLHighlighter ha(nullptr), hb(nullptr);
        ha.SetUseSharpAsComment(seed == 4);
        hb.SetUseSharpAsComment(seed == 4);
        TKestoMemo a(nullptr), b(nullptr);
        General([&] {
            a.SetHighlighter(&ha);
            a.SetText(t);
            ParseAll(a);
        });
        b.SetHighlighter(&hb);
        b.SetText(t);
        ParseAll(b);
        ASSERT_EQ(DiffCodes(a, b), "") << "seed " << seed << ", first parse";
        std::mt19937 rng(seed);
        for (int e = 1; e <= 300; ++e) {
            const int32_t pos = int32_t(rng() % uint32_t(a.Text().size() + 1));
            const int32_t del = int32_t(rng() % 3);
            const String piece = kPieces[rng() % std::size(kPieces)];
            const bool reapply = rng() % 8 == 0;
            auto edit = [&](TKestoMemo& m) {
                m.SetSelStart(pos);
                m.SetSelLength(std::min<int32_t>(del, int32_t(m.Text().size()) - pos));
                m.SetSelText(piece);
                if (reapply) m.ReApplyKeywords();
            };
            General([&] { edit(a); });
            edit(b);
            if (e % 15 != 0) continue;
            General([&] { ParseAll(a); });
            ParseAll(b);
            ASSERT_EQ(DiffCodes(a, b), "") << "seed " << seed << ", after edit " << e;
            ASSERT_EQ(DiffShown(a, b), "") << "seed " << seed << ", after edit " << e;
        }
        a.SetHighlighter(nullptr);
        b.SetHighlighter(nullptr);
    }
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
