/*
 * Ties a script function to a registry reference shared by the copies of a handle. FromStack makes
 * the reference, Push brings the function back, and the last copy to go releases it through the
 * state's core.
 */
#include "platform/lua/LuaFunction.h"

#include <cassert>

#include "platform/lua/LuaState.h"

namespace engine::lua {

LuaFunction::Handle::~Handle() {
    core->Release(ref);
}

LuaFunction LuaFunction::FromStack(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (!lua_isfunction(L, idx)) throw ArgError(Mismatch(L, idx, "function"));
    LuaState* state = LuaState::From(L);
    if (!state) throw ArgError("function handles need a state made by LuaState");
    auto handle = std::make_shared<Handle>();
    handle->core = state->core_;
    // luaL_ref pops what it stores, so it gets a copy and the caller's stack stays unchanged.
    lua_pushvalue(L, idx);
    handle->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    LuaFunction fn;
    fn.handle_ = std::move(handle);
    return fn;
}

void LuaFunction::Push(lua_State* L) const {
    if (IsCallable())
        lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    else
        lua_pushnil(L);
}

lua_State* LuaFunction::OffThread(lua_State* L) {
    // The state belongs to the main thread; a call from elsewhere is a bug.
    assert(!L);
    (void)L;
    return nullptr;
}

bool LuaFunction::Failed(lua_State* L) const {
    std::string message, traceback;
    detail::TakeError(L, message, traceback, false);
    handle_->core->Report(message, traceback);
    return false;
}

void LuaFunction::Fail(lua_State* L, int base, const char* what) const {
    // Drops the function with the arguments pushed before the failure, or a result that did not
    // convert.
    lua_settop(L, base);
    handle_->core->Report(std::string("script function call: ") + what, {});
}

}  // namespace engine::lua
