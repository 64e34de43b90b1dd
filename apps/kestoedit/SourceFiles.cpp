#include "apps/kestoedit/SourceFiles.h"

namespace kesto::kestoedit {

namespace {

constexpr const char16_t* SourceExtensions[] = {
    u".c", u".cc", u".cpp", u".cxx", u".h", u".hpp", u".hh", u".java", u".js", u".cs",
};

// Word delimiters of C-like text: everything but letters, digits and the underscore
// among the printable ASCII characters, so that "if(" and "x->y" hold whole words.
constexpr const char16_t* SourceDelimiters = u"\t !\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";
// The control's own default, given back when a file is no source.
constexpr const char16_t* PlainDelimiters = u"\t $%&,./:;<=>";

String Lower(const String& S) {
    String R = S;
    for (Char& c : R)
        if (c >= u'A' && c <= u'Z') c = Char(c - u'A' + u'a');
    return R;
}

}  // namespace

bool IsSourceFileName(const String& FileName) {
    const size_t Slash = FileName.find_last_of(u'/');
    const size_t Dot = FileName.find_last_of(u'.');
    if (Dot == String::npos || (Slash != String::npos && Dot < Slash)) return false;
    const String Ext = Lower(FileName.substr(Dot));
    for (const char16_t* E : SourceExtensions)
        if (Ext == E) return true;
    return false;
}

void UseSourceDelimiters(TKestoMemo* Memo, bool Source) {
    Memo->SetDelimiters(ksCharSet(Source ? SourceDelimiters : PlainDelimiters));
}

void ApplyEditorStyles(TCPPHighlighter* H) {
    H->CPPKeywords()->SetForeground(KeywordColor);
    for (THighlightInfo* c : {H->CommentSingleLine(), H->CommentMultiLine()}) {
        c->SetBackground(clNone);
        c->SetForeground(CommentColor);
    }
    for (THighlightInfo* l : {H->Strings(), H->Numbers()}) {
        l->SetBackground(clNone);
        l->SetForeground(LiteralColor);
    }
    H->Directives()->SetBackground(clNone);
    H->Directives()->SetForeground(DirectiveColor);
}

void AttachHighlighter(TKestoMemo* Memo, TKestoHighlighter* Highlighter) {
    Memo->Keywords()->Clear();
    Memo->StartStopKeys()->Clear();
    Memo->SetHighlighter(Highlighter);
    Memo->ReApplyKeywords();
}

}  // namespace kesto::kestoedit
