/*
 * Calls the script's Beat handlers for frames and physics steps. Update stores the frame's times
 * and LateUpdate passes the same ones on, so Update has to run first in a frame. Each event goes
 * through Dispatch, which gets the handler from PushEvent, adds the numbers and makes a protected
 * call.
 */
#include "platform/lua/Looper.h"

#include "platform/lua/LuaState.h"

namespace engine::lua {

bool Looper::Update(float deltaTime, float unscaledDeltaTime) {
    // Frees the references of function handles dropped on other threads before this frame's
    // scripts run.
    state_.ReleasePending();
    deltaTime_ = deltaTime;
    unscaledDeltaTime_ = unscaledDeltaTime;
    const float args[] = {deltaTime, unscaledDeltaTime};
    return Dispatch(kUpdate, 2, args);
}

bool Looper::LateUpdate() {
    const float args[] = {deltaTime_, unscaledDeltaTime_};
    return Dispatch(kLateUpdate, 2, args);
}

bool Looper::FixedUpdate(float fixedDeltaTime) {
    return Dispatch(kFixedUpdate, 1, &fixedDeltaTime);
}

namespace {
constexpr const char* kKeys[] = {"Beat", "Update", "LateUpdate", "FixedUpdate"};
}

bool Looper::PushEvent(Event event) {
    lua_State* L = state_.Raw();
    // keysRef_ has meaning only in the registry of keysFor_, so another state needs its own table.
    if (keysFor_ != L) {
        lua_createtable(L, 4, 0);
        for (int i = 0; i < 4; ++i) {
            lua_pushstring(L, kKeys[i]);
            lua_rawseti(L, -2, i + 1);
        }
        keysRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
        keysFor_ = L;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, keysRef_);
    lua_rawgeti(L, -1, 1);
    lua_rawget(L, LUA_GLOBALSINDEX);  // Beat
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    // Slot 1 holds "Beat", so kUpdate (1) reads slot 2, "Update".
    lua_rawgeti(L, -2, event + 1);
    lua_rawget(L, -2);  // keys, Beat, Beat[event]
    // The handler overwrites the key table; popping Beat then leaves the handler alone on top.
    lua_replace(L, -3);
    lua_pop(L, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool Looper::Dispatch(Event event, int nargs, const float* args) {
    lua_State* L = state_.Raw();
    if (!L) return false;
    if (!PushEvent(event)) {
        // A state without the bootstrap: say so once, not every frame.
        if (!missingReported_)
            state_.ReportError("looper: Beat." + std::string(kKeys[event]) + " is not defined", {});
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
