#pragma once
// The worker of a terminal view: it sleeps until text is queued and then has
// the GUI thread apply the queues to the view.
#include "Terminal.h"
#include "base/ManualResetEvent.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace parlandor {

// Producers append to FQueuedLines / FQueuedText under FQueueLock and raise
// FSignal. The worker waits for FSignal, lowers it and hands UpdateTerminal
// over to the GUI thread, waiting until it has run; text queued meanwhile
// raises FSignal again and goes into the next update, so no wake-up is lost.
//
// Ending. The view owns its worker and stops it in its destructor, on the GUI
// thread: Stop sets the stop request and raises both things the worker can be
// waiting on, FSignal and FUpdateDone, and the destructor then joins the
// thread. The hand-over therefore does not use a blocking queued call, which
// would deadlock that join: it posts the update to the view as a queued call
// and waits on FUpdateDone, which either the update or Stop raises. Whatever
// the moment of destruction (text queued, worker waiting, update posted but
// not run), the worker ends at once. A posted update is a queued call to the
// view carrying no data of its own, so the view's destruction discards it,
// and everything the worker and the GUI thread share is guarded by our own
// locks and signals.
//
// A failure inside UpdateTerminal is passed back to the worker, which reports
// it as a Qt warning and goes on waiting, so the view keeps its worker.
class TTerminalThread {
public:
    explicit TTerminalThread(TTerminal& aTerminal);
    ~TTerminalThread();
    TTerminalThread(const TTerminalThread&) = delete;
    TTerminalThread& operator=(const TTerminalThread&) = delete;

    // Starts the thread body; call once. Fails with EThread "Thread creation
    // error: %s".
    void Start();
    // Requests the worker to end and wakes it wherever it waits. Any thread.
    void Stop();
    bool Terminated() const { return FTerminated.load(); }

    void AddLine(const AnsiString& S);
    void AddText(const AnsiString& S);

    // Applies the queues to the view. GUI thread.
    void UpdateTerminal();
    // The GUI-thread side of Synchronize: runs UpdateTerminal and lets the
    // worker go on.
    void RunHandedOverUpdate();

private:
    void Execute();
    // Runs UpdateTerminal on the GUI thread and waits until it has run, or
    // until Stop; a failure of the update is raised again here.
    void Synchronize();

    TTerminal* FTerminal;
    TTerminalLines FQueuedLines;
    AnsiString FQueuedText;
    TManualResetEvent FSignal;
    std::mutex FQueueLock;
    bool FLineClosed = false;  // GUI thread only

    std::atomic<bool> FTerminated {false};
    TManualResetEvent FUpdateDone;
    std::mutex FFailureLock;
    std::exception_ptr FUpdateFailure;  // from the GUI thread, under FFailureLock
    std::thread FWorker;
};

} // namespace parlandor
