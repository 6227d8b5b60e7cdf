#pragma once
// A coarse timer: a list of entries ticked by one repeated pass, every
// `interval` seconds of game time, on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Base.h"
#include "platform/core/Routine.h"

namespace ScriptKit {

// What a timer entry's target implements to be ticked.
class ITimerBehaviour {
  public:
    virtual ~ITimerBehaviour() = default;
    virtual void TimerUpdate() = 0;
};

// One timer entry; entries are told apart by identity.
class TimerInfo {
  public:
    TimerInfo(std::string className, engine::Object* target)
        : target(target), className(std::move(className)) {}

    std::int64_t tick = 0;
    bool stop = false;
    bool deleted = false;  // scripts know it as "delete"
    engine::Ref<engine::Object> target;
    std::string className;
};

class TimerManager : public Manager {
  public:
    using Entry = std::shared_ptr<TimerInfo>;

    float Interval() const { return interval; }
    // Stores the value only; the running schedule keeps its period until
    // the next StartTimer.
    void SetInterval(float value) { interval = value; }

    void Start() override;
    // Runs the pass at once, then every `value` seconds; replaces an earlier
    // schedule.
    void StartTimer(float value);
    void StopTimer();

    void AddTimerEvent(const Entry& info);
    void RemoveTimerEvent(const Entry& info);
    void StopTimerEvent(const Entry& info);
    // Clears the removal mark only: a paused entry stays paused.
    void ResumeTimerEvent(const Entry& info);

    // The timer pass: ticks the live entries, then drops the marked ones.
    void Run();
    const std::vector<Entry>& Objects() const { return objects; }

  private:
    engine::Routine RunEvery(float seconds);
    TimerInfo* Find(const Entry& info) const;

    float interval = 0;
    std::vector<Entry> objects;
    engine::RoutineHandle schedule_;
};

}  // namespace ScriptKit
