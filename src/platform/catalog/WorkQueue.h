#pragma once
// The content system's threads: background workers in two lanes, local
// (reading and decoding content on this device) and network (transfers),
// and the main-thread queue through which their results come back. The
// frame loop drains the main queue (a phase hook per pending operation,
// after Update, so routines waiting on an operation resume in the frame its
// result arrived); a synchronous wait drains it in place.
//
// With a fixed-step clock the frame also waits for the local lane to
// settle before it drains, so a headless run loads local content in the
// same frame every time. Transfers are never waited for.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "platform/core/Routine.h"

namespace engine {
class Context;
}

namespace engine::content {

enum class Lane { Local = 0, Network = 1 };

class WorkQueue {
  public:
    static WorkQueue& Instance();
    ~WorkQueue();

    // Runs work on a background thread of the lane; higher priority first,
    // then in order.
    void Submit(std::function<void()> work, int priority = 0, Lane lane = Lane::Local);
    // Queues work for the main thread. Any thread.
    void PostToMain(std::function<void()> work);
    // Main thread: runs what was posted so far; the number run.
    std::size_t DrainMain();
    // Main thread: drains until the local lane is idle and nothing is posted.
    void Settle();
    // Main thread: until done() holds, drains the main queue, runs queued
    // local work itself, or waits for either.
    void WaitUntil(const std::function<bool()>& done);
    // Keeps draining the main queue in the frame loop while op is pending.
    void PumpWhilePending(const std::shared_ptr<AsyncOperation>& op);

    // Set while shutting down; long transfers watch it and stop.
    bool Cancelled() const { return cancelled_.load(); }
    // Stops the workers (running jobs finish, queued ones are dropped) and
    // forgets the main queue. The next Submit starts fresh workers.
    void Shutdown();

    friend class engine::Context;  // one per context (platform/core/Context.h)

  private:
    WorkQueue() = default;
    struct Job {
        int priority;
        std::uint64_t sequence;
        std::function<void()> work;
        bool operator<(const Job& other) const {
            return priority != other.priority ? priority < other.priority : sequence > other.sequence;
        }
    };
    struct LaneState {
        std::priority_queue<Job> jobs;
        std::size_t running = 0;
        std::size_t workers = 0, idle = 0;  // threads of this lane, and those waiting for a job
        std::condition_variable available;
    };
    // A lane's workers start when a job finds none of them idle (up to its
    // count): a client that loads little runs one thread, not all of them.
    void StartWorker(LaneState& lane);
    void WorkerLoop(LaneState& lane);
    // Runs the top job of the lane with the lock released; false when none.
    bool TryRunOne(LaneState& lane, std::unique_lock<std::mutex>& lock);
    void FrameDrain();

    std::mutex mutex_;
    std::condition_variable changed_;  // something was posted or a job ended
    std::array<LaneState, 2> lanes_;
    std::deque<std::function<void()>> main_;
    std::vector<std::thread> workers_;
    std::uint64_t sequence_ = 0;
    bool stopping_ = false;
    std::atomic<bool> cancelled_{false};
};

}  // namespace engine::content
