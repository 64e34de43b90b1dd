// Undo and redo of single records and locked groups, the limits, and the state queries.
#include <gtest/gtest.h>

#include <memory>

#include "memo/KestoMemo.h"
#include "platform/controls/Messages.h"
#include "platform/rtl/Streams.h"

namespace kesto {
namespace {

// Re-exports SelectRange as public so the tests can set a selection by its two ends. The second
// offset is exclusive: SelectRange(1, 4) on "axyzb" takes "xyz".
class TUndoMemo : public TKestoMemo {
  public:
    TUndoMemo() : TKestoMemo(nullptr) {}
    using TKestoMemo::SelectRange;
};

// ClearUndo follows SetText so that loading the text leaves nothing to undo, and the record counts
// in the tests start from zero. The caret starts at 0.
std::unique_ptr<TUndoMemo> NewMemo(const String& Text) {
    auto m = std::make_unique<TUndoMemo>();
    m->SetText(Text);
    m->ClearUndo();
    m->SetSelStart(0);
    return m;
}

// Sends one WM_CHAR per character, so the text takes the keyboard path rather than SetSelText.
// Consecutive characters at one place join into a single undo record.
void Type(TKestoMemo& m, const String& Keys) {
    for (Char c : Keys) m.Perform(WM_CHAR, WPARAM(c), 0);
}

TEST(UndoCommands, TypingAtOnePlaceIsOneStep) {
    auto m = NewMemo(u"xy");
    m->SetSelStart(1);
    Type(*m, u"abc");
    EXPECT_EQ(m->Text(), u"xabcy");
    EXPECT_EQ(m->UndoCount(), 1);
    ASSERT_TRUE(m->CanUndo());
    m->Undo();
    EXPECT_EQ(m->Text(), u"xy");
    EXPECT_EQ(m->SelStart(), 1);
    EXPECT_EQ(m->SelLength(), 0);
    EXPECT_FALSE(m->CanUndo());
    EXPECT_TRUE(m->CanRedo());
    m->Redo();
    EXPECT_EQ(m->Text(), u"xabcy");
    // Redo puts the caret behind the typed text: 1 + 3 characters = 4.
    EXPECT_EQ(m->SelStart(), 4);
    EXPECT_FALSE(m->CanRedo());
    EXPECT_TRUE(m->CanUndo());
}

TEST(UndoCommands, ReplacedSelectionComesBack) {
    auto m = NewMemo(u"axyzb");
    m->SelectRange(1, 4);
    Type(*m, u"q");
    EXPECT_EQ(m->Text(), u"aqb");
    ASSERT_EQ(m->UndoCount(), 1);
    // One record covers both halves of the replacement, and its UndoText holds what the typed
    // character overwrote. That is why a single Undo removes "q" and restores "xyz".
    EXPECT_EQ(String(m->getUndoList(0).UndoText), u"xyz");
    m->Undo();
    EXPECT_EQ(m->Text(), u"axyzb");
    // The caret ends after the text put back.
    EXPECT_EQ(m->SelStart(), 4);
    m->Redo();
    EXPECT_EQ(m->Text(), u"aqb");
}

TEST(UndoCommands, LockedChangesGoTogetherUnlockedOnesAlone) {
    auto m = NewMemo(u"one\r\ntwo\r\nthree");
    m->BeginUpdate();
    m->SetSelStart(0);
    m->SetSelText(u"A");
    // CharCount is read after "A" went in, so "Z" lands at the very end. The two edits lie far
    // apart, and only the lock joins them into one step.
    m->SetSelStart(m->CharCount());
    m->SetSelText(u"Z");
    m->EndUpdate();
    // Offset 6 is the "t" of "two", counting the inserted "A" and the two characters of the line
    // break. This edit comes after EndUpdate and so forms a step of its own.
    m->SetSelStart(6);
    m->SetSelText(u"-");
    EXPECT_EQ(m->Text(), u"Aone\r\n-two\r\nthreeZ");
    m->Undo();
    EXPECT_EQ(m->Text(), u"Aone\r\ntwo\r\nthreeZ");
    m->Undo();
    EXPECT_EQ(m->Text(), u"one\r\ntwo\r\nthree");
    EXPECT_FALSE(m->CanUndo());
    m->Redo();
    EXPECT_EQ(m->Text(), u"Aone\r\ntwo\r\nthreeZ");
    m->Redo();
    EXPECT_EQ(m->Text(), u"Aone\r\n-two\r\nthreeZ");
}

TEST(UndoCommands, TwoBlockInsertionsAreOneStep) {
    auto m = NewMemo(u"ab\r\ncd");
    m->SetSelStart(1);
    m->InsertBlock(u"X\r\nY\r\n");
    m->SetSelStart(0);
    m->InsertBlock(u"1\r\n2\r\n");
    const String Both = m->Text();
    // Each block puts one character into each of the two lines, at the caret's column, and adds no
    // line: 6 + 2 + 2 = 10, "1aXb" above "2cYd". The single Undo below takes back both calls
    // although no lock surrounds them.
    EXPECT_EQ(Both.size(), 10u);
    m->Undo();
    EXPECT_EQ(m->Text(), u"ab\r\ncd");
    m->Redo();
    EXPECT_EQ(m->Text(), Both);
}

TEST(UndoCommands, OneChangeNotifiesOnceForAGroup) {
    auto m = NewMemo(u"abc");
    m->BeginUpdate();
    for (int i = 0; i < 3; ++i) {
        // Each dash shifts the rest by one, so offsets 0, 2 and 4 give "-a-b-c".
        m->SetSelStart(i * 2);
        m->SetSelText(u"-");
    }
    m->EndUpdate();
    int Changes = 0;
    // Attached after the edits, so it counts only the notifications of Undo and Redo.
    m->OnChange = [&](TObject*) { ++Changes; };
    m->Undo();
    EXPECT_EQ(m->Text(), u"abc");
    EXPECT_EQ(Changes, 1);
    m->Redo();
    EXPECT_EQ(Changes, 2);
}

TEST(UndoCommands, HandlersDuringUndoAreNotRecordedAndCannotSubstitute) {
    auto m = NewMemo(u"abc");
    m->SetSelStart(3);
    m->SetSelText(u"d");
    const String Other = u"OTHER";
    m->OnBeforeChange = [&](TObject*, PCChar& t) { t = Other.c_str(); };
    bool SawUndoState = false;
    // CanRedo is sampled inside the handler: the undo position must already have moved when
    // OnChange is raised.
    m->OnChange = [&](TObject*) { SawUndoState = m->CanRedo(); };
    m->Undo();
    EXPECT_EQ(m->Text(), u"abc");
    EXPECT_TRUE(SawUndoState);
    // Undo moves the level back to 0 but keeps the record, which Redo still needs.
    EXPECT_EQ(m->UndoCount(), 1);
    EXPECT_EQ(m->UndoLevel(), 0);
}

TEST(UndoCommands, AHandlerThatClearsTheHistoryMidwayEndsTheStep) {
    auto m = NewMemo(u"abc");
    m->BeginUpdate();
    m->SetSelStart(0);
    m->SetSelText(u"1");
    m->SetSelStart(4);
    m->SetSelText(u"2");
    m->EndUpdate();
    // The group is undone from its last record. The handler empties the history during that first
    // replay, so "2" is removed while "1" stays, and the step must stop without reading the
    // records that are gone.
    m->OnBeforeChange = [&](TObject*, PCChar&) { m->ClearUndo(); };
    m->Undo();
    EXPECT_EQ(m->Text(), u"1abc");
    EXPECT_EQ(m->UndoCount(), 0);
    EXPECT_FALSE(m->CanUndo());
    m->OnBeforeChange = nullptr;
    m->SetSelStart(0);
    m->SetSelText(u"x");
    m->Undo();
    EXPECT_EQ(m->Text(), u"1abc");
}

TEST(UndoCommands, NothingToDoLeavesEverything) {
    auto m = NewMemo(u"abc");
    m->SetModified(false);
    int Changes = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    m->Undo();
    m->Redo();
    EXPECT_EQ(m->Text(), u"abc");
    // An Undo or Redo with nothing to replay must also leave no update lock behind.
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_FALSE(m->Modified());
    EXPECT_EQ(Changes, 0);
}

TEST(UndoCommands, TypingAfterUndoDropsRedo) {
    auto m = NewMemo(u"");
    Type(*m, u"ab");
    m->Undo();
    Type(*m, u"c");
    EXPECT_EQ(m->Text(), u"c");
    EXPECT_FALSE(m->CanRedo());
    EXPECT_EQ(m->UndoCount(), 1);
}

// Options that transform inserted text must not transform what undo puts back.
TEST(UndoReplay, TrimmedBlanksComeBackAndRedoKeepsTheBreak) {
    auto m = NewMemo(u"a  b\r\nnext");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoDiscardTrailingSpaces});
    m->ClearUndo();
    m->SelectRange(3, 4);
    m->SetSelText(String());
    m->SelectRange(1, 3);
    m->SetSelText(String());
    EXPECT_EQ(m->Text(), u"a\r\nnext");
    // This puts back two blanks at the end of a line, just where ksoDiscardTrailingSpaces would
    // drop them from ordinary input.
    m->Undo();
    EXPECT_EQ(m->Text(), u"a  \r\nnext");
    m->Redo();
    EXPECT_EQ(m->Text(), u"a\r\nnext");
    m->Undo();
    m->Undo();
    EXPECT_EQ(m->Text(), u"a  b\r\nnext");
}

TEST(UndoReplay, BreakAfterBlanksTakesTheBlanksIntoTheRecord) {
    auto m = NewMemo(u"ab\t \tcd");
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoDiscardTrailingSpaces});
    m->ClearUndo();
    // The break trims the blanks in front of it, outside the (empty) selection.
    m->SetSelStart(5);
    // The inserted blank and the three blanks before offset 5 all vanish at the break. The record
    // therefore has to start at offset 2, or Undo could not restore "\t \t".
    m->SetSelText(u" \r\n");
    EXPECT_EQ(m->Text(), u"ab\r\ncd");
    m->Undo();
    EXPECT_EQ(m->Text(), u"ab\t \tcd");
    m->Redo();
    EXPECT_EQ(m->Text(), u"ab\r\ncd");
}

TEST(UndoReplay, StrayCodePairsSurviveUndo) {
    auto m = std::make_unique<TUndoMemo>();
    m->SetStaticFormat(true);
    m->SetStripStrayCtrlCodes(true);
    TMemoryStream S;
    // The literal is split because "b" is a hex digit: unsplit, "\x02b" would be read as one
    // character.
    const String Loaded =
        u"a\x02\x02"
        u"b";
    // Writes each character as two bytes, low byte first.
    for (Char c : Loaded) {
        const uint8_t u[2] = {uint8_t(c & 0xFF), uint8_t(c >> 8)};
        S.WriteBuffer(u, 2);
    }
    S.SetPosition(0);
    m->LoadFromStream(&S, false);
    ASSERT_EQ(m->Text(), Loaded);
    m->SetSelStart(4);
    // Loading kept the empty code pair, but this edit strips it, so the history must bring back
    // the pair as well as remove "x".
    m->SetSelText(u"x");
    EXPECT_EQ(m->Text(), u"abx");
    while (m->CanUndo()) m->Undo();
    EXPECT_EQ(m->Text(), Loaded);
    while (m->CanRedo()) m->Redo();
    EXPECT_EQ(m->Text(), u"abx");
}

TEST(UndoReplay, UnbalancedCodesGoBackWithoutCompensation) {
    auto m = NewMemo(u"one \x02two\x02 three");
    m->SetStaticFormat(true);
    m->ClearUndo();
    // Takes the opening code and the "t" but leaves the closing code, so the removed piece is
    // unbalanced.
    m->SelectRange(4, 6);
    m->SetSelText(String());
    const String After = m->Text();
    m->Undo();
    EXPECT_EQ(m->Text(), u"one \x02two\x02 three");
    m->Redo();
    EXPECT_EQ(m->Text(), After);
}

TEST(UndoLimits, LevelLimitDropsOldestOnly) {
    auto m = NewMemo(u"");
    m->SetUndoMaxLevel(2);
    for (const char16_t* s : {u"a", u"b", u"c"}) {
        m->SetSelStart(m->CharCount());
        m->SetSelText(s);
    }
    // Trimming comes before the append, so one more than the limit is kept.
    EXPECT_EQ(m->UndoCount(), 3);
    // Setting the same limit again trims at once, dropping the record of "a". Two undos therefore
    // stop at "a", not at the empty text.
    m->SetUndoMaxLevel(2);
    EXPECT_EQ(m->UndoCount(), 2);
    m->Undo();
    m->Undo();
    EXPECT_EQ(m->Text(), u"a");
    EXPECT_FALSE(m->CanUndo());
    m->Redo();
    m->Redo();
    EXPECT_EQ(m->Text(), u"abc");
}

TEST(UndoLimits, ZeroLevelsRecordsNothing) {
    auto m = NewMemo(u"");
    m->SetUndoMaxLevel(0);
    Type(*m, u"abc");
    EXPECT_EQ(m->UndoCount(), 0);
    EXPECT_FALSE(m->CanUndo());
}

TEST(UndoLimits, SpaceLimitDropsOldestOnly) {
    auto m = NewMemo(u"0123456789");
    // Each deletion of one character costs 14 units.
    m->SetUndoMaxSpace(3 * 14);
    for (int i = 0; i < 5; ++i) {
        m->SelectRange(0, 1);
        m->SetSelText(u"");
    }
    // Five deletions would cost 70 units against a budget of 42, so the oldest two go. The undos
    // bring back "4", "3" and "2", while "0" and "1" stay lost.
    EXPECT_EQ(m->UndoCount(), 3);
    EXPECT_EQ(m->UndoHistory()->TotalSize(), 3 * 14);
    m->Undo();
    m->Undo();
    m->Undo();
    EXPECT_EQ(m->Text(), u"23456789");
    EXPECT_FALSE(m->CanUndo());
}

TEST(UndoLimits, ChangeLargerThanTheBudgetLeavesAnEmptyHistory) {
    auto m = NewMemo(u"abcdefghijklmnopqrstuvwxyz");
    m->SetSelStart(0);
    m->SetSelText(u"x");
    m->SetUndoMaxSpace(20);
    m->SelectAll();
    // The 27 replaced characters exceed the 20 units. The edit still happens, but the earlier
    // insertion cannot stay in the history either: its offsets refer to text that no longer
    // exists.
    m->SetSelText(u"gone");
    EXPECT_EQ(m->Text(), u"gone");
    EXPECT_EQ(m->UndoCount(), 0);
    EXPECT_EQ(m->UndoLevel(), 0);
    EXPECT_EQ(m->UndoHistory()->TotalSize(), 0);
    EXPECT_FALSE(m->CanUndo());
    // Typing on still works and records afresh.
    Type(*m, u"!");
    EXPECT_EQ(m->UndoCount(), 1);
    m->Undo();
    EXPECT_EQ(m->Text(), u"gone");
}

}  // namespace
}  // namespace kesto
