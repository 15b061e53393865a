#pragma once
// The threads that serve connections: one per open connection, at most a
// fixed number, started as needed and kept for the next ones. A connection
// that finds every worker busy is not queued behind idle keep-alive
// connections: its job runs at once on the accepting thread, marked as an
// overflow run, so the server can answer "busy" and close it.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace parlandor::babelfish {

class ConnectionWorkers final : public httplib::TaskQueue {
public:
    explicit ConnectionWorkers(std::size_t maxWorkers);
    ~ConnectionWorkers() override;
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    void enqueue(std::function<void()> job) override;
    // Lets the workers finish the jobs they have and joins them.
    void shutdown() override;

    // True inside a job that runs because no worker was free.
    static bool IsOverflowRun();

private:
    void Work();

    const std::size_t FMaxWorkers;
    std::mutex FLock;
    std::condition_variable FWakeUp;
    std::deque<std::function<void()>> FJobs;
    std::vector<std::thread> FThreads;
    std::size_t FIdle = 0;
    bool FShuttingDown = false;
};

} // namespace parlandor::babelfish
