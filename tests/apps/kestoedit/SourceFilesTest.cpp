// Source files: which files are sources, and what the C++ highlighter lays over them.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include <memory>

#include "apps/kestoedit/SourceFiles.h"

namespace kesto::kestoedit::test {
namespace {

struct NameCase {
    const char16_t* Name;
    bool Source;
};

TEST(SourceFiles, AreKnownByTheirExtension) {
    const NameCase Cases[] = {
        {u"a.c", true},         {u"a.cc", true},        {u"/x/a.cpp", true},     {u"a.cxx", true},
        {u"a.h", true},         {u"a.hpp", true},       {u"a.hh", true},         {u"A.JAVA", true},
        {u"app.min.js", true},  {u"Form.Cs", true},     {u"a.txt", false},       {u"README", false},
        {u"a.cpp.bak", false},  {u"/dir.cpp/notes", false}, {u"a.c++", false},  {u".h", true},
        {u"a.json", false},     {u"", false},
    };
    for (const NameCase& C : Cases) EXPECT_EQ(IsSourceFileName(C.Name), C.Source) << StringToUtf8(C.Name);
}

class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        M = std::make_unique<TKestoMemo>(nullptr);
        UseSourceDelimiters(M.get(), true);
        AttachHighlighter(M.get(), &H);
    }
    void TearDown() override { M->SetHighlighter(nullptr); }
    // The style the rule set gives the first character of the Nth occurrence of Marker.
    TKestoFontStyles StyleAt(const String& Marker, int Nth = 0) {
        const String T = M->Text();
        size_t At = T.find(Marker);
        for (int i = 0; i < Nth && At != String::npos; ++i) At = T.find(Marker, At + 1);
        EXPECT_NE(At, String::npos) << StringToUtf8(Marker);
        M->DoDynParse(0, M->ParagraphCount() - 1, false);
        M->SetSelStart(int32_t(At) + 1);
        return M->SelStyle();
    }
    TCPPHighlighter H{nullptr};
    std::unique_ptr<TKestoMemo> M;
};

struct StyleCase {
    const char16_t* Marker;
    int Nth;
    bool Bold;
    bool Italic;
};

TEST_F(Rules, KeywordsCommentsAndLiteralsGetTheirStyles) {
    M->SetText(
        u"int main() { if(x) return 0; }\r\n"
        u"int iffy = my_int + int_max; // for the record\r\n"
        u"const char* s = \"for while\"; char c = 'i';\r\n"
        u"/* a block comment\r\n"
        u"   over lines, with class inside */ struct S;\r\n"
        u"x = a/b; y = \"/* no comment */\"; while (y) {}\r\n");
    const StyleCase Cases[] = {
        {u"int main", 0, true, false},     // a keyword at the start
        {u"if(x)", 0, true, false},        // ended by a parenthesis
        {u"return 0", 0, true, false},
        {u"iffy", 0, false, false},        // a keyword's prefix in a longer word
        {u"my_int", 0, false, false},      // the underscore belongs to the word
        {u"int_max", 0, false, false},
        {u"// for", 0, false, true},       // a line comment
        {u"for the", 0, false, true},      // no keyword inside it
        {u"for while", 0, false, true},    // nor inside a string (italic)
        {u"'i'", 0, false, true},
        {u"char c", 0, true, false},       // after the string has ended
        {u"over lines", 0, false, true},   // a block comment carries over the break
        {u"class inside", 0, false, true},
        {u"struct S", 0, true, false},     // after the block comment
        {u"/b;", 0, false, false},         // a slash alone opens nothing
        {u"no comment", 0, false, true},   // comment keys inside a string are string
        {u"while (y)", 0, true, false},
    };
    for (const StyleCase& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Marker));
        const TKestoFontStyles S = StyleAt(C.Marker, C.Nth);
        EXPECT_EQ(S.Contains(kfsBold), C.Bold);
        EXPECT_EQ(S.Contains(kfsItalic), C.Italic);
    }
}

TEST_F(Rules, ALiteralLeftOpenEndsWithItsLine) {
    M->SetText(u"s = \"open\r\nreturn 1;\r\n");
    EXPECT_TRUE(StyleAt(u"return").Contains(kfsBold));
}

TEST_F(Rules, EditsAreHighlightedAsTheyAreMade) {
    M->SetText(u"x = 1;\r\n");
    M->DoDynParse(0, M->ParagraphCount() - 1, false);
    M->SetSelStart(0);
    M->SetSelText(u"// ");
    EXPECT_TRUE(StyleAt(u"x =").Contains(kfsItalic));
    M->SetSelStart(0);
    M->SetSelLength(3);
    M->ClearSelection();
    EXPECT_FALSE(StyleAt(u"x =").Contains(kfsItalic));
    M->SetSelStart(0);
    M->SetSelText(u"return ");
    EXPECT_TRUE(StyleAt(u"return").Contains(kfsBold));
    M->SetSelStart(M->CharCount());
    M->SetSelText(u"/* open\r\nint y;");
    EXPECT_TRUE(StyleAt(u"int y").Contains(kfsItalic));
    EXPECT_FALSE(StyleAt(u"int y").Contains(kfsBold));
}

TEST_F(Rules, DetachingTakesTheAttributesOffAndPlainDelimitersComeBack) {
    M->SetText(u"int x; // note\r\n");
    EXPECT_TRUE(StyleAt(u"int").Contains(kfsBold));
    AttachHighlighter(M.get(), nullptr);
    UseSourceDelimiters(M.get(), false);
    EXPECT_EQ(M->Highlighter(), nullptr);
    EXPECT_TRUE(StyleAt(u"int").Empty());
    EXPECT_TRUE(StyleAt(u"note").Empty());
    EXPECT_FALSE(M->Delimiters().test('('));
    EXPECT_TRUE(M->Delimiters().test(' '));
}

TEST_F(Rules, EscapedQuotesAndPreprocessorLines) {
    M->SetText(u"s = \"a\\\"b\"; int c;\r\n  #include <x>\r\nint d;\r\n");
    EXPECT_FALSE(StyleAt(u"b\"").Contains(kfsBold));
    EXPECT_TRUE(StyleAt(u"b\"").Contains(kfsItalic));  // still in the string
    EXPECT_TRUE(StyleAt(u"int c").Contains(kfsBold));
    EXPECT_TRUE(StyleAt(u"include").Contains(kfsItalic));
    EXPECT_TRUE(StyleAt(u"int d").Contains(kfsBold));
}

}  // namespace
}  // namespace kesto::kestoedit::test

#endif
