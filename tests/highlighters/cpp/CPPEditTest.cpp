// Random edits on highlighted C++ leave what highlighting the result from scratch gives.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/CPPHilit.h"

namespace kesto::hilittest {
namespace {

// Edits highlighted C++ and compares the outcome with highlighting the resulting text in a new
// control. SampleSource supplies real code, cut to 24000 characters and empty when the header
// cannot be read, and RunEdits types and deletes pieces in it as the seed decides. With 400 edits
// and a comparison at every 25th, a seed gives 16 comparisons unless KESTO_EDIT_EVERY asks for
// more.
String SampleSource() {
    String t = ReadFile("/usr/include/c++/12/bits/locale_facets.tcc");
    if (t.size() > 24000) t.resize(24000);
    return t;
}

// The pieces whose typing and deleting change sections.
const char16_t* const kPieces[] = {u"\"",   u"'",          u"/*",     u"*/",      u"//",   u"#",
                                   u"\\",   u"\r\n",       u"\\\r\n", u"  #if 0", u"int ", u"12",
                                   u"0x1F", u"\"C:\\\\\"", u" ",      u"x"};

void RunEdits(TCPPHighlighter& H, unsigned Seed, int Edits) {
    const String source = SampleSource();
    ASSERT_GT(source.size(), 1000u) << "C++ headers not found";
    RandomEditsEqualAFreshParse(H, source, {std::begin(kPieces), std::end(kPieces)}, Seed, Edits, [&H] {
        auto f = std::make_unique<TCPPHighlighter>(nullptr);
        return f;
    });
}

TEST(CPPHighlighterEdits, RandomEditsEqualAFreshParse) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        TCPPHighlighter h(nullptr);
        RunEdits(h, seed, 400);
    }
}

TEST(CPPHighlighterEdits, TypingBeforeADirectiveFindsItAgain) {
    TCPPHighlighter h(nullptr);
    auto m = NewMemo(&h, u"#define A 1");
    // The keys pile up at offset 0, so the # is preceded by a blank, then by a tab and a blank,
    // then by x as well. The first two leave it a directive; the third does not.
    for (const char16_t* k : {u" ", u"\t", u"x"}) {
        m->SetSelStart(0);
        m->SetSelText(k);
        ParseAll(*m);
        TCPPHighlighter fresh(nullptr);
        auto f = NewMemo(&fresh, m->Text());
        EXPECT_EQ(DiffShown(*m, *f), "") << "after typing [" << StringToUtf8(k) << "]";
    }
    // "x\t #define A 1": no directive, and the 1 a number.
    EXPECT_EQ(ContextString(*m), ".............5");
}

}  // namespace
}  // namespace kesto::hilittest
