// How the writers' lines become bytes: markup and text pieces encoded as they arrive must
// give the bytes the whole line would give, and a stream document must be its text form
// encoded.
#include "tests/export/writers/WriterFixture.h"

#include "export/LineWriter.h"
#include "platform/rtl/SysUtils.h"

namespace kesto::exporttest {
namespace {

// RTF writes each half as a signed 16-bit number: 0xD83D is 55357, less 65536 gives -10179, and
// 0xDE00 gives -8704. These are the two numbers expected throughout the cases below.
const Char High = 0xD83D, Low = 0xDE00;  // the two halves of U+1F600

// One line given in pieces: markup (Ascii) and text (not Ascii).
struct TPiece {
    bool Ascii;
    String Text;
};

struct TLineCase {
    const char* Name;
    std::vector<TPiece> Pieces;
    std::string Utf8;  // the line's bytes before CR LF
    std::string Rtf;
};

// Feeds one line into a new writer that has a stream but no list, and returns the bytes. Flush
// must come before the stream is read, so that nothing is still held in the writer. The result is
// built from pointer and size because UTF-16 output contains zero bytes.
std::string Written(const std::vector<TPiece>& Pieces, TksLineEncoding Encoding) {
    TMemoryStream S;
    TksLineWriter W(&S, nullptr, Encoding);
    for (const TPiece& p : Pieces) {
        if (p.Ascii)
            W.Ascii(StringToUtf8(p.Text));
        else
            W.Text(p.Text);
    }
    W.EndLine();
    W.Flush();
    return std::string(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

TEST(LineWriter, PiecesEncodeAsTheWholeLineWould) {
    const std::string Smiley = "\xF0\x9F\x98\x80", Bad = "\xEF\xBF\xBD";
    // In UTF-8 a high half has to wait for the next text piece. A low half completes it; markup,
    // another high half or the end of the line turns it into U+FFFD, the bytes in Bad. Empty
    // pieces of either kind do not end the wait. RTF needs no waiting, as each half gets its own
    // escape. The last case sits on the sign change: 0x7FFF stays 32767, 0x8000 becomes -32768 and
    // 0xFFFF becomes -1.
    const TLineCase Cases[] = {
        {"ascii and markup", {{false, u"a<"}, {true, u"<B>"}, {false, u"b"}}, "a<<B>b", "a<<B>b"},
        {"pair inside a piece", {{false, String(u"x") + High + Low}}, "x" + Smiley, "x\\u-10179?\\u-8704?"},
        {"pair across two text pieces",
         {{false, String(1, High)}, {false, String(1, Low) + u"y"}},
         Smiley + "y",
         "\\u-10179?\\u-8704?y"},
        {"high half before markup",
         {{false, String(1, High)}, {true, u"<B>"}, {false, String(1, Low)}},
         Bad + "<B>" + Bad,
         "\\u-10179?<B>\\u-8704?"},
        {"high half at the line's end", {{false, u"z" + String(1, High)}}, "z" + Bad, "z\\u-10179?"},
        {"two high halves",
         {{false, String(1, High)}, {false, String(1, High) + Low}},
         Bad + Smiley,
         "\\u-10179?\\u-10179?\\u-8704?"},
        {"low half alone", {{false, String(1, Low) + u"q"}}, Bad + "q", "\\u-8704?q"},
        {"empty pieces keep a pending half",
         {{false, String(1, High)}, {false, u""}, {true, u""}, {false, String(1, Low)}},
         Smiley,
         "\\u-10179?\\u-8704?"},
        {"beyond ASCII",
         {{false, u"\u00e9\u20ac\u7fff\u8000\uffff"}},
         "\xC3\xA9\xE2\x82\xAC\xE7\xBF\xBF\xE8\x80\x80\xEF\xBF\xBF",
         "\\u233?\\u8364?\\u32767?\\u-32768?\\u-1?"},
    };
    for (const TLineCase& c : Cases) {
        EXPECT_EQ(Written(c.Pieces, TksLineEncoding::Utf8), c.Utf8 + "\r\n") << c.Name;
        EXPECT_EQ(Written(c.Pieces, TksLineEncoding::RtfAscii), c.Rtf + "\r\n") << c.Name;
        String Whole;
        // Joining the pieces and encoding them in one go checks the table itself: the expected
        // UTF-8 has to agree with AppendUtf8 as well as with the writer.
        for (const TPiece& p : c.Pieces) Whole += p.Text;
        std::string Utf8;
        AppendUtf8(Utf8, Whole);
        EXPECT_EQ(Utf8, c.Utf8) << c.Name;
        // The memory of the string is taken as it is, which equals UTF-16LE only on a
        // little-endian machine. Lone halves pass through unchanged in this encoding.
        std::string Utf16(reinterpret_cast<const char*>(Whole.data()), Whole.size() * 2);
        EXPECT_EQ(Written(c.Pieces, TksLineEncoding::Utf16LE), Utf16 + std::string("\r\0\n\0", 4)) << c.Name;
    }
}

TEST(LineWriter, APairStaysWholeWhereALongTextIsCut) {
    // Long texts are encoded piece by piece; a pair at any place near a piece's end stays one
    // character.
    for (size_t At = (size_t(1) << 16) - 2; At <= (size_t(1) << 16) + 1; ++At) {
        // At runs from 65534 to 65537. At 65535 the high half is the last of the first 65536 units
        // and the low half the first one after them; the other values put the pair wholly before
        // or after that point.
        const String Line = String(At, u'a') + High + Low + u"b";
        const std::vector<TPiece> Pieces = {{false, Line}};
        // The literal is split after \x80 because the "b" would otherwise count as another hex
        // digit.
        EXPECT_EQ(Written(Pieces, TksLineEncoding::Utf8), std::string(At, 'a') +
                                                              "\xF0\x9F\x98\x80"
                                                              "b\r\n")
            << At;
        EXPECT_EQ(Written(Pieces, TksLineEncoding::RtfAscii), std::string(At, 'a') + "\\u-10179?\\u-8704?b\r\n") << At;
    }
}

TEST(LineWriter, ListAndStreamTogetherGetTheSameLines) {
    TMemoryStream S;
    TStringList L;
    TksLineWriter W(&S, &L, TksLineEncoding::Utf8);
    W.Ascii("<B>");
    W.Text(u"\u00e9");
    W.EndLine();
    // A second EndLine with nothing before it has to give an empty line in both places: an empty
    // string in the list, and a bare CR LF in the stream. The strings in the list carry no line
    // end.
    W.EndLine();
    W.Flush();
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L.Strings(0), u"<B>\u00e9");
    EXPECT_EQ(L.Strings(1), u"");
    EXPECT_EQ(std::string(static_cast<const char*>(S.Memory()), size_t(S.Size())), "<B>\xC3\xA9\r\n\r\n");
}

TEST(LineWriter, ALongDocumentArrivesWholeAndInOrder) {
    // Far beyond one collected block, with lines longer than the block too.
    TMemoryStream S;
    TksLineWriter W(&S, nullptr, TksLineEncoding::Utf8);
    std::string Expected;
    for (int i = 0; i < 3000; ++i) {
        // Every seventh line has 4096 characters and the others have 300. The letter changes from
        // line to line, so lines that are lost or swapped show up in the comparison.
        String Line(size_t(i % 7 == 0 ? 1 << 12 : 300), Char(u'a' + i % 26));
        W.Text(Line);
        W.Ascii("<BR>");
        W.EndLine();
        Expected += StringToUtf8(Line) + "<BR>\r\n";
    }
    // Three times 2^20 characters of two UTF-8 bytes each, so this single line is 6 MiB long.
    String Huge(size_t(3) << 20, u'\u0416');
    W.Text(Huge);
    W.EndLine();
    W.Flush();
    Expected += StringToUtf8(Huge) + "\r\n";
    ASSERT_EQ(size_t(S.Size()), Expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, which are several
    // megabytes long.
    EXPECT_TRUE(std::string(static_cast<const char*>(S.Memory()), size_t(S.Size())) == Expected);
}

// A text with every style, dynamic colours, links, characters beyond ASCII and split
// surrogates, control characters, tabs and form feeds.
std::unique_ptr<TKestoMemo> MixedMemo() {
    const String B(1, Char(2)), I(1, Char(1)), U(1, Char(21)), H(1, Char(3)), A(1, Char(4));
    // Bold is switched on between a high and a low half, so markup separates them and they must
    // not be joined, while the lone low half later on has no partner at all.
    auto m =
        ExampleMemo(u"Plain " + B + u"bold" + B + I + u" it " + U + u"u" + U + I + H + u"hi" + H + A + u"alt" + A +
                    u"\r\n\u0142\u03b1\u0436\u4e2d\U0001F600 " + High + B + Low + B + u" " + Low +
                    u" lone\r\n\t<&>  \"q\"  {x}\\y\x01\x1f\x0c" + u"ff\r\n\x0c" + u"link www.example.org end\r\nlast");
    String T = m->Text();
    int32_t p = int32_t(T.find(u"Plain"));
    m->SetDynStyle(p, p + 5, {kfsBold}, false, 0, 0, clYellow, clBlack, false);
    int32_t q = int32_t(T.find(u"www."));
    m->SetDynStyle(q, q + 15, {kfsUnderline}, false, UrlContextLow + 1, 0, clNone, clBlue, false);
    return m;
}

// Encodes a finished document, line breaks included. For RTF the text already holds its markup and
// its escaped braces, so AppendRtfLineBytes has to leave those alone and turn only characters
// beyond ASCII into escapes.
std::string Encoded(const String& Text, TksLineEncoding Encoding) {
    std::string Out;
    if (Encoding == TksLineEncoding::Utf8) AppendUtf8(Out, Text);
    if (Encoding == TksLineEncoding::RtfAscii) AppendRtfLineBytes(Out, Text);
    if (Encoding == TksLineEncoding::Utf16LE) Out.assign(reinterpret_cast<const char*>(Text.data()), Text.size() * 2);
    return Out;
}

TEST(LineWriter, AStreamDocumentIsItsTextFormEncoded) {
    auto m = MixedMemo();
    TKestoToHTML Html(nullptr);
    TKestoToRTF Rtf(nullptr);
    Html.SetKestoMemo(m.get());
    Rtf.SetKestoMemo(m.get());
    // The text form of HTML declares UTF-8, a UTF-16 stream declares UTF-16.
    String Utf16Html = Html.Text();
    const String Utf8Mark = u"charset=utf-8", Utf16Mark = u"charset=utf-16";
    // The first match is replaced. It lies in the META line, ahead of any text from the memo.
    Utf16Html.replace(Utf16Html.find(Utf8Mark), Utf8Mark.size(), Utf16Mark);
    EXPECT_EQ(StreamBytes(Html, true), Encoded(Html.Text(), TksLineEncoding::Utf8));
    EXPECT_EQ(StreamBytes(Html, false), Encoded(Utf16Html, TksLineEncoding::Utf16LE));
    EXPECT_EQ(StreamBytes(Rtf), Encoded(Rtf.Text(), TksLineEncoding::RtfAscii));
    // The encoding flag makes no difference to RTF, whose stream is plain ASCII either way.
    EXPECT_EQ(StreamBytes(Rtf, true), StreamBytes(Rtf, false));
}

}  // namespace
}  // namespace kesto::exporttest
