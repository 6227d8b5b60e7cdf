// The KCP client as scripts see it, in a real Lua state, against zeb-server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KcpClientFixture.h"
#include "net/bind_kcp.h"
#include "net/bind_net.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"

namespace {

// Adds a Lua state to the client bench, with the net and KCP bindings loaded and uncaught script
// errors collected in errors.
class KcpBindingsTest : public zebtest::KcpClientTest {
  protected:
    void SetUp() override {
        KcpClientTest::SetUp();
        client.reset();  // the script makes its own
        state.SetErrorReporter(
            [this](const std::string& m, const std::string& trace) { errors.push_back(m + "\n" + trace); });
        ZebFramework::BindNet(state.binder());
        ZebFramework::BindKcp(state.binder());
    }
    void TearDown() override {
        // The script's client is closed while the Lua state is still alive; the state goes next,
        // and the base then stops the relay and resets the world.
        Run("if client then client:Close() end client = nil");
        state.Close();
        KcpClientTest::TearDown();
    }
    void Run(const std::string& code) { state.DoString(code, "=test"); }
    bool True(const std::string& expression) {
        // Wraps the expression in a global function that is redefined on each call. If the call
        // yields no value the answer is false, so a polling loop simply tries again.
        Run("function Check() return " + expression + " end");
        return state.Call<bool>("Check").value_or(false);
    }

    engine::lua::LuaState state;
    std::vector<std::string> errors;
};

TEST_F(KcpBindingsTest, AScriptConnectsSendsAndReceivesThroughTheManager) {
    asio::ip::udp::endpoint target(asio::ip::make_address("127.0.0.1"), server->port());
    relay = std::make_unique<zebtest::LossyRelay>(target);
    relay->Start();
    // The script below is fixed text, so the relay's port reaches it as a global.
    Run("port = " + std::to_string(relay->Port()));
    Run(R"(
        local net = ZebFramework
        client = net.KCPClient.New(4242)
        assert(client.conv == 4242)
        assert(client.networkMgr.kcpClient == client)
        assert(net.KCPClient.responseHeaderLen == 8)
        got = {}
        client:SetOnSocketCallFunc(function(id, result)
            if id == 1 then error("boom") end
            got[#got + 1] = id .. "=" .. tostring(result)
        end)
        client:SendMessage(net.RPCRequest.New(9, "ClientRPC.Echo", nil))  -- not connected: nothing
        local ok, err = pcall(client.Connect, client, "127.0.0.1", 70000)
        assert(not ok and tostring(err):find("out of range"), tostring(err))
        client:Connect("localhost", port)
        client:SendMessage(net.RPCRequest.New(1, "ClientRPC.Echo", nil))
        client:SendMessage(net.RPCRequest.New(2, "ClientRPC.Echo", '"x"'))
    )");
    // One entry is expected from two replies: the callback raises on id 1 before it can append,
    // and the reply to id 2 must still be delivered.
    ASSERT_TRUE(FramesUntil([&] { return True("#got == 1"); }));
    EXPECT_TRUE(True(R"(got[1] == '2=["x"]')"));
    EXPECT_EQ(console.Count("[kcp]response error:", engine::LogType::Error), 1u);
    // An echo without parameters answers "[]", which is the result logged with the callback's
    // error.
    EXPECT_EQ(console.Count("boom,result:[]", engine::LogType::Error), 1u);
    EXPECT_TRUE(
        True("ZebFramework.KCPClient.ReadGzip('H4sIAAAAAAAAA8tIzcnJBwCGphA2BQAAAA==', 'UTF-8') == 'hello'"));

    // The first Close succeeds and the second logs the one failure counted below. Passing nil then
    // clears the manager's reference.
    Run("client:Close() client:Close() client.networkMgr:SetKCPClient(nil)");
    EXPECT_EQ(console.Count("[kcp]CloseSocket Fail"), 1u);
    EXPECT_EQ(manager->kcpClient, nullptr);
    // The callback's error is an uncaught script error, reported once with its traceback.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
}

}  // namespace
