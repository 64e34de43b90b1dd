// The HTML highlighter's form stream: styles, keywords and XMLSyntax read back equal, and
// damaged streams are read without harm.
#include <gtest/gtest.h>

#include <random>

#include "../HilitFixture.h"
#include "highlighters/HtmlHighlight.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

namespace kesto::hilittest {
namespace {

// The settings cover a foreground, a background, a style, an alternate font, a keyword and
// XMLSyntax, and each colour has a value of its own, so a value that ends up in the wrong property
// shows in the checks.
std::unique_ptr<THtmlHighlighter> Configured() {
    auto h = std::make_unique<THtmlHighlighter>(nullptr);
    h->SetName(u"Html1");
    h->Bracket()->SetForeground(0x010203);
    h->HtmlKeyword()->SetStyle({fsItalic, fsUnderline});
    h->HtmlAttributeValue()->SetBackground(0x040506);
    h->SpecialChars()->SetAltFont(true);
    h->HtmlComment()->SetForeground(0x070809);
    h->Keywords()->AddKeyWord(u"TABLE", {}, {kfsUnderline}, 20, 0, 0x111111, 0x222222);
    h->SetXMLSyntax(true);
    return h;
}

const char16_t* const kSample = u"<table border=1><tr><td>&amp;</td></tr></table>\r\n<!-- c -->\r\n<% x %><?y?>";

TEST(HtmlHighlighterStreaming, AWrittenHighlighterReadsBackEqual) {
    RegisterHtmlHighlighter();
    auto a = Configured();
    TMemoryStream s;
    s.WriteComponent(a.get());
    // Writing leaves the position at the end of the stream, so reading has to start from 0 again.
    s.SetPosition(0);
    THtmlHighlighter b(nullptr);
    s.ReadComponent(&b);
    EXPECT_EQ(b.Bracket()->Foreground(), 0x010203);
    EXPECT_EQ(b.HtmlKeyword()->Style(), (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(b.HtmlAttributeValue()->Background(), 0x040506);
    EXPECT_TRUE(b.SpecialChars()->AltFont());
    EXPECT_TRUE(b.XMLSyntax());
    ASSERT_EQ(b.Keywords()->GetCount(), 1);
    EXPECT_EQ(b.Keywords()->getKeywords(0), u"TABLE");
    // One comparison of the whole entry covers context 20, the underline and both colours.
    EXPECT_EQ(b.Keywords()->getKeyInfo(0), a->Keywords()->getKeyInfo(0));
    auto ma = NewMemo(a.get(), kSample);
    auto mb = NewMemo(&b, kSample);
    EXPECT_EQ(DiffShown(*ma, *mb), "");
    // The changed styles are what the text shows.
    const auto r = Attributes(*mb, 0);
    // Character 0 is the "<" of the table tag and has the bracket colour; character 1 is the "t",
    // whose context 20 shows that the keyword added as TABLE also matches lower case text.
    EXPECT_EQ(r[0].Foregnd, 0x010203);
    EXPECT_EQ(r[1].Context, 20);
    // Paragraph 1 begins with "<!--", so its first character has the comment colour.
    EXPECT_EQ(Attributes(*mb, 1)[0].Foregnd, 0x070809);
}

TEST(HtmlHighlighterStreaming, DamagedStreamsNeverCrash) {
    RegisterHtmlHighlighter();
    auto a = Configured();
    EXPECT_GT(ReadDamagedStreams<THtmlHighlighter>(a.get(), kSample, 11), 0);
}

}  // namespace
}  // namespace kesto::hilittest
