// Typed characters through WM_CHAR on a control without a window: plain typing, line
// breaks with auto indent, tabs and smart tabs, overwrite, virtual trailing blanks,
// persistent blocks, surrogate pairs, and the highlighting a typed key sets off.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/memo/edit/EditFixture.h"

namespace kesto::edittest {
namespace {

TEST(MemoTyping, CharactersGoInAtTheCaretAndTheCaretFollows) {
    auto m = NewMemo(u"ad");
    m->SetSelStart(1);
    int Changes = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    Type(*m, u"bc");
    EXPECT_EQ(m->Text(), u"abcd");
    EXPECT_EQ(m->SelStart(), 3);
    EXPECT_EQ(m->SelLength(), 0);
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(m->Modified());
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(MemoTyping, TypingReplacesTheSelection) {
    auto m = NewMemo(u"hello world");
    m->SetSelStart(11);
    m->SetSelLength(-5);
    Type(*m, u"X");
    EXPECT_EQ(m->Text(), u"hello X");
    EXPECT_EQ(m->SelStart(), 7);
}

TEST(MemoTyping, OnKeyPressMayChangeOrSwallowTheKey) {
    auto m = NewMemo(u"");
    m->OnKeyPress = [](TObject*, Char& Key) {
        if (Key == u'a') Key = u'A';
        if (Key == u'z') Key = 0;
    };
    Type(*m, u"abz");
    EXPECT_EQ(m->Text(), u"Ab");
}

TEST(MemoTyping, RefusedWhileReadOnlyDisplayOnlyOrLocked) {
    auto m = NewMemo(u"x");
    m->SetReadOnly(true);
    Type(*m, u"a\r\t");
    EXPECT_EQ(m->Text(), u"x");
    m->SetReadOnly(false);
    m->SetDisplayOnly(true);
    Type(*m, u"a");
    EXPECT_EQ(m->Text(), u"x");
    m->SetDisplayOnly(false);
    m->BeginUpdate();
    Type(*m, u"a");
    m->EndUpdate();
    EXPECT_EQ(m->Text(), u"x");
    Type(*m, u"a");
    EXPECT_EQ(m->Text(), u"ax");
}

TEST(MemoTyping, CtrlASelectsEverythingAndOtherControlCharactersInsertNothing) {
    auto m = NewMemo(u"ab\r\ncd");
    Type(*m, String{Char(8), Char(27), Char(127), Char(2)});
    EXPECT_EQ(m->Text(), u"ab\r\ncd");
    Type(*m, String(1, Char(1)));
    EXPECT_EQ(m->SelStart(), 6);
    EXPECT_EQ(m->SelLength(), -6);
}

TEST(MemoTyping, CtrlERunsTheSelfTest) {
    auto m = NewMemo(u"ab");
    EXPECT_NO_THROW(Type(*m, String(1, Char(5))));
    EXPECT_EQ(m->Text(), u"ab");
}

TEST(MemoTyping, EnterInsertsAParagraphBreak) {
    auto m = NewMemo(u"abcd");
    m->SetSelStart(2);
    Type(*m, u"\r");
    EXPECT_EQ(m->Text(), u"ab\r\ncd");
    EXPECT_EQ(m->SelStart(), 4);
    EXPECT_EQ(m->SelPar(), 1);
}

struct IndentCase {
    const char16_t* Text;
    int32_t Caret;
    bool Discard;
    const char16_t* Expected;
    int32_t ExtraCols;
};

class MemoAutoIndent : public ::testing::TestWithParam<IndentCase> {};

TEST_P(MemoAutoIndent, EnterRepeatsTheLeadingBlanksOfTheLineAbove) {
    const IndentCase& c = GetParam();
    auto m = NewMemo(c.Text);
    TKestoMemoOptions o = m->Options();
    o.Include(ksoAutoIndent);
    if (c.Discard) o.Include(ksoDiscardTrailingSpaces);
    m->SetOptions(o);
    m->SetSelStart(c.Caret);
    Type(*m, u"\r");
    EXPECT_EQ(m->Text(), c.Expected);
    EXPECT_EQ(int32_t(m->ExtraCols().size()), c.ExtraCols);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoAutoIndent,
    ::testing::Values(
        // A tab and two spaces, caret after "ab" (column 5 and beyond): all three repeat.
        IndentCase{u"\t  ab cd", 5, false, u"\t  ab\r\n\t   cd", 0},
        // The indentation is capped at the caret's column.
        IndentCase{u"    ab", 2, false, u"  \r\n    ab", 0},
        // An empty line takes the indentation of the first non-empty line above it, capped
        // at the caret's column (0 there).
        IndentCase{u"  a\r\n\r\n", 7, false, u"  a\r\n\r\n\r\n", 0},
        IndentCase{u"    ab", 6, false, u"    ab\r\n    ", 0},
        // At a paragraph end with trailing blanks discarded the indentation stays virtual:
        // a tab counts TabStops spaces there.
        IndentCase{u"\t x", 3, true, u"\t x\r\n", 9}));

TEST(MemoTyping, VirtualIndentationBecomesTextWithTheFirstCharacter) {
    auto m = NewMemo(u"  x");
    m->SetOptions(m->Options() +
                  TKestoMemoOptions{ksoAutoIndent, ksoDiscardTrailingSpaces, ksoPutExtraSpaces});
    m->SetSelStart(3);
    Type(*m, u"\ry");
    EXPECT_EQ(m->Text(), u"  x\r\n  y");
}

TEST(MemoTyping, TrailingBlanksAtAParagraphEndStayVirtual) {
    auto m = NewMemo(u"ab\r\ncd");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoDiscardTrailingSpaces, ksoPutExtraSpaces});
    m->SetSelStart(2);
    const int32_t Col = m->SelCol();
    Type(*m, u"  ");
    EXPECT_EQ(m->Text(), u"ab\r\ncd");
    EXPECT_EQ(m->SelCol(), Col + 2);
    Type(*m, u"x");
    EXPECT_EQ(m->Text(), u"ab  x\r\ncd");
    EXPECT_EQ(m->SelStart(), 5);
    // A tab at the end is virtual too; a blank inside the text is real.
    Type(*m, u"\t");
    EXPECT_EQ(m->Text(), u"ab  x\r\ncd");
    EXPECT_EQ(m->ExtraCols(), u"\t");
    m->SetSelStart(1);
    Type(*m, u" ");
    EXPECT_EQ(m->Text(), u"a b  x\r\ncd");
}

TEST(MemoTyping, WithoutPutExtraSpacesVirtualBlanksAreDropped) {
    auto m = NewMemo(u"ab");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoDiscardTrailingSpaces} -
                  TKestoMemoOptions{ksoPutExtraSpaces});
    m->SetSelStart(2);
    Type(*m, u"  x");
    EXPECT_EQ(m->Text(), u"abx");
}

TEST(MemoTyping, TabInsertsATabCharacter) {
    auto m = NewMemo(u"ab");
    m->SetSelStart(1);
    Type(*m, u"\t");
    EXPECT_EQ(m->Text(), u"a\tb");
}

struct SmartTabCase {
    const char16_t* Text;
    int32_t Caret;
    const char16_t* Expected;
};

class MemoSmartTab : public ::testing::TestWithParam<SmartTabCase> {};

TEST_P(MemoSmartTab, BlanksReachTheNextWordOfALongerLineAbove) {
    const SmartTabCase& c = GetParam();
    auto m = NewMemo(c.Text);
    m->SetWordWrap(false);
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoSmartTabs});
    m->SetSelStart(c.Caret);
    Type(*m, u"\t");
    EXPECT_EQ(m->Text(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoSmartTab,
                         ::testing::Values(
                             // Under "int  value": from column 0 to "value" (column 5).
                             SmartTabCase{u"int  value\r\n", 12, u"int  value\r\n     "},
                             // From column 2 (inside "int") to the same word start.
                             SmartTabCase{u"int  value\r\nab", 14, u"int  value\r\nab   "},
                             // The line just above is too short: the one above it serves.
                             SmartTabCase{u"aa bb cc\r\nx\r\nabcd", 17, u"aa bb cc\r\nx\r\nabcd  "},
                             // No longer line above, and the first paragraph: nothing is inserted.
                             SmartTabCase{u"ab\r\nabcdef", 10, u"ab\r\nabcdef"},
                             SmartTabCase{u"abc def", 1, u"abc def"}));

TEST(MemoTyping, SmartTabWithWordWrapIsATab) {
    auto m = NewMemo(u"int  value\r\n");
    m->SetWordWrap(true);
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoSmartTabs});
    m->SetSelStart(12);
    Type(*m, u"\t");
    EXPECT_EQ(m->Text(), u"int  value\r\n\t");
}

TEST(MemoTyping, SmartTabKeepsTheSelectedTextAndAppendsTheBlanks) {
    auto m = NewMemo(u"int  value\r\nab");
    m->SetWordWrap(false);
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoSmartTabs});
    m->SetSelStart(12);
    m->SetSelLength(2);
    Type(*m, u"\t");
    // The blanks are counted from the caret (column 0) to "value".
    EXPECT_EQ(m->Text(), u"int  value\r\nab     ");
}

TEST(MemoTyping, OverwriteReplacesOneCharacterButNotTheParagraphBreak) {
    auto m = NewMemo(u"abc\r\nd");
    m->SetOverwrite(true);
    m->SetSelStart(1);
    Type(*m, u"XYZ");
    EXPECT_EQ(m->Text(), u"aXYZ\r\nd");
    EXPECT_EQ(m->ParagraphCount(), 2);
}

TEST(MemoTyping, OverwriteEnterMovesToTheNextLineAndAppendsOnlyOnTheLast) {
    auto m = NewMemo(u"abc\r\ndef");
    m->SetWordWrap(false);
    m->SetOverwrite(true);
    m->SetSelStart(1);
    Type(*m, u"\r");
    EXPECT_EQ(m->Text(), u"abc\r\ndef");
    EXPECT_EQ(m->SelStart(), 5);
    Type(*m, u"\r");
    EXPECT_EQ(m->Text(), u"abc\r\ndef\r\n");
    EXPECT_EQ(m->SelStart(), 10);
}

TEST(MemoTyping, OverwriteNeverSplitsASurrogatePair) {
    const String Smile = u"\U0001F600";
    auto m = NewMemo(u"a" + Smile + u"b");
    m->SetOverwrite(true);
    m->SetSelStart(1);
    Type(*m, u"x");
    EXPECT_EQ(m->Text(), u"axb");
    // A pair typed over a plain character replaces just that one character.
    m->SetSelStart(1);
    Type(*m, Smile);
    EXPECT_EQ(m->Text(), u"a" + Smile + u"b");
    EXPECT_EQ(m->SelStart(), 3);
}

TEST(MemoTyping, ASurrogatePairIsInsertedAsOneCharacterAndOneChange) {
    auto m = NewMemo(u"ab");
    m->SetSelStart(1);
    int Changes = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    m->Perform(WM_CHAR, 0xD83D, 0);
    EXPECT_EQ(m->Text(), u"ab");  // waits for its low half
    m->Perform(WM_CHAR, 0xDE00, 0);
    EXPECT_EQ(m->Text(), u"a\U0001F600b");
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(m->SelStart(), 3);
    // A lone high half followed by something else is not lost.
    m->Perform(WM_CHAR, 0xD83D, 0);
    Type(*m, u"c");
    EXPECT_EQ(m->Text(),
              u"a\U0001F600\xD83D"
              u"cb");
}

TEST(MemoTyping, TypingAtOnePlaceMakesOneUndoRecord) {
    auto m = NewMemo(u"xy");
    m->ClearUndo();
    m->SetSelStart(1);
    Type(*m, u"abc");
    ASSERT_EQ(m->UndoCount(), 1);
    EXPECT_EQ(m->getUndoList(0).UndoStart, 1);
    EXPECT_EQ(m->getUndoList(0).UndoStop, 4);
    EXPECT_EQ(String(m->getUndoList(0).UndoText), u"");
    m->SetSelStart(0);
    Type(*m, u"d");
    EXPECT_EQ(m->UndoCount(), 2);
}

TEST(MemoTyping, PersistentBlockStaysSelectedWhileTyping) {
    auto m = NewMemo(u"abc");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoNoOverwriteBlocks, ksoPersistentBlocks});
    Type(*m, String(1, Char(1)));  // Ctrl+A
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(m->SelLength(), -3);
    Type(*m, u"x");
    EXPECT_EQ(m->Text(), u"abcx");
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(m->SelStartNav()->Pos(), 0);
    EXPECT_EQ(m->SelStopNav()->Pos(), 3);
    EXPECT_EQ(m->CurrentPosNav()->Pos(), 4);
    // A character typed at the block's start goes before it.
    m->MoveCp(0);
    Type(*m, u"y");
    EXPECT_EQ(m->Text(), u"yabcx");
    EXPECT_EQ(m->SelStartNav()->Pos(), 1);
    EXPECT_EQ(m->SelStopNav()->Pos(), 4);
}

TEST(MemoTyping, NoOverwriteBlocksWithoutPersistenceInsertsAtTheCaret) {
    auto m = NewMemo(u"abc");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoNoOverwriteBlocks});
    m->SetSelStart(1);
    m->SetSelLength(2);
    Type(*m, u"x");
    EXPECT_EQ(m->Text(), u"axbc");
    EXPECT_EQ(m->SelLength(), 0);
}

TEST(MemoTyping, AnExceptionFromAHandlerLeavesTheLockAsItWas) {
    auto m = NewMemo(u"abc");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoNoOverwriteBlocks, ksoPersistentBlocks});
    m->OnBeforeChange = [](TObject*, PCChar&) { throw EInvalidOperation(u"refused"); };
    EXPECT_THROW(Type(*m, u"x"), EInvalidOperation);
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(m->Text(), u"abc");
    m->OnBeforeChange = nullptr;
    Type(*m, u"x");
    EXPECT_EQ(m->Text(), u"xabc");
}

TEST(MemoTyping, WithAWindowTypingKeepsTheLayoutAndTheCaretInView) {
    auto m = NewMemo();
    m->SetTopLevel(true);
    m->SetBounds(0, 0, 300, 200);
    m->HandleNeeded();
    ASSERT_TRUE(m->WindowReady());
    m->SetUpdateMode(umImmediate);
    String T;
    for (int i = 0; i < 100; ++i) T += u"  line " + IntToStr(i) + u" of some words\r\n";
    m->SetText(T);
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoAutoIndent});
    m->SetSelStart(m->PargrphOffset(80) + 7);
    Type(*m, u"abc\rdef");
    EXPECT_EQ(m->ParsArray(80), u"  line abc");
    EXPECT_EQ(m->ParsArray(81), u"  def80 of some words");
    EXPECT_NO_THROW(m->CheckIntegrity());
    // The caret's line is on screen.
    const int32_t Line = m->CurrentPosNav()->getVisibleLineNumber();
    EXPECT_GE(Line * m->LineHeightRT(), m->TopOrigin());
    EXPECT_LT(Line * m->LineHeightRT(), m->TopOrigin() + m->ClientHeight());
}

// ---- Highlighting set off by typing
// ----------------------------------------------------------------

class MemoTypingHighlight : public ::testing::Test {
  protected:
    void SetUp() override {
        m = NewMemo();
        AddCRules(*m);
        String t;
        for (int i = 0; i < 400; ++i) t += u"int a; b\r\n";
        t += u"end";
        m->SetText(t);
        // As a display would: the start is formatted and parsed, the rest waits.
        m->DoDynParse(0, 3, false);
        m->SetSelStart(0);
    }
    std::unique_ptr<TKestoMemo> m;
};

TEST_F(MemoTypingHighlight, KeywordsFollowTheTypedText) {
    EXPECT_EQ(ContextAt(*m, 0), 100);
    m->SetSelStart(3);
    Type(*m, u"x");  // "intx" is no keyword
    EXPECT_EQ(ContextAt(*m, 0), 0);
    EXPECT_EQ(ContextAt(*m, 4), 0);
    // Replacing the x by a blank makes "int" a whole word again.
    m->SetSelStart(3);
    m->SetSelLength(1);
    Type(*m, u" ");
    EXPECT_EQ(m->Text().substr(0, 6), u"int  a");
    EXPECT_EQ(ContextAt(*m, 0), 100);
    EXPECT_EQ(ContextAt(*m, 3), 0);
}

TEST_F(MemoTypingHighlight, OpeningACommentHighlightsThisParagraphNowAndTheRestLazily) {
    Type(*m, u"/*");
    // The paragraph typed in is parsed at once.
    EXPECT_EQ(ContextAt(*m, 0), 2);
    EXPECT_EQ(ContextAt(*m, 5), 2);
    // Far below nothing was touched yet.
    const int32_t Far = m->PargrphOffset(300);
    EXPECT_TRUE(Codes(*m, 300).empty());
    EXPECT_LT(m->IParList()->fLastStartStopParsed, 300);
    // Reading further down brings the section there.
    m->DoDynParse(0, 300, true);
    EXPECT_EQ(ContextAt(*m, Far + 1), 2);
    m->DoDynParse(0, m->ParagraphCount() - 1, true);
    EXPECT_EQ(ContextAt(*m, m->CharCount() - 1), 2);
    // Closing it again ends the section right there.
    m->SetSelStart(m->PargrphOffset(1));
    Type(*m, u"*/");
    m->DoDynParse(0, m->ParagraphCount() - 1, false);
    EXPECT_EQ(ContextAt(*m, m->PargrphOffset(1) + 1), 2);
    EXPECT_EQ(ContextAt(*m, m->PargrphOffset(1) + 2), 100);
    EXPECT_EQ(ContextAt(*m, m->PargrphOffset(300) + 1), 100);
}

TEST_F(MemoTypingHighlight, TypingInsideAStartKeyUndoesTheSection) {
    Type(*m, u"/*");
    ASSERT_EQ(ContextAt(*m, 0), 2);
    // "/x*" opens nothing: the parse goes back to the key's first character.
    m->SetSelStart(1);
    Type(*m, u"x");
    EXPECT_EQ(m->ParsArray(0).substr(0, 4), u"/x*i");
    EXPECT_EQ(ContextAt(*m, 0), 0);
    EXPECT_EQ(ContextAt(*m, 2), 0);
    m->DoDynParse(0, m->ParagraphCount() - 1, false);
    EXPECT_EQ(ContextAt(*m, m->PargrphOffset(1) + 1), 100);
    EXPECT_EQ(ContextAt(*m, m->PargrphOffset(200) + 1), 100);
}

class TRangeSpy : public TKestoHighlighter {
  public:
    TRangeSpy() : TKestoHighlighter(nullptr) {}
    bool FixRange(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase,
                  int32_t SSBase) override {
        Calls.push_back({Start->Pos(), Stop->Pos(), KeywordBase, SSBase});
        // Widen the range back to the paragraph's start.
        Start->SetPos(Start->Pos() - Start->GetOffset());
        return true;
    }
    std::vector<std::array<int32_t, 4>> Calls;
};

TEST_F(MemoTypingHighlight, TheHighlighterMayWidenTheRangeBeforeTheParse) {
    TRangeSpy Spy;
    m->SetHighlighter(&Spy);
    m->DoDynParse(0, 3, false);
    const int32_t At = m->PargrphOffset(1) + 4;
    m->SetSelStart(At);
    Type(*m, u"q");
    ASSERT_EQ(Spy.Calls.size(), 1u);
    EXPECT_EQ(Spy.Calls[0][0], At);
    EXPECT_EQ(Spy.Calls[0][1], At + 1);
    EXPECT_EQ(Spy.Calls[0][2], 4);  // the control's keywords
    EXPECT_EQ(Spy.Calls[0][3], 3);  // and start-stop entries
    m->SetHighlighter(nullptr);
}

}  // namespace
}  // namespace kesto::edittest
