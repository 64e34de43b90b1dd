// The order of what the control does and reports: origins written without a window report
// no scrolling, a load parses its new text while still locked, and a closing application
// stops the background formatter from asking for more slices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/controls/Application.h"
#include "platform/rtl/Streams.h"
#include "tests/memo/core/MemoFixture.h"

namespace kesto::memotest {
namespace {

TEST(Ordering, OriginsWrittenWithoutAWindowReportNoScroll) {
    auto m = NewMemo();
    String T;
    for (int i = 0; i < 30; ++i) T += u"line\r\n";
    m->SetText(T);
    std::vector<std::string> Log;
    TRecorder R(&Log, "n");
    m->NotifyList()->Register(&R);
    int Events = 0;
    m->OnVScroll = [&](TObject*) { ++Events; };
    m->OnHScroll = [&](TObject*) { ++Events; };
    m->SetTopOrigin(40);
    m->SetLeftOrigin(25);
    EXPECT_EQ(m->TopOrigin(), 40);
    EXPECT_EQ(m->LeftOrigin(), 25);
    EXPECT_EQ(Events, 0);
    EXPECT_TRUE(Log.empty()) << Log.front();
    m->NotifyList()->Unregister(&R);
}

TEST(Ordering, ALoadParsesItsTextWhileStillLocked) {
    auto m = NewMemo();
    int LockSeen = -1, Count = -1;
    m->OnParse = [&](TObject*, int32_t, int32_t Stop) {
        LockSeen = m->LockedCount();
        Count = Stop;
    };
    m->SetText(u"parsed text");
    EXPECT_GT(LockSeen, 0) << "OnParse runs before the lock is released";
    EXPECT_EQ(Count, 11);
    EXPECT_EQ(m->LockedCount(), 0);

    // A handler that raises still leaves the control unlocked; the error reaches the caller.
    m->OnParse = [](TObject*, int32_t, int32_t) { throw std::runtime_error("parser failed"); };
    EXPECT_THROW(m->SetText(u"other"), std::runtime_error);
    EXPECT_EQ(m->LockedCount(), 0);
    EXPECT_EQ(m->Text(), u"other");
}

// Counts the background slices the control receives.
struct TSliceCounter : IkssNotify {
    explicit TSliceCounter(TKestoMemo* M) : fM(M) { M->MsgList()->Register(this); }
    ~TSliceCounter() { fM->MsgList()->Unregister(this); }
    void Notify(TComponent*, TksEvents E) override {
        if (E.Contains(kseMessage) && fM->WinMsg.Msg == KS_UPDATEBKG) ++Slices;
    }
    TKestoMemo* fM;
    int Slices = 0;
};

// True when the background formatter stops asking for slices once the application
// terminates.
bool SlicesStopOnceTerminated() {
    auto m = NewMemo();
    m->SetTopLevel(true);
    m->SetBounds(0, 0, 300, 200);
    m->HandleNeeded();
    if (m->UpdateMode() != umBackground || !m->FormatThread()) return false;
    String T;
    // Far more than a few slices can format.
    for (int i = 0; i < 200000; ++i)
        T += u"paragraph " + IntToStr(i) +
             u" with enough words in it to wrap over more than one line here\r\n";
    TSliceCounter Counter(m.get());
    Application->Terminate();
    m->SetText(T);
    for (int i = 0; i < 50; ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The load asked for its slices; a closing application asks for no more.
    std::fprintf(stderr, "slices %d, formatted %d of %d\n", Counter.Slices, m->FormatCompleted(),
                 m->ParagraphCount());
    return Counter.Slices <= 2 && m->FormatCompleted() < m->ParagraphCount();
}

TEST(OrderingDeathTest, AClosingApplicationStopsBackgroundFormatting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process: terminating the application cannot be undone. The control is
    // gone before the child exits, so the leak checker sees nothing left behind.
    EXPECT_EXIT(std::exit(SlicesStopOnceTerminated() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kesto::memotest
