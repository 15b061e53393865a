/*
 * Keeps up to FMaxWorkers threads, each looping in Work to take jobs from one shared deque under
 * FLock. enqueue does one of three things: it hands the job to an idle thread, starts a new
 * thread, or runs the job on the caller's thread with the thread-local overflow flag set.
 */
#include "babelfish_service/ConnectionWorkers.h"

namespace parlandor::babelfish {
namespace {

thread_local bool OverflowRun = false;

} // namespace

// A limit of 0 is treated as 1.
ConnectionWorkers::ConnectionWorkers(std::size_t maxWorkers) : FMaxWorkers(maxWorkers == 0 ? 1 : maxWorkers) {}

ConnectionWorkers::~ConnectionWorkers()
{
    shutdown();
}

void ConnectionWorkers::enqueue(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        // The job is queued only if an idle thread is left over for it or a new thread may start.
        // For example, with 2 idle threads and 1 queued job, the new job is queued and one thread
        // is woken.
        if (FIdle > FJobs.size() || FThreads.size() < FMaxWorkers) {
            FJobs.push_back(std::move(job));
            if (FIdle >= FJobs.size())
                FWakeUp.notify_one();
            else
                FThreads.emplace_back(&ConnectionWorkers::Work, this);
            return;
        }
    }
    OverflowRun = true;
    job();
    OverflowRun = false;
}

void ConnectionWorkers::shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FShuttingDown = true;
        threads.swap(FThreads);
    }
    FWakeUp.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

bool ConnectionWorkers::IsOverflowRun()
{
    return OverflowRun;
}

void ConnectionWorkers::Work()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        ++FIdle;
        FWakeUp.wait(lock, [this] { return !FJobs.empty() || FShuttingDown; });
        --FIdle;
        if (FJobs.empty())
            return;  // shutting down with nothing left to do
        std::function<void()> job = std::move(FJobs.front());
        FJobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace parlandor::babelfish
