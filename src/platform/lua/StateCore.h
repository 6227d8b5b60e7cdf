#pragma once
// The part of a Lua state that function handles share. It outlives the
// state: after Close, `L` is null and handles know not to call or release.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

namespace engine::lua {

// Receives script errors that native code does not rethrow: the message and
// the Lua traceback.
using ErrorReporter = std::function<void(const std::string& message, const std::string& traceback)>;

namespace detail {

struct StateCore {
    lua_State* L = nullptr;  // null once the state is closed
    std::thread::id mainThread = std::this_thread::get_id();
    int messageHandlerRef = LUA_NOREF;  // pushes "message + traceback"
    ErrorReporter reporter;

    // Registry references dropped on other threads, released on the main one.
    std::mutex pendingMutex;
    std::vector<int> pending;

    bool OnMainThread() const { return std::this_thread::get_id() == mainThread; }
    void Report(const std::string& message, const std::string& traceback) const;
    void Release(int ref);
    void ReleasePending();
};

// Pushes the message handler; returns its stack index.
int PushMessageHandler(lua_State* L, const StateCore& core);
// After a failed lua_pcall with the handler at `handler`: splits the error
// at the top into message and traceback and pops both the error and the
// handler.
void TakeError(lua_State* L, std::string& message, std::string& traceback);

}  // namespace detail
}  // namespace engine::lua
