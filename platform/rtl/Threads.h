// Threads, events, critical sections and the synchronize facility.
//
// The main thread is the one that initialised the library (or the one that called
// SetMainThread). Synchronize runs a call on it and blocks the caller until it has run;
// the main thread serves such requests in CheckSynchronize, which the application's event
// loop calls (SetWakeMainThread lets it know when a request arrives), and while it waits
// for a thread in TThread::WaitFor, so that waiting never deadlocks.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/rtl/Component.h"

namespace kesto {

inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError };

using TThreadID = std::thread::id;
using TThreadMethod = std::function<void()>;

namespace threadmsg {
inline constexpr const char16_t* NotMainThread =
    u"CheckSynchronize called from a thread which is NOT the main thread";
inline constexpr const char16_t* ThreadStarted = u"Cannot call Start on a running or suspended thread";
inline constexpr const char16_t* FreeOnTerminateWait = u"Cannot call WaitFor on a FreeOnTerminate thread";
inline constexpr const char16_t* WaitForSelf = u"Thread Error: a thread cannot wait for itself";
inline constexpr const char16_t* ThreadCreate = u"Thread creation error: %s";
}  // namespace threadmsg

// Makes the calling thread the main thread (the one that serves Synchronize).
void SetMainThread();
TThreadID MainThreadID();
bool IsMainThread();
// Runs the pending Synchronize and Queue requests on the main thread; with TimeoutMs > 0
// first waits up to that long for one to arrive. True when any ran. Raises EThread off the
// main thread, and then the first error that a queued call raised since the last call
// (a thread's wait on the main thread runs queued calls too and keeps their errors).
bool CheckSynchronize(int TimeoutMs = 0);
// Called (on the queuing thread) whenever a request is queued, so that an event loop can
// wake up and call CheckSynchronize. An empty function removes the hook.
void SetWakeMainThread(std::function<void()> Wake);

void Sleep(uint32_t Milliseconds);

class TThread : public TObject {
public:
    // A suspended thread runs once Start() is called. C++ runs no virtual function of a
    // class before its constructor has finished, so a class that passes CreateSuspended =
    // false calls AfterConstruction() at the end of its own constructor, and the thread
    // starts there.
    explicit TThread(bool CreateSuspended);
    // A thread still running is told to terminate and waited for. A derived class whose
    // Execute uses its own members calls Terminate() and WaitFor() in its destructor, since
    // those members are gone by the time this destructor runs.
    ~TThread() override;

    void AfterConstruction();
    void Start();
    void Terminate();
    bool Terminated() const;
    // Waits until the thread has ended and returns its ReturnValue. On the main thread the
    // wait keeps serving Synchronize requests. Raises EThread for a FreeOnTerminate thread
    // and for a thread waiting for itself.
    uint32_t WaitFor();

    // May be set while the thread runs (as a thread is released to end on its own), but
    // only before it has ended: a thread that already ended is deleted by its owner.
    bool FreeOnTerminate() const;
    void SetFreeOnTerminate(bool Value);
    // Makes a running thread free itself when it ends, in one step with the check that it
    // has not ended yet. False when it already has: the caller still owns the object.
    bool ReleaseOnExit();
    bool Finished() const;
    bool Started() const;
    TThreadID ThreadID() const;
    // The exception that escaped Execute, if any; the thread ended normally otherwise.
    std::exception_ptr FatalException() const;
    // Runs on the main thread (through Synchronize) after Execute returns.
    TNotifyEvent OnTerminate;

    static TThreadID CurrentThreadId() { return std::this_thread::get_id(); }
    // Runs Method on the main thread and waits for it; inline when called there. An
    // exception from Method is raised again in the caller.
    static void Synchronize(TThread* AThread, const TThreadMethod& Method);
    void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
    // Has Method run on the main thread later and returns at once (runs it inline there).
    // Its error is raised on the main thread, by CheckSynchronize. Method must not refer
    // to anything that may be gone by the time it runs.
    static void Queue(TThread* AThread, TThreadMethod Method);

protected:
    virtual void Execute() = 0;
    // Called in the thread that calls Terminate.
    virtual void TerminatedSet() {}
    virtual void DoTerminate();
    uint32_t ReturnValue() const { return fReturnValue; }
    void SetReturnValue(uint32_t Value) { fReturnValue = Value; }

private:
    void Run();
    void WaitForExit();

    std::thread fThread;
    mutable std::mutex fMutex;
    std::condition_variable fExitCond;
    bool fCreateSuspended;
    bool fStarted = false;
    bool fFinished = false;  // Execute has returned
    bool fExited = false;    // the thread procedure is done with this object
    bool fTerminated = false;
    bool fFreeOnTerminate = false;
    uint32_t fReturnValue = 0;
    TThreadID fThreadID;
    std::exception_ptr fFatalException;
};

// An event object: manual reset stays signalled until ResetEvent; auto reset releases
// exactly one waiter per signal, and signals that nobody took merge into one.
class TEvent : public TObject {
public:
    explicit TEvent(bool ManualReset = true, bool InitialState = false);
    // Waiters still blocked return wrAbandoned.
    ~TEvent() override;

    void SetEvent();
    void ResetEvent();
    TWaitResult WaitFor(uint32_t Timeout = INFINITE);
    // Threads blocked in WaitFor now (diagnostics and tests).
    int WaiterCount();

private:
    std::mutex fMutex;
    std::condition_variable fCond;
    bool fManualReset;
    bool fSignaled;
    bool fAbandoned = false;
    int fWaiters = 0;
};

// A recursive lock, as the platform's critical section is.
class TCriticalSection : public TObject {
public:
    void Enter() { fMutex.lock(); }
    void Leave() { fMutex.unlock(); }
    bool TryEnter() { return fMutex.try_lock(); }
    void Acquire() { Enter(); }
    void Release() { Leave(); }

private:
    std::recursive_mutex fMutex;
};

}  // namespace kesto
