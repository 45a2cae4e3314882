#pragma once
// A few threads for slow work the event thread must not wait for (password hashing). A job's work runs
// on a worker; its completion runs later on the thread that calls RunCompleted, so the game's state is
// only ever touched by that one thread. The wake function is called from a worker whenever a completion
// is ready, to make the owner's event loop call RunCompleted soon.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veyra::devserver {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool(); // waits for the running jobs; queued jobs are dropped with their completions
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void SetWake(std::function<void()> wake);
    void Submit(std::function<void()> work, std::function<void()> done);
    // Runs every completion that is ready; returns how many ran.
    std::size_t RunCompleted();
    // Jobs submitted whose completion has not run yet.
    std::size_t Outstanding() const;
    // Waits until every submitted job's work has finished, then runs the completions (for tests and
    // shutdown).
    void Drain();

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> done;
    };
    void Worker();

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable finished_;
    std::deque<Job> queue_;
    std::deque<std::function<void()>> completed_;
    std::function<void()> wake_;
    std::size_t outstanding_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace veyra::devserver
