// Find: the examples of stepping through matches, the rules for whole words, breaks and
// style codes, and every combination of options over real text checked against a direct
// search.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "memo/KestoMemo.h"
#include "tests/memo/find/RealText.h"

namespace kesto::findtest {
namespace {

std::unique_ptr<TKestoMemo> NewMemo(const String& Text) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetText(Text);
    m->SetSelStart(0);
    return m;
}

// The selected range as [start, stop) and whether the caret stands at its end.
struct TSel {
    int32_t Start, Stop;
    bool CaretAtEnd;
};
TSel Selection(TKestoMemo& m) {
    const int32_t a = m.SelStart(), b = a + m.SelLength();
    return {std::min(a, b), std::max(a, b), m.SelLength() < 0};
}

TEST(FindSteps, ForwardSelectsEachMatchWithTheCaretAtItsEnd) {
    auto m = NewMemo(u"cat cat");
    ASSERT_TRUE(m->FindTxt(u"cat", true, true, false, false));
    EXPECT_EQ(m->SelStart(), 3);
    EXPECT_EQ(m->SelLength(), -3);
    ASSERT_TRUE(m->FindTxt(u"cat", true, true, false, false));
    EXPECT_EQ(m->SelStart(), 7);
    EXPECT_EQ(m->SelLength(), -3);
    EXPECT_FALSE(m->FindTxt(u"cat", true, true, false, false));
    EXPECT_EQ(m->SelStart(), 7);
    EXPECT_EQ(m->SelLength(), -3);
}

TEST(FindSteps, BackwardSelectsEachMatchWithTheCaretAtItsStart) {
    auto m = NewMemo(u"cat cat");
    m->SetSelStart(7);
    ASSERT_TRUE(m->FindTxt(u"cat", false, true, false, false));
    EXPECT_EQ(m->SelStart(), 4);
    EXPECT_EQ(m->SelLength(), 3);
    ASSERT_TRUE(m->FindTxt(u"cat", false, true, false, false));
    EXPECT_EQ(m->SelStart(), 0);
    EXPECT_EQ(m->SelLength(), 3);
    EXPECT_FALSE(m->FindTxt(u"cat", false, true, false, false));
    EXPECT_EQ(m->SelStart(), 0);
    EXPECT_EQ(m->SelLength(), 3);
}

TEST(FindSteps, GlobalStartsAtTheTextsEndsWhateverTheCaret) {
    auto m = NewMemo(u"cat\r\ndog cat\r\ncat");
    m->SetSelStart(9);
    ASSERT_TRUE(m->FindTxt(u"cat", true, true, false, true));
    EXPECT_EQ(Selection(*m).Start, 0);
    m->SetSelStart(2);
    ASSERT_TRUE(m->FindTxt(u"cat", false, true, false, true));
    EXPECT_EQ(Selection(*m).Start, 14);
}

TEST(FindSteps, ForwardFromTheCaretGoesOnIntoLaterParagraphs) {
    auto m = NewMemo(u"cat\r\n\r\nxx cat");
    m->SetSelStart(1);
    ASSERT_TRUE(m->FindTxt(u"cat", true, true, false, false));
    EXPECT_EQ(Selection(*m).Start, 10);
}

TEST(FindRules, CaseAndWholeWords) {
    struct {
        const char16_t* Text;
        const char16_t* Word;
        bool MatchCase, Whole;
        int32_t Expected;  // start of the first forward match, -1: none
    } Cases[] = {
        {u"concatenate cat", u"cat", true, true, 12},
        {u"concatenate", u"cat", true, true, -1},
        {u"concatenate", u"cat", true, false, 3},
        {u"the end is a cat", u"cat", true, true, 13},  // a word that ends its paragraph
        {u"CAT cat", u"cat", true, false, 4},
        {u"CAT cat", u"cat", false, false, 0},
        {u"Cat", u"cAT", false, true, 0},
        {u"cats cat.", u"cat", false, true, 5},
        {u"xcat cat", u"cat", true, true, 5},  // the search goes on after a refused occurrence
    };
    for (const auto& c : Cases) {
        auto m = NewMemo(c.Text);
        const bool Found = m->FindTxt(c.Word, true, c.MatchCase, c.Whole, false);
        EXPECT_EQ(Found, c.Expected >= 0) << std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text));
        if (Found) {
            EXPECT_EQ(Selection(*m).Start, c.Expected);
        }
    }
}

TEST(FindRules, ABreakInTheSearchTextNeverMatches) {
    auto m = NewMemo(u"cat\r\ndog");
    EXPECT_FALSE(m->FindTxt(u"cat\r\ndog", true, true, false, true));
    EXPECT_FALSE(m->FindTxt(u"t\r", true, true, false, true));
    EXPECT_EQ(m->SelLength(), 0);
}

TEST(FindRules, StyleCodesArePartOfTheSearchedText) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetStaticFormat(true);
    m->SetText(
        String(u"c\x02"
               u"at cat"));
    ASSERT_TRUE(m->FindTxt(u"cat", true, true, false, true));
    EXPECT_EQ(Selection(*m).Start, 5);
    ASSERT_TRUE(m->FindTxt(String(u"c\x02"
                                  u"a"),
                           true, true, false, true));
    EXPECT_EQ(Selection(*m).Start, 0);
}

TEST(FindRules, AnEmptyTextFindsNothingAndLeavesTheSelection) {
    auto m = NewMemo(u"cat cat");
    m->SetSelStart(2);
    m->SetSelLength(2);
    for (bool Fwd : {true, false})
        for (bool Global : {true, false}) EXPECT_FALSE(m->FindTxt(String(), Fwd, true, false, Global));
    EXPECT_EQ(m->SelStart(), 2);
    EXPECT_EQ(m->SelLength(), 2);
}

TEST(FindRules, OnlyAControlCanBeSearched) {
    TComponent Other(nullptr);
    EXPECT_THROW(FindTextP(&Other, u"x", true, true, false, false), EKestoMemoError);
}

TEST(FindRules, UpperCasingFollowsTheControlsRoutine) {
    auto m = NewMemo(u"stra\u00DFe \u00E9t\u00E9");
    EXPECT_FALSE(m->FindTxt(u"\u00C9T\u00C9", true, false, false, true));  // ASCII only
    m->SetUpperCaseType(ksuAnsi);
    ASSERT_TRUE(m->FindTxt(u"\u00C9T\u00C9", true, false, false, true));
    EXPECT_EQ(Selection(*m).Start, 7);
}

// ---- Real text against the direct search -------------------------------------------------

struct TRealCase {
    const char* Path;
    const char16_t* Word;
};

const TRealCase RealCases[] = {
    {"/usr/share/common-licenses/GPL-3", u"the"},
    {"/usr/share/common-licenses/GPL-3", u"License"},
    {"/usr/share/common-licenses/GPL-3", u"a"},
    {"/usr/share/common-licenses/GPL-3", u"GNU General"},
    {"/usr/share/common-licenses/GPL-3", u"--"},
    {"/usr/include/stdio.h", u"FILE"},
    {"/usr/include/stdio.h", u"__"},
    {"/usr/include/stdlib.h", u"int"},
    {"/usr/include/c++/12/bits/basic_string.h", u"size_type"},
    {"/usr/include/c++/12/bits/basic_string.h", u"_M_"},
    {"/usr/include/c++/12/bits/basic_string.h", u"ee"},
};

// The starts the control's steps select: first call with Global, the rest from the caret.
std::vector<int32_t> ControlSteps(TKestoMemo& m, const String& Word, bool Fwd, bool MatchCase, bool Whole, bool Global,
                                  size_t Cap) {
    std::vector<int32_t> Starts;
    bool First = true;
    while (Starts.size() <= Cap && m.FindTxt(Word, Fwd, MatchCase, Whole, First && Global)) {
        First = false;
        const TSel s = Selection(m);
        EXPECT_EQ(s.Stop - s.Start, int32_t(Word.size()));
        EXPECT_EQ(s.CaretAtEnd, Fwd);
        Starts.push_back(s.Start);
    }
    return Starts;
}

std::vector<int32_t> DirectSteps(const std::vector<String>& Pars, const TDirectSearch& D, bool Fwd, int32_t Par,
                                 size_t Off) {
    const auto Starts = ParStarts(Pars);
    std::vector<int32_t> R;
    if (Fwd) {
        for (size_t p = size_t(Par); p < Pars.size(); ++p, Off = 0)
            for (long i = D.First(Pars[p], Off); i >= 0; i = D.First(Pars[p], Off)) {
                R.push_back(Starts[p] + int32_t(i));
                Off = size_t(i) + D.Word.size();
            }
    } else {
        for (long p = Par; p >= 0; --p, Off = SIZE_MAX)
            for (long i = D.Last(Pars[size_t(p)], Off, false); i >= 0; i = D.Last(Pars[size_t(p)], Off, false)) {
                R.push_back(Starts[size_t(p)] + int32_t(i));
                Off = size_t(i);
            }
    }
    return R;
}

// What a find leaves in the selection's navigators (paragraph, offset, code number, line)
// equals a navigator set to the same position afresh, and the caret's style, the style and
// selection reports equal those of a control given the documented steps directly, on text
// with sections, keywords and style codes.
struct TSelectionEvents {
    int SelMoves = 0, StyleChanges = 0;
    void Attach(TKestoMemo& m) {
        m.OnSelMove = [this](TObject*) { ++SelMoves; };
        m.OnStyleChange = [this](TObject*) { ++StyleChanges; };
    }
};

void ExpectNavAsFresh(TKestoMemo& m, TKestoNavigator* Nav, const char* Name) {
    TKestoNavigator fresh(&m);
    fresh.SetPos(Nav->Pos());
    EXPECT_EQ(Nav->GetParNb(), fresh.GetParNb()) << Name;
    EXPECT_EQ(Nav->ParOffset(), fresh.ParOffset()) << Name;
    EXPECT_EQ(Nav->GetDynNb(), fresh.GetDynNb()) << Name;
    EXPECT_EQ(Nav->GetParLine(), fresh.GetParLine()) << Name;
    EXPECT_EQ(Nav->GetLineNb(), fresh.GetLineNb()) << Name;
    EXPECT_EQ(Nav->GetColNb(), fresh.GetColNb()) << Name;
}

std::unique_ptr<TKestoMemo> StyledMemo(const String& Text) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetStaticFormat(true);
    m->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 2, 0, clNone, 0x008000, false);
    m->Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, clNone, 0x800000);
    m->SetText(Text);
    m->SetSelStart(0);
    return m;
}

TEST(FindSelection, LeavesWhatTheDocumentedStepsLeave) {
    String text;
    for (int i = 0; i < 40; ++i) text += u"int x; /* int\r\n x */ \002int\002 y int\r\n\r\nfoo int(x) bar int\r\n";
    auto m = StyledMemo(text);
    auto ref = StyledMemo(text);
    TSelectionEvents got, want;
    got.Attach(*m);
    want.Attach(*ref);
    for (const bool fwd : {true, false}) {
        m->SetSelStart(fwd ? 0 : m->CharCount());
        ref->SetSelStart(m->SelStart());
        for (int step = 0; m->FindTxt(u"int", fwd, true, false, false); ++step) {
            SCOPED_TRACE(testing::Message() << (fwd ? "forward" : "backward") << " step " << step);
            const TSel s = Selection(*m);
            ref->SetSelLength(0);
            ref->SetSelStart(fwd ? s.Stop : s.Start);
            ref->SetSelLength(fwd ? s.Start - s.Stop : s.Stop - s.Start);
            EXPECT_EQ(m->SelStart(), ref->SelStart());
            EXPECT_EQ(m->SelLength(), ref->SelLength());
            EXPECT_EQ(m->SelStyle().Bits(), ref->SelStyle().Bits());
            EXPECT_EQ(m->SelPar(), ref->SelPar());
            EXPECT_EQ(m->SelCol(), ref->SelCol());
            EXPECT_EQ(m->CurrentWord(), ref->CurrentWord());
            EXPECT_EQ(got.SelMoves, want.SelMoves);
            EXPECT_EQ(got.StyleChanges, want.StyleChanges);
            ExpectNavAsFresh(*m, m->SelStartNav(), "selection start");
            ExpectNavAsFresh(*m, m->SelStopNav(), "selection stop");
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(got.StyleChanges, 10);
}

class FindRealText : public ::testing::TestWithParam<TRealCase> {};

TEST_P(FindRealText, EveryCombinationAgreesWithADirectSearch) {
    const auto Pars = ReadParagraphs(GetParam().Path);
    if (Pars.size() < 2) GTEST_SKIP() << "missing " << GetParam().Path;
    auto m = NewMemo(JoinPars(Pars));
    const String Word = GetParam().Word;
    // The caret starts inside a paragraph in the middle of the text.
    const int32_t MidPar = int32_t(Pars.size() / 2);
    const size_t MidOff = Pars[size_t(MidPar)].size() / 2;
    const int32_t Caret = ParStarts(Pars)[size_t(MidPar)] + int32_t(MidOff);
    for (int Bits = 0; Bits < 16; ++Bits) {
        const bool MatchCase = Bits & 1, Whole = Bits & 2, Fwd = Bits & 4, Global = Bits & 8;
        SCOPED_TRACE(testing::Message() << "case " << MatchCase << " whole " << Whole << " forward " << Fwd
                                        << " global " << Global);
        TDirectSearch D{Word, MatchCase, Whole, m->Delimiters()};
        int32_t Par = MidPar;
        size_t Off = MidOff;
        if (Global) {
            Par = Fwd ? 0 : int32_t(Pars.size()) - 1;
            Off = Fwd ? 0 : SIZE_MAX;
        }
        const auto Want = DirectSteps(Pars, D, Fwd, Par, Off);
        m->SetSelStart(Caret);
        const auto Got = ControlSteps(*m, Word, Fwd, MatchCase, Whole, Global, Want.size());
        EXPECT_EQ(Got, Want);
        if (!MatchCase && !Whole && Global) {
            EXPECT_FALSE(Want.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FindRealText, ::testing::ValuesIn(RealCases));

}  // namespace
}  // namespace kesto::findtest
