#pragma once
// The looper drives the script's per-frame, late-frame and physics-step
// events: it calls the bootstrap's Beat.Update(deltaTime, unscaledDeltaTime),
// Beat.LateUpdate(deltaTime, unscaledDeltaTime) with the frame's times, and
// Beat.FixedUpdate(fixedDeltaTime). Script routines run on Beat.Update.
// Errors are reported through the state's error reporter.
#include <string_view>

struct lua_State;

namespace engine::lua {

class LuaState;

class Looper {
  public:
    explicit Looper(LuaState& state) : state_(state) {}

    // Each answers false when the event is missing, the state is closed or
    // the dispatch failed.
    bool Update(float deltaTime, float unscaledDeltaTime);
    bool LateUpdate();
    bool FixedUpdate(float fixedDeltaTime);

  private:
    enum Event { kUpdate = 1, kLateUpdate, kFixedUpdate };  // their place in the key table
    bool Dispatch(Event event, int nargs, const float* args);
    // Pushes Beat[event] from interned keys (no string made per frame);
    // false, with nothing pushed, when it is missing.
    bool PushEvent(Event event);

    LuaState& state_;
    lua_State* keysFor_ = nullptr;  // the state keysRef_ belongs to
    int keysRef_ = 0;               // {"Beat", "Update", "LateUpdate", "FixedUpdate"}
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    bool missingReported_ = false;
};

}  // namespace engine::lua
