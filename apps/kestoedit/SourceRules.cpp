/*
 * Decides from a file name whether its text counts as C-like source, and fills or empties the
 * control's keyword and start-stop lists to match. The editor window asks IsSourceFileName first
 * and then calls ApplySourceRules or ClearSourceRules. Both change the lists and delimiters first
 * and call ReApplyKeywords last, so that the text already present is matched against the finished
 * set.
 */
#include "apps/kestoedit/SourceRules.h"

namespace kesto::kestoedit {

namespace {

// The reserved words of C++20 and the alternative operator names, and the two
// identifiers with a special meaning in declarations.
constexpr const char16_t* CppKeywords[] = {
    u"alignas",      u"alignof",       u"and",          u"and_eq",     u"asm",
    u"auto",         u"bitand",        u"bitor",        u"bool",       u"break",
    u"case",         u"catch",         u"char",         u"char8_t",    u"char16_t",
    u"char32_t",     u"class",         u"compl",        u"concept",    u"const",
    u"consteval",    u"constexpr",     u"constinit",    u"const_cast", u"continue",
    u"co_await",     u"co_return",     u"co_yield",     u"decltype",   u"default",
    u"delete",       u"do",            u"double",       u"dynamic_cast", u"else",
    u"enum",         u"explicit",      u"export",       u"extern",     u"false",
    u"float",        u"for",           u"friend",       u"goto",       u"if",
    u"inline",       u"int",           u"long",         u"mutable",    u"namespace",
    u"new",          u"noexcept",      u"not",          u"not_eq",     u"nullptr",
    u"operator",     u"or",            u"or_eq",        u"private",    u"protected",
    u"public",       u"register",      u"reinterpret_cast", u"requires", u"return",
    u"short",        u"signed",        u"sizeof",       u"static",     u"static_assert",
    u"static_cast",  u"struct",        u"switch",       u"template",   u"this",
    u"thread_local", u"throw",         u"true",         u"try",        u"typedef",
    u"typeid",       u"typename",      u"union",        u"unsigned",   u"using",
    u"virtual",      u"void",          u"volatile",     u"wchar_t",    u"while",
    u"xor",          u"xor_eq",        u"override",     u"final",
};

// Lower case and with the dot, because they are compared with a lowered extension that keeps its
// dot.
constexpr const char16_t* SourceExtensions[] = {
    u".c", u".cc", u".cpp", u".cxx", u".h", u".hpp", u".hh", u".java", u".js", u".cs",
};

// Word delimiters of C-like text: everything but letters, digits and the underscore
// among the printable ASCII characters, so that "if(" and "x->y" hold whole words.
constexpr const char16_t* SourceDelimiters = u"\t !\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";
// The control's own default, given back when a file is no source.
constexpr const char16_t* PlainDelimiters = u"\t $%&,./:;<=>";

// Changes A to Z only, which is enough for the ASCII extensions it is compared with.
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
    // A dot before the last slash belongs to a folder: "src.c/notes" is no source, while
    // "src/Main.CPP" yields ".cpp" and is one.
    if (Dot == String::npos || (Slash != String::npos && Dot < Slash)) return false;
    const String Ext = Lower(FileName.substr(Dot));
    for (const char16_t* E : SourceExtensions)
        if (Ext == E) return true;
    return false;
}

void ApplySourceRules(TKestoMemo* Memo) {
    TKeywordList* K = Memo->Keywords();
    // Clearing and more than ninety additions are bracketed as one update of the list.
    K->BeginUpdate();
    K->Clear();
    for (const char16_t* Word : CppKeywords)
        K->AddKeyWord(Word, {woMatchCase, woWholeWordsOnly}, {kfsBold}, KeywordContext, 0, clNone, KeywordColor);
    K->EndUpdate();

    TStartStopKeyList* S = Memo->StartStopKeys();
    S->Clear();
    const TWordOptions Exact{woMatchCase};
    S->AddStartStopKey(u"//", u"", Exact, {kfsItalic}, CommentContext, 0, clNone, CommentColor, true);
    S->AddStartStopKey(u"/*", u"*/", Exact, {kfsItalic}, CommentContext, 0, clNone, CommentColor, false);
    S->AddStartStopKey(u"\"", u"\"", Exact, {}, LiteralContext, 0, clNone, LiteralColor, true);
    S->AddStartStopKey(u"'", u"'", Exact, {}, LiteralContext, 0, clNone, LiteralColor, true);

    // Whole-word matching depends on this set: "if(" yields "if" because the bracket delimits,
    // while "for_each" stays one word because the underscore does not.
    Memo->SetDelimiters(ksCharSet(SourceDelimiters));
    Memo->SetApplyKeyWords(true);
    Memo->SetApplyStartStopKeys(true);
    Memo->ReApplyKeywords();
}

// The two apply switches stay on; with both lists empty there is nothing left to match.
void ClearSourceRules(TKestoMemo* Memo) {
    Memo->Keywords()->Clear();
    Memo->StartStopKeys()->Clear();
    Memo->SetDelimiters(ksCharSet(PlainDelimiters));
    Memo->ReApplyKeywords();
}

}  // namespace kesto::kestoedit
