/*
 * Converts between float component arrays and the plain Lua tables scripts use for vectors,
 * colours and rects. kLayouts drives both directions, giving field names, order and defaults for
 * each kind. A per-state registry table caches the field names and metatables; PushCache makes it
 * on demand, but metatables appear in it only after CacheValueMetatables has run, which must
 * follow the script that defines the globals. Values pushed earlier come out as bare tables.
 */
#include "platform/lua/ValueTypes.h"

#include <array>

#include "platform/lua/StackGuard.h"

namespace engine::lua {

namespace {
constexpr int kKinds = static_cast<int>(ValueKind::Count);

// Entries follow the order of ValueKind, which indexes them. An absent quaternion w or colour
// alpha reads as 1, giving no rotation and full opacity.
const std::array<detail::ValueLayout, kKinds> kLayouts{{
    {"Vector2", {"x", "y"}, 2, {0, 0}},
    {"Vector3", {"x", "y", "z"}, 3, {0, 0, 0}},
    {"Vector4", {"x", "y", "z", "w"}, 4, {0, 0, 0, 0}},
    {"Quaternion", {"x", "y", "z", "w"}, 4, {0, 0, 0, 1}},
    {"Color", {"r", "g", "b", "a"}, 4, {0, 0, 0, 1}},
    {"Rect", {"x", "y", "width", "height"}, 4, {0, 0, 0, 0}},
}};

// Registry key of the per-state cache: for kind k, slot k*5+1 holds the
// metatable and slots k*5+2.. the field names, so a conversion pushes keys
// by index instead of interning strings.
char g_cacheKey;
// One metatable slot plus at most four fields. Vector3 is kind 1, so its metatable sits in slot 6
// and x, y, z in 7 to 9; a fifth field would overwrite the next kind's metatable.
constexpr int kStride = 5;

int MetatableSlot(ValueKind kind) {
    return static_cast<int>(kind) * kStride + 1;
}
int FieldSlot(ValueKind kind, int field) {
    return static_cast<int>(kind) * kStride + 2 + field;
}

// Pushes the cache, making it (without metatables) on first use.
int PushCache(lua_State* L) {
    lua_pushlightuserdata(L, &g_cacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, kKinds * kStride, 0);
        for (int k = 0; k < kKinds; ++k)
            for (int f = 0; f < kLayouts[k].count; ++f) {
                lua_pushstring(L, kLayouts[k].fields[f]);
                lua_rawseti(L, -2, FieldSlot(static_cast<ValueKind>(k), f));
            }
        lua_pushlightuserdata(L, &g_cacheKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return lua_gettop(L);
}
}  // namespace

namespace detail {

const ValueLayout& LayoutOf(ValueKind kind) {
    return kLayouts[static_cast<int>(kind)];
}

void PushValueTable(lua_State* L, ValueKind kind, const float* components) {
    StackGuard guard(L, 1);
    const ValueLayout& layout = LayoutOf(kind);
    lua_createtable(L, 0, layout.count);
    // The cache lands right above the new value table, which is therefore at cache - 1 below.
    int cache = PushCache(L);
    for (int i = 0; i < layout.count; ++i) {
        lua_rawgeti(L, cache, FieldSlot(kind, i));
        lua_pushnumber(L, components[i]);
        lua_rawset(L, cache - 1);
    }
    lua_rawgeti(L, cache, MetatableSlot(kind));
    if (lua_istable(L, -1))
        lua_setmetatable(L, cache - 1);
    else
        lua_pop(L, 1);
    lua_pop(L, 1);
}

void CheckValueTable(lua_State* L, int idx, ValueKind kind, float* components) {
    const ValueLayout& layout = LayoutOf(kind);
    if (lua_type(L, idx) != LUA_TTABLE) throw ArgError(Mismatch(L, idx, layout.name));
    StackGuard guard(L);
    // Made absolute before the cache is pushed; an index of -1 would otherwise point at the cache.
    idx = AbsIndex(L, idx);
    int cache = PushCache(L);
    for (int i = 0; i < layout.count; ++i) {
        lua_rawgeti(L, cache, FieldSlot(kind, i));
        // Raw access: a field supplied through __index counts as absent.
        lua_rawget(L, idx);
        // lua_tonumber gives 0 for a value it cannot convert, so the type needs a look only when
        // the result is 0.
        double v = lua_tonumber(L, -1);
        if (v == 0 && lua_type(L, -1) != LUA_TNUMBER) {
            if (lua_isnil(L, -1)) {
                v = layout.missing[i];  // a Vector2 passed as a Vector3 has z = 0
            } else {
                std::string what = Mismatch(L, -1, "number");
                // Restores the entry height before throwing. Mismatch has to run first, as it
                // reads the offending value from the stack.
                lua_settop(L, cache - 1);
                throw ArgError(std::string(layout.name) + "." + layout.fields[i] + ": " + what);
            }
        }
        components[i] = static_cast<float>(v);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace detail

void CacheValueMetatables(lua_State* L) {
    int cache = PushCache(L);
    for (int k = 0; k < kKinds; ++k) {
        lua_pushstring(L, kLayouts[k].name);
        lua_rawget(L, LUA_GLOBALSINDEX);  // raw: a strict _G must not raise here
        // A global that is missing or not a table is stored as nil, which also clears a metatable
        // left by an earlier call.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        lua_rawseti(L, cache, MetatableSlot(static_cast<ValueKind>(k)));
    }
    lua_pop(L, 1);
}

}  // namespace engine::lua
