// Script exposure of the log facade: ZebFramework.Log.Instance with the
// leveled operations, the level constants, the settings and the error
// interceptor. Format operations take their arguments after the format
// (log:infoFormat("{0} of {1}", a, b)) or as one array.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "log/Log.h"
#include "log/bind_log.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"

namespace ZebFramework {
namespace {
// The arguments of a format operation: every value from its position on.
struct FormatArgs {
    // Check fills this in script order, so values[0] is what {0} takes. It is a type of its own so
    // that Stack can be specialized for "the rest of the arguments", which a plain vector
    // parameter would not say.
    std::vector<FormatArg> values;
};
}  // namespace
}  // namespace ZebFramework

// A specialization of engine::lua::Stack can't be declared inside ZebFramework, which is why that
// namespace is closed above and reopened below. This one must stay ahead of the FormatArgs
// specialization, whose Check uses it for each element.
template <>
struct engine::lua::Stack<FormatArg> {
    static FormatArg Check(lua_State* L, int idx) {
        switch (lua_type(L, idx)) {
            case LUA_TNONE:
            // Nil and a position past the last argument both give a default FormatArg instead of
            // an error, so a nil in the middle of a format call keeps its place and the later
            // arguments don't shift.
            case LUA_TNIL:
                return {};
            case LUA_TBOOLEAN:
                return FormatArg(lua_toboolean(L, idx) != 0);
            case LUA_TNUMBER: {
                double d = lua_tonumber(L, idx);
                // Whole numbers become integers: 3.0 is passed as 3, while 2.5 stays a double. The
                // bound is 2^53, below which a double holds every integer exactly; it also keeps
                // the cast in the range of long long. Infinity equals its own trunc but fails the
                // bound, and NaN fails the first comparison, so both stay doubles.
                if (d == std::trunc(d) && std::abs(d) < 9007199254740992.0)
                    return FormatArg(static_cast<long long>(d));
                return FormatArg(d);
            }
            default:
                return FormatArg(ErrorText(L, idx));  // tostring rules
        }
    }
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return "any"; }
};

template <>
struct engine::lua::Stack<ZebFramework::FormatArgs> {
    // Must be the last parameter of a bound function, since it takes everything from idx up to the
    // top of the stack. With no arguments left, idx is top + 1, the loop doesn't run and the list
    // is empty.
    static ZebFramework::FormatArgs Check(lua_State* L, int idx) {
        ZebFramework::FormatArgs out;
        int top = lua_gettop(L);
        // Only a lone plain table is unpacked: ("{0} {1}", {7, 8}) gives 7 and 8, but with a
        // further argument after it the table counts as one value. A table with a metatable is an
        // object and also stays one value. In that case lua_getmetatable leaves the metatable
        // pushed, so the loop below relies on the top read before this test.
        if (top == idx && lua_istable(L, idx) && !lua_getmetatable(L, idx)) {
            // The length is the raw one, so an array that ends in nil or has holes may be cut
            // short; a hole within the length becomes an empty argument.
            for (int i = 1, n = static_cast<int>(lua_objlen(L, idx)); i <= n; ++i) {
                lua_rawgeti(L, idx, i);
                out.values.push_back(Stack<FormatArg>::Check(L, -1));
                // Keeps the stack level from turn to turn, so a long array can't exhaust it.
                lua_pop(L, 1);
            }
            return out;
        }
        for (int i = idx; i <= top; ++i) out.values.push_back(Stack<FormatArg>::Check(L, i));
        return out;
    }
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return "..."; }
};

// A script-made exception record: its message text, or a table
// {message = ..., stackTrace = ...}.
template <>
struct engine::lua::Stack<ZebFramework::ExceptionInfo> {
    // Anything but a table becomes the message alone. Of a table, a missing field leaves the
    // record's default in place rather than the text "nil". Expects idx to be absolute: the second
    // lua_getfield runs with the first value still pushed, which would shift a negative index.
    static ZebFramework::ExceptionInfo Check(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) return ZebFramework::ExceptionInfo(ErrorText(L, idx));
        ZebFramework::ExceptionInfo e;
        lua_getfield(L, idx, "message");
        if (!lua_isnil(L, -1)) e.message = ErrorText(L, -1);
        lua_getfield(L, idx, "stackTrace");
        if (!lua_isnil(L, -1)) e.stackTrace = ErrorText(L, -1);
        // Drops both fields together, whether or not they were nil, since lua_getfield pushes a
        // value either way.
        lua_pop(L, 2);
        return e;
    }
    // lua_isstring also accepts numbers, so a number passes as a message; nil and booleans don't.
    static bool Is(lua_State* L, int idx) { return lua_isstring(L, idx) || lua_istable(L, idx); }
    static std::string Name() { return "exception"; }
};

namespace ZebFramework {

using engine::lua::Binder;
using engine::lua::LuaFunction;

namespace {

// Turns a script function into the two callbacks of an ErrorInterceptor: one passes the text on,
// the other reports whether the function can still be called. Each holds its own copy of fn. An
// unset fn (nil from the script) gives an empty interceptor, which is how SetErrorLogCallFunc
// clears the current one.
ErrorInterceptor ScriptInterceptor(LuaFunction fn) {
    if (!fn.IsSet()) return {};
    return ErrorInterceptor([fn](const std::string& text) { fn.Call(text); },
                            [fn] { return fn.IsCallable(); });
}

// warn, error and fatal share their forms.
template <class Plain, class Tracked, class Format, class FormatTracked>
void BindSevereLevel(engine::lua::ClassBuilder<Log>& c, const std::string& level, Plain plain,
                     Tracked tracked, Format format, FormatTracked formatTracked) {
    // The member pointers are captured by value because the lambdas outlive this call. An absent
    // track selects the plain overload; an empty string is still a track and selects the tracked
    // one.
    c.Method(
        level,
        [plain, tracked](Log& log, const FormatArg& text, std::optional<std::string> track) {
            if (track)
                (log.*tracked)(text, *track);
            else
                (log.*plain)(text);
        },
        "A record of the level, with an optional track text");
    c.Method(
        level + "Format",
        [format](Log& log, const std::string& fmt, const FormatArgs& args) {
            (log.*format)(fmt, args.values);
        },
        "(format, ...): a record of the level; {0}, {1} ... take the arguments");
    // The track sits between the format and the arguments, so {0} is the third script argument
    // here, but the second in the form above.
    c.Method(
        level + "FormatWithTrack",
        [formatTracked](Log& log, const std::string& fmt, const std::string& track, const FormatArgs& args) {
            (log.*formatTracked)(fmt, track, args.values);
        },
        "(format, track, ...): a formatted record of the level with a track text");
}

void BindLogLevels(engine::lua::ClassBuilder<Log>& c) {
    using Plain = void (Log::*)(const FormatArg&);
    using Tracked = void (Log::*)(const FormatArg&, std::string_view);
    using Format = void (Log::*)(std::string_view, const std::vector<FormatArg>&);
    using FormatTracked = void (Log::*)(std::string_view, std::string_view, const std::vector<FormatArg>&);
    // Below warn the console shows a script's records but not the framework's.
    c.Method(
        "debug",
        [](Log& log, const FormatArg& text) {
            // Has to be a named local: it marks the record as the script's for as long as it
            // lives, and a temporary would be gone before the call below.
            Log::GameOutput game;
            log.debug(text);
        },
        "A debug record of the value");
    c.Method(
        "debugFormat",
        [](Log& log, const std::string& fmt, const FormatArgs& a) {
            Log::GameOutput game;
            log.debugFormat(fmt, a.values);
        },
        "(format, ...): a debug record; {0}, {1} ... take the arguments");
    c.Method(
        "info",
        [](Log& log, const FormatArg& text) {
            Log::GameOutput game;
            log.info(text);
        },
        "An info record of the value");
    c.Method(
        "infoFormat",
        [](Log& log, const std::string& fmt, const FormatArgs& a) {
            Log::GameOutput game;
            log.infoFormat(fmt, a.values);
        },
        "(format, ...): an info record; {0}, {1} ... take the arguments");
    // The casts pick one overload each, as &Log::warn alone is ambiguous between the plain and
    // tracked forms.
    BindSevereLevel(c, "warn", Plain(&Log::warn), Tracked(&Log::warn), Format(&Log::warnFormat),
                    FormatTracked(&Log::warnFormatWithTrack));
    BindSevereLevel(c, "error", Plain(&Log::error), Tracked(&Log::error), Format(&Log::errorFormat),
                    FormatTracked(&Log::errorFormatWithTrack));
    BindSevereLevel(c, "fatal", Plain(&Log::fatal), Tracked(&Log::fatal), Format(&Log::fatalFormat),
                    FormatTracked(&Log::fatalFormatWithTrack));
}

}  // namespace

void BindLog(Binder& b) {
    auto c =
        b.Class<Log>("ZebFramework", "Log", "The framework's leveled log: file, console, error interceptor");
    c.StaticProperty(
         "Instance", [] { return engine::lua::Borrow(Log::Instance()); }, "The one log")
        .Constant("DEBUG", Log::DEBUG, "Level 0, debug: for LogLevel")
        .Constant("INFO", Log::INFO, "Level 1, info: for LogLevel")
        .Constant("WARNING", Log::WARNING, "Level 2, warning: for LogLevel")
        .Constant("ERROR", Log::ERROR, "Level 3, error: for LogLevel")
        .Constant("FATAL", Log::FATAL, "Level 4, fatal: for LogLevel")
        .Property(
            "LogLevel", [](const Log& l) { return l.LogLevel.load(); }, [](Log& l, int v) { l.LogLevel = v; },
            "Lowest level written (-1: all); fatal always passes")
        .Property(
            "LogToEditor", [](const Log& l) { return l.LogToEditor.load(); },
            [](Log& l, bool v) { l.LogToEditor = v; }, "Records go to the engine console")
        .Property(
            "LogToFile", [](const Log& l) { return l.LogToFile.load(); },
            [](Log& l, bool v) { l.LogToFile = v; }, "Records go to the log file")
        .Method(
            "SetErrorLogCallFunc",
            [](Log& l, LuaFunction fn) { l.SetErrorLogCallFunc(ScriptInterceptor(std::move(fn))); },
            "fn(text) for every error record, on the main thread; nil clears it")
        .Static(
            "ExtractAllStackTrace",
            [](const ExceptionInfo& e, std::optional<std::string> last, std::optional<int> count) {
                // Without the optional arguments the chain starts from an empty text and the count
                // 1.
                return Log::ExtractAllStackTrace(e, last.value_or(""), count.value_or(1));
            },
            "The numbered chain text of an exception record")
        .Static(
            "GetExceptionTrack", [](const ExceptionInfo& e) { return Log::GetExceptionTrack(e); },
            "The exception chain text of a record, numbered from 1");
    BindLogLevels(c);
}

}  // namespace ZebFramework
