#include "managers/TimerManager.h"

#include <algorithm>
#include "core/Names.h"

namespace ScriptKit {

void TimerManager::Start() {
    StartTimer(1);
}

void TimerManager::StartTimer(float value) {
    StopTimer();
    interval = value;
    schedule_ = StartCoroutine(RunEvery(value));
}

void TimerManager::StopTimer() {
    StopCoroutine(schedule_);
    schedule_.reset();
}

engine::Routine TimerManager::RunEvery(float seconds) {
    for (;;) {
        Run();
        co_await engine::Seconds{seconds};
    }
}

TimerInfo* TimerManager::Find(const Entry& info) const {
    auto it = std::find(objects.begin(), objects.end(), info);
    return info && it != objects.end() ? it->get() : nullptr;
}

void TimerManager::AddTimerEvent(const Entry& info) {
    if (info && !Find(info)) objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const Entry& info) {
    if (TimerInfo* entry = Find(info)) entry->deleted = true;
}

void TimerManager::StopTimerEvent(const Entry& info) {
    if (TimerInfo* entry = Find(info)) entry->stop = true;
}

void TimerManager::ResumeTimerEvent(const Entry& info) {
    if (TimerInfo* entry = Find(info)) entry->deleted = false;
}

void TimerManager::Run() {
    if (objects.empty()) return;
    // The count is read live: a target may add entries while it ticks, so
    // each entry is held by a copy rather than a reference into the list.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Entry entry = objects[i];
        if (entry->deleted || entry->stop) continue;
        auto* behaviour = dynamic_cast<ITimerBehaviour*>(entry->target.get());
        if (!behaviour) continue;
        behaviour->TimerUpdate();
        ++entry->tick;
    }
    for (std::size_t i = objects.size(); i-- > 0;)
        if (objects[i]->deleted) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace ScriptKit

// The typed accessor of the manager bases (core/Base.h).
ScriptKit::TimerManager* ManagerAccess::TimerManager() {
    return Cached(m_TimerMgr, ScriptKit::ManagerName::Timer);
}
