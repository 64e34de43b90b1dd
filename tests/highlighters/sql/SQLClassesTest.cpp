// The SQL highlighter on small texts, and on whole SQL scripts compared character by
// character with a small lexer written here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../HilitFixture.h"
#include "highlighters/SQLHilit.h"

namespace kesto::hilittest {
namespace {

// The classes, per character: '.' plain, 1 keyword, 2 comment, 3 string, 4 operator, 5 number
using Case = TContextCase;

TEST(SQLHighlighter, ClassifiesEachTokenOfOneLine) {
    // A phrase counts only as a whole: "DISTINCT DO" is a keyword and "DISTINCT" alone is plain,
    // and the "RIGHT" after "RIGHT ROLLBACK" stays plain too. "12ab" is no number, "$FF" is one,
    // and "*" is not among the operators.
    const Case cases[] = {
        {"select x from t", "111111...1111.."},
        {"SELECT Select selection", "111111.111111.........."},
        {"DISTINCT DO x", "11111111111.."},
        {"DISTINCT x", ".........."},
        {"ASC ASCASCENDING", "....111111111111"},
        {"a -- select 1", "..22222222222"},
        {"a # select 1", "....111111.5"},
        {"x /* 1 */ 2", "..2222222.5"},
        {"'it''s' \"q\" 7", "3333333.333.5"},
        {"(a+b)/c-d^2", "4.4.44.4.45"},
        {"count(*)+1", "111114.445"},
        {"a[1]", ".454"},
        {"'1 -- x' 3", "33333333.5"},
        {"RDB$DB_KEY $FF 12ab", "1111111111.555....."},
        {"RIGHT ROLLBACK RIGHT", "11111111111111......"},
    };
    ExpectContexts<TSQLHighlighter>(cases);
}

TEST(SQLHighlighter, CommentsAndStringsAcrossParagraphs) {
    // Only the block comment goes on into the next paragraph. An open string, in either kind of
    // quotes, and a "--" comment end with their own paragraph, so the word or number below them is
    // classified as usual.
    const Case cases[] = {
        {"a /* b\nc */ 1", "..2222|2222.5"},
        {"'abc\nselect", "3333|111111"},
        {"-- c\nselect", "2222|111111"},
        {"\"abc\n1", "3333|5"},
    };
    ExpectContexts<TSQLHighlighter>(cases);
}

TEST(SQLHighlighter, SharpCommentsOnlyWhenAsked) {
    TSQLHighlighter h(nullptr);
    h.SetUseSharpAsComment(true);
    auto m = NewMemo(&h, u"a # select 1\nselect");
    EXPECT_EQ(AllContexts(*m), "..2222222222|111111");
    // Switched off, the same "#" is plain again, and the rest of the line shows its keyword and
    // its number.
    h.SetUseSharpAsComment(false);
    auto n = NewMemo(&h, u"a # select 1");
    EXPECT_EQ(ContextString(*n), "....111111.5");
}

TEST(SQLHighlighter, AnItalicCodeNeverOpensAComment) {
    // Character 1 is the inline italic code: with static formatting on it stands in the
    // text, and must not start a comment while "#" comments are off.
    TSQLHighlighter h(nullptr);
    auto m = NewMemo(&h, String(u"a ") + Char(1) + u"b" + Char(1) + u" select 1");
    const std::string c = ContextString(*m);
    EXPECT_EQ(c.find('2'), std::string::npos) << c;
    // A line left wholly plain would pass the check for comments as well, so the keyword "select"
    // has to show that the text was parsed.
    EXPECT_NE(c.find('1'), std::string::npos) << c;
}

TEST(SQLHighlighter, KeywordTableAndDefaultStyles) {
    TSQLHighlighter h(nullptr);
    // The table holds 212 words at 0 to 211 and then 8 operators at 212 to 219. The styling and
    // streaming tests address entries by these numbers, so a word added in the middle shifts them.
    ASSERT_EQ(h.Keywords()->GetCount(), 220);
    EXPECT_EQ(h.Keywords()->getKeywords(0), u"ACTIVE");
    EXPECT_EQ(h.Keywords()->getKeywords(52), u"DISTINCT DO");
    EXPECT_EQ(h.Keywords()->getKeywords(211), u"YEAR");
    EXPECT_EQ(h.Keywords()->getKeywords(212), u"(");
    EXPECT_EQ(h.Keywords()->getKeywords(219), u"+");
    // A highlighter made at run time shows what its properties report.
    for (int32_t pair : {sqlBlockComment, sqlSharpComment, sqlDashComment})
        EXPECT_EQ(h.StartStopKeys()->Items(pair)->Attributes.Foregnd, h.Comments()->Foreground());
    EXPECT_EQ(h.Comments()->Foreground(), 0xFF0000);
    auto m = NewMemo(&h, u"/* c */ from 5 'x' +");
    // Offsets in this text: the comment at 0, "from" at 8, the number at 13, the string at 15 and
    // the "+" at 19.
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[0].Foregnd, 0xFF0000);
    // The mask keeps the low six bits, where bold is 1, italic 2, underline 4 and the alternate
    // font 32.
    EXPECT_EQ(a[0].DynStyle & 0x3F, 2);  // italic
    EXPECT_EQ(a[8].DynStyle & 0x3F, 1);  // bold
    EXPECT_EQ(a[13].Foregnd, 255);
    EXPECT_EQ(a[15].Backgnd, 0xC0C0C0);
    EXPECT_EQ(a[19].Foregnd, 255);
    EXPECT_EQ(a[19].DynStyle & 0x3F, 1);
}

TEST(SQLHighlighter, NumbersNeverTakeAKeywordsIndex) {
    TSQLHighlighter h(nullptr);
    auto m = NewMemo(&h, u"ACTIVE 12");
    const auto a = Attributes(*m, 0);
    const int kw = DynToLevel(a[0]), nb = DynToLevel(a[7]);
    // The levels index KeyIndex below, so a negative one must stop the test here before it is
    // used.
    ASSERT_GE(kw, 0);
    ASSERT_GE(nb, 0);
    EXPECT_EQ(a[0].KeyIndex[kw], 0);
    // "ACTIVE" has index 0, so a number left at 0 would pass for that keyword. Indices from 220 on
    // lie past the last table entry.
    EXPECT_GE(a[7].KeyIndex[nb], 220);
}

// ---------------------------------------------------------------------------------------
// An independent lexer: what an SQL programmer sees, in the highlighter's classes.

class TRefLexer {
public:
    // Takes its words from the highlighter's own list, so the comparison checks how text is split
    // and not which words are reserved. Entries with a blank are kept apart, because the
    // word-by-word lookup in MarkWords could not find them.
    explicit TRefLexer(bool Sharp) : fSharp(Sharp) {
        for (const String& w : TSQLHighlighter::ReservedWords()) {
            String u = Upper(w);
            if (u.find(u' ') == String::npos)
                fWords.insert(u);
            else
                fPhrases.push_back(u);
        }
    }

    // Gives one class character per character of t. An open block comment is kept in fBlock for
    // the next call, so the paragraphs of a text must come in order and each text needs a fresh
    // lexer. Quotes and line comments are local and end with the paragraph. Sections and operators
    // are marked first, and words only where the text is still plain.
    std::string Line(StringView t) {
        const size_t n = t.size();
        std::string cls(n, '.');
        Char quote = 0;
        bool line = false;
        for (size_t i = 0; i < n; ++i) {
            const Char c = t[i];
            // Zero after the last character, so a closing "/" or "-" can never look like the first
            // half of a pair.
            const Char d = i + 1 < n ? t[i + 1] : 0;
            if (fBlock) {
                cls[i] = '2';
                if (c == u'*' && d == u'/') {
                    cls[++i] = '2';
                    fBlock = false;
                }
            } else if (line) {
                cls[i] = '2';
            } else if (quote) {
                cls[i] = '3';
                // The closing quote already has its class. A doubled quote closes the string and
                // opens another at once, so 'it''s' is class 3 throughout without a special case.
                if (c == quote) quote = 0;
            } else if (c == u'/' && d == u'*') {
                fBlock = true;
                cls[i] = cls[i + 1] = '2';
                ++i;
            } else if ((c == u'-' && d == u'-') || (fSharp && c == u'#')) {
                line = true;
                cls[i] = '2';
            } else if (c == u'\'' || c == u'"') {
                quote = c;
                cls[i] = '3';
            } else if (String(u"()[]/-^+").find(c) != String::npos) {
                cls[i] = '4';
            }
        }
        MarkWords(t, cls);
        return cls;
    }

private:
    // Changes a to z only and keeps the length, so a position found in the upper-cased copy is
    // valid in the text itself.
    static String Upper(StringView s) {
        String u(s);
        for (Char& c : u)
            if (c >= u'a' && c <= u'z') c = Char(c - 32);
        return u;
    }
    // The bound protects the table lookup. Characters from 256 on never delimit, so they belong to
    // words.
    static bool Delim(Char c) { return c < 256 && SQLDelimiters[c]; }
    static bool Hex(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
    // Decimal digits, or "$" followed by at least one hex digit: "12" and "$1F" are numbers, "$"
    // and "12ab" are not. The word must not be empty, since its first character is read unchecked.
    static bool Number(StringView w) {
        size_t from = w[0] == u'$' ? 1 : 0;
        if (from == w.size()) return false;
        for (size_t k = from; k < w.size(); ++k)
            if (from ? !Hex(w[k]) : !(w[k] >= u'0' && w[k] <= u'9')) return false;
        return true;
    }
    // True when no character from From up to, but not including, To has a class yet. This keeps
    // words inside comments and strings from being marked.
    static bool Plain(const std::string& cls, size_t From, size_t To) {
        for (size_t k = From; k < To; ++k)
            if (cls[k] != '.') return false;
        return true;
    }
    void MarkWords(StringView t, std::string& cls) const {
        // Phrases go first. Once "DISTINCT DO" is marked, the word loop finds its parts no longer
        // plain and leaves them; the other way round, a word that is also a keyword by itself
        // would block the phrase.
        const String up = Upper(t);
        for (const String& p : fPhrases)
            for (size_t at = up.find(p); at != String::npos; at = up.find(p, at + 1)) {
                const size_t e = at + p.size();
                // A phrase needs a delimiter or the edge of the line on both sides, so "DISTINCT
                // DOX" does not count.
                if ((at == 0 || Delim(t[at - 1])) && (e == t.size() || Delim(t[e])) && Plain(cls, at, e))
                    for (size_t k = at; k < e; ++k) cls[k] = '1';
            }
        size_t i = 0;
        while (i < t.size()) {
            if (Delim(t[i])) {
                ++i;
                continue;
            }
            size_t e = i;
            while (e < t.size() && !Delim(t[e])) ++e;
            if (Plain(cls, i, e)) {
                const StringView w = t.substr(i, e - i);
                // The word list is asked before the number test, so a reserved word wins. Anything
                // else goes back to plain, which it was already.
                const char mark = fWords.count(Upper(w)) ? '1' : Number(w) ? '5' : '.';
                for (size_t k = i; k < e; ++k) cls[k] = mark;
            }
            i = e;
        }
    }

    bool fSharp;
    bool fBlock = false;
    std::set<String> fWords;
    std::vector<String> fPhrases;
};

std::vector<std::string> SqlFiles() {
    std::vector<std::string> out{KESTO_SOURCE_DIR "/tests/highlighters/sql/data/orders.sql"};
    // The SQL scripts a PostgreSQL server installs, where present.
    std::error_code ec;
    // With an error code instead of an exception, a missing directory gives the end iterator, and
    // the list holds only the project's own sample.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/postgresql", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // At most 40 files, the sample included, unless KESTO_SQL_CLASSIFY_ALL is set to whatever
        // value. Directory order is unspecified, so the chosen files can differ between machines.
        if (it->is_regular_file(ec) && it->path().extension() == ".sql" &&
            (std::getenv("KESTO_SQL_CLASSIFY_ALL") || out.size() < 40))
            out.push_back(it->path().string());
    }
    return out;
}

// Returns its findings through the parameters because ASSERT needs a void function. A failed
// ASSERT leaves this function only, and the calling test goes on.
void CompareWithReference(bool Sharp, std::set<char>& Seen, int& Lines) {
    for (const std::string& f : SqlFiles()) {
        String text = ReadFile(f);
        ASSERT_FALSE(text.empty()) << f;
        TSQLHighlighter h(nullptr);
        h.SetUseSharpAsComment(Sharp);
        auto m = NewMemo(&h, text);
        TRefLexer ref(Sharp);
        for (int32_t i = 0; i < m->ParagraphCount(); ++i) {
            pParInfo p = m->IParList()->getParPointers(i);
            // A paragraph without text may have a null pointer, which is replaced by an empty
            // literal.
            const StringView line(p->ParText ? p->ParText : u"", size_t(GetParLength(*p)));
            const std::string want = ref.Line(line), got = ContextString(*m, i);
            ++Lines;
            Seen.insert(got.begin(), got.end());
            if (want != got) {
                size_t k = 0;
                while (k < want.size() && want[k] == got[k]) ++k;
                ADD_FAILURE() << f << " line " << i + 1 << " column " << k + 1 << "\n  text " << StringToUtf8(line)
                              << "\n  want " << want << "\n  got  " << got;
                // Leaves this file at its first difference, since one missed comment end would
                // make the following lines differ too. The next file is still compared.
                break;
            }
        }
    }
}

TEST(SQLHighlighter, ClassifiesSqlScriptsAsTheReferenceLexer) {
    std::set<char> seen;
    int lines = 0;
    CompareWithReference(false, seen, lines);
    EXPECT_GT(lines, 80);
    // A set is sorted, so this says that each of the six classes occurred at least once and that
    // no other did.
    EXPECT_EQ(std::string(seen.begin(), seen.end()), ".12345");
    CompareWithReference(true, seen, lines);
}

}  // namespace
}  // namespace kesto::hilittest
