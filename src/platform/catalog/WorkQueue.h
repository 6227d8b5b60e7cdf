#pragma once
// The content system's work: background jobs in two lanes, local (reading
// and decoding content on this device) and network (transfers), and the
// main-thread queue through which their results come back. The frame loop
// drains the main queue (a phase hook per pending operation, after Update,
// so routines waiting on an operation resume in the frame its result
// arrived); a synchronous wait drains it in place.
//
// Each context has its own queue (its jobs, their order, its main queue);
// the threads that run the jobs are the process's, shared by every queue: a
// few per lane (up to the cores, at most four), started when a job finds
// none idle. A lane's threads take the queues with jobs in turn, one job at
// a time, so a client with many jobs does not hold back the others, and the
// lanes keep their threads apart, so transfers never hold up local loads.
// A job runs in the context of the code that submitted it.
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
    // then in order. Throws std::system_error when the lane has no thread
    // and none can be started.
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

    // Set while shutting down (and once the process exits); long transfers
    // watch it and stop.
    bool Cancelled() const;
    // Drops the queued jobs, waits for the running ones and forgets the main
    // queue; once it returns no shared thread touches this queue. When no
    // other queue uses them, the shared threads end too. The next Submit
    // works again.
    void Shutdown();

    // The process's threads of a lane (running or idle), and how many it
    // may have.
    static std::size_t Threads(Lane lane);
    static std::size_t MaxThreads(Lane lane);

    friend class engine::Context;  // one per context (platform/core/Context.h)

  private:
    WorkQueue() = default;
    class Shared;  // the process's threads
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
        std::size_t running = 0;  // jobs of this lane running, on any thread
        bool listed = false;      // among the lane's queues with jobs (Shared's lock)
    };
    // Runs the top job of the lane with the lock released; false when none.
    bool TryRunOne(LaneState& lane, std::unique_lock<std::mutex>& lock);
    // A shared thread's turn at this queue: one job of the lane, if any.
    void RunShared(std::size_t lane);
    void FrameDrain();

    std::mutex mutex_;
    std::condition_variable changed_;  // something was posted or a job ended
    std::array<LaneState, 2> lanes_;
    std::deque<std::function<void()>> main_;
    std::uint64_t sequence_ = 0;
    bool stopping_ = false;  // Shutdown under way: a job submitted now is dropped
    bool ended_ = false;     // shut down since the last Submit
    std::atomic<bool> cancelled_{false};
    // Shared's lock: the shared threads at work in this queue, and whether
    // it counts among the queues that keep them.
    std::size_t visits_ = 0;
    bool using_ = false;
};

}  // namespace engine::content
