// The HTML highlighter on small texts, and on whole HTML and XML files compared character
// by character with a small tokenizer written here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "../HilitFixture.h"
#include "highlighters/HtmlHighlight.h"
#include "support/highlight/DynStyles.h"

namespace kesto::hilittest {
namespace {

// The classes, per character: '.' plain, 1 tag body, 2 script, 3 comment, 4 "<", 5 element name, 6
// bare or unknown tag, 7 ">", 8 attribute name, 9 value, '+' entity or server block
using Case = TContextCase;

// The "=" counts with the attribute name, and quotes count with the value. In "<td align='l r' x>"
// that gives 4, 55, 1 for the blank, six 8s for "align=", five 9s for the quoted value with its
// inner blank, 11 for " x" and 7.
TEST(HtmlHighlighter, ClassifiesEachTokenOfOneLine) {
    const Case cases[] = {
        {"<a href=\"x>y\" id=3>text</a>", "4518888899999188897....4557"},
        {"<img src=a.png></img>", "455518888999997466667"},
        {"<p>x</p><foo bar>", "457.4557466666667"},
        {"a &amp; b &lt c &#160;", "..+++++...+++...++++++"},
        {"<script>var x = 1;</script> t", "455555572222222222777777777.."},
        {"<% code %> <?php x ?>", "4++++++++7.4++++++++7"},
        {"<BR><HEAD x=1>", "45574555566667"},
        {"<!DOCTYPE html>", "455555555111117"},
        {"< a=1>", "466667"},
        {"<td align='l r' x>", "455188888899999117"},
    };
    ExpectContexts<THtmlHighlighter>(cases);
}

// "|" in the expected string parts the paragraphs. An open comment, tag, script or server block
// must carry on in the next one: "<a" leaves the tag open, so " href=x>" still gives 1, 88888, 9,
// 7.
TEST(HtmlHighlighter, SectionsAcrossParagraphs) {
    const Case cases[] = {
        {"<!-- c\nd --> e", "333333|33333.."},
        {"<a\n href=x>t", "45|18888897."},
        {"<script>\nif (a < b) x();\n</script>", "45555557|222222222222222|777777777"},
        {"<% a\nb %>c", "4+++|+++7."},
    };
    ExpectContexts<THtmlHighlighter>(cases);
}

TEST(HtmlHighlighter, StylesOfTheTokenClasses) {
    THtmlHighlighter h(nullptr);
    auto m = NewMemo(&h, u"<a href=x>t &amp;");
    // Indexes into the text: 0 "<", 1 the name, 3 to 7 "href=", 8 the value, 9 ">", 10 "t" and 12
    // "&". Colours hold blue in the high byte, so 0xFF0000 is blue. The mask keeps the low six
    // bits of DynStyle, which are 1 for bold.
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[0].Foregnd, 0xFF0000);  // "<" bold blue
    EXPECT_EQ(a[0].DynStyle & 0x3F, 1);
    EXPECT_EQ(a[1].Foregnd, 0x800000);  // the name bold navy
    EXPECT_EQ(a[1].DynStyle & 0x3F, 1);
    EXPECT_EQ(a[3].Foregnd, 0x8000);    // attribute name green
    EXPECT_EQ(a[8].Foregnd, 0x808080);  // value grey
    EXPECT_EQ(a[9].Foregnd, 0xFF0000);  // ">" bold blue
    EXPECT_FALSE(a[10].IsActive());     // plain text after
    EXPECT_EQ(a[12].Foregnd, 0xFF00FF);
}

TEST(HtmlHighlighter, ACustomKeywordReplacesAnElementsStyle) {
    THtmlHighlighter h(nullptr);
    // The keywords are upper case and the text lower, so they must match without regard to case.
    // "b" at index 23 has no keyword and keeps the element context.
    h.Keywords()->AddKeyWord(u"TABLE", {}, {kfsUnderline}, 20, 0, 0x111111, 0x222222);
    h.Keywords()->AddKeyWord(u"MYTAG", {}, {kfsItalic}, 21, 0, -1, 0x333333);
    auto m = NewMemo(&h, u"<table x=1><mytag y=2><b>");
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[1].Context, 20);
    EXPECT_EQ(a[1].Foregnd, 0x222222);
    EXPECT_EQ(a[1].DynStyle & 0x3F, 4);
    EXPECT_EQ(a[12].Context, 21);  // known only as a keyword: a tag that takes attributes
    EXPECT_EQ(a[18].Context, htmlAttributeContext);
    EXPECT_EQ(a[23].Context, htmlElementContext);
}

TEST(HtmlHighlighter, XmlNamesAreElementsThatTakeAttributes) {
    THtmlHighlighter h(nullptr);
    h.SetXMLSyntax(true);
    auto m = NewMemo(&h, u"<dir prefix=\"xdg\">fonts</dir>");
    EXPECT_EQ(ContextString(*m), "455518888888999997.....455557");
}

TEST(HtmlHighlighter, ScriptContentGoesToTheSubHighlighter) {
    // The sub-highlighter's entries admit the script context only.
    TExtHighlighter sub(nullptr);
    sub.SetDelimiters(ksCharSet(u"\t <>;=\"()"));
    sub.Keywords()->AddExtKeyWord(u"var", {woWholeWordsOnly}, {kfsBold}, 30, htmlScriptContext, 0, 0, -1, 0x0000FF);
    sub.StartStopKeys()->AddExStartStopKey(u"\"", u"\"", {}, {}, 31, htmlScriptContext, 0, 0, -1, 0x00FF00,
                                           {ssoParStop});
    THtmlHighlighter h(nullptr);
    // sub is declared before h and m after it, so they are destroyed in the order m, h, sub and no
    // pointer outlives what it points to.
    h.SetSubHighlighter(&sub);
    auto m = NewMemo(&h, u"var \"s\"<script>var s = \"a<b\";</script> var");
    const auto a = Attributes(*m, 0);
    EXPECT_EQ(a[0].Context, 0);  // outside script content the entries do not apply
    EXPECT_EQ(a[4].Context, 0);
    EXPECT_EQ(a[15].Context, 30);
    EXPECT_EQ(a[23].Context, 31);
    EXPECT_EQ(a[25].Context, 31);  // "<" inside the script's string
    EXPECT_EQ(a[30].Context, htmlCloseContext);
    EXPECT_EQ(a[40].Context, 0);
    // Keyword indexes of the sub-highlighter follow the elements: never an element's.
    const int lv = DynToLevel(a[15]);
    // Fatal on purpose: a negative level would index KeyIndex out of range in the next check.
    ASSERT_GE(lv, 0);
    EXPECT_GE(a[15].KeyIndex[lv], THtmlHighlighter::ElementCount);
}

TEST(HtmlHighlighter, DeepNestingNeverGoesPastTheDeepestLevel) {
    // Sections of the sub-highlighter that open everywhere, in plain context, nest to the
    // deepest level; a script tag inside them must not lay a record below it.
    TExtHighlighter sub(nullptr);
    sub.SetDelimiters(ksCharSet(u"\t <>()"));
    sub.StartStopKeys()->AddExStartStopKey(u"(", u")", {}, {}, 0, 0, ksPriorityEverywhere, 0, -1, 0x00FF00, {});
    THtmlHighlighter h(nullptr);
    h.SetSubHighlighter(&sub);
    for (size_t depth = 12; depth <= 17; ++depth) {
        // No ")" follows, so the sections opened in the first paragraph are still open when the
        // script tag, the entity and the attribute of the second are classified.
        auto m = NewMemo(&h, String(depth, u'(') + u"\r\n<script>x</script> &amp; <a b=1>");
        for (int32_t p = 0; p < 2; ++p)
            for (const DynInfoRec& r : Attributes(*m, p)) EXPECT_LE(DynToLevel(r), ksMaxDynLevel) << depth;
        EXPECT_NO_THROW(m->CheckIntegrity());
    }
}

// ---------------------------------------------------------------------------------------
// An independent tokenizer: what an HTML or XML author sees, in the highlighter's classes.

class TRefTokenizer {
public:
    explicit TRefTokenizer(bool Xml) : fXml(Xml) {}

    // Gives one class character for each character of t. Lines must be passed in file order,
    // starting with the first, because fState, fAttributes and fScriptTag carry over from call to
    // call.
    std::string Line(StringView t) {
        const size_t n = t.size();
        std::string cls(n, '.');
        size_t boundary = 0;  // where the tag body record stands in this line
        // Each handler returns the index to go on from. Only TagName can return i unmoved, as for
        // the empty name in "< a=1>", and it switches to Body, so the loop still ends. An empty
        // line leaves the state as it is.
        for (size_t i = 0; i < n;) {
            switch (fState) {
                case Text: i = InText(t, i, cls); break;
                case Comment: i = Until(t, i, u"-->", cls, '3', '3', Text); break;
                case Server:
                case Perl: i = Until(t, i, fState == Perl ? u"?>" : u"%>", cls, '+', '7', Text); break;
                case Script: {
                    size_t e = i;
                    while (e < n && !Match(t, e, u"</SCRIPT>", true)) ++e;
                    // Without a closing tag in this line, e equals n: the rest is script and the
                    // state stays Script. The closing tag gets class 7 on all nine characters and
                    // does not pass through TagName.
                    for (size_t k = i; k < e; ++k) cls[k] = '2';
                    if (e < n) {
                        for (size_t k = e; k < e + 9; ++k) cls[k] = '7';
                        fState = Text;
                        e += 9;
                    }
                    i = e;
                    break;
                }
                case Name:
                    i = TagName(t, i, cls);
                    // The search for an attribute name must not run back into the element name. In
                    // "<a =x>" it stops at index 2, so the blank and "=" become 8 and "a" stays 5.
                    boundary = i;
                    break;
                case Body: i = TagBody(t, i, cls, boundary); break;
            }
        }
        return cls;
    }

private:
    // Name holds from "<" until the name is read, Body from there to ">". Both can last into the
    // next line.
    enum State { Text, Comment, Server, Perl, Script, Name, Body };

    // Only the text is folded, and only a to z, so a key used with fold must be upper case. A key
    // that would run past the end of the line does not match.
    static bool Match(StringView t, size_t i, StringView key, bool fold) {
        if (i + key.size() > t.size()) return false;
        for (size_t k = 0; k < key.size(); ++k) {
            Char c = t[i + k];
            if (fold && c >= u'a' && c <= u'z') c = Char(c - 32);
            if (c != key[k]) return false;
        }
        return true;
    }
    // Marks up to and including Key (Last for its last character) and goes to Next.
    size_t Until(StringView t, size_t i, StringView key, std::string& cls, char c, char last, State next) {
        size_t e = i;
        while (e < t.size() && !Match(t, e, key, false)) ++e;
        // When the key is absent, the rest of the line takes c and fState is left alone, so the
        // next line resumes the search from its start.
        if (e >= t.size()) {
            for (size_t k = i; k < t.size(); ++k) cls[k] = c;
            return t.size();
        }
        for (size_t k = i; k < e + key.size(); ++k) cls[k] = c;
        cls[e + key.size() - 1] = last;
        fState = next;
        return e + key.size();
    }
    size_t InText(StringView t, size_t i, std::string& cls) {
        const Char c = t[i];
        // Tested before the plain "<" below, which would otherwise take a comment for a tag with
        // the name "!--".
        if (Match(t, i, u"<!--", false)) {
            cls[i] = cls[i + 1] = cls[i + 2] = cls[i + 3] = '3';
            // In "<!-->" the two dashes serve both the opening and the end: "-->" matches at i +
            // 2, Finish puts the state back to Text, and reading goes on at i + 5.
            fState = Comment;
            // The end is looked for from the character after "<".
            return i + 1 < t.size() && Match(t, i + 2, u"-->", false) ? (Finish(cls, i + 2, 3), i + 5) : i + 4;
        }
        if (c == u'<') {
            cls[i] = '4';
            // With "<" as the last character d is 0, so the state becomes Name and the name is
            // looked for in the next line.
            const Char d = i + 1 < t.size() ? t[i + 1] : 0;
            if (d == u'%' || d == u'?') {
                fState = d == u'%' ? Server : Perl;
                cls[i + 1] = '+';
                // "<%>" closes at once: the end is looked for from the "%" on.
                if (i + 2 < t.size() && t[i + 2] == u'>') {
                    cls[i + 2] = '7';
                    fState = Text;
                    return i + 3;
                }
                return i + 2;
            }
            fState = Name;
            return i + 1;
        }
        if (c == u'&') {
            // The semicolon is optional: "&lt c" marks three characters, "&#160;" six. As "&"
            // itself continues the run, adjoining entities such as "&a&b" are marked as one.
            size_t e = i + 1;
            while (e < t.size() && (iswalnum(t[e]) || t[e] == u'#' || t[e] == u'&' || t[e] == u'_') && t[e] < 128) ++e;
            if (e < t.size() && t[e] == u';') ++e;
            for (size_t k = i; k < e; ++k) cls[k] = '+';
            return e;
        }
        return i + 1;
    }
    void Finish(std::string& cls, size_t At, size_t Len) {
        for (size_t k = At; k < At + Len; ++k) cls[k] = '3';
        fState = Text;
    }
    size_t TagName(StringView t, size_t i, std::string& cls) {
        size_t e = i;
        while (e < t.size() && t[e] != 0 && t[e] != u' ' && t[e] != u'\t' && t[e] != u'>') ++e;
        // Folded to upper case to compare with the element table. A leading "/" is still part of
        // the name here and gets its class, so "</p>" is 4557.
        String up(t.substr(i, e - i));
        for (Char& c : up)
            if (c >= u'a' && c <= u'z') c = Char(c - 32);
        int element = -1;
        bool closing = false;
        if (fXml && !up.empty()) {
            // Any name will do in XML. Index 1 lets the attribute flag be read from the table, and
            // since it is not 0, the tag does not open a script.
            element = 1;
        } else if (!up.empty()) {
            StringView name(up);
            closing = name[0] == u'/';
            if (closing) name.remove_prefix(1);
            for (int k = 0; k < THtmlHighlighter::ElementCount; ++k) {
                // A closing tag counts only if the element has a complement: "</img>" gives
                // 466667, while "</p>" gives 4557.
                const HtmlElementRecord& r = THtmlHighlighter::Element(k);
                if (name == r.Element && (!closing || r.Complement)) element = k;
            }
        }
        for (size_t k = i; k < e; ++k) cls[k] = element >= 0 ? '5' : '6';
        // The order of the tests matters: element may be -1, and Element must not be called with
        // it. Unknown and closing tags take no attributes, so their bodies get class 6.
        fAttributes = element >= 0 && !closing && THtmlHighlighter::Element(element).Attributes;
        fScriptTag = element == 0;
        fState = Body;
        return e;
    }
    size_t TagBody(StringView t, size_t i, std::string& cls, size_t& boundary) {
        const char body = fAttributes ? '1' : '6';
        size_t g = i;
        while (g < t.size() && t[g] != u'>' && !(fAttributes && t[g] == u'=')) ++g;
        // Neither ">" nor "=" is left in this line: all of it is body, and the state stays Body
        // for the next one.
        if (g >= t.size()) {
            for (size_t k = i; k < g; ++k) cls[k] = body;
            return g;
        }
        if (t[g] == u'>') {
            for (size_t k = i; k < g; ++k) cls[k] = body;
            cls[g] = '7';
            // fScriptTag is set for "</script>" too, if that reaches TagName. fAttributes is false
            // for a closing tag, and so keeps it from opening a script.
            fState = fScriptTag && fAttributes ? Script : Text;
            return g + 1;
        }
        // An attribute: the word before "=", its value after.
        size_t name = g;
        while (name > boundary && (t[name - 1] == u' ' || t[name - 1] == u'\t')) --name;
        while (name > boundary && t[name - 1] != u' ' && t[name - 1] != u'\t') --name;
        // In "<td align='l r' x>" the "=" is at 9 and the search goes back to 4, so only the blank
        // at 3 is body and 4 to 9 become 8.
        for (size_t k = i; k < name; ++k) cls[k] = body;
        for (size_t k = name; k <= g; ++k) cls[k] = '8';
        size_t v = g + 1;
        while (v < t.size() && (t[v] == u' ' || t[v] == u'\t')) ++v;
        if (v < t.size() && (t[v] == u'"' || t[v] == u'\'')) {
            // A quote that is not closed takes the rest of the line. It is not remembered: the
            // next line starts in Body as usual.
            const Char q = t[v++];
            while (v < t.size() && t[v] != q) ++v;
            if (v < t.size()) ++v;
        } else {
            while (v < t.size() && t[v] != u' ' && t[v] != u'\t' && t[v] != u'>') ++v;
        }
        // Starts right after "=", so blanks before the value get its class as well.
        for (size_t k = g + 1; k < v; ++k) cls[k] = '9';
        // Keeps the next name from running back into this value: in "<a x="1"y=2>" the second name
        // starts at 8, where without the limit it would reach back to 3.
        boundary = v;
        return v;
    }

    bool fXml;
    State fState = Text;
    // Set by TagName and read by TagBody, perhaps lines later, so they have to be fields.
    bool fAttributes = false;
    bool fScriptTag = false;
};

std::vector<std::string> Files(bool Xml) {
    std::vector<std::string> out;
    if (Xml) {
        for (const char* f :
             {"/etc/fonts/fonts.conf", "/usr/share/dbus-1/system.conf", "/usr/share/dbus-1/session.conf"})
            if (std::filesystem::exists(f)) out.push_back(f);
        return out;
    }
    // Comes first and without an existence check, so the HTML list is not empty even where no
    // documentation is installed.
    out.push_back(KESTO_SOURCE_DIR "/tests/highlighters/html/data/page.html");
    // HTML documentation of the installed packages, where present.
    std::error_code ec;
    // The error_code forms do not throw: if the directory is missing, the iterator equals the end
    // and the loop is skipped. increment sets ec anew, so an error from the file queries below
    // does not stop the walk.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string ext = it->path().extension().string();
        // A file whose size cannot be read reports the largest value and is left out. The limit of
        // 40 includes the page above, and setting the environment variable lifts it.
        if (it->is_regular_file(ec) && (ext == ".html" || ext == ".htm") && it->file_size(ec) < 200000 &&
            (std::getenv("KESTO_HTML_CLASSIFY_ALL") || out.size() < 40))
            out.push_back(it->path().string());
    }
    return out;
}

void CompareWithReference(bool Xml, std::set<char>& Seen, int& Lines, int& Checked) {
    for (const std::string& f : Files(Xml)) {
        String text = ReadFile(f);
        if (text.empty()) continue;
        ++Checked;
        THtmlHighlighter h(nullptr);
        h.SetXMLSyntax(Xml);
        auto m = NewMemo(&h, text);
        // A fresh one for each file, as its state must start in Text.
        TRefTokenizer ref(Xml);
        for (int32_t i = 0; i < m->ParagraphCount(); ++i) {
            pParInfo p = m->IParList()->getParPointers(i);
            const StringView line(p->ParText ? p->ParText : u"", size_t(GetParLength(*p)));
            const std::string want = ref.Line(line), got = ContextString(*m, i);
            ++Lines;
            Seen.insert(got.begin(), got.end());
            if (want != got) {
                // got may be shorter than want: reading it at its own size gives the zero
                // character, which equals no class, so the search stops there.
                size_t k = 0;
                while (k < want.size() && want[k] == got[k]) ++k;
                ADD_FAILURE() << f << " line " << i + 1 << " column " << k + 1 << "\n  text " << StringToUtf8(line)
                              << "\n  want " << want << "\n  got  " << got;
                // Leaves this file only. After a first difference the two may be in different
                // states, and later lines would just repeat the failure.
                break;
            }
        }
    }
}

TEST(HtmlHighlighter, ClassifiesHtmlFilesAsTheReferenceTokenizer) {
    std::set<char> seen;
    int lines = 0, checked = 0;
    CompareWithReference(false, seen, lines, checked);
    EXPECT_GT(lines, 30);
    // A set is sorted by character code, "+" before "." before the digits, so this asks for all
    // eleven classes to have occurred in the highlighter's output.
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "+.123456789");
}

TEST(HtmlHighlighter, ClassifiesXmlFilesAsTheReferenceTokenizer) {
    std::set<char> seen;
    int lines = 0, checked = 0;
    CompareWithReference(true, seen, lines, checked);
    // Unlike the HTML test, this one depends wholly on files of the system and fails where none of
    // them has text.
    EXPECT_GE(checked, 1) << "no fontconfig or D-Bus configuration found";
    EXPECT_GT(lines, 50);
}

}  // namespace
}  // namespace kesto::hilittest
