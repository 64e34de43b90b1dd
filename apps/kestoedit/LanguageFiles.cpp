/*
 * Picks a highlighter for a file in two steps: LanguageOfFile turns the name's extension into a
 * language, and For turns that language into a highlighter. The Pascal, SQL, HTML and XML
 * highlighters are built once and kept by TLanguageHighlighters, while the C++ one is passed in by
 * the caller. Scripts in HTML pages are handled by a further highlighter chained behind the HTML
 * one.
 */
#include "apps/kestoedit/LanguageFiles.h"

#include "apps/kestoedit/SourceFiles.h"

namespace kesto::kestoedit {

namespace {

String LowerExtension(const String& FileName) {
    const size_t Slash = FileName.find_last_of(u'/');
    const size_t Dot = FileName.find_last_of(u'.');
    // A dot before the last slash belongs to a directory: "src.d/Makefile" gives an empty
    // extension, while "src.d/A.SQL" gives ".sql".
    if (Dot == String::npos || (Slash != String::npos && Dot < Slash)) return {};
    String R = FileName.substr(Dot);
    // Folds ASCII letters only, which is enough for the extensions compared below.
    for (Char& c : R)
        if (c >= u'A' && c <= u'Z') c = Char(c - u'A' + u'a');
    return R;
}

// The words of scripts in web pages; they apply inside script content only.
constexpr const char16_t* ScriptWords[] = {
    u"break",  u"case", u"catch",    u"class", u"const", u"continue",   u"default", u"delete", u"do",    u"else",
    u"false",  u"for",  u"function", u"if",    u"in",    u"instanceof", u"let",     u"new",    u"null",  u"return",
    u"switch", u"this", u"throw",    u"true",  u"try",   u"typeof",     u"var",     u"void",   u"while", u"with"};

}  // namespace

TSourceLanguage LanguageOfFile(const String& FileName) {
    const String Ext = LowerExtension(FileName);
    if (Ext == u".pas" || Ext == u".pp" || Ext == u".dpr" || Ext == u".inc") return TSourceLanguage::Pascal;
    if (Ext == u".sql") return TSourceLanguage::Sql;
    if (Ext == u".html" || Ext == u".htm") return TSourceLanguage::Html;
    if (Ext == u".xml" || Ext == u".svg") return TSourceLanguage::Xml;
    // Asked last, so the extensions above win even if IsSourceFileName would accept them too.
    return IsSourceFileName(FileName) ? TSourceLanguage::Cpp : TSourceLanguage::None;
}

TLanguageHighlighters::TLanguageHighlighters()
    : fPascal(std::make_unique<TOOPHighlighter>(nullptr)),
      fSql(std::make_unique<TSQLHighlighter>(nullptr)),
      fScript(std::make_unique<TExtHighlighter>(nullptr)),
      fHtml(std::make_unique<THtmlHighlighter>(nullptr)),
      fXml(std::make_unique<THtmlHighlighter>(nullptr)) {
    // Underscore and dollar sign are not delimiters, so whole-word matching leaves the "this" in
    // "do_this" or "$this" alone.
    fScript->SetDelimiters(ksCharSet(u"\t !\"#%&'()*+,-./:;<=>?[\\]^{|}~"));
    TExtKeywordList* k = fScript->Keywords();
    k->BeginUpdate();
    for (const char16_t* W : ScriptWords)
        k->AddExtKeyWord(W, {woMatchCase, woWholeWordsOnly}, {kfsBold}, 30, htmlScriptContext, 0, 0, -1, KeywordColor);
    k->EndUpdate();
    // Strings only: a comment would run over the "</script>" that ends the script.
    TExtStartStopList* p = fScript->StartStopKeys();
    // The same character opens and closes a string, so each quote needs its own pair and a '
    // inside "..." does not end it.
    for (const char16_t* Q : {u"\"", u"'"})
        p->AddExStartStopKey(Q, Q, {woMatchCase}, {}, 31, htmlScriptContext, 0, 0, -1, LiteralColor, {ssoParStop});
    fHtml->SetSubHighlighter(fScript.get());
    fXml->SetXMLSyntax(true);
}

// Unchains fScript before the members are destroyed, so fHtml holds no pointer to it whatever
// their order.
TLanguageHighlighters::~TLanguageHighlighters() { fHtml->SetSubHighlighter(nullptr); }

// The result stays owned by this object, or by Cpp's owner, and must not be deleted; None gives
// null.
TKestoHighlighter* TLanguageHighlighters::For(TSourceLanguage Language, TCPPHighlighter* Cpp) const {
    switch (Language) {
        case TSourceLanguage::Cpp: return Cpp;
        case TSourceLanguage::Pascal: return fPascal.get();
        case TSourceLanguage::Sql: return fSql.get();
        case TSourceLanguage::Html: return fHtml.get();
        case TSourceLanguage::Xml: return fXml.get();
        case TSourceLanguage::None: break;
    }
    return nullptr;
}

}  // namespace kesto::kestoedit
