/*
 * Checks how text turns into bytes and back through the TEncoding objects, how a byte-order mark
 * is recognised, and how TStringStream and TStringList use both. Most cases sit in local tables,
 * and a loop runs each row through the calls under test. Bytes and UTF-16 units are often compared
 * as hex text, so a mismatch shows their numbers even where the text cannot be printed. The
 * standard encodings are shared objects compared by address, while GetEncoding hands over an
 * object that the caller owns. The default code page is shared state: the test that changes it has
 * to put CP1252 back, because other tests decode through TEncoding::Default().
 */
#include <gtest/gtest.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"

using namespace kesto;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes int so that a run-time value such as c.Byte may stand in the braces; a list of uint8_t
// would reject it as narrowing. The cast keeps the low eight bits.
Bytes B(std::initializer_list<int> List) {
    Bytes out;
    for (int b : List) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Converts char by char. Where char is signed, "\x80" is -128, and the conversion to uint8_t wraps
// it back to 0x80.
Bytes FromStr(const std::string& S) {
    return Bytes(S.begin(), S.end());
}

std::string Hex(const Bytes& Data) {
    std::string out;
    // Two digits, a blank and the terminating zero fill these four bytes exactly.
    char buf[4];
    for (uint8_t b : Data) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// Shows the raw UTF-16 units, so U+1F600 reads "D83D DE00 " and a lone surrogate can be compared
// without being converted first.
std::string Units(const String& S) {
    std::string out;
    char buf[8];
    for (Char c : S) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

}  // namespace

TEST(Encoding, BytesOfEachStandardEncoding) {
    struct Case {
        TEncoding* Enc;
        String Text;
        Bytes Expected;
        Bytes Preamble;
        int CodePage;
        bool SingleByte;
    };
    // One character each of one, two and four UTF-8 bytes. U+1F600 takes two UTF-16 units: 0x1F600
    // - 0x10000 = 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    const String smile = u"A\u00e9\U0001F600";
    const Case cases[] = {
        {TEncoding::UTF8(), smile, B({0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}),
         B({0xEF, 0xBB, 0xBF}), 65001, false},
        {TEncoding::Unicode(), smile, B({0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}),
         B({0xFF, 0xFE}), 1200, false},
        {TEncoding::BigEndianUnicode(), smile, B({0, 0x41, 0, 0xE9, 0xD8, 0x3D, 0xDE, 0x00}),
         B({0xFE, 0xFF}), 1201, false},
        // Characters the target lacks become one '?' each (a surrogate pair is one character).
        {TEncoding::ASCII(), smile, B({0x41, '?', '?'}), B({}), 20127, true},
        {TEncoding::Default(), smile, B({0x41, 0xE9, '?'}), B({}), 1252, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Enc->EncodingName()));
        EXPECT_EQ(Hex(c.Enc->GetBytes(c.Text)), Hex(c.Expected));
        EXPECT_EQ(c.Enc->GetPreamble(), c.Preamble);
        EXPECT_EQ(c.Enc->CodePage(), c.CodePage);
        EXPECT_EQ(c.Enc->IsSingleByte(), c.SingleByte);
        // A pointer from one of the static getters counts as standard; objects made by GetEncoding
        // do not, as IconvCodePages checks.
        EXPECT_TRUE(TEncoding::IsStandardEncoding(c.Enc));
        // The two single-byte encodings have already put '?' for what they lack, so their bytes
        // cannot give the sample text back.
        if (!c.SingleByte) {
            EXPECT_EQ(c.Enc->GetString(c.Expected), c.Text);
        }
    }
    EXPECT_EQ(TEncoding::UTF8()->GetString(Bytes()), u"");
    EXPECT_TRUE(TEncoding::UTF8()->GetBytes(u"").empty());
}

// The number of U+FFFD depends on how far a sequence is still well formed. E2 82 is a good start
// and gives one. After E0 the next byte must be A0 to BF, so in E0 80 AF each of the three bytes
// fails by itself and gives its own.
TEST(Encoding, InvalidUtf8DecodesToReplacementCharacters) {
    struct Case {
        // A hex escape swallows every hex digit after it, so "\xBF" and "b" have to be separate
        // literals. The string ends at the first zero byte, which no row contains.
        std::string In;
        String Out;
    };
    // One U+FFFD per maximal ill-formed subpart.
    const Case cases[] = {
        {"\x80", u"\uFFFD"},
        {"a\xBF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong '/'
        {"\xC1\xBF", u"\uFFFD\uFFFD"},
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
        {"\xE2\x82", u"\uFFFD"},  // cut off at the end
        {"\xE2\x82"
         "x",
         u"\uFFFDx"},  // cut off by an ASCII byte
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"abcdefgh\xC3\xA9ijklmnop", u"abcdefgh\u00e9ijklmnop"},  // past the eight-byte ASCII path
    };
    for (const Case& c : cases) {
        Bytes in = FromStr(c.In);
        EXPECT_EQ(Units(TEncoding::UTF8()->GetString(in)), Units(c.Out)) << Hex(in);
        // Validity is derived from the expected text, which works as long as no row holds a
        // correctly encoded U+FFFD. U+FFFF is a noncharacter but well formed, so EF BF BF counts
        // as valid.
        bool valid = c.Out.find(u'\uFFFD') == String::npos;
        EXPECT_EQ(IsValidUtf8(in.data(), in.size()), valid) << Hex(in);
    }
}

TEST(Encoding, Utf16InvalidInputAndLoneSurrogates) {
    // An odd trailing byte decodes to U+FFFD.
    EXPECT_EQ(Units(TEncoding::Unicode()->GetString(B({0x41, 0, 0x42}))), Units(u"A\uFFFD"));
    EXPECT_EQ(Units(TEncoding::BigEndianUnicode()->GetString(B({0, 0x41, 0x42}))),
              Units(u"A\uFFFD"));
    // Unpaired surrogates go through UTF-16 as they are, both ways and in both byte orders,
    // so that the text reads back the same; UTF-8 and the 8-bit forms cannot hold them.
    String lone = u"x";
    // The 'y' keeps the two surrogates apart. Side by side, D800 DC00 would be a proper pair and
    // mean U+10000.
    lone.push_back(0xD800);
    lone.push_back(u'y');
    lone.push_back(0xDC00);
    // The unit after D800 is an ordinary 'A', so the decoder must keep both units and not consume
    // the second as half of a pair.
    EXPECT_EQ(Units(TEncoding::Unicode()->GetString(B({0x00, 0xD8, 0x41, 0}))),
              Units(String(1, Char(0xD800)) + u"A"));
    EXPECT_EQ(Units(TEncoding::BigEndianUnicode()->GetString(B({0xDC, 0x00}))),
              Units(String(1, Char(0xDC00))));
    EXPECT_EQ(Hex(TEncoding::Unicode()->GetBytes(lone)),
              Hex(B({'x', 0, 0x00, 0xD8, 'y', 0, 0x00, 0xDC})));
    EXPECT_EQ(Hex(TEncoding::BigEndianUnicode()->GetBytes(lone)),
              Hex(B({0, 'x', 0xD8, 0x00, 0, 'y', 0xDC, 0x00})));
    for (TEncoding* E : {TEncoding::Unicode(), TEncoding::BigEndianUnicode()})
        EXPECT_EQ(Units(E->GetString(E->GetBytes(lone))), Units(lone));
    // Each lone surrogate is written as EF BF BD, the UTF-8 form of U+FFFD, so this direction
    // loses the original unit.
    EXPECT_EQ(Hex(TEncoding::UTF8()->GetBytes(lone)),
              Hex(B({'x', 0xEF, 0xBF, 0xBD, 'y', 0xEF, 0xBF, 0xBD})));
    EXPECT_EQ(Hex(TEncoding::ASCII()->GetBytes(lone)), Hex(B({'x', '?', 'y', '?'})));
}

TEST(Encoding, Windows1252HighControlRangeBothWays) {
    TEncoding* enc = TEncoding::GetEncoding(1252).release();
    // Takes ownership back at once. The raw pointer exists so that the loop below can list this
    // object beside the shared default, which must not be deleted here.
    std::unique_ptr<TEncoding> owned(enc);
    struct Case {
        int Byte;
        Char Ch;
    };
    // Bytes 81, 8D, 8F, 90 and 9D have no printable character in this code page and stand for the
    // control code of the same number. From A0 on, byte and character number agree again.
    const Case cases[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x8A, 0x0160},
                          {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
                          {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
                          {0xFF, 0x00FF}, {0x7F, 0x007F}};
    // The same table runs over the encoding opened by number and over the default one, so the two
    // must agree.
    for (TEncoding* e : {enc, TEncoding::Default()}) {
        for (const Case& c : cases) {
            EXPECT_EQ(e->GetString(B({c.Byte})), String(1, c.Ch)) << c.Byte;
            EXPECT_EQ(e->GetBytes(String(1, c.Ch)), B({c.Byte})) << c.Byte;
        }
        // Every byte survives a round trip.
        Bytes all;
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end.
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
        // This holds only if the decoding table is one-to-one; if two bytes gave the same
        // character, one of them would come back changed.
        EXPECT_EQ(e->GetBytes(e->GetString(all)), all);
        // C1 controls that 1252 puts printable characters in their place are not in it.
        EXPECT_EQ(e->GetBytes(u"\u0080\u009F\u263A"), B({'?', '?', '?'}));
    }
}

TEST(Encoding, IconvCodePages) {
    struct Case {
        int CodePage;
        const char16_t* Name;
        Bytes Data;
        String Text;
    };
    const Case cases[] = {
        {1251, u"CP1251", B({0xC0, 0xFF}), u"\u0410\u044F"},
        {28605, u"ISO-8859-15", B({0xA4, 0xBD}), u"\u20AC\u0153"},
        {866, u"CP866", B({0x80}), u"\u0410"},
        {1255, u"CP1255", B({0xE0, 0xC8}), u"\u05D0\u05B8"},  // a letter and its point stay apart
        {932, u"SHIFT_JIS", B({0x82, 0xA0}), u"\u3042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Name));
        // Opens each code page by number and by name. Both objects must behave alike, and the one
        // opened by name must still report the number, 1251 for "CP1251".
        std::unique_ptr<TEncoding> both[] = {TEncoding::GetEncoding(c.CodePage),
                                             TEncoding::GetEncoding(String(c.Name))};
        for (auto& e : both) {
            EXPECT_EQ(e->GetString(c.Data), c.Text);
            EXPECT_EQ(e->GetBytes(c.Text), c.Data);
            EXPECT_EQ(e->CodePage(), c.CodePage);
            EXPECT_FALSE(TEncoding::IsStandardEncoding(e.get()));
            // Unrepresentable characters become '?', in single- and multi-byte code pages.
            EXPECT_EQ(e->GetBytes(u"\U0001F600z"), B({'?', 'z'}));
            auto copy = e->Clone();
            EXPECT_EQ(copy->GetString(c.Data), c.Text);
        }
    }
    auto sjis = TEncoding::GetEncoding(932);
    EXPECT_FALSE(sjis->IsSingleByte());
    EXPECT_TRUE(TEncoding::GetEncoding(1251)->IsSingleByte());
    EXPECT_TRUE(TEncoding::GetEncoding(1255)->IsSingleByte());
    // A cut-off double-byte character and an invalid byte.
    EXPECT_EQ(Units(sjis->GetString(B({'a', 0x82}))), Units(u"a\uFFFD"));
    // One bad byte costs one replacement, and decoding resumes at the very next byte.
    EXPECT_EQ(Units(sjis->GetString(B({0xFF, 'b'}))), Units(u"\uFFFDb"));
    // A long text through the growing buffers.
    String longText(100000, u'\u3042');
    EXPECT_EQ(sjis->GetString(sjis->GetBytes(longText)), longText);

    EXPECT_THROW(TEncoding::GetEncoding(99999), EEncodingError);
    EXPECT_THROW(TEncoding::GetEncoding(u"no-such-code-page"), EEncodingError);
    // In iconv this suffix asks for look-alike characters in place of a failure, which would clash
    // with the '?' rule checked above. A name that carries it is refused like an unknown one.
    EXPECT_THROW(TEncoding::GetEncoding(u"CP1252//TRANSLIT"), EEncodingError);
}

TEST(Encoding, BufferEncodingDetection) {
    struct Case {
        Bytes Data;
        // Null asks for detection. Otherwise the encoding is fixed and the data can only decide
        // whether its own mark is skipped.
        TEncoding* Given;
        TEncoding* Found;
        size_t MarkLength;
    };
    TEncoding* utf8 = TEncoding::UTF8();
    TEncoding* le = TEncoding::Unicode();
    TEncoding* be = TEncoding::BigEndianUnicode();
    const Case cases[] = {
        {B({0xEF, 0xBB, 0xBF, 'a'}), nullptr, utf8, 3},
        {B({0xFF, 0xFE, 'a', 0}), nullptr, le, 2},
        {B({0xFE, 0xFF, 0, 'a'}), nullptr, be, 2},
        {B({0xEF, 0xBB}), nullptr, TEncoding::Default(), 0},
        {B({'a', 'b'}), nullptr, TEncoding::Default(), 0},
        {B({}), nullptr, TEncoding::Default(), 0},
        // A given encoding stays; only its own mark is skipped.
        {B({0xEF, 0xBB, 0xBF, 'a'}), utf8, utf8, 3},
        {B({0xFF, 0xFE, 'a', 0}), utf8, utf8, 0},
        {B({0xFF, 0xFE, 'a', 0}), le, le, 2},
        {B({'a'}), be, be, 0},
        {B({0xEF, 0xBB, 0xBF}), TEncoding::ASCII(), TEncoding::ASCII(), 0},
    };
    for (const Case& c : cases) {
        // The call takes the pointer by reference and fills it in when it is null, so it gets a
        // copy and the row stays as it was.
        TEncoding* e = c.Given;
        EXPECT_EQ(TEncoding::GetBufferEncoding(c.Data, e), c.MarkLength) << Hex(c.Data);
        EXPECT_EQ(e, c.Found) << Hex(c.Data);
    }
    TEncoding* e = nullptr;
    // The third argument replaces TEncoding::Default() as the answer when no encoding is given and
    // no mark is found.
    EXPECT_EQ(TEncoding::GetBufferEncoding(B({'x'}), e, utf8), 0u);
    EXPECT_EQ(e, utf8);
}

TEST(Encoding, DefaultCodePageCanBeChosen) {
    TEncoding* before = TEncoding::Default();
    EXPECT_EQ(DefaultCodePageName(), u"CP1252");
    SetDefaultCodePage(u"CP1251");
    TEncoding* after = TEncoding::Default();
    // The addresses can be compared because the old default object is still alive and in use
    // below.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetString(B({0xC0})), u"\u0410");
    // An encoding handed out earlier stays valid and shared.
    EXPECT_EQ(before->GetString(B({0xC0})), u"\u00C0");
    EXPECT_TRUE(TEncoding::IsStandardEncoding(before));
    EXPECT_TRUE(TEncoding::IsStandardEncoding(after));
    // GetEncoding opens this code page, yet as a default it is refused, like an unknown name. Both
    // failed calls must leave the default at CP1251.
    EXPECT_THROW(SetDefaultCodePage(u"SHIFT_JIS"), EEncodingError);
    EXPECT_THROW(SetDefaultCodePage(u"bogus"), EEncodingError);
    EXPECT_EQ(TEncoding::Default(), after);
    // Puts back the default that the other tests rely on. Byte 0x80 proves the switch, since it is
    // the euro sign in 1252 but not in 1251.
    SetDefaultCodePage(u"CP1252");
    EXPECT_EQ(TEncoding::Default()->GetString(B({0x80})), u"\u20AC");
}

TEST(Encoding, Convert) {
    auto cp1251 = TEncoding::GetEncoding(1251);
    // Decodes with the first encoding and encodes with the second: C0 becomes U+0410, which UTF-8
    // writes as D0 90.
    EXPECT_EQ(TEncoding::Convert(cp1251.get(), TEncoding::UTF8(), B({0xC0})), B({0xD0, 0x90}));
    // A null encoding is refused even when there are no bytes to convert.
    EXPECT_THROW(TEncoding::Convert(nullptr, TEncoding::UTF8(), B({})), EInvalidArgument);
}

TEST(StringStream, TextThroughEncodings) {
    TStringStream utf8(u"a\u00e9");
    // The size counts bytes, not characters: one for 'a' and two for U+00E9.
    EXPECT_EQ(utf8.Size(), 3);
    EXPECT_EQ(utf8.Position(), 0);
    EXPECT_EQ(utf8.Encoding(), TEncoding::UTF8());
    // Returns the whole text without moving the position, since the read that follows still starts
    // at the 'a'.
    EXPECT_EQ(utf8.DataString(), u"a\u00e9");
    EXPECT_EQ(utf8.ReadString(1), u"a");
    // Asking for more than is left returns the rest without an error. It also moves to the end,
    // which is why the next write appends.
    EXPECT_EQ(utf8.ReadString(100), u"\u00e9");
    utf8.WriteString(u"\u20AC");
    EXPECT_EQ(utf8.DataString(), u"a\u00e9\u20AC");

    TStringStream latin(u"\u00e9\u263A", TEncoding::Default());
    EXPECT_EQ(latin.Bytes(), B({0xE9, '?'}));

    TStringStream fromBytes(B({0x41, 0, 0x42, 0}), TEncoding::Unicode());
    EXPECT_EQ(fromBytes.DataString(), u"AB");

    // A caller's own encoding object may go away; the stream keeps a copy.
    TStringStream* s;
    {
        auto cp = TEncoding::GetEncoding(1251);
        s = new TStringStream(B({0xC0}), cp.get());
    }
    EXPECT_EQ(s->DataString(), u"\u0410");
    delete s;
}

// A TStringList through every encoding, with and without a byte-order mark.
class StringListEncodingRoundTrip : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Saves a list, loads it, and saves it again. The first parameter picks a row of encs, the second
// says whether a byte-order mark is asked for.
TEST_P(StringListEncodingRoundTrip, SaveAndLoad) {
    auto [which, bom] = GetParam();
    struct Enc {
        TEncoding* E;
        String Text;
        bool HasMark;
    };
    const Enc encs[] = {
        {TEncoding::UTF8(), u"caf\u00e9\U0001F600", true},
        {TEncoding::Unicode(), u"caf\u00e9\U0001F600", true},
        {TEncoding::BigEndianUnicode(), u"caf\u00e9\U0001F600", true},
        {TEncoding::ASCII(), u"plain", false},
        {TEncoding::Default(), u"caf\u00e9 \u20AC\u0081", false},
    };
    const Enc& e = encs[which];
    TStringList out;
    out.Add(e.Text);
    // An empty line in the middle must neither vanish nor merge with its neighbours.
    out.Add(u"");
    out.Add(u"second line");
    out.SetWriteBOM(bom);
    TMemoryStream stream;
    out.SaveToStream(&stream, e.E);
    Bytes mark = e.E->GetPreamble();
    bool marked = bom && e.HasMark;
    // std::equal below reads mark.size() bytes from the stream, so a shorter stream has to stop
    // the test here.
    ASSERT_GE(stream.Bytes().size(), mark.size());
    // Two empty ranges compare equal, so without the second condition an encoding that has no mark
    // would count as marked.
    EXPECT_EQ(std::equal(mark.begin(), mark.end(), stream.Bytes().begin()) && !mark.empty(),
              marked);

    // With a mark the encoding is detected; without one the encoding is given.
    TStringList in;
    stream.SetPosition(0);
    // Null asks for detection, which falls back to Default() when there is no mark, so that row
    // needs no name either. The other unmarked rows must be named.
    in.LoadFromStream(&stream, marked || e.E == TEncoding::Default() ? nullptr : e.E);
    EXPECT_EQ(in.Encoding(), e.E);
    ASSERT_EQ(in.Count(), 3);
    EXPECT_EQ(in.Strings(0), e.Text);
    EXPECT_EQ(in.Strings(1), u"");
    EXPECT_EQ(in.Strings(2), u"second line");

    // Saving again without naming an encoding uses the one found.
    TMemoryStream again;
    in.SetWriteBOM(bom);
    in.SaveToStream(&again);
    EXPECT_EQ(again.Bytes(), stream.Bytes());
}

// Range excludes its end, giving 0 to 4, and must match the five rows of encs. With both flag
// values this makes ten runs.
INSTANTIATE_TEST_SUITE_P(AllEncodings, StringListEncodingRoundTrip,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Bool()));
