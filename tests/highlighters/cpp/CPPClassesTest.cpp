// The C++ highlighter on small texts, and on whole system headers compared character by
// character with a small lexer written here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../HilitFixture.h"
#include "highlighters/CPPHilit.h"

namespace kesto::hilittest {
namespace {

// The classes, per character: '.' plain, 1 keyword, 2 literal, 3 comment, 4 directive, 5 number
using Case = TContextCase;

// Checks the classes the C++ highlighter gives to characters, on short texts with written-out
// expectations and then on system headers. For the headers, TRefLexer classifies a paragraph
// independently and Classes reads what the highlighter gave it; the two strings must match.
// TRefLexer carries state between calls, so a file's lines must reach a new object in order. Its
// scan marks comments, literals and directives before MarkWords looks for keywords and numbers in
// the rest.
TEST(CPPHighlighter, ClassifiesEachTokenOfOneLine) {
    const Case cases[] = {
        {"int x = 10;", "111.....55."},
        {"inta = 1;", ".......5."},
        {"  #include <a>", "44444444444444"},
        {"x #include", ".........."},
        {"s = \"a\\\"b\" + 2;", "....222222...5."},
        {"s = \"C:\\\\\" + 2;", "....222222...5."},
        {"c = '\"'; int", "....222..111"},
        {"n = 1'000;", "....5.555."},
        {"n = 0x7fff'ffff; c = L'a';", "....555555............222."},
        {"a // int 10", "..333333333"},
        {"a /* int */ 7", "..333333333.5"},
        {"0x1F $FF 0X1F 1.5e3", "5555.555......5...."},
        {"#define X 1 // c", "4444444444443333"},
        {"#if 0 /* c */ x", "444444333333344"},
        {"/*c*/12", "3333355"},
        {"char* p; !true", "1111......1111"},
        {"unsigned __int64 u;", "11111111.1111111..."},
        {"__rrti __rrtix __trhead", "111111.........11111111"},
    };
    // The quote splits words: in 0x7fff'ffff the first half is a number and ffff stays plain,
    // while 1'000 gives two numbers. 0X1F is plain because the prefix is matched in lower case,
    // and 1.5e3 marks just the leading 1, since 5e3 is not made of digits alone.
    ExpectContexts<TCPPHighlighter>(cases);
}

TEST(CPPHighlighter, CommentsAndLiteralsAcrossParagraphs) {
    const Case cases[] = {
        {"a /* b\nc */ d", "..3333|3333.."},
        {"\"abc\nint", "2222|111"},
        {"// c \\\nint\nint", "333333|333|111"},
        {"#define A \\\n  10\nint", "44444444444|4444|111"},
        {"#define A /* x\n y */ 1\nint", "44444444443333|3333344|111"},
        {"s = \"a\\\nb\" 1", "....222|22.5"},
    };
    // An unclosed string ends with its paragraph unless the last character is a backslash, whereas
    // a block comment runs on. When such a comment opens inside a directive, the text after its
    // end is still directive, hence the closing 44 in 3333344.
    ExpectContexts<TCPPHighlighter>(cases);
}

TEST(CPPHighlighter, KeywordTableAndDefaultStyles) {
    TCPPHighlighter h(nullptr);
    ASSERT_EQ(h.Keywords()->GetCount(), 97);
    EXPECT_EQ(h.Keywords()->getKeywords(0), u"__rrti");
    EXPECT_EQ(h.Keywords()->getKeywords(78), u"__trhead");
    EXPECT_EQ(h.Keywords()->getKeywords(96), u"__asm");
    // A highlighter made at run time shows what its properties report.
    const StartStopInfo* block = h.StartStopKeys()->Items(cppBlockComment);
    EXPECT_EQ(block->Attributes.Foregnd, h.CommentMultiLine()->Foreground());
    EXPECT_EQ(h.CommentMultiLine()->Foreground(), 0x800000);
    auto m = NewMemo(&h, u"/* c */ int 5");
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[0].Foregnd, 0x800000);
    EXPECT_EQ(a[8].DynStyle & 0x3F, 1);  // bold
    EXPECT_EQ(a[12].Foregnd, 255);
}

TEST(CPPHighlighter, NumbersNeverTakeAKeywordsIndex) {
    TCPPHighlighter h(nullptr);
    auto m = NewMemo(&h, u"__rrti 12");
    const auto a = Attributes(*m, 0);
    const int kw = DynToLevel(a[0]), nb = DynToLevel(a[7]);
    ASSERT_GE(kw, 0);
    ASSERT_GE(nb, 0);
    EXPECT_EQ(a[0].KeyIndex[kw], 0);
    EXPECT_NE(a[7].KeyIndex[nb], a[0].KeyIndex[kw]);
    // The keyword table uses indexes 0 to 96, so a number's index must be 97 or more; otherwise it
    // could be taken for a keyword's entry.
    EXPECT_GE(a[7].KeyIndex[nb], 97);
}

// ---------------------------------------------------------------------------------------
// An independent lexer: what a C++ programmer sees, in the highlighter's classes.

class TRefLexer {
  public:
    TRefLexer() {
        for (const String& w : TCPPHighlighter::ReservedWords())
            if (w.find(u' ') == String::npos) fWords.insert(w);
    }

    // Classes of one line, carrying the state of the lines before.
    std::string Line(StringView t) {
        const size_t n = t.size();
        std::string cls(n, '.');
        // A # opens a directive when it is the first non-blank and nothing is carried over from
        // the line before. In x #include the first non-blank is x, so the line stays plain.
        if (fInner == None && !fDirective) {
            size_t b = 0;
            while (b < n && (t[b] == u' ' || t[b] == u'\t')) ++b;
            if (b < n && t[b] == u'#') fDirective = true;
        }
        const char base = fDirective ? '4' : '.';
        for (size_t i = 0; i < n; ++i) {
            const Char c = t[i];
            // Zero past the end makes the two-character tests fail there, so cls[i + 1] is written
            // just when it exists.
            const Char d = i + 1 < n ? t[i + 1] : 0;
            switch (fInner) {
                case None:
                    if (c == u'/' && d == u'/') {
                        fInner = LineComment;
                        cls[i] = '3';
                    } else if (c == u'/' && d == u'*') {
                        fInner = Block;
                        cls[i] = cls[i + 1] = '3';
                        // Steps over the star, so that a slash directly after it cannot close the
                        // comment with the star that opened it.
                        ++i;
                    } else if (c == u'"' || (c == u'\'' && !DigitSeparator(t, i))) {
                        fInner = c == u'"' ? String2 : Char2;
                        cls[i] = '2';
                    } else {
                        cls[i] = base;
                    }
                    break;
                case LineComment:
                    cls[i] = '3';
                    break;
                case Block:
                    cls[i] = '3';
                    if (c == u'*' && d == u'/') {
                        cls[i + 1] = '3';
                        // Steps over the slash, which would otherwise be examined again as plain
                        // text and lose its 3, or open a new comment if a star followed.
                        ++i;
                        fInner = None;
                    }
                    break;
                case String2:
                case Char2:
                    cls[i] = '2';
                    // The character after a backslash is taken along unexamined, so of two
                    // backslashes before a quote the second is consumed and the quote closes the
                    // string. A backslash ending the line leaves the literal open.
                    if (c == u'\\' && i + 1 < n) {
                        cls[++i] = '2';
                    } else if (c == (fInner == String2 ? u'"' : u'\'')) {
                        fInner = None;
                    }
                    break;
            }
        }
        MarkWords(t, cls);
        const bool joined = n > 0 && t[n - 1] == u'\\';
        // Without a trailing backslash, line comments and literals end here, but a block comment
        // stays open and keeps the directive flag with it. The order matters: a directive ending
        // in a line comment must have that comment closed first, or the flag would stay set for
        // the next line.
        if (!joined) {
            if (fInner == LineComment || fInner == String2 || fInner == Char2) fInner = None;
            if (fInner == None) fDirective = false;
        }
        return cls;
    }

  private:
    enum Inner { None, LineComment, Block, String2, Char2 };

    static bool Delim(Char c) { return c < 256 && CPPDelimiters[c]; }
    // 1'000 and 0x7fff'ffff: a quote inside a word, except after a prefix of its own.
    static bool DigitSeparator(StringView t, size_t i) {
        auto word = [](Char c) { return c < 128 && (iswalnum(c) || c == u'_'); };
        if (i == 0 || i + 1 >= t.size() || !word(t[i - 1]) || !word(t[i + 1])) return false;
        const StringView before = t.substr(0, i);
        // In L'a' the text before the quote ends with a whole-word L, so the quote opens a
        // literal. In 0x7fff'ffff no prefix matches and the quote is a separator.
        for (StringView p :
             {StringView(u"u8"), StringView(u"L"), StringView(u"u"), StringView(u"U")})
            if (before.ends_with(p) &&
                (before.size() == p.size() || !word(before[before.size() - p.size() - 1])))
                return false;
        return !(before.ends_with(u"u8"));
    }
    static bool Hex(Char c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    static bool Number(StringView w) {
        auto all = [](StringView s, bool (*f)(Char)) {
            for (Char c : s)
                if (!f(c)) return false;
            return true;
        };
        // The word has at least one character, as MarkWords passes non-empty runs. For $FF and
        // 0x1F the digits after the prefix are tested; with nothing after the prefix the test
        // passes too.
        if (w[0] == u'$') return all(w.substr(1), Hex);
        if (w.size() >= 2 && w[0] == u'0' && w[1] == u'x') return all(w.substr(2), Hex);
        return all(w, [](Char c) { return c >= u'0' && c <= u'9'; });
    }
    // Words of plain code: keywords and numbers.
    void MarkWords(StringView t, std::string& cls) const {
        size_t i = 0;
        while (i < t.size()) {
            if (Delim(t[i])) {
                ++i;
                continue;
            }
            size_t e = i;
            while (e < t.size() && !Delim(t[e])) ++e;
            // One character already given to a comment, literal or directive leaves the whole word
            // as it is.
            bool plain = true;
            for (size_t k = i; k < e; ++k) plain = plain && cls[k] == '.';
            const StringView w = t.substr(i, e - i);
            if (plain) {
                const char mark = fWords.count(String(w)) ? '1' : Number(w) ? '5' : '.';
                for (size_t k = i; k < e; ++k) cls[k] = mark;
            }
            i = e;
        }
    }

    std::set<String> fWords;
    Inner fInner = None;
    bool fDirective = false;
};

std::string Classes(TKestoMemo& M, int32_t Par) {
    std::string s;
    for (int32_t c : Contexts(M, Par)) s += c == 0 ? '.' : char('0' + c);
    return s;
}

// KESTO_CPP_CLASSIFY_ALL=1 widens the comparison to every header below the two system folders.
std::vector<std::string> AllHeaders() {
    std::vector<std::string> out;
    for (const char* root : {"/usr/include/c++/12", "/usr/include"}) {
        // Errors land in ec instead of being thrown: a root that does not exist gives the end
        // iterator at once, and a failed step ends the walk of that root.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_regular_file(ec) && !it->is_symlink(ec)) out.push_back(it->path().string());
        }
    }
    return out;
}

TEST(CPPHighlighter, ClassifiesSystemHeadersAsTheReferenceLexer) {
    const char* files[] = {"/usr/include/c++/12/bits/locale_facets.tcc",
                           "/usr/include/c++/12/bits/regex_compiler.tcc",
                           "/usr/include/c++/12/bits/basic_string.h",
                           "/usr/include/c++/12/bits/chrono.h",
                           "/usr/include/c++/12/bits/stl_algo.h",
                           "/usr/include/stdio.h",
                           "/usr/include/stdlib.h",
                           "/usr/include/string.h",
                           "/usr/include/c++/12/bits/locale_conv.h",
                           "/usr/include/c++/12/format",
                           "/usr/include/c++/12/bits/stl_tree.h",
                           "/usr/include/unistd.h"};
    std::vector<std::string> list(std::begin(files), std::end(files));
    if (std::getenv("KESTO_CPP_CLASSIFY_ALL")) list = AllHeaders();
    int checked = 0, lines = 0;
    std::set<char> seen;
    for (const std::string& f : list) {
        String text = ReadFile(f);
        // ReadFile returns an empty string for a file it cannot open, so absent headers are
        // skipped; the minimum counts below catch a run that compared too little.
        if (text.empty()) continue;
        ++checked;
        TCPPHighlighter h(nullptr);
        auto m = NewMemo(&h, text);
        TRefLexer ref;
        for (int32_t i = 0; i < m->ParagraphCount(); ++i) {
            pParInfo p = m->IParList()->getParPointers(i);
            const StringView line(p->ParText ? p->ParText : u"", size_t(GetParLength(*p)));
            const std::string want = ref.Line(line), got = Classes(*m, i);
            ++lines;
            seen.insert(got.begin(), got.end());
            if (want != got) {
                size_t k = 0;
                while (k < want.size() && want[k] == got[k]) ++k;
                ADD_FAILURE() << f << " line " << i + 1 << " column " << k + 1 << "\n  text "
                              << StringToUtf8(line) << "\n  want " << want << "\n  got  " << got;
                // Leaves this file after its first difference, since a wrong state could carry
                // into the lines below.
                break;
            }
        }
    }
    EXPECT_GE(checked, 5) << "system headers not found";
    EXPECT_GT(lines, 20000);
    // The set is sorted and a dot comes before the digits, so this demands that the six classes
    // occurred and nothing else did.
    EXPECT_EQ(std::string(seen.begin(), seen.end()), ".12345");
}

}  // namespace
}  // namespace kesto::hilittest
