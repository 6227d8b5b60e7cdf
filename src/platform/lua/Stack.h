#pragma once
// Conversion of C++ values at the Lua boundary: Stack<T> says how a T is
// pushed, checked (with an ArgError naming what was expected) and tested
// (for overload choice). Other modules add their own types by specialising
// Stack<T> with the same four members:
//
//   template <> struct engine::lua::Stack<MyType> {
//       static void Push(lua_State* L, const MyType& v);
//       static MyType Check(lua_State* L, int idx);   // throws ArgError
//       static bool Is(lua_State* L, int idx);
//       static std::string Name() { return "MyType"; }  // docs and errors
//   };
//
// A class type without a specialisation is a bound object (a userdata).
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "platform/core/Ref.h"
#include "platform/lua/Error.h"
#include "platform/lua/Userdata.h"

namespace engine::lua {

template <class T, class Enable = void>
struct Stack {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type: specialise engine::lua::Stack<T>");
    // Bound objects: by value they cross as a copy the script then shares.
    static constexpr bool kObject = true;
    static void Push(lua_State* L, const T& v) { PushShared(L, std::make_shared<T>(v)); }
    static void Push(lua_State* L, T&& v) { PushShared(L, std::make_shared<T>(std::move(v))); }
    static T& Check(lua_State* L, int idx) { return CheckObject<T>(L, idx); }
    static bool Is(lua_State* L, int idx) { return IsObject(L, idx, &TypeOf<T>(), false); }
    static std::string Name() { return TypeOf<T>().Name(); }
};

// Pointers to bound objects: nil is null.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    using U = std::remove_const_t<T>;
    static void Push(lua_State* L, T* p) { PushReference(L, p); }
    static T* Check(lua_State* L, int idx) {
        return static_cast<U*>(CheckObjectPtr(L, idx, &TypeOf<U>(), true));
    }
    static bool Is(lua_State* L, int idx) { return IsObject(L, idx, &TypeOf<U>(), true); }
    static std::string Name() { return TypeOf<U>().Name(); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& p) { PushShared(L, p); }
    static std::shared_ptr<T> Check(lua_State* L, int idx) { return CheckShared<T>(L, idx); }
    static bool Is(lua_State* L, int idx) {
        return IsObject(L, idx, &TypeOf<std::remove_const_t<T>>(), true);
    }
    static std::string Name() { return TypeOf<std::remove_const_t<T>>().Name(); }
};

// Weak engine references: a destroyed object reads as a null Ref.
template <class T>
struct Stack<engine::Ref<T>> {
    static void Push(lua_State* L, const engine::Ref<T>& r) { PushReference(L, r.get()); }
    static engine::Ref<T> Check(lua_State* L, int idx) {
        return engine::Ref<T>(static_cast<T*>(CheckObjectPtr(L, idx, &TypeOf<T>(), true)));
    }
    static bool Is(lua_State* L, int idx) { return IsObject(L, idx, &TypeOf<T>(), true); }
    static std::string Name() { return TypeOf<T>().Name(); }
};

namespace detail {
void PushStringView(lua_State* L, std::string_view s);
std::string_view CheckStringView(lua_State* L, int idx);
bool CheckBool(lua_State* L, int idx);
[[noreturn]] void ThrowNotNumber(lua_State* L, int idx);
// Numbers, and strings that read as numbers (as the Lua libraries accept).
inline double CheckNumber(lua_State* L, int idx) {
    double v = lua_tonumber(L, idx);
    if (v == 0 && !lua_isnumber(L, idx)) ThrowNotNumber(L, idx);
    return v;
}
[[noreturn]] void ThrowOutOfRange(double v, std::string_view type);
}  // namespace detail

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    // nil reads as false, like an omitted flag.
    static bool Check(lua_State* L, int idx) { return detail::CheckBool(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static std::string Name() { return "boolean"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Check(lua_State* L, int idx) { return static_cast<T>(detail::CheckNumber(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static std::string Name() { return "number"; }
};

// Integers truncate toward zero, as Lua 5.1 does; values outside the type
// (or NaN) are errors rather than undefined casts.
template <class T>
struct Stack<
    T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Check(lua_State* L, int idx) {
        double v = std::trunc(detail::CheckNumber(L, idx));
        // The upper bound of 64-bit types is not exact in a double: compare with <.
        if (!(v >= static_cast<double>(std::numeric_limits<T>::min()) &&
              v < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
            detail::ThrowOutOfRange(v, Name());
        return static_cast<T>(v);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static std::string Name() { return "integer"; }
};

// A char is a one-character string (keys of character maps).
template <>
struct Stack<char> {
    static void Push(lua_State* L, char c) { lua_pushlstring(L, &c, 1); }
    static char Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TSTRING && lua_objlen(L, idx) == 1;
    }
    static std::string Name() { return "character"; }
};

template <class E>
struct EnumName {
    static inline std::string name;  // set when the enum is registered
};

template <class E>
struct Stack<E, std::enable_if_t<std::is_enum_v<E>>> {
    using I = std::underlying_type_t<E>;
    static void Push(lua_State* L, E v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<I>(v))); }
    static E Check(lua_State* L, int idx) { return static_cast<E>(Stack<I>::Check(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static std::string Name() { return EnumName<E>::name.empty() ? "integer" : EnumName<E>::name; }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& s) { detail::PushStringView(L, s); }
    static std::string Check(lua_State* L, int idx) { return std::string(detail::CheckStringView(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string Name() { return "string"; }
};

// Valid while the value stays on the stack: arguments of the current call.
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view s) { detail::PushStringView(L, s); }
    static std::string_view Check(lua_State* L, int idx) { return detail::CheckStringView(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string Name() { return "string"; }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* s) { s ? lua_pushstring(L, s) : lua_pushnil(L); }
    static const char* Check(lua_State* L, int idx) { return detail::CheckStringView(L, idx).data(); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string Name() { return "string"; }
};

// Byte strings are Lua strings (embedded zeros kept); an array of numbers is
// accepted too.
template <>
struct Stack<std::vector<std::uint8_t>> {
    static void Push(lua_State* L, const std::vector<std::uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::vector<std::uint8_t> Check(lua_State* L, int idx);
    static bool Is(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TTABLE;
    }
    static std::string Name() { return "bytes"; }
};

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    static std::optional<T> Check(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<T>::Check(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::Is(L, idx); }
    static std::string Name() { return Stack<T>::Name() + "?"; }
};

namespace detail {
int AbsIndex(lua_State* L, int idx);
void CheckTable(lua_State* L, int idx, const std::string& expected);

// Reads t[i] as an element, naming it in errors.
template <class T>
std::remove_cvref_t<decltype(Stack<T>::Check(nullptr, 0))> ElementAt(lua_State* L, int idx,
                                                                     std::string_view where) {
    try {
        auto v = Stack<T>::Check(L, idx);
        return v;
    } catch (ArgError& e) {
        e.Prepend(where);
        throw;
    }
}

template <class Seq, class T>
Seq CheckSequence(lua_State* L, int idx, std::size_t fixed) {
    idx = AbsIndex(L, idx);
    CheckTable(L, idx, "array of " + Stack<T>::Name());
    std::size_t n = lua_objlen(L, idx);
    if (fixed && n != fixed)
        throw ArgError("array of " + std::to_string(fixed) + " expected, got " + std::to_string(n));
    Seq out{};
    if constexpr (requires { out.reserve(n); }) out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, static_cast<int>(i));
        auto v = ElementAt<T>(L, -1, "element " + std::to_string(i));
        lua_pop(L, 1);
        if constexpr (requires { out.push_back(std::move(v)); })
            out.push_back(std::move(v));
        else
            out[i - 1] = std::move(v);
    }
    return out;
}

template <class Seq>
void PushSequence(lua_State* L, const Seq& seq) {
    lua_createtable(L, static_cast<int>(seq.size()), 0);
    int i = 0;
    for (const auto& v : seq) {
        Stack<std::remove_cvref_t<decltype(v)>>::Push(L, v);
        lua_rawseti(L, -2, ++i);
    }
}

template <class Map>
Map CheckMap(lua_State* L, int idx) {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    idx = AbsIndex(L, idx);
    CheckTable(L, idx, "table of " + Stack<K>::Name() + " to " + Stack<V>::Name());
    Map out;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        // Keys are converted from a copy: lua_next must see the original.
        lua_pushvalue(L, -2);
        auto key = ElementAt<K>(L, -1, "key");
        auto value = ElementAt<V>(L, -2, "value");
        lua_pop(L, 2);
        out.emplace(std::move(key), std::move(value));
    }
    return out;
}

template <class Map>
void PushMap(lua_State* L, const Map& map) {
    lua_createtable(L, 0, static_cast<int>(map.size()));
    for (const auto& [k, v] : map) {
        Stack<std::remove_cvref_t<decltype(k)>>::Push(L, k);
        Stack<std::remove_cvref_t<decltype(v)>>::Push(L, v);
        lua_rawset(L, -3);
    }
}
}  // namespace detail

// Growable sequences (vectors, lists, deques) are Lua arrays.
template <class Seq>
struct SequenceStack {
    using T = typename Seq::value_type;
    static void Push(lua_State* L, const Seq& v) { detail::PushSequence(L, v); }
    static Seq Check(lua_State* L, int idx) { return detail::CheckSequence<Seq, T>(L, idx, 0); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::string Name() { return "array of " + Stack<T>::Name(); }
};

template <class T, class A>
struct Stack<std::vector<T, A>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>>
    : SequenceStack<std::vector<T, A>> {};
template <class T, class A>
struct Stack<std::list<T, A>> : SequenceStack<std::list<T, A>> {};
template <class T, class A>
struct Stack<std::deque<T, A>> : SequenceStack<std::deque<T, A>> {};

template <class T, std::size_t N>
struct Stack<std::array<T, N>> {
    static void Push(lua_State* L, const std::array<T, N>& v) { detail::PushSequence(L, v); }
    static std::array<T, N> Check(lua_State* L, int idx) {
        return detail::CheckSequence<std::array<T, N>, T>(L, idx, N);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::string Name() { return "array of " + Stack<T>::Name(); }
};

template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> {
    using M = std::map<K, V, C, A>;
    static void Push(lua_State* L, const M& m) { detail::PushMap(L, m); }
    static M Check(lua_State* L, int idx) { return detail::CheckMap<M>(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::string Name() { return "table of " + Stack<K>::Name() + " to " + Stack<V>::Name(); }
};

template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> {
    using M = std::unordered_map<K, V, H, E, A>;
    static void Push(lua_State* L, const M& m) { detail::PushMap(L, m); }
    static M Check(lua_State* L, int idx) { return detail::CheckMap<M>(L, idx); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::string Name() { return "table of " + Stack<K>::Name() + " to " + Stack<V>::Name(); }
};

// Native nil.
template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static std::nullptr_t Check(lua_State*, int) { return nullptr; }
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
    static std::string Name() { return "nil"; }
};

// ---- the bridge used by the binder and the function handles ----

template <class T>
concept BoundObject = requires {
    Stack<T>::kObject;
};

// What a parameter of type A reads from the stack.
template <class A>
struct ArgTraits {
    using U = std::remove_cvref_t<A>;
    using Traits = Stack<U>;
};
template <class T>
struct ArgTraits<T*> {
    using Traits = Stack<std::conditional_t<std::is_class_v<T>, T*, std::remove_const_t<T>*>>;
};
template <class T>
struct ArgTraits<T* const> : ArgTraits<T*> {};
template <>
struct ArgTraits<const char*> {
    using Traits = Stack<const char*>;
};

template <class A>
using ArgStack = typename ArgTraits<A>::Traits;

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

// Pushes a value of type R (a result or an argument to a script function);
// references to bound objects keep their identity, they are not copied. A
// std::tuple pushes one value per element (several results).
template <class R>
int PushValue(lua_State* L, R&& v) {
    using U = std::remove_cvref_t<R>;
    if constexpr (IsTuple<U>::value) {
        return std::apply([L](auto&&... e) { return (PushValue(L, std::forward<decltype(e)>(e)) + ... + 0); },
                          std::forward<R>(v));
    } else if constexpr (std::is_lvalue_reference_v<R> && BoundObject<U>) {
        PushReference(L, &v);
    } else {
        Stack<U>::Push(L, std::forward<R>(v));
    }
    return 1;
}

}  // namespace engine::lua
