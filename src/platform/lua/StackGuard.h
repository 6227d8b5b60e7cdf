#pragma once
// Debug check that a binding leaves the Lua stack as it promised. Compiled
// out in release builds (or forced on with ZEB_LUA_STACK_CHECK=1).
#include <lua.hpp>

#ifndef ZEB_LUA_STACK_CHECK
#ifdef NDEBUG
#define ZEB_LUA_STACK_CHECK 0
#else
#define ZEB_LUA_STACK_CHECK 1
#endif
#endif

#if ZEB_LUA_STACK_CHECK
#include <cassert>
#include <exception>
#endif

namespace engine::lua {

#if ZEB_LUA_STACK_CHECK
class StackGuard {
  public:
    // Expects the stack to be `delta` slots higher when the guard ends.
    explicit StackGuard(lua_State* L, int delta = 0)
        : L_(L), start_(lua_gettop(L)), delta_(delta), unwinding_(std::uncaught_exceptions()) {}
    ~StackGuard() {
        // A C++ exception on its way out leaves the stack to the catcher.
        if (armed_ && std::uncaught_exceptions() == unwinding_) assert(lua_gettop(L_) == start_ + delta_);
    }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

    // For a binding that returns n results on top of its arguments.
    int Returns(int n) {
        assert(lua_gettop(L_) == start_ + n);
        armed_ = false;
        return n;
    }

  private:
    lua_State* L_;
    int start_;
    int delta_;
    int unwinding_;
    bool armed_ = true;
};
#else
class StackGuard {
  public:
    explicit StackGuard(lua_State*, int = 0) {}
    int Returns(int n) { return n; }
};
#endif

}  // namespace engine::lua
