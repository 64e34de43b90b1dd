// The component's own keyword handler is asked only for the words it judges; a handler of
// the application's own is asked for every keyword, and either way the result is what
// asking the own judgement for every keyword gives.
#include <gtest/gtest.h>

#include <set>

#include "../HilitFixture.h"
#include "highlighters/OOPHilit.h"

namespace kesto::hilittest {
namespace {

String Sample() { return ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/oop/data/shapes.pas"); }

TEST(OOPHighlighterKeywordEvent, OwnHandlerAskedForFewerWordsGivesTheSameResult) {
    const String t = Sample() + u"\r\nproperty Area: Integer read FArea write FArea;\r\nasm mov eax, 1 end;";
    ASSERT_GT(t.size(), 1000u) << "Pascal sample not found";
    TOOPHighlighter own(nullptr), asking(nullptr);
    std::set<int32_t> asked;
    // The same judgement, but through a handler the component does not know as its own.
    asking.OnKeyword = [&](TObject* S, TKestoNavigator* A, TKestoNavigator* B, int32_t K, bool& Accept) {
        asked.insert(K);
        asking.GetKeywordConfirmation(S, A, B, K, Accept);
    };
    auto a = NewMemo(&own, t);
    auto b = NewMemo(&asking, t);
    EXPECT_EQ(DiffShown(*a, *b), "");
    // Symbols were asked of the outside handler (the own one is not asked for them).
    const int32_t firstSymbol = int32_t(TOOPHighlighter::ReservedWords().size() + TOOPHighlighter::AsmWords().size());
    EXPECT_TRUE(asked.lower_bound(firstSymbol) != asked.end());
    a->SetHighlighter(nullptr);
    b->SetHighlighter(nullptr);
}

TEST(OOPHighlighterKeywordEvent, AReplacedHandlerDecidesEveryKeyword) {
    TOOPHighlighter h(nullptr);
    h.OnKeyword = [](TObject*, TKestoNavigator*, TKestoNavigator*, int32_t, bool& Accept) { Accept = false; };
    auto m = NewMemo(&h, u"begin x := (a + b); end;");
    // Nothing is laid: no reserved word, no symbol.
    EXPECT_EQ(AllContexts(*m), "........................");
    m->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto::hilittest
