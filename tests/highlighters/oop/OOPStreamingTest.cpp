// The Object Pascal highlighter's styles: differential restyling, Loaded, and its form stream with
// individually styled keywords; hostile streams are read without harm.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/OOPHilit.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

namespace kesto::hilittest {
namespace {

TEST(OOPHighlighterStyles, ChangingTheKeywordStyleKeepsIndividualAttributes) {
    TOOPHighlighter h(nullptr);
    TExtKeywordList* k = h.Keywords();
    const int ifIndex = 27;
    ASSERT_EQ(k->getKeywords(ifIndex), u"if");
    k->KeyInfoLen(ifIndex)->BasicPart.Style.Include(kfsUnderline);
    k->KeyInfoLen(ifIndex)->BasicPart.Foregnd = 0x123456;
    // The change is applied as a difference: the class style goes from bold to italic, so each
    // keyword loses bold, gains italic and keeps the rest. "if" goes from bold and underlined to
    // italic and underlined.
    h.KeywordsOOP()->SetStyle({fsItalic});
    for (int i = 0; i < 85; ++i) {
        const TKeywordInfo b = k->getKeyInfo(i);
        EXPECT_FALSE(b.Style.Contains(kfsBold)) << i;
        EXPECT_TRUE(b.Style.Contains(kfsItalic)) << i;
        EXPECT_EQ(b.Style.Contains(kfsUnderline), i == ifIndex) << i;
    }
    // A colour change reaches every keyword, the individual one included.
    h.KeywordsOOP()->SetForeground(0x00FF00);
    EXPECT_EQ(k->getKeyInfo(ifIndex).Foregnd, 0x00FF00);
    EXPECT_EQ(k->getKeyInfo(0).Foregnd, 0x00FF00);
}

TEST(OOPHighlighterStyles, AssemblerWordsAndSymbolsHaveTheirOwnClasses) {
    TOOPHighlighter h(nullptr);
    TExtKeywordList* k = h.Keywords();
    k->KeyInfoLen(100)->BasicPart.Style.Include(kfsUnderline);
    h.KeywordsASM()->SetBackground(0x00FF00);
    h.KeywordsASM()->SetStyle({fsItalic});
    for (int i = 0; i < 266; ++i) {
        const TKeywordInfo b = k->getKeyInfo(i);
        const bool assembler = i >= 85 && i < 251;
        EXPECT_EQ(b.Backgnd, assembler ? 0x00FF00 : -1) << i;
        EXPECT_EQ(b.Style.Contains(kfsItalic), assembler) << i;
        // Only the Pascal words, 0 to 84, are still bold here: the assembler words went from bold
        // to italic, and symbols are not bold by default.
        EXPECT_EQ(b.Style.Contains(kfsBold), i < 251 && !assembler) << i;
        EXPECT_EQ(b.Style.Contains(kfsUnderline), i == 100) << i;
    }
    h.Symbols()->SetStyle({fsBold});
    h.Symbols()->SetAltFont(true);
    h.Symbols()->SetForeground(0x0A0B0C);
    for (int i = 251; i < 266; ++i) {
        // The alternate font is a property beside the style but ends up as one more flag in the
        // same set, so setting one must not drop the other.
        EXPECT_EQ(k->getKeyInfo(i).Style, (TKestoFontStyles{kfsBold, kfsAltFont})) << i;
        EXPECT_EQ(k->getKeyInfo(i).Foregnd, 0x0A0B0C) << i;
    }
}

TEST(OOPHighlighterStyles, TokenClassStylesReachTheirSections) {
    TOOPHighlighter h(nullptr);
    h.Strings()->SetForeground(0x0000AA);
    h.CommentBrace()->SetStyle({fsBold, fsUnderline});
    h.CommentBrace()->SetAltFont(true);
    h.CommentParAst()->SetForeground(0x0B0B0B);
    h.CommentSingleLine()->SetForeground(0x0C0C0C);
    h.Directives()->SetBackground(0x0D0D0D);
    h.Numbers()->SetForeground(0x00AA00);
    h.ASMHighlight()->SetForeground(0x0E0E0E);
    h.Properties()->SetBackground(0x0F0F0F);
    // Paragraph 0 has strings, comments and a directive in plain code, and paragraph 2 repeats
    // them inside an assembler block, where they are other sections; one style property has to
    // reach both. The indexes below are columns: in paragraph 0, 4 is "#9", 7 the number, 9 "{b}",
    // 13 "(*p*)" and 19 "{$D}".
    auto m = NewMemo(&h, u"'s' #9 7 {b} (*p*) {$D}\r\nproperty X;\r\nasm 'a' {b} (*p*) {$D} // l\r\nend // l");
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[0].Foregnd, 0x0000AA);
    EXPECT_EQ(a[4].Foregnd, 0x0000AA);
    EXPECT_EQ(a[7].Foregnd, 0x00AA00);
    EXPECT_EQ(a[9].DynStyle & 0x3F, 1 | 4 | 32);
    EXPECT_EQ(a[13].Foregnd, 0x0B0B0B);
    EXPECT_EQ(a[19].Backgnd, 0x0D0D0D);
    // Column 8 is the space after "property", so the background seen is that of the section and
    // not of the keyword.
    EXPECT_EQ(Attributes(*m, 1)[8].Backgnd, 0x0F0F0F);
    const auto s = Attributes(*m, 2);
    EXPECT_EQ(s[3].Foregnd, 0x0E0E0E);
    EXPECT_EQ(s[4].Foregnd, 0x0000AA);
    EXPECT_EQ(s[8].DynStyle & 0x3F, 1 | 4 | 32);
    EXPECT_EQ(s[12].Foregnd, 0x0B0B0B);
    EXPECT_EQ(s[18].Backgnd, 0x0D0D0D);
    EXPECT_EQ(s[24].Foregnd, 0x0C0C0C);
    // After "end" the block is closed, so this is the // comment of plain code; the one checked
    // before lies inside the block.
    EXPECT_EQ(Attributes(*m, 3)[4].Foregnd, 0x0C0C0C);
}

std::unique_ptr<TOOPHighlighter> Configured() {
    auto h = std::make_unique<TOOPHighlighter>(nullptr);
    h->SetName(u"OOP1");
    h->KeywordsOOP()->SetStyle({fsBold, fsUnderline});
    h->KeywordsOOP()->SetForeground(0x112233);
    h->CommentBrace()->SetForeground(0x445566);
    h->KeywordsASM()->SetForeground(0x778899);
    h->Numbers()->SetAltFont(true);
    TExtKeywordList* k = h->Keywords();
    // The entries come from all three ranges: 3, 50 and 84 are Pascal words, 90 is an assembler
    // word and 260 a symbol. They are changed after the class styles, since a class change made
    // later would alter them again.
    for (int i : {3, 50, 84, 90, 260}) {
        TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
        b.Style = {kfsItalic};
        // Colour and cursor depend on i, so an entry read back into the wrong place does not
        // compare equal: 3 gives 0x010002, 50 gives 0x010031.
        b.Backgnd = 0x00FFFF + i;
        b.Cursor = TCursor(-i);
    }
    return h;
}

TEST(OOPHighlighterStreaming, AWrittenHighlighterReadsBackEqual) {
    RegisterOOPHighlighter();
    auto a = Configured();
    TMemoryStream s;
    s.WriteComponent(a.get());
    s.SetPosition(0);
    TOOPHighlighter b(nullptr);
    s.ReadComponent(&b);
    for (int i = 0; i < 266; ++i) {
        EXPECT_EQ(b.Keywords()->getKeyInfo(i), a->Keywords()->getKeyInfo(i)) << i;
    }
    EXPECT_EQ(b.KeywordsOOP()->Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(b.CommentBrace()->Foreground(), 0x445566);
    // The one colour of CommentBrace has to reach two entries after reading: the brace comment of
    // plain code and that of the assembler block.
    EXPECT_EQ(b.StartStopKeys()->Items(oopBraceComment)->Attributes.Foregnd, 0x445566);
    EXPECT_EQ(b.StartStopKeys()->Items(oopAsmBraceComment)->Attributes.Foregnd, 0x445566);
    EXPECT_EQ(b.KeywordsASM()->Foreground(), 0x778899);
    EXPECT_TRUE(b.NumberHighlighter()->AltFont());
    // The same highlighter: the same attributes over the same text.
    const String text = u"begin x := 10; { c } y := 'a'#13; // e\r\nasm mov eax, 1 end;\r\nproperty P: T read F;";
    auto ma = NewMemo(a.get(), text);
    auto mb = NewMemo(&b, text);
    EXPECT_EQ(DiffShown(*ma, *mb), "");
}

// Writes "ModFormats" of its own making in place of the highlighter's.
class THostileWriter : public TOOPHighlighter {
public:
    explicit THostileWriter(std::vector<int64_t> Values) : TOOPHighlighter(nullptr), fValues(std::move(Values)) {}
    // Calls TCustomExtHighlighter directly, past TOOPHighlighter, so "ModFormats" is written with
    // the values given here and not with those of the keyword table. There is no read procedure,
    // so the class serves for writing only.
    void DefineProperties(TFiler* Filer) override {
        TCustomExtHighlighter::DefineProperties(Filer);
        Filer->DefineProperty(
            u"ModFormats", nullptr,
            [this](TWriter* W) {
                W->WriteListBegin();
                for (int64_t v : fValues) W->WriteInteger(v);
                W->WriteListEnd();
            },
            true);
    }

private:
    std::vector<int64_t> fValues;
};

// Each entry is seven numbers, the table index first; the fourth is the context and the last the
// foreground, as the checks on entry 5 show. Valid indexes run from 0 to 265, so the first three
// groups must change nothing, and reading must still go on to the fourth.
TEST(OOPHighlighterStreaming, EntriesOutsideTheTableAreReadAndIgnored) {
    THostileWriter w({-1,         3, 64,         7,  0,      1,  2,             // a negative index
                      266,        3, 64,         7,  0,      1,  2,             // one past the end
                      2147483647, 3, 64,         7,  0,      1,  2,             // far beyond
                      5,          3, 0x7FFFFFFF, 42, 0x7FFF, -1, 0x00ABCDEF});  // a good one with wild values
    TMemoryStream s;
    s.WriteComponent(&w);
    s.SetPosition(0);
    TOOPHighlighter fresh(nullptr);
    TOOPHighlighter b(nullptr);
    ASSERT_NO_THROW(s.ReadComponent(&b));
    // A bad index that was clamped or wrapped would show as a change in some other entry.
    for (int i = 0; i < 266; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(b.Keywords()->getKeyInfo(i), fresh.Keywords()->getKeyInfo(i)) << i;
    }
    const TKeywordInfo k5 = b.Keywords()->getKeyInfo(5);
    EXPECT_EQ(k5.ContextNumber, 42);
    EXPECT_EQ(k5.Foregnd, 0x00ABCDEF);
    auto m = NewMemo(&b, u"begin x := 1; end;");
    EXPECT_NO_THROW(m->CheckIntegrity());
}

// Writes the older "Formats" property of KeywordsOvr, six numbers per keyword from the first.
class TOldFormatsWriter : public TOOPHighlighter {
public:
    explicit TOldFormatsWriter(std::vector<int64_t> Values) : TOOPHighlighter(nullptr), fValues(std::move(Values)) {}
    // Here the highlighter's own properties are written first and the older list follows them,
    // unlike in THostileWriter.
    void DefineProperties(TFiler* Filer) override {
        TOOPHighlighter::DefineProperties(Filer);
        Filer->DefineProperty(
            u"KeywordsOvr.Formats", nullptr,
            [this](TWriter* W) {
                W->WriteListBegin();
                for (int64_t v : fValues) W->WriteInteger(v);
                W->WriteListEnd();
            },
            true);
    }

private:
    std::vector<int64_t> fValues;
};

TEST(OOPHighlighterStreaming, TheOlderFormatsPropertyIsRead) {
    // There is no table index: the place of a group in the list gives the keyword. The second
    // number holds the style bits, 4 for underlined and 1 for bold, the fifth the background and
    // the sixth the foreground, with -1 where none is given.
    TOldFormatsWriter w({1, 4, 0, 0, 0x0000AA, -1,    // "and": underlined, red background
                         1, 1, 1, 0, -1, 0x00BB00});  // "array": bold, green
    TMemoryStream s;
    s.WriteComponent(&w);
    s.SetPosition(0);
    TOOPHighlighter b(nullptr);
    ASSERT_NO_THROW(s.ReadComponent(&b));
    EXPECT_EQ(b.Keywords()->getKeyInfo(0).Style, TKestoFontStyles{kfsUnderline});
    EXPECT_EQ(b.Keywords()->getKeyInfo(0).Backgnd, 0x0000AA);
    EXPECT_EQ(b.Keywords()->getKeyInfo(1).Foregnd, 0x00BB00);
    // The list ends after two groups, so entry 2 has to keep its defaults.
    TOOPHighlighter fresh(nullptr);
    EXPECT_EQ(b.Keywords()->getKeyInfo(2), fresh.Keywords()->getKeyInfo(2));
    // It is never written again: the modified keywords travel as "ModFormats".
    TMemoryStream again;
    again.WriteComponent(&b);
    again.SetPosition(0);
    TOOPHighlighter c(nullptr);
    // The entry gets a colour that b does not have, so it can only become equal if the stream
    // really carries entry 0.
    c.Keywords()->KeyInfoLen(0)->BasicPart.Foregnd = 0x123456;
    again.ReadComponent(&c);
    EXPECT_EQ(c.Keywords()->getKeyInfo(0), b.Keywords()->getKeyInfo(0));
}

TEST(OOPHighlighterStreaming, DamagedStreamsNeverCrash) {
    RegisterOOPHighlighter();
    auto a = Configured();
    EXPECT_GT(ReadDamagedStreams<TOOPHighlighter>(a.get(), u"x := $1F; // c\r\n{$I x} #13 (* *)\r\nasm nop end", 7), 0);
}

}  // namespace
}  // namespace kesto::hilittest

namespace kesto::hilittest {
namespace {

TEST(OOPHighlighterStyles, WhileDesigningAStyleChangeOfAllKeywordsIsConfirmed) {
    std::vector<String> asked;
    bool answer = false;
    // ConfirmFunc is shared by all highlighters and this function refers to local variables, so it
    // has to be cleared before the test returns.
    oophilit::ConfirmFunc = [&](const String& Message) {
        asked.push_back(Message);
        return answer;
    };
    TOOPHighlighter h(nullptr);
    h.SetDesigning(true);
    h.KeywordsOOP()->SetStyle({fsItalic});
    // One question stands for all the keywords, and putting the old style back must not raise a
    // second one.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u"Are you sure you want to change the style of all your keywords?");
    // "No": the style goes back and no keyword changes.
    EXPECT_EQ(h.KeywordsOOP()->Style(), TFontStyles{fsBold});
    EXPECT_TRUE(h.Keywords()->getKeyInfo(2).Style.Contains(kfsBold));
    // The function reads answer when it is called, so the next question gets a yes.
    answer = true;
    h.KeywordsOOP()->SetForeground(0x0000FF);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], u"Are you sure you want to change the color of all your keywords?");
    EXPECT_EQ(h.Keywords()->getKeyInfo(2).Foregnd, 0x0000FF);
    oophilit::ConfirmFunc = nullptr;
    // At run time nothing is asked.
    TOOPHighlighter r(nullptr);
    r.KeywordsOOP()->SetStyle({fsItalic});
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace kesto::hilittest
