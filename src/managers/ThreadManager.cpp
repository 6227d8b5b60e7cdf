/*
 * Runs queued events one at a time on a worker thread and brings their results back to the main
 * thread. AddEvent starts the thread when needed and queues; WorkerLoop takes events in order, and
 * outcomes travel through RaiseSync to OnSyncEvent. Start must come before the first event,
 * because it creates the shared target that RaiseSync's closure dereferences.
 */
#include "managers/ThreadManager.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include "core/Names.h"

#include "core/Facade.h"
#include "core/MultiThreadManager.h"
#include "managers/FileDownloadTask.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"

namespace ScriptKit {

namespace {

// std::any_cast matches exact types, so both text forms are tried. A missing, null or non-text
// parameter throws, and WorkerLoop logs the message.
std::string ParamText(const ThreadEvent& ev, std::size_t index) {
    if (index >= ev.evParams.size())
        throw std::invalid_argument(ev.Key + ": evParams[" + std::to_string(index) + "] missing");
    const std::any& value = ev.evParams[index];
    if (auto* text = std::any_cast<std::string>(&value)) return *text;
    if (auto* text = std::any_cast<const char*>(&value); text && *text) return *text;
    throw std::invalid_argument(ev.Key + ": evParams[" + std::to_string(index) + "] is not text");
}

MessageBody BodyOf(const std::any& param) {
    if (!param.has_value()) return {};
    if (auto* text = std::any_cast<std::string>(&param)) return MessageBody(*text);
    return MessageBody::Of(param);
}

}  // namespace

// Destroying a std::thread that is still joinable terminates the process. After OnDestroy this
// call finds nothing left to join.
ThreadManager::~ThreadManager() {
    StopWorker();
}

void ThreadManager::Start() {
    m_SyncTarget = std::make_shared<ThreadManager*>(this);
    {
        std::lock_guard lock(m_lockObject);
        stopping = false;
    }
}

void ThreadManager::OnDestroy() {
    // The copies held by queued deliveries and download tasks share this pointer, so they see the
    // null too.
    if (m_SyncTarget) *m_SyncTarget = nullptr;
    StopWorker();
    std::vector<std::weak_ptr<FileDownloadTask>> running;
    {
        std::lock_guard lock(m_lockObject);
        // The worker has been joined by now, so OnDownloadFile cannot add a task after the swap.
        // Close then runs without the lock.
        running.swap(downloads);
    }
    for (auto& weak : running)
        if (auto task = weak.lock()) task->Close();
}

void ThreadManager::StopWorker() {
    {
        // Setting the flag under the lock keeps the worker from missing the wake-up between
        // testing its condition and sleeping. The join stays outside, since the worker needs this
        // lock to see the flag.
        std::lock_guard lock(m_lockObject);
        stopping = true;
    }
    eventAdded.notify_all();
    if (thread.joinable()) thread.join();
}

void ThreadManager::AddEvent(ThreadEvent ev, Callback callback) {
    {
        std::lock_guard lock(m_lockObject);
        // Tested under the lock so that two callers cannot both start a worker. A failed start
        // throws before func or events is changed.
        if (!thread.joinable()) {
            try {
                thread = std::thread(engine::Context::Bound([this] { WorkerLoop(); }));
            } catch (const std::system_error& e) {
                // Out of threads (or memory for a stack): this client's event
                // fails with the reason; the process and other clients go on.
                throw std::runtime_error(std::string("ThreadManager: cannot start its worker thread: ") +
                                         e.what());
            }
        }
        func = std::move(callback);
        events.push_back(std::move(ev));
    }
    eventAdded.notify_one();
}

std::size_t ThreadManager::PendingEvents() {
    std::lock_guard lock(m_lockObject);
    return events.size();
}

void ThreadManager::OnSyncEvent(const NotiData& data) {
    Callback callback;
    {
        std::lock_guard lock(m_lockObject);
        // The copy lets the callback run unlocked, so it may call AddEvent, which takes the same
        // non-recursive mutex.
        callback = func;
    }
    if (callback) callback(data);
    facade()->SendMessageCommand(data.evName, BodyOf(data.evParam));
}

void ThreadManager::RaiseSync(const SyncTarget& target, NotiData data) {
    ZebFramework::MultiThreadManager::RunOnMainThread([target, data = std::move(data)] {
        if (ThreadManager* self = *target) self->OnSyncEvent(data);
    });
}

void ThreadManager::WorkerLoop() {
    for (;;) {
        ThreadEvent ev;
        {
            std::unique_lock lock(m_lockObject);
            eventAdded.wait(lock, [this] { return stopping || !events.empty(); });
            // Stopping takes precedence over a filled queue: events still waiting are not handled.
            if (stopping) return;
            ev = std::move(events.front());
            events.pop_front();
        }
        // Handled outside the lock: AddEvent callers on other threads are
        // not held up by a step.
        try {
            HandleEvent(ev);
        } catch (const std::exception& e) {
            // An exception leaving the thread function would end the process, so a failed event is
            // logged and the loop goes on.
            engine::Debug::LogError(e.what());
        }
    }
}

void ThreadManager::HandleEvent(const ThreadEvent& ev) {
    if (ev.Key == "UpdateExtract")
        OnExtractFile(ev);
    else if (ev.Key == "UpdateDownload")
        OnDownloadFile(ev);
}

void ThreadManager::OnExtractFile(const ThreadEvent& ev) {
    engine::Debug::LogWarning("Thread evParams: >>" + std::to_string(ev.evParams.size()));
    RaiseSync(m_SyncTarget, NotiData("UpdateDownload", std::any{}));
}

void ThreadManager::OnDownloadFile(const ThreadEvent& ev) {
    const std::string url = ParamText(ev, 0);
    const std::string currDownFile = ParamText(ev, 1);
    auto task = std::make_shared<FileDownloadTask>(
        url, currDownFile, [target = m_SyncTarget](NotiData data) { RaiseSync(target, std::move(data)); });
    {
        std::lock_guard lock(m_lockObject);
        // The list holds weak references, so finished tasks can be freed; their expired entries
        // are dropped here to keep it from growing.
        std::erase_if(downloads, [](const auto& weak) { return weak.expired(); });
        downloads.push_back(task);
    }
    ZebFramework::MultiThreadManager::AddAsyncTask(task);
}

}  // namespace ScriptKit

// The typed accessor of the manager bases (core/Base.h).
ScriptKit::ThreadManager* ManagerAccess::ThreadManager() {
    return Cached(m_ThreadMgr, ScriptKit::ManagerName::Thread);
}
