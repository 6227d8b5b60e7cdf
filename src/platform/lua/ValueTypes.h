#pragma once
// The engine's value types cross the boundary as plain Lua tables
// ({x=, y=, z=}) carrying the metatables the bootstrap script defines
// (globals Vector2, Vector3, Vector4, Quaternion, Color, Rect). No userdata
// is made per value; the metatables are cached in the registry when the
// state starts (ValueTypes::CacheMetatables).
#include <string>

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

template <class T, ValueKind Kind>
struct ValueStack {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::string Name() { return detail::LayoutOf(Kind).name; }
};

template <>
struct Stack<Vector2> : ValueStack<Vector2, ValueKind::Vector2> {
    static void Push(lua_State* L, const Vector2& v) {
        const float c[] = {v.x, v.y};
        detail::PushValueTable(L, ValueKind::Vector2, c);
    }
    static Vector2 Check(lua_State* L, int idx) {
        float c[2];
        detail::CheckValueTable(L, idx, ValueKind::Vector2, c);
        return {c[0], c[1]};
    }
};

template <>
struct Stack<Vector3> : ValueStack<Vector3, ValueKind::Vector3> {
    static void Push(lua_State* L, const Vector3& v) {
        const float c[] = {v.x, v.y, v.z};
        detail::PushValueTable(L, ValueKind::Vector3, c);
    }
    static Vector3 Check(lua_State* L, int idx) {
        float c[3];
        detail::CheckValueTable(L, idx, ValueKind::Vector3, c);
        return {c[0], c[1], c[2]};
    }
};

template <>
struct Stack<Vector4> : ValueStack<Vector4, ValueKind::Vector4> {
    static void Push(lua_State* L, const Vector4& v) {
        const float c[] = {v.x, v.y, v.z, v.w};
        detail::PushValueTable(L, ValueKind::Vector4, c);
    }
    static Vector4 Check(lua_State* L, int idx) {
        float c[4];
        detail::CheckValueTable(L, idx, ValueKind::Vector4, c);
        return {c[0], c[1], c[2], c[3]};
    }
};

template <>
struct Stack<Quaternion> : ValueStack<Quaternion, ValueKind::Quaternion> {
    static void Push(lua_State* L, const Quaternion& q) {
        const float c[] = {q.x, q.y, q.z, q.w};
        detail::PushValueTable(L, ValueKind::Quaternion, c);
    }
    static Quaternion Check(lua_State* L, int idx) {
        float c[4];
        detail::CheckValueTable(L, idx, ValueKind::Quaternion, c);
        return MakeQuaternion(c[0], c[1], c[2], c[3]);
    }
};

template <>
struct Stack<Color> : ValueStack<Color, ValueKind::Color> {
    static void Push(lua_State* L, const Color& v) {
        const float c[] = {v.r, v.g, v.b, v.a};
        detail::PushValueTable(L, ValueKind::Color, c);
    }
    static Color Check(lua_State* L, int idx) {
        float c[4];
        detail::CheckValueTable(L, idx, ValueKind::Color, c);
        return {c[0], c[1], c[2], c[3]};
    }
};

template <>
struct Stack<Rect> : ValueStack<Rect, ValueKind::Rect> {
    static void Push(lua_State* L, const Rect& v) {
        const float c[] = {v.x, v.y, v.width, v.height};
        detail::PushValueTable(L, ValueKind::Rect, c);
    }
    static Rect Check(lua_State* L, int idx) {
        float c[4];
        detail::CheckValueTable(L, idx, ValueKind::Rect, c);
        return {c[0], c[1], c[2], c[3]};
    }
};

}  // namespace engine::lua
