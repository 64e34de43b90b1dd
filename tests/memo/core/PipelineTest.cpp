// The change pipeline: the order of events around an edit, the update lock and its
// nesting, grouping of the undo records made under one lock, exception safety of the lock,
// listener lists (nil entries, nested delivery), message listeners, the engine entry points
// and the self-test.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/highlight/DynStyles.h"
#include "tests/memo/core/MemoFixture.h"

namespace kesto::memotest {
namespace {

// Logs the control's events and the listener's notifications in one sequence.
struct EventLog {
    std::vector<std::string> Log;
    TRecorder Listener{&Log, "n"};
    void Attach(TKestoMemo& m) {
        m.NotifyList()->Register(&Listener);
        m.OnBeforeChange = [this](TObject*, PCChar&) { Log.push_back("OnBeforeChange"); };
        m.OnParse = [this](TObject*, int32_t a, int32_t b) {
            Log.push_back("OnParse " + std::to_string(a) + ".." + std::to_string(b));
        };
        m.OnChange = [this](TObject*) { Log.push_back("OnChange"); };
        m.OnSelMove = [this](TObject*) { Log.push_back("OnSelMove"); };
    }
};

TEST(MemoPipeline, EventsAroundAnEditComeInOrder) {
    auto m = NewMemo();
    m->SetText(u"abc");
    m->SetSelStart(1);
    EventLog E;
    E.Attach(*m);
    m->SetSelText(u"x");
    const std::vector<std::string> Expected = {"OnBeforeChange", "n:beforechange", "OnParse 1..2",
                                               "n:change",       "OnChange",       "OnSelMove",
                                               "n:selmove"};
    EXPECT_EQ(E.Log, Expected);
    EXPECT_EQ(m->Text(), u"axbc");
    EXPECT_EQ(m->SelStart(), 2);
}

TEST(MemoPipeline, DeletingNothingOnlyAnnouncesTheChange) {
    auto m = NewMemo();
    m->SetText(u"abc");
    m->SetSelStart(1);
    EventLog E;
    E.Attach(*m);
    m->SetSelTextBuf(nullptr);
    const std::vector<std::string> Expected = {"OnBeforeChange", "n:beforechange"};
    EXPECT_EQ(E.Log, Expected);
    EXPECT_EQ(m->Text(), u"abc");
}

TEST(MemoPipeline, NestedLocksFinishOnceAtTheOutermostEnd) {
    auto m = NewMemo();
    m->SetText(u"abc");
    int Changes = 0;
    m->OnChange = [&](TObject*) { ++Changes; };
    m->BeginUpdate();
    m->BeginUpdate();
    m->SetSelStart(0);
    m->SetSelText(u"1");
    m->SetSelStart(m->CharCount());
    m->SetSelText(u"2");
    m->EndUpdate();
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(m->LockedCount(), 1);
    m->EndUpdate();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(m->Text(), u"1abc2");
    // One more EndUpdate: the lock stays at 0 and nothing is reported.
    m->EndUpdate();
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(Changes, 1);
    EXPECT_NO_THROW(m->CheckIntegrity());
}

// Records made under one lock carry its depth, which groups them for undoing; a change
// outside any lock separates groups.
TEST(MemoPipeline, ChangesUnderOneLockAreRecordedAsOneGroup) {
    auto m = NewMemo();
    m->SetText(u"abc");
    m->ClearUndo();
    m->BeginUpdate();
    m->BeginUpdate();
    m->SetSelStart(0);
    m->SetSelText(u"1");
    m->EndUpdate();
    m->SetSelStart(2);
    m->SetSelLength(1);
    m->SetSelText(u"Q");
    m->EndUpdate();
    m->SetSelStart(0);
    m->SetSelText(u"z");
    ASSERT_EQ(m->UndoCount(), 3);
    EXPECT_EQ(m->UndoLevel(), 3);
    const TUndoRecord R0 = m->getUndoList(0), R1 = m->getUndoList(1), R2 = m->getUndoList(2);
    EXPECT_EQ(R0.LockCount, 2);
    EXPECT_EQ(R1.LockCount, 1);
    EXPECT_EQ(R2.LockCount, 0);
    EXPECT_EQ(R0.UndoStart, 0);
    EXPECT_EQ(R0.UndoStop, 1);
    EXPECT_EQ(String(R0.UndoText), u"");
    EXPECT_EQ(R1.UndoStart, 2);
    EXPECT_EQ(R1.UndoStop, 3);
    EXPECT_EQ(String(R1.UndoText), u"b");

    // Two changes at one depth, one after the other: same group.
    auto n = NewMemo();
    n->SetText(u"abc");
    n->ClearUndo();
    for (int k = 0; k < 2; ++k) {
        n->BeginUpdate();
        n->SetSelStart(k * 2);
        n->SetSelText(u"-");
        n->EndUpdate();
    }
    ASSERT_EQ(n->UndoCount(), 2);
    EXPECT_EQ(n->getUndoList(0).LockCount, 1);
    EXPECT_EQ(n->getUndoList(1).LockCount, 1);
}

TEST(MemoPipeline, TypingOnAtOnePlaceExtendsOneRecord) {
    auto m = NewMemo();
    m->SetText(u"ab");
    m->ClearUndo();
    m->SetSelStart(1);
    for (const char16_t* c : {u"x", u"y", u"z"}) m->SetSelText(c);
    ASSERT_EQ(m->UndoCount(), 1);
    EXPECT_EQ(m->getUndoList(0).UndoStart, 1);
    EXPECT_EQ(m->getUndoList(0).UndoStop, 4);
    m->SetSelStart(0);
    m->SetSelText(u"q");
    EXPECT_EQ(m->UndoCount(), 2);
    m->SetUndoMaxLevel(0);
    m->SetSelText(u"w");
    EXPECT_EQ(m->UndoCount(), 0);
}

TEST(MemoPipeline, ARecordLargerThanTheSpaceLimitIsDroppedAtOnce) {
    auto m = NewMemo();
    m->SetText(u"0123456789012345678901234567890123456789");
    m->ClearUndo();
    m->SetUndoMaxSpace(20);
    m->SelectAll();
    m->SetSelText(u"short");
    EXPECT_EQ(m->UndoCount(), 0);
    EXPECT_EQ(m->UndoLevel(), 0);
    EXPECT_EQ(m->Text(), u"short");
}

// An exception from a handler leaves the lock depth as it was and reaches the caller.
TEST(MemoPipeline, ExceptionsKeepTheLockDepth) {
    auto m = NewMemo();
    m->SetText(u"one\r\ntwo");
    m->OnBeforeChange = [](TObject*, PCChar&) { throw std::runtime_error("handler"); };
    EXPECT_THROW(m->SetParsArray(1, u"2"), std::runtime_error);
    EXPECT_EQ(m->LockedCount(), 0);
    m->BeginUpdate();
    EXPECT_THROW(m->SetParsArray(0, u"1"), std::runtime_error);
    EXPECT_EQ(m->LockedCount(), 1);
    m->OnBeforeChange = nullptr;
    m->EndUpdate();
    EXPECT_EQ(m->LockedCount(), 0);

    // OnChange throwing at the end of the outermost lock.
    int Calls = 0;
    m->OnChange = [&](TObject*) {
        ++Calls;
        throw std::runtime_error("change");
    };
    m->BeginUpdate();
    m->SetSelStart(0);
    m->SetSelText(u"x");
    EXPECT_THROW(m->EndUpdate(), std::runtime_error);
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(Calls, 1);
    m->OnChange = nullptr;
    m->SetSelText(u"y");
    EXPECT_EQ(m->ParsArray(0), u"xyone");
    EXPECT_NO_THROW(m->CheckIntegrity());
}

// A highlighter whose parsing fails: the engine's lock bracket gives the lock back.
class TThrowingHighlighter : public TKestoHighlighter {
  public:
    TThrowingHighlighter() : TKestoHighlighter(nullptr) {}
    bool FindStart(TKestoNavigator*, TKestoNavigator*, int32_t) override {
        throw std::runtime_error("hl");
    }
};

TEST(MemoPipeline, AFailingHighlighterKeepsTheLockDepth) {
    auto m = NewMemo();
    TThrowingHighlighter H;
    m->SetText(u"some text\r\nmore");
    m->SetHighlighter(&H);
    m->ReApplyKeywords();
    EXPECT_THROW(m->ParseStartStopNow(1), std::runtime_error);
    EXPECT_EQ(m->LockedCount(), 0);
    m->SetHighlighter(nullptr);
    EXPECT_EQ(H.MemoList()->Count(), 0);
}

TEST(MemoListeners, NilEntriesAreSkippedAndPackedAfterDelivery) {
    auto m = NewMemo();
    std::vector<std::string> Log;
    TRecorder A(&Log, "a"), B(&Log, "b");
    m->NotifyList()->Register(&A);
    m->NotifyList()->Add(nullptr);
    m->NotifyList()->Register(&B);
    m->DoNotify(m->NotifyList(), {kseChange});
    EXPECT_EQ(Log, (std::vector<std::string>{"a:change", "b:change"}));
    EXPECT_EQ(m->NotifyList()->Count(), 2);
    m->DoNotify(nullptr, {kseChange});
    EXPECT_EQ(Log.size(), 2u);
}

// A listener that reacts by moving the caret (a nested delivery to the same list) and
// removes another listener meanwhile: nobody is skipped, nobody removed is called, the
// list is packed once the outer delivery ends.
TEST(MemoListeners, NestedDeliveryIsSafe) {
    auto m = NewMemo();
    m->SetText(u"abcdef");
    std::vector<std::string> Log;
    TRecorder A(&Log, "a"), B(&Log, "b"), C(&Log, "c");
    A.Action = [&](TksEvents E) {
        if (E.Contains(kseChange)) {
            m->NotifyList()->Unregister(&B);
            m->SetSelStart(1);
        }
    };
    m->NotifyList()->Register(&A);
    m->NotifyList()->Register(&B);
    m->NotifyList()->Register(&C);
    m->SetSelStart(3);
    Log.clear();
    m->SetSelText(u"x");
    // A's reaction is delivered inside the change delivery; the caret update after it finds
    // nothing new to report.
    const std::vector<std::string> Expected = {"a:beforechange", "b:beforechange", "c:beforechange",
                                               "a:change",       "a:selmove",      "c:selmove",
                                               "c:change"};
    EXPECT_EQ(Log, Expected);
    EXPECT_EQ(m->NotifyList()->Count(), 2);
    EXPECT_EQ(m->SelStart(), 1);
}

// Listens to the message list; swallows one message number.
class TMessageSpy : public IkssNotify {
  public:
    TKestoMemo* Memo = nullptr;
    uint32_t Swallow = 0;
    std::vector<std::string> Log;
    void Notify(TComponent*, TksEvents Events) override {
        const uint32_t Msg = Memo->WinMsg.Msg;
        if (Events.Contains(kseMessage)) {
            Log.push_back("before " + std::to_string(Msg));
            if (Msg == Swallow) Memo->WinMsg.Result = ksSuppressMessage;
        }
        if (Events.Contains(kseAfterMessage)) Log.push_back("after " + std::to_string(Msg));
    }
};

TEST(MemoMessages, AListenerSeesEachMessageAroundItsHandlingAndCanSwallowIt) {
    auto m = NewMemo();
    m->SetText(u"abc");
    TMessageSpy Spy;
    Spy.Memo = m.get();
    m->MsgList()->Register(&Spy);
    const String New = u"new";
    m->Perform(WM_SETTEXT, 0, LPARAM(New.c_str()));
    EXPECT_EQ(m->Text(), u"new");
    // The change was announced as a text-changed message, seen by the listener too.
    const std::string Set = std::to_string(WM_SETTEXT), Changed = std::to_string(CM_TEXTCHANGED);
    ASSERT_GE(Spy.Log.size(), 4u);
    EXPECT_EQ(Spy.Log.front(), "before " + Set);
    EXPECT_EQ(Spy.Log.back(), "after " + Set);
    EXPECT_NE(std::find(Spy.Log.begin(), Spy.Log.end(), "before " + Changed), Spy.Log.end());

    Spy.Log.clear();
    Spy.Swallow = WM_SETTEXT;
    const String Other = u"other";
    EXPECT_EQ(m->Perform(WM_SETTEXT, 0, LPARAM(Other.c_str())), ksSuppressMessage);
    EXPECT_EQ(m->Text(), u"new");
    EXPECT_EQ(Spy.Log, (std::vector<std::string>{"before " + Set, "after " + Set}));
    m->MsgList()->Unregister(&Spy);
}

// A control freed by its own handler of a message: the message handling that called the
// handler touches nothing of it afterwards, and its listeners are not told of the end.
class TSelfDestroyingMemo : public TKestoMemo {
  public:
    using TKestoMemo::TKestoMemo;

  protected:
    void WMTimer(TMessage&) override { delete this; }
};

TEST(MemoMessages, AControlFreedByItsOwnHandlerIsLeftAlone) {
    auto* m = new TSelfDestroyingMemo(nullptr);
    m->SetText(u"abc");
    m->Perform(WM_TIMER, 1, 0);
    SUCCEED();
}

TEST(MemoEngine, DynParseLaysSectionsAcrossParagraphs) {
    auto m = NewMemo();
    m->StartStopKeys()->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 7, 0, -1,
                                        0x008000, false);
    m->Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 9, 0, -1,
                              0x800000);
    m->SetText(u"int a; /* open\r\nstill */ int b;\r\nint");
    m->ReApplyKeywords();
    m->DoDynParse(0, m->ParagraphCount() - 1, false);
    EXPECT_EQ(m->IParList()->fLastStartStopParsed, 2);
    // The second paragraph starts inside the comment.
    EXPECT_EQ(GetStartDynAttrib(*m->IParList()->getParPointers(1))->Context, 7);
    TKestoNavigator N(m.get());
    N.SetPos(1);
    EXPECT_EQ(N.Context(), 9);
    // The caret keeps its place when highlighting is thrown away.
    m->SetSelStart(3);
    m->ReApplyKeywords();
    EXPECT_EQ(m->SelStart(), 3);
    EXPECT_EQ(GetDynCount(*m->IParList()->getParPointers(0)), 0);
    EXPECT_EQ(m->IParList()->fLastStartStopParsed, -1);
    // SelStyle parses up to the caret's paragraph first.
    m->SetSelStart(m->PargrphOffset(1) + 1);
    EXPECT_TRUE(m->SelStyle().Contains(kfsItalic));
    EXPECT_GE(m->IParList()->fLastStartStopParsed, 1);
}

TEST(MemoSelfTest, ReportsTheFirstInconsistency) {
    auto m = NewMemo();
    m->SetText(u"one\r\ntwo\r\nthree");
    EXPECT_NO_THROW(m->CheckIntegrity());
    TParagraphsList* L = m->IParList();
    const auto Message = [&]() -> String {
        try {
            m->CheckIntegrity();
        } catch (const EKestoMemoError& e) {
            return e.Message();
        }
        return u"none";
    };
    const String V = ksMemoVersion;
    L->getParPointers(1)->StartOffset += 1;
    EXPECT_EQ(Message(), u"Error 2 in " + V);
    L->getParPointers(1)->StartOffset -= 1;
    L->getParPointers(2)->StartLine += 1;
    EXPECT_EQ(Message(), u"Error 1 in " + V);
    L->getParPointers(2)->StartLine -= 1;
    L->fTrueLineCount += 1;
    L->fVisibleLineCount += 1;
    EXPECT_EQ(Message(), u"Error 6 in " + V);
    L->fVisibleLineCount -= 1;
    EXPECT_EQ(Message(), u"Error 6.01 in " + V);
    L->fTrueLineCount -= 1;
    L->fTextLen += 1;
    EXPECT_EQ(Message(), u"Error 5 in " + V);
    L->fTextLen -= 1;
    EXPECT_EQ(Message(), u"none");
}

}  // namespace
}  // namespace kesto::memotest
