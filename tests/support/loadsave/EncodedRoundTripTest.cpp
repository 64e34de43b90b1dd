// Encoded text through the strings views: real files from the machine, converted here to
// other breaks and encodings, load and save back to the same bytes; the encoding and the
// break found are reported.
#include <cstdio>
#include <filesystem>
#include <random>

#include "LoadSaveFixture.h"

namespace kesto::lstest {
namespace {

// The first three shapes carry no byte-order mark and must load as 1252, the next three carry one
// and must load as its encoding, and the last adds high bytes. A new value needs a case in Convert
// and FormName and a place in the loop of StreamsGiveBackTheSameBytes.
enum class Form { AsIs, CRLF, CR, Utf8Bom, Utf16LEBom, Utf16BEBom, Win1252High };

struct Converted {
    Bytes Data;
    int CodePage;  // the encoding the load must report
    uint8_t Break;  // the break kind it must find (TkssLineBreak)
};

// Licence texts and headers are LF-separated ASCII or UTF-8 text.
Converted Convert(const Bytes& Src, Form F) {
    String Text;
    TEncoding::UTF8()->Decode(Src.data(), Src.size(), Text);
    // Swaps each LF for Br and copies the rest: "a\nb" with CR LF becomes "a\r\nb".
    auto WithBreak = [&](const String& Br) {
        String r;
        for (Char c : Text) {
            if (c == u'\n')
                r += Br;
            else
                r += c;
        }
        return r;
    };
    // Relies on Encode appending to b, where the preamble already stands; with Bom false b starts
    // empty and no mark is written.
    auto Encoded = [&](TEncoding* E, const String& T, bool Bom) {
        Bytes b = Bom ? E->GetPreamble() : Bytes();
        E->Encode(T, b);
        return b;
    };
    switch (F) {
        case Form::AsIs: return {Src, 1252, ksbLF};
        // The bytes are UTF-8, but without a mark the load must report 1252. A non-ASCII character
        // then loads as several characters, one per byte, and the save must turn them back into
        // the same bytes.
        case Form::CRLF: return {Encoded(TEncoding::UTF8(), WithBreak(u"\r\n"), false), 1252, ksbCRLF};
        case Form::CR: return {Encoded(TEncoding::UTF8(), WithBreak(u"\r"), false), 1252, ksbCR};
        case Form::Utf8Bom: return {Encoded(TEncoding::UTF8(), Text, true), 65001, ksbLF};
        case Form::Utf16LEBom: return {Encoded(TEncoding::Unicode(), WithBreak(u"\r\n"), true), 1200, ksbCRLF};
        case Form::Utf16BEBom: return {Encoded(TEncoding::BigEndianUnicode(), Text, true), 1201, ksbLF};
        case Form::Win1252High: {
            // Every byte 0x80..0x9F, the five the code page leaves unassigned included.
            Bytes b = Src;
            Bytes High;
            // With the LF this makes 33 bytes. For 100 source bytes the first copy takes offsets
            // 50 to 82 and the result has 166 bytes, LF still being the last break.
            for (int c = 0x80; c <= 0x9F; ++c) High.push_back(uint8_t(c));
            High.push_back('\n');
            b.insert(b.begin() + std::ptrdiff_t(b.size() / 2), High.begin(), High.end());
            b.insert(b.end(), High.begin(), High.end());
            return {b, 1252, ksbLF};
        }
    }
    return {};
}

const char* FormName(Form F) {
    switch (F) {
        case Form::AsIs: return "as is";
        case Form::CRLF: return "CR LF";
        case Form::CR: return "CR";
        case Form::Utf8Bom: return "UTF-8 with BOM";
        case Form::Utf16LEBom: return "UTF-16 LE with BOM";
        case Form::Utf16BEBom: return "UTF-16 BE with BOM";
        case Form::Win1252High: return "Windows-1252 0x80-0x9F";
    }
    return "";
}

class RoundTripTest : public ::testing::Test {
protected:
    // RealTextFiles returns only the paths that open, so the count depends on the machine. A fatal
    // failure here keeps the test body from running, which lets a later test use Files[0]
    // unchecked.
    void SetUp() override {
        Files = RealTextFiles();
        ASSERT_GE(Files.size(), 3u) << "licence texts and headers are part of every installation";
        // Added to the options the control starts with. The round trips expect a save to write the
        // break kind that the load found.
        Memo.SetOptions(Memo.Options() + TKestoMemoOptions{ksoAutoLineBreak});
    }
    std::vector<std::string> Files;
    // One control serves every file and form of a test, so each load must replace the encoding,
    // break kind and stop flag of the one before.
    TViewMemo Memo;
};

TEST_F(RoundTripTest, StreamsGiveBackTheSameBytes) {
    for (const std::string& Path : Files) {
        const Bytes Src = ReadFileBytes(Path);
        for (Form F : {Form::AsIs, Form::CRLF, Form::CR, Form::Utf8Bom, Form::Utf16LEBom, Form::Utf16BEBom,
                       Form::Win1252High}) {
            SCOPED_TRACE(Path + ", " + FormName(F));
            Converted C = Convert(Src, F);
            TMemoryStream In;
            Fill(In, C.Data);
            Memo.Lines.LoadFromStream(&In);
            ASSERT_NE(Memo.Encoding(), nullptr);
            EXPECT_EQ(Memo.Encoding()->CodePage(), C.CodePage);
            EXPECT_EQ(Memo.LineBreakKind(), C.Break);
            // In the UTF-16 forms each ASCII character has a zero byte, "a" being 61 00 or 00 61,
            // and that must not count as a NUL.
            EXPECT_FALSE(Memo.LoadStoppedAtNull());
            TMemoryStream Out;
            // No encoding is passed, so the save has to use the remembered one, and its mark if
            // the load found one.
            Memo.Lines.SaveToStream(&Out);
            EXPECT_TRUE(Out.Bytes() == C.Data) << "sizes " << Out.Bytes().size() << " / " << C.Data.size();
        }
    }
}

TEST_F(RoundTripTest, Utf8TextReadsAsUnicode) {
    // A UTF-8 text with a mark loads as Unicode characters, however the pieces fall.
    String Text;
    // Each line takes 16 bytes in UTF-8, 2 + 3 + 4 for the first characters and 7 for the rest, so
    // the text has 480000 bytes. Its breaks are CR LF because AllText, compared with it directly,
    // gives CR LF between paragraphs.
    for (int i = 0; i < 30000; ++i) Text += u"\u00E9\u4E2D\U0001F600 line\r\n";
    Bytes b = TEncoding::UTF8()->GetPreamble();
    TEncoding::UTF8()->Encode(Text, b);
    TMemoryStream In;
    Fill(In, b);
    Memo.Paras.LoadFromStream(&In);
    EXPECT_EQ(Memo.AllText(), Text);
    EXPECT_EQ(Memo.Encoding()->CodePage(), 65001);
    Bytes be = TEncoding::BigEndianUnicode()->GetPreamble();
    TEncoding::BigEndianUnicode()->Encode(Text, be);
    Fill(In, be);
    Memo.Paras.LoadFromStream(&In);
    EXPECT_EQ(Memo.AllText(), Text);
}

// Unpaired surrogates are text the control can hold; every UTF-16 form keeps them, through
// the control's views and through a plain string list, with or without a mark.
TEST_F(RoundTripTest, LoneSurrogatesSurviveEveryUtf16Form) {
    String Text = u"a";
    Text += Char(0xD800);
    Text += u"b\r\n";
    Text += Char(0xDFFF);
    Text += u"\r\nc";
    Text += Char(0xDBFF);  // a lead at the very end, and at the end of a conversion piece
    for (TEncoding* E : {TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
        for (bool Bom : {true, false}) {
            SCOPED_TRACE(StringToUtf8(E->EncodingName()) + (Bom ? " with mark" : ""));
            Bytes Data = Bom ? E->GetPreamble() : Bytes();
            E->Encode(Text, Data);
            // The control, loading and saving.
            TMemoryStream In;
            Fill(In, Data);
            Memo.Lines.LoadFromStream(&In, Bom ? nullptr : E);
            EXPECT_TRUE(Memo.AllText() == Text);
            Memo.Lines.SetWriteBOM(Bom);
            TMemoryStream Out;
            Memo.Lines.SaveToStream(&Out, E);
            EXPECT_TRUE(Out.Bytes() == Data);
            // A plain string list.
            TStringList L;
            In.SetPosition(0);
            L.LoadFromStream(&In, Bom ? nullptr : E);
            ASSERT_EQ(L.Count(), 3);
            EXPECT_TRUE(L.Strings(0) == Text.substr(0, 3));
            EXPECT_TRUE(L.Strings(2) == Text.substr(Text.size() - 2));
            L.SetWriteBOM(Bom);
            TMemoryStream ListOut;
            L.SaveToStream(&ListOut, E);
            Bytes ListData = Bom ? E->GetPreamble() : Bytes();
            E->Encode(Text + u"\r\n", ListData);  // the list ends every string with a break
            EXPECT_TRUE(ListOut.Bytes() == ListData);
        }
    }
}

// A UTF-16 file whose last byte has no partner: the byte becomes U+FFFD and the load says
// so, in both byte orders; a NUL before it ends the text first.
TEST_F(RoundTripTest, AnOddLastByteOfUtf16IsReadAsReplacementAndReported) {
    struct Case {
        TEncoding* E;
        const char16_t* Text;
        bool Odd;
        const char16_t* Loaded;
    };
    const Case cases[] = {
        {TEncoding::Unicode(), u"ab\r\nc", true, u"ab\r\nc\uFFFD"},
        {TEncoding::BigEndianUnicode(), u"ab\r\nc", true, u"ab\r\nc\uFFFD"},
        {TEncoding::Unicode(), u"ab", false, u"ab"},
        {TEncoding::BigEndianUnicode(), u"ab", false, u"ab"},
        {TEncoding::Unicode(), u"", true, u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.E->EncodingName()) + " " + StringToUtf8(c.Text));
        Bytes Data = c.E->GetPreamble();
        c.E->Encode(c.Text, Data);
        if (c.Odd) Data.push_back(0x41);
        TMemoryStream In;
        Fill(In, Data);
        Memo.Lines.LoadFromStream(&In);
        EXPECT_TRUE(Memo.AllText() == c.Loaded) << StringToUtf8(Memo.AllText());
        EXPECT_EQ(Memo.LoadOddLastByte(), c.Odd);
        // The store's own UTF-16 load as well.
        if (c.E == TEncoding::Unicode()) {
            In.SetPosition(2);
            Memo.LoadFromStream(&In, false);
            EXPECT_TRUE(Memo.AllText() == c.Loaded);
            EXPECT_EQ(Memo.LoadOddLastByte(), c.Odd);
        }
    }
    // A NUL that ends the text comes before the odd byte: nothing is replaced.
    for (TEncoding* E : {TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
        Bytes Data = E->GetPreamble();
        E->Encode(String(u"ab\0cd", 5), Data);
        Data.push_back(0x41);
        TMemoryStream In;
        Fill(In, Data);
        Memo.Lines.LoadFromStream(&In);
        EXPECT_TRUE(Memo.AllText() == u"ab");
        EXPECT_TRUE(Memo.LoadStoppedAtNull());
        EXPECT_FALSE(Memo.LoadOddLastByte());
    }
}

TEST_F(RoundTripTest, PieceWiseConversionEqualsConvertingTheWhole) {
    // Random bytes, broken sequences and lone surrogates included: converting in pieces
    // must give what converting all the bytes at once gives.
    std::mt19937 Rng(7);
    for (TEncoding* E : {TEncoding::UTF8(), TEncoding::BigEndianUnicode(), TEncoding::Default()}) {
        for (int Round = 0; Round < 4; ++Round) {
            Bytes b;
            const size_t n = 150000 + size_t(Round) * 7919;
            for (size_t i = 0; i < n; ++i) {
                uint8_t v = uint8_t(Rng());
                // Rounds 0 and 2 thus get no byte below 0x80: 0x41 is 65, 65 % 56 is 9, and the
                // result is 0xC9. The replaced values lie in 0xC0 to 0xF7.
                if (Round % 2 == 0 && v < 0x80) v = uint8_t(0xC0 + v % 0x38);  // dense multi-byte leads
                b.push_back(v);
            }
            String Whole;
            E->Decode(b.data(), b.size(), Whole);
            // Breaks and NUL would split or end the text: make them letters on both sides.
            for (Char& c : Whole)
                if (c == 0 || c == 10 || c == 13) c = u'x';
            // Expected is decoded from Clean and not taken from Whole, because encoding may change
            // a character: a lone surrogate has no valid UTF-8 form. Both sides then start from
            // the same bytes.
            Bytes Clean;
            E->Encode(Whole, Clean);
            String Expected;
            E->Decode(Clean.data(), Clean.size(), Expected);
            TMemoryStream In;
            Fill(In, Clean);
            Memo.Lines.LoadFromStream(&In, E);
            EXPECT_TRUE(Memo.AllText() == Expected) << StringToUtf8(E->EncodingName()) << " round " << Round;
        }
    }
}

TEST_F(RoundTripTest, SaveToFileKeepsEncodingAndMark) {
    namespace fs = std::filesystem;
    const fs::path Dir = fs::path(KESTO_TEST_OUTPUT_DIR) / "loadsave";
    fs::create_directories(Dir);
    const fs::path File = Dir / "utf8bom.txt";
    Converted C = Convert(ReadFileBytes(Files[0]), Form::Utf8Bom);
    {
        std::FILE* f = std::fopen(File.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(C.Data.data(), 1, C.Data.size(), f);
        std::fclose(f);
    }
    Memo.Lines.LoadFromFile(S(File.c_str()));
    Memo.Lines.SaveToFile(S(File.c_str()));
    EXPECT_TRUE(ReadFileBytes(File.string()) == C.Data);
    // Without the mark when the list does not write one.
    Memo.Lines.SetWriteBOM(false);
    Memo.Lines.SaveToFile(S(File.c_str()));
    // The UTF-8 mark is 3 bytes long. All that follows it must be unchanged, since the encoding is
    // still remembered.
    EXPECT_TRUE(ReadFileBytes(File.string()) == Bytes(C.Data.begin() + 3, C.Data.end()));
}

TEST_F(RoundTripTest, AGivenEncodingStaysAndItsMarkIsSkipped) {
    Bytes b = TEncoding::UTF8()->GetPreamble();
    TEncoding::UTF8()->Encode(u"\u00E9t\u00E9", b);
    TMemoryStream In;
    Fill(In, b);
    Memo.Lines.LoadFromStream(&In, TEncoding::UTF8());
    EXPECT_EQ(Memo.AllText(), u"\u00E9t\u00E9");
    // The same bytes forced as the 8-bit code page: the mark bytes become text.
    In.SetPosition(0);
    Memo.Lines.LoadFromStream(&In, TEncoding::Default());
    // There are 8 bytes, 3 of the mark and 2 + 1 + 2 of the letters. With one character per byte
    // and no break among them they form one paragraph of 8 characters.
    EXPECT_EQ(Memo.Par(0).size(), b.size());
    EXPECT_EQ(Memo.Encoding()->CodePage(), 1252);
}

TEST_F(RoundTripTest, AsciiLoadsAndSavesEveryByteDirectly) {
    Bytes All;
    for (int c = 32; c < 256; ++c) All.push_back(uint8_t(c));
    TMemoryStream In;
    Fill(In, All);
    Memo.Lines.LoadFromStream(&In, TEncoding::ASCII());
    // The bytes start at 32, so 0xE9 sits at index 201. Its character code must be the byte value
    // itself.
    EXPECT_EQ(Memo.Par(0)[0xE9 - 32], Char(0xE9));
    TMemoryStream Out;
    Memo.Lines.SaveToStream(&Out);
    EXPECT_TRUE(Out.Bytes() == All);
    // Characters the 8-bit form cannot hold are written as '?', never as their low byte.
    Memo.SetTextBuf(u"\u010A\u0D0D\u0115");
    Out.Clear();
    // The low bytes would be 0A, 0D and 15: LF, CR and code 21, which SetNullReplacement refuses
    // as well. Cutting off the high byte would put breaks and codes into the output.
    Memo.Lines.SaveToStream(&Out, TEncoding::ASCII());
    EXPECT_EQ(Out.Bytes(), B("???"));
}

TEST_F(RoundTripTest, TheRememberedEncodingIsTheControlsOwn) {
    std::unique_ptr<TEncoding> Cyrillic;
    try {
        Cyrillic = TEncoding::GetEncoding(1251);
    } catch (const EEncodingError&) {
        GTEST_SKIP() << "iconv has no CP1251 here";
    }
    TMemoryStream In;
    Fill(In, Bytes{0xC0, 0xC1, '\n', 0xE0});
    Memo.Lines.LoadFromStream(&In, Cyrillic.get());
    EXPECT_EQ(Memo.Par(0), u"\u0410\u0411");
    Cyrillic.reset();  // the caller frees its object
    // A control that kept the caller's pointer would now reach a freed object, so these checks and
    // the save below need a copy of its own.
    ASSERT_NE(Memo.Encoding(), nullptr);
    EXPECT_EQ(Memo.Encoding()->CodePage(), 1251);
    TMemoryStream Out;
    Memo.Lines.SaveToStream(&Out);
    EXPECT_EQ(Out.Bytes(), (Bytes{0xC0, 0xC1, '\n', 0xE0}));
    // Setting it directly keeps a copy too.
    auto Greek = TEncoding::GetEncoding(1253);
    Memo.SetEncoding(Greek.get());
    Greek.reset();
    EXPECT_EQ(Memo.Encoding()->CodePage(), 1253);
}

TEST_F(RoundTripTest, ALoadThatStoppedAtNulSaysSo) {
    TMemoryStream In;
    Fill(In, Bytes{'a', 'b', 0, 'c'});
    Memo.Lines.LoadFromStream(&In);
    EXPECT_TRUE(Memo.LoadStoppedAtNull());
    EXPECT_EQ(Memo.AllText(), u"ab");
    Memo.SetNullReplacement(u' ');
    In.SetPosition(0);
    Memo.Lines.LoadFromStream(&In);
    EXPECT_FALSE(Memo.LoadStoppedAtNull());
    EXPECT_EQ(Memo.AllText(), u"ab c");
}

TEST_F(RoundTripTest, NullReplacementRefusesBreaksAndStyleCodes) {
    // 10 and 13 would split the paragraph, and the others are style codes. A refused value must
    // leave the setting as it was, here 0.
    for (Char c : {Char(10), Char(13), Char(1), Char(2), Char(3), Char(4), Char(21)}) {
        EXPECT_THROW(Memo.SetNullReplacement(c), EInvalidArgument) << int(c);
        EXPECT_EQ(Memo.NullReplacement(), 0);
    }
    // 0 comes last and takes the replacement away again, so that a load stops at a NUL as before.
    for (Char c : {Char(9), Char(' '), Char(0xFFFD), Char(0)}) {
        Memo.SetNullReplacement(c);
        EXPECT_EQ(Memo.NullReplacement(), c);
    }
}

TEST_F(RoundTripTest, SavingToAFullStreamRaisesInEveryEncoding) {
    Memo.SetTextBuf(String(200000, u'z').c_str());
    for (TEncoding* E : {TEncoding::Unicode(), TEncoding::ASCII(), TEncoding::UTF8(), TEncoding::Default(),
                         TEncoding::BigEndianUnicode()}) {
        // A new stream for each encoding, since one that took its 5000 bytes stays full. Even one
        // byte per character makes 200000 bytes, so every form runs out of room part-way.
        TFullStream Full(5000);
        EXPECT_THROW(Memo.Lines.SaveToStream(&Full, E), EWriteError) << StringToUtf8(E->EncodingName());
    }
}

TEST_F(RoundTripTest, AFailedSaveLeavesTheOldFile) {
    namespace fs = std::filesystem;
    const fs::path Dir = fs::path(KESTO_TEST_OUTPUT_DIR) / "loadsave";
    fs::create_directories(Dir);
    const fs::path File = Dir / "keep.txt";
    Memo.SetTextBuf(u"old content");
    Memo.Lines.SaveToFile(S(File.c_str()), TEncoding::UTF8());
    const Bytes Old = ReadFileBytes(File.string());
    // A save that fails part-way (an encoding error stands for a failing disk here).
    class TThrowingMemo : public TViewMemo {
    public:
        // The save to a file has to come through this virtual method. Seven bytes have gone out
        // before the throw, so the old content survives only if they did not go straight into the
        // target file.
        void SaveToStream(TStream* Stream, bool Ascii) override {
            Stream->WriteBuffer("partial", 7);
            (void)Ascii;
            throw EWriteError(u"Stream write error");
        }
    } Failing;
    Failing.SetTextBuf(u"new content");
    EXPECT_THROW(Failing.Lines.SaveToFile(S(File.c_str()), TEncoding::Unicode()), EWriteError);
    EXPECT_TRUE(ReadFileBytes(File.string()) == Old);
}

}  // namespace
}  // namespace kesto::lstest
