// Time, Debug and Random for scripts. Random draws from the engine's one
// random source, so a seeded run repeats exactly, scripts included.
#include "platform/lua/engine/BindEngine.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/lua/Binder.h"

namespace engine::lua {

namespace {
// Any script value as the text tostring() gives it, for the console.
struct LogText {
    // An owned copy, so the message outlives the Lua value it was made from.
    std::string text;
};
}  // namespace

template <>
struct Stack<LogText> {
    static LogText Check(lua_State* L, int idx);
    // No value is turned away, not even a missing one, because Check has a text for every case.
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return "any"; }
};

// Simple types are turned into text directly, and only the others, such as tables and userdata,
// call back into Lua. Every path leaves the stack as high as it was. The index must be absolute,
// since the push of tostring moves the top before idx is used again.
LogText Stack<LogText>::Check(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING:
        case LUA_TNUMBER:
            return {Stack<std::string>::Check(L, idx)};
        // A call without arguments arrives as LUA_TNONE, so Debug.Log() prints "nil" instead of
        // raising an error.
        case LUA_TNONE:
        case LUA_TNIL:
            return {"nil"};
        case LUA_TBOOLEAN:
            return {lua_toboolean(L, idx) ? "true" : "false"};
        default:
            break;
    }
    // A failing __tostring must not cost the message.
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, idx);
    // A failed lua_pcall leaves one error value where the result would be, so a single pop covers
    // both a failure and a result that is not a string. The message then falls back to the type's
    // name, such as "(table)".
    if (lua_pcall(L, 1, 1, 0) != 0 || lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        return {std::string("(") + lua_typename(L, lua_type(L, idx)) + ")"};
    }
    // The text is copied before the pop, because Lua may collect the string once it is off the
    // stack.
    LogText text{lua_tostring(L, -1)};
    lua_pop(L, 1);
    return text;
}

namespace {

// An empty type that only gives the script class Random something to bind to. The random state
// itself is in World.
struct ScriptRandom {};

// The range test makes the later cast to int well defined: 3.0 passes, 2.5 is not whole, and 3e9
// is whole but above 2147483647.
bool IsWholeInt(double v) {
    return v == std::trunc(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Whole numbers: an integer in [min, max); otherwise a float in [min, max].
double RandomRange(double min, double max) {
    // Both bounds are checked before anything is drawn, so a refused call does not advance the
    // random sequence.
    if (!std::isfinite(min)) throw ArgError("argument 1: finite number expected");
    if (!std::isfinite(max)) throw ArgError("argument 2: finite number expected");
    World& world = World::Instance();
    // Both bounds must be whole for an integer draw: Range(1, 4) gives 1, 2 or 3, while Range(1,
    // 4.5) gives a float. Since 1 and 1.0 arrive as the same double, Range(0, 1.0) gives the
    // integer 0; use Random.value for a fraction.
    if (IsWholeInt(min) && IsWholeInt(max))
        return world.RandomRange(static_cast<int>(min), static_cast<int>(max));
    return world.RandomRange(static_cast<float>(min), static_cast<float>(max));
}

void BindTime(Binder& b) {
    // Only fixedDeltaTime, timeScale and maximumDeltaTime are bound with a setter; the other clock
    // values are read-only for scripts.
    b.Class<Time>("", "Time", "The frame clock (seconds)")
        .StaticProperty("deltaTime", &Time::deltaTime,
                        "Game time of this frame (the fixed step inside FixedUpdate)")
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime,
                        "Seconds since the last frame, ignoring timeScale")
        .StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::set_fixedDeltaTime,
                        "The physics step; values not above 0 are ignored")
        .StaticProperty("time", &Time::time, "Game time since the start")
        .StaticProperty("unscaledTime", &Time::unscaledTime, "Seconds since start, ignoring timeScale")
        .StaticProperty("fixedTime", &Time::fixedTime,
                        "Game time at the start of the current physics step, in seconds")
        .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup,
                        "Real time (the fixed-step clock)")
        .StaticProperty("frameCount", &Time::frameCount, "Frames since start")
        .StaticProperty("timeScale", &Time::timeScale, &Time::set_timeScale,
                        "0 pauses game time; negative is 0")
        .StaticProperty("maximumDeltaTime", &Time::maximumDeltaTime, &Time::set_maximumDeltaTime,
                        "Longest deltaTime a frame reports, in seconds (default 1/3)");
}

void BindDebug(Binder& b) {
    b.Class<Debug>("", "Debug", "The engine console")
        .Static(
            // The game's own output: shown whatever the console's minimum.
            "Log",
            [](const LogText& m) {
                LogStream::Instance().Write(LogType::Log, m.text, {}, ConsoleGate::Always);
            },
            "Any value, as tostring shows it")
        .Static(
            "LogWarning", [](const LogText& m) { Debug::LogWarning(m.text); },
            "Writes the value to the engine log as a warning")
        .Static(
            "LogError", [](const LogText& m) { Debug::LogError(m.text); },
            "Writes the value to the engine log as an error")
        .StaticProperty("drawShapes", &DebugDraw::enabled, &DebugDraw::set_enabled,
                        "Whether debug shapes are drawn (zeb run --debug-draw); off, DrawLine does nothing")
        .Static(
            "DrawLine",
            [](Vector3 from, Vector3 to, std::optional<Color> color, std::optional<float> duration) {
                // Without the optional arguments the line is opaque white and has a duration of 0.
                DebugDraw::Line(from, to, color.value_or(Color{1, 1, 1, 1}), duration.value_or(0));
            },
            "(start, end[, color[, duration]]): a line in world space for duration seconds (0: this frame)")
        .Static(
            "DrawRay",
            [](Vector3 from, Vector3 dir, std::optional<Color> color, std::optional<float> duration) {
                // The length of dir counts: from (1, 0, 0) with dir (0, 2, 0) the line ends at (1,
                // 2, 0).
                DebugDraw::Line(from, from + dir, color.value_or(Color{1, 1, 1, 1}), duration.value_or(0));
            },
            "(start, dir[, color[, duration]]): the line from start to start + dir");
}

void BindRandom(Binder& b) {
    // The value property passes float literals to pick the float form of World's RandomRange; with
    // integers it would select the whole-number form. InitState keeps the low 32 bits of the seed,
    // so -1 and 4294967295 start the same sequence.
    b.Class<ScriptRandom>("", "Random", "The engine's random source")
        .Static("Range", &RandomRange,
                "Whole-number bounds: an integer in [min, max); otherwise a float in [min, max]; min when "
                "max <= min")
        .StaticProperty(
            "value", [] { return World::Instance().RandomRange(0.0f, 1.0f); }, "A float in [0, 1]")
        .Static(
            "InitState", [](std::int64_t seed) { World::Instance().Seed(static_cast<std::uint32_t>(seed)); },
            "Reseeds the engine's source (every later draw of the run)");
}

}  // namespace

void BindRuntime(Binder& binder) {
    BindTime(binder);
    BindDebug(binder);
    BindRandom(binder);
}

}  // namespace engine::lua
