/*
 * Routes each message either to the command registered for its name or, when there is none, to the
 * observers watching that name. Registration changes the two maps under the lock; ExecuteCommand
 * copies what it needs under the same lock and calls the handlers after releasing it.
 */
#include "core/Controller.h"

#include "platform/core/Context.h"

#include <algorithm>
#include <atomic>

std::mutex Controller::m_staticSyncRoot;

// One per client context (platform/core/Context.h).
IController& Controller::Instance() {
    return engine::Context::Lasting<Controller>();
}

Controller::Controller() {
    InitializeController();
}

void Controller::InitializeController() {
    m_commandMap.clear();
    m_viewCmdMap.clear();
}

// A second registration for the same name replaces the first.
void Controller::RegisterCommand(const std::string& messageName, CommandFactory commandType) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap[messageName] = std::move(commandType);
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    for (auto& [v, names] : m_viewCmdMap) {
        if (v != view) continue;
        // A known observer gets only the names it does not have yet, so registering ["a","b"] and
        // then ["b","c"] leaves a, b, c.
        for (auto& n : commandNames)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
        return;
    }
    m_viewCmdMap.emplace_back(view, commandNames);
}

void Controller::ExecuteCommand(const IMessage& message) {
    CommandFactory commandType;
    std::vector<IView*> views;
    {
        // The lock must end before any handler runs: the mutex is not recursive, so a handler that
        // registers or removes something would otherwise deadlock.
        std::lock_guard lock(m_syncRoot);
        if (auto it = m_commandMap.find(message.Name()); it != m_commandMap.end()) {
            commandType = it->second;
        } else {
            // Observers are collected only when no command has this name. Each is added at most
            // once, even if its list repeats the name.
            for (auto& [v, names] : m_viewCmdMap)
                if (std::find(names.begin(), names.end(), message.Name()) != names.end()) views.push_back(v);
        }
    }
    if (commandType) {
        // A factory may return null, in which case nothing is executed.
        if (std::unique_ptr<ICommand> command = commandType()) command->Execute(message);
    }
    // This list is a snapshot, so an observer registered by a handler during the loop first
    // receives the next message.
    for (IView* v : views) v->OnMessage(message);
}

void Controller::RemoveCommand(const std::string& messageName) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.erase(messageName);
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    for (auto& [v, names] : m_viewCmdMap) {
        if (v != view) continue;
        for (auto& n : commandNames) std::erase(names, n);
    }
}

bool Controller::HasCommand(const std::string& messageName) {
    std::lock_guard lock(m_syncRoot);
    return m_commandMap.count(messageName) > 0;
}

std::vector<std::string> Controller::ObservedNames(IView* view) {
    std::lock_guard lock(m_syncRoot);
    for (auto& [v, names] : m_viewCmdMap)
        if (v == view) return names;
    return {};
}

bool Controller::HasObserver(IView* view) {
    std::lock_guard lock(m_syncRoot);
    return std::any_of(m_viewCmdMap.begin(), m_viewCmdMap.end(), [view](auto& e) { return e.first == view; });
}

void Controller::ForgetView(IView* view) {
    std::lock_guard lock(m_syncRoot);
    std::erase_if(m_viewCmdMap, [view](auto& e) { return e.first == view; });
}
