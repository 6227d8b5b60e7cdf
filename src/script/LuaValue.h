#pragma once
// LuaValue: one value of any kind crossing between native code and scripts
// when the kind is not fixed by a signature (the arguments and results of
// calls by name). A native value is kept as itself and pushed with the
// runtime's conversion; a value taken from a script is kept as it is in the
// state (tables and objects keep their identity), through a function handle,
// so it is released on the main thread and reads as nil once the state is
// closed.
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/lua/LuaFunction.h"
#include "platform/lua/Stack.h"

namespace ScriptKit {

class LuaValue {
  public:
    LuaValue() = default;  // nil

    // A native value: anything the runtime can push (numbers, text, bytes,
    // shared objects, engine objects, function handles).
    template <class T>
    static LuaValue Of(T value) {
        LuaValue v;
        v.native_ = value;
        v.push_ = [value = std::move(value)](lua_State* L) { engine::lua::PushValue(L, value); };
        return v;
    }

    // The value at idx, kept for later.
    static LuaValue FromStack(lua_State* L, int idx);

    void Push(lua_State* L) const;
    bool IsNil() const { return !push_ && !captured_.IsSet(); }

    // The value as a T: a native value of exactly that type, or a script
    // value converted by the runtime; nothing when it does not convert.
    template <class T>
    std::optional<T> As() const {
        if (const T* v = std::any_cast<T>(&native_)) return *v;
        if constexpr (std::is_arithmetic_v<T>) {
            if (const double* d = std::any_cast<double>(&native_)) return static_cast<T>(*d);
        }
        if (captured_.IsSet()) return captured_.Call<T>();
        return std::nullopt;
    }

  private:
    std::any native_;
    std::function<void(lua_State*)> push_;
    engine::lua::LuaFunction captured_;  // returns the script value when called
};

}  // namespace ScriptKit

template <>
struct engine::lua::Stack<ScriptKit::LuaValue> {
    static void Push(lua_State* L, const ScriptKit::LuaValue& v) { v.Push(L); }
    static ScriptKit::LuaValue Check(lua_State* L, int idx) { return ScriptKit::LuaValue::FromStack(L, idx); }
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return "any"; }
};
