// The replace operation every change goes through: events and their order, the undo
// record, navigators, the upper-case cache, dynamic attributes around the edit, column
// blocks, and what an exception on the way leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/highlight/DynStyles.h"
#include "tests/memo/edit/EditFixture.h"

namespace kesto::edittest {
namespace {

// Drives a memo made by NewMemo through replacements, mostly SetSelText with a start and length
// set beforehand, and compares text, events, undo records and navigators with values worked out by
// hand. Event order is checked by letting the notify sink below and the memo's own handlers append
// to one shared vector, so calls from both channels end up interleaved in a single sequence. The
// exception tests throw from a handler, check the lock depth, then clear the handler and edit
// again to show that the control still works. Parameterised tables supply the navigator positions
// and the throwing operations.
class TLog : public IkssNotify {
  public:
    explicit TLog(std::vector<std::string>* L) : fLog(L) {}
    void Notify(TComponent*, TksEvents Events) override {
        // One notification may carry several flags. They are then logged in the order of these
        // tests, so the log shows a true sequence only between separate calls or where a handler's
        // entry falls between two of them.
        if (Events.Contains(kseBeforeChange)) fLog->push_back("beforechange");
        if (Events.Contains(kseChange)) fLog->push_back("change");
        if (Events.Contains(kseSelMove)) fLog->push_back("selmove");
    }

  private:
    // Not owned. The handlers of a test push into the same vector, which must outlive this object.
    std::vector<std::string>* fLog;
};

TEST(MemoReplace, EventsComeInOrderAroundAChange) {
    auto m = NewMemo(u"abc");
    m->SetSelStart(1);
    std::vector<std::string> Log;
    TLog L(&Log);
    m->NotifyList()->Register(&L);
    m->OnBeforeChange = [&](TObject*, PCChar&) { Log.push_back("OnBeforeChange"); };
    m->OnChange = [&](TObject*) { Log.push_back("OnChange"); };
    m->SetSelText(u"x");
    EXPECT_EQ(Log, (std::vector<std::string>{"OnBeforeChange", "beforechange", "change", "OnChange",
                                             "selmove"}));
    // L was declared after m and so is destroyed before it. It must leave the list here, or the
    // memo would still hold a pointer to a dead object.
    m->NotifyList()->Unregister(&L);
}

// Typing x at 1 in "abc" gives "axbc", and the parse range 1..2 covers just the new character.
// OnParse falls between the two change phases: the text is already in place, but "change" has not
// gone out yet.
TEST(MemoReplace, TypingOneCharacterReportsInTheStatedOrder) {
    auto m = NewMemo(u"abc");
    m->SetSelStart(1);
    std::vector<std::string> Log;
    TLog L(&Log);
    m->NotifyList()->Register(&L);
    m->OnBeforeChange = [&](TObject*, PCChar&) { Log.push_back("OnBeforeChange"); };
    m->OnParse = [&](TObject*, int32_t a, int32_t b) {
        Log.push_back("OnParse " + std::to_string(a) + ".." + std::to_string(b));
    };
    m->OnChange = [&](TObject*) { Log.push_back("OnChange"); };
    m->OnSelMove = [&](TObject*) { Log.push_back("OnSelMove"); };
    Type(*m, u"x");
    EXPECT_EQ(Log, (std::vector<std::string>{"OnBeforeChange", "beforechange", "OnParse 1..2",
                                             "change", "OnChange", "OnSelMove", "selmove"}));
    m->NotifyList()->Unregister(&L);
}

// With nothing selected, a null and an empty buffer are treated alike. The two calls log the
// before-change pair twice, and no "change" follows because no text moved.
TEST(MemoReplace, NothingToReplaceChangesNothingAndOnlyAnnouncesIt) {
    auto m = NewMemo(u"abc");
    m->SetSelStart(1);
    std::vector<std::string> Log;
    TLog L(&Log);
    m->NotifyList()->Register(&L);
    m->OnBeforeChange = [&](TObject*, PCChar&) { Log.push_back("OnBeforeChange"); };
    m->OnChange = [&](TObject*) { Log.push_back("OnChange"); };
    // Both are reset after the setup, so the checks below can only be tripped by the two empty
    // replacements.
    m->SetModified(false);
    m->ClearUndo();
    m->SetSelTextBuf(nullptr);
    m->SetSelTextBuf(u"");
    EXPECT_EQ(Log, (std::vector<std::string>{"OnBeforeChange", "beforechange", "OnBeforeChange",
                                             "beforechange"}));
    EXPECT_FALSE(m->Modified());
    EXPECT_EQ(m->UndoCount(), 0);
    EXPECT_EQ(m->Text(), u"abc");
    m->NotifyList()->Unregister(&L);
}

TEST(MemoReplace, OnBeforeChangeMayReplaceTheText) {
    auto m = NewMemo(u"abc");
    // Static, because the handler hands back a bare pointer that is read after it has returned.
    static const Char Other[] = u"XY";
    m->OnBeforeChange = [](TObject*, PCChar& t) {
        // The pointer is passed by reference, so assigning it swaps the text to insert. It may be
        // null, hence the test before the first character is read.
        if (t && t[0] == u'q') t = Other;
    };
    m->SetSelStart(1);
    m->SetSelText(u"q");
    EXPECT_EQ(m->Text(), u"aXYbc");
    // The caret moves by the length of the substitute, not of the text passed in: 1 + 2 = 3.
    EXPECT_EQ(m->SelStart(), 3);
}

TEST(MemoReplace, NestedLocksFinishOnceAtTheOutermostEnd) {
    auto m = NewMemo(u"abc");
    int Changes = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    m->ClearUndo();
    m->BeginUpdate();
    m->BeginUpdate();
    m->SetSelStart(0);
    m->SetSelText(u"x");
    m->EndUpdate();
    // The first insertion already shows in the offsets although the outer lock is still held:
    // "xabc" has length 4, so 4 is its end.
    m->SetSelStart(4);
    m->SetSelText(u"y");
    m->EndUpdate();
    EXPECT_EQ(m->Text(), u"xabcy");
    EXPECT_EQ(Changes, 1);
    ASSERT_EQ(m->UndoCount(), 2);
    // Each record keeps the lock depth at which its change was made, and index 0 is the older one:
    // x went in at depth 2, y at depth 1 after the inner EndUpdate.
    EXPECT_EQ(m->getUndoList(0).LockCount, 2);
    EXPECT_EQ(m->getUndoList(1).LockCount, 1);
}

TEST(MemoReplace, TheUndoRecordHoldsWhatWasReplaced) {
    auto m = NewMemo(u"hello world");
    m->ClearUndo();
    m->SetSelStart(6);
    m->SetSelLength(5);
    m->SetSelText(u"there!");
    ASSERT_EQ(m->UndoCount(), 1);
    const TUndoRecord r = m->getUndoList(0);
    EXPECT_EQ(r.UndoStart, 6);
    // The range describes the new text, while UndoText holds the old: "there!" has 6 characters,
    // so 6 + 6 = 12, although "world" ended at 11.
    EXPECT_EQ(r.UndoStop, 12);
    EXPECT_EQ(String(r.UndoText), u"world");
    EXPECT_EQ(r.LockCount, 0);
    // At level 0 the new change is not recorded, and the earlier record is gone as well.
    m->SetUndoMaxLevel(0);
    m->SetSelText(u"z");
    EXPECT_EQ(m->UndoCount(), 0);
}

TEST(MemoReplace, ASelectionEndBetweenCrAndLfMovesBeforeTheCr) {
    auto m = NewMemo(u"ab\r\ncd");
    // CR is at 2 and LF at 3, so the insertion point moves back from 3 to 2 and the pair stays
    // whole.
    m->SetSelStart(3);  // between CR and LF
    m->SetSelText(u"x");
    EXPECT_EQ(m->Text(), u"abx\r\ncd");
    m->SetSelStart(1);
    // In "abx\r\ncd" the selection 1..4 would take the CR and leave the LF. Its end moves back to
    // 3, so only "bx" goes.
    m->SetSelLength(3);  // ends between CR and LF
    m->SetSelText(u"");
    EXPECT_EQ(m->Text(), u"a\r\ncd");
}

struct NavCase {
    int32_t At;
    // Chooses the end that a position strictly inside the replaced range moves to: 3 goes to 2
    // when false, and to 2 + 3 = 5 when true.
    bool AdjustRight;
    // Matters only strictly inside the range. Positions 2 and 4, on its edges, survive with it
    // set.
    bool FreeOnDelete;
    int32_t Expected;  // -1: freed
};

class MemoReplaceNavigators : public ::testing::TestWithParam<NavCase> {};

// Two characters give way to three, so positions from 4 on shift by 1: 5 becomes 6, and 9 in the
// second paragraph becomes 10.
TEST_P(MemoReplaceNavigators, OtherNavigatorsKeepTheirPlaceInTheText) {
    const NavCase& c = GetParam();
    // Replace 2..4 ("cd") of "ab cd\r\nef" ... by "XYZ".
    auto m = NewMemo(u"abcdef\r\ngh");
    bool Freed = false;
    auto* n = new TKestoNavigator(m.get());
    n->SetPos(c.At);
    n->SetAdjustRight(c.AdjustRight);
    n->SetFreeOnDelete(c.FreeOnDelete);
    n->OnFree = [&](TObject*) { Freed = true; };
    m->SetSelStart(2);
    m->SetSelLength(2);
    m->SetSelText(u"XYZ");
    ASSERT_EQ(m->Text(), u"abXYZef\r\ngh");
    // The memo has already destroyed the navigator here, so n must be neither read nor deleted. In
    // the other cases the test deletes it.
    if (c.Expected < 0) {
        EXPECT_TRUE(Freed);
        return;
    }
    ASSERT_FALSE(Freed);
    EXPECT_EQ(n->Pos(), c.Expected);
    // The cached location agrees with the position.
    EXPECT_EQ(n->GetParNb(), m->PargrphNumber(c.Expected));
    EXPECT_EQ(n->GetOffset(), c.Expected - m->PargrphOffset(n->GetParNb()));
    delete n;
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoReplaceNavigators,
                         ::testing::Values(NavCase{1, false, false, 1},   // before
                                           NavCase{5, false, false, 6},   // after, same paragraph
                                           NavCase{9, false, false, 10},  // a later paragraph
                                           NavCase{3, false, false, 2},   // inside: to the start
                                           NavCase{3, true, false, 5},  // inside, right: to the end
                                           NavCase{3, false, true, -1},  // inside, freed
                                           NavCase{2, false, true, 2},   // at the start: kept
                                           NavCase{4, true, true, 5}));  // at the stop: kept

TEST(MemoReplace, TheUpperCaseCacheFollowsOrIsEmptied) {
    auto m = NewMemo(u"abc\r\ndef\r\nghi");
    m->SetSelStart(0);
    // This first read fills the cache. Without it the next edit would have no cached paragraph to
    // shift.
    EXPECT_EQ(String(m->GetUpText(nullptr, 2, 0, 3), 3), u"GHI");
    // A new paragraph above shifts the cached one down.
    m->SetSelText(u"x\r\n");
    EXPECT_EQ(String(m->GetUpText(nullptr, 3, 1, 2), 2), u"HI");
    // A change inside the cached paragraph throws the copy away.
    m->SetSelStart(m->PargrphOffset(3));
    m->SetSelText(u"z");
    EXPECT_EQ(String(m->GetUpText(nullptr, 3, 0, 4), 4), u"ZGHI");
}

TEST(MemoReplace, ColumnBlockCellsAreDeletedRowByRow) {
    auto m = NewMemo(u"abcd\r\nefgh\r\nijkl");
    m->SetWordWrap(false);
    // Takes row and column of one corner, then of the other, with the end column excluded: columns
    // 1 and 2 go from rows 0 to 2.
    m->SelectColumnBlock(0, 1, 2, 3);
    m->SetSelText(u"");
    EXPECT_EQ(m->Text(), u"ad\r\neh\r\nil");
    EXPECT_FALSE(m->ColumnBlockSelection());
    m->SelectColumnBlock(0, 0, 1, 1);
    m->SetSelText(u"Z");
    // The cells of both rows are deleted, but the new text is inserted once, in the last row of
    // the block.
    EXPECT_EQ(m->Text(), u"d\r\nZh\r\nil");
}

TEST(MemoReplace, AnExceptionFromAHandlerLeavesTheLockDepthAsItWas) {
    auto m = NewMemo(u"abcd\r\nefgh");
    m->SetWordWrap(false);
    int Calls = 0;
    m->OnBeforeChange = [&](TObject*, PCChar&) {
        // The event comes once for each row. Letting the first pass makes the exception strike
        // midway, with the block's lock held.
        if (++Calls == 2) throw EInvalidOperation(u"no");
    };
    m->SelectColumnBlock(0, 1, 1, 3);
    EXPECT_THROW(m->SetSelText(u""), EInvalidOperation);
    EXPECT_EQ(m->LockedCount(), 0);
    m->OnBeforeChange = nullptr;
    m->SetSelStart(0);
    m->SetSelText(u"x");
    EXPECT_EQ(m->LockedCount(), 0);
    // Only the start is compared, since the first row may or may not have lost its cells. It
    // begins with a either way.
    EXPECT_EQ(m->ParsArray(0).substr(0, 2), u"xa");
}

TEST(MemoReplace, AnExceptionFromOnParseReachesTheCallerAndTheControlStaysUsable) {
    auto m = NewMemo(u"abc");
    m->OnParse = [](TObject*, int32_t, int32_t) { throw EInvalidOperation(u"parse"); };
    m->SetSelStart(1);
    EXPECT_THROW(m->SetSelText(u"x"), EInvalidOperation);
    EXPECT_EQ(m->LockedCount(), 0);
    m->OnParse = nullptr;
    m->SetSelStart(0);
    m->SetSelText(u"y");
    // The x is still there: OnParse runs after the text has changed, and its exception does not
    // take the insertion back.
    EXPECT_EQ(m->Text(), u"yaxbc");
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(MemoReplace, AnUndoReplacementInsertsExactlyItsText) {
    auto m = NewMemo(u"ab");
    m->SetStaticFormat(true);
    m->SetOptions(m->Options() + TKestoMemoOptions{ksoDiscardTrailingSpaces});
    static const Char Other[] = u"other";
    int Calls = 0;
    m->OnBeforeChange = [&](TObject*, PCChar& t) {
        ++Calls;
        if (t && *t) t = Other;
    };
    m->ClearUndo();
    m->SetInUndo(true);
    m->SetSelStart(2);
    // Chosen to trip both clean-ups if they ran: blanks at the end for the trimming, and a pair of
    // equal codes for the stripping.
    const String Codes{u' ', Char(2), Char(2), u' '};
    m->SetSelText(Codes);
    m->SetInUndo(false);
    // Neither trimmed, nor stripped, nor substituted, nor recorded; the handler still heard of it.
    EXPECT_EQ(m->Text(), u"ab" + Codes);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(m->UndoCount(), 0);
    // A change outside an undo goes through all of that: substituted, and the pair of the
    // same paragraph stripped.
    m->SetSelStart(0);
    m->SetSelText(u"x");
    // The handler turns x into "other", and the two codes vanish from the paragraph. The two
    // blanks around them remain.
    EXPECT_EQ(m->Text(), u"otherab  ");
}

TEST(MemoReplace, BackspaceAndDeleteSelectAWholeSurrogatePair) {
    // Takes two code units, so in the text a is at 0, the pair at 1..3 and b at 3. Passing true
    // selects forward, false backward.
    const String Smile = u"\U0001F600";
    auto m = NewMemo(u"a" + Smile + u"b");
    m->SetSelStart(3);
    m->SelectCharForDelete(false);
    EXPECT_EQ(m->SelText(), Smile);
    m->SetSelStart(1);
    m->SelectCharForDelete(true);
    EXPECT_EQ(m->SelText(), Smile);
    m->SetSelStart(0);
    m->SelectCharForDelete(true);
    EXPECT_EQ(m->SelText(), u"a");
    m->SetSelStart(4);
    m->SelectCharForDelete(false);
    EXPECT_EQ(m->SelText(), u"b");
    m->SetSelText(u"");
    m->SetSelStart(3);
    m->SelectCharForDelete(false);
    m->SetSelText(u"");
    EXPECT_EQ(m->Text(), u"a");
}

struct ThrowingCase {
    const char* Name;
    // A callable, so that operations with different signatures can share one test body.
    std::function<void(TEditMemo&)> Run;
};

class MemoLockBrackets : public ::testing::TestWithParam<ThrowingCase> {};

TEST_P(MemoLockBrackets, AnExceptionInsideLeavesNoLockAndNoNavigatorBehind) {
    auto m = NewMemo(u"abcd\r\nefgh\r\nijkl");
    m->SetWordWrap(false);
    m->SetStaticFormat(true);
    m->SetOptions(m->Options() +
                  TKestoMemoOptions{ksoNoOverwriteBlocks, ksoPersistentBlocks, ksoSmartTabs});
    const String Before = m->Text();
    const int Navs = m->INavigators()->Count();
    // Refuses at the first event, before any text has changed. That is why the whole text can be
    // compared below, unlike in a delete stopped midway.
    m->OnBeforeChange = [](TObject*, PCChar&) { throw EInvalidOperation(u"refused"); };
    EXPECT_THROW(GetParam().Run(*m), EInvalidOperation) << GetParam().Name;
    EXPECT_EQ(m->LockedCount(), 0) << GetParam().Name;
    // Compared with the count taken beforehand, so a temporary navigator that an operation failed
    // to release would show up.
    EXPECT_EQ(m->INavigators()->Count(), Navs) << GetParam().Name;
    EXPECT_EQ(m->Text(), Before) << GetParam().Name;
    m->OnBeforeChange = nullptr;
    m->SetSelStart(0);
    m->SetSelText(u"ok");
    EXPECT_EQ(m->ParsArray(0), u"okabcd") << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MemoLockBrackets,
    ::testing::Values(ThrowingCase{"typing with a kept block",
                                   [](TEditMemo& m) {
                                       m.SelectRange(1, 3);
                                       Type(m, u"x");
                                   }},
                      ThrowingCase{"InsertBlock", [](TEditMemo& m) { m.InsertBlock(u"a\r\nb"); }},
                      ThrowingCase{"SetDynText",
                                   [](TEditMemo& m) { m.SetDynText(0, 2, m.DynText(0, 2)); }},
                      ThrowingCase{"SetBold on a column block",
                                   [](TEditMemo& m) {
                                       m.SelectColumnBlock(0, 1, 2, 3);
                                       m.SetBold();
                                   }},
                      ThrowingCase{"deleting a column block",
                                   [](TEditMemo& m) {
                                       m.SelectColumnBlock(0, 1, 2, 3);
                                       m.SetSelText(u"");
                                   }},
                      ThrowingCase{"smart Tab on a column block", [](TEditMemo& m) {
                                       m.SelectColumnBlock(1, 1, 2, 3);
                                       Type(m, u"\t");
                                   }}));

// ---- Attributes set by the application around an edit
// ----------------------------------------------

// Each case lays context 7 over [From, To) of "abcdefgh", replaces a range, and reads the
// context at some positions afterwards.
TEST(MemoReplace, ApplicationAttributesAroundAnEdit) {
    // The text is "abcdefgh" in each case, so offsets can be read off the letters. In the first, X
    // at 4 moves the end of the range from 6 to 7. In the third, "cde" gives way to "XY", and f
    // and g, now at 4 and 5, keep the context while the new text has none.
    struct Case {
        const char* Name;
        int32_t From, To, SelStart, SelLength;
        const char16_t* NewText;
        const char16_t* Result;
        std::vector<std::pair<int32_t, int32_t>> Contexts;  // position, context
    };
    const Case cases[] = {
        {"typing inside extends it", 2, 6, 4, 0, u"X", u"abcdXefgh", {{4, 7}, {6, 7}, {7, 0}, {1, 0}}},
        {"across its end ends it at the new text", 2, 5, 4, 3, u"XY", u"abcdXYh", {{3, 7}, {4, 0}, {6, 0}}},
        {"across its start resumes it after the new text", 4, 7, 2, 3, u"XY", u"abXYfgh",
         {{2, 0}, {3, 0}, {4, 7}, {5, 7}, {6, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto m = NewMemo(u"abcdefgh");
        m->SetDynStyle(c.From, c.To, {kfsBold}, false, 7, 0, clNone, clRed, false);
        m->SetSelStart(c.SelStart);
        m->SetSelLength(c.SelLength);
        // An empty selection goes through typing, the other cases through a plain replacement.
        if (c.SelLength == 0) Type(*m, c.NewText);
        else m->SetSelText(c.NewText);
        EXPECT_EQ(m->Text(), c.Result);
        for (auto [Pos, Context] : c.Contexts) EXPECT_EQ(ContextAt(*m, Pos), Context) << "at " << Pos;
    }
}

// Replacing a comment's start key by a keyword in one step: the section ends, and the keyword
// pass must still cover the inserted text even though the start-stop pass moved on past it.
TEST(MemoReplace, AKeywordReplacingASectionStartIsHighlighted) {
    auto m = NewMemo();
    AddCRules(*m);
    m->SetText(u"// x = 1;\r\nint y;");
    m->DoDynParse(0, m->ParagraphCount() - 1, false);
    // Confirms that the comment was recognised. Otherwise the checks after the edit could pass
    // without any section having ended.
    ASSERT_EQ(ContextAt(*m, 3), 1);
    m->SetSelStart(0);
    m->SetSelLength(3);
    m->SetSelText(u"return ");
    ASSERT_EQ(m->ParsArray(0), u"return x = 1;");
    EXPECT_EQ(ContextAt(*m, 0), 100);
    EXPECT_EQ(ContextAt(*m, 5), 100);
    // The x after "return " lay in the comment before. Context 0 shows that the section is gone
    // and that the keyword stops at its last letter, at 5.
    EXPECT_EQ(ContextAt(*m, 7), 0);
    EXPECT_EQ(ContextAt(*m, m->PargrphOffset(1)), 100);
}

}  // namespace
}  // namespace kesto::edittest
