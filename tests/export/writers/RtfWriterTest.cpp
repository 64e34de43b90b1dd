// The RTF writer: the document line by line, run codes, the colour table, escapes and the
// 8-bit stream form.
#include "tests/export/writers/WriterFixture.h"

namespace kesto::exporttest {
namespace {

// Each call makes its own writer, so no setting carries over from one check to the next. The
// default leading of -1 means single line spacing.
std::string Rtf(TKestoMemo& m, float Leading = -1.0f, bool Dyn = true) {
    TKestoToRTF w(nullptr);
    w.SetKestoMemo(&m);
    w.SetRTFLeading(Leading);
    w.SetDynFormat(Dyn);
    return StreamBytes(w);
}

TEST(RtfWriter, WritesTheDocumentedExampleByteForByte) {
    // Fonts and colours are numbered from 0 in table order, so \f0 is Courier New and \cf0 black,
    // and \fs20 is 10 points counted in halves. Every style change begins with \plain and states
    // the whole run again. The \par that ends a paragraph is written at the start of the following
    // line, so the last one stands before the closing brace.
    auto m = ExampleMemo(u"Hi " + Bold + u"there" + Bold + u"\r\nx\\y");
    EXPECT_EQ(Rtf(*m),
              "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deftab720{\\fonttbl{\\f0\\fnil Courier New;}{\\f1\\fnil "
              "Arial;}}\r\n"
              "{\\colortbl\r\n"
              "\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green255\\blue0;}"
              "\\pard\\ql\\sl240\\slmult1\\plain\\f0\\fs20\\cf0 \r\n"
              "Hi \\plain\\f0\\fs20\\b\\cf0 there\\plain\\f0\\fs20\\cf0 \r\n"
              "\\par x\\\\y\r\n"
              "\\par }\r\n");
}

TEST(RtfWriter, AnEmptyControlHasNoTextButAStreamGetsAWholeDocument) {
    auto m = ExampleMemo(u"");
    TKestoToRTF w(nullptr);
    w.SetKestoMemo(m.get());
    EXPECT_EQ(w.Text(), u"");
    std::string s = StreamBytes(w);
    // The five lines are the font table, the opening of the colour table, the colours with the
    // first run codes, the empty paragraph, and the closing \par.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 5) << s;
    EXPECT_NE(s.find("\\cf0 \r\n\r\n\\par }\r\n"), std::string::npos) << s;
}

struct TLeadingCase {
    float Leading;
    const char* Expected;  // the spacing part of line 3
};

TEST(RtfWriter, LineSpacingFollowsTheLeading) {
    // A positive leading is a fixed height in inches: 0.25 times 1440 twips gives 360. A negative
    // one is a multiple of a single line of 240: 1.5 times 240 also gives 360, but with \slmult1
    // behind it. Zero writes no spacing code.
    const TLeadingCase Cases[] = {{0.25f, "\\ql\\sl360\\plain"},
                                  {-1.5f, "\\ql\\sl360\\slmult1\\plain"},
                                  {0.0f, "\\ql\\plain"},
                                  {-1.0f, "\\ql\\sl240\\slmult1\\plain"}};
    auto m = ExampleMemo(u"a");
    for (const TLeadingCase& c : Cases) EXPECT_NE(Rtf(*m, c.Leading).find(c.Expected), std::string::npos) << c.Leading;
}

TEST(RtfWriter, CharactersBeyondAsciiAreEscapedInTheStreamAndKeptInText) {
    // Latin-1, Latin Extended, Greek, the euro, a CJK ideograph and an astral character.
    auto m = ExampleMemo(u"\u00e9\u0142\u03b1\u20ac\u4e2d\U0001F600");
    std::string s = Rtf(*m);
    EXPECT_NE(s.find("\r\n\\u233?\\u322?\\u945?\\u8364?\\u20013?\\u-10179?\\u-8704?\r\n"), std::string::npos) << s;
    // The unsigned type matters: where plain char is signed, a byte above 0x7F would be negative
    // and pass this check.
    for (unsigned char c : s) EXPECT_LT(c, 0x80);
    TKestoToRTF w(nullptr);
    w.SetKestoMemo(m.get());
    EXPECT_NE(w.Text().find(u"\u00e9\u0142\u03b1\u20ac\u4e2d\U0001F600"), String::npos);
}

TEST(RtfWriter, RunCodesFollowStylesAndAreWrittenOnlyWhenTheyChange) {
    // Bold is switched on and off again before "d" with no character in between, so "c" and "d"
    // stay in one run and no codes are written. Bold and italic before "e" take effect together in
    // one group of codes.
    auto m = ExampleMemo(u"a" + Hilite + u"b" + Hilite + u"c" + Bold + Bold + u"d" + Bold + Italic + u"e");
    std::string s = Rtf(*m);
    EXPECT_NE(s.find("a\\plain\\f0\\fs20\\cf1\\highlight3 b\\plain\\f0\\fs20\\cf0 cd\\plain\\f0\\fs20\\b\\i\\cf0 e"),
              std::string::npos)
        << s;
}

TEST(RtfWriter, DynamicColoursJoinTheTableAndBlackIsAColour) {
    auto m = ExampleMemo(u"one two three");
    m->SetDynStyle(0, 3, {kfsItalic}, false, 0, 0, clNone, clBlack, false);
    m->SetDynStyle(4, 7, {kfsBold}, false, 0, 0, clAqua, clNavy, false);
    std::string s = Rtf(*m);
    // Black is already entry 0; aqua (background first) and navy follow.
    EXPECT_NE(s.find("\\red255\\green255\\blue0;\\red0\\green255\\blue255;\\red0\\green0\\blue128;}"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\\plain\\f0\\fs20\\i\\cf0 one"), std::string::npos) << s;
    // The fixed colours take entries 0 to 3, so aqua becomes 4 and navy 5. The text colour is
    // written before the background, although the background entered the table first.
    EXPECT_NE(s.find("\\plain\\f0\\fs20\\b\\cf5\\highlight4 two"), std::string::npos) << s;
    // Without dynamic formatting the attributes are ignored entirely.
    std::string plain = Rtf(*m, -1.0f, false);
    EXPECT_EQ(plain.find("\\red0\\green255"), std::string::npos);
    // The backslash at the end of the pattern keeps it from matching the \blue entries of the
    // colour table.
    EXPECT_EQ(plain.find("\\b\\"), std::string::npos);
}

TEST(RtfWriter, EscapesGroupsFontNamesAndLeavesOutControlCharacters) {
    // Unescaped, the braces in the font name would close the font table early. The bell stands
    // between a backslash and a tab; once it is left out, the escaped backslash is followed
    // directly by the tab, which is written as a raw character.
    auto m = ExampleMemo(u"{a}\\\x07\tb", u"Evil;}{\\rtf");
    std::string s = Rtf(*m);
    EXPECT_NE(s.find("{\\f0\\fnil Evil\\}\\{\\\\rtf;}"), std::string::npos) << s;
    EXPECT_NE(s.find("\\{a\\}\\\\\tb"), std::string::npos) << s;
    EXPECT_EQ(s.find('\x07'), std::string::npos);
    EXPECT_EQ(s.find('\0'), std::string::npos);
}

TEST(RtfWriter, AFormFeedOpeningAParagraphBreaksThePage) {
    // The literals are split because "b" and "c" are hex digits and would be read as part of \x0c.
    auto m = ExampleMemo(u"a\r\n\x0c" u"b\r\n\x0c" u"c");
    std::string s = Rtf(*m);
    EXPECT_NE(s.find("\r\n\\page b\r\n\\par \\page c\r\n"), std::string::npos) << s;
    EXPECT_EQ(s.find('\x0c'), std::string::npos);
}

TEST(RtfWriter, TheSelectionAndTheClipboardForm) {
    auto m = ExampleMemo(u"ab\u20accd");
    m->SetSelStart(1);
    m->SetSelLength(3);
    TKestoToRTF w(nullptr);
    w.SetKestoMemo(m.get());
    String sel = w.Selection();
    EXPECT_NE(sel.find(u"\\cf0 \r\nb\u20acc\r\n\\par }\r\n"), String::npos) << StringToUtf8(sel);
    std::string clip;
    w.FormatForClipboard(clip);
    EXPECT_NE(clip.find("b\\u8364?c\r\n\\par }"), std::string::npos) << clip;
    EXPECT_EQ(clip.substr(0, 5), "{\\rtf");
}

TEST(RtfWriter, NeverWritesAByteOrderMark) {
    auto m = ExampleMemo(u"a");
    TKestoToRTF w(nullptr);
    w.SetKestoMemo(m.get());
    // The last argument asks for a mark in both calls, and the output still has to begin with the
    // opening group.
    EXPECT_EQ(StreamBytes(w, false, true).substr(0, 5), "{\\rtf");
    EXPECT_EQ(StreamBytes(w, true, true).substr(0, 5), "{\\rtf");
}

TEST(RtfWriter, WithoutAControlNothingIsWrittenAndSaveToFileSaysWhy) {
    TKestoToRTF w(nullptr);
    EXPECT_EQ(w.Text(), u"");
    EXPECT_EQ(StreamBytes(w), "");
    EXPECT_THROW(w.SaveToFile(u"/tmp/never-written.rtf", false, false), EKestoExportError);
    auto m = std::make_unique<TKestoMemo>(nullptr);
    w.SetKestoMemo(m.get());
    // The memo is destroyed while the writer still refers to it. The writer has to drop the
    // reference by itself, so that KestoMemo() returns null and not a dangling pointer.
    m.reset();
    EXPECT_EQ(w.KestoMemo(), nullptr);
}

}  // namespace
}  // namespace kesto::exporttest
