#include "platform/catalog/WorkQueue.h"

#include <system_error>

#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace engine::content {

namespace {
constexpr int kWorkersPerLane = 2;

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

WorkQueue& WorkQueue::Instance() {
    return Context::Current().Get<WorkQueue>();
}

WorkQueue::~WorkQueue() {
    Shutdown();
}

void WorkQueue::StartWorker(LaneState& lane) {
    if (workers_.empty()) {
        stopping_ = false;
        cancelled_ = false;
    }
    // An idle worker for every job already waiting, and one for this one.
    if (lane.idle > lane.jobs.size() || lane.workers >= kWorkersPerLane) return;
    try {
        workers_.emplace_back(Context::Bound([this, &lane] { WorkerLoop(lane); }));
    } catch (const std::system_error& e) {
        // A worker already there takes the job later; with none, the job
        // would never run, so the submit fails with the reason.
        if (lane.workers > 0) return;
        throw std::system_error(e.code(), "cannot start a content worker thread");
    }
    ++lane.workers;
}

void WorkQueue::Submit(std::function<void()> work, int priority, Lane lane) {
    LaneState& state = lanes_[static_cast<std::size_t>(lane)];
    {
        std::lock_guard lock(mutex_);
        StartWorker(state);
        state.jobs.push(Job{priority, sequence_++, std::move(work)});
    }
    state.available.notify_one();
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

void WorkQueue::WorkerLoop(LaneState& lane) {
    std::unique_lock lock(mutex_);
    while (true) {
        ++lane.idle;
        lane.available.wait(lock, [&] { return stopping_ || !lane.jobs.empty(); });
        --lane.idle;
        if (stopping_) return;
        TryRunOne(lane, lock);
    }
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
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancelled_ = true;
        for (LaneState& lane : lanes_) std::priority_queue<Job>().swap(lane.jobs);
        workers.swap(workers_);
    }
    for (LaneState& lane : lanes_) lane.available.notify_all();
    for (auto& t : workers)
        if (t.joinable()) t.join();
    std::lock_guard lock(mutex_);
    main_.clear();
    for (LaneState& lane : lanes_) lane.workers = lane.idle = 0;
    stopping_ = false;
}

}  // namespace engine::content
