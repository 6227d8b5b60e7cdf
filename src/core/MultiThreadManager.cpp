#include "core/MultiThreadManager.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/ExceptionInfo.h"
#include "core/TextFormat.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"

namespace ZebFramework {

namespace {

struct DispatchState {
    std::mutex obj;
    std::vector<MultiThreadManager::Action> actions;
    std::vector<MultiThreadManager::Action> runningActions;
    std::vector<std::shared_ptr<AsyncTask>> taskList;
    int runningThreads = 0;  // task threads not yet ended
    std::condition_variable threadEnded;

    // The client's context ends: its task threads run in it, so they are
    // closed and awaited before any of its objects goes (the log writer
    // among them writes the log's tail first).
    void OnContextEnd();
};

// One per client context (platform/core/Context.h); the default one is
// never destroyed: background threads may still use it while the process exits.
DispatchState& State() {
    return engine::Context::Lasting<DispatchState>();
}

// A task thread must never take the process down: what ends it is reported
// on the engine's log stream, where the log facade's hook records it.
void ReportTaskFailure(const AsyncTask& task, const std::exception_ptr& error) {
    ExceptionInfo info(error);
    engine::Debug::LogException(
        TextFormat::Format("background task {0} ended by an exception: {1}", {task.ToString(), info.message}),
        ExceptionChainText(info));
}

void DispatchState::OnContextEnd() {
    MultiThreadManager::CloseTasks();
    std::unique_lock lock(obj);
    // No time limit: a thread left running would use the context after it is gone.
    while (!threadEnded.wait_for(lock, std::chrono::seconds(10), [&] { return runningThreads == 0; }))
        std::fprintf(stderr, "context ending: still waiting for %d background task threads\n",
                     runningThreads);
}

}  // namespace

void MultiThreadManager::RunOnMainThread(Action action) {
    if (!action) return;
    auto& s = State();
    std::lock_guard lock(s.obj);
    s.actions.push_back(std::move(action));
}

void MultiThreadManager::AddAsyncTask(std::shared_ptr<AsyncTask> runnable) {
    if (!runnable) return;
    engine::Debug::Log(TextFormat::Format("AddTask:{0}", {runnable->ToString()}));
    auto& s = State();
    {
        std::lock_guard lock(s.obj);
        s.taskList.push_back(runnable);
        ++s.runningThreads;
    }
    try {
        // The task runs in its client's context: its log and completions go there.
        std::thread(engine::Context::Bound([task = runnable]() mutable {
            try {
                task->Execute();
            } catch (...) {
                ReportTaskFailure(*task, std::current_exception());
            }
            task.reset();  // the task's own clean-up counts as part of its thread
            auto& state = State();
            std::lock_guard lock(state.obj);
            --state.runningThreads;
            state.threadEnded.notify_all();
        })).detach();
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(s.obj);
            std::erase(s.taskList, runnable);
            --s.runningThreads;
        }
        // The bare reason ("Resource temporarily unavailable") names no task.
        throw std::system_error(e.code(), "cannot start a thread for " + runnable->ToString());
    }
}

std::function<void()> MultiThreadManager::ListSharedTask(std::shared_ptr<AsyncTask> task) {
    if (!task) return [] {};
    engine::Debug::Log(TextFormat::Format("AddTask:{0}", {task->ToString()}));
    auto& s = State();
    {
        std::lock_guard lock(s.obj);
        s.taskList.push_back(task);
        ++s.runningThreads;
    }
    // The state lives until the count is back to zero: its context's end waits for that.
    return [&s, raw = task.get(), name = task->ToString()] {
        std::size_t remaining;
        {
            std::lock_guard lock(s.obj);
            std::erase_if(s.taskList, [&](const std::shared_ptr<AsyncTask>& t) { return t.get() == raw; });
            remaining = s.taskList.size();
        }
        engine::Debug::Log(TextFormat::Format("RemoveTask:{0}, TaskCount:{1}", {name, remaining}));
        std::lock_guard lock(s.obj);
        --s.runningThreads;
        s.threadEnded.notify_all();
    };
}

bool MultiThreadManager::WaitForTasks(std::chrono::milliseconds timeout) {
    auto& s = State();
    std::unique_lock lock(s.obj);
    return s.threadEnded.wait_for(lock, timeout, [&] { return s.runningThreads == 0; });
}

void MultiThreadManager::FinishTask(const AsyncTask& runnable) {
    auto& s = State();
    std::size_t remaining;
    {
        std::lock_guard lock(s.obj);
        std::erase_if(s.taskList, [&](const std::shared_ptr<AsyncTask>& t) { return t.get() == &runnable; });
        remaining = s.taskList.size();
    }
    engine::Debug::Log(TextFormat::Format("RemoveTask:{0}, TaskCount:{1}", {runnable.ToString(), remaining}));
}

std::vector<std::shared_ptr<AsyncTask>> MultiThreadManager::Tasks() {
    auto& s = State();
    std::lock_guard lock(s.obj);
    return s.taskList;
}

std::size_t MultiThreadManager::TaskCount() {
    auto& s = State();
    std::lock_guard lock(s.obj);
    return s.taskList.size();
}

void MultiThreadManager::CloseTasks() {
    // A snapshot: tasks that finish meanwhile leave the list on their own
    // threads, and Close must run without the lock.
    for (auto& task : Tasks()) task->Close();
}

void MultiThreadManager::Awake() {
    counted_ = true;
    ++liveInstances_;
}

void MultiThreadManager::Update() {
    auto& s = State();
    std::size_t taken;
    {
        std::lock_guard lock(s.obj);
        s.runningActions.clear();  // what a throwing action left behind is dropped
        s.runningActions.swap(s.actions);
        taken = s.runningActions.size();
    }
    // runningActions belongs to the main thread outside the swap.
    for (std::size_t i = 0; i < taken && i < s.runningActions.size(); ++i) {
        Action action = std::move(s.runningActions[i]);
        action();
    }
    s.runningActions.clear();
}

void MultiThreadManager::OnDestroy() {
    if (counted_) --liveInstances_;
    counted_ = false;
    CloseTasks();
}

}  // namespace ZebFramework
