#include "TerminalThread.h"

#include "base/Exception.h"

#include <QMetaObject>
#include <QtDebug>

#include <system_error>
#include <utility>

namespace parlandor {

namespace {

// Suspends redrawing of a widget for its lifetime, also when a step fails.
class TRedrawSuspension {
public:
    explicit TRedrawSuspension(QWidget& widget) : FWidget(widget), FWasEnabled(widget.updatesEnabled())
    {
        FWidget.setUpdatesEnabled(false);
    }
    ~TRedrawSuspension() { FWidget.setUpdatesEnabled(FWasEnabled); }
    TRedrawSuspension(const TRedrawSuspension&) = delete;
    TRedrawSuspension& operator=(const TRedrawSuspension&) = delete;

private:
    QWidget& FWidget;
    bool FWasEnabled;
};

// Puts taken characters back in front of the queue unless dismissed.
class TRequeueOnFailure {
public:
    TRequeueOnFailure(std::mutex& lock, AnsiString& queue, const AnsiString& taken)
        : FLock(lock), FQueue(queue), FTaken(taken)
    {
    }
    ~TRequeueOnFailure()
    {
        if (FArmed && !FTaken.empty()) {
            std::lock_guard lock(FLock);
            FQueue.insert(0, FTaken);
        }
    }
    TRequeueOnFailure(const TRequeueOnFailure&) = delete;
    TRequeueOnFailure& operator=(const TRequeueOnFailure&) = delete;
    void Dismiss() { FArmed = false; }

private:
    std::mutex& FLock;
    AnsiString& FQueue;
    const AnsiString& FTaken;
    bool FArmed = true;
};

void ReportUpdateFailure(const char* className, const char* message)
{
    qWarning("TTerminalThread: the terminal update failed: %s: %s", className, message);
}

} // namespace

TTerminalThread::TTerminalThread(TTerminal& aTerminal) : FTerminal(&aTerminal) {}

TTerminalThread::~TTerminalThread()
{
    Stop();
    if (FWorker.joinable())
        FWorker.join();
}

void TTerminalThread::Start()
{
    try {
        FWorker = std::thread([this] { Execute(); });
    } catch (const std::system_error& E) {
        throw EThread(FillMessage(SThreadCreateError, {E.code().message()}));
    }
}

void TTerminalThread::Stop()
{
    FTerminated.store(true);
    FSignal.SetEvent();
    FUpdateDone.SetEvent();
}

void TTerminalThread::AddLine(const AnsiString& S)
{
    AnsiString line(S);  // copied before the lock is taken
    {
        std::lock_guard lock(FQueueLock);
        FQueuedLines.push_back(std::move(line));
    }
    FSignal.SetEvent();
}

void TTerminalThread::AddText(const AnsiString& S)
{
    {
        std::lock_guard lock(FQueueLock);
        FQueuedText += S;
    }
    FSignal.SetEvent();
}

void TTerminalThread::Execute()
{
    while (!Terminated()) {
        FSignal.WaitFor();
        if (Terminated())
            break;
        FSignal.ResetEvent();
        try {
            Synchronize();
        } catch (const Exception& E) {
            ReportUpdateFailure(E.ClassName(), E.Message().c_str());
        } catch (const std::exception& E) {
            ReportUpdateFailure("std::exception", E.what());
        } catch (...) {
            ReportUpdateFailure("unknown", "not of the platform's base exception class");
        }
    }
}

void TTerminalThread::Synchronize()
{
    FUpdateDone.ResetEvent();
    // Stop may have raised FUpdateDone just before it was lowered.
    if (Terminated())
        return;
    QMetaObject::invokeMethod(FTerminal, "RunUpdate", Qt::QueuedConnection);
    FUpdateDone.WaitFor();
    std::exception_ptr failure;
    {
        std::lock_guard lock(FFailureLock);
        failure = std::exchange(FUpdateFailure, nullptr);
    }
    if (failure && !Terminated())
        std::rethrow_exception(failure);
}

void TTerminalThread::RunHandedOverUpdate()
{
    try {
        UpdateTerminal();
    } catch (...) {
        std::lock_guard lock(FFailureLock);
        FUpdateFailure = std::current_exception();
    }
    FUpdateDone.SetEvent();
}

void TTerminalThread::UpdateTerminal()
{
    if (Terminated())
        return;
    TTerminal& terminal = *FTerminal;
    TTerminalLines work = terminal.Lines();

    // Whole lines first. Taking the whole queue at once moves the same lines
    // as taking them one by one would, with one lock instead of one per line.
    TTerminalLines lines;
    {
        std::lock_guard lock(FQueueLock);
        lines.swap(FQueuedLines);
    }
    if (!lines.empty()) {
        work.insert(work.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        terminal.FCursorColumn = 0;
        FLineClosed = true;
    }

    const std::int32_t maxLines = terminal.MaxLines();
    const std::size_t keep = maxLines > 0 ? static_cast<std::size_t>(maxLines) : 0;
    if (work.size() > keep)
        work.erase(work.begin(), work.end() - static_cast<std::ptrdiff_t>(keep));

    // The characters queued so far. They leave the queue only once all are
    // applied: a failure puts them back in front of what came meanwhile.
    // (Taking the buffer instead of copying it keeps the lock short.)
    AnsiString text;
    {
        std::lock_guard lock(FQueueLock);
        text.swap(FQueuedText);
    }
    TRequeueOnFailure requeue(FQueueLock, FQueuedText, text);
    if (!text.empty()) {
        if (FLineClosed)
            work.emplace_back();
        FLineClosed = false;
    }
    for (char Ch : text)
        terminal.PutChar(Ch, work);
    requeue.Dismiss();

    {
        TRedrawSuspension suspension(terminal);
        const TTerminalLines shown = terminal.Lines();
        if (LinesText(shown) != LinesText(work))
            terminal.ReplaceLines(shown, work);
        terminal.PlaceCaret(work);
    }
    terminal.ensureCursorVisible();
}

} // namespace parlandor
