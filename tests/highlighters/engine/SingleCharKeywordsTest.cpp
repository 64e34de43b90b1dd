// Keywords of one character that are not words (delimiters, operators): found in each case
// and position rule, next to words and longer keys of the same list.
#include <gtest/gtest.h>

#include "../HilitFixture.h"
#include "highlighters/ExtHilit.h"

namespace kesto::hilittest {
namespace {

TEST(ExtSingleCharKeywords, EachCaseAndPositionRuleHolds) {
    TExtHighlighter h(nullptr);
    h.SetSeparators(u" +-*qz()");
    TExtKeywordList* k = h.Keywords();
    k->AddExtKeyWord(u"+", {woMatchCase}, {kfsBold}, 1, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"*", {woWholeWordsOnly}, {kfsBold}, 3, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"q", {}, {kfsBold}, 5, 0, 0, 0, -1, -1);  // any case
    k->AddExtKeyWord(u"z", {woMatchCase}, {kfsBold}, 6, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"end", {woWholeWordsOnly}, {kfsBold}, 7, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"-(", {}, {kfsBold}, 8, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"-", {}, {kfsBold}, 2, 0, 0, 0, -1, -1);
    const TContextCase cases[] = {
        {"a+b", ".1."},
        {"+a+", "1.1"},
        {"a * b", "..3.."},
        {"a*b", "..."},
        {"*", "3"},
        {"qQzZ", "556."},
        {"end-end", "7772777"},
        // The longer key comes first in the list: laid first, the single one after it.
        {"a-(b-", ".88.2"},
        {"", ""},
    };
    for (const TContextCase& c : cases) {
        auto m = NewMemo(&h, Utf8ToString(c.Text));
        EXPECT_EQ(AllContexts(*m), c.Contexts) << c.Text;
        m->SetHighlighter(nullptr);
    }
}

}  // namespace
}  // namespace kesto::hilittest
