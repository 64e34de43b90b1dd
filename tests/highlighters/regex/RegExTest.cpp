// The regular-expression highlighter and its pattern class: matches laid against a direct
// PCRE2 run, invalid and runaway patterns, empty matches, case and re-parsing on edits.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>
#include <utility>

#include "highlighters/RegExHilit.h"
#include "platform/controls/Messages.h"
#include "tests/highlighters/HilitFixture.h"

namespace kesto {
namespace {

using namespace hilittest;
using Spans = std::vector<std::pair<int32_t, int32_t>>;

// Offsets in these tests count 16-bit units after this conversion, so a Cyrillic letter is one
// position although its UTF-8 form takes two bytes.
String U(const std::string& s) { return Utf8ToString(s); }

// Start and length of every keyword occurrence laid in paragraph Par.
Spans Laid(TKestoMemo& M, int32_t Par = 0) {
    Spans out;
    // A negative level marks a record without a keyword, so a paragraph where nothing matched
    // gives an empty list. The edit test below relies on that.
    for (const DynInfoRec& r : GetDynArray(*M.IParList()->getParPointers(Par)))
        if (DynToLevel(r) >= 0) out.emplace_back(r.DynOffset, int32_t(r.StartKlen));
    return out;
}

// The non-empty, non-overlapping matches of Pattern in Text, straight from PCRE2.
Spans Direct(const String& Pattern, const String& Text, bool Caseless) {
    int err = 0;
    PCRE2_SIZE eo = 0;
    // UTF and UCP give "\w", "\b" and caseless comparison their Unicode meaning. Without them the
    // Cyrillic and "Über" cases would be judged by other rules than the highlighter's.
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.data()), Pattern.size(),
                                  PCRE2_UTF | PCRE2_UCP | (Caseless ? PCRE2_CASELESS : 0), &err, &eo, nullptr);
    EXPECT_NE(c, nullptr);
    Spans out;
    if (!c) return out;
    // Sized from the pattern, so the offset vector has room for every group and a successful match
    // returns a positive count.
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(c, nullptr);
    size_t at = 0;
    // The end position itself is tried too, because an empty match may stand there.
    while (at <= Text.size()) {
        // The whole text goes in with a start offset instead of a shortened text, so "(?<=@)" and
        // "\b" still see the characters before the offset. Any negative result, no match as well
        // as an error, ends the search.
        if (pcre2_match(c, reinterpret_cast<PCRE2_SPTR>(Text.data()), Text.size(), at, 0, md, nullptr) < 0) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        if (ov[1] > ov[0]) out.emplace_back(int32_t(ov[0]), int32_t(ov[1] - ov[0]));
        // An empty match has to move the start on by one, or the loop would find it forever. "x*"
        // on "axxbx" is empty at 0, takes 1 to 3, is empty at 3 and takes 4 to 5, which leaves
        // {1,2} and {4,1}. One unit is enough because the case texts hold no surrogate pairs.
        at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    pcre2_match_data_free(md);
    pcre2_code_free(c);
    return out;
}

// Without options the pattern ignores case. Ctx comes back as a digit in ContextString, so the
// tests give each pattern its own single digit to tell which one was laid.
void AddPattern(TRegExHighlighter& H, const String& P, TWordOptions O = {}, int32_t Ctx = 5) {
    H.Keywords()->AddExtKeyWord(P, O, TKestoFontStyles{kfsBold}, Ctx, 0, 0, 0, clNone, 255);
}

TEST(RegExHighlighter, PatternsLayWhatPCRE2Finds) {
    // Some cases pin finer rules: "a|ab" takes the first alternative and not the longest, giving
    // {0,1} and {2,1} on "abab". In the Cyrillic text the letter "Ё" lies outside the range even
    // without case, so of "ЁЖ" only position 9 is laid.
    struct Case {
        const char* Pattern;
        const char* Text;
    } cases[] = {
        {"[A-Za-z_][A-Za-z0-9_]*", "int x1 = foo_bar(2);"},
        {"\\d+(\\.\\d+)?", "pi 3.14 and 42, not x7"},
        {"\"[^\"]*\"", "say \"hi\" and \"there\" now"},
        {"\\bthe\\b", "The theme of the THE"},
        {"[а-я]+", "слово и ЁЖ word"},
        {"(?<=@)\\w+", "mail joe@host and @x"},
        {"x*", "axxbx"},
        {"^\\s+", "   indented"},
        {"\\p{Lu}\\p{Ll}+", "Über Ärger über"},
        {"a|ab", "abab"},
    };
    for (const Case& c : cases) {
        TRegExHighlighter h(nullptr);
        AddPattern(h, U(c.Pattern));
        auto m = NewMemo(&h, U(c.Text));
        // Direct is asked caselessly because AddPattern leaves out woMatchCase here. "\bthe\b"
        // therefore gives {0,3}, {13,3} and {17,3}, and skips "theme".
        EXPECT_EQ(Laid(*m), Direct(U(c.Pattern), U(c.Text), true)) << c.Pattern << " on " << c.Text;
        m->SetHighlighter(nullptr);
    }
}

TEST(RegExHighlighter, CaseFollowsMatchCase) {
    TRegExHighlighter h(nullptr);
    AddPattern(h, u"abc", {woMatchCase}, 5);
    AddPattern(h, u"xyz", {}, 6);
    auto m = NewMemo(&h, u"ABC abc XYZ xyz");
    // Only the first pattern minds case: "ABC" at 0 stays plain and "abc" at 4 is laid, while the
    // second pattern takes both "XYZ" and "xyz".
    EXPECT_EQ(ContextString(*m), "....555.666.666");
    m->SetHighlighter(nullptr);
}

TEST(RegExHighlighter, ManyMatchesAndWholeWords) {
    TRegExHighlighter h(nullptr);
    AddPattern(h, u"ab", {woWholeWordsOnly});
    String t;
    for (int i = 0; i < 40; ++i) t += u"ab ";
    // Both tail words contain "ab" with a letter on one side, so a missing whole-word check would
    // raise the count from 40 to 42.
    t += u"xab abx";
    auto m = NewMemo(&h, t);
    EXPECT_EQ(Laid(*m).size(), 40u);
    m->SetHighlighter(nullptr);
}

TEST(RegExHighlighter, InvalidPatternIsReportedOnceAndSkipped) {
    TRegExHighlighter h(nullptr);
    int reports = 0;
    // Set before the patterns are added, so a report raised at any later point is counted. Index
    // is the pattern's place in the keyword list, 0 for the one added first.
    h.OnPatternError = [&](TObject*, int32_t Index, const String&) {
        EXPECT_EQ(Index, 0);
        ++reports;
    };
    AddPattern(h, u"(unclosed", {}, 5);
    AddPattern(h, u"ok", {}, 6);
    auto m = NewMemo(&h, u"ok (unclosed ok");
    ParseAll(*m);
    // New text and another full parse must not report the bad pattern again, so its error has to
    // be remembered between parses.
    m->SetText(u"ok again");
    ParseAll(*m);
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(h.PatternErrors().size(), 1u);
    EXPECT_EQ(ContextString(*m), "66......");
    // Highlighting skips a bad pattern quietly after the report, whereas this explicit check
    // throws.
    EXPECT_THROW(h.CheckPatterns(), ERegExpr);
    m->SetHighlighter(nullptr);
    TRegExpr re;
    // The range runs backwards and does not compile. After the throw the object can still be
    // asked: Valid is false, and Exec returns false instead of throwing a second time.
    EXPECT_THROW(re.SetExpression(u"[z-a]"), ERegExpr);
    EXPECT_FALSE(re.Valid());
    EXPECT_FALSE(re.Exec(String(u"z-a")));
}

TEST(RegExHighlighter, CatastrophicPatternStopsAtTheLimit) {
    // The final "b" keeps "$" from ever holding after the run of "a", while the nested repeats can
    // split that run in exponentially many ways. The search must end by the limit and not by
    // exhausting them.
    const String text = String(10000, u'a') + u"b";
    TRegExpr re;
    re.SetExpression(u"(a+)+$");
    EXPECT_FALSE(re.Exec(text));
    EXPECT_TRUE(re.LimitHit());

    TRegExHighlighter h(nullptr);
    AddPattern(h, u"(a+)+$", {}, 5);
    AddPattern(h, u"b", {}, 6);
    auto m = NewMemo(&h, text + u"\nab");
    // A pattern that hits the limit while parsing is listed with the errors, just like one that
    // does not compile. The other pattern still lays its "b" at 10000.
    EXPECT_EQ(h.PatternErrors().size(), 1u);
    EXPECT_EQ(Laid(*m, 0), (Spans{{10000, 1}}));
    // Left out from then on; the control goes on editing and parsing.
    m->SetSelStart(m->CharCount());
    // Paragraph 1 becomes "abb", and both "b" characters get context 6.
    m->Perform(WM_CHAR, WPARAM(u'b'), 0);
    EXPECT_EQ(ContextString(*m, 1), ".66");
    m->SetHighlighter(nullptr);
}

TEST(RegExHighlighter, EmptyMatchesLayNothingAndEndTheLoop) {
    TRegExHighlighter h(nullptr);
    AddPattern(h, u"a*", {}, 5);
    AddPattern(h, u"", {}, 6);
    AddPattern(h, u"(?=b)", {}, 7);
    auto m = NewMemo(&h, u"bab aab");
    // Of the three patterns only "a*" has matches with a length: "a" at 1 and "aa" at 4. The empty
    // pattern and the lookahead match without taking a character, so contexts 6 and 7 lay nothing.
    EXPECT_EQ(Laid(*m), (Spans{{1, 1}, {4, 2}}));
    m->SetHighlighter(nullptr);
    TRegExpr re;
    re.SetExpression(u"x*");
    int n = 0;
    // The bound of 10 turns an ExecNext that does not move on into a wrong count instead of an
    // endless loop.
    for (bool ok = re.Exec(String(u"\U0001F600x")); ok && n < 10; ok = re.ExecNext()) ++n;
    EXPECT_EQ(n, 3);  // empty at 0, "x" at 2 (after the pair), empty at the end
}

TEST(RegExHighlighter, AnEditReparsesTheWholeParagraph) {
    TRegExHighlighter h(nullptr);
    AddPattern(h, u"a.*z", {}, 5);
    auto m = NewMemo(&h, u"a   ");
    EXPECT_TRUE(Laid(*m).empty());
    m->SetSelStart(4);
    // The typed "z" at 4 completes a match that starts at 0, so parsing again only from the edit
    // onwards would miss it. Deleting the "a" afterwards must take the whole match away, up to the
    // far end.
    m->Perform(WM_CHAR, WPARAM(u'z'), 0);
    EXPECT_EQ(Laid(*m), (Spans{{0, 5}}));
    m->SetSelStart(0);
    m->Perform(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(Laid(*m).empty());
    m->SetHighlighter(nullptr);
}

TEST(RegExpr, Modifiers) {
    TRegExpr re;
    re.SetModifierX(true);
    // With X on, blanks and the "#" part of the pattern are ignored, which leaves "ab". MatchPos
    // counts from 1, hence 2 for the offset 1 in "xab".
    re.SetExpression(u"a b # comment");
    ASSERT_TRUE(re.Exec(String(u"xab")));
    EXPECT_EQ(re.MatchPos(0), 2);
    EXPECT_EQ(re.MatchLen(0), 2);
    re.SetModifierX(false);
    // G off makes the repeats lazy, so "a+" is content with one of the three letters.
    re.SetModifierG(false);
    re.SetExpression(u"a+");
    ASSERT_TRUE(re.Exec(String(u"aaa")));
    EXPECT_EQ(re.MatchLen(0), 1);
    // With R on, the range "а-я" takes in "ё" as well, which lies outside it by code.
    re.SetModifierR(true);
    re.SetModifierG(true);
    re.SetExpression(u"^[а-я]+$");
    EXPECT_TRUE(re.Exec(String(u"ёж")));
    // No SetExpression follows, so the change must take effect on the expression already set.
    re.SetModifierR(false);
    EXPECT_FALSE(re.Exec(String(u"ёж")));
    re.SetInputString(u"one two one");
    re.SetExpression(u"one");
    // The start position counts from 1 too: beginning at 2 skips the first "one" and finds the
    // last, whose offset 8 is reported as 9.
    ASSERT_TRUE(re.ExecPos(2));
    EXPECT_EQ(re.MatchPos(0), 9);
}

}  // namespace
}  // namespace kesto

namespace kesto {
namespace {

using namespace hilittest;

void AddPair(TRegExHighlighter& H, const String& A, const String& B, TssOptions O = {}, int32_t Ctx = 9) {
    H.StartStopKeys()->AddExStartStopKey(A, B, {}, {kfsItalic}, Ctx, 0, 0, 0, -1, -1, O);
}

TEST(RegExStartStop, PairsOfPatternsOpenAndClose) {
    // Want covers the start and stop keys as well as the text between them. The two pairs with an
    // empty stop end by their option: with ssoDelStop before the blank after "@name", with
    // ssoParStop at the end of the paragraph.
    struct Case {
        const char16_t *Start, *Stop;
        TssOptions Options;
        const char16_t* Text;
        const char* Want;
    } cases[] = {
        {u"\"", u"\"", {}, u"a \"b c\" d \"e\"", "..99999...999"},
        {u"<[a-z]+>", u"</[a-z]+>", {}, u"x <b>bold</b> y", "..99999999999.."},
        {u"@", u"", {ssoDelStop}, u"x @name y", "..99999.."},
        {u"//", u"", {ssoParStop}, u"a // rest", "..9999999"},
        {u"\\{\\{", u"\\}\\}", {}, u"{ {{x}} }", "..99999.."},
    };
    for (const Case& c : cases) {
        TRegExHighlighter h(nullptr);
        h.SetRegExStartStop(true);
        AddPair(h, c.Start, c.Stop, c.Options);
        auto m = NewMemo(&h, c.Text);
        EXPECT_EQ(ContextString(*m), c.Want) << StringToUtf8(c.Text);
        m->CheckIntegrity();
        m->SetHighlighter(nullptr);
    }
}

TEST(RegExStartStop, ARejectedFirstStartLetsTheNextOneBeTried) {
    TRegExHighlighter h(nullptr);
    h.SetRegExStartStop(true);
    AddPair(h, u"\\[", u"\\]");
    // Refuses a start at offset 0 only, so "[a]" stays plain and the search has to go on to the
    // "[" at 4.
    h.OnStart = [](TObject*, TKestoNavigator* At, TKestoNavigator*, int32_t, bool& Accept) {
        Accept = At->ParOffset() != 0;
    };
    auto m = NewMemo(&h, u"[a] [b]");
    EXPECT_EQ(ContextString(*m), "....999");
    m->SetHighlighter(nullptr);
}

TEST(RegExStartStop, SwitchingClearsTheNeighbourChecksAndBadPairsAreLeftOut) {
    TRegExHighlighter h(nullptr);
    // Added as plain keys, before the switch. Taken as patterns, "(" and ")" do not compile, while
    // "<" and ">" mean themselves.
    AddPair(h, u"(", u")", {}, 8);
    AddPair(h, u"<", u">", {}, 9);
    h.SetRegExStartStop(true);
    int reports = 0;
    h.OnPatternError = [&](TObject*, int32_t Index, const String&) {
        // A start-stop pair is reported with index -1, which keeps it apart from a keyword
        // pattern's index of 0 or more.
        EXPECT_EQ(Index, -1);
        ++reports;
    };
    auto m = NewMemo(&h, u"a (b) <c>");
    EXPECT_EQ(ContextString(*m), "......999");
    // One report for the pair, although neither of its two halves compiles.
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(h.StartStopKeys()->DelChecked());
    h.SetRegExStartStop(false);
    EXPECT_FALSE(h.StartStopKeys()->DelChecked());
    // The same pairs as plain keys: "(" opens a section again.
    m->ReApplyKeywords();
    ParseAll(*m);
    EXPECT_EQ(ContextString(*m), "..888.999");
    m->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto
