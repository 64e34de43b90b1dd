// Whole-word keywords are looked up by word: words that agree in length and in their first,
// middle and last characters are still told apart, in each case rule.
#include <gtest/gtest.h>

#include "../HilitFixture.h"
#include "highlighters/ExtHilit.h"

namespace kesto::hilittest {
namespace {

TEST(ExtWordLookup, WordsAlikeAtTheEndsAndMiddleAreToldApart) {
    TExtHighlighter h(nullptr);
    TExtKeywordList* k = h.Keywords();
    k->AddExtKeyWord(u"abcde", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 1, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"axcye", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 2, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"abc", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 3, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"pqrst", {woWholeWordsOnly}, {kfsBold}, 4, 0, 0, 0, -1, -1);
    k->AddExtKeyWord(u"pxryt", {woWholeWordsOnly}, {kfsBold}, 5, 0, 0, 0, -1, -1);
    const TContextCase cases[] = {
        {"abcde axcye azcze", "11111.22222......"},
        {"axcde abxde", "..........."},
        {"abc abcd abcde", "333......11111"},
        {"ABCDE Abc", "........."},
        {"PqRsT pXrYt pZrZt", "44444.55555......"},
        {"pqrsx qqrst", "..........."},
    };
    for (const TContextCase& c : cases) {
        auto m = NewMemo(&h, Utf8ToString(c.Text));
        EXPECT_EQ(AllContexts(*m), c.Contexts) << c.Text;
        m->SetHighlighter(nullptr);
    }
}

}  // namespace
}  // namespace kesto::hilittest
