#include "platform/catalog/WorkQueue.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Context.h"
#include "platform/core/Cores.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace engine::content {

namespace {
// Per lane: local work is CPU bound, transfers mostly wait, so the network
// lane has two even on one core (one long transfer leaves the other).
constexpr std::size_t kMaxPerLane = 4;

void RunGuarded(const std::function<void()>& work, const char* where) {
    try {
        work();
    } catch (const std::exception& e) {
        Debug::LogException(std::string("content ") + where + ": " + e.what());
    } catch (...) {
        Debug::LogException(std::string("content ") + where + ": unknown exception");
    }
}
}  // namespace

// Never destroyed (queues of contexts that outlive exit still deregister);
// its threads are ended by the last queue's Shutdown, or at exit.
class WorkQueue::Shared {
  public:
    static Shared& Get() {
        static Shared* made = [] {
            auto* s = new Shared();
            std::atexit([] { Get().Exit(); });
            return s;
        }();
        return *made;
    }

    std::mutex mutex;
    std::condition_variable released;  // a visit to a queue ended
    std::size_t users = 0;             // queues that submitted since their last Shutdown
    std::atomic<bool> exiting{false};

    struct LaneThreads {
        std::deque<WorkQueue*> ready;  // queues with jobs, taken in turn
        std::size_t threads = 0, idle = 0, limit = 1;
        std::condition_variable available;
    };
    std::array<LaneThreads, 2> lanes;

    // Under the lock: a thread for a job about to be listed, unless an idle
    // one will take it or the lane is full.
    void Start(std::size_t lane, bool listing) {
        LaneThreads& l = lanes[lane];
        if (exiting || l.idle >= l.ready.size() + (listing ? 1 : 0) || l.threads >= l.limit) return;
        try {
            threads_.emplace_back([this, lane, generation = generation_] { Loop(lane, generation); });
        } catch (const std::system_error& e) {
            // A thread already there takes the job later; with none, the job
            // would never run, so the submit fails with the reason.
            if (l.threads > 0) return;
            throw std::system_error(e.code(), "cannot start a content worker thread");
        }
        ++l.threads;
    }

    // Under the lock, once no queue uses the threads: they end (the caller
    // joins them outside the lock); the next Submit starts new ones.
    std::vector<std::thread> End() {
        ++generation_;
        for (LaneThreads& l : lanes) {
            l.threads = l.idle = 0;
            l.available.notify_all();
        }
        return std::exchange(threads_, {});
    }

    static void Join(std::vector<std::thread>& threads) {
        for (auto& t : threads) {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();  // ended from one of its own jobs
            else if (t.joinable())
                t.join();
        }
    }

  private:
    Shared() {
        const std::size_t cores = UsableCores();
        lanes[static_cast<std::size_t>(Lane::Local)].limit = std::clamp<std::size_t>(cores, 1, kMaxPerLane);
        lanes[static_cast<std::size_t>(Lane::Network)].limit = std::clamp<std::size_t>(cores, 2, kMaxPerLane);
    }

    void Loop(std::size_t lane, std::uint64_t generation) {
        LaneThreads& l = lanes[lane];
        std::unique_lock lock(mutex);
        while (true) {
            ++l.idle;
            l.available.wait(lock, [&] { return exiting || generation_ != generation || !l.ready.empty(); });
            if (exiting || generation_ != generation) return;  // End reset the counts
            --l.idle;
            WorkQueue* queue = l.ready.front();
            l.ready.pop_front();
            queue->lanes_[lane].listed = false;
            ++queue->visits_;  // Shutdown waits for it: the queue stays alive
            lock.unlock();
            queue->RunShared(lane);
            lock.lock();
            if (--queue->visits_ == 0) released.notify_all();
        }
    }

    // Jobs still running finish first; queued ones never run. Transfers see
    // Cancelled() and stop.
    void Exit() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex);
            exiting = true;
            threads = End();
        }
        Join(threads);
    }

    std::vector<std::thread> threads_;
    std::uint64_t generation_ = 0;
};

WorkQueue& WorkQueue::Instance() {
    return Context::Current().Get<WorkQueue>();
}

WorkQueue::~WorkQueue() {
    Shutdown();
}

bool WorkQueue::Cancelled() const {
    return cancelled_.load() || Shared::Get().exiting.load();
}

std::size_t WorkQueue::Threads(Lane lane) {
    Shared& shared = Shared::Get();
    std::lock_guard lock(shared.mutex);
    return shared.lanes[static_cast<std::size_t>(lane)].threads;
}

std::size_t WorkQueue::MaxThreads(Lane lane) {
    return Shared::Get().lanes[static_cast<std::size_t>(lane)].limit;
}

void WorkQueue::Submit(std::function<void()> work, int priority, Lane lane) {
    const auto index = static_cast<std::size_t>(lane);
    LaneState& state = lanes_[index];
    Shared& shared = Shared::Get();
    std::function<void()> bound = Context::Bound(std::move(work));
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // from a job while its queue shuts down: dropped like the queued ones
        std::lock_guard sharedLock(shared.mutex);
        shared.Start(index, !state.listed);
        if (ended_) {
            ended_ = false;
            cancelled_ = false;
        }
        state.jobs.push(Job{priority, sequence_++, std::move(bound)});
        if (!using_) {
            using_ = true;
            ++shared.users;
        }
        if (state.listed) return;  // a thread will come to it
        state.listed = true;
        shared.lanes[index].ready.push_back(this);
    }
    shared.lanes[index].available.notify_one();
}

bool WorkQueue::TryRunOne(LaneState& lane, std::unique_lock<std::mutex>& lock) {
    if (lane.jobs.empty()) return false;
    std::function<void()> work = std::move(const_cast<Job&>(lane.jobs.top()).work);
    lane.jobs.pop();
    ++lane.running;
    lock.unlock();
    RunGuarded(work, "background job");
    work = nullptr;  // what the job holds goes before the job counts as ended
    lock.lock();
    --lane.running;
    changed_.notify_all();
    return true;
}

void WorkQueue::RunShared(std::size_t lane) {
    LaneState& state = lanes_[lane];
    std::unique_lock lock(mutex_);
    if (state.jobs.empty()) return;  // taken by a waiting main thread, or dropped
    if (state.jobs.size() > 1) {
        // The rest waits at the back of the line, behind other queues' jobs.
        Shared& shared = Shared::Get();
        {
            std::lock_guard sharedLock(shared.mutex);
            if (!state.listed) {
                state.listed = true;
                shared.lanes[lane].ready.push_back(this);
            }
        }
        shared.lanes[lane].available.notify_one();
    }
    TryRunOne(state, lock);
}

void WorkQueue::PostToMain(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        main_.push_back(std::move(work));
    }
    changed_.notify_all();
}

std::size_t WorkQueue::DrainMain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(main_);
    }
    for (auto& work : batch) RunGuarded(work, "completion");
    return batch.size();
}

void WorkQueue::Settle() {
    LaneState& local = lanes_[static_cast<std::size_t>(Lane::Local)];
    while (true) {
        DrainMain();
        std::unique_lock lock(mutex_);
        if (main_.empty() && local.jobs.empty() && local.running == 0) return;
        if (!main_.empty() || TryRunOne(local, lock)) continue;
        changed_.wait(lock, [&] { return !main_.empty() || local.running == 0; });
    }
}

void WorkQueue::WaitUntil(const std::function<bool()>& done) {
    LaneState& local = lanes_[static_cast<std::size_t>(Lane::Local)];
    while (!done()) {
        if (DrainMain() > 0) continue;
        std::unique_lock lock(mutex_);
        if (!main_.empty() || TryRunOne(local, lock)) continue;
        // Work in flight posts to the main queue when it ends.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void WorkQueue::FrameDrain() {
    if (World::Instance().IsFixedClock())
        Settle();
    else
        DrainMain();
}

void WorkQueue::PumpWhilePending(const std::shared_ptr<AsyncOperation>& op) {
    if (!op || op->isDone()) return;
    World& world = World::Instance();
    auto id = std::make_shared<World::HookId>(0);
    std::weak_ptr<AsyncOperation> weak = op;
    *id = world.AddPhaseHook(FramePhase::AfterUpdate, [this, weak, id] {
        FrameDrain();
        auto alive = weak.lock();
        if (!alive || alive->isDone()) World::Instance().RemovePhaseHook(*id);
    });
}

void WorkQueue::Shutdown() {
    std::array<std::priority_queue<Job>, 2> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancelled_ = true;
        for (std::size_t i = 0; i < lanes_.size(); ++i) dropped[i].swap(lanes_[i].jobs);
    }
    dropped = {};  // what the jobs hold goes here, in this context
    Shared& shared = Shared::Get();
    std::vector<std::thread> ended;
    {
        std::unique_lock lock(shared.mutex);
        for (std::size_t i = 0; i < lanes_.size(); ++i) {
            if (!lanes_[i].listed) continue;
            auto& ready = shared.lanes[i].ready;
            ready.erase(std::find(ready.begin(), ready.end(), this));
            lanes_[i].listed = false;
        }
        shared.released.wait(lock, [&] { return visits_ == 0; });  // running jobs finish
        if (using_) {
            using_ = false;
            if (--shared.users == 0) ended = shared.End();
        }
    }
    Shared::Join(ended);
    std::lock_guard lock(mutex_);
    main_.clear();
    stopping_ = false;
    ended_ = true;
}

}  // namespace engine::content
