#include "platform/rtl/Threads.h"

#include <chrono>
#include <deque>
#include <system_error>

namespace kesto {

namespace {

struct SyncRequest {
    const TThreadMethod* Method = nullptr;
    bool Done = false;
    std::exception_ptr Error;
    // A queued call: the request owns its method and nobody waits for it.
    TThreadMethod Queued;
};

// One queue of requests for the main thread. The same condition variable wakes the main
// thread (a request arrived, a thread it waits for ended) and the requesting threads (their
// request ran); every waiter checks its own predicate.
struct SyncState {
    std::mutex Mutex;
    std::condition_variable Cond;
    std::deque<SyncRequest*> Queue;
    std::function<void()> Wake;
    TThreadID Main = std::this_thread::get_id();
    // The first error of a queued call, raised by the next CheckSynchronize.
    std::exception_ptr QueuedError;
};

// Never destroyed: static objects of other units (the application object) and threads
// still running at exit may reach it after static destruction has begun.
SyncState& Sync() {
    static SyncState* state = new SyncState;
    return *state;
}

// The thread that runs static initialisation is the main thread until told otherwise.
[[maybe_unused]] const bool MainThreadRecorded = (Sync(), true);

// Runs a queued call and frees its request; its error waits for CheckSynchronize.
void RunQueued(SyncRequest* r) {
    std::exception_ptr Error;
    try {
        r->Queued();
    } catch (...) {
        Error = std::current_exception();
    }
    delete r;
    if (!Error) return;
    SyncState& s = Sync();
    std::lock_guard<std::mutex> lock(s.Mutex);
    if (!s.QueuedError) s.QueuedError = Error;
}

void RaiseQueuedError() {
    SyncState& s = Sync();
    std::exception_ptr Error;
    {
        std::lock_guard<std::mutex> lock(s.Mutex);
        Error.swap(s.QueuedError);
    }
    if (Error) std::rethrow_exception(Error);
}

// Runs what is queued now; requests queued meanwhile wait for the next call.
bool RunPending() {
    SyncState& s = Sync();
    std::deque<SyncRequest*> batch;
    {
        std::lock_guard<std::mutex> lock(s.Mutex);
        batch.swap(s.Queue);
    }
    for (SyncRequest* r : batch) {
        if (r->Queued) {
            RunQueued(r);
            continue;
        }
        try {
            (*r->Method)();
        } catch (...) {
            r->Error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(s.Mutex);
            r->Done = true;
        }
        s.Cond.notify_all();
    }
    return !batch.empty();
}

}  // namespace

void SetMainThread() {
    std::lock_guard<std::mutex> lock(Sync().Mutex);
    Sync().Main = std::this_thread::get_id();
}

TThreadID MainThreadID() {
    std::lock_guard<std::mutex> lock(Sync().Mutex);
    return Sync().Main;
}

bool IsMainThread() { return MainThreadID() == std::this_thread::get_id(); }

bool CheckSynchronize(int TimeoutMs) {
    if (!IsMainThread()) throw EThread(threadmsg::NotMainThread);
    if (TimeoutMs > 0) {
        SyncState& s = Sync();
        std::unique_lock<std::mutex> lock(s.Mutex);
        s.Cond.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return !s.Queue.empty(); });
    }
    const bool Ran = RunPending();
    RaiseQueuedError();
    return Ran;
}

void SetWakeMainThread(std::function<void()> Wake) {
    std::lock_guard<std::mutex> lock(Sync().Mutex);
    Sync().Wake = std::move(Wake);
}

void Sleep(uint32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

// ---- TThread ----

TThread::TThread(bool CreateSuspended) : fCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
    if (!fThread.joinable()) return;
    // A thread cannot join itself, and destroying a std::thread that is still joinable terminates
    // the program, so this case detaches instead.
    if (std::this_thread::get_id() == fThread.get_id()) {
        // FreeOnTerminate: the thread deletes its own object on its way out.
        fThread.detach();
        return;
    }
    {
        // Virtual functions of the derived class are gone here: set the flag directly.
        std::lock_guard<std::mutex> lock(fMutex);
        fTerminated = true;
    }
    // A bare join on the main thread could deadlock with a worker blocked in Synchronize.
    // WaitForExit serves such requests first, and the join then only waits for the last steps of
    // Run.
    WaitForExit();
    fThread.join();
}

void TThread::AfterConstruction() {
    if (!fCreateSuspended && !Started()) Start();
}

void TThread::Start() {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fStarted) throw EThread(threadmsg::ThreadStarted);
    try {
        // The new thread blocks on fMutex at the top of Run until fThreadID and fStarted are set.
        // If creation fails, fStarted stays false and Start can be called again.
        fThread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw EThread(FormatMsg(threadmsg::ThreadCreate, {Utf8ToString(e.what())}));
    }
    fThreadID = fThread.get_id();
    fStarted = true;
}

void TThread::Run() {
    {
        // Start() holds the lock until the object knows its thread.
        std::lock_guard<std::mutex> lock(fMutex);
    }
    try {
        Execute();
    } catch (...) {
        // Written without the lock because FatalException returns this field only once fFinished
        // is set, which happens below under fMutex.
        fFatalException = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fFinished = true;
    }
    try {
        DoTerminate();
    } catch (...) {
        std::lock_guard<std::mutex> lock(fMutex);
        // An exception from Execute takes precedence over a later one from DoTerminate.
        if (!fFatalException) fFatalException = std::current_exception();
    }
    {
        std::unique_lock<std::mutex> lock(fMutex);
        if (fFreeOnTerminate) {
            // Destroying a locked mutex is undefined, so the lock is released before the object
            // goes. After the delete no member may be touched.
            lock.unlock();
            delete this;
            return;
        }
        fExited = true;
    }
    fExitCond.notify_all();
    {
        // A main thread waiting in WaitFor sleeps on the synchronize condition.
        std::lock_guard<std::mutex> lock(Sync().Mutex);
    }
    // Taking and dropping the queue's mutex first closes a gap: the main thread may have found
    // exited() false but not yet gone to sleep, and would miss this wakeup.
    Sync().Cond.notify_all();
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Terminate() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fTerminated = true;
    }
    // Called after the lock is released, so an override may call Terminated() without deadlocking
    // on the non-recursive fMutex.
    TerminatedSet();
}

bool TThread::Terminated() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fTerminated;
}

bool TThread::FreeOnTerminate() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fFreeOnTerminate;
}

void TThread::SetFreeOnTerminate(bool Value) {
    std::lock_guard<std::mutex> lock(fMutex);
    fFreeOnTerminate = Value;
}

bool TThread::ReleaseOnExit() {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fExited) return false;
    fFreeOnTerminate = true;
    return true;
}

bool TThread::Finished() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fFinished;
}

bool TThread::Started() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fStarted;
}

TThreadID TThread::ThreadID() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fThreadID;
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fFinished ? fFatalException : nullptr;
}

uint32_t TThread::WaitFor() {
    if (FreeOnTerminate()) throw EThread(threadmsg::FreeOnTerminateWait);
    if (Started() && ThreadID() == std::this_thread::get_id()) throw EThread(threadmsg::WaitForSelf);
    WaitForExit();
    return fReturnValue;
}

void TThread::WaitForExit() {
    auto exited = [this] {
        std::lock_guard<std::mutex> lock(fMutex);
        return !fStarted || fExited;
    };
    if (IsMainThread()) {
        SyncState& s = Sync();
        for (;;) {
            if (exited()) return;
            RunPending();
            std::unique_lock<std::mutex> lock(s.Mutex);
            // Sleeps on the queue's condition, not fExitCond, because a new request must wake it
            // as well as the end of the thread. If it slept through a request, both threads would
            // wait forever.
            s.Cond.wait(lock, [&] { return !s.Queue.empty() || exited(); });
        }
    }
    std::unique_lock<std::mutex> lock(fMutex);
    fExitCond.wait(lock, [this] { return !fStarted || fExited; });
}

void TThread::Synchronize(TThread*, const TThreadMethod& Method) {
    if (IsMainThread()) {
        Method();
        return;
    }
    SyncState& s = Sync();
    SyncRequest request;
    request.Method = &Method;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(s.Mutex);
        s.Queue.push_back(&request);
        // The hook is copied so that it runs outside the lock and may call functions that take it.
        wake = s.Wake;
    }
    s.Cond.notify_all();
    if (wake) wake();
    {
        std::unique_lock<std::mutex> lock(s.Mutex);
        s.Cond.wait(lock, [&] { return request.Done; });
    }
    if (request.Error) std::rethrow_exception(request.Error);
}

void TThread::Queue(TThread*, TThreadMethod Method) {
    if (IsMainThread()) {
        Method();
        return;
    }
    SyncState& s = Sync();
    auto* request = new SyncRequest;
    request->Queued = std::move(Method);
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(s.Mutex);
        s.Queue.push_back(request);
        wake = s.Wake;
    }
    s.Cond.notify_all();
    if (wake) wake();
}

// ---- TEvent ----

TEvent::TEvent(bool ManualReset, bool InitialState) : fManualReset(ManualReset), fSignaled(InitialState) {}

TEvent::~TEvent() {
    std::unique_lock<std::mutex> lock(fMutex);
    // Releases the blocked waiters, then waits until they have left, so that the mutex and
    // condition are not destroyed under them.
    fAbandoned = true;
    fCond.notify_all();
    fCond.wait(lock, [this] { return fWaiters == 0; });
}

void TEvent::SetEvent() {
    // Notified under the lock: a waiter that wakes may free the event at once, and must
    // not find this call still inside the condition variable.
    std::lock_guard<std::mutex> lock(fMutex);
    fSignaled = true;
    fCond.notify_all();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> lock(fMutex);
    fSignaled = false;
}

int TEvent::WaiterCount() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fWaiters;
}

TWaitResult TEvent::WaitFor(uint32_t Timeout) {
    try {
        std::unique_lock<std::mutex> lock(fMutex);
        auto ready = [this] { return fSignaled || fAbandoned; };
        ++fWaiters;
        // Both waits test the predicate before sleeping, so a Timeout of 0 just polls the state.
        if (Timeout == INFINITE) fCond.wait(lock, ready);
        else fCond.wait_for(lock, std::chrono::milliseconds(Timeout), ready);
        --fWaiters;
        TWaitResult result;
        if (fAbandoned) {
            result = wrAbandoned;
            // The destructor waits for the last waiter to leave.
            fCond.notify_all();
        } else if (fSignaled) {
            result = wrSignaled;
            if (!fManualReset) fSignaled = false;
        } else {
            result = wrTimeout;
        }
        return result;
    } catch (const std::system_error&) {
        return wrError;
    }
}

}  // namespace kesto
