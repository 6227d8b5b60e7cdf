#pragma once
// How a script function becomes a ScriptCallback at the Lua boundary (for
// the network bindings). The function is wrapped in a small Lua closure that
// calls it under pcall and answers its error text, so the client can log
// the script's own message; the call itself goes through the runtime's
// function handle (main thread, closed states skipped).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "net/ScriptCallback.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/Stack.h"

namespace ZebFramework::detail {

// f wrapped: calling the result runs f(...) and answers nil, or f's error text.
engine::lua::LuaFunction GuardScriptFunction(lua_State* L, int idx);

// A script-set byte limit of the clients: positive, else std::invalid_argument.
std::int64_t PositiveLimit(const char* name, std::int64_t value);

}  // namespace ZebFramework::detail

template <class... A>
struct engine::lua::Stack<ZebFramework::ScriptCallback<A...>> {
    static void Push(lua_State* L, const ZebFramework::ScriptCallback<A...>& f) {
        if (!f.IsSet()) return lua_pushnil(L);
        throw ArgError("a network callback cannot be handed back to scripts");
    }
    static ZebFramework::ScriptCallback<A...> Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_isfunction(L, idx)) throw ArgError(Mismatch(L, idx, "function"));
        LuaFunction guarded = ZebFramework::detail::GuardScriptFunction(L, idx);
        return {[guarded](A... args) {
                    std::optional<std::optional<std::string>> error =
                        guarded.template Call<std::optional<std::string>>(args...);
                    if (!error) throw std::runtime_error("the script function could not be called");
                    if (*error) throw std::runtime_error(**error);
                },
                [guarded] { return guarded.IsCallable(); }};
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static std::string Name() { return "function"; }
};
