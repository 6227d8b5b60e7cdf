/*
 * Builds the text of script errors and writes tracebacks. Messages are put together on the Lua
 * stack, while the traceback goes straight to a file descriptor. Both walk the call stack and
 * leave out frames whose source equals kGlueSource, so that constant must match the chunk name the
 * glue is loaded under.
 */
#include "platform/lua/Error.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/lua/Userdata.h"

namespace engine::lua {

namespace {
// Chunk name of the binder's Lua glue; errors point past it to the script.
constexpr const char* kGlueSource = "=(binder)";

// Pushes exactly one string on every path, which the lua_concat counts in PushErrorMessage rely
// on. Level 0 is the running function itself, so the search starts at its caller.
void PushWhere(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (std::strcmp(ar.source, kGlueSource) == 0) continue;
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
        // The nearest frame outside the glue has no current line, as with a C function, so no
        // position is given rather than one from further out.
        break;
    }
    lua_pushliteral(L, "");
}
}  // namespace

void ArgError::Prepend(std::string_view where) {
    std::string text(where);
    text += ": ";
    text += text_;
    text_ = std::move(text);
}

std::string DescribeValue(lua_State* L, int idx) {
    if (const Box* box = ToBox(L, idx)) return box->type->Name();
    if (lua_type(L, idx) == LUA_TNONE) return "no value";
    return lua_typename(L, lua_type(L, idx));
}

std::string Mismatch(lua_State* L, int idx, std::string_view expected) {
    std::string text(expected);
    text += " expected, got ";
    text += DescribeValue(L, idx);
    return text;
}

void PushErrorMessage(lua_State* L, std::string_view context, std::string_view message) {
    PushWhere(L);
    if (!context.empty()) {
        lua_pushlstring(L, context.data(), context.size());
        lua_pushliteral(L, ": ");
        // Folds position, context and separator into one string, so the last concat joins two
        // values with or without a context.
        lua_concat(L, 3);
    }
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
}

lua_State* RunningScriptThread() {
    return detail::t_runningThread;
}

void WriteRunningTraceback(int fd) {
    lua_State* L = detail::t_runningThread;
    if (!L) return;
    // A write may take only part of the text, so the rest is tried again; zero or an error gives
    // up.
    auto put = [fd](const char* text, int n) {
        while (n > 0) {
            ssize_t done = ::write(fd, text, static_cast<std::size_t>(n));
            if (done <= 0) return;
            text += done;
            n -= static_cast<int>(done);
        }
    };
    const char header[] = "Lua stack traceback of the running script:\n";
    put(header, static_cast<int>(sizeof header - 1));
    lua_Debug ar;
    char line[512];
    for (int level = 0; level < 64 && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sln", &ar)) break;
        if (std::strcmp(ar.source, kGlueSource) == 0) continue;
        int n;
        if (ar.currentline > 0)
            n = std::snprintf(line, sizeof line, "\t%s:%d: in %s\n", ar.short_src, ar.currentline,
                              ar.name ? ar.name : (*ar.what == 'm' ? "main chunk" : "function"));
        else
            n = std::snprintf(line, sizeof line, "\t%s: in %s\n", ar.short_src, ar.name ? ar.name : "?");
        // snprintf returns the full length even when it cut the line: 600 becomes 511, the
        // characters the buffer holds.
        if (n > 0) put(line, n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1);
    }
}

std::string ErrorText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) {
        std::size_t n = 0;
        // lua_tolstring turns a number into a string in place, so it works on a copy and the
        // caller's value keeps its type.
        lua_pushvalue(L, idx);
        const char* s = lua_tolstring(L, -1, &n);
        std::string text(s, n);
        lua_pop(L, 1);
        return text;
    }
    if (luaL_callmeta(L, idx, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    return std::string("(error object is a ") + lua_typename(L, lua_type(L, idx)) + " value)";
}

}  // namespace engine::lua
