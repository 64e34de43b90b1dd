// Which highlighter kestoedit gives a file, by its extension: C-like sources, Object
// Pascal, SQL, HTML and XML.
#pragma once

#include <memory>

#include "highlighters/CPPHilit.h"
#include "highlighters/HtmlHighlight.h"
#include "highlighters/OOPHilit.h"
#include "highlighters/SQLHilit.h"

namespace kesto::kestoedit {

enum class TSourceLanguage { None, Cpp, Pascal, Sql, Html, Xml };

// By the extension, in any letter case: the C-like ones of IsSourceFileName, .pas .pp
// .dpr .inc, .sql, .html .htm, .xml .svg.
TSourceLanguage LanguageOfFile(const String& FileName);

// The highlighters of the languages other than C++, made once. HTML gets a small
// sub-highlighter for the words and strings of its scripts.
class TLanguageHighlighters {
public:
    TLanguageHighlighters();
    ~TLanguageHighlighters();
    // Cpp is the editor's own C++ highlighter; null for None.
    TKestoHighlighter* For(TSourceLanguage Language, TCPPHighlighter* Cpp) const;

    TOOPHighlighter* Pascal() const { return fPascal.get(); }
    TSQLHighlighter* Sql() const { return fSql.get(); }
    THtmlHighlighter* Html() const { return fHtml.get(); }
    THtmlHighlighter* Xml() const { return fXml.get(); }
    TExtHighlighter* Script() const { return fScript.get(); }

private:
    std::unique_ptr<TOOPHighlighter> fPascal;
    std::unique_ptr<TSQLHighlighter> fSql;
    std::unique_ptr<TExtHighlighter> fScript;
    std::unique_ptr<THtmlHighlighter> fHtml;
    std::unique_ptr<THtmlHighlighter> fXml;
};

}  // namespace kesto::kestoedit
