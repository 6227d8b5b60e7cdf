/*
 * Copies nil, booleans, numbers and strings off the Lua stack into native values, and wraps any
 * other kind in a one-value closure whose handle is kept. Push reverses this, calling the closure
 * to get the same object back.
 */
#include "script/LuaValue.h"

namespace ScriptKit {

namespace {
// A closure over one value: calling it answers the value.
int ReturnUpvalue(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}
}  // namespace

LuaValue LuaValue::FromStack(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return Of(static_cast<bool>(lua_toboolean(L, idx)));
        case LUA_TNUMBER:
            return Of(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            // The explicit length keeps zero bytes inside the string.
            return Of(std::string(s, n));
        }
        default:
            break;
    }
    LuaValue v;
    // Copied before anything else is pushed, so a negative idx still names the right slot.
    lua_pushvalue(L, idx);
    lua_pushcclosure(L, ReturnUpvalue, 1);
    v.captured_ = engine::lua::LuaFunction::FromStack(L, -1);
    lua_pop(L, 1);
    return v;
}

void LuaValue::Push(lua_State* L) const {
    if (push_) return push_(L);
    if (!captured_.IsCallable()) return lua_pushnil(L);
    captured_.Push(L);
    lua_call(L, 0, 1);  // ReturnUpvalue cannot fail
}

}  // namespace ScriptKit
