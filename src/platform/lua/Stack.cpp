/*
 * Does the non-template part of the Stack conversions: a value of a fitting Lua type is read into
 * C++, and a misfit ends in an ArgError saying what was expected.
 */
#include "platform/lua/Stack.h"

#include <cstdio>

namespace engine::lua {

namespace detail {

void PushStringView(lua_State* L, std::string_view s) {
    lua_pushlstring(L, s.data(), s.size());
}

std::string_view CheckStringView(lua_State* L, int idx) {
    int type = lua_type(L, idx);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) throw ArgError(Mismatch(L, idx, "string"));
    std::size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);  // a number becomes its text in place, as Lua does
    return {s, n};
}

// Stricter than Lua's own truth test: 0 or "false" is an error here, not true.
bool CheckBool(lua_State* L, int idx) {
    int type = lua_type(L, idx);
    if (type == LUA_TBOOLEAN) return lua_toboolean(L, idx) != 0;
    if (type == LUA_TNIL || type == LUA_TNONE) return false;
    throw ArgError(Mismatch(L, idx, "boolean"));
}

void ThrowNotNumber(lua_State* L, int idx) {
    throw ArgError(Mismatch(L, idx, "number"));
}

void ThrowOutOfRange(double v, std::string_view type) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    throw ArgError(std::string(text) + " is out of range for " + std::string(type));
}

// Needed before more values are pushed, as a negative index would then point elsewhere. With five
// values on the stack, -1 becomes 5; the registry and other pseudo-indices pass unchanged.
int AbsIndex(lua_State* L, int idx) {
    return idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(L) + idx + 1;
}

void CheckTable(lua_State* L, int idx, const std::string& expected) {
    if (lua_type(L, idx) != LUA_TTABLE) throw ArgError(Mismatch(L, idx, expected));
}

}  // namespace detail

// A number is refused even if its text is one character long, since Is accepts only strings.
char Stack<char>::Check(lua_State* L, int idx) {
    if (!Is(L, idx)) {
        if (lua_type(L, idx) == LUA_TSTRING)
            throw ArgError("one-character string expected, got " + std::to_string(lua_objlen(L, idx)) +
                           " characters");
        throw ArgError(Mismatch(L, idx, "character"));
    }
    return lua_tostring(L, idx)[0];
}

std::vector<std::uint8_t> Stack<std::vector<std::uint8_t>>::Check(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        std::size_t n = 0;
        const auto* s = reinterpret_cast<const std::uint8_t*>(lua_tolstring(L, idx, &n));
        return {s, s + n};
    }
    // The 0 means no fixed length. Elements must still fit a byte, so 256 throws.
    if (lua_type(L, idx) == LUA_TTABLE)
        return detail::CheckSequence<std::vector<std::uint8_t>, std::uint8_t>(L, idx, 0);
    throw ArgError(Mismatch(L, idx, "bytes"));
}

}  // namespace engine::lua
