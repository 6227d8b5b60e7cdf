// The Lua host: creation, search paths, calls by name, close.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/BuildConstants.h"
#include "platform/lua/LuaState.h"
#include "script/ByteBuffer.h"
#include "script/LuaLooper.h"
#include "script/ScriptHostTest.h"
#include "script/Util.h"
#include "support/ConsoleCapture.h"

namespace {

using ScriptKit::LuaManager;
using ZebFramework::ZebConst;
using ZebFramework::ZebLuaFileUtils;

// Follows the Lua host from creation to close. MakeHost resets the settings, the constants and the
// world, then adds a bare host component, for checks on what exists before start-up. The other
// tests use Boot to get a running host, then cross the border between C++ and Lua both ways:
// commands and named calls go in, results and errors come back. Closing is tried from both sides,
// as a script's request must wait until the script has returned.
class LuaHost : public zebtest::ScriptHostTest {
  protected:
    // A host made on its own object, without start-up: created, not started.
    LuaManager& MakeHost() {
        zebtest::ConfigureSampleApplication("script/host");
        ZebConst::Reinitialize();
        engine::World::Instance().Reset();
        return *engine::GameObject::Create("Host")->AddComponent<LuaManager>();
    }
};

TEST_F(LuaHost, CreationRegistersJsonAndBindingsWithAnEmptyStack) {
    LuaManager& m = MakeHost();
    engine::lua::LuaState* state = m.GetLuaState();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->IsStarted());
    // Whatever registration pushes it must also pop, or a leftover value would stay below every
    // later call.
    EXPECT_EQ(lua_gettop(state->Raw()), 0);
    state->DoString(R"(
        local cjson, safe = require("cjson"), require("cjson.safe")
        assert(cjson.encode({1, 2}) == "[1,2]", "cjson")
        assert(safe.decode("{") == nil, "cjson.safe returns nil on bad input")
        assert(ScriptKit.LuaManager and ZebFramework.Log and Pathwright.Grid3di, "classes")
    )");
    // No looper exists until the host is started.
    EXPECT_EQ(m.GetLooper(), nullptr);
}

TEST_F(LuaHost, SearchEntriesFollowDataBundleModeAtTheMomentOfTheCall) {
    LuaManager& m = MakeHost();
    ZebConst::DataBundleMode = true;
    m.InitLuaPath();
    m.InitLuaPath();  // entries are never listed twice
    // The vectors are compared in order, so the update folder must come before the data folder.
    EXPECT_EQ(
        ZebLuaFileUtils::Instance()->searchPaths,
        (std::vector<std::string>{ZebConst::UpdatePath + "/?.lua", ScriptKit::Util::DataPath() + "?.lua"}));

    // Dropping the instance drops its entries; otherwise the bundle-mode paths would still head
    // the list compared below.
    ZebLuaFileUtils::SetInstance(nullptr);
    ZebConst::DataBundleMode = false;
    m.InitLuaPath();
    EXPECT_EQ(ZebLuaFileUtils::Instance()->searchPaths,
              (std::vector<std::string>{ZebConst::LuaDir + "/?.lua", ZebConst::VanduDir + "/?.lua"}));
    // The flag is static and outlives this test, so it goes back to true.
    ZebConst::DataBundleMode = true;
}

TEST_F(LuaHost, SocketCommandReachesNetworkOnSocketWithAByteBuffer) {
    Boot(R"(
        Network = { got = {} }
        function Network.OnSocket(key, buffer)
            Network.got[#Network.got + 1] = { key = key, n = buffer:ReadInt(), s = buffer:ReadString() }
        end
    )");
    ScriptKit::ByteBuffer written;
    written.WriteInt(77);
    written.WriteString("hé");
    using Payload = std::pair<std::int32_t, std::vector<std::uint8_t>>;
    // The key travels beside the bytes, not in them. Lua receives the bytes as a buffer to read,
    // and must read the int before the string, as they were written.
    AppFacade::Instance().SendMessageCommand(NotiConst::DISPATCH_MESSAGE,
                                             MessageBody::Of(Payload{104, written.ToBytes()}));
    EXPECT_EQ(Eval<int>("#Network.got"), 1);
    EXPECT_EQ(Eval<int>("Network.got[1].key"), 104);
    EXPECT_EQ(Eval<int>("Network.got[1].n"), 77);
    EXPECT_EQ(Eval<std::string>("Network.got[1].s"), "hé");
}

TEST_F(LuaHost, CallFunctionResolvesDottedNamesAndAnswersEveryResult) {
    Boot(R"(
        Game = { Rules = {} }
        function Game.Rules.Score(a, b, t) Game.last = t return a + b, t.name end
        function Game.Probe() return { name = "probe" } end
        function Game.Fail() error("rules broken") end
    )");
    // The result is a Lua table held from C++; passing it on to Score shows that such a value can
    // go back in as an argument.
    auto made = host().CallFunction("Game.Probe");
    ASSERT_TRUE(made && made->size() == 1);
    auto results = host().CallFunction(
        "Game.Rules.Score", {ScriptKit::LuaValue::Of(2), ScriptKit::LuaValue::Of(3.5), made->front()});
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 2u);
    // 2 + 3.5, so an integer and a fractional argument both arrive as numbers.
    EXPECT_EQ((*results)[0].As<double>(), 5.5);
    EXPECT_EQ((*results)[1].As<std::string>(), "probe");
    EXPECT_TRUE(Eval<bool>("Game.last.name == 'probe'"));  // the table itself went back
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);

    zeb::test::ConsoleCapture console;
    EXPECT_FALSE(host().CallFunction("Game.Missing"));
    // A miss is a warning: no uncaught error, nothing for the error interceptor.
    EXPECT_EQ(console.Count("script function 'Game.Missing' does not exist", engine::LogType::Warning), 1u);
    EXPECT_EQ(console.Count("does not exist", engine::LogType::Exception), 0u);
    // Unlike a missing name, a function that raises reaches the caller as an exception, and the
    // stack must be empty even then.
    EXPECT_THROW(host().CallFunction("Game.Fail"), engine::lua::ScriptError);
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);
}

TEST_F(LuaHost, CloseTwiceLeavesNothingToWorkOn) {
    Boot("Ran = true");
    LuaManager& m = host();
    ScriptKit::LuaLooper* looper = m.GetLooper();
    ASSERT_NE(looper, nullptr);
    // The raw pointer can't tell whether its object still exists; this reference turns false once
    // the looper is destroyed.
    engine::Ref<ScriptKit::LuaLooper> watch(looper);
    m.Close();
    EXPECT_EQ(m.GetLuaState(), nullptr);
    EXPECT_EQ(m.GetLooper(), nullptr);
    m.Close();  // finds no state
    EXPECT_EQ(m.GetLuaState(), nullptr);
    EXPECT_FALSE(m.CallFunction("Ran"));
    // With the state gone, these calls must return without doing anything.
    EXPECT_NO_THROW(m.DoFile("Main"));
    EXPECT_NO_THROW(m.LuaGC());
    Frames(1);
    EXPECT_FALSE(watch) << "the looper is destroyed";
}

TEST_F(LuaHost, InitStartAgainKeepsOneLooperAndAddsNewPathsOnly) {
    Boot();
    LuaManager& m = host();
    // A reference to the live list, so its size can be compared across the second start.
    auto& entries = ZebLuaFileUtils::Instance()->searchPaths;
    const std::size_t before = entries.size();
    ScriptKit::LuaLooper* looper = m.GetLooper();
    m.InitStart();
    EXPECT_EQ(entries.size(), before);
    EXPECT_EQ(m.GetLooper(), looper);
    EXPECT_EQ(m.gameObject()->GetComponents<ScriptKit::LuaLooper>().size(), 1u);
    // The looper drives the bootstrap's per-frame event.
    Run("Ticks = 0 Beat.Update:Add(function() Ticks = Ticks + 1 end)");
    Frames(3);
    // Three frames give three ticks; a second looper would have doubled them.
    EXPECT_EQ(Eval<int>("Ticks"), 3);
}

TEST_F(LuaHost, AScriptClosesItsStateAtTheEndOfTheFrame) {
    Boot();
    Run(R"(
        local host = GameObject.Find("GameManager"):GetComponent("ScriptKit.LuaManager")
        host:Close()
        StillRunning = host:GetLuaState() ~= nil
    )");
    // The script is still running inside the state when it calls Close, and freeing the state
    // there would pull the stack from under it. The close therefore waits for the frame below.
    EXPECT_TRUE(Eval<bool>("StillRunning"));
    Frames(1);
    EXPECT_EQ(host().GetLuaState(), nullptr);
}

}  // namespace
