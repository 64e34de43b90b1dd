// TksFormatThread: the pacer of background formatting. It does no formatting itself: it
// waits on its event, then has the control's thread run one slice (the control's private
// message WM_USER + 1) through the platform's synchronize facility, and waits again.
#pragma once

#include <memory>

#include "platform/rtl/Threads.h"

namespace kesto {

class TksFormatMemo;

class TksFormatThread : public TThread {
public:
    // Creates the event (auto-reset, unsignalled) and starts running.
    explicit TksFormatThread(TksFormatMemo* AMemo);
    ~TksFormatThread() override;

    TEvent* FormatEvent() const { return fFormatEvent.get(); }
    // Runs on the control's thread: one slice, when the control is still reached and its
    // window exists.
    void UpdateChunck();
    // Cuts the thread off the control and ends it. Without Final the thread frees itself
    // when it ends and the caller does not wait; with Final the caller waits for it and
    // frees it (the wait keeps serving synchronize requests). The object is gone on return.
    void PutToEnd(bool Final);

protected:
    void Execute() override;

private:
    TksFormatMemo* fMemo;  // read and cleared on the control's thread only
    // Shared with PutToEnd, which signals it after the thread may already have freed itself.
    std::shared_ptr<TEvent> fFormatEvent;
};

}  // namespace kesto
