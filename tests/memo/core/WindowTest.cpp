// The control with a window: creation and re-creation of the window, the pipeline's
// window branch, formatting on load by update mode; and the references the control holds
// to other components.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/controls/Application.h"
#include "platform/rtl/Streams.h"
#include "support/highlight/DynStyles.h"
#include "support/store/Navigator.h"
#include "tests/memo/core/MemoFixture.h"

namespace kesto::memotest {
namespace {

// Exercises the memo's ties to things with a lifetime of their own: its window, its format thread,
// and the collapse handler and highlighter it refers to. This helper gives the window tests a
// top-level control of fixed size and forces its handle into being, so they start with a live
// window and a width to wrap at. The reference tests do without it and destroy, detach or replace
// one partner, then check that the other has dropped the link and any attributes laid for it.
std::unique_ptr<TKestoMemo> WindowedMemo() {
    auto m = NewMemo();
    m->SetTopLevel(true);
    m->SetBounds(0, 0, 300, 200);
    m->HandleNeeded();
    return m;
}

TEST(MemoWindow, CreatingTheWindowMakesItReady) {
    auto m = WindowedMemo();
    ASSERT_TRUE(m->HandleAllocated());
    EXPECT_TRUE(m->WindowReady());
    EXPECT_GT(m->LineHeightRT(), 1);
    EXPECT_EQ(m->TopOrigin(), 0);
    EXPECT_EQ(m->LeftOrigin(), 0);
    // The border and scroll bars re-create the window; the text survives.
    m->SetText(u"kept");
    m->SetScrollBars(ssBoth);
    EXPECT_TRUE(m->WindowReady());
    EXPECT_EQ(m->Text(), u"kept");
    m->SetBorderStyle(bsNone);
    EXPECT_TRUE(m->WindowReady());
    EXPECT_EQ(m->Text(), u"kept");
}

TEST(MemoWindow, EditsFormatWhatIsVisibleAndKeepTheStoreConsistent) {
    auto m = WindowedMemo();
    m->SetUpdateMode(umImmediate);
    String T;
    // Each of the 200 pieces ends in a break, so an empty paragraph follows the last one. That
    // makes 201 paragraphs, the lower bound for the line count whether or not anything wraps.
    for (int i = 0; i < 200; ++i)
        T += u"line " + IntToStr(i) + u" with a few words to wrap at some width\r\n";
    m->SetText(T);
    EXPECT_NO_THROW(m->CheckIntegrity());
    EXPECT_GE(m->LineCount(), 201);
    m->SetSelStart(0);
    m->SetSelText(u"inserted paragraph\r\nand another one\r\n");
    EXPECT_NO_THROW(m->CheckIntegrity());
    m->SelectAll();
    m->SetSelText(u"");
    EXPECT_EQ(m->LineCount(), 1);
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(MemoWindow, LoadingFormatsEverythingInImmediateMode) {
    auto m = WindowedMemo();
    m->SetUpdateMode(umImmediate);
    String T;
    for (int i = 0; i < 50; ++i)
        T += u"a fairly long paragraph of text that will wrap over several lines here\r\n";
    TMemoryStream S;
    S.WriteBuffer(T.data(), int64_t(T.size() * sizeof(Char)));
    S.SetPosition(0);
    m->LoadFromStream(&S, false);
    // Read straight after the load, with no message processing in between: in immediate mode the
    // formatting must be finished when LoadFromStream returns. More lines than paragraphs shows
    // that wrapping took place.
    EXPECT_GE(m->FormatCompleted(), m->ParagraphCount());
    EXPECT_GT(m->LineCount(), m->ParagraphCount());
    EXPECT_NO_THROW(m->CheckIntegrity());
}

TEST(MemoWindow, TheFormatThreadLivesWithTheWindowInBackgroundMode) {
    auto m = WindowedMemo();
    EXPECT_EQ(m->UpdateMode(), umBackground);
    EXPECT_NE(m->FormatThread(), nullptr);
    String T;
    for (int i = 0; i < 300; ++i) T += u"a paragraph that waits for the background formatter\r\n";
    m->SetText(T);
    // The formatter works in slices between messages: the loop serves them until it is done
    // (a bound on a loaded machine, not a speed requirement).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop ends when formatting is complete or the time is up, and the check after it decides
    // which it was. The short sleep gives the format thread time to run between messages.
    while (m->FormatCompleted() < m->ParagraphCount() && std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(m->FormatCompleted(), m->ParagraphCount());
    EXPECT_NO_THROW(m->CheckIntegrity());
    // The thread must go with the window and be there again when the handle is re-created.
    // Finalize has to end it too.
    m->DestroyHandle();
    EXPECT_FALSE(m->WindowReady());
    EXPECT_EQ(m->FormatThread(), nullptr);
    m->HandleNeeded();
    EXPECT_NE(m->FormatThread(), nullptr);
    m->Finalize();
    EXPECT_EQ(m->FormatThread(), nullptr);
}

TEST(MemoReferences, ADestroyedCollapseHandlerIsForgotten) {
    auto m = NewMemo();
    auto* C = new TComponent(nullptr);
    m->SetCollapseHandler(C);
    EXPECT_EQ(m->CollapseHandler(), C);
    // Deleted behind the control's back, with no call to SetCollapseHandler, so the control must
    // learn of it from the component itself.
    delete C;
    EXPECT_EQ(m->CollapseHandler(), nullptr);
}

TEST(MemoReferences, TheControlJoinsAndLeavesItsHighlightersMemoList) {
    // Both highlighters are declared outside the inner block and outlive the memo, so the second
    // one's list can still be read after the memo is gone.
    TKestoHighlighter H1(nullptr), H2(nullptr);
    {
        auto m = NewMemo();
        m->SetHighlighter(&H1);
        EXPECT_EQ(H1.MemoList()->Count(), 1);
        m->SetHighlighter(&H2);
        EXPECT_EQ(H1.MemoList()->Count(), 0);
        EXPECT_EQ(H2.MemoList()->Count(), 1);
    }
    EXPECT_EQ(H2.MemoList()->Count(), 0);
}

// Lays a keyword attribute of its own (context 77) over the first three characters, as
// a highlighter's keyword pass does.
class TOwnCodesHighlighter : public TKestoHighlighter {
  public:
    explicit TOwnCodesHighlighter(TComponent* AOwner) : TKestoHighlighter(AOwner) {}
    // Covers offsets 0 to 3, the "int" that the calling tests' texts start with, and the two
    // length fields carry the same 3. The context 77 is the value ContextAt looks for afterwards.
    static void LayOwnCode(TKestoMemo& m) {
        TKestoNavigator a(&m), b(&m);
        a.SetPos(0);
        b.SetPos(3);
        DynInfoRec r;
        ksSetLevelRecord(r, TKeywordInfo{{}, {kfsBold}, 77, 0, 0x1FFFFFFF, 0x1FFFFFFF}, 0);
        r.KeyIndex[0] = 1;
        r.StartKlen = r.StopKLen = 3;
        SetDynStyleP(m.IParList(), &a, &b, r, true, false);
    }
};

// Puts a navigator at Pos, steps it with RightOfDyn and takes the context from the record found
// there. At offset 1, inside the laid range, this gives 77, and 0 once the attribute is gone.
int32_t ContextAt(TKestoMemo& m, int32_t Pos) {
    TKestoNavigator n(&m);
    n.SetPos(Pos);
    n.RightOfDyn();
    return DynToContext(n.GetDynInfo());
}

TEST(MemoReferences, AHighlighterThatGoesTakesItsCodesAlong) {
    struct Case {
        const char* Name;
        // The pointer is passed by reference so that the case that deletes the highlighter can
        // also null it. The cleanup at the end of the loop is then a delete of null, which does
        // nothing.
        void (*Detach)(TKestoMemo&, TOwnCodesHighlighter*&);
    };
    const Case cases[] = {
        {"destroyed",
         [](TKestoMemo&, TOwnCodesHighlighter*& h) {
             delete h;
             h = nullptr;
         }},
        {"detached", [](TKestoMemo& m, TOwnCodesHighlighter*&) { m.SetHighlighter(nullptr); }},
        {"replaced",
         [](TKestoMemo& m, TOwnCodesHighlighter*&) {
             // Static, so that it is still alive after this function returns, while the memo
             // refers to it.
             static TKestoHighlighter Other(nullptr);
             m.SetHighlighter(&Other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto m = NewMemo();
        m->SetText(u"int x\r\nmore");
        auto* h = new TOwnCodesHighlighter(nullptr);
        m->SetHighlighter(h);
        TOwnCodesHighlighter::LayOwnCode(*m);
        ASSERT_EQ(ContextAt(*m, 1), 77);
        c.Detach(*m, h);
        EXPECT_EQ(ContextAt(*m, 1), 0);
        EXPECT_NO_THROW(m->CheckIntegrity());
        // Detaches whichever highlighter is still set before h is deleted, so the memo goes out of
        // scope with no link to either.
        m->SetHighlighter(nullptr);
        delete h;
    }
}

TEST(MemoReferences, AHighlighterAndItsControlMayGoWithTheirOwnerInEitherOrder) {
    for (bool HighlighterFirst : {true, false}) {
        // The owner deletes both components, hence the raw pointers. Creating them in either order
        // varies the order in which they go, and each has to cope with a partner that is already
        // destroyed.
        auto* Owner = new TComponent(nullptr);
        TOwnCodesHighlighter* h = nullptr;
        if (HighlighterFirst) h = new TOwnCodesHighlighter(Owner);
        auto* m = new TKestoMemo(Owner);
        if (!HighlighterFirst) h = new TOwnCodesHighlighter(Owner);
        m->SetText(u"int x");
        m->SetHighlighter(h);
        TOwnCodesHighlighter::LayOwnCode(*m);
        EXPECT_NO_THROW(delete Owner);
    }
}

TEST(MemoReferences, LoadedReappliesHighlightingOnlyWhenThereIsSome) {
    auto m = NewMemo();
    m->SetText(u"if x then y");
    m->SetSelStart(2);
    m->SetSelText(u"!");
    ASSERT_GT(m->UndoCount(), 0);
    m->Loaded();
    EXPECT_EQ(m->UndoCount(), 0);
    m->Keywords()->AddKeyWord(u"then", {woWholeWordsOnly}, {kfsBold}, 1, 0, clNone, clNone);
    m->Loaded();
    m->DoDynParse(0, 0, false);
    TKestoNavigator N(m.get());
    // The inserted "!" moves "then" from offset 5 to 6, so 7 lies inside the keyword. The expected
    // 1 is the context it was registered with.
    N.SetPos(7);
    EXPECT_EQ(N.Context(), 1);
}

}  // namespace
}  // namespace kesto::memotest
