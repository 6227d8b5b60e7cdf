// Costs of the Lua boundary, each as a ratio against a raw Lua C API
// baseline measured in the same run:
//   * a LuaFunction call of a two-argument handler vs lua_pcall of the same
//     function (target <= 1.3x);
//   * a script calling a bound native method with two numbers vs a raw C
//     function registered with lua_pushcfunction (target <= 1.5x);
//     (and vs a hand-written wrapper that checks its userdata with
//     luaL_checkudata, the usual raw binding of the same method);
//   * a script calling a bound free function vs the same raw C function,
//     and the same function called through LuaJIT's FFI;
//   * pushing and reading a Vector3 vs pushing and reading three numbers,
//     and vs the same table made and read with raw C API calls.
// Each is a separate benchmark; scripts/bench divides their times.
#include <benchmark/benchmark.h>

#include <new>
#include <string>

#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"

namespace {

using namespace engine::lua;

constexpr int kScriptLoop = 1000;  // calls per benchmark iteration in script loops

LuaFunction GlobalFunction(LuaState& state, const char* name) {
    lua_getglobal(state.Raw(), name);
    LuaFunction fn = LuaFunction::FromStack(state.Raw(), -1);
    lua_pop(state.Raw(), 1);
    return fn;
}

void BM_RawPcall(benchmark::State& st) {
    LuaState state;
    state.DoString("function handler(a, b) end");
    lua_State* L = state.Raw();
    lua_getglobal(L, "handler");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
}
BENCHMARK(BM_RawPcall);

void BM_LuaFunctionCall(benchmark::State& st) {
    LuaState state;
    state.DoString("function handler(a, b) end");
    LuaFunction fn = GlobalFunction(state, "handler");
    for (auto _ : st) benchmark::DoNotOptimize(fn.Call(1.0, 2.0));
}
BENCHMARK(BM_LuaFunctionCall);

int RawAdd(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
    return 1;
}

struct Adder {
    double Add(double a, double b) const { return a + b; }
    int size = 0;
};
struct PlainAdder {
    double Add(double a, double b) const { return a + b; }
};

void RunScriptLoop(benchmark::State& st, LuaState& state, const char* loop) {
    state.DoString(std::string("function loop(n) ") + loop + " end");
    LuaFunction fn = GlobalFunction(state, "loop");
    for (auto _ : st) fn.Call(kScriptLoop);
    st.SetItemsProcessed(st.iterations() * kScriptLoop);
}

void BM_ScriptCallsRawCFunction(benchmark::State& st) {
    LuaState state;
    lua_pushcfunction(state.Raw(), RawAdd);
    lua_setglobal(state.Raw(), "rawAdd");
    RunScriptLoop(st, state, "local add = rawAdd for i = 1, n do add(i, 2) end");
}
BENCHMARK(BM_ScriptCallsRawCFunction);

// The raw binding of the same method: a userdata checked by metatable name.
int RawAdderAdd(lua_State* L) {
    auto* adder = static_cast<PlainAdder*>(luaL_checkudata(L, 1, "RawAdder"));
    lua_pushnumber(L, adder->Add(luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
    return 1;
}

void BM_ScriptCallsRawWrapper(benchmark::State& st) {
    LuaState state;
    lua_State* L = state.Raw();
    new (lua_newuserdata(L, sizeof(PlainAdder))) PlainAdder;
    luaL_newmetatable(L, "RawAdder");
    lua_newtable(L);
    lua_pushcfunction(L, RawAdderAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawAdder");
    RunScriptLoop(st, state, "local a = rawAdder for i = 1, n do a:Add(i, 2) end");
}
BENCHMARK(BM_ScriptCallsRawWrapper);

// A class with properties: method lookup goes through the __index closure.
void BM_ScriptCallsBoundMethod(benchmark::State& st) {
    LuaState state;
    state.binder().Class<Adder>("", "Adder").New<>().Method("Add", &Adder::Add).Field("size", &Adder::size);
    RunScriptLoop(st, state, "local a = Adder.New() for i = 1, n do a:Add(i, 2) end");
}
BENCHMARK(BM_ScriptCallsBoundMethod);

// A class without properties: method lookup is a plain table read.
void BM_ScriptCallsBoundMethodNoProperties(benchmark::State& st) {
    LuaState state;
    state.binder().Class<PlainAdder>("", "PlainAdder").New<>().Method("Add", &PlainAdder::Add);
    RunScriptLoop(st, state, "local a = PlainAdder.New() for i = 1, n do a:Add(i, 2) end");
}
BENCHMARK(BM_ScriptCallsBoundMethodNoProperties);

// A bound free function (a static), called as the raw C function is.
void BM_ScriptCallsBoundFunction(benchmark::State& st) {
    LuaState state;
    state.binder().Class<PlainAdder>("", "Adding").Static("Add", [](double a, double b) { return a + b; });
    RunScriptLoop(st, state, "local add = Adding.Add for i = 1, n do add(i, 2) end");
}
BENCHMARK(BM_ScriptCallsBoundFunction);

// The same addition through LuaJIT's FFI: a C function pointer cast to its
// type, which compiled traces call directly. What a hot value-type call
// (Time, vector maths) could cost without the Lua C API.
double FfiAdd(double a, double b) {
    return a + b;
}

void BM_ScriptCallsFfiFunction(benchmark::State& st) {
    LuaState state;
    lua_pushlightuserdata(state.Raw(), reinterpret_cast<void*>(&FfiAdd));
    lua_setglobal(state.Raw(), "ffiAdd");
    // Cast once: a fresh cdata per call would make every trace anew.
    state.DoString("ffiAdd = require('ffi').cast('double (*)(double, double)', ffiAdd)");
    RunScriptLoop(st, state, "local add = ffiAdd for i = 1, n do add(i, 2) end");
}
BENCHMARK(BM_ScriptCallsFfiFunction);

LuaState& StartedState() {
    static LuaState state;
    static bool started = false;
    if (!started) {
        state.DoString(R"(
            Vector3 = {}
            Vector3.__index = Vector3
        )");
        CacheValueMetatables(state.Raw());
        started = true;
    }
    return state;
}

void BM_PushReadThreeNumbers(benchmark::State& st) {
    lua_State* L = StartedState().Raw();
    float x = 1, y = 2, z = 3;
    for (auto _ : st) {
        lua_pushnumber(L, x);
        lua_pushnumber(L, y);
        lua_pushnumber(L, z);
        x = static_cast<float>(lua_tonumber(L, -3));
        y = static_cast<float>(lua_tonumber(L, -2));
        z = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 3);
        benchmark::DoNotOptimize(x + y + z);
    }
}
BENCHMARK(BM_PushReadThreeNumbers);

// The same table through raw C API calls: fields by name, one metatable.
void BM_PushReadRawTable(benchmark::State& st) {
    lua_State* L = StartedState().Raw();
    float v[3] = {1, 2, 3};
    const char* names[3] = {"x", "y", "z"};
    for (auto _ : st) {
        lua_createtable(L, 0, 3);
        for (int i = 0; i < 3; ++i) {
            lua_pushnumber(L, v[i]);
            lua_setfield(L, -2, names[i]);
        }
        lua_getglobal(L, "Vector3");
        lua_setmetatable(L, -2);
        for (int i = 0; i < 3; ++i) {
            lua_getfield(L, -1, names[i]);
            v[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        benchmark::DoNotOptimize(v);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
}
BENCHMARK(BM_PushReadRawTable);

void BM_PushReadVector3(benchmark::State& st) {
    lua_State* L = StartedState().Raw();
    engine::Vector3 v(1, 2, 3);
    for (auto _ : st) {
        Stack<engine::Vector3>::Push(L, v);
        v = Stack<engine::Vector3>::Check(L, -1);
        lua_pop(L, 1);
        benchmark::DoNotOptimize(v);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
}
BENCHMARK(BM_PushReadVector3);

}  // namespace

BENCHMARK_MAIN();
