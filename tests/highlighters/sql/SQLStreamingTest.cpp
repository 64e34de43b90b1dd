// The SQL highlighter's styles: differential restyling, Loaded, and its form stream with
// individually styled keywords; hostile streams are read without harm.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/SQLHilit.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

namespace kesto::hilittest {
namespace {

TEST(SQLHighlighterStyles, ChangingTheKeywordStyleKeepsIndividualAttributes) {
    TSQLHighlighter h(nullptr);
    TExtKeywordList* k = h.Keywords();
    // The entry's place in the table, confirmed by name in the next line, so a shifted table stops
    // the test instead of styling another word.
    const int ifIndex = 82;
    ASSERT_EQ(k->getKeywords(ifIndex), u"IF");
    k->KeyInfoLen(ifIndex)->BasicPart.Style.Include(kfsUnderline);
    k->KeyInfoLen(ifIndex)->BasicPart.Foregnd = 0x123456;
    // Only the difference from the old style is applied: bold goes and italic comes, while the
    // underline given to one entry stays. Copying the whole style would wipe it out.
    h.SQLKeywords()->SetStyle({fsItalic});
    // Stops at the 212 words; the operators after them take their style from Operators().
    for (int i = 0; i < 212; ++i) {
        const TKeywordInfo b = k->getKeyInfo(i);
        EXPECT_FALSE(b.Style.Contains(kfsBold)) << i;
        EXPECT_TRUE(b.Style.Contains(kfsItalic)) << i;
        EXPECT_EQ(b.Style.Contains(kfsUnderline), i == ifIndex) << i;
    }
    // A colour change reaches every keyword, the individual one included.
    h.SQLKeywords()->SetForeground(0x00FF00);
    EXPECT_EQ(k->getKeyInfo(ifIndex).Foregnd, 0x00FF00);
    EXPECT_EQ(k->getKeyInfo(0).Foregnd, 0x00FF00);
}

TEST(SQLHighlighterStyles, TokenClassStylesReachTheirSections) {
    TSQLHighlighter h(nullptr);
    h.Strings()->SetForeground(0x0000AA);
    h.Comments()->SetStyle({fsBold, fsUnderline});
    h.Comments()->SetAltFont(true);
    h.Numbers()->SetForeground(0x00AA00);
    h.Operators()->SetStyle({fsUnderline});
    h.Operators()->SetAltFont(true);  // the operators take no alternate font
    h.Operators()->SetForeground(0x0A0B0C);
    auto m = NewMemo(&h, u"\"s\" 'c' 7 + -- x");
    // The tokens start at 0, 4, 8, 10 and 12, in the order string, string, number, operator,
    // comment.
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[0].Foregnd, 0x0000AA);
    EXPECT_EQ(a[4].Foregnd, 0x0000AA);
    EXPECT_EQ(a[8].Foregnd, 0x00AA00);
    EXPECT_EQ(a[10].Foregnd, 0x0A0B0C);
    // Underline alone: the alternate font would add 32.
    EXPECT_EQ(a[10].DynStyle & 0x3F, 4);
    // Bold, underline and the alternate font together, 37.
    EXPECT_EQ(a[12].DynStyle & 0x3F, 1 | 4 | 32);
    // All three pairs are restyled, including the "#" pair, although sharp comments are not
    // switched on here.
    for (int32_t pair : {sqlBlockComment, sqlSharpComment, sqlDashComment})
        EXPECT_EQ(h.StartStopKeys()->Items(pair)->Attributes.Style,
                  (TKestoFontStyles{kfsBold, kfsUnderline, kfsAltFont}));
}

std::unique_ptr<TSQLHighlighter> Configured() {
    auto h = std::make_unique<TSQLHighlighter>(nullptr);
    h->SetName(u"SQL1");
    h->SQLKeywords()->SetStyle({fsBold, fsUnderline});
    h->SQLKeywords()->SetForeground(0x112233);
    h->Comments()->SetForeground(0x445566);
    h->Numbers()->SetAltFont(true);
    h->SetUseSharpAsComment(true);
    TExtKeywordList* k = h->Keywords();
    // Two words inside the table, the last word at 211, and an operator at 215.
    for (int i : {3, 50, 211, 215}) {
        TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
        b.Style = {kfsItalic};
        // Each entry gets a background of its own, 0x010002 for entry 3, so attributes read back
        // into the wrong entry would not compare equal.
        b.Backgnd = 0x00FFFF + i;
        b.Cursor = TCursor(-i);
    }
    return h;
}

TEST(SQLHighlighterStreaming, AWrittenHighlighterReadsBackEqual) {
    RegisterSQLHighlighter();
    auto a = Configured();
    TMemoryStream s;
    s.WriteComponent(a.get());
    s.SetPosition(0);
    TSQLHighlighter b(nullptr);
    s.ReadComponent(&b);
    for (int i = 0; i < 212; ++i) {
        EXPECT_EQ(b.Keywords()->getKeyInfo(i), a->Keywords()->getKeyInfo(i)) << i;
    }
    EXPECT_EQ(b.SQLKeywords()->Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(b.Comments()->Foreground(), 0x445566);
    // Reading the colour into Comments() is not enough; it must also reach the pair that draws the
    // comments.
    EXPECT_EQ(b.StartStopKeys()->Items(sqlBlockComment)->Attributes.Foregnd, 0x445566);
    EXPECT_TRUE(b.NumberHighlighter()->AltFont());
    EXPECT_TRUE(b.UseSharpAsComment());
    // The same highlighter: the same attributes over the same text.
    const String text = u"select x, 10 from t /* c */ where y = 'a'; -- e\r\n# sharp\r\n(1+2)";
    auto ma = NewMemo(a.get(), text);
    auto mb = NewMemo(&b, text);
    EXPECT_EQ(DiffShown(*ma, *mb), "");
}

// Writes "ModFormats" of its own making in place of the highlighter's.
class THostileWriter : public TSQLHighlighter {
public:
    explicit THostileWriter(std::vector<int64_t> Values) : TSQLHighlighter(nullptr), fValues(std::move(Values)) {}
    // Calls the base class's version and passes over TSQLHighlighter's, so that the list below is
    // the only "ModFormats" written. There is no read handler because this class only writes, and
    // the final true makes the property go out in any case.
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

TEST(SQLHighlighterStreaming, EntriesOutsideTheTableAreReadAndIgnored) {
    // Each row is one entry of seven numbers: the index first, the context number fourth and the
    // text colour last. The good entry follows the three bad ones, so a reader that dropped a bad
    // entry without consuming all seven numbers would be out of step when it got there.
    THostileWriter w({-1,         3, 64,         7,  0,      1,  2,             // a negative index
                      220,        3, 64,         7,  0,      1,  2,             // one past the end
                      2147483647, 3, 64,         7,  0,      1,  2,             // far beyond
                      5,          3, 0x7FFFFFFF, 42, 0x7FFF, -1, 0x00ABCDEF});  // a good one with wild values
    TMemoryStream s;
    s.WriteComponent(&w);
    s.SetPosition(0);
    // The untouched highlighter supplies the expected attributes for every word but number 5.
    TSQLHighlighter fresh(nullptr);
    TSQLHighlighter b(nullptr);
    ASSERT_NO_THROW(s.ReadComponent(&b));
    for (int i = 0; i < 212; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(b.Keywords()->getKeyInfo(i), fresh.Keywords()->getKeyInfo(i)) << i;
    }
    const TKeywordInfo k5 = b.Keywords()->getKeyInfo(5);
    EXPECT_EQ(k5.ContextNumber, 42);
    EXPECT_EQ(k5.Foregnd, 0x00ABCDEF);
    // Laying keywords and checking the memo shows that the wild values kept in entry 5 do not
    // upset the control.
    auto m = NewMemo(&b, u"select 1 from t;");
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(SQLHighlighterStreaming, DamagedStreamsNeverCrash) {
    RegisterSQLHighlighter();
    auto a = Configured();
    // The text holds every class and both line comment forms, so whatever attributes a damaged
    // stream leaves behind are put to use.
    EXPECT_GT(ReadDamagedStreams<TSQLHighlighter>(a.get(), u"select $1F -- c\r\n# x\r\n\"s\" 'c' /* */ (+)", 7), 0);
}

}  // namespace
}  // namespace kesto::hilittest

namespace kesto::hilittest {
namespace {

TEST(SQLHighlighterStyles, WhileDesigningAStyleChangeOfAllKeywordsIsConfirmed) {
    std::vector<String> asked;
    bool answer = false;
    // The handler reads answer by reference, so changing that variable later changes the reply
    // without installing a new handler.
    sqlhilit::ConfirmFunc = [&](const String& Message) {
        asked.push_back(Message);
        return answer;
    };
    TSQLHighlighter h(nullptr);
    h.SetDesigning(true);
    h.SQLKeywords()->SetStyle({fsItalic});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u"Are you sure you want to change the style of all your keywords?");
    // "No": the style goes back and no keyword changes.
    EXPECT_EQ(h.SQLKeywords()->Style(), TFontStyles{fsBold});
    EXPECT_TRUE(h.Keywords()->getKeyInfo(2).Style.Contains(kfsBold));
    answer = true;
    // A colour change asks its own question. With the answer now yes, the colour reaches the
    // keywords.
    h.SQLKeywords()->SetForeground(0x0000FF);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], u"Are you sure you want to change the color of all your keywords?");
    EXPECT_EQ(h.Keywords()->getKeyInfo(2).Foregnd, 0x0000FF);
    // The handler refers to local variables, so it must be removed before they go out of scope.
    sqlhilit::ConfirmFunc = nullptr;
    // At run time nothing is asked.
    TSQLHighlighter r(nullptr);
    r.SQLKeywords()->SetStyle({fsItalic});
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace kesto::hilittest
