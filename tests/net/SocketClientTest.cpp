// SocketClient and NetworkManager: registration, forwarding, rebuilding
// with the stored script functions, and the per-frame order of the clients.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "net/FrameClient.h"
#include "net/NetworkManager.h"
#include "net/SocketClient.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "support/ConsoleCapture.h"

namespace {

using ScriptKit::NetworkManager;
using ZebFramework::ESocketState;
using ZebFramework::RPCRequest;
using ZebFramework::SocketClient;
using zebtest::Reply;

// Gives each test an emptied world with its own NetworkManager, while the server is shared between
// tests.
class SocketClientTest : public zebtest::SharedServerTest {
  protected:
    void SetUp() override {
        engine::World::Instance().Reset();
        engine::GameObject::Create("GameManager");
        AppFacade::Instance().AddManager<NetworkManager>(ScriptKit::ManagerName::Network);
        manager = AppFacade::Instance().GetManager<NetworkManager>(ScriptKit::ManagerName::Network);
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a null manager.
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        // The manager is null after a failed SetUp and in NoManagerNoClient, which removes it.
        if (manager) manager->socket.reset();
        engine::World::Instance().Reset();
    }

    // Script functions that record into `log`, tagged.
    ZebFramework::ReplyCallback Recorder(const std::string& tag) {
        // The callback keeps a pointer to the fixture, so it must not run after the test has
        // ended. Id 2 with result "[]" and tag "second" is logged as "second:2:[]"; a reply
        // without a result ends in "nil".
        return ZebFramework::ReplyCallback(
            [this, tag](std::uint32_t id, const std::optional<std::string>& r) {
                log.push_back(tag + ":" + std::to_string(id) + ":" + r.value_or("nil"));
            });
    }
    // Runs the manager's frame step until the condition holds.
    template <class Condition>
    bool FramesUntil(Condition&& condition) {
        // Every poll is one frame, and the condition is looked at after that frame's update.
        return zeb::test::Await([&] {
            manager->Update();
            return condition();
        });
    }
    // CloseSocket empties the client pointer, so it is tested before the state is read.
    bool Connected(SocketClient& s) {
        return s.client && s.client->SocketState() == ESocketState::GOSS_Connected;
    }

    NetworkManager* manager = nullptr;
    std::vector<std::string> log;
    zeb::test::ConsoleCapture console;
};

TEST_F(SocketClientTest, TheNewestClientIsTheOneTicked) {
    auto first = SocketClient::New();
    first->SetOnSocketCallFunc(Recorder("first"));
    ASSERT_TRUE(first->SendConnect("127.0.0.1", port()));
    auto second = SocketClient::New();
    second->SetOnSocketCallFunc(Recorder("second"));
    ASSERT_TRUE(second->SendConnect("127.0.0.1", port()));
    // New already registers the client with the manager, so the second takes the slot from the
    // first. The first still keeps its own link to the manager.
    EXPECT_EQ(manager->socket, second);
    EXPECT_EQ(first->networkMgr.get(), manager);

    // Waits without running frames, so no reply function is called before the check below.
    ASSERT_TRUE(zeb::test::Await([&] { return Connected(*first) && Connected(*second); }));
    first->SendMessage(RPCRequest(1, "ClientRPC.Echo", ""));
    second->SendMessage(RPCRequest(2, "ClientRPC.Echo", ""));
    // The first client's reply must already be queued here. Otherwise its absence from the log
    // could mean that it was merely late, not that the manager leaves this client alone.
    ASSERT_TRUE(zeb::test::Await([&] { return first->client->ReceivedResponseCount() == 1; }));
    ASSERT_TRUE(FramesUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"second:2:[]"}));
    first->Update();  // its replies wait for a script to tick it
    EXPECT_EQ(log.back(), "first:1:[]");
    first->CloseSocket();
    second->CloseSocket();
}

TEST_F(SocketClientTest, RebuildingReconnectsWithTheStoredFunctions) {
    auto s = SocketClient::New();
    s->SetOnSocketCallFunc(Recorder("old"));
    int losses = 0;
    s->SetSocketUnaskedCloseCallFunc(ZebFramework::CloseCallback([&] { ++losses; }));
    ASSERT_TRUE(s->SendConnect("127.0.0.1", port()));
    ASSERT_TRUE(FramesUntil([&] { return Connected(*s); }));

    s->CloseSocket();
    EXPECT_FALSE(s->client);
    // Without a client, SendMessage reports failure by its return value, whereas SendConnect
    // throws.
    EXPECT_FALSE(s->SendMessage(RPCRequest(1, "ClientRPC.Echo", "")));
    EXPECT_THROW(s->SendConnect("127.0.0.1", port()), std::runtime_error);
    s->CloseSocket();
    // The second CloseSocket finds no client and logs the failure; only the first one logs a real
    // close.
    EXPECT_EQ(console.Count("[cs]CloseSocket Fail"), 1u);
    EXPECT_EQ(console.Count("[cs]AsyncSocketClient closed"), 1u);
    // Set without a client: stored for the rebuild, and the call fails.
    EXPECT_THROW(s->SetOnSocketCallFunc(Recorder("new")), std::runtime_error);

    ASSERT_TRUE(s->RebuildSocket("127.0.0.1", port()));
    ASSERT_TRUE(FramesUntil([&] { return Connected(*s); }));
    // The server ends this connection itself. The loss function was set once, before the first
    // connect, so a count of 1 shows that the rebuilt client received the stored function.
    s->SendMessage(RPCRequest(2, "Test.Drop", ""));
    ASSERT_TRUE(FramesUntil([&] { return losses == 1; }));
    s->CloseSocket();
    s->RebuildSocket("127.0.0.1", port());
    ASSERT_TRUE(FramesUntil([&] { return Connected(*s); }));
    s->SendMessage(RPCRequest(3, "ClientRPC.Echo", ""));
    ASSERT_TRUE(FramesUntil([&] { return !log.empty(); }));
    // Only "new" appears, the function set while there was no client, and it has survived two
    // rebuilds.
    EXPECT_EQ(log, (std::vector<std::string>{"new:3:[]"}));
    // The closes the test asked for are not counted as losses.
    EXPECT_EQ(losses, 1);
    s->OnDestroy();
    EXPECT_FALSE(s->client);
    // The shorter text is also the start of the longer one, so the subtraction leaves only the
    // messages without "when".
    EXPECT_EQ(console.Count("设置Socket关闭") - console.Count("设置Socket关闭 when"), 1u);
}

TEST_F(SocketClientTest, PushesComeThroughTheReplyFunction) {
    auto s = SocketClient::New();
    s->SetOnSocketCallFunc(Recorder("reply"));
    s->RegPushCallback("{}", Recorder("push"));
    ASSERT_TRUE(s->SendConnect("127.0.0.1", port()));
    ASSERT_TRUE(FramesUntil([&] { return Connected(*s); }));
    s->SendMessage(RPCRequest(4, "Test.Push", R"({"count":2,"id":99,"result":"p"})"));
    ASSERT_TRUE(FramesUntil([&] { return log.size() == 3; }));
    // With count 2 the server sends two pushes under id 99 and then answers request 4, which makes
    // three entries. No entry is tagged "push", so the function given to RegPushCallback was not
    // called.
    EXPECT_EQ(log, (std::vector<std::string>{"reply:99:p", "reply:99:p", "reply:4:pushed 2"}));
    s->CloseSocket();
}

TEST_F(SocketClientTest, TheManagerTicksTcpThenKcp) {
    struct FakeKcp : ZebFramework::FrameClient {
        std::vector<std::string>* log;
        void Update() override { log->push_back("kcp"); }
    };
    auto kcp = std::make_shared<FakeKcp>();
    // Both clients write to the same log, which makes their order within a frame visible.
    kcp->log = &log;
    auto s = SocketClient::New();
    s->SetOnSocketCallFunc(Recorder("tcp"));
    manager->SetKCPClient(kcp);
    // The state and the reply are set by hand, so this test needs no connection. One manager
    // update has to deliver the queued reply.
    s->client->SetSocketState(ESocketState::GOSS_Connected);
    s->client->AddResponseMsg({"1", std::nullopt, "x"});
    manager->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"tcp:1:x", "kcp"}));
    // With both slots empty an update must do nothing, so the log stays at two entries.
    manager->SetKCPClient(nullptr);
    manager->SetSocketClient(nullptr);
    manager->Update();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SocketClientTest, NoManagerNoClient) {
    AppFacade::Instance().RemoveManager(ScriptKit::ManagerName::Network);
    // The removed manager must not be touched again, and TearDown skips a null pointer.
    manager = nullptr;
    EXPECT_THROW(SocketClient::New(), std::runtime_error);
}

}  // namespace
