/*
 * Carries script errors and registry references between Lua and native code. MessageHandler joins
 * an error and its traceback into one string, TakeError splits that string again, and Report
 * passes the two parts on if a reporter is set. References dropped on a foreign thread wait in
 * `pending` until ReleasePending frees them. The result of MakeMessageHandlerRef must be in
 * messageHandlerRef before MakeCaller runs, since MakeCaller copies that handler into slot 1 of
 * the new thread.
 */
#include "platform/lua/StateCore.h"

#include <string_view>

#include "platform/lua/Error.h"

namespace engine::lua::detail {

namespace {
constexpr std::string_view kTracebackMark = "\nstack traceback:";

// lua_pcall message handler: the error text followed by the traceback.
int MessageHandler(lua_State* L) {
    // luaL_traceback takes a C string, and lua_tostring gives null for a table or nil, so such an
    // error value is turned into text first.
    if (lua_type(L, 1) != LUA_TSTRING) {
        std::string text = ErrorText(L, 1);
        lua_pushlstring(L, text.data(), text.size());
        lua_replace(L, 1);
    }
    // Level 1 starts the trace at the function that raised the error; level 0 would be this
    // handler.
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}
}  // namespace

void StateCore::Report(const std::string& message, const std::string& traceback) const {
    if (reporter) reporter(message, traceback);
}

void StateCore::Release(int ref) {
    if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
    if (OnMainThread()) {
        if (L) luaL_unref(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    std::lock_guard lock(pendingMutex);
    pending.push_back(ref);
}

void StateCore::ReleasePending() {
    std::vector<int> refs;
    {
        // The swap keeps the lock short: luaL_unref runs without it, so other threads can go on
        // queueing.
        std::lock_guard lock(pendingMutex);
        refs.swap(pending);
    }
    if (!L) return;
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

int PushMessageHandler(lua_State* L, const StateCore& core) {
    if (core.messageHandlerRef == LUA_NOREF)
        lua_pushcfunction(L, MessageHandler);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, core.messageHandlerRef);
    return lua_gettop(L);
}

int MakeMessageHandlerRef(lua_State* L) {
    lua_pushcfunction(L, MessageHandler);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void MakeCaller(StateCore& core) {
    lua_State* caller = lua_newthread(core.L);
    luaL_ref(core.L, LUA_REGISTRYINDEX);  // anchored for the state's life
    lua_rawgeti(caller, LUA_REGISTRYINDEX, core.messageHandlerRef);
    core.caller = caller;
}

void TakeError(lua_State* L, std::string& message, std::string& traceback, bool popHandler) {
    std::string text = ErrorText(L, -1);
    // The last mark counts, so a message that already quotes a traceback keeps it. "a.lua:3:
    // bad\nstack traceback:\n..." splits into "a.lua:3: bad" and "stack traceback:\n...", with
    // mark + 1 skipping the newline.
    std::size_t mark = text.rfind(kTracebackMark);
    if (mark == std::string::npos) {
        message = std::move(text);
        traceback.clear();
    } else {
        message = text.substr(0, mark);
        traceback = text.substr(mark + 1);
    }
    lua_pop(L, popHandler ? 2 : 1);
}

}  // namespace engine::lua::detail
