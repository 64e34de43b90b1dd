// Lifetime, registration, locating, offsets, lines, words and text copies of the navigator.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/navigator/TestMemo.h"

namespace kesto::test {
namespace {

// Checks a navigator, an object that holds a position in a memo's text and works out paragraph,
// offset, line and dynamic code from it when asked. SetPos accepts a number without checking it,
// and a query such as ParNumber() locates it and raises the error if it lies outside the text.
// Results are cached, with -1 for a value not yet known, and the Cached... calls read that cache
// without filling it. A paragraph's break counts as two positions, CR and LF, so the next
// paragraph starts at its own start plus length plus 2. Navigators made with a memo are registered
// there and freed with it; scratch navigators are bound for a scope and stay unregistered.
class NavigatorTest : public ::testing::Test {
protected:
    TTestMemo Memo;
    TKestoNavigator* Nav = new TKestoNavigator(&Memo);  // freed by the control
};

// --- lifetime and registration ---------------------------------------------------------

TEST(NavigatorLifetime, RegistersWithItsControlAndLeavesOnDestroy) {
    TTestMemo Memo;
    // The control may hold navigators of its own, so counts and indexes are compared with this
    // value rather than with zero.
    const int Before = Memo.INavigators()->Count();
    auto* N = new TKestoNavigator(&Memo);
    EXPECT_EQ(Memo.INavigators()->Count(), Before + 1);
    EXPECT_EQ(Memo.INavigators()->IndexOf(N), Before);
    EXPECT_EQ(N->KMemo(), &Memo);
    int Freed = 0;
    TObject* Sender = nullptr;
    N->OnFree = [&](TObject* S) {
        ++Freed;
        Sender = S;
    };
    delete N;
    EXPECT_EQ(Freed, 1);
    // N is already deleted here; the pointer is compared by value and not followed.
    EXPECT_EQ(Sender, N);
    EXPECT_EQ(Memo.INavigators()->IndexOf(N), -1);
}

TEST(NavigatorLifetime, RefusesAComponentThatIsNotTheControl) {
    TComponent Other(nullptr);
    try {
        TKestoNavigator N(&Other);
        // Reached when the constructor accepts the wrong component, which would otherwise let the
        // test pass without an error.
        FAIL() << "no error raised";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"Internal error: component is not a TKestoMemo");
    }
}

TEST(NavigatorLifetime, UnboundNavigatorHoldsOnlyAPositionAndRefusesToLocate) {
    TKestoNavigator N(nullptr);
    EXPECT_EQ(N.KMemo(), nullptr);
    EXPECT_EQ(N.Pos(), 0);
    // With no text to check against, any number is stored as it is. Finding its paragraph needs a
    // control, so ParNumber() raises EKestoMemoError and not a range error.
    N.SetPos(17);
    EXPECT_EQ(N.Pos(), 17);
    EXPECT_FALSE(N.IsLocated());
    EXPECT_THROW(N.ParNumber(), EKestoMemoError);
}

TEST(NavigatorLifetime, ControlFreesItsNavigatorsAndTheirOnFreeRuns) {
    // Declared outside the block because the handlers run while Memo is being destroyed.
    int Freed = 0;
    {
        TTestMemo Memo;
        auto* A = new TKestoNavigator(&Memo);
        auto* B = new TKestoNavigator(&Memo);
        A->OnFree = [&](TObject*) { ++Freed; };
        // An OnFree handler that frees another navigator of the same control.
        B->OnFree = [&, A](TObject*) {
            ++Freed;
            // This changes the control's list while the control is emptying it. It relies on B
            // being freed before A; in the other order A would be deleted twice. A's own handler
            // runs from here, which makes the total 2.
            delete A;
        };
    }
    EXPECT_EQ(Freed, 2);
}

TEST(NavigatorLifetime, ARegisteredNavigatorLeavesTheListItJoinedEvenWhenRebound) {
    TTestMemo A, B;
    auto* N = new TKestoNavigator(&A);
    const int InA = A.INavigators()->Count(), InB = B.INavigators()->Count();
    // Rebinding changes which text is walked, not the registration. The destructor must therefore
    // take N out of A's list; looking in B's would leave a dangling pointer in A.
    N->SetKMemo(&B);  // internal code walking another control for a while
    EXPECT_EQ(A.INavigators()->Count(), InA);
    EXPECT_EQ(B.INavigators()->Count(), InB);
    delete N;
    EXPECT_EQ(A.INavigators()->Count(), InA - 1);
    EXPECT_EQ(B.INavigators()->Count(), InB);
}

TEST_F(NavigatorTest, LineMovesFromAStalePositionStillWork) {
    Memo.SetParagraphs({u"abc", u"def", u"ghi"});
    Nav->SetPos(500);  // left behind by a text that was longer
    // The line moves must not locate the old position first, since 500 lies outside the text and
    // would raise an error. Paragraphs start at 0, 5 and 10.
    Nav->setVisibleLineNumber(1);
    EXPECT_EQ(Nav->Pos(), 5);
    Nav->SetPos(500);
    Nav->SetLineNb(2);
    EXPECT_EQ(Nav->Pos(), 10);
}

TEST_F(NavigatorTest, AssignCopiesLocationButNotSettings) {
    Memo.SetParagraphs({u"abc", u"defgh", u"ij"});
    Nav->SetPos(7);
    Nav->SetAdjustRight(true);
    Nav->SetFreeOnDelete(true);
    // A local navigator registers with Memo too. It is destroyed before the fixture's Memo and
    // leaves the list then, so the control doesn't free it a second time.
    TKestoNavigator Copy(&Memo);
    Copy.Assign(Nav);
    EXPECT_EQ(Copy.Pos(), 7);
    EXPECT_EQ(Copy.ParNumber(), 1);
    EXPECT_EQ(Copy.ParOffset(), 2);
    EXPECT_FALSE(Copy.AdjustRight());
    EXPECT_FALSE(Copy.FreeOnDelete());
    // The line data must point at the copied paragraph as well, or line queries on the copy would
    // read another paragraph's layout.
    EXPECT_EQ(Copy.NavLines()->LLPar, &Memo.ParRec(1));
}

TEST_F(NavigatorTest, InvalidateKeepsThePosition) {
    Memo.SetParagraphs({u"abc", u"defgh"});
    Nav->SetPos(6);
    ASSERT_EQ(Nav->ParNumber(), 1);
    Nav->Invalidate();
    EXPECT_FALSE(Nav->IsLocated());
    EXPECT_EQ(Nav->CachedParNb(), -1);
    EXPECT_EQ(Nav->Pos(), 6);
    // The query locates afresh from the kept position: paragraph 1 starts at 5, so 6 is offset 1.
    EXPECT_EQ(Nav->ParOffset(), 1);
}

// --- text at the navigator -------------------------------------------------------------

TEST_F(NavigatorTest, TextAtAParagraphEndIsCrThenLfThenTheNextParagraph) {
    Memo.SetParagraphs({u"abc", u"de"});
    Nav->SetPos(3);
    EXPECT_EQ(Nav->Text(), 13);
    Nav->SetPos(4);
    EXPECT_EQ(Nav->Text(), 10);
    // The LF still belongs to the paragraph it ends, at offset length + 1.
    EXPECT_EQ(Nav->ParNumber(), 0);
    EXPECT_EQ(Nav->ParOffset(), 4);
    Nav->SetPos(5);
    EXPECT_EQ(Nav->Text(), u'd');
    EXPECT_EQ(Nav->ParNumber(), 1);
    EXPECT_EQ(Nav->ParOffset(), 0);
}

TEST_F(NavigatorTest, AnsiTextMapsEveryCharacterAbove254To255) {
    Memo.SetParagraphs({String(u"a\u00FE\u00FF\u4E2D")});
    // The last entry is the CR at the paragraph end, position 4.
    const uint8_t Expected[] = {u'a', 254, 255, 255, 13};
    for (int i = 0; i < 5; ++i) {
        Nav->SetPos(i);
        EXPECT_EQ(Nav->AnsiText(), Expected[i]) << i;
    }
}

TEST_F(NavigatorTest, LocatingOutsideTheTextFails) {
    Memo.SetParagraphs({u"abc"});
    Nav->SetPos(4);  // one past the end: the LF position of the last paragraph
    EXPECT_EQ(Nav->ParOffset(), 4);
    Nav->SetPos(5);
    EXPECT_THROW(Nav->ParNumber(), ERangeError);
    Nav->SetPos(-1);
    EXPECT_THROW(Nav->ParNumber(), ERangeError);
}

// A guess from the average paragraph length is far off here, in both directions.
TEST_F(NavigatorTest, LocatingOnVeryUnevenTextsFindsEveryParagraph) {
    std::vector<String> Pars;
    Pars.push_back(String(20000, u'a'));
    for (int i = 0; i < 3000; ++i) Pars.push_back(i % 97 == 0 ? String(size_t(i), u'b') : String());
    Pars.push_back(String(30000, u'c'));
    Memo.SetParagraphs(Pars);
    std::vector<int32_t> Start;
    // Start positions are worked out here independently of the navigator, to compare against.
    int32_t Off = 0;
    for (const String& P : Pars) {
        Start.push_back(Off);
        Off += int32_t(P.size()) + 2;
    }
    // An empty paragraph covers just two positions, so a step of 37 would jump over many of them.
    // The long first paragraph is sampled, and from there on the step is 1.
    for (int32_t Pos = 0; Pos <= Memo.CharCount(); Pos += (Pos > 20000 && Pos < 200000) ? 1 : 37) {
        // Without this the search could start from the paragraph found last time instead of from a
        // fresh guess.
        Nav->Invalidate();
        Nav->SetPos(Pos);
        // The first start above Pos belongs to the following paragraph, so the one before it holds
        // Pos. With starts 0 and 20002, position 20001 gives index 1 - 1 = 0: the LF of the first
        // paragraph.
        const int32_t p = int32_t(std::upper_bound(Start.begin(), Start.end(), Pos) - Start.begin()) - 1;
        ASSERT_EQ(Nav->ParNumber(), p) << Pos;
        ASSERT_EQ(Nav->ParOffset(), Pos - Start[size_t(p)]) << Pos;
    }
}

TEST_F(NavigatorTest, SetPosBackwardInTheSameParagraphDropsDynNbAndLineButKeepsTheParagraph) {
    Memo.SetParagraphs({u"first", u"0123456789abcdef", u"last"});
    Memo.SetCodes(1, {Code(2), Code(9)});
    Memo.WrapAll(6);
    Nav->SetPos(7 + 12);
    ASSERT_EQ(Nav->DynNb(), 2);
    ASSERT_EQ(Nav->ParLine(), 2);
    pParInfo Before = Nav->Par();
    Nav->SetPos(7 + 3);
    EXPECT_TRUE(Nav->IsLocated());
    EXPECT_EQ(Nav->CachedDynNb(), -1);
    EXPECT_EQ(Nav->CachedParLine(), -1);
    EXPECT_EQ(Nav->Par(), Before);
    EXPECT_EQ(Nav->DynNb(), 1);
    EXPECT_EQ(Nav->ParLine(), 0);
}

TEST_F(NavigatorTest, SetPosForwardKeepsDynNbAndLineUpToDate) {
    Memo.SetParagraphs({u"0123456789abcdef"});
    Memo.SetCodes(0, {Code(2), Code(2), Code(9)});
    Memo.WrapAll(6);
    Nav->SetPos(0);
    // These two queries fill the cache. A value still at -1 would not be carried along by the
    // moves below.
    ASSERT_EQ(Nav->DynNb(), 0);
    ASSERT_EQ(Nav->ParLine(), 0);
    const struct {
        int32_t Pos, DynNb, Line;
    } Steps[] = {{2, 0, 0}, {3, 2, 0}, {6, 2, 1}, {9, 2, 1}, {10, 3, 1}, {12, 3, 2}, {16, 3, 2}, {17, 3, 2}};
    for (const auto& S : Steps) {
        Nav->SetPos(S.Pos);
        EXPECT_EQ(Nav->CachedDynNb(), S.DynNb) << S.Pos;
        EXPECT_EQ(Nav->CachedParLine(), S.Line) << S.Pos;
    }
}

// --- paragraph, offset, lines, columns --------------------------------------------------

TEST_F(NavigatorTest, SetParNbGoesToTheParagraphStartAndRejectsBadNumbers) {
    Memo.SetParagraphs({u"ab", u"cde", u"f"});
    Nav->setParNb(2);
    EXPECT_EQ(Nav->Pos(), 9);
    EXPECT_EQ(Nav->ParOffset(), 0);
    // At a paragraph start both values are known to be 0, so they are cached at once and not left
    // at -1.
    EXPECT_EQ(Nav->CachedDynNb(), 0);
    EXPECT_EQ(Nav->CachedParLine(), 0);
    EXPECT_THROW(Nav->setParNb(3), ERangeError);
    EXPECT_THROW(Nav->setParNb(-1), ERangeError);
}

TEST_F(NavigatorTest, SetParOffsetClampsToTheParagraph) {
    Memo.SetParagraphs({u"ab", u"cde"});
    Nav->SetPos(5);
    // The upper limit is the paragraph's length, 3, which is the CR at 4 + 3 = 7. The LF offset
    // can't be reached this way, though SetPos can reach it.
    Nav->setParOffset(99);
    EXPECT_EQ(Nav->Pos(), 7);
    EXPECT_EQ(Nav->ParOffset(), 3);
    Nav->setParOffset(-4);
    EXPECT_EQ(Nav->Pos(), 4);
}

TEST_F(NavigatorTest, AnOffsetAtAWrapPointIsOnTheLaterLineLazilyAndTheEarlierAfterSetParOffset) {
    Memo.SetParagraphs({u"0123456789"});
    Memo.WrapAll(4);  // lines 0-4, 4-8, 8-10
    Nav->SetPos(4);
    EXPECT_EQ(Nav->ParLine(), 1);  // computed lazily
    Nav->SetPos(1);
    ASSERT_EQ(Nav->ParLine(), 0);  // the line is known now
    Nav->setParOffset(4);
    EXPECT_EQ(Nav->CachedParLine(), 0);
    // Drops the known line, so that the next move starts with the line at -1.
    Nav->Invalidate();
    Nav->SetPos(2);
    EXPECT_EQ(Nav->CachedParLine(), -1);
    Nav->setParOffset(8);
    EXPECT_EQ(Nav->CachedParLine(), -1);  // values at -1 stay -1
    EXPECT_EQ(Nav->ParLine(), 2);
}

TEST_F(NavigatorTest, ParLineAndColumnMoves) {
    Memo.SetParagraphs({u"0123456789"});
    Memo.WrapAll(4);
    Nav->SetParLine(1);
    EXPECT_EQ(Nav->Pos(), 4);
    EXPECT_EQ(Nav->ParLine(), 1);
    Nav->SetColNb(2);
    EXPECT_EQ(Nav->Pos(), 6);
    EXPECT_EQ(Nav->Col(), 2);
    Nav->SetColNb(50);  // beyond the line: its end, still on the same line
    EXPECT_EQ(Nav->Pos(), 8);
    EXPECT_EQ(Nav->ParLine(), 1);
    EXPECT_EQ(Nav->Col(), 4);
    Nav->SetParLine(9);  // above the last line means the last line
    EXPECT_EQ(Nav->Pos(), 8);
    EXPECT_EQ(Nav->ParLine(), 2);
    EXPECT_EQ(Nav->Line(), u"89");
}

TEST_F(NavigatorTest, TrueAndVisibleLineNumbersWithAndWithoutWrapping) {
    Memo.SetParagraphs({u"0123456789", u"abc", u"defghij"});
    Memo.WrapAll(4);  // 3 + 1 + 2 lines
    Memo.SetWordWrap(true);
    // Lines are numbered through the whole text: 0-2 in the first paragraph, 3 in the second, 4
    // and 5 in the third. Numbers past the end go to the last line, while negative ones raise an
    // error.
    Nav->SetLineNb(4);
    EXPECT_EQ(Nav->ParNumber(), 2);
    EXPECT_EQ(Nav->ParOffset(), 0);
    Nav->SetLineNb(5);
    EXPECT_EQ(Nav->ParOffset(), 4);
    EXPECT_EQ(Nav->TrueLineNumber(), 5);
    EXPECT_EQ(Nav->VisibleLineNumber(), 5);
    Nav->SetLineNb(99);
    EXPECT_EQ(Nav->TrueLineNumber(), 5);
    Nav->setVisibleLineNumber(2);
    EXPECT_EQ(Nav->Pos(), 8);
    Nav->setVisibleLineNumber(3);
    EXPECT_EQ(Nav->Pos(), 12);
    EXPECT_THROW(Nav->SetLineNb(-1), ERangeError);
    EXPECT_THROW(Nav->setVisibleLineNumber(-1), ERangeError);

    Memo.SetWordWrap(false);  // left aligned: a line is a paragraph
    Nav->SetLineNb(1);
    EXPECT_EQ(Nav->Pos(), 12);
    EXPECT_EQ(Nav->TrueLineNumber(), 1);
    Nav->SetLineNb(7);
    EXPECT_EQ(Nav->ParNumber(), 2);
    Memo.SetAlignment(taRightJustify);  // right alignment wraps: true lines again
    // The third paragraph starts at 17, so 21 is its offset 4, the start of its second line: 3 + 1
    // + 1 = 5.
    Nav->SetPos(4 + 12 + 5);
    EXPECT_EQ(Nav->TrueLineNumber(), 5);
    Nav->SetLineNb(1);
    EXPECT_EQ(Nav->Pos(), 4);
}

TEST_F(NavigatorTest, HiddenParagraphsHaveNoVisibleLine) {
    Memo.SetParagraphs({u"a", u"b", u"c", u"d"});
    Memo.ParRec(1).ParState.Include(kspHidden);
    Memo.ParRec(2).ParState.Include(kspHidden);
    // Changing the hidden state doesn't renumber the lines, so the start lines must be counted
    // again.
    Memo.RecountLines();  // StartLines 0, 1, 1, 1
    Nav->setParNb(2);
    EXPECT_FALSE(Nav->IsVisible());
    EXPECT_EQ(Nav->VisibleLineNumber(), 1);
    Nav->setVisibleLineNumber(1);
    EXPECT_EQ(Nav->ParNumber(), 3);
    EXPECT_TRUE(Nav->IsVisible());
    Nav->setVisibleLineNumber(9);
    EXPECT_EQ(Nav->ParNumber(), 3);
}

TEST_F(NavigatorTest, SetLineNbTakesTheLinesDynNbClampedToTheCodesThatExist) {
    Memo.SetParagraphs({u"0123456789"});
    Memo.SetCodes(0, {Code(1, ksDynActive, 7), Code(5, ksDynActive, 8)});
    Memo.WrapAll(4);
    Memo.SetWordWrap(true);
    // The codes go away without the paragraph being laid out again: its lines still count
    // two codes before line 2.
    Memo.SetCodes(0, {});
    Nav->SetLineNb(2);
    EXPECT_EQ(Nav->DynNb(), 0);
    EXPECT_EQ(Nav->pDynAttr(), &ksDefaultDynInfo);
    EXPECT_EQ(Nav->Context(), 0);
}

// --- style and word --------------------------------------------------------------------

TEST_F(NavigatorTest, StyleFollowsTheCodesBeforeTheNavigatorOnlyWithStaticFormat) {
    // The literals are split because a hex escape takes in the hex digits after it: "\x02bc" would
    // be one character.
    Memo.SetParagraphs({String(u"a\x02" u"bc\x01" u"d\x02" u"e")});
    struct Case {
        int32_t Pos;
        uint8_t Bits;
    };
    Memo.SetStaticFormat(true);
    // A code takes effect behind itself and toggles its bit. The first \x02 at 1 sets bit 0x01
    // from position 2, \x01 at 4 adds 0x02 from 5, and the second \x02 at 6 removes 0x01 again
    // from 7.
    for (const Case& C : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 1}, Case{5, 3}, Case{7, 2}, Case{8, 2}}) {
        Nav->SetPos(C.Pos);
        EXPECT_EQ(Nav->Style().Bits(), C.Bits) << C.Pos;
    }
    Memo.SetStaticFormat(false);
    Nav->SetPos(7);
    EXPECT_TRUE(Nav->Style().Empty());
}

TEST_F(NavigatorTest, StyleStartsFromTheLinesStartAttribute) {
    Memo.SetStaticFormat(true);
    Memo.SetParagraphs({String(u"ab\x02" u"cdef\x15" u"gh")});
    Memo.WrapAll(4);  // the second line starts bold
    Nav->SetPos(5);
    EXPECT_EQ(Nav->Style().Bits(), 0x01);
    Nav->SetPos(8);
    EXPECT_EQ(Nav->Style().Bits(), 0x05);
}

TEST_F(NavigatorTest, WordAtTheNavigator) {
    Memo.SetParagraphs({u"the cat, sat", u"x"});
    const struct {
        int32_t Pos;
        // A position right behind a word still gives that word, as at 3, 7 and 12. Position 8 lies
        // between the comma and a blank and touches no word.
        const char16_t* Word;
    } Cases[] = {{0, u"the"}, {1, u"the"}, {3, u"the"}, {4, u"cat"}, {7, u"cat"},
                 {8, u""},    {9, u"sat"}, {12, u"sat"}, {14, u"x"}};
    for (const auto& C : Cases) {
        Nav->SetPos(C.Pos);
        EXPECT_EQ(Nav->Word(), C.Word) << C.Pos;
    }
}

TEST_F(NavigatorTest, ToNextWordOnACrMovesExactlyTwoPositions) {
    Memo.SetParagraphs({u"ab", u"  cd"});
    Nav->SetPos(2);
    // From the CR the move stops at the next paragraph's start, even though blanks stand there. A
    // second move then skips them to reach "cd" at 6.
    Nav->ToNextWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 4);
    Nav->ToNextWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 6);
}

TEST_F(NavigatorTest, WordMotionsNeverMovePastWhereTheyStartWhenGoingBack) {
    Memo.SetParagraphs({u"   ab"});
    Nav->SetPos(0);
    Nav->ToPreviousWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 0);
    Nav->SetPos(3);  // over leading blanks to the text start
    Nav->ToPreviousWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 0);
    Nav->SetPos(5);
    Nav->ToPreviousWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 3);
    // ToPreviousWord would leave this word and go to 0, as it did from 3 above; ToStartOfWord
    // stays.
    Nav->ToStartOfWord(Memo.Delimiters());  // already at the word start
    EXPECT_EQ(Nav->Pos(), 3);
    Nav->SetPos(0);
    Nav->ToStartOfWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 0);
    Memo.SetParagraphs({u"ab cd"});
    Nav->SetPos(1);
    Nav->ToStartOfWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 0);  // a word at the text start starts at 0
    Nav->SetPos(4);
    Nav->ToStartOfWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 3);
    Nav->ToEndOfWord(Memo.Delimiters());
    EXPECT_EQ(Nav->Pos(), 5);
}

// --- text copies -------------------------------------------------------------------------

TEST_F(NavigatorTest, GetTextBufWritesBreaksAsCrLfAndTerminates) {
    Memo.SetParagraphs({u"ab", u"", u"cd"});
    char16_t Buf[16];
    const struct {
        int32_t Pos, Len;
        const char16_t* Text;
    } Cases[] = {{0, 8, u"ab\r\n\r\ncd"}, {2, 3, u"\r\n\r"}, {3, 2, u"\n\r"}, {4, 0, u""}, {6, 1, u"c"}};
    for (const auto& C : Cases) {
        // Refilling keeps a terminator from an earlier case from hiding a missing one.
        std::fill(std::begin(Buf), std::end(Buf), u'#');
        Nav->SetPos(C.Pos);
        const int32_t n = Nav->GetTextBuf(Buf, C.Len);
        EXPECT_EQ(n, C.Len);
        EXPECT_EQ(String(Buf), C.Text) << C.Pos;
    }
}

TEST_F(NavigatorTest, GetTextBufClampsTheLengthToTheTextLeft) {
    Memo.SetParagraphs({u"ab", u"cd"});
    char16_t Buf[32];
    std::fill(std::begin(Buf), std::end(Buf), u'#');
    // Three characters are left from the LF on, so the result is 3 and the terminator goes to
    // Buf[3].
    Nav->SetPos(3);
    EXPECT_EQ(Nav->GetTextBuf(Buf, 20), 3);
    EXPECT_EQ(String(Buf), u"\ncd");
    EXPECT_EQ(Buf[4], u'#');  // nothing written after the terminator
    Nav->SetPos(6);
    EXPECT_EQ(Nav->GetTextBuf(Buf, 5), 0);
    EXPECT_EQ(Buf[0], 0);
    EXPECT_EQ(Nav->GetTextBuf(Buf, -3), 0);
    EXPECT_EQ(Buf[0], 0);
}

// --- scratch navigators ------------------------------------------------------------------

TEST(ScratchNavigators, FiveUnboundNavigatorsBoundForAScope) {
    TTestMemo Memo;
    Memo.SetParagraphs({u"abc", u"def"});
    for (int i = 0; i < kssScratchNavCount; ++i) {
        EXPECT_EQ(kssScratchNav(i)->KMemo(), nullptr);
        for (int j = 0; j < i; ++j) EXPECT_NE(kssScratchNav(i), kssScratchNav(j));
    }
    EXPECT_THROW(kssScratchNav(kssScratchNavCount), ERangeError);
    const int Registered = Memo.INavigators()->Count();
    {
        TksScratchNavBinding Bind(&Memo);
        EXPECT_EQ(Bind[4]->KMemo(), &Memo);
        Bind[4]->SetPos(5);
        EXPECT_EQ(Bind[4]->ParNumber(), 1);
        {
            TksScratchNavBinding Inner(&Memo);  // the same control: nothing is lost
            EXPECT_TRUE(Bind[4]->IsLocated());
        }
        // The end of the inner binding gives the navigators back to the outer one instead of
        // unbinding them. The end of the outer one, below, leaves them without a control.
        EXPECT_EQ(kssScratchNav(0)->KMemo(), &Memo);
        EXPECT_EQ(Memo.INavigators()->Count(), Registered);  // never registered
    }
    for (int i = 0; i < kssScratchNavCount; ++i) EXPECT_EQ(kssScratchNav(i)->KMemo(), nullptr);
}

TEST(ScratchNavigators, AControlGoingAwayUnbindsThem) {
    auto Memo = std::make_unique<TTestMemo>();
    // Bound directly, with no scope to undo it. The control must clear the binding as it goes, or
    // this long-lived navigator would keep a dangling pointer.
    kssScratchNav(2)->SetKMemo(Memo.get());
    Memo.reset();
    EXPECT_EQ(kssScratchNav(2)->KMemo(), nullptr);
}

}  // namespace
}  // namespace kesto::test
