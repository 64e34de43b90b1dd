// Replace and Replace All: the selection test, counting, progress past each replacement in
// both directions and with the whole-text start, read-only controls, one undo step, and real
// text checked against replacing in plain strings.
#include <gtest/gtest.h>

#include <memory>

#include "companions/SearchReplace.h"
#include "memo/KestoMemo.h"
#include "tests/memo/find/RealText.h"

namespace kesto::findtest {
namespace {

// The caret is set to the start explicitly because replacing without FindFirst begins at the
// caret. Tests that need another start move it afterwards.
std::unique_ptr<TKestoMemo> NewMemo(const String& Text) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetText(Text);
    m->SetSelStart(0);
    return m;
}

const TFindOptions AllDown{frDown, frReplaceAll};

TEST(ReplaceSelection, TheSelectionCountsUnderTheDialogsOptions) {
    struct {
        const char16_t* Text;
        int32_t SelStart, SelLen;
        TFindOptions Options;
        bool Matches;
    } Cases[] = {
        {u"Cat cat", 0, 3, {}, true},
        {u"Cat cat", 0, 3, {frMatchCase}, false},  // differs in case
        {u"cat cat", 0, 3, {frMatchCase}, true},
        {u"cats", 0, 3, {}, true},
        {u"cats", 0, 3, {frWholeWord}, false},  // part of a longer word
        {u"a cat.", 2, 3, {frWholeWord}, true},
        {u"a cat.", 5, -3, {frWholeWord, frMatchCase}, true},
        {u"a ca", 2, 2, {}, false},
    };
    // A negative length selects backward: start 5 with length -3 covers 2 to 5, the "cat" in "a
    // cat.". In "cats" the selected three letters match, but the following "s" rules them out as a
    // whole word. A selection shorter than the find text does not match.
    for (const auto& c : Cases) {
        auto m = NewMemo(c.Text);
        m->SetSelStart(c.SelStart);
        m->SetSelLength(c.SelLen);
        EXPECT_EQ(ksSelectionMatches(m.get(), u"cat", c.Options), c.Matches)
            << std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)) << " " << c.Options.Bits();
    }
}

TEST(ReplaceOne, AMatchingSelectionIsReplacedAndTheNextOccurrenceSelected) {
    auto m = NewMemo(u"cat cat cat");
    m->SetSelStart(0);
    m->SetSelLength(3);
    const auto R = ksReplaceText(m.get(), u"cat", u"dog", {frDown}, false);
    EXPECT_EQ(R.Replaced, 1);
    EXPECT_TRUE(R.Found);
    EXPECT_EQ(m->Text(), u"dog cat cat");
    EXPECT_EQ(m->SelText(), u"cat");
    // The next "cat" covers 4 to 7, and SelStart is expected at its far end, 4 + 3 = 7, because a
    // forward search leaves the caret behind the match.
    EXPECT_EQ(m->SelStart(), 7);
}

TEST(ReplaceOne, WithoutAMatchingSelectionTheNextOccurrenceIsReplacedAtOnce) {
    auto m = NewMemo(u"Cat cat cat");
    m->SetSelStart(0);
    m->SetSelLength(3);  // "Cat" is not the find text under match case
    const auto R = ksReplaceText(m.get(), u"cat", u"dog", {frDown, frMatchCase}, false);
    // The selected "Cat" fails the test under match case and is left as it is, so the one
    // replacement counted is the next occurrence, not the selection.
    EXPECT_EQ(R.Replaced, 1);
    EXPECT_EQ(m->Text(), u"Cat dog cat");
}

TEST(ReplaceOne, NothingToReplaceIsNotFound) {
    auto m = NewMemo(u"dog");
    const auto R = ksReplaceText(m.get(), u"cat", u"x", {frDown}, false);
    EXPECT_TRUE(R.NotFound());
    EXPECT_EQ(m->Text(), u"dog");
    // An empty find text is reported as not found, even for Replace All over the whole text.
    EXPECT_TRUE(ksReplaceText(m.get(), String(), u"x", AllDown, true).NotFound());
}

TEST(ReplaceAll, ASelectedOccurrenceIsCountedAndTheNextIsNotSkipped) {
    auto m = NewMemo(u"cat cat cat");
    // The first occurrence is selected and the call starts from the selection, so the count
    // reaches 3 only if the selected one is replaced as well and the search then goes on right
    // behind it.
    m->SetSelStart(0);
    m->SetSelLength(3);
    const auto R = ksReplaceText(m.get(), u"cat", u"dog", AllDown, false);
    EXPECT_EQ(R.Replaced, 3);
    EXPECT_FALSE(R.NotFound());
    EXPECT_EQ(m->Text(), u"dog dog dog");
}

TEST(ReplaceAll, OnlyTheSelectedOccurrenceIsASuccess) {
    auto m = NewMemo(u"x cat");
    m->SetSelStart(2);
    m->SetSelLength(3);
    const auto R = ksReplaceText(m.get(), u"cat", u"dog", AllDown, false);
    EXPECT_EQ(R.Replaced, 1);
    // The search after the selected occurrence finds nothing more, yet the result must not read as
    // not found, since one replacement was made.
    EXPECT_FALSE(R.NotFound());
    EXPECT_EQ(m->Text(), u"x dog");
}

TEST(ReplaceAll, AReplacementHoldingTheFindTextEndsInEveryDirection) {
    struct {
        TFindOptions Options;
        bool FindFirst;
        int32_t Caret;
        const char16_t* Expected;
        int32_t Count;
    } Cases[] = {
        {{frDown, frReplaceAll}, false, 0, u"ba ba\r\nba", 3}, {{frDown, frReplaceAll}, true, 5, u"ba ba\r\nba", 3},
        {{frReplaceAll}, false, 8, u"ba ba\r\nba", 3},         {{frReplaceAll}, true, 0, u"ba ba\r\nba", 3},
        {{frReplaceAll}, false, 2, u"ba a\r\na", 1},           {{frDown, frReplaceAll}, false, 2, u"a ba\r\nba", 2},
    };
    // "ba" holds the find text, so a search resumed inside a replacement would match it again and
    // never end. From caret 2, going backward reaches only the "a" at 0, and going forward reaches
    // those at 2 and 5. With FindFirst the caret does not matter and all three are replaced.
    for (const auto& c : Cases) {
        auto m = NewMemo(u"a a\r\na");
        m->SetSelStart(c.Caret);
        const auto R = ksReplaceText(m.get(), u"a", u"ba", c.Options, c.FindFirst);
        EXPECT_EQ(m->Text(), c.Expected) << c.Options.Bits() << " " << c.FindFirst << " " << c.Caret;
        EXPECT_EQ(R.Replaced, c.Count);
    }
}

TEST(ReplaceAll, AnOccurrenceMadeByTheReplacementIsNotReplaced) {
    // Going backward, "ab" -> "b" turns "aab" into "ab": the new "ab" reaches into the
    // replacement and stays.
    auto m = NewMemo(u"aab");
    // Going backward, the search starts from the end of the text. The match at 1 becomes "b", and
    // the "ab" now at 0 would cover that "b", so it is not counted.
    m->SetSelStart(3);
    const auto R = ksReplaceText(m.get(), u"ab", u"b", {frReplaceAll}, false);
    EXPECT_EQ(R.Replaced, 1);
    EXPECT_EQ(m->Text(), u"ab");
}

TEST(ReplaceAll, ReadOnlyAndDisplayOnlyControlsAreLeftAlone) {
    for (int Which = 0; Which < 2; ++Which) {
        auto m = NewMemo(u"cat cat");
        if (Which == 0)
            m->SetReadOnly(true);
        else
            m->SetDisplayOnly(true);
        const auto R = ksReplaceText(m.get(), u"cat", u"dog", AllDown, true);
        // A refusal is a result of its own, distinct from not found, although nothing was replaced
        // in either case.
        EXPECT_TRUE(R.Refused);
        EXPECT_FALSE(R.NotFound());
        EXPECT_EQ(m->Text(), u"cat cat");
    }
}

// ---- Real text against replacing in plain strings ------------------------------------------

// Replace All in the paragraphs from (Par, Off) in the direction, as the action defines it:
// each search starts beside the previous replacement.
int32_t DirectReplaceAll(std::vector<String>& Pars, const TDirectSearch& D, const String& Repl, bool Fwd, int32_t Par,
                         size_t Off) {
    int32_t Count = 0;
    if (Fwd) {
        // Off limits the search only in the starting paragraph; each later one is searched from 0.
        for (size_t p = size_t(Par); p < Pars.size(); ++p, Off = 0)
            for (long i = D.First(Pars[p], Off); i >= 0; i = D.First(Pars[p], Off)) {
                Pars[p].replace(size_t(i), D.Word.size(), Repl);
                // The search goes on behind the inserted text. Replacing "e" by "ee" at 4 moves
                // Off to 6, so neither new letter is found again.
                Off = size_t(i) + Repl.size();
                ++Count;
            }
    } else {
        // The index is signed so that stepping below paragraph 0 ends the loop. SIZE_MAX makes the
        // earlier paragraphs count from their very end.
        for (long p = Par; p >= 0; --p, Off = SIZE_MAX)
            for (long i = D.Last(Pars[size_t(p)], Off, true); i >= 0; i = D.Last(Pars[size_t(p)], Off, true)) {
                Pars[size_t(p)].replace(size_t(i), D.Word.size(), Repl);
                // The limit becomes the start of the replacement, so the next backward search
                // stays in front of the inserted text.
                Off = size_t(i);
                ++Count;
            }
    }
    return Count;
}

struct TReplaceCase {
    const char* Path;
    const char16_t* Word;
    const char16_t* Repl;
};

// The replacements cover longer text, empty text, shorter text and text that holds the find text
// itself ("ee" for "e", "int int" for "int").
const TReplaceCase ReplaceCases[] = {
    {"/usr/share/common-licenses/GPL-3", u"the", u"[the]"}, {"/usr/share/common-licenses/GPL-3", u"License", u""},
    {"/usr/share/common-licenses/GPL-3", u"e", u"ee"},      {"/usr/include/stdio.h", u"__", u"_"},
    {"/usr/include/stdlib.h", u"int", u"int int"},
};

class ReplaceRealText : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(ReplaceRealText, EveryCombinationAgreesAndUndoesInOneStep) {
    const auto Original = ReadParagraphs(GetParam().Path);
    // A file that is missing on this machine skips the case instead of failing it.
    if (Original.size() < 2) GTEST_SKIP() << "missing " << GetParam().Path;
    const String Word = GetParam().Word, Repl = GetParam().Repl;
    const String OriginalText = JoinPars(Original);
    const int32_t MidPar = int32_t(Original.size() / 2);
    const size_t MidOff = Original[size_t(MidPar)].size() / 2;
    // Each of the four low bits switches one option, giving 16 combinations. Bits = 5 is match
    // case and forward, from the middle of the text.
    for (int Bits = 0; Bits < 16; ++Bits) {
        const bool MatchCase = Bits & 1, Whole = Bits & 2, Fwd = Bits & 4, Global = Bits & 8;
        SCOPED_TRACE(testing::Message() << "case " << MatchCase << " whole " << Whole << " forward " << Fwd
                                        << " global " << Global);
        auto m = NewMemo(OriginalText);
        // The word delimiters come from the control itself, so that both sides agree on what a
        // whole word is.
        TDirectSearch D{Word, MatchCase, Whole, m->Delimiters()};
        auto Pars = Original;
        int32_t Par = MidPar;
        size_t Off = MidOff;
        if (Global) {
            Par = Fwd ? 0 : int32_t(Pars.size()) - 1;
            Off = Fwd ? 0 : SIZE_MAX;
        }
        const int32_t Want = DirectReplaceAll(Pars, D, Repl, Fwd, Par, Off);
        // The caret goes to the same place the plain-string run starts from, converted from
        // paragraph and offset to a position in the joined text. With Global set both sides start
        // at an end of the text instead.
        m->SetSelStart(ParStarts(Original)[size_t(MidPar)] + int32_t(MidOff));
        TFindOptions Options{frReplaceAll};
        if (Fwd) Options.Include(frDown);
        if (MatchCase) Options.Include(frMatchCase);
        if (Whole) Options.Include(frWholeWord);
        const auto R = ksReplaceText(m.get(), Word, Repl, Options, Global);
        EXPECT_EQ(R.Replaced, Want);
        const String Replaced = JoinPars(Pars);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files.
        EXPECT_TRUE(m->Text() == Replaced);
        // Without a replacement there is no step to undo. Otherwise a single Undo must take back
        // all of them and a single Redo must bring them back.
        if (Want > 0) {
            m->Undo();
            EXPECT_TRUE(m->Text() == OriginalText);
            m->Redo();
            EXPECT_TRUE(m->Text() == Replaced);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReplaceRealText, ::testing::ValuesIn(ReplaceCases));

}  // namespace
}  // namespace kesto::findtest
