#pragma once
// The engine's value types cross the boundary as plain Lua tables
// ({x=, y=, z=}) carrying the metatables the bootstrap script defines
// (globals Vector2, Vector3, Vector4, Quaternion, Color, Rect). No userdata
// is made per value; the metatables are cached in the registry when the
// state starts (ValueTypes::CacheMetatables).
#include <string>
#include <type_traits>

#include <lua.hpp>

#include "platform/core/Math.h"
#include "platform/lua/Stack.h"

namespace engine::lua {

enum class ValueKind { Vector2, Vector3, Vector4, Quaternion, Color, Rect, Count };

namespace detail {
// Field names and count of each kind, in component order.
struct ValueLayout {
    const char* name;
    const char* fields[4];
    int count;
    float missing[4];  // value of an absent field
};
const ValueLayout& LayoutOf(ValueKind kind);

void PushValueTable(lua_State* L, ValueKind kind, const float* components);
void CheckValueTable(lua_State* L, int idx, ValueKind kind, float* components);
}  // namespace detail

// Reads the bootstrap's globals into the registry cache (missing ones leave
// values without a metatable).
void CacheValueMetatables(lua_State* L);

namespace detail {
// The value kind of each value type; no kind for any other type.
template <class T>
struct ValueKindOf {};
template <ValueKind K>
struct KindIs : std::integral_constant<ValueKind, K> {};
template <>
struct ValueKindOf<Vector2> : KindIs<ValueKind::Vector2> {};
template <>
struct ValueKindOf<Vector3> : KindIs<ValueKind::Vector3> {};
template <>
struct ValueKindOf<Vector4> : KindIs<ValueKind::Vector4> {};
template <>
struct ValueKindOf<Quaternion> : KindIs<ValueKind::Quaternion> {};
template <>
struct ValueKindOf<Color> : KindIs<ValueKind::Color> {};
template <>
struct ValueKindOf<Rect> : KindIs<ValueKind::Rect> {};

// A value's components in the order of its layout, and back. The glm types
// index their components in that order (a quaternion as x, y, z, w).
template <class T>
void Split(const T& v, float* c) {
    for (int i = 0; i < T::length(); ++i) c[i] = v[i];
}
inline void Split(const Color& v, float* c) {
    c[0] = v.r, c[1] = v.g, c[2] = v.b, c[3] = v.a;
}
inline void Split(const Rect& v, float* c) {
    c[0] = v.x, c[1] = v.y, c[2] = v.width, c[3] = v.height;
}

template <class T>
T Join(const float* c) {
    if constexpr (std::is_same_v<T, Color>)
        return {c[0], c[1], c[2], c[3]};
    else if constexpr (std::is_same_v<T, Rect>)
        return {c[0], c[1], c[2], c[3]};
    else {
        T v;
        for (int i = 0; i < T::length(); ++i) v[i] = c[i];
        return v;
    }
}
}  // namespace detail

template <class T>
struct Stack<T, std::void_t<decltype(detail::ValueKindOf<T>::value)>> {
    static constexpr ValueKind kind = detail::ValueKindOf<T>::value;
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::string Name() { return detail::LayoutOf(kind).name; }
    static void Push(lua_State* L, const T& v) {
        float c[4];
        detail::Split(v, c);
        detail::PushValueTable(L, kind, c);
    }
    static T Check(lua_State* L, int idx) {
        float c[4];
        detail::CheckValueTable(L, idx, kind, c);
        return detail::Join<T>(c);
    }
};

}  // namespace engine::lua
