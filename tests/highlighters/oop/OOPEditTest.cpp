// Random edits on highlighted Pascal leave what highlighting the result from scratch gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "../HilitFixture.h"
#include "highlighters/OOPHilit.h"

namespace kesto::hilittest {
namespace {

String SampleSource() {
    String t = ReadFile(KESTO_SOURCE_DIR "/tests/highlighters/oop/data/shapes.pas");
    return t + t;
}

// The pieces whose typing and deleting change sections.
const char16_t* const kPieces[] = {u"'",    u"#",    u"#$",   u"{",         u"}", u"{$",    u"(*", u"*)", u"//",
                                   u"\r\n", u"asm ", u" end", u"property ", u";", u"read ", u"12", u" ",  u"x"};

void RunEdits(TOOPHighlighter& H, unsigned Seed, int Edits) {
    const String source = SampleSource();
    ASSERT_GT(source.size(), 1000u) << "Pascal sample not found";
    RandomEditsEqualAFreshParse(H, source, {std::begin(kPieces), std::end(kPieces)}, Seed, Edits, [&H] {
        auto f = std::make_unique<TOOPHighlighter>(nullptr);
        return f;
    });
}

TEST(OOPHighlighterEdits, RandomEditsEqualAFreshParse) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        TOOPHighlighter h(nullptr);
        RunEdits(h, seed, 400);
    }
}

// A character code's end depends on the characters after its digits: edits there, and
// edits that turn a decimal code into a hexadecimal one, must move the end.
TEST(OOPHighlighterEdits, EditsAtTheEndOfACharacterCode) {
    struct Edit {
        const char16_t* Before;
        int32_t Pos, Del;
        const char16_t* Ins;
        const char* After;
    };
    const Edit edits[] = {
        {u"inheri##$ted", 8, 0, u"$", "......222...."},  // "#$$": the second "$" ends it
        {u"inheri#$$ted", 7, 0, u"#", "......222...."},
        {u"inheri##$$xted", 10, 1, u"", "......222...."},
        {u"#1x", 2, 1, u"", "22"},
        {u"#1 x", 2, 0, u"5", "222.."},
        {u"#$1 x", 3, 0, u"f", "2222.."},
        {u"#1x", 1, 0, u"$", "222."},
        {u"#12ab", 3, 2, u"", "222"},
    };
    for (const Edit& e : edits) {
        TOOPHighlighter h(nullptr);
        auto m = NewMemo(&h, e.Before);
        m->SetSelStart(e.Pos);
        m->SetSelLength(e.Del);
        m->SetSelText(e.Ins);
        ParseAll(*m);
        TOOPHighlighter fresh(nullptr);
        auto f = NewMemo(&fresh, m->Text());
        EXPECT_EQ(DiffShown(*m, *f), "") << StringToUtf8(e.Before);
        EXPECT_EQ(ContextString(*m), e.After) << StringToUtf8(e.Before);
    }
}

}  // namespace
}  // namespace kesto::hilittest
