#pragma once
// A signal that stays raised until lowered.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace parlandor {

class TManualResetEvent {
public:
    void SetEvent();
    void ResetEvent();
    void WaitFor();
    // True when the signal was raised within the time.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool IsSet() const;

private:
    mutable std::mutex FMutex;
    std::condition_variable FRaised;
    bool FSignaled = false;
};

} // namespace parlandor
