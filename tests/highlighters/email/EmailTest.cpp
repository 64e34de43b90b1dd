// The e-mail highlighter: quote levels and prefixes, the handler that may change them,
// the exemption from wrapping and the own lists outside quotes.
#include "highlighters/EMailHilit.h"
#include "platform/controls/Messages.h"
#include "tests/highlighters/HilitFixture.h"

namespace kesto {
namespace {

using namespace hilittest;

// Context at every offset of a paragraph as numbers ("-" for none).
std::vector<int32_t> Ctx(TKestoMemo& M, int32_t Par) { return Contexts(M, Par); }

struct Quote {
    int32_t Context;  // 0: no quote
    int32_t Prefix;
};

// What a paragraph shows: the context of its first character after the prefix, and the
// prefix length (the quote record's start key length).
Quote QuoteOf(TKestoMemo& M, int32_t Par) {
    for (const DynInfoRec& r : GetDynArray(*M.IParList()->getParPointers(Par)))
        if (r.DynOffset == 0 && DynToLevel(r) >= 0 && r.Context >= 4096 && r.Context < 4101)
            return {r.Context, r.StartKlen};
    return {0, 0};
}

TEST(EmailHighlighter, QuoteLevelsAndPrefixes) {
    struct Case {
        const char16_t* Text;
        int32_t Context, Prefix;
    } cases[] = {
        {u"> > hello", 4097, 4}, {u">>hello", 4097, 2},    {u"> hi", 4096, 2},
        {u"|quoted", 4096, 1},   {u">>>>>>deep", 4100, 6}, {u" > not", 0, 0},
        {u"plain", 0, 0},        {u">", 4096, 1},          {u"> | >x", 4098, 5},
    };
    TEmailHighlighter h(nullptr);
    for (const Case& c : cases) {
        auto m = NewMemo(&h, c.Text);
        const Quote q = QuoteOf(*m, 0);
        EXPECT_EQ(q.Context, c.Context) << StringToUtf8(c.Text);
        EXPECT_EQ(q.Prefix, c.Prefix) << StringToUtf8(c.Text);
        // The whole paragraph carries the quote's context.
        if (c.Context) {
            for (int32_t x : Ctx(*m, 0)) EXPECT_EQ(x, c.Context) << StringToUtf8(c.Text);
        }
        m->SetHighlighter(nullptr);
    }
}

TEST(EmailHighlighter, EachParagraphIsExaminedAfresh) {
    TEmailHighlighter h(nullptr);
    auto m = NewMemo(&h, u"> a\nb\n>> c\nd");
    EXPECT_EQ(QuoteOf(*m, 0).Context, 4096);
    EXPECT_EQ(ContextString(*m, 1), ".");
    EXPECT_EQ(QuoteOf(*m, 2).Context, 4097);
    EXPECT_EQ(ContextString(*m, 3), ".");
    const DynInfoRec r = Attributes(*m, 2)[3];
    EXPECT_EQ(r.Foregnd, 255);
    m->SetHighlighter(nullptr);
}

TEST(EmailHighlighter, HandlerLengthIsKeptInsideTheParagraph) {
    TEmailHighlighter h(nullptr);
    h.OnGetQuoteLevel = [](TObject*, PCChar Text, int32_t& Level, int32_t& KeyLen) {
        if (Text[0] == u'#') {
            Level = 2;
            KeyLen = 100000;  // beyond the paragraph
        } else if (Text[0] == u'-') {
            Level = 0;
            KeyLen = -5;
        } else if (Text[0] == u'>') {
            Level = -1;
        }
    };
    auto m = NewMemo(&h, u"# header\n> suppressed\n-x\nplain");
    EXPECT_EQ(QuoteOf(*m, 0).Context, 4098);
    EXPECT_EQ(QuoteOf(*m, 0).Prefix, 8);
    EXPECT_EQ(QuoteOf(*m, 1).Context, 0);
    EXPECT_EQ(QuoteOf(*m, 2).Context, 4096);
    EXPECT_EQ(QuoteOf(*m, 2).Prefix, 0);
    EXPECT_EQ(QuoteOf(*m, 3).Context, 0);
    m->CheckIntegrity();
    m->SetHighlighter(nullptr);
}

TEST(EmailHighlighter, UnwrapQuotedText) {
    TEmailHighlighter h(nullptr);
    h.setUnwrapQuotedText(true);
    auto m = NewMemo(&h, u"> quoted\nplain");
    EXPECT_FALSE(m->getParWrapable(0));
    EXPECT_TRUE(m->getParWrapable(1));
    m->SetSelStart(0);
    m->Perform(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(m->getParWrapable(0));
    EXPECT_EQ(QuoteOf(*m, 0).Context, 0);
    m->SetHighlighter(nullptr);
}

TEST(EmailHighlighter, OwnListsOutsideQuotesAndChangedQuoteChars) {
    TEmailHighlighter h(nullptr);
    h.Keywords()->AddExtKeyWord(u"Subject", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 7, 0, 0, 0, -1, -1);
    {
        TExtHighlighter e(nullptr);
        e.Keywords()->AddExtKeyWord(u"Subject", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 7, 0, 0, 0, -1, -1);
        auto m0 = NewMemo(&e, u"Subject x!");
        EXPECT_EQ(ContextString(*m0, 0), "7777777...");
        m0->SetHighlighter(nullptr);
    }
    auto m = NewMemo(&h, u"Subject x!\n> Subject");
    EXPECT_EQ(ContextString(*m, 0), "7777777...");
    EXPECT_EQ(QuoteOf(*m, 1).Context, 4096);
    h.setQuoteChars(u"%");
    // Not parsed again on its own; the new characters count where text is parsed next.
    EXPECT_EQ(QuoteOf(*m, 1).Context, 4096);
    m->SetText(u"% a\n> b");
    ParseAll(*m);
    EXPECT_EQ(QuoteOf(*m, 0).Context, 4096);
    EXPECT_EQ(QuoteOf(*m, 1).Context, 0);
    m->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto
