// The TCP client family as scripts see it, in a real Lua state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "net/Base64.h"
#include "net/Gzip.h"
#include "net/NetworkManager.h"
#include "net/bind_net.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"
#include "support/ConsoleCapture.h"

namespace {

using engine::lua::LuaState;

// Gives each test its own Lua state with the network classes bound. Uncaught script errors are
// collected in errors with their traceback, while the lines logged by the client go to console, so
// a test can check both routes.
class NetBindingsTest : public ::testing::Test {
  protected:
    NetBindingsTest() {
        state.SetErrorReporter(
            [this](const std::string& m, const std::string& trace) { errors.push_back(m + "\n" + trace); });
        ZebFramework::BindNet(state.binder());
    }
    void Run(const std::string& code) { state.DoString(code, "=test"); }
    bool True(const std::string& expression) { return state.Call<bool>("Check", expression).value_or(false); }
    // Runs `step` until `condition` is true in the script.
    bool RunUntil(const std::string& step, const std::string& condition) {
        // Defines the global Check anew for each wait. The step runs before the condition is
        // evaluated, and a call that yields no value counts as not yet true.
        Run("function Check() return " + condition + " end");
        return zeb::test::Await([&] {
            Run(step);
            return state.Call<bool>("Check").value_or(false);
        });
    }

    LuaState state;
    std::vector<std::string> errors;
    zeb::test::ConsoleCapture console;
};

TEST_F(NetBindingsTest, AScriptErrorInTheReplyFunctionIsLoggedAndDeliveryGoesOn) {
    zebtest::GameServer server;
    Run(R"(
        local net = ZebFramework
        client = net.AsynchronousClient.New()
        got = {}
        client:SetOnSocketCallFunc(function(id, result)
            if id == 1 then error("boom") end
            got[#got + 1] = id .. "=" .. tostring(result)
        end)
        assert(client:StartConnection("127.0.0.1", )" +
        std::to_string(server.port()) + R"())
    )");
    // The state is polled through Tick, and only a connected client gets the requests below.
    ASSERT_TRUE(RunUntil("client:Tick()", "client.SocketState == ZebFramework.ESocketState.GOSS_Connected"));
    Run(R"(
        local RPCRequest = ZebFramework.RPCRequest
        client:CallMethod(RPCRequest.New(1, "ClientRPC.Echo", nil))
        client:CallMethod(RPCRequest.New(2, "ClientRPC.Echo", "\"x\""))
        assert(client.MySocket.Connected)
    )");
    // The callback raises for id 1 before it appends anything, so one entry means that the second
    // reply was delivered in spite of the error.
    ASSERT_TRUE(RunUntil("client:Tick()", "#got == 1"));
    Run(R"(assert(got[1] == "2=[\"x\"]", got[1]))");
    // The client's own log line carries the message and the undelivered result, here the empty
    // array echoed for nil params.
    EXPECT_EQ(console.Count("boom,result:[]", engine::LogType::Error), 1u);
    Run("client:HandleCloseConnection() assert(client.MySocket == nil)");
    // The callback's error is an uncaught script error, reported once with its traceback.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
}

TEST_F(NetBindingsTest, RequestsStateAndClassWideValues) {
    // Compressed first and Base64-encoded second, the order that ReadGzip undoes. The Base64
    // alphabet has no quotes or backslashes, so the text can stand in a Lua string literal as it
    // is.
    std::string wire = ZebFramework::Base64::Encode(ZebFramework::GzipCompress("{\"a\":1}"));
    Run("wire = '" + wire + "'");
    // Pins what scripts rely on: nil params read back as an empty string, the enum numbers stay
    // fixed, and Tick tolerates a state set by hand without a socket. The header length is
    // assigned its present value, which proves it writable without affecting other clients. In the
    // Lua pattern, % makes the hyphen literal.
    Run(R"(
        local net = ZebFramework
        local r = net.RPCRequest.New(7, "ClientRPC.Login", nil)
        assert(r.Id == 7 and r.Method == "ClientRPC.Login" and r.JsonParams == "")
        r.JsonParams = '{"Account":"a"}'
        r.Id = 8
        assert(r.JsonParams == '{"Account":"a"}' and r.Id == 8)
        assert(net.ESocketState.GOSS_Closed == 3 and net.ESocketState.GOSS_RequstConnect == 4)
        assert(net.AsynchronousClient.responseHeaderLen == 8)
        net.AsynchronousClient.responseHeaderLen = 8
        local c = net.AsynchronousClient.New()
        assert(c.SocketState == net.ESocketState.GOSS_None and c.MySocket == nil and not c:IsClosed())
        c.SocketState = net.ESocketState.GOSS_RequstConnect
        c:Tick()
        assert(net.AsynchronousClient.ReadGzip(wire, "UTF-8") == '{"a":1}')
        local ok, err = pcall(net.AsynchronousClient.ReadGzip, "!!!!", "UTF-8")
        assert(not ok and tostring(err):find("Base%-64"), tostring(err))
    )");
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetBindingsTest, ScriptsQueueAndWithdrawReplies) {
    // Replies 5, 6 and 7 are queued; removing an equal copy withdraws 5, and removing the unknown
    // 9 changes nothing, so one tick delivers 6 and then 7 with a nil result. Setting the state to
    // connected by hand lets Tick deliver without a server.
    Run(R"(
        local net = ZebFramework
        local c = net.AsynchronousClient.New()
        got = {}
        c:SetOnSocketCallFunc(function(id, result) got[#got + 1] = id .. "=" .. tostring(result) end)
        local function reply(id, result)
            local m = net.ResponseMsg.New()
            m.id, m.result = id, result
            return m
        end
        c:AddResponseMsg(reply("5", "five"))
        c:AddResponseMsg(reply("6", "six"))
        c:AddResponseMsg(reply("7", nil))
        c:RemoveResponseMsg(reply("5", "five"))  -- equal, not the same object
        c:RemoveResponseMsg(reply("9", "none"))  -- not queued: nothing
        c.SocketState = net.ESocketState.GOSS_Connected
        c:Tick()
        assert(#got == 2 and got[1] == "6=six" and got[2] == "7=nil", table.concat(got, ","))
    )");
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetBindingsTest, SocketClientNeedsTheManager) {
    // Clears whatever an earlier test left in the world, so that the constructor really finds no
    // manager and raises.
    engine::World::Instance().Reset();
    EXPECT_THROW(Run("ZebFramework.SocketClient.New()"), engine::lua::ScriptError);
    engine::GameObject::Create("GameManager");
    AppFacade::Instance().AddManager<ScriptKit::NetworkManager>(ScriptKit::ManagerName::Network);
    // The new client registers itself with the manager as its socket. Sending succeeds even before
    // any connection is made, but after CloseSocket the inner client is gone: SendMessage then
    // returns false, while setting a callback raises an error that points to RebuildSocket.
    Run(R"(
        local s = ZebFramework.SocketClient.New()
        assert(s.networkMgr.socket == s and s.client ~= nil)
        assert(s:SendMessage(ZebFramework.RPCRequest.New(1, "ClientRPC.Echo", "")))
        s:CloseSocket()
        assert(s.client == nil and not s:SendMessage(ZebFramework.RPCRequest.New(1, "ClientRPC.Echo", "")))
        local ok, err = pcall(s.SetOnSocketCallFunc, s, function() end)
        assert(not ok and tostring(err):find("RebuildSocket"), tostring(err))
    )");
    // The world outlives this test, so the manager must not stay behind for the next one.
    engine::World::Instance().Reset();
}

}  // namespace

namespace {

TEST_F(NetBindingsTest, ScriptsSwitchTheSimulatedNetworkAndABadSpecIsAScriptError) {
    // GetNet returns the normalised spec, so the spaces given to SetNet are gone. A loss without
    // its percent sign is refused. pcall takes the method as a plain function, so client is passed
    // as self, and the final true makes find search for plain text.
    Run(R"(
        client = ZebFramework.AsynchronousClient.New()
        assert(client:GetNet() == "")
        client:SetNet("latency = 80ms, loss=3%")
        assert(client:GetNet() == "latency=80ms,loss=3%", client:GetNet())
        client:SetNet("off")
        assert(client:GetNet() == "")
        local ok, why = pcall(client.SetNet, client, "loss=3")
        assert(not ok and tostring(why):find("give a percentage", 1, true), tostring(why))
    )");
    // GoogleTest evaluates the streamed part only on failure, so front() is never called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
