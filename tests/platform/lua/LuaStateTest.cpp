/*
 * Covers the life of a Lua state: loading chunks from text or through a script reader, require,
 * search paths, calls by global name, memory and closing. Script failures reach native code as
 * ScriptError, and a script the reader does not know as MissingScriptError, while calling a
 * function that does not exist merely answers false. Several tests also check that the Lua stack
 * is back at zero, since a value left behind would pile up with every call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "platform/lua/ChunkCache.h"

namespace engine::lua::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(LuaStateBasics, CreatedStateHasJsonModulesAndAnEmptyStack) {
    LuaState state;
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
    // cjson.decode raises on bad input, while cjson.safe returns nil and a message, so the
    // malformed text goes to the latter.
    state.DoString(R"(
        local cjson, safe = require("cjson"), require("cjson.safe")
        local t = cjson.decode('{"a":[1,2,3]}')
        assert(t.a[3] == 3)
        assert(cjson.encode({x = 1}) == '{"x":1}')
        local v, err = safe.decode("{bad")
        assert(v == nil and err ~= nil)
    )");
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
}

// Reads a global as text: a number is converted, so 1 gives "1", and nil gives an empty string.
// The copy is made before the pop, because Lua's pointer is only sure to be valid while the value
// is on the stack. The explicit length keeps zero bytes, which dumped bytecode may contain.
std::string GlobalText(LuaState& state, const char* name) {
    lua_getglobal(state.Raw(), name);
    std::size_t n = 0;
    const char* text = lua_tolstring(state.Raw(), -1, &n);
    std::string out = text ? std::string(text, n) : std::string();
    lua_pop(state.Raw(), 1);
    return out;
}

// A chunk loaded before under the same name and text comes from the
// process's compiled copy and reads the same: same errors, same lines; an
// edited text is compiled afresh, a syntax error is never kept, and a chunk
// that is bytecode already loads as it is.
TEST(LuaStateBasics, ChunksLoadedBeforeAreSharedAndReadTheSame) {
    const std::string name = "=shared-chunk-test";
    const std::string code = "Seen = (Seen or 0) + 1\nlocal function fail() error('boom') end\nfail()\n";
    std::vector<std::string> errors;
    // The counter belongs to the whole process, so the checks compare against its value at the
    // start.
    const std::size_t hits = SharedChunkHits();
    for (int run = 0; run < 2; ++run) {
        LuaState state;
        try {
            state.DoString(code, name);
            ADD_FAILURE() << "the chunk raises";
        } catch (const ScriptError& e) {
            errors.push_back(std::string(e.what()) + "\n" + e.traceback());
        }
        // Only the compiled code is shared, not the globals: in a new state the count starts again
        // and gives 1 in both rounds.
        EXPECT_EQ(GlobalText(state, "Seen"), "1");
    }
    // The first round compiles the chunk and the second finds it, which makes one hit.
    EXPECT_EQ(SharedChunkHits(), hits + 1);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_THAT(errors[0], HasSubstr("shared-chunk-test:2: boom"));
    EXPECT_THAT(errors[0], HasSubstr("shared-chunk-test:3:"));

    LuaState edited;
    // Same name but other text; were the name alone the key, the old chunk would run and raise.
    edited.DoString("Seen = 41", name);
    EXPECT_EQ(GlobalText(edited, "Seen"), "41");
    for (int run = 0; run < 2; ++run) {
        LuaState broken;
        EXPECT_THROW(broken.DoString("Seen = = 1", name), ScriptError);
    }
    EXPECT_EQ(SharedChunkHits(), hits + 1);

    LuaState maker;
    // string.dump yields bytecode, which is then loaded twice under the name used above without
    // adding a hit.
    maker.DoString("Dumped = string.dump(function() Seen = 7 end)");
    const std::string binary = GlobalText(maker, "Dumped");
    for (int run = 0; run < 2; ++run) {
        LuaState state;
        state.DoString(binary, name);
        EXPECT_EQ(GlobalText(state, "Seen"), "7");
    }
    EXPECT_EQ(SharedChunkHits(), hits + 1);
}

TEST(LuaStateBasics, RequireGoesThroughTheReaderWithSlashedNamesOnly) {
    LuaState state;
    std::vector<std::string> asked;
    state.SetScriptReader([&](std::string_view name) -> std::optional<std::string> {
        // Records every name as the reader sees it; the dots of a require arrive as slashes, so
        // net.client is asked for as net/client.
        asked.emplace_back(name);
        if (name == "net/client") return "return { ok = true }";
        if (name == "Main") return "started = require('net.client').ok";
        return std::nullopt;
    });
    state.DoFile("Main");
    EXPECT_THAT(asked, ElementsAre("Main", "net/client"));
    state.DoString("assert(started == true)");
    // Only preload and the reader: no file-system or native searchers.
    state.DoString("assert(#package.loaders == 2 and package.cpath == '')");
}

TEST(LuaStateBasics, MissingAndFailingScriptsAreErrorsOfTheRunOrTheRequire) {
    LuaState state;
    // Gives the three ways a load can fail: the reader throws, the text does not compile, or there
    // is no such script.
    state.SetScriptReader([](std::string_view name) -> std::optional<std::string> {
        if (name == "broken") throw std::runtime_error("content key Assets/Lua/broken.lua is missing");
        if (name == "syntax") return "local = 1";
        return std::nullopt;
    });
    try {
        state.DoFile("Main");
        FAIL();
    } catch (const MissingScriptError& e) {
        EXPECT_THAT(e.what(), HasSubstr("script 'Main' does not exist"));
        EXPECT_EQ(e.name(), "Main");
    }
    EXPECT_THROW(state.DoFile("syntax"), ScriptError);
    try {
        state.DoFile("syntax");
    } catch (const MissingScriptError&) {
        ADD_FAILURE() << "a script with a syntax error is there: no miss";
    } catch (const ScriptError&) {
    }
    // Runs the require inside a chunk, so the text returned is what a script's caller would see.
    // If nothing is thrown, "no error" makes the matcher fail.
    auto requireError = [&](const char* module) {
        try {
            state.DoString(std::string("require('") + module + "')");
        } catch (const ScriptError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_THAT(requireError("a.b"), HasSubstr("no script 'a/b'"));
    EXPECT_THAT(requireError("broken"), HasSubstr("content key Assets/Lua/broken.lua is missing"));
    EXPECT_THAT(requireError("syntax"), HasSubstr("syntax.lua:1:"));

    // The chunk namer decides how errors name a script (the host gives content paths).
    state.SetChunkNamer([](std::string_view name) { return "Assets/Lua/" + std::string(name) + ".lua"; });
    // A module that failed to load is not kept in package.loaded, so this require compiles it
    // again, now under the new chunk name.
    EXPECT_THAT(requireError("syntax"), HasSubstr("Assets/Lua/syntax.lua:1:"));
}

TEST_F(LuaTest, ScriptErrorsCarryMessageAndTraceback) {
    try {
        Run("local function inner() error('boom') end\nfunction outer() inner() end\nouter()");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_THAT(e.what(), HasSubstr("test:1: boom"));
        EXPECT_THAT(e.traceback(), HasSubstr("stack traceback:"));
        EXPECT_THAT(e.traceback(), HasSubstr("outer"));
    }
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
}

TEST_F(LuaTest, SearchPathsAreKeptInPackageFormWithoutRepeats) {
    // Backslashes become slashes, a trailing slash is dropped and "/?.lua" is appended, giving
    // "C:/game/lua/?.lua". The third call comes to the same entry and is refused.
    EXPECT_TRUE(state.AddSearchPath("C:\\game\\lua"));
    EXPECT_TRUE(state.AddSearchPath("/data/update/"));
    EXPECT_FALSE(state.AddSearchPath("C:/game/lua/"));
    // An entry is taken as a finished pattern; true puts it in front of the paths already there.
    EXPECT_TRUE(state.AddSearchEntry("first/?.lua", true));
    EXPECT_THAT(state.SearchPaths(), ElementsAre("first/?.lua", "C:/game/lua/?.lua", "/data/update/?.lua"));
    // Removal accepts a directory, brought into the same form first, as well as a full pattern.
    EXPECT_TRUE(state.RemoveSearchPath("/data/update"));
    EXPECT_TRUE(state.RemoveSearchPath("first/?.lua"));
    EXPECT_FALSE(state.RemoveSearchPath("nowhere"));
    EXPECT_THAT(state.SearchPaths(), ElementsAre("C:/game/lua/?.lua"));
}

TEST_F(LuaTest, CallsGlobalFunctionsByDottedName) {
    // Multiplication binds tighter than concatenation: 21 * 2 .. "!" gives "42!".
    Run("Network = { OnSocket = function(key, text) return key * 2 .. text end }");
    EXPECT_EQ(state.Call<std::string>("Network.OnSocket", 21, std::string("!")), "42!");
    EXPECT_TRUE(state.Call("Network.OnSocket", 1, std::string("x")));
    EXPECT_TRUE(errors.empty());

    EXPECT_FALSE(state.Call("Network.Missing"));
    EXPECT_FALSE(state.Call("Nothing.At.All"));
    EXPECT_TRUE(errors.empty()) << "a missing function is a warning, not a script error";

    Run("function Fails() error('bad call') end");
    // Unlike LuaFunction::Call, a call by name throws the script's error to its caller.
    EXPECT_THROW(state.Call("Fails"), ScriptError);
    EXPECT_THROW(state.Call<int>("Network.OnSocket", 1, std::string("x")), ScriptError);  // "2x" is no number
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
}

TEST_F(LuaTest, CollectsGarbageAndCountsMemory) {
    // A hundred thousand small tables outweigh everything else in the state, so dropping them must
    // free more than half of the memory.
    Run("junk = {} for i = 1, 100000 do junk[i] = {i} end");
    std::size_t full = state.MemoryInUse();
    Run("junk = nil");
    state.CollectGarbage();
    EXPECT_LT(state.MemoryInUse(), full / 2);
}

TEST_F(LuaTest, CloseIsIdempotentAndLeavesNothingToRun) {
    // The token does not keep the state open; it expires on Close, which lets a holder notice that
    // the state is gone.
    auto life = state.LifeToken();
    EXPECT_FALSE(life.expired());
    state.Close();
    state.Close();
    EXPECT_TRUE(life.expired());
    EXPECT_FALSE(state.IsOpen());
    // On a closed state Call answers false and running code throws, while collecting does nothing
    // and the memory count is 0.
    EXPECT_FALSE(state.Call("print"));
    EXPECT_THROW(state.DoString("x = 1"), ScriptError);
    EXPECT_THROW(state.DoFile("Main"), ScriptError);
    state.CollectGarbage();
    EXPECT_EQ(state.MemoryInUse(), 0u);
}

}  // namespace
}  // namespace engine::lua::testing
