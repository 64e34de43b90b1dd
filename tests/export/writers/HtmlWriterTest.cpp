// The HTML writer: the document frame, balanced tags for styles and colours, entities,
// links, and the clipboard's HTML form.
#include "tests/export/writers/WriterFixture.h"

namespace kesto::exporttest {
namespace {

// The memo is declared before the writer, so it is destroyed after it, and the plain pointer
// handed to SetKestoMemo stays valid for the writer's whole life. Keep that order when adding
// members.
struct THtml {
    std::unique_ptr<TKestoMemo> Memo;
    TKestoToHTML W{nullptr};
    explicit THtml(const String& Text, const String& Font = u"Arial") : Memo(ExampleMemo(Text, Font)) {
        W.SetKestoMemo(Memo.get());
    }
    String Text() { return W.Text(); }
};

TEST(HtmlWriter, WritesTheDocumentedExampleWithItsEncodingDeclared) {
    // The text ends with a line break, so it holds a second, empty paragraph. That paragraph is
    // where the lone <BR> line before </DIV> comes from.
    THtml h(Bold + u"Hi" + Bold + u" & bye\r\n");
    EXPECT_EQ(h.Text(),
              u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
              u"<HTML>\r\n"
              u"<HEAD>\r\n"
              u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
              u"<TITLE>KestoToHtml view</TITLE>\r\n"
              u"</HEAD>\r\n"
              u"<BODY BGCOLOR=#FFFFFF TEXT=#000000>\r\n"
              u"<BASEFONT   FACE=\"Arial\" STYLE=\"color: #000000; font-size: 10pt\">\r\n"
              u"<DIV ALIGN=LEFT>\r\n"
              u"<B>Hi</B> &amp; bye<BR>\r\n"
              u"<BR>\r\n"
              u"\r\n"
              u"</DIV>\r\n"
              u"</BODY>\r\n"
              u"</HTML>\r\n");
}

TEST(HtmlWriter, ASelectionHasNoDocumentFrameButItsBody) {
    THtml h(u"one two");
    // Positions count from zero: "one " fills 0 to 3, so start 4 and length 3 select exactly
    // "two". The line break searched for in front of "two" shows that nothing of "one " was
    // written on that line.
    h.Memo->SetSelStart(4);
    h.Memo->SetSelLength(3);
    String s = h.W.Selection();
    EXPECT_EQ(s.find(u"<HTML>"), String::npos);
    EXPECT_EQ(s.find(u"DOCTYPE"), String::npos);
    EXPECT_EQ(s.find(u"</BODY>"), String::npos);
    EXPECT_NE(s.find(u"<BODY BGCOLOR=#FFFFFF TEXT=#000000>\r\n"), String::npos);
    EXPECT_NE(s.find(u"\r\ntwo<BR>\r\n"), String::npos) << StringToUtf8(s);
}

struct TTextCase {
    String Text;
    String Line;  // the paragraph's line
};

TEST(HtmlWriter, SpacesTabsAndMarkupCharactersBecomeEntities) {
    // In a run of spaces the last one stays a plain space and those before it become &nbsp;, so
    // three spaces give two entities and one space. A tab gives as many entities as the tab stop
    // is wide, eight here, although "a" already stands in the first column. The ampersand of text
    // that looks like an entity is escaped again, quotes stay as they are in running text, and the
    // bell character is dropped. Its literal is split because the "e" of "end" would otherwise be
    // read as another hex digit of \x07.
    const TTextCase Cases[] = {
        {u"a b", u"a b<BR>"},
        {u"a  b", u"a&nbsp; b<BR>"},
        {u"a   b", u"a&nbsp;&nbsp; b<BR>"},
        {u"a\tb", u"a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b<BR>"},
        {u"<a href=\"x\">&amp;</a>", u"&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;<BR>"},
        {u"bell\x07" u"end", u"bellend<BR>"},
    };
    for (const TTextCase& c : Cases) {
        THtml h(c.Text);
        h.Memo->SetTabStops(8);
        // The line breaks on both sides make this a match of the whole line, so an extra character
        // at either end fails the case.
        EXPECT_NE(h.Text().find(u"\r\n" + c.Line + u"\r\n"), String::npos) << StringToUtf8(c.Text);
    }
}

TEST(HtmlWriter, TagsNestAndCloseInTheOrderTheyOpened) {
    // Italic opens first, bold inside it; closing both must close bold first.
    THtml h(Italic + u"a" + Bold + u"b" + Italic + Bold + u"c");
    // The text switches italic off before bold, but with no character in between. The writer
    // therefore closes both at one point, innermost first, and "c" follows with no tag open.
    EXPECT_NE(h.Text().find(u"<I>a<B>b</B></I>c<BR>"), String::npos) << StringToUtf8(h.Text());
}

TEST(HtmlWriter, DynamicColoursOpenFontTagsInsideStaticStyles) {
    THtml h(u"one two three");
    // The end of a range is exclusive: 4 to 7 covers "two", and the space at 7 stays outside,
    // between the two tagged runs. The background is passed before the text colour, so the next
    // call means black on yellow. That run reaches the end of the text, which is why its tags
    // close only after the <BR> line.
    h.Memo->SetDynStyle(4, 7, {kfsBold}, false, 0, 0, clNone, clBlack, false);
    h.Memo->SetDynStyle(8, 13, {kfsBold}, false, 0, 0, clYellow, clBlack, false);
    String s = h.Text();
    // Black counts as a colour; a change of background alone reopens the colour tag.
    EXPECT_NE(s.find(u"one <B><FONT STYLE=\"color: #000000\">two</FONT></B> "
                     u"<B><FONT STYLE=\"color: #000000; background-color: #FFFF00\">three<BR>\r\n</FONT></B>\r\n</DIV>"),
              String::npos)
        << StringToUtf8(s);
}

TEST(HtmlWriter, ADynamicAttributeReplacesTheStaticStyle) {
    // Static bold under a keyword that is not bold is not bold, as on screen.
    THtml h(Bold + u"ab cd ef" + Bold);
    // The style character at the front takes up position 0, so "cd" lies at 4 and 5, not at 3 and
    // 4.
    h.Memo->SetDynStyle(4, 6, {kfsItalic}, false, 0, 0, clNone, clNone, false);
    // Bold has to close before "cd" and open again after it, because the attribute's style set
    // stands in place of the static one and is not added to it. With clNone for both colours no
    // FONT tag appears.
    EXPECT_NE(h.Text().find(u"<B>ab </B><I>cd</I><B> ef</B><BR>"), String::npos) << StringToUtf8(h.Text());
}

TEST(HtmlWriter, AlternateFontAndHighlight) {
    // Characters 3 and 4 work as switches like bold and italic: the first one turns the style on,
    // the next one off. The alternate run carries face and size, the highlighted run just its two
    // colours.
    THtml h(String(1, Char(4)) + u"alt" + String(1, Char(4)) + Hilite + u"hi" + Hilite);
    EXPECT_NE(h.Text().find(u"<FONT FACE=\"Arial\" STYLE=\"font-size: 12pt\">alt</FONT>"
                            u"<FONT STYLE=\"color: #FF0000; background-color: #FFFF00\">hi</FONT><BR>"),
              String::npos)
        << StringToUtf8(h.Text());
}

// Expected is compared only when Tags is true. With Tags false the case checks just that no anchor
// was opened.
struct TUrlCase {
    String Text;
    int32_t Kind;  // context offset above the URL range's start
    bool Tags;
    String Expected;
};

TEST(HtmlWriter, UrlsBecomeLinksOnlyToSafeSchemes) {
    const TUrlCase Cases[] = {
        {u"see www.example.org now", 1, true, u"see <A href=\"http://www.example.org\">www.example.org</A> now"},
        {u"see www.example.org now", 1, false, u"see www.example.org now"},
        {u"see me@example.org now", 3, true, u"see <A href=\"mailto:me@example.org\">me@example.org</A> now"},
        {u"see https://a.b/?x=1&y=\"2\" now", 0, true,
         u"see <A href=\"https://a.b/?x=1&amp;y=&quot;2&quot;\">https://a.b/?x=1&amp;y=&quot;2&quot;</A> now"},
        {u"see javascript:alert(1)< now", 0, true, u"see javascript:alert(1)&lt; now"},
        {u"see gopher.example now", 9, true, u"see gopher.example now"},
    };
    for (const TUrlCase& c : Cases) {
        THtml h(c.Text);
        h.W.SetUrlsAsATags(c.Tags);
        int32_t Stop = int32_t(c.Text.size()) - 4;
        h.Memo->SetDynStyle(4, Stop, {kfsUnderline}, false, UrlContextLow + c.Kind, 0, clNone, clBlue, false);
        String s = h.Text();
        if (c.Tags) {
            EXPECT_NE(s.find(u"\r\n" + c.Expected + u"<BR>"), String::npos) << StringToUtf8(s);
        } else {
            EXPECT_EQ(s.find(u"<A "), String::npos);
        }
    }
}

TEST(HtmlWriter, ALinkIsCutAtTheEndOfTheSelection) {
    THtml h(u"go www.example.org");
    h.Memo->SetDynStyle(3, 18, {}, false, UrlContextLow + 1, 0, clNone, clNone, false);
    h.Memo->SetSelStart(0);
    h.Memo->SetSelLength(10);
    EXPECT_NE(h.W.Selection().find(u"go <A href=\"http://www.exa\">www.exa</A><BR>"), String::npos)
        << StringToUtf8(h.W.Selection());
}

TEST(HtmlWriter, FrameStringsAreEscaped) {
    THtml h(u"x", u"Fa\"ce<b>");
    h.W.SetTitle(u"a&b<c>.txt");
    h.W.SetDocType(u"x\"><script>");
    String s = h.Text();
    EXPECT_NE(s.find(u"<TITLE>a&amp;b&lt;c&gt;.txt</TITLE>"), String::npos);
    EXPECT_NE(s.find(u"<!DOCTYPE HTML PUBLIC \"x&quot;&gt;&lt;script&gt;\">"), String::npos);
    EXPECT_NE(s.find(u"FACE=\"Fa&quot;ce&lt;b&gt;\""), String::npos);
    EXPECT_EQ(s.find(u"<script>"), String::npos);
    // The tags the writer itself produces are in capitals, so a lower-case <b> or <script> could
    // come only from a title, document type or font name that was not escaped.
    EXPECT_EQ(s.find(u"<b>"), String::npos);
}

TEST(HtmlWriter, FrameOptionsDropTheirLines) {
    THtml h(u"x");
    h.W.SetDocType(u"");
    h.W.SetTitle(u"");
    h.W.SetHeadTag(false);
    h.W.SetBodyTag(false);
    h.W.SetBaseFont(false);
    // With the base font line gone, this puts a FONT tag with the same face, colour and size
    // around the text inside the DIV.
    h.W.SetForceFont(true);
    EXPECT_EQ(h.Text(), u"<DIV ALIGN=LEFT>\r\n<FONT  FACE=\"Arial\" STYLE=\"color: #000000; font-size: 10pt\">\r\n"
                        u"x<BR>\r\n</FONT>\r\n\r\n</DIV>\r\n");
}

TEST(HtmlWriter, StreamsInUtf8OrUtf16WithTheirMarks) {
    THtml h(u"\u00e9");
    std::string u8 = StreamBytes(h.W, true, true);
    EXPECT_EQ(u8.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(u8.find("\xC3\xA9<BR>\r\n"), std::string::npos);
    std::string u16 = StreamBytes(h.W, false, true);
    EXPECT_EQ(u16.substr(0, 2), "\xFF\xFE");
    // The explicit lengths keep the zero bytes, since a string built from the bare literal would
    // end at the first one. In the next check the literal is split before each digit, as \0
    // followed by 1 would be read as a single octal escape.
    EXPECT_NE(u16.find(std::string("\xE9\0<\0B\0R\0>\0\r\0\n\0", 14)), std::string::npos);
    EXPECT_NE(u16.find(std::string("u\0t\0f\0-\0" "1\0" "6\0", 12)), std::string::npos);
}

TEST(HtmlWriter, ClipboardHeaderPointsAtTheFragment) {
    std::string d = HtmlClipboardData("0123456789");
    // The offsets are byte positions from the start of the data. They are padded to eight digits,
    // so the header stays 97 bytes whatever they say. The ten-byte fragment runs from 269 to 279,
    // and 32 bytes of closing frame bring the total to 311.
    EXPECT_EQ(d.substr(0, 97),
              "Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00000311\r\nStartFragment:00000269\r\n"
              "EndFragment:00000279\r\n");
    EXPECT_EQ(d.substr(269, 10), "0123456789");
    EXPECT_EQ(d.size(), 311u);
    EXPECT_EQ(d.substr(97, 9), "<!DOCTYPE");

    THtml h(u"one two");
    h.Memo->SelectAll();
    std::string clip;
    h.W.FormatForClipboard(clip);
    // 14 and 12 are the lengths of the two labels with their colons, so eight digits are read
    // right behind each.
    size_t Start = std::stoul(clip.substr(clip.find("StartFragment:") + 14, 8));
    size_t End = std::stoul(clip.substr(clip.find("EndFragment:") + 12, 8));
    std::string Fragment = clip.substr(Start, End - Start);
    EXPECT_NE(Fragment.find("one two<BR>"), std::string::npos);
    // The fragment carries no document frame of its own.
    EXPECT_EQ(Fragment.find("<HTML>"), std::string::npos);
    // The tag carries attributes, so the search leaves out the closing bracket. This is where the
    // clipboard fragment differs from Selection(), which does write a BODY line.
    EXPECT_EQ(Fragment.find("<BODY"), std::string::npos);
}

}  // namespace
}  // namespace kesto::exporttest
