/*
 * Runs thread, event and critical-section objects against real threads, with the test body acting
 * as the main thread. A test wraps its worker code in a TLambdaThread, starts it and waits for it
 * before reading results, so plain locals written by the worker are read after it has ended. On
 * the main thread that wait also serves the worker's Synchronize calls. A thread that frees itself
 * must not be waited for, so PumpUntil serves requests until a flag set in the thread's destructor
 * holds. TSpinThread covers deletion while the thread still runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "platform/rtl/Threads.h"

using namespace kesto;

namespace {

// A thread that runs a callable as its Execute.
class TLambdaThread : public TThread {
public:
    // fBody is initialised after the base constructor returns, so the thread must not run before
    // construction is complete. Being suspended by default also lets a test set the public
    // pointers and OnTerminate before Start.
    explicit TLambdaThread(std::function<void(TLambdaThread&)> Body, bool CreateSuspended = true)
        : TThread(CreateSuspended), fBody(std::move(Body)) {}
    // Reports at the start of destruction. fBody goes next and the TThread base last, so a base
    // destructor that waits would come too late for a body still in use: a started TLambdaThread
    // has to be waited for before it leaves scope.
    ~TLambdaThread() override {
        if (Destroyed) Destroyed->store(true);
        if (DestroyedPromise) DestroyedPromise->set_value();
    }
    using TThread::ReturnValue;
    using TThread::SetReturnValue;
    // Null means no report. Set these before Start; what they point to must outlive the thread
    // object.
    std::atomic<bool>* Destroyed = nullptr;
    std::promise<void>* DestroyedPromise = nullptr;

protected:
    // Passing the object itself lets a lambda reach SetReturnValue and Terminated without
    // capturing the thread variable it is being used to construct.
    void Execute() override { fBody(*this); }

private:
    std::function<void(TLambdaThread&)> fBody;
};

// Serves synchronize requests until Done holds; the main thread's event loop stands in.
template <typename Pred>
void PumpUntil(Pred Done) {
    while (!Done()) CheckSynchronize(5);
}

}  // namespace

TEST(Threads, SynchronizeWhileMainThreadWaitsDoesNotDeadlock) {
    const TThreadID main = TThread::CurrentThreadId();
    std::vector<TThreadID> ranOn;
    TLambdaThread t([&](TLambdaThread& self) {
        // The worker blocks in each call until the main thread has run it, so ranOn needs no lock.
        // A WaitFor that merely blocked would hang on the first of the 20 calls.
        for (int i = 0; i < 20; ++i) self.Synchronize([&] { ranOn.push_back(TThread::CurrentThreadId()); });
        self.SetReturnValue(42);
    });
    t.Start();
    EXPECT_EQ(t.WaitFor(), 42u);
    EXPECT_TRUE(t.Finished());
    ASSERT_EQ(ranOn.size(), 20u);
    for (TThreadID id : ranOn) EXPECT_EQ(id, main);
    EXPECT_NE(t.ThreadID(), main);
}

TEST(Threads, SynchronizeOnMainThreadRunsInline) {
    bool ran = false;
    // Nothing here calls CheckSynchronize, so a call that was queued rather than run inline would
    // leave ran false.
    TThread::Synchronize(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(IsMainThread());
}

TEST(Threads, ExceptionInSynchronizedCallReachesTheCaller) {
    String caught;
    TLambdaThread t([&](TLambdaThread& self) {
        try {
            // The throw happens on the main thread but must surface here on the worker. Since the
            // body catches it, Execute ends normally and FatalException stays empty.
            self.Synchronize([] { throw EConvertError(u"bad value"); });
        } catch (const EConvertError& e) {
            caught = e.Message();
        }
    });
    t.Start();
    t.WaitFor();
    EXPECT_EQ(caught, u"bad value");
    EXPECT_FALSE(t.FatalException());
}

TEST(Threads, ExceptionEscapingExecuteIsKept) {
    TLambdaThread t([](TLambdaThread&) { throw EInvalidOperation(u"worker failed"); });
    t.Start();
    t.WaitFor();
    ASSERT_TRUE(t.FatalException());
    try {
        // Rethrowing shows that the stored exception kept its type as well as its message; another
        // type would escape the catch and fail the test.
        std::rethrow_exception(t.FatalException());
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), u"worker failed");
    }
}

TEST(Threads, FreeOnTerminateThreadFreesItselfAfterOnTerminateOnMainThread) {
    std::atomic<bool> destroyed{false};
    std::promise<void> gone;
    std::atomic<bool> terminateOnMain{false};
    auto* t = new TLambdaThread([](TLambdaThread&) {});
    t->Destroyed = &destroyed;
    t->DestroyedPromise = &gone;
    t->SetFreeOnTerminate(true);
    t->OnTerminate = [&](TObject* Sender) {
        EXPECT_EQ(Sender, t);
        terminateOnMain = IsMainThread();
    };
    // Once FreeOnTerminate is set a wait is refused, even before Start, because the object could
    // vanish under the waiter.
    EXPECT_THROW(t->WaitFor(), EThread);
    t->Start();
    // From Start on, t may be deleted at any moment, so progress is read from the local flag and
    // not through the object.
    PumpUntil([&] { return destroyed.load(); });
    // The destructor stores the flag before it fulfils the promise, so the loop can end between
    // the two. This wait covers that gap before the locals go out of scope.
    gone.get_future().wait();
    EXPECT_TRUE(terminateOnMain);
}

// Its Execute touches only the base class, so the base destructor may stop it.
class TSpinThread : public TThread {
public:
    TSpinThread() : TThread(true) {}
    // Static because the checks read these after the object has been deleted.
    static inline std::atomic<bool> Running{false};
    static inline std::atomic<bool> SawTerminated{false};
    static inline std::atomic<bool> Served{false};
    static inline bool SyncAtEnd = false;

protected:
    void Execute() override {
        Running = true;
        while (!Terminated()) Sleep(1);
        SawTerminated = true;
        // The request is made after termination was asked for, so it completes only if the thread
        // doing the delete still serves calls while it waits.
        if (SyncAtEnd) Synchronize([] { Served = IsMainThread(); });
    }
};

TEST(Threads, DestroyingARunningThreadTerminatesAndWaits) {
    for (bool syncAtEnd : {false, true}) {
        SCOPED_TRACE(syncAtEnd);
        // The statics keep their values from the previous pass, and a stale Running would let the
        // delete come before Execute has begun.
        TSpinThread::Running = false;
        TSpinThread::SawTerminated = false;
        TSpinThread::Served = false;
        TSpinThread::SyncAtEnd = syncAtEnd;
        auto* t = new TSpinThread;
        // The loop after Start holds until Execute has set Running, so the delete meets a thread
        // in mid-run and not one that has yet to begin.
        t->Start();
        while (!TSpinThread::Running) Sleep(1);
        delete t;  // the wait serves the worker's last synchronize request
        EXPECT_TRUE(TSpinThread::SawTerminated);
        EXPECT_EQ(TSpinThread::Served.load(), syncAtEnd);
    }
}

TEST(Threads, StartRulesAndSelfWait) {
    std::atomic<bool> selfWaitRaised{false};
    TLambdaThread t([&](TLambdaThread& self) {
        try {
            // A thread waiting for its own end would never return, so an EThread is expected
            // instead.
            self.WaitFor();
        } catch (const EThread&) {
            selfWaitRaised = true;
        }
    });
    EXPECT_FALSE(t.Started());
    EXPECT_EQ(t.WaitFor(), 0u);  // never started: nothing to wait for
    t.Start();
    // A second Start is refused whether or not the first run has already finished.
    EXPECT_THROW(t.Start(), EThread);
    t.WaitFor();
    EXPECT_TRUE(selfWaitRaised);
}

TEST(Threads, AfterConstructionStartsAThreadCreatedRunning) {
    std::atomic<bool> ran{false};
    // This one never starts, so its lambda cannot set ran; the final check on ran therefore speaks
    // for the other thread alone.
    TLambdaThread suspended([&](TLambdaThread&) { ran = true; }, true);
    suspended.AfterConstruction();
    EXPECT_FALSE(suspended.Started());

    TLambdaThread running([&](TLambdaThread&) { ran = true; }, false);
    running.AfterConstruction();
    EXPECT_TRUE(running.Started());
    running.WaitFor();
    EXPECT_TRUE(ran);
}

TEST(Threads, CheckSynchronizeServesQueuedCallsAndWakesTheLoop) {
    std::atomic<int> wakes{0};
    SetWakeMainThread([&] { ++wakes; });
    std::atomic<bool> done{false};
    int value = 0;
    TLambdaThread t([&](TLambdaThread& self) {
        self.Synchronize([&] { value = 7; });
        done = true;
    });
    t.Start();
    // Remembers whether any round served a call. CheckSynchronize stands on the left of the ||, so
    // it still runs in each round after ranAny has become true.
    bool ranAny = false;
    while (!done) ranAny = CheckSynchronize(5) || ranAny;
    t.WaitFor();
    // The hook captures the local counter by reference, so it has to be removed before the test
    // returns.
    SetWakeMainThread(nullptr);
    EXPECT_TRUE(ranAny);
    EXPECT_EQ(value, 7);
    // One Synchronize gives one wake; the end of a thread without an OnTerminate handler must not
    // add another.
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_FALSE(CheckSynchronize());
}

TEST(Threads, CheckSynchronizeOffTheMainThreadRaises) {
    std::atomic<bool> raised{false};
    TLambdaThread t([&](TLambdaThread&) {
        try {
            CheckSynchronize();
        } catch (const EThread&) {
            raised = true;
        }
    });
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(raised);
}

TEST(Threads, AnotherThreadWaitingForAWorker) {
    // A non-main thread's WaitFor blocks plainly; the worker's synchronize is served by
    // the main thread meanwhile.
    TLambdaThread worker([](TLambdaThread& self) {
        self.Synchronize([] {});
        self.SetReturnValue(5);
    });
    std::atomic<uint32_t> seen{0};
    // worker is declared before waiter and so destroyed after it, which keeps the captured
    // reference valid.
    TLambdaThread waiter([&](TLambdaThread&) { seen = worker.WaitFor(); });
    worker.Start();
    waiter.Start();
    // The main thread waits for waiter, yet it must serve a request from worker: serving is not
    // limited to the thread being waited for. Otherwise the three threads would block one another.
    waiter.WaitFor();
    EXPECT_EQ(seen.load(), 5u);
}

// ---- TEvent ----

TEST(Event, ManualResetStaysSignalledUntilReset) {
    // The first argument selects manual reset, the second the initial state.
    TEvent e(true, false);
    EXPECT_EQ(e.WaitFor(0), wrTimeout);
    EXPECT_EQ(e.WaitFor(10), wrTimeout);
    e.SetEvent();
    EXPECT_EQ(e.WaitFor(0), wrSignaled);
    EXPECT_EQ(e.WaitFor(INFINITE), wrSignaled);
    e.ResetEvent();
    EXPECT_EQ(e.WaitFor(0), wrTimeout);
    TEvent initiallySet(true, true);
    EXPECT_EQ(initiallySet.WaitFor(0), wrSignaled);
}

TEST(Event, AutoResetSignalsMergeAndReleaseOneWait) {
    TEvent e(false, false);
    // Signals are not counted: two sets before a wait release one wait, and the next one times
    // out.
    e.SetEvent();
    e.SetEvent();
    EXPECT_EQ(e.WaitFor(0), wrSignaled);
    EXPECT_EQ(e.WaitFor(0), wrTimeout);
    e.SetEvent();
    // A reset also discards a signal that no wait has consumed yet.
    e.ResetEvent();
    EXPECT_EQ(e.WaitFor(5), wrTimeout);
}

TEST(Event, AutoResetReleasesExactlyOneOfTwoWaiters) {
    // On the heap, so that it can be deleted while a thread is still blocked in it.
    auto* e = new TEvent(false, false);
    std::atomic<int> signaled{0}, abandoned{0};
    auto body = [&](TLambdaThread&) {
        TWaitResult r = e->WaitFor(INFINITE);
        if (r == wrSignaled) ++signaled;
        if (r == wrAbandoned) ++abandoned;
    };
    TLambdaThread a(body), b(body);
    a.Start();
    // The loop below waits until both threads block in the event, so one SetEvent has two
    // candidates and the delete is sure to find the other one waiting.
    b.Start();
    while (e->WaiterCount() < 2) Sleep(1);
    e->SetEvent();
    while (signaled < 1) Sleep(1);
    delete e;  // the other waiter is still blocked: it returns wrAbandoned
    a.WaitFor();
    b.WaitFor();
    EXPECT_EQ(signaled.load(), 1);
    EXPECT_EQ(abandoned.load(), 1);
}

TEST(Event, WorkerWakesOnSignal) {
    TEvent e(false, false);
    std::atomic<int> rounds{0};
    TLambdaThread t([&](TLambdaThread& self) {
        while (e.WaitFor(INFINITE) == wrSignaled && !self.Terminated()) ++rounds;
    });
    t.Start();
    e.SetEvent();
    while (rounds < 1) Sleep(1);
    // Terminate must come before the second signal. The worker then wakes, sees Terminated and
    // leaves with rounds at 1; the other way round it could count a second round and block for
    // good.
    t.Terminate();
    e.SetEvent();
    t.WaitFor();
    EXPECT_EQ(rounds.load(), 1);
}

// A thread that wakes on an event may free it at once (as a thread that frees itself
// does): SetEvent must be done with the event by then. The sanitizer builds see it.
TEST(Event, AWaiterMayFreeTheEventAsSoonAsItWakes) {
    // Whether the waiter frees the event while SetEvent is still returning depends on timing,
    // hence many rounds.
    for (int round = 0; round < 200; ++round) {
        auto* e = new TEvent(false, false);
        std::atomic<bool> waiting{false};
        TLambdaThread t([&](TLambdaThread&) {
            // Set just before the wait, so the signal may arrive before the worker blocks or
            // after; the auto-reset event keeps it in the first case.
            waiting = true;
            if (e->WaitFor(INFINITE) == wrSignaled) delete e;
        });
        t.Start();
        while (!waiting) std::this_thread::yield();
        e->SetEvent();
        t.WaitFor();
    }
}

TEST(Threads, QueuedCallsRunOnTheMainThreadAndTheirErrorsAreRaisedThere) {
    std::vector<int> ran;
    TLambdaThread t([&](TLambdaThread& self) {
        // A positive number records a run on the main thread, a negative one a run elsewhere. The
        // expected {1, 2} shows both the order and that the two throwing calls in between do not
        // stop the queue.
        TThread::Queue(&self, [&] { ran.push_back(IsMainThread() ? 1 : -1); });
        TThread::Queue(&self, [] { throw EThread(u"first"); });
        TThread::Queue(&self, [] { throw EThread(u"second"); });
        TThread::Queue(&self, [&] { ran.push_back(IsMainThread() ? 2 : -2); });
        // Waits until the main thread served the queue, in its wait for this thread.
        self.Synchronize([] {});
    });
    t.Start();
    // The wait runs the calls and keeps their error for the loop.
    EXPECT_NO_THROW(t.WaitFor());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    try {
        // Only the first of the two errors is raised; the second is dropped.
        CheckSynchronize(0);
        ADD_FAILURE() << "no error raised";
    } catch (const EThread& e) {
        EXPECT_EQ(e.Message(), u"first");
    }
    EXPECT_NO_THROW(CheckSynchronize(0));  // raised once
    // On the main thread the call runs at once.
    TThread::Queue(nullptr, [&] { ran.push_back(3); });
    EXPECT_EQ(ran.back(), 3);
}

TEST(Threads, ReleaseOnExitHandsARunningThreadItsOwnEnd) {
    // Running: it will free itself.
    std::atomic<bool> destroyed{false};
    TEvent go(true, false);
    auto* t = new TLambdaThread([&](TLambdaThread&) { go.WaitFor(INFINITE); });
    t->Destroyed = &destroyed;
    t->Start();
    // The event holds the body back, so the thread is certainly still running. True means
    // ownership has passed to the thread, and t must not be used once go is set.
    EXPECT_TRUE(t->ReleaseOnExit());
    EXPECT_TRUE(t->FreeOnTerminate());
    go.SetEvent();
    PumpUntil([&] { return destroyed.load(); });

    // Ended already: the caller still owns it.
    auto* u = new TLambdaThread([](TLambdaThread&) {});
    u->Start();
    u->WaitFor();
    // False leaves ownership with the caller, hence the delete below.
    EXPECT_FALSE(u->ReleaseOnExit());
    EXPECT_FALSE(u->FreeOnTerminate());
    delete u;
}

TEST(CriticalSection, RecursiveAndExclusive) {
    TCriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());  // recursive on the same thread
    // Starts true so that false afterwards proves the worker ran and was refused.
    std::atomic<bool> otherGot{true};
    TLambdaThread t([&](TLambdaThread&) {
        otherGot = cs.TryEnter();
        if (otherGot) cs.Leave();
    });
    t.Start();
    t.WaitFor();
    EXPECT_FALSE(otherGot);
    // Enter and the successful TryEnter made a depth of two, so two Leaves are needed before
    // another thread can get in.
    cs.Leave();
    cs.Leave();
    TLambdaThread t2([&](TLambdaThread&) {
        otherGot = cs.TryEnter();
        if (otherGot) cs.Leave();
    });
    t2.Start();
    t2.WaitFor();
    EXPECT_TRUE(otherGot);
}
