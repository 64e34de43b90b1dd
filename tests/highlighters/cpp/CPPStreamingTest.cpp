// The C++ highlighter's styles: differential restyling, Loaded, and its form stream with
// individually styled keywords; hostile streams are read without harm.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/CPPHilit.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

namespace kesto::hilittest {
namespace {

// Tests how styles set on the highlighter's properties reach its keyword table and sections, and
// how they survive a stream. Configured builds a highlighter with settings for whole token classes
// and for single keywords; the stream tests write to memory, rewind and read into a new
// highlighter. THostileWriter puts chosen numbers into the stream in place of the keyword entries.
// The last test covers the questions asked while designing.
TEST(CPPHighlighterStyles, ChangingTheKeywordStyleKeepsIndividualAttributes) {
    TCPPHighlighter h(nullptr);
    TExtKeywordList* k = h.Keywords();
    const int ifIndex = 45;
    // Ties 45 to its word, so a reordered table stops the test here instead of styling another
    // keyword.
    ASSERT_EQ(k->getKeywords(ifIndex), u"if");
    k->KeyInfoLen(ifIndex)->BasicPart.Style.Include(kfsUnderline);
    k->KeyInfoLen(ifIndex)->BasicPart.Foregnd = 0x123456;
    // The style is applied as a difference from the old one: bold goes and italic comes, so the
    // entry holding bold and underline ends with italic and underline.
    h.CPPKeywords()->SetStyle({fsItalic});
    for (int i = 0; i < 97; ++i) {
        const TKeywordInfo b = k->getKeyInfo(i);
        EXPECT_FALSE(b.Style.Contains(kfsBold)) << i;
        EXPECT_TRUE(b.Style.Contains(kfsItalic)) << i;
        EXPECT_EQ(b.Style.Contains(kfsUnderline), i == ifIndex) << i;
    }
    // A colour change reaches every keyword, the individual one included.
    h.CPPKeywords()->SetForeground(0x00FF00);
    EXPECT_EQ(k->getKeyInfo(ifIndex).Foregnd, 0x00FF00);
    EXPECT_EQ(k->getKeyInfo(0).Foregnd, 0x00FF00);
}

TEST(CPPHighlighterStyles, TokenClassStylesReachTheirSections) {
    TCPPHighlighter h(nullptr);
    h.Strings()->SetForeground(0x0000AA);
    h.Directives()->SetStyle({fsBold, fsUnderline});
    h.Numbers()->SetForeground(0x00AA00);
    auto m = NewMemo(&h, u"\"s\" 'c' 7");
    // Offset 0 is the string, 4 the character literal and 8 the number.
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[0].Foregnd, 0x0000AA);
    EXPECT_EQ(a[4].Foregnd, 0x0000AA);  // character literals are styled as strings
    EXPECT_EQ(a[8].Foregnd, 0x00AA00);
    EXPECT_EQ(h.StartStopKeys()->Items(cppDirective)->Attributes.Style,
              (TKestoFontStyles{kfsBold, kfsUnderline}));
}

std::unique_ptr<TCPPHighlighter> Configured() {
    auto h = std::make_unique<TCPPHighlighter>(nullptr);
    h->SetName(u"CPP1");
    h->CPPKeywords()->SetStyle({fsBold, fsUnderline});
    h->CPPKeywords()->SetForeground(0x112233);
    h->CommentMultiLine()->SetForeground(0x445566);
    h->Numbers()->SetAltFont(true);
    TExtKeywordList* k = h->Keywords();
    for (int i : {3, 50, 96}) {
        // The class-wide style is set before these, because setting it later would add and remove
        // styles on the three entries too. Values differ by index, such as a background of
        // 0x010002 for 3 and 0x010031 for 50, so that entries mixed up in reading would show.
        TKeywordInfo& b = k->KeyInfoLen(i)->BasicPart;
        b.Style = {kfsItalic};
        b.Backgnd = 0x00FFFF + i;
        b.Cursor = TCursor(-i);
    }
    return h;
}

TEST(CPPHighlighterStreaming, AWrittenHighlighterReadsBackEqual) {
    RegisterCPPHighlighter();
    auto a = Configured();
    TMemoryStream s;
    s.WriteComponent(a.get());
    s.SetPosition(0);
    TCPPHighlighter b(nullptr);
    s.ReadComponent(&b);
    for (int i = 0; i < 97; ++i) {
        EXPECT_EQ(b.Keywords()->getKeyInfo(i), a->Keywords()->getKeyInfo(i)) << i;
    }
    EXPECT_EQ(b.CPPKeywords()->Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(b.CommentMultiLine()->Foreground(), 0x445566);
    // The colour must have reached the section's attributes as well as the property.
    EXPECT_EQ(b.StartStopKeys()->Items(cppBlockComment)->Attributes.Foregnd, 0x445566);
    EXPECT_TRUE(b.NumberHighlighter()->AltFont());
    // The same highlighter: the same attributes over the same text.
    const String text = u"int x = 10; /* c */ char y = 'a'; // e\r\n  #define Z 3";
    auto ma = NewMemo(a.get(), text);
    auto mb = NewMemo(&b, text);
    EXPECT_EQ(DiffShown(*ma, *mb), "");
}

// Writes "ModFormats" of its own making in place of the highlighter's.
class THostileWriter : public TCPPHighlighter {
  public:
    explicit THostileWriter(std::vector<int64_t> Values)
        : TCPPHighlighter(nullptr), fValues(std::move(Values)) {}
    void DefineProperties(TFiler* Filer) override {
        // Goes to TCustomExtHighlighter directly, so that whatever TCPPHighlighter defines itself
        // is not written beside the list below.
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

TEST(CPPHighlighterStreaming, EntriesOutsideTheTableAreReadAndIgnored) {
    // Seven numbers make an entry, with the keyword index first. The table ends at 96, so 97 is
    // the first index beyond it. The entry for 5 comes last: it lands right just when the numbers
    // of the three ignored entries were read past.
    THostileWriter w(
        {-1,         3, 64,         7,  0,      1,  2,             // a negative index
         97,         3, 64,         7,  0,      1,  2,             // one past the end
         2147483647, 3, 64,         7,  0,      1,  2,             // far beyond
         5,          3, 0x7FFFFFFF, 42, 0x7FFF, -1, 0x00ABCDEF});  // a good one with wild values
    TMemoryStream s;
    s.WriteComponent(&w);
    s.SetPosition(0);
    TCPPHighlighter fresh(nullptr);
    TCPPHighlighter b(nullptr);
    ASSERT_NO_THROW(s.ReadComponent(&b));
    for (int i = 0; i < 97; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(b.Keywords()->getKeyInfo(i), fresh.Keywords()->getKeyInfo(i)) << i;
    }
    const TKeywordInfo k5 = b.Keywords()->getKeyInfo(5);
    // 42 and 0x00ABCDEF are the fourth and seventh numbers of the entry.
    EXPECT_EQ(k5.ContextNumber, 42);
    EXPECT_EQ(k5.Foregnd, 0x00ABCDEF);
    auto m = NewMemo(&b, u"case 1: break;");
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(CPPHighlighterStreaming, DamagedStreamsNeverCrash) {
    RegisterCPPHighlighter();
    auto a = Configured();
    // Some of the 300 damaged reads must be refused, which shows that the damage reached the
    // reader. The seed is fixed, so a run can be repeated.
    EXPECT_GT(ReadDamagedStreams<TCPPHighlighter>(a.get(), u"int x = 0x1F; // c\r\n#if 0\r\n\"s\" 'c' /* */", 7), 0);
}

}  // namespace
}  // namespace kesto::hilittest

namespace kesto::hilittest {
namespace {

TEST(CPPHighlighterStyles, WhileDesigningAStyleChangeOfAllKeywordsIsConfirmed) {
    std::vector<String> asked;
    bool answer = false;
    // Captures by reference, so setting answer later changes the reply, and asked collects the
    // questions in order.
    ConfirmFunc = [&](const String& Message) {
        asked.push_back(Message);
        return answer;
    };
    TCPPHighlighter h(nullptr);
    h.SetDesigning(true);
    h.CPPKeywords()->SetStyle({fsItalic});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u"Are you sure you want to change the style of all your keywords?");
    // "No": the style goes back and no keyword changes.
    EXPECT_EQ(h.CPPKeywords()->Style(), TFontStyles{fsBold});
    EXPECT_TRUE(h.Keywords()->getKeyInfo(2).Style.Contains(kfsBold));
    answer = true;
    h.CPPKeywords()->SetForeground(0x0000FF);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], u"Are you sure you want to change the color of all your keywords?");
    EXPECT_EQ(h.Keywords()->getKeyInfo(2).Foregnd, 0x0000FF);
    // The function refers to locals of this test and must not outlast them.
    ConfirmFunc = nullptr;
    // At run time nothing is asked.
    TCPPHighlighter r(nullptr);
    r.CPPKeywords()->SetStyle({fsItalic});
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace kesto::hilittest
