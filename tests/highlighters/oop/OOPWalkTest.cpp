// The Pascal highlighter's keyword pass without navigators gives exactly what the general
// path gives, after random edits too (its own keyword handler asked on the way), and
// answers only for the class itself.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/OOPHilit.h"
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

const char16_t* const kPieces[] = {u"'",  u"#13",  u"#$0D", u"//",   u"{",     u"}",         u"{$",    u"(*",
                                   u"*)", u"\r\n", u"asm ", u"end ", u"begin", u"property ", u";",     u"12",
                                   u"x",  u" ",    u"mov ", u":=",   u"\r\n",  u"$FF",       u"read ", u"."};

TEST(OOPHighlighterWalks, KeywordPassEqualsTheGeneralPathAfterRandomEdits) {
    const String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/oop/data/shapes.pas");
    ASSERT_GT(t.size(), 1000u) << "Pascal sample not found";
    for (unsigned seed : {3u, 4u, 5u}) {
        TOOPHighlighter ha(nullptr), hb(nullptr);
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
