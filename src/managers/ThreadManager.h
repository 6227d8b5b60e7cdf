#pragma once
// Worker events: a queue of ThreadEvents handled on a worker thread of the
// manager's own ("UpdateExtract", "UpdateDownload"), whose progress and
// completion come back as NotiData.
//
// Delivery: the worker and the download threads never call receivers
// themselves. Every NotiData they raise is handed to
// MultiThreadManager::RunOnMainThread and reaches OnSyncEvent (the callback,
// then the facade notification) on the main thread in the next frame, since
// both receivers touch scripts and engine objects. A notification still
// queued when the manager is destroyed is dropped.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Base.h"
#include "core/NotiData.h"

namespace ScriptKit {

class FileDownloadTask;

class ThreadManager : public Manager {
  public:
    using Callback = std::function<void(const NotiData&)>;
    ~ThreadManager() override;

    // Readies deliveries; the worker thread starts with the first event, so
    // a client that never queues one has no thread for it.
    void Start() override;
    // Stops and joins the worker; aborts this manager's running downloads.
    void OnDestroy() override;

    // Any thread: `func` becomes the completion callback for every later
    // delivery (one per manager, not per event) and `ev` is queued. Throws
    // std::runtime_error naming the reason when the worker cannot be started
    // (the event is then not queued).
    void AddEvent(ThreadEvent ev, Callback func);
    // Main thread: the callback, then the notification data.evName with body
    // data.evParam through the facade.
    void OnSyncEvent(const NotiData& data);

    // Events queued and not yet taken by the worker.
    std::size_t PendingEvents();

  private:
    void WorkerLoop();
    void HandleEvent(const ThreadEvent& ev);
    void OnExtractFile(const ThreadEvent& ev);
    void OnDownloadFile(const ThreadEvent& ev);
    using SyncTarget = std::shared_ptr<ThreadManager*>;
    // m_SyncEvent: any thread; queues the delivery for the main thread. The
    // download tasks hold the target, not the manager, so a task outliving
    // the manager delivers nothing.
    static void RaiseSync(const SyncTarget& target, NotiData data);
    void StopWorker();

    // Each client's manager has its own queue: another client's worker must
    // never handle (and deliver) this one's events.
    std::deque<ThreadEvent> events;
    std::mutex m_lockObject;
    std::condition_variable eventAdded;

    Callback func;          // guarded by m_lockObject
    bool stopping = false;  // guarded by m_lockObject
    std::thread thread;
    // The main-thread deliveries reach the manager through this; cleared
    // on destruction, so late deliveries find nothing.
    SyncTarget m_SyncTarget;
    std::vector<std::weak_ptr<FileDownloadTask>> downloads;  // guarded by m_lockObject
};

}  // namespace ScriptKit
