// Random edits over nested sections of different priorities leave what a fresh parse gives.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/ExtHilit.h"

namespace kesto::hilittest {
namespace {

// "(" and "[" nest by priority, "<" ends with its paragraph, "@" at the next delimiter;
// keywords of a scope, of a priority and of everywhere.
void Configure(TExtHighlighter& h) {
    // The numbers after the style set are context, scope and priority: k5 has scope 5, so it
    // belongs inside "(", kp has priority 10, and ka has 32767 so that it applies everywhere.
    constexpr TWordOptions kWhole{woMatchCase, woWholeWordsOnly};
    // The section characters are delimiters, so "(k5" still holds the whole word k5, while "k5"
    // and "x" typed side by side make one longer word that is no keyword.
    h.SetSeparators(u" ()[]<>@,;");
    TExtStartStopList* p = h.StartStopKeys();
    p->AddExStartStopKey(u"(", u")", {woMatchCase}, {}, 5, 0, 5, 0, -1, 0x11, {});
    p->AddExStartStopKey(u"[", u"]", {woMatchCase}, {kfsBold}, 6, 0, 20, 0, -1, 0x22, {});
    p->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 7, 0, 0, 0, -1, 0x33, {ssoParStop});
    p->AddExStartStopKey(u"@", u"", {woMatchCase}, {}, 8, 0, 10, 0, -1, 0x44, {ssoDelStop});
    h.Keywords()->AddExtKeyWord(u"k5", kWhole, {kfsItalic}, 3, 5, 0, 0, -1, 0x55);
    h.Keywords()->AddExtKeyWord(u"kp", kWhole, {kfsItalic}, 1, 0, 10, 0, -1, 0x66);
    h.Keywords()->AddExtKeyWord(u"ka", kWhole, {kfsItalic}, 2, 0, 32767, 0, -1, 0x77);
}

TEST(ExtEngineEdits, RandomEditsOverNestedSectionsEqualAFreshParse) {
    // Half of each pair comes alone, so the texts hold unclosed and stray keys as well as nested
    // sections.
    const char16_t* pieces[] = {u"(", u")",  u"[",  u"]",  u"<", u">",   u"@",
                                u" ", u"k5", u"kp", u"ka", u"x", u"\r\n"};
    for (unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
        TExtHighlighter h(nullptr);
        Configure(h);
        // Fixed seeds with a plain modulo repeat the same text and edits on each run; a standard
        // distribution could differ between libraries.
        std::mt19937 rng(seed);
        String text;
        for (int i = 0; i < 600; ++i) text += pieces[rng() % std::size(pieces)];
        auto m = NewMemo(&h, text);
        for (int e = 1; e <= 300; ++e) {
            const int32_t len = int32_t(m->Text().size());
            // The + 1 lets an edit fall at the very end and keeps the modulo from dividing by zero
            // on an empty text.
            const int32_t pos = int32_t(rng() % uint32_t(len + 1));
            std::string edit = "at " + std::to_string(pos);
            m->SetSelStart(pos);
            if (rng() % 3 == 0 && len > 2) {
                m->SetSelLength(std::min<int32_t>(int32_t(1 + rng() % 3), len - pos));
                m->SetSelText(String());
                edit += " a deletion";
            } else {
                const char16_t* piece = pieces[rng() % std::size(pieces)];
                m->SetSelLength(0);
                m->SetSelText(piece);
                edit += " typing [" + StringToUtf8(piece) + "]";
            }
            // Nine edits go by without a forced full parse, so state left behind by several edits
            // can pile up before each of the 30 comparisons per seed.
            if (e % 10 != 0) continue;
            ParseAll(*m);
            TExtHighlighter fresh(nullptr);
            Configure(fresh);
            auto f = NewMemo(&fresh, m->Text());
            ASSERT_EQ(DiffShown(*m, *f), "")
                << "after edit " << e << " (seed " << seed << "), last " << edit;
            ASSERT_NO_THROW(m->CheckIntegrity());
            f->SetHighlighter(nullptr);
        }
        m->SetHighlighter(nullptr);
    }
}

}  // namespace
}  // namespace kesto::hilittest
