#pragma once
// LuaFunction: the shared handle native code keeps to a script function. A
// registry reference plus the state's core: a handle whose state was closed
// is not called, an unset handle is skipped, and the reference is released
// on the main thread (a handle dropped elsewhere is queued until the state's
// next ReleasePending). Errors inside a call go to the state's error reporter
// and the call returns false (or no value).
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <lua.hpp>

#include "platform/lua/Stack.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/StateCore.h"

namespace engine::lua {

class LuaFunction {
  public:
    LuaFunction() = default;

    // The function at idx (nil gives an unset handle). Throws ArgError for
    // any other value.
    static LuaFunction FromStack(lua_State* L, int idx);

    // A function is held (the state may be closed since).
    bool IsSet() const { return handle_ != nullptr; }
    // Set, and its state still open.
    bool IsCallable() const { return handle_ && handle_->core->L; }
    void Reset() { handle_.reset(); }

    // Calls the function in protected mode. Call(args...) answers whether it
    // ran without error; Call<R>(args...) answers its first result as an R,
    // or nothing when not called, failed, or the result does not convert.
    template <class R = void, class... A>
    auto Call(const A&... args) const -> std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

    // Pushes the function (nil when unset or closed) onto L.
    void Push(lua_State* L) const;

    // Same function, same registry reference (copies of one handle).
    friend bool operator==(const LuaFunction& a, const LuaFunction& b) { return a.handle_ == b.handle_; }

  private:
    struct Handle {
        std::shared_ptr<detail::StateCore> core;
        int ref = LUA_NOREF;
        ~Handle();
    };

    // Pushes the function on the caller thread and answers that thread;
    // null when the call is skipped (unset, closed, or off the main thread).
    lua_State* Begin(int& base) const {
        if (!handle_) return nullptr;
        const detail::StateCore& core = *handle_->core;
        lua_State* L = core.caller;
        if (!L || !core.OnMainThread()) return OffThread(L);
        base = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
        return L;
    }
    static lua_State* OffThread(lua_State* L);
    // lua_pcall with nargs; on success leaves nresults above base.
    // The thread is marked as running for the crash handler (see Protect).
    bool Finish(lua_State* L, int nargs, int nresults) const {
        int rc;
        {
            detail::RunningScope running(L);
            rc = lua_pcall(L, nargs, nresults, 1);  // slot 1: the message handler
        }
        return rc == 0 || Failed(L);
    }
    bool Failed(lua_State* L) const;
    void Fail(lua_State* L, int base, const char* what) const;

    std::shared_ptr<Handle> handle_;
};

template <>
struct Stack<LuaFunction> {
    static void Push(lua_State* L, const LuaFunction& f) { f.Push(L); }
    static LuaFunction Check(lua_State* L, int idx) { return LuaFunction::FromStack(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static std::string Name() { return "function"; }
};

// Native callbacks made from script functions: calling one calls the script
// (errors reported, a default result when it fails).
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static void Push(lua_State* L, const std::function<R(A...)>& f) {
        if (!f) return lua_pushnil(L);
        throw ArgError("a native std::function cannot be handed to scripts");
    }
    static std::function<R(A...)> Check(lua_State* L, int idx) {
        LuaFunction fn = LuaFunction::FromStack(L, idx);
        if (!fn.IsSet()) return {};
        if constexpr (std::is_void_v<R>) {
            return [fn](A... args) { fn.Call(args...); };
        } else {
            return [fn](A... args) { return fn.template Call<R>(args...).value_or(R{}); };
        }
    }
    static bool Is(lua_State* L, int idx) { return Stack<LuaFunction>::Is(L, idx); }
    static std::string Name() { return "function"; }
};

template <class R, class... A>
auto LuaFunction::Call(const A&... args) const
    -> std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> {
    constexpr bool kVoid = std::is_void_v<R>;
    int base = 0;
    lua_State* L = Begin(base);
    if (!L) {
        if constexpr (kVoid)
            return false;
        else
            return std::nullopt;
    }
    StackGuard guard(L, -1);  // Begin pushed the function
    try {
        (PushValue(L, args), ...);
    } catch (const std::exception& e) {
        Fail(L, base, e.what());
        if constexpr (kVoid)
            return false;
        else
            return std::nullopt;
    }
    bool ok = Finish(L, static_cast<int>(sizeof...(A)), kVoid ? 0 : 1);
    if constexpr (kVoid) {
        return ok;
    } else {
        if (!ok) return std::nullopt;
        std::optional<R> result;
        try {
            result.emplace(Stack<std::remove_cvref_t<R>>::Check(L, -1));
        } catch (const std::exception& e) {
            Fail(L, base, e.what());
            return std::nullopt;
        }
        lua_settop(L, base);
        return result;
    }
}

}  // namespace engine::lua
