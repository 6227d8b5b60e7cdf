#include "core/UpdateManager.h"

#include <algorithm>

namespace ZebFramework {

void UpdateManager::Add(TaskList& list, IManagerTick* scriptObj) {
    if (!scriptObj) return;
    // A dead entry's address may come back for a new object; it must not
    // count as "already listed".
    std::erase_if(list, [](const Entry& e) { return !e.Alive(); });
    if (std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.target == scriptObj; })) return;
    auto* object = dynamic_cast<engine::Object*>(scriptObj);
    list.push_back({scriptObj, engine::Ref<engine::Object>(object), object != nullptr});
}

void UpdateManager::Remove(TaskList& list, IManagerTick* scriptObj) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.target == scriptObj; });
    if (it != list.end()) list.erase(it);
}

std::vector<IManagerTick*> UpdateManager::Listed(const TaskList& list) {
    std::vector<IManagerTick*> out;
    for (auto& e : list)
        if (e.Alive()) out.push_back(e.target);
    return out;
}

// The count is read again before every step; a failing tick ends the pass
// and goes to the engine's handling of per-frame callbacks.
template <class Tick>
void UpdateManager::TickPass(TaskList& list, Tick tick) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        Entry entry = list[i];
        if (entry.Alive()) tick(*entry.target);
    }
}

void UpdateManager::AddUpdateTask(IManagerTick* scriptObj) {
    Add(updateScriptList, scriptObj);
}
void UpdateManager::AddFixedUpdateTask(IManagerTick* scriptObj) {
    Add(fixedUpdateScriptList, scriptObj);
}
void UpdateManager::AddLateUpdateTask(IManagerTick* scriptObj) {
    Add(lateUpdateScriptList, scriptObj);
}
void UpdateManager::RemoveUpdateTask(IManagerTick* scriptObj) {
    Remove(updateScriptList, scriptObj);
}
void UpdateManager::RemoveFixedUpdateTask(IManagerTick* scriptObj) {
    Remove(fixedUpdateScriptList, scriptObj);
}
void UpdateManager::RemoveLateUpdateTask(IManagerTick* scriptObj) {
    Remove(lateUpdateScriptList, scriptObj);
}

void UpdateManager::Update() {
    TickPass(updateScriptList, [](IManagerTick& t) { t.ManagerUpdate(); });
}
void UpdateManager::FixedUpdate() {
    TickPass(fixedUpdateScriptList, [](IManagerTick& t) { t.ManagerFixedUpdate(); });
}
void UpdateManager::LateUpdate() {
    TickPass(lateUpdateScriptList, [](IManagerTick& t) { t.ManagerLateUpdate(); });
}

}  // namespace ZebFramework
