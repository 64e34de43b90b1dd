// The formatting control: the update modes, FormatNow over ranges, the background slices
// paced by the format thread, and the thread's life with the control.
#include <chrono>
#include <cstdio>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"
#include "support/format/FormatThread.h"
#include "tests/support/format/FormatFixture.h"

using namespace kesto;
using namespace kesto::formattest;

namespace {

String LongText(int Pars, int ParLen) {
    std::mt19937 rng(7);
    String t;
    for (int i = 0; i < Pars; ++i) {
        if (i) t += u"\r\n";
        t += RandomText(rng, ParLen / 2 + int(rng() % uint32_t(ParLen)), false, false);
    }
    return t;
}

// Sum of the line counts, and every paragraph's StartLine consistent with them.
void ExpectConsistentLines(TTestMemo& M) {
    int32_t line = 0;
    for (int32_t i = 0; i < M.ParagraphCount(); ++i) {
        ASSERT_EQ(M.Par(i).StartLine, line) << "paragraph " << i;
        line += GetLineCount(M.Par(i));
    }
    EXPECT_EQ(M.IParList()->fTrueLineCount, line);
    EXPECT_EQ(M.IParList()->fVisibleLineCount, line);
}

// Runs the event loop of this thread (the synchronize requests of the format thread) until
// Done, with a timer ticking every 2 ms; returns the longest gap between two ticks in ms.
template <class F>
double RunLoop(F Done, int SafetySeconds = 120) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    double longest = 0;
    while (!Done()) {
        CheckSynchronize(1);
        const auto now = Clock::now();
        if (now - last >= std::chrono::milliseconds(2)) {
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        if (now - start > std::chrono::seconds(SafetySeconds)) break;
    }
    return longest;
}

class FormatControl : public ::testing::Test {
protected:
    void SetUp() override { SetMainThread(); }
};

}  // namespace

TEST_F(FormatControl, ImmediateModeFormatsEverythingAtOnce) {
    TTestMemo M;
    M.Window = true;
    M.SetUpdateMode(umImmediate);
    EXPECT_EQ(M.FormatThread(), nullptr);
    M.SetText(LongText(300, 200));
    M.Reformat();
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    EXPECT_EQ(M.IParList()->fUpdateStopPar, -1);
    for (int32_t i = 0; i < M.ParagraphCount(); ++i) EXPECT_TRUE(M.Par(i).ParState.Contains(kspFormatted));
    ExpectConsistentLines(M);
    EXPECT_GT(M.LineCount(), M.ParagraphCount());
}

TEST_F(FormatControl, OnNeedFormatsRangesWithoutMovingTheUpdateStart) {
    TTestMemo M;
    M.Window = true;
    M.SetUpdateMode(umOnNeed);
    M.SetText(LongText(100, 200));
    M.Reformat();
    EXPECT_EQ(M.FormatCompleted(), 0);
    M.FormatNow(40, 49, false, false);
    EXPECT_EQ(M.FormatCompleted(), 0);
    for (int32_t i = 40; i < 50; ++i) EXPECT_TRUE(M.Par(i).ParState.Contains(kspFormatted));
    EXPECT_FALSE(M.Par(50).ParState.Contains(kspFormatted));
    // From the update start the window shrinks; formatted paragraphs are only counted.
    M.FormatNow(0, 60, false, false);
    EXPECT_EQ(M.FormatCompleted(), 61);
    M.FormatNow(0, M.ParagraphCount() - 1, false, false);
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    ExpectConsistentLines(M);
}

TEST_F(FormatControl, FontIsSetAgainAfterSkippedParagraphs) {
    TTestMemo M;
    M.Window = true;
    M.SetUpdateMode(umOnNeed);
    M.SetStaticFormat(true);
    M.SetText(u"aaaa\r\n\x02\r\nbbbb");
    SetStartAttrib(M.Par(2), TKestoFontStyles{kfsBold});
    M.FormatWhole(1);  // formatted before: skipped below
    M.Measure.SetupFont({});
    M.FormatNow(0, 2, false, false);
    EXPECT_EQ(M.Lines(0)[0].LineWidth, 40);
    EXPECT_EQ(M.Lines(2)[0].LineWidth, 4 * 13);  // measured bold
}

TEST_F(FormatControl, BackgroundSlicesFormatALongTextWhileTheLoopRuns) {
    TTestMemo M;
    M.Window = true;
    M.CreateFormatThread();
    ASSERT_NE(M.FormatThread(), nullptr);
    M.SetText(LongText(20000, 300));
    int progress = 0;
    M.OnProgress = [&](TObject*) { ++progress; };
    M.Reformat();
    EXPECT_EQ(M.FormatCompleted(), 0);
    int32_t seen = 0;
    bool monotonic = true;
    const double gap = RunLoop([&] {
        const int32_t c = M.FormatCompleted();
        if (c < seen) monotonic = false;
        seen = c;
        return c >= M.ParagraphCount();
    });
    std::printf("background: %d paragraphs in %d slices, longest gap between timer ticks %.1f ms\n",
                M.ParagraphCount(), M.SliceRequests, gap);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    EXPECT_GT(M.SliceRequests, 1);
    EXPECT_GE(progress, 1);
    ExpectConsistentLines(M);
}

// An error raised in a slice reaches the control's thread through its event loop, and
// formatting goes on with the rest of the text.
TEST_F(FormatControl, ASliceThatRaisesHandsTheErrorToTheLoopAndTheRestIsFormatted) {
    enum Fault { InProgress, OneParagraph, EveryParagraph };
    struct Case {
        const char* Name;
        Fault F;
    };
    for (const Case c : {Case{"progress", InProgress}, Case{"one paragraph", OneParagraph},
                         Case{"every paragraph", EveryParagraph}}) {
        SCOPED_TRACE(c.Name);
        TTestMemo M;
        M.Window = true;
        M.CreateFormatThread();
        const int32_t Bad = 1700;
        std::mt19937 rng(3);
        String Text;
        for (int32_t i = 0; i < 3000; ++i) {
            if (i) Text += u"\r\n";
            // A character that only paragraph Bad holds, or that every paragraph holds.
            Text += i == Bad || c.F == EveryParagraph ? String(u"abc \u2603 def")
                                                      : RandomText(rng, 300, false, false);
        }
        M.SetText(Text);
        if (c.F != InProgress) M.Measure.Poison = u'\u2603';
        int Raised = 0;
        bool Once = c.F == InProgress;
        M.SetProgressInterval(0);
        M.OnProgress = [&](TObject*) {
            if (Once && M.FormatCompleted() > 100) {
                Once = false;
                throw Exception(u"cannot report");
            }
        };
        M.Reformat();
        const auto start = std::chrono::steady_clock::now();
        // The error may arrive after the last slice.
        auto Pump = [&](int Ms) {
            try {
                CheckSynchronize(Ms);
            } catch (const Exception& e) {
                ++Raised;
                EXPECT_EQ(e.Message(), c.F == InProgress ? u"cannot report" : u"cannot measure");
            }
        };
        while ((M.FormatCompleted() < M.ParagraphCount() || Raised == 0) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            Pump(1);
        Pump(20);
        EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
        if (c.F == EveryParagraph) {
            // At most one error per slice, however many paragraphs failed in it.
            EXPECT_GE(Raised, 1);
            EXPECT_LE(Raised, M.SliceRequests);
            EXPECT_LT(M.SliceRequests, 1000);
        } else {
            EXPECT_EQ(Raised, 1);
        }
        for (int32_t i = 0; i < M.ParagraphCount(); ++i) {
            if (c.F == EveryParagraph || (i == Bad && c.F == OneParagraph)) continue;
            ASSERT_TRUE(M.Par(i).ParState.Contains(kspFormatted)) << i;
        }
        ExpectConsistentLines(M);
    }
}

TEST_F(FormatControl, UpdateModeChangesCreateAndReleaseTheThread) {
    TTestMemo M;
    M.Window = true;
    M.CreateFormatThread();
    TksFormatThread* T = M.FormatThread();
    ASSERT_NE(T, nullptr);
    M.SetUpdateMode(umBackground);  // the current value: nothing happens
    EXPECT_EQ(M.FormatThread(), T);
    M.SetUpdateMode(umOnNeed);
    EXPECT_EQ(M.FormatThread(), nullptr);
    M.SetText(LongText(200, 200));
    M.Reformat();  // marks only
    EXPECT_EQ(M.FormatCompleted(), 0);
    M.SetUpdateMode(umBackground);  // a new thread, signalled since work is pending
    ASSERT_NE(M.FormatThread(), nullptr);
    RunLoop([&] { return M.FormatCompleted() >= M.ParagraphCount(); });
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    M.SetUpdateMode(umImmediate);
    EXPECT_EQ(M.FormatThread(), nullptr);
}

TEST_F(FormatControl, DestroyingTheControlWhileTheThreadWaitsDoesNotBlock) {
    auto* M = new TTestMemo;
    M->Window = true;
    M->CreateFormatThread();
    TEvent* E = M->FormatThread()->FormatEvent();
    RunLoop([&] { return E->WaiterCount() == 1; });
    ASSERT_EQ(E->WaiterCount(), 1);
    delete M;  // releases the thread without waiting for it
    // A slice request that was already queued reaches no control.
    CheckSynchronize(20);
}

TEST_F(FormatControl, ASliceSkippedWhileLockedIsReArmedByTheUnlock) {
    TTestMemo M;
    M.Window = true;
    M.CreateFormatThread();
    M.SetText(LongText(500, 200));
    M.fLockedCount = 1;
    M.IParList()->MarkUnformatted();
    M.FormatThread()->FormatEvent()->SetEvent();
    RunLoop([&] { return M.SliceRequests >= 1; });
    // The slice came while locked and did nothing; nothing else signals the thread.
    RunLoop([&] { return false; }, 0);
    CheckSynchronize(30);
    EXPECT_EQ(M.SliceRequests, 1);
    EXPECT_EQ(M.FormatCompleted(), 0);
    M.fLockedCount = 0;
    M.FormatLockReleased();
    RunLoop([&] { return M.FormatCompleted() >= M.ParagraphCount(); });
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    ExpectConsistentLines(M);
}

TEST_F(FormatControl, ASliceInsideFormatNowIsSkippedAndReArmed) {
    TTestMemo M;
    M.Window = true;
    M.CreateFormatThread();
    M.SetUpdateMode(umBackground);
    M.SetText(LongText(400, 200));
    M.IParList()->MarkUnformatted();
    M.SetProgressInterval(0);
    int inner = 0;
    M.OnProgress = [&](TObject*) {
        // An application pumping messages here: the slice must not run inside FormatNow.
        const int32_t before = M.FormatCompleted();
        M.KSUpdateBkg();
        EXPECT_EQ(M.FormatCompleted(), before);
        ++inner;
    };
    M.FormatNow(0, 99, false, true);
    ASSERT_GE(inner, 1);
    EXPECT_EQ(M.FormatCompleted(), 100);
    M.OnProgress = nullptr;
    // The skipped slice was re-armed: the background formatter finishes the text.
    RunLoop([&] { return M.FormatCompleted() >= M.ParagraphCount(); });
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    ExpectConsistentLines(M);
}

TEST_F(FormatControl, WithoutAWindowEverythingIsMarkedAndFormattedOnNeed) {
    TTestMemo M;
    M.SetText(LongText(50, 300));
    M.Reformat();
    EXPECT_EQ(M.FormatThread(), nullptr);
    M.CreateFormatThread();  // no window: no thread
    EXPECT_EQ(M.FormatThread(), nullptr);
    EXPECT_EQ(M.FormatCompleted(), 0);
    M.FormatNow(0, M.ParagraphCount() - 1, false, false);
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    ExpectConsistentLines(M);
}

TEST_F(FormatControl, AnOutsideCanvasIsMeasuredWithRealFontsAndLeavesTheWindowAlone) {
    TTestMemo M;
    M.Window = true;
    M.SetUpdateMode(umImmediate);
    M.SetText(LongText(40, 400));
    M.Reformat();
    EXPECT_GT(M.VScrollUpdates, 0);
    const int v = M.VScrollUpdates, c = M.CaretUpdates, h = M.HScrollUpdates;

    TCanvas Canvas;
    Canvas.Font()->SetName(u"Liberation Sans");
    Canvas.Font()->SetHeight(-16);
    M.FormatText(&Canvas, 700);
    EXPECT_EQ(M.HScrollUpdates, h + 1);  // Reformat updates the range of the window
    M.FormatNow(0, M.ParagraphCount() - 1, true, false);
    EXPECT_EQ(M.VScrollUpdates, v);
    EXPECT_EQ(M.CaretUpdates, c);
    EXPECT_EQ(M.HScrollUpdates, h + 1);
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
    // Real metrics: additive widths, and every line within the width but single words.
    TksCanvasMeasure Meas(&Canvas, nullptr, nullptr);
    Meas.SetupFont({});
    const String ab = u"Wavy lines";
    EXPECT_EQ(Meas.TextExtent(ab.c_str(), 10), Meas.TextExtent(ab.c_str(), 4) + Meas.TextExtent(ab.c_str() + 4, 6));
    Meas.SetupFont(TKestoFontStyles{kfsBold});
    const int32_t bold = Meas.TextExtent(ab.c_str(), 10);
    Meas.SetupFont({});
    EXPECT_GT(bold, Meas.TextExtent(ab.c_str(), 10));
    int32_t lines = 0;
    for (int32_t i = 0; i < M.ParagraphCount(); ++i) {
        const String t = M.ParText(i);
        for (const LineInfo& l : M.Lines(i)) {
            ++lines;
            if (l.LineWidth <= 700 - 16) continue;
            String body = t.substr(size_t(l.Start), size_t(l.Stop - l.Start));
            while (!body.empty() && (body.back() == u' ' || body.back() == u'\t')) body.pop_back();
            EXPECT_EQ(body.find_first_of(u" \t"), String::npos);
        }
    }
    EXPECT_GT(lines, M.ParagraphCount());
    M.FormatText(nullptr, 0);  // back to the control's own canvas
    EXPECT_EQ(M.FormatCompleted(), M.ParagraphCount());
}
