// The Object Pascal highlighter on small texts, and on whole Pascal sources compared
// character by character with a small lexer written here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../HilitFixture.h"
#include "highlighters/OOPHilit.h"

namespace kesto::hilittest {
namespace {

// The classes, per character: '.' plain, 1 keyword, 2 string or character code, 3 comment, 4
// directive, 5 number, 6 assembler block, 7 assembler word, 8 string in assembler, 9 symbol
using Case = TContextCase;

// The mark string has one character per character of the text: in the first case "begin" gives
// 11111, ":=" gives 99 and "1" gives 5. The words read and write are keywords only between
// property and its semicolon, and "1.5" is 595 because the point is a symbol between two numbers.
TEST(OOPHighlighter, ClassifiesEachTokenOfOneLine) {
    const Case cases[] = {
        {"begin x := 1; end;", "11111...99.59.1119"},
        {"BEGIN Begin beginning", "11111.11111.........."},
        {"s := #13#10;", "..99.2222229"},
        {"#13#10'a'#$0D#x", "22222222222222."},
        {"property Name: string read FName write SetName;", "11111111.....9.111111.1111.......11111........9"},
        {"x := read; write(index)", "..99.....9......9.....9"},
        {"{$IFDEF X} {c} (*d*) // e", "4444444444.333.33333.3333"},
        {"'it''s' 12 $FF 1.5", "2222222.55.555.595"},
        {"a[i]^.b := c + d * e - f < g", ".9.999..99...9...9...9...9.."},
        {"asm mov eax, 1; end; begin", "77767776666665667779.11111"},
        {"ASM Nop END; and", "777677767779.111"},
    };
    ExpectContexts<TOOPHighlighter>(cases);
}

// A bar stands for a paragraph break. Comments, directives, assembler blocks and property
// declarations go on over it, while an unclosed string ends with its paragraph: "'abc" gives 2222
// and the "end" below it is a keyword again.
TEST(OOPHighlighter, CommentsAndBlocksAcrossParagraphs) {
    const Case cases[] = {
        {"{ a\nbegin }\nend", "333|3333333|111"},
        {"(* a\n*) 1", "3333|33.5"},
        {"{$I\nx} 1", "444|44.5"},
        {"'abc\nend", "2222|111"},
        {"asm\n  mov eax, 'x' // c\nend;", "777|6677766666688863333|7779"},
        {"property A: T\n  read F;", "11111111..9..|..1111..9"},
    };
    ExpectContexts<TOOPHighlighter>(cases);
}

TEST(OOPHighlighter, KeywordTableAndDefaultStyles) {
    TOOPHighlighter h(nullptr);
    // The table has three ranges, on which other tests rely by number: Pascal words 0 to 84, the
    // last six of them the property words, assembler words 85 to 250 and symbols 251 to 265, thus
    // 85 + 166 + 15 = 266.
    ASSERT_EQ(h.Keywords()->GetCount(), 266);
    EXPECT_EQ(h.Keywords()->getKeywords(0), u"and");
    EXPECT_EQ(h.Keywords()->getKeywords(79), u"implements");
    EXPECT_EQ(h.Keywords()->getKeywords(84), u"write");
    EXPECT_EQ(h.Keywords()->getKeywords(85), u"ASM");
    EXPECT_EQ(h.Keywords()->getKeywords(250), u"XOR");
    EXPECT_EQ(h.Keywords()->getKeywords(251), u"(");
    EXPECT_EQ(h.Keywords()->getKeywords(265), u"^");
    ASSERT_EQ(h.StartStopKeys()->Count(), 13);
    // A highlighter made at run time shows what its properties report: the assembler
    // block is not underlined.
    EXPECT_EQ(h.StartStopKeys()->Items(oopAsmBlock)->Attributes.Style, TKestoFontStyles{});
    auto m = NewMemo(&h, u"{c} begin 5 'x' asm nop end");
    const auto a = Attributes(*m, 0);
    // The indexes are columns of the text: 0 the comment, 4 "begin", 10 the number, 12 the string,
    // 19 the space after "asm" and 20 "nop".
    EXPECT_EQ(a[0].Foregnd, 0x800000);
    EXPECT_EQ(a[4].DynStyle & 0x3F, 1);  // bold
    EXPECT_EQ(a[10].Foregnd, 255);
    EXPECT_EQ(a[12].Backgnd, 0xC0C0C0);
    EXPECT_EQ(a[20].Backgnd, 0xFFFF);  // an assembler word, bold on yellow
    EXPECT_EQ(a[19].Foregnd, 0x800080);
}

TEST(OOPHighlighter, NumbersNeverTakeAKeywordsIndex) {
    TOOPHighlighter h(nullptr);
    auto m = NewMemo(&h, u"and 12");
    const auto a = Attributes(*m, 0);
    const int kw = DynToLevel(a[0]), nb = DynToLevel(a[4]);
    ASSERT_GE(kw, 0);
    ASSERT_GE(nb, 0);
    EXPECT_EQ(a[0].KeyIndex[kw], 0);
    // A number's index lies beyond the 266 table entries, so a lookup by index cannot take "12"
    // for "and", which has index 0.
    EXPECT_GE(a[4].KeyIndex[nb], 266);
}

// ---------------------------------------------------------------------------------------
// An independent lexer: what a Pascal programmer sees, in the highlighter's classes.

class TRefLexer {
public:
    // Words from 79 up go into a set of their own because they count only inside a property
    // declaration. The assembler words are inserted unchanged, yet Word looks them up in upper
    // case, so their table must hold them that way.
    TRefLexer() {
        const auto& r = TOOPHighlighter::ReservedWords();
        for (size_t i = 0; i < r.size(); ++i) (i >= 79 ? fPropertyWords : fWords).insert(Up(r[i]));
        for (const String& w : TOOPHighlighter::AsmWords()) fAsmWords.insert(w);
    }

    // fInner, fAsm and fProperty carry over from one call to the next, so the lines of a text must
    // come in order and each text needs a new lexer. Strings and // comments keep no state and end
    // with the line.
    std::string Line(StringView t) {
        const size_t n = t.size();
        std::string cls(n, '.');
        for (size_t i = 0; i < n; ++i) {
            const Char c = t[i];
            const Char d = i + 1 < n ? t[i + 1] : 0;
            if (fInner != None) {
                cls[i] = fInner == Directive ? '4' : '3';
                if (fInner == ParAst && c == u'*' && d == u')') {
                    cls[++i] = '3';
                    fInner = None;
                } else if ((fInner == Brace || fInner == Directive) && c == u'}') {
                    fInner = None;
                }
                continue;
            }
            const char base = fAsm ? '6' : '.';
            // Inside a property declaration no comment, string or character code is looked for;
            // its characters go to the word and symbol branches below.
            if (!fProperty && c == u'/' && d == u'/') {
                for (; i < n; ++i) cls[i] = '3';
                break;
            }
            if (!fProperty && c == u'{') {
                fInner = d == u'$' ? Directive : Brace;
                cls[i] = fInner == Directive ? '4' : '3';
            } else if (!fProperty && c == u'(' && d == u'*') {
                fInner = ParAst;
                cls[i] = cls[i + 1] = '3';
                // Stepping over the star keeps it from also closing the comment: "(*)" stays open.
                ++i;
            } else if (!fProperty && c == u'\'') {
                const char s = fAsm ? '8' : '2';
                cls[i] = s;
                while (++i < n && t[i] != u'\'') cls[i] = s;
                if (i < n) cls[i] = s;
            } else if (!fProperty && !fAsm && c == u'#') {
                cls[i] = '2';
                // The # is marked with or without digits: #$0D gives 2222, while #x gives 2 and
                // leaves x to be read as a word.
                const bool hex = d == u'$';
                if (hex) cls[++i] = '2';
                while (i + 1 < n && (hex ? iswxdigit(t[i + 1]) : iswdigit(t[i + 1]))) cls[++i] = '2';
            } else if (!Delim(c)) {
                // Word returns the index after the word and the loop adds one, hence the minus
                // one. As t[i] is no delimiter, the word has at least one character and the loop
                // moves on.
                i = Word(t, i, cls) - 1;
            } else {
                cls[i] = !fAsm && String(u"(),.;:=[]<>+-*^").find(c) != String::npos ? '9' : base;
                if (fProperty && c == u';') fProperty = false;
            }
        }
        return cls;
    }

private:
    enum Inner { None, Brace, ParAst, Directive };

    static String Up(StringView s) {
        String u(s);
        for (Char& c : u)
            if (c >= u'a' && c <= u'z') c = Char(c - 32);
        return u;
    }
    static bool Delim(Char c) { return c < 256 && OOPDelimiters[c]; }
    static bool Number(StringView w) {
        const size_t from = w[0] == u'$' ? 1 : 0;
        if (from == w.size()) return false;
        for (size_t k = from; k < w.size(); ++k)
            if (from ? !iswxdigit(w[k]) : !iswdigit(w[k])) return false;
        return true;
    }
    // Classes the word at I; returns its end.
    size_t Word(StringView t, size_t I, std::string& cls) {
        size_t e = I;
        while (e < t.size() && !Delim(t[e])) ++e;
        const String w = Up(t.substr(I, e - I));
        char mark = fAsm ? '6' : '.';
        if (fAsm) {
            // Another ASM inside the block is marked 7 only at the column where the block was
            // opened, and the next other word inside the block clears that column.
            if (fAsmWords.count(w) && (w != u"ASM" || I == fAsmAt)) mark = '7';
            if (w == u"END") fAsm = false;
        } else if (w == u"ASM" && !fProperty) {
            fAsm = true;
            fAsmAt = I;
            mark = '7';
        } else if (fWords.count(w) || (fProperty && fPropertyWords.count(w))) {
            mark = '1';
            if (w == u"PROPERTY") fProperty = true;
        }
        if (mark == '.' || mark == '6')
            if (Number(t.substr(I, e - I))) mark = '5';
        for (size_t k = I; k < e; ++k) cls[k] = mark;
        fAsmAt = fAsm && w != u"ASM" ? SIZE_MAX : fAsmAt;
        return e;
    }

    std::set<String> fWords, fPropertyWords, fAsmWords;
    Inner fInner = None;
    bool fAsm = false;
    bool fProperty = false;
    size_t fAsmAt = SIZE_MAX;
};

std::vector<std::string> PascalFiles() {
    std::vector<std::string> out{KESTO_SOURCE_DIR "/tests/highlighters/oop/data/shapes.pas"};
    // The example programs of the Free Pascal unit packages, where present.
    std::error_code ec;
    // With an error code a missing directory gives the end iterator instead of an exception, and
    // then only the sample file is used.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string ext = it->path().extension().string();
        if (it->path().string().find("/fp-units-") != std::string::npos && it->is_regular_file(ec) &&
            (ext == ".pp" || ext == ".pas"))
            out.push_back(it->path().string());
    }
    return out;
}

TEST(OOPHighlighter, ClassifiesPascalSourcesAsTheReferenceLexer) {
    std::set<char> seen;
    int lines = 0;
    for (const std::string& f : PascalFiles()) {
        String text = ReadFile(f);
        ASSERT_FALSE(text.empty()) << f;
        TOOPHighlighter h(nullptr);
        auto m = NewMemo(&h, text);
        TRefLexer ref;
        for (int32_t i = 0; i < m->ParagraphCount(); ++i) {
            pParInfo p = m->IParList()->getParPointers(i);
            const StringView line(p->ParText ? p->ParText : u"", size_t(GetParLength(*p)));
            const std::string want = ref.Line(line), got = ContextString(*m, i);
            ++lines;
            seen.insert(got.begin(), got.end());
            if (want != got) {
                // got may be shorter than want: reading it at its size gives a null character,
                // which matches no mark and ends the search.
                size_t k = 0;
                while (k < want.size() && want[k] == got[k]) ++k;
                ADD_FAILURE() << f << " line " << i + 1 << " column " << k + 1 << "\n  text " << StringToUtf8(line)
                              << "\n  want " << want << "\n  got  " << got;
                // The lexer's state goes on from line to line, so one difference could cause many
                // more; the first one per file is enough.
                break;
            }
        }
    }
    // Fails when too little text was compared. The set is sorted, so the next check demands that
    // each class came up at least once.
    EXPECT_GT(lines, 160);
    EXPECT_EQ(std::string(seen.begin(), seen.end()), ".123456789");
}

}  // namespace
}  // namespace kesto::hilittest
