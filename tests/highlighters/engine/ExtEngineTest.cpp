// The extended engine through a control: key numbering along a chain, scopes and
// priorities, positional entries, delimiter stops, veto events and handler errors.
#include <gtest/gtest.h>

#include "../HilitFixture.h"
#include "highlighters/ExtHilit.h"
#include "support/highlight/DynStyles.h"

namespace kesto::hilittest {
namespace {

constexpr TWordOptions kWhole{woMatchCase, woWholeWordsOnly};

// Key index of the level opened at offset Off of paragraph Par (or INT32_MIN when plain).
int32_t KeyAt(TKestoMemo& M, int32_t Off, int32_t Par = 0) {
    // The level of the attributes in force at the offset picks the entry of KeyIndex. It is
    // negative in plain text, where there is no entry to read.
    const DynInfoRec r = Attributes(M, Par)[size_t(Off)];
    const int lv = DynToLevel(r);
    // 0 is a valid keyword index, so plain text needs an answer of its own.
    return lv < 0 ? INT32_MIN : r.KeyIndex[lv];
}

// Numbering runs from the control through a to b, with keywords and pairs counted apart. The
// control's keywords take 0 to 2, so aa is 3 and bb is 4; its pairs take 0 and 1, so "<" is 2 and
// "[" is 3.
TEST(ExtEngine, KeysAreNumberedAlongTheChain) {
    TExtHighlighter a(nullptr), b(nullptr);
    a.Keywords()->AddExtKeyWord(u"aa", kWhole, {kfsBold}, 10, 0, 0, 0, -1, -1);
    a.StartStopKeys()->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 11, 0, 0, 0, -1, -1, {});
    b.Keywords()->AddExtKeyWord(u"bb", kWhole, {kfsBold}, 12, 0, 0, 0, -1, -1);
    b.StartStopKeys()->AddExStartStopKey(u"[", u"]", {woMatchCase}, {}, 13, 0, 0, 0, -1, -1, {});
    a.SetSubHighlighter(&b);
    auto m = std::make_unique<TKestoMemo>(nullptr);
    for (const char16_t* k : {u"k0", u"k1", u"k2"})
        m->Keywords()->AddKeyWord(k, kWhole, {}, 1, 0, clNone, clNone);
    m->StartStopKeys()->AddStartStopKey(u"{", u"}", {woMatchCase}, {}, 2, 0, clNone, clNone, false);
    m->StartStopKeys()->AddStartStopKey(u"(", u")", {woMatchCase}, {}, 2, 0, clNone, clNone, false);
    m->SetHighlighter(&a);
    m->SetText(u"aa bb <x> [y] k1");
    ParseAll(*m);
    EXPECT_EQ(KeyAt(*m, 0), 3);                // a's keyword 0 after the control's three
    EXPECT_EQ(KeyAt(*m, 3), 4);                // b's keyword 0 after a's one
    EXPECT_EQ(KeyAt(*m, 6), ksSSKeyIndex(2));  // a's pair 0 after the control's two
    EXPECT_EQ(KeyAt(*m, 10), ksSSKeyIndex(3));
    // The control's own keywords keep their own numbers when a chain is attached: k1 stays 1.
    EXPECT_EQ(KeyAt(*m, 14), 1);
    m->SetHighlighter(nullptr);
}

TEST(ExtEngine, CircularChainsAreRefused) {
    TExtHighlighter a(nullptr), b(nullptr), c(nullptr);
    a.SetSubHighlighter(&b);
    b.SetSubHighlighter(&c);
    // This link would close the circle a, b, c, a. The refusal has to come before the link is
    // stored, which is why c must still have no sub-highlighter afterwards.
    EXPECT_THROW(c.SetSubHighlighter(&a), Exception);
    EXPECT_EQ(c.SubHighlighter(), nullptr);
    try {
        // The shortest circle is a highlighter that refers to itself. The failure line below is
        // reached only when nothing is thrown.
        a.SetSubHighlighter(&a);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Circular highlighting references");
    }
    // A refused assignment leaves the earlier sub-highlighter in place instead of clearing it.
    EXPECT_EQ(a.SubHighlighter(), &b);
}

TEST(ExtEngine, DestroyedSubHighlighterIsForgotten) {
    TExtHighlighter a(nullptr);
    // It is held by a plain pointer so that it can be destroyed while a still refers to it. If a
    // kept that pointer, its next use would reach freed memory.
    auto* b = new TExtHighlighter(nullptr);
    a.SetSubHighlighter(b);
    delete b;
    EXPECT_EQ(a.SubHighlighter(), nullptr);
}

// Sections: "(" priority 5 context 5, "[" priority 20 context 6, "{" priority 0 context 7.
void AddSections(TExtHighlighter& h) {
    h.StartStopKeys()->AddExStartStopKey(u"(", u")", {woMatchCase}, {}, 5, 0, 5, 0, -1, -1, {});
    h.StartStopKeys()->AddExStartStopKey(u"[", u"]", {woMatchCase}, {}, 6, 0, 20, 0, -1, -1, {});
    // Scope 5 is the context number of "(", and that number is what ties the two sections
    // together; changing one means changing the other.
    h.StartStopKeys()->AddExStartStopKey(u"{", u"}", {woMatchCase}, {}, 7, 5, 0, 0, -1, -1, {});
}

// An entry applies where its scope equals the context around it, or where its priority is above
// that of the enclosing section. k10 has 10, so it shows inside "(" with 5 but not inside "[" with
// 20. k5 gets into "(" by scope alone, and kall outranks both sections.
TEST(ExtEngine, ScopesAndPrioritiesDecideWhereKeywordsAndSectionsApply) {
    struct Case {
        const char16_t* Text;
        const char* Contexts;
    } cases[] = {
        // k5: scope 5 only; k10: scope 0, priority 10; kall: priority 32767.
        {u"k5 k10 kall", "...111.2222"},
        {u"(k5 k10 kall)", "5335111522225"},
        {u"[k5 k10 kall]", "6666666622226"},
        // "{" has scope 5: it opens only inside "(".
        {u"{x} ({x})", "....57775"},
        // "[" (priority 20) opens inside "(" (priority 5); "(" does not open inside "[".
        {u"([x]) [(x)]", "56665.66666"},
    };
    for (const Case& c : cases) {
        TExtHighlighter h(nullptr);
        h.Keywords()->AddExtKeyWord(u"k5", kWhole, {}, 3, 5, 0, 0, -1, -1);
        h.Keywords()->AddExtKeyWord(u"k10", kWhole, {}, 1, 0, 10, 0, -1, -1);
        h.Keywords()->AddExtKeyWord(u"kall", kWhole, {}, 2, 0, 32767, 0, -1, -1);
        AddSections(h);
        // The brackets must count as delimiters, or k5 in "(k5" would not be a whole word.
        h.SetSeparators(u" ()[]{}");
        auto m = NewMemo(&h, c.Text);
        std::string got = ContextString(*m);
        EXPECT_EQ(got, c.Contexts) << StringToUtf8(c.Text);
        m->SetHighlighter(nullptr);
    }
}

// The three options differ in what may stand before the key. woFirstNonBlank allows blanks only,
// woStartPar allows nothing at all, and woFirstParWord allows delimiters, so the comma in ", key"
// does no harm while the word in "a key" does.
TEST(ExtEngine, PositionalKeywords) {
    struct Case {
        TWordOptions Options;
        const char16_t* Text;
        const char* Contexts;
    } cases[] = {
        {{woMatchCase, woFirstNonBlank}, u" \tkey", "..111"},
        {{woMatchCase, woFirstNonBlank}, u"x key", "....."},
        {{woMatchCase, woStartPar}, u"key key", "111...."},
        {{woMatchCase, woStartPar}, u" key", "...."},
        {{woMatchCase, woFirstParWord}, u", key", "..111"},
        {{woMatchCase, woFirstParWord}, u"a key", "....."},
    };
    for (const Case& c : cases) {
        TExtHighlighter h(nullptr);
        h.Keywords()->AddExtKeyWord(u"key", c.Options, {}, 1, 0, 0, 0, -1, -1);
        auto m = NewMemo(&h, c.Text);
        EXPECT_EQ(ContextString(*m), c.Contexts) << StringToUtf8(c.Text);
        m->SetHighlighter(nullptr);
    }
}

// The edit lies outside the keyword's own characters and still decides whether it counts, so
// parsing again only around the changed spot would leave a stale mark. The word moves from offset
// 2 to 3, loses its context, and gets it back once the x is gone.
TEST(ExtEngine, EditBeforeAPositionalKeywordReparsesIt) {
    TExtHighlighter h(nullptr);
    h.Keywords()->AddExtKeyWord(u"key", {woMatchCase, woFirstNonBlank}, {}, 1, 0, 0, 0, -1, -1);
    auto m = NewMemo(&h, u"  key");
    EXPECT_EQ(ContextString(*m), "..111");
    m->SetSelStart(0);
    m->SetSelText(u"x");
    ParseAll(*m);
    EXPECT_EQ(ContextString(*m), "......");
    m->SetSelStart(0);
    m->SetSelLength(1);
    m->SetSelText(u"");
    ParseAll(*m);
    EXPECT_EQ(ContextString(*m), "..111");
    m->SetHighlighter(nullptr);
}

TEST(ExtEngine, PairsWithEqualKeysCloseAndDelimiterStopsEnd) {
    TExtHighlighter h(nullptr);
    h.StartStopKeys()->AddExStartStopKey(u"'", u"'", {woMatchCase}, {}, 2, 0, 32767, 0, -1, -1, {});
    // With an empty stop key the section runs up to the next delimiter and leaves it out: "@name"
    // takes five characters of context 3 and the comma after it is plain.
    h.StartStopKeys()->AddExStartStopKey(u"@", u"", {woMatchCase}, {}, 3, 0, 0, 0, -1, -1,
                                         {ssoDelStop});
    auto m = NewMemo(&h, u"'a'b'c' @name, x");
    // Priority 32767 lets the quote apply inside its own section: there it closes.
    EXPECT_EQ(ContextString(*m), "222.222.33333...");
    m->SetHighlighter(nullptr);
}

// The pair spans three paragraphs. The mark for folding sits on the record of the start key, and
// an outermost section has level 1.
TEST(ExtEngine, CollapsiblePairsFold) {
    TExtHighlighter h(nullptr);
    h.StartStopKeys()->AddExStartStopKey(u"begin", u"end", kWhole, {}, 4, 0, 0, 0, -1, -1,
                                         {ssoCollapsible});
    auto m = NewMemo(&h, u"begin\r\nx\r\nend");
    const DynInfoRec r = Attributes(*m, 0)[0];
    EXPECT_TRUE(r.CollpsState.Contains(ksdCollapsible));
    EXPECT_EQ(r.CollpsLevel, 1);
    m->SetHighlighter(nullptr);
}

// Each handler gets an index in the order the entries were added, so "no" is 0, "yes" is 1 and
// "in" is 2. A refused key is treated as ordinary text, and the search goes on behind it.
TEST(ExtEngine, EventsVetoKeywordsStartsAndStops) {
    TExtHighlighter h(nullptr);
    h.Keywords()->AddExtKeyWord(u"no", kWhole, {}, 1, 0, 0, 0, -1, -1);
    h.Keywords()->AddExtKeyWord(u"yes", kWhole, {}, 1, 0, 0, 0, -1, -1);
    h.StartStopKeys()->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 2, 0, 0, 0, -1, -1, {});
    h.Keywords()->AddExtKeyWord(u"in", kWhole, {}, 3, 2, 0, 0, -1, -1);  // only inside "<"
    h.OnKeyword = [](TObject*, TKestoNavigator* a, TKestoNavigator* b, int32_t k, bool& Accept) {
        // The second navigator stands just behind the keyword, so the distance between the two is
        // the keyword's length.
        EXPECT_EQ(b->Pos() - a->Pos(), k == 0 ? 2 : k == 1 ? 3 : 2);
        if (k == 0) Accept = false;
    };
    int starts = 0;
    // No end is known yet when a section starts, so the second navigator is null here and a
    // handler must not use it.
    h.OnStart = [&](TObject*, TKestoNavigator* a, TKestoNavigator* b, int32_t, bool& Accept) {
        EXPECT_EQ(b, nullptr);
        // The first "<" is refused.
        Accept = a->ParOffset() != 0;
        ++starts;
    };
    // The stop navigator stands behind the key: the first ">" is at offset 16, which gives 17, and
    // the second gives 21. Refusing 17 makes the section cover offsets 10 to 20.
    h.OnStop = [](TObject*, TKestoNavigator*, TKestoNavigator* b, int32_t, bool& Accept) {
        // The first ">" is refused: the section runs to the second.
        Accept = b->ParOffset() != 17;
    };
    auto m = NewMemo(&h, u"<x no yes <a in > b > c");
    EXPECT_EQ(ContextString(*m), "......111.22233222222..");
    // Only a lower bound is checked, because parsing may ask about the same start more than once.
    EXPECT_GE(starts, 2);
    EXPECT_NO_THROW(m->CheckIntegrity());
    m->SetHighlighter(nullptr);
}

TEST(ExtEngine, AVetoedStopKeepsTheCodesInsideIt) {
    TExtHighlighter h(nullptr);
    h.StartStopKeys()->AddExStartStopKey(u"<", u"end", {woMatchCase}, {}, 2, 0, 0, 0, -1, -1, {});
    // Without woWholeWordsOnly this keyword also matches the first two letters of the stop key
    // "end", so the two compete for the same characters.
    h.Keywords()->AddExtKeyWord(u"en", {woMatchCase}, {}, 3, 2, 0, 0, -1, -1);
    int vetoes = 0;
    h.OnStop = [&](TObject*, TKestoNavigator*, TKestoNavigator*, int32_t, bool& Accept) {
        Accept = false;
        ++vetoes;
    };
    // As each stop is refused, the section runs to the end of the text. The en at offset 5 keeps
    // context 3 and the d behind it falls back to the section's 2.
    auto m = NewMemo(&h, u"< en end");
    EXPECT_EQ(ContextString(*m), "22332332");
    // Typing inside the section parses it again: the refused stop key keeps its keyword.
    m->SetSelStart(1);
    m->SetSelText(u"x");
    ParseAll(*m);
    EXPECT_EQ(ContextString(*m), "222332332");
    m->SetHighlighter(nullptr);
}

TEST(ExtEngine, HandlerExceptionsStayInsideParsingAndAreReportedOnce) {
    TExtHighlighter h(nullptr);
    h.Keywords()->AddExtKeyWord(u"kw", kWhole, {}, 1, 0, 0, 0, -1, -1);
    h.StartStopKeys()->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 2, 0, 0, 0, -1, -1, {});
    // One handler throws the library's own exception and the other a standard one, since both
    // kinds have to be caught and their messages passed on.
    h.OnKeyword = [](TObject*, TKestoNavigator*, TKestoNavigator*, int32_t, bool&) {
        throw Exception(String(u"handler failed"));
    };
    h.OnStart = [](TObject*, TKestoNavigator*, TKestoNavigator*, int32_t, bool&) {
        throw std::runtime_error("bad");
    };
    std::vector<String> reports;
    // Three keywords and one section start make at least four failing calls, so the limit of three
    // reports below cannot be met by reporting each call.
    h.OnHandlerError = [&](TObject*, const String& Msg) { reports.push_back(Msg); };
    // Declared outside the assertion because the macro runs its statement in a block of its own,
    // and the control is needed after it.
    std::unique_ptr<TKestoMemo> m;
    ASSERT_NO_THROW(m = NewMemo(&h, u"kw kw kw <a>"));
    // A failing handler counts as accepting.
    EXPECT_EQ(ContextString(*m), "11.11.11.222");
    ASSERT_FALSE(reports.empty());
    for (const String& r : reports)
        EXPECT_TRUE(r == u"handler failed" || r == u"bad") << StringToUtf8(r);
    // One report per operation, not one per occurrence.
    EXPECT_LE(reports.size(), 3u);
    EXPECT_NO_THROW(m->CheckIntegrity());
    m->SetHighlighter(nullptr);
}

TEST(ExtEngine, InactiveHighlighterStillPassesToItsSubHighlighter) {
    TExtHighlighter a(nullptr), b(nullptr);
    a.Keywords()->AddExtKeyWord(u"aa", kWhole, {}, 1, 0, 0, 0, -1, -1);
    a.StartStopKeys()->AddExStartStopKey(u"<", u">", {woMatchCase}, {}, 2, 0, 0, 0, -1, -1, {});
    b.Keywords()->AddExtKeyWord(u"bb", kWhole, {}, 3, 0, 0, 0, -1, -1);
    b.StartStopKeys()->AddExStartStopKey(u"[", u"]", {woMatchCase}, {}, 4, 0, 0, 0, -1, -1, {});
    a.SetSubHighlighter(&b);
    auto m = NewMemo(&a, u"aa bb <bb> [aa] bb");
    // The sub-highlighter gets exactly the text outside the owner's sections.
    EXPECT_EQ(ContextString(*m), "11.33.2222.4444.33");
    // Switching a off takes away its keyword and its section but not its place in the chain. "aa"
    // and "<bb>" become plain, while b still marks the other two bb and the section "[aa]".
    a.SetActive(false);
    m->ReApplyKeywords();
    ParseAll(*m);
    EXPECT_EQ(ContextString(*m), "...33......4444.33");
    m->SetHighlighter(nullptr);
}

TEST(ExtEngine, SeparatorsKeepLettersBeyondLatin1AsWordCharacters) {
    TExtHighlighter h(nullptr);
    // The delimiter table is indexed by characters up to 255, so the two letters beyond it are
    // dropped from the string. Entry 255 must stay false, which shows that U+0100 was not squeezed
    // into the last place.
    h.SetSeparators(u" ,\u0100\u0416");
    EXPECT_EQ(h.Separators(), u" ,");
    EXPECT_FALSE(h.Delimiters()[255]);
    h.Keywords()->AddExtKeyWord(u"ab", kWhole, {}, 1, 0, 0, 0, -1, -1);
    // The letter U+0436 joins the ab next to it into a longer word, so only the ab standing alone
    // at offset 4 is marked.
    auto m = NewMemo(&h, u"ab\u0436 ab \u0436ab");
    EXPECT_EQ(ContextString(*m), "....11....");
    m->SetHighlighter(nullptr);
}

// An empty keyword would match at any offset without moving forward. It is passed over, and the
// entry after it still works with its own context.
TEST(ExtEngine, EmptyKeywordsAreSkipped) {
    TExtHighlighter h(nullptr);
    h.Keywords()->AddExtKeyWord(u"", {woMatchCase}, {}, 1, 0, 0, 0, -1, -1);
    h.Keywords()->AddExtKeyWord(u"x", {woMatchCase}, {}, 2, 0, 0, 0, -1, -1);
    auto m = NewMemo(&h, u"a x b");
    EXPECT_EQ(ContextString(*m), "..2..");
    m->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto::hilittest

#include "platform/rtl/Streams.h"

namespace kesto::hilittest {
namespace {

TEST(ExtEngine, AStreamedHighlighterReadsBackEqual) {
    TExtHighlighter a(nullptr);
    a.SetName(u"Ext1");
    // Context 70000 here and priority 40000 below do not fit in a signed 16-bit number, so a
    // narrower field in the stream would show up as a changed value.
    a.Keywords()->AddExtKeyWord(u"key", {woMatchCase, woFirstNonBlank}, {kfsBold}, 70000, 5, 32767,
                                2, 0xAA, 0xBB);
    a.StartStopKeys()->AddExStartStopKey(u"<", u"", {}, {kfsItalic}, 3, 6, 40000, 1, -1, 0xCC,
                                         {ssoDelStop, ssoCollapsible});
    a.SetSeparators(u" ;<>");
    a.SetActive(false);
    TMemoryStream s;
    s.WriteComponent(&a);
    // Writing leaves the position at the end, so it must go back to the start before anything can
    // be read.
    s.SetPosition(0);
    TExtHighlighter b(nullptr);
    s.ReadComponent(&b);
    ASSERT_EQ(b.Keywords()->GetCount(), 1);
    EXPECT_EQ(b.Keywords()->getKeyInfo(0), a.Keywords()->getKeyInfo(0));
    EXPECT_EQ(b.Keywords()->getScope(0), 5);
    EXPECT_EQ(b.Keywords()->getPriority(0), 32767);
    ASSERT_EQ(b.StartStopKeys()->Count(), 1);
    EXPECT_EQ(b.StartStopKeys()->Items(0)->ssOptions, (TssOptions{ssoDelStop, ssoCollapsible}));
    EXPECT_EQ(b.StartStopKeys()->getScope(0), 6);
    EXPECT_EQ(b.StartStopKeys()->getPriority(0), 40000);
    EXPECT_EQ(b.Separators(), a.Separators());
    // A new highlighter is active, so false can only have come from the stream.
    EXPECT_FALSE(b.Active());
}

}  // namespace
}  // namespace kesto::hilittest
