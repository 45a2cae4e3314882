#include "devserver/WorkerPool.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace veyra::devserver {

WorkerPool::WorkerPool(int threads)
{
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { Worker(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        wake_ = nullptr;
    }
    workAvailable_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkerPool::SetWake(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void WorkerPool::Submit(std::function<void()> work, std::function<void()> done)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(work), std::move(done)});
        ++outstanding_;
    }
    workAvailable_.notify_one();
}

void WorkerPool::Worker()
{
#if defined(__linux__)
    // The work here is slow on purpose and nobody waits for it to the millisecond; the event thread,
    // which every player waits for, goes first when the processors are busy.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        job.work();
        lock.lock();
        --running_;
        completed_.push_back(std::move(job.done));
        // Called under the lock, so that SetWake(nullptr) returning means no later call.
        if (wake_)
            wake_();
        finished_.notify_all();
    }
}

std::size_t WorkerPool::RunCompleted()
{
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(completed_);
        outstanding_ -= ready.size();
    }
    for (auto& done : ready)
        done();
    return ready.size();
}

std::size_t WorkerPool::Outstanding() const
{
    std::lock_guard lock(mutex_);
    return outstanding_;
}

void WorkerPool::Drain()
{
    while (Outstanding() > 0) {
        {
            std::unique_lock lock(mutex_);
            finished_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
        }
        RunCompleted();
    }
}

} // namespace veyra::devserver
