#pragma once
// Long work that runs on a background thread of its own, started through
// MultiThreadManager::AddAsyncTask. The manager keeps the task in its list
// (and so alive) from AddAsyncTask until Execute has finished.
#include <memory>
#include <string>

namespace ZebFramework {

class MultiThreadManager;

class AsyncTask : public std::enable_shared_from_this<AsyncTask> {
  public:
    virtual ~AsyncTask() = default;

    // Asks the task to stop. Called on the main thread at shutdown while the
    // task's thread may still run, so it must tolerate that.
    virtual void Close() = 0;
    // The task's work, on its own thread.
    virtual void Run() = 0;

    // The thread entry point: runs Run, then removes the task from the
    // manager's list however Run ended; an exception from Run is passed on
    // after that.
    void Execute();

    // The manager registered as "MultiThreadManager", looked up on every use
    // (main thread: the registry belongs to it).
    MultiThreadManager* MultiThreadMgr() const;

    // The task's text form: its class name ("ZebFramework.RollingFileAppender").
    virtual std::string ToString() const;
};

}  // namespace ZebFramework
