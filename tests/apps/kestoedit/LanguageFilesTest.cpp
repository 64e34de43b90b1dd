// Which highlighter kestoedit gives each kind of file, and what the one of web pages lays
// over the scripts in them.
#include <gtest/gtest.h>

#ifdef KESTOEDIT_PATH

#include "apps/kestoedit/LanguageFiles.h"
#include "apps/kestoedit/SourceFiles.h"
#include "tests/highlighters/HilitFixture.h"

namespace kesto::kestoedit::test {
namespace {

// Checks how a file name becomes a language, how a language picks a highlighter, and what the HTML
// highlighter does with scripts. LanguageOfFile maps the name, and TLanguageHighlighters::For
// turns the result into a highlighter. The last test runs one line of a web page through a memo
// and reads the attributes back by character position.
TEST(LanguageFiles, AreKnownByTheirExtension) {
    const struct {
        const char16_t* Name;
        TSourceLanguage Language;
    } Cases[] = {
        {u"a.pas", TSourceLanguage::Pascal},
        {u"A.PP", TSourceLanguage::Pascal},
        {u"p.dpr", TSourceLanguage::Pascal},
        {u"defs.inc", TSourceLanguage::Pascal},
        {u"q.SQL", TSourceLanguage::Sql},
        {u"i.html", TSourceLanguage::Html},
        {u"i.HTM", TSourceLanguage::Html},
        {u"c.xml", TSourceLanguage::Xml},
        {u"/d/pic.svg", TSourceLanguage::Xml},
        {u"m.cpp", TSourceLanguage::Cpp},
        {u"a.js", TSourceLanguage::Cpp},
        {u"notes.txt", TSourceLanguage::None},
        {u"/x.pas/readme", TSourceLanguage::None},
        {u"a.pas.bak", TSourceLanguage::None},
        {u"", TSourceLanguage::None},
    };
    for (const auto& C : Cases) EXPECT_EQ(LanguageOfFile(C.Name), C.Language) << StringToUtf8(C.Name);
}

TEST(LanguageFiles, EachLanguageHasItsHighlighter) {
    TLanguageHighlighters L;
    TCPPHighlighter Cpp(nullptr);
    // The C++ highlighter belongs to the caller, so For hands back the very object it was given;
    // the other languages come from the set itself.
    EXPECT_EQ(L.For(TSourceLanguage::Cpp, &Cpp), &Cpp);
    EXPECT_EQ(L.For(TSourceLanguage::Pascal, &Cpp), L.Pascal());
    EXPECT_EQ(L.For(TSourceLanguage::Sql, &Cpp), L.Sql());
    EXPECT_EQ(L.For(TSourceLanguage::Html, &Cpp), L.Html());
    EXPECT_EQ(L.For(TSourceLanguage::Xml, &Cpp), L.Xml());
    EXPECT_EQ(L.For(TSourceLanguage::None, &Cpp), nullptr);
    EXPECT_FALSE(L.Html()->XMLSyntax());
    EXPECT_TRUE(L.Xml()->XMLSyntax());
}

TEST(LanguageFiles, ScriptsInWebPagesAreHighlightedInsideScriptsOnly) {
    TLanguageHighlighters L;
    // Position 4 is the quote of 'x', 16 the var just inside the script, 24 the quote of 'a', 30
    // the second slash of the comment and 44 the middle letter of the last var.
    auto M = hilittest::NewMemo(L.Html(), u"var 'x' <script>var s = 'a'; // c</script> var");
    const auto A = hilittest::Attributes(*M, 0);
    EXPECT_FALSE(A[0].IsActive());
    EXPECT_FALSE(A[4].IsActive());
    EXPECT_EQ(A[16].Foregnd, KeywordColor);
    EXPECT_EQ(A[24].Foregnd, LiteralColor);
    // Holds if the comment is either without an active attribute or marked with the script
    // context; an active attribute of another context fails.
    EXPECT_FALSE(A[30].IsActive() && A[30].Context != htmlScriptContext);
    EXPECT_FALSE(A[44].IsActive());
}

}  // namespace
}  // namespace kesto::kestoedit::test

#endif
