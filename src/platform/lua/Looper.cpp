#include "platform/lua/Looper.h"

#include "platform/lua/LuaState.h"

namespace engine::lua {

bool Looper::Update(float deltaTime, float unscaledDeltaTime) {
    state_.ReleasePending();
    deltaTime_ = deltaTime;
    unscaledDeltaTime_ = unscaledDeltaTime;
    const float args[] = {deltaTime, unscaledDeltaTime};
    return Dispatch("Beat.Update", 2, args);
}

bool Looper::LateUpdate() {
    const float args[] = {deltaTime_, unscaledDeltaTime_};
    return Dispatch("Beat.LateUpdate", 2, args);
}

bool Looper::FixedUpdate(float fixedDeltaTime) {
    return Dispatch("Beat.FixedUpdate", 1, &fixedDeltaTime);
}

bool Looper::Dispatch(std::string_view event, int nargs, const float* args) {
    lua_State* L = state_.Raw();
    if (!L) return false;
    if (!state_.PushGlobal(event)) {
        // A state without the bootstrap: say so once, not every frame.
        if (!missingReported_) state_.ReportError("looper: " + std::string(event) + " is not defined", {});
        missingReported_ = true;
        return false;
    }
    StackGuard guard(L, -1);
    for (int i = 0; i < nargs; ++i) lua_pushnumber(L, args[i]);
    try {
        state_.PCall(nargs, 0);
    } catch (const ScriptError& e) {
        state_.ReportError(e.what(), e.traceback());
        return false;
    }
    return true;
}

}  // namespace engine::lua
