#pragma once
// The main-thread dispatcher. Any thread queues actions that the main thread
// runs in its next frame (the component's per-frame pass), and long work runs
// as AsyncTasks, one background thread each, listed until they finish.
//
// The queue, the batch and the task list are process-wide and guarded by one
// lock, held only for list operations, never while actions or tasks run. So
// the operations are static: they work from any thread, before the component
// exists and without the registry (which belongs to the main thread).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/AsyncTask.h"
#include "core/Base.h"

namespace ZebFramework {

class MultiThreadManager : public ZebManager {
  public:
    using Action = std::function<void()>;

    // Any thread: queues the action for the next per-frame pass. Actions run
    // in the order their calls took the lock.
    static void RunOnMainThread(Action action);
    // Any thread: lists the task and starts its Execute on a new background
    // thread (which does not keep the process alive). Throws std::system_error
    // naming the task when the thread cannot be created; the task is then not listed.
    static void AddAsyncTask(std::shared_ptr<AsyncTask> runnable);
    // Any thread: lists a task whose work runs on a thread it shares with
    // other tasks (the process's log writer serves every client's file) and
    // returns what that thread calls once the task has ended: the task then
    // leaves the list, as when a task's own thread ends.
    static std::function<void()> ListSharedTask(std::shared_ptr<AsyncTask> task);
    // Called by AsyncTask::Execute on the task's thread.
    static void FinishTask(const AsyncTask& runnable);

    // Whether a MultiThreadManager component exists to run the passes.
    static bool IsAvailable() { return liveInstances_.load() > 0; }
    // The running tasks, in the order they were added.
    static std::vector<std::shared_ptr<AsyncTask>> Tasks();
    static std::size_t TaskCount();
    // Calls Close on every listed task, in list order, outside the lock.
    static void CloseTasks();
    // Waits until every task thread (and shared task) has ended; false on time-out. Detached
    // threads die with the process, so a host that must not lose the log's
    // tail closes the tasks and waits here before it exits.
    static bool WaitForTasks(std::chrono::milliseconds timeout);

    void Awake() override;
    // The per-frame pass: takes every queued action, then runs them in order.
    // An action that throws ends the pass (the engine reports it) and the rest
    // of that batch is dropped.
    void Update() override;
    // Application end: closes the tasks.
    void OnDestroy() override;

  private:
    static inline std::atomic<int> liveInstances_{0};
    bool counted_ = false;
};

}  // namespace ZebFramework
