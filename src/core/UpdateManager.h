#pragma once
// Central physics-step and late-frame ticks for script behaviours: one list
// per kind of tick, each ticked in insertion order by this component's own
// engine callback. The lists are read live: an entry added during a pass is
// ticked in that pass; removing the current or an earlier entry shifts the
// rest, so the entry after it waits for the next pass. Main thread only.
#include <vector>

#include "core/Base.h"
#include "platform/core/Ref.h"

namespace ZebFramework {

// What the lists tick; the script behaviour bridge implements it.
class IManagerTick {
  public:
    virtual ~IManagerTick() = default;
    virtual void ManagerUpdate() = 0;
    virtual void ManagerFixedUpdate() = 0;
    virtual void ManagerLateUpdate() = 0;
};

class UpdateManager : public ZebManager {
  public:
    // Appends unless already listed.
    void AddUpdateTask(IManagerTick* scriptObj);
    void AddFixedUpdateTask(IManagerTick* scriptObj);
    void AddLateUpdateTask(IManagerTick* scriptObj);
    // Removes if listed; otherwise nothing.
    void RemoveUpdateTask(IManagerTick* scriptObj);
    void RemoveFixedUpdateTask(IManagerTick* scriptObj);
    void RemoveLateUpdateTask(IManagerTick* scriptObj);

    // The listed behaviours, in order (for tools and tests).
    std::vector<IManagerTick*> UpdateTasks() const { return Listed(updateScriptList); }
    std::vector<IManagerTick*> FixedUpdateTasks() const { return Listed(fixedUpdateScriptList); }
    std::vector<IManagerTick*> LateUpdateTasks() const { return Listed(lateUpdateScriptList); }

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

  private:
    // The lists do not own their behaviours. A behaviour that is an engine
    // object is watched, so one destroyed without removing itself is skipped
    // instead of being called through a dangling pointer.
    struct Entry {
        IManagerTick* target;
        engine::Ref<engine::Object> life;
        bool watched;
        bool Alive() const { return !watched || static_cast<bool>(life); }
    };
    using TaskList = std::vector<Entry>;

    static void Add(TaskList& list, IManagerTick* scriptObj);
    static void Remove(TaskList& list, IManagerTick* scriptObj);
    static std::vector<IManagerTick*> Listed(const TaskList& list);
    template <class Tick>
    static void TickPass(TaskList& list, Tick tick);

    TaskList updateScriptList;
    TaskList fixedUpdateScriptList;
    TaskList lateUpdateScriptList;
};

}  // namespace ZebFramework
