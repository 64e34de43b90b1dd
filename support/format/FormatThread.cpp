#include "support/format/FormatThread.h"

#include <exception>

#include "support/format/FormatControl.h"

namespace kesto {

TksFormatThread::TksFormatThread(TksFormatMemo* AMemo)
    : TThread(true), fMemo(AMemo), fFormatEvent(std::make_shared<TEvent>(false, false)) {
    Start();
}

TksFormatThread::~TksFormatThread() {
    // Deleted by its owner while still running: end Execute before the event goes.
    if (Started() && !Finished() && !FreeOnTerminate()) {
        Terminate();
        fFormatEvent->SetEvent();
        WaitFor();
    }
}

void TksFormatThread::Execute() {
    while (!Terminated()) {
        if (fFormatEvent->WaitFor(INFINITE) != wrSignaled) break;
        if (Terminated()) break;
        std::exception_ptr Error;
        try {
            Synchronize([this] { UpdateChunck(); });
        } catch (...) {
            Error = std::current_exception();
        }
        // The slice re-armed what is left before it raised; its error belongs to the control's
        // thread, raised there by the event loop. The handler here has ended and the one
        // reference is moved into the call, so the control's thread alone holds the error from
        // then on. The call holds no reference to this thread, which may be gone by then.
        if (Error) Queue(this, [Error = std::move(Error)] { std::rethrow_exception(Error); });
    }
}

void TksFormatThread::UpdateChunck() {
    if (fMemo && fMemo->WindowExists()) fMemo->SendUpdateBkg();
}

void TksFormatThread::PutToEnd(bool Final) {
    fMemo = nullptr;
    // Once released, the thread may end and free itself (and its members) at any moment
    // after Terminate: only the local reference to the event is used from then on.
    std::shared_ptr<TEvent> Event = fFormatEvent;
    const bool Wait = Final || !ReleaseOnExit();
    Terminate();
    Event->SetEvent();
    if (Wait) {
        WaitFor();
        delete this;
    }
}

}  // namespace kesto
