#pragma once
// The part of a Lua state that function handles share. It outlives the
// state: after Close, `L` is null and handles know not to call or release.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <lua.hpp>

#include "platform/core/Context.h"

namespace engine::lua {

// Receives script errors that native code does not rethrow: the message and
// the Lua traceback.
using ErrorReporter = std::function<void(const std::string& message, const std::string& traceback)>;

namespace detail {

// One per thread; its address tells threads apart without a library call.
inline thread_local char t_threadMarker = 0;

// What a state's calls belong to: the client context this thread steps (a
// client's world may be stepped by another thread next frame), else the
// thread itself.
inline const void* CurrentOwner() {
    if (const engine::Context* stepped = engine::Context::Stepped()) return stepped;
    return &t_threadMarker;
}

struct StateCore {
    lua_State* L = nullptr;  // null once the state is closed
    // The thread function handles call on: its slot 1 holds the message
    // handler for good, so a call pushes nothing but the function and its
    // arguments. Valid while L is.
    lua_State* caller = nullptr;
    const void* mainThread = CurrentOwner();  // the "main thread" the state belongs to
    int messageHandlerRef = LUA_NOREF;        // pushes "message + traceback"
    ErrorReporter reporter;

    // Registry references dropped on other threads, released on the main one.
    std::mutex pendingMutex;
    std::vector<int> pending;

    bool OnMainThread() const { return CurrentOwner() == mainThread; }
    void Report(const std::string& message, const std::string& traceback) const;
    void Release(int ref);
    void ReleasePending();
};

// Pushes the message handler; returns its stack index.
int PushMessageHandler(lua_State* L, const StateCore& core);
// A registry reference to a new message handler (made once per state).
int MakeMessageHandlerRef(lua_State* L);
// After a failed lua_pcall: splits the error at the top into message and
// traceback and pops the error (and the handler below it when popHandler).
void TakeError(lua_State* L, std::string& message, std::string& traceback, bool popHandler = true);
// Makes the caller thread of a new state.
void MakeCaller(StateCore& core);

}  // namespace detail
}  // namespace engine::lua
