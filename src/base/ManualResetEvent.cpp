/*
 * A flag guarded by a mutex, with a condition variable for waiters. Once set, every waiter passes,
 * present and later, until ResetEvent clears it.
 */
#include "ManualResetEvent.h"

namespace parlandor {

void TManualResetEvent::SetEvent()
{
    {
        std::lock_guard lock(FMutex);
        FSignaled = true;
    }
    // Notifying after the lock is released lets woken waiters take the mutex at once. The
    // predicates in WaitFor recheck the flag, which covers spurious wake-ups.
    FRaised.notify_all();
}

void TManualResetEvent::ResetEvent()
{
    std::lock_guard lock(FMutex);
    FSignaled = false;
}

void TManualResetEvent::WaitFor()
{
    std::unique_lock lock(FMutex);
    FRaised.wait(lock, [this] { return FSignaled; });
}

bool TManualResetEvent::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    return FRaised.wait_for(lock, timeout, [this] { return FSignaled; });
}

bool TManualResetEvent::IsSet() const
{
    std::lock_guard lock(FMutex);
    return FSignaled;
}

} // namespace parlandor
