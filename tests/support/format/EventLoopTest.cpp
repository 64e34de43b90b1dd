// Background formatting under the application's event loop: a window timer keeps firing
// while the format thread has the slices run between its ticks.
#include <chrono>
#include <cstdio>

#include "platform/controls/Application.h"
#include "platform/controls/Controls.h"
#include "platform/controls/WindowServices.h"
#include "tests/support/format/FormatFixture.h"

using namespace kesto;
using namespace kesto::formattest;

namespace {

class TTicker : public TCustomControl {
public:
    explicit TTicker(TComponent* Owner) : TCustomControl(Owner) {
        SetBounds(0, 0, 50, 50);
        SetTopLevel(true);
    }
    ~TTicker() override { DestroyHandle(); }
    int Ticks = 0;
    double Longest = 0;

protected:
    void WMTimer(TMessage& M) override {
        const auto now = std::chrono::steady_clock::now();
        // The first tick has no predecessor and only sets fLast; gaps are measured from the second
        // tick on.
        if (Ticks > 0) Longest = std::max(Longest, std::chrono::duration<double, std::milli>(now - fLast).count());
        fLast = now;
        ++Ticks;
        TCustomControl::WMTimer(M);
    }

private:
    std::chrono::steady_clock::time_point fLast;
};

}  // namespace

TEST(FormatEventLoop, SlicesRunBetweenTheTicksOfAWindowTimer) {
    Application->Initialize();
    TTicker Ticker(nullptr);
    // The handle is asked for here, so the timer belongs to the ticker's window and its ticks
    // arrive in WMTimer.
    ASSERT_EQ(SetTimer(Ticker.Handle(), 1, 5), 1u);

    TTestMemo M;
    M.Window = true;
    M.CreateFormatThread();
    std::mt19937 rng(3);
    String t;
    for (int i = 0; i < 20000; ++i) {
        // The break goes before each paragraph but the first, which gives 20000 paragraphs and no
        // empty one at the end.
        if (i) t += u"\r\n";
        t += RandomText(rng, 150 + int(rng() % 300), false, false);
    }
    M.SetText(t);
    M.Reformat();
    const int32_t count = M.ParagraphCount();
    const auto start = std::chrono::steady_clock::now();
    int ticksWhileFormatting = 0;
    // The time limit ends a stalled run, and the equality check after the loop then reports it. It
    // is tested only between messages.
    while (M.FormatCompleted() < count && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
        Application->HandleMessage();
        // Copied only while work remains, so a tick handled after the last paragraph was finished
        // does not count as one that came between slices.
        if (M.FormatCompleted() < count) ticksWhileFormatting = Ticker.Ticks;
    }
    KillTimer(Ticker.Handle(), 1);
    std::printf("event loop: %d paragraphs in %d slices, %d timer ticks meanwhile, longest gap %.1f ms\n", count,
                M.SliceRequests, ticksWhileFormatting, Ticker.Longest);
    EXPECT_EQ(M.FormatCompleted(), count);
    EXPECT_GT(M.SliceRequests, 1);
    EXPECT_GE(ticksWhileFormatting, 1);  // the timer kept firing between the slices
}
