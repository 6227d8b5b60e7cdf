// KCPClient against zeb-server through the lossy relay: delivery under
// loss and in order, the life cycle (send before connect and after close,
// close twice, reconnect), connect errors, the UDP link's receive loop
// outliving a refused port, and clients sharing the process's I/O threads.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KcpClientFixture.h"
#include "net/KcpUdpLink.h"
#include "support/ProcessThreads.h"

namespace {

using ZebFramework::KCPClient;
using ZebFramework::RPCRequest;
using zebtest::KcpClientTest;
using zebtest::KcpReply;
using Direction = zebtest::LossyRelay::Direction;

TEST_F(KcpClientTest, EveryRequestIsAnsweredInOrderWithThirtyPercentLoss) {
    ConnectThroughRelay({.drop = 0.3});
    std::vector<KcpReply> expected = SendEchoes(40);
    ASSERT_TRUE(FramesUntilReplies(expected.size()));
    EXPECT_EQ(replies, expected);  // once each, in order: nothing lost, nothing doubled
    EXPECT_GT(relay->Stats(Direction::kToTarget).dropped, 0u);
    EXPECT_GT(relay->Stats(Direction::kToClient).dropped, 0u);
    EXPECT_EQ(client->Traffic().messagesSent, 40u);
    EXPECT_EQ(client->Traffic().messagesReceived, 40u);
}

// A round trip waits for no tick: the request leaves inside SendMessage and
// the reply's ack leaves inside the receive that brings it. With tickOnly
// both wait for the ticks, and the exchange still works.
TEST_F(KcpClientTest, RequestsAndAcksLeaveAtOnceUnlessTickOnly) {
    ConnectThroughRelay();
    Send(1, "ClientRPC.Echo", "\"warm\"");
    ASSERT_TRUE(FramesUntilReplies(1));
    for (std::uint32_t id = 2; id <= 6; ++id) {
        const std::uint64_t before = client->DatagramsOut();
        Send(id, "ClientRPC.Echo", "\"now\"");
        EXPECT_GE(client->DatagramsOut(), before + 1) << "the request waited for a tick";
        ASSERT_TRUE(AwaitWaiting(1));
        // The reply is counted under the lock its ack was written in.
        EXPECT_GE(client->DatagramsOut(), before + 2) << "the ack waited for a tick";
        manager->Update();
    }
    KCPClient::tickOnly = true;
    Send(7, "ClientRPC.Echo", "\"ticks\"");
    const bool answered = FramesUntilReplies(7);
    KCPClient::tickOnly = false;
    ASSERT_TRUE(answered);
    EXPECT_EQ(replies.back(), KcpReply(7, R"(["ticks"])"));
}

// An idle session arms no timer: a 10 ms tick per client would be 100,000
// wakeups a second for 1,000 bots. A send wakes the loop, so a request lost
// after the sleep is still resent (it is dropped here until the relay
// has seen three copies) and answered; then the loop sleeps again.
TEST_F(KcpClientTest, AnIdleSessionSleepsAndASendWakesItsResendTimer) {
    ConnectThroughRelay();
    Send(1, "ClientRPC.Echo", "\"warm\"");
    ASSERT_TRUE(FramesUntilReplies(1));
    ASSERT_TRUE(zeb::test::Await([&] { return client->TimerAsleep(); }));
    const std::uint64_t passes = client->TimerPasses();
    // Nothing to await here: five ticks' worth of time in which nothing may run.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client->TimerPasses(), passes) << "an idle session woke";

    relay->SetImpairment(Direction::kToTarget, {.drop = 1.0});
    const std::uint64_t dropped = relay->Stats(Direction::kToTarget).dropped;
    Send(2, "ClientRPC.Echo", "\"late\"");
    ASSERT_TRUE(zeb::test::Await([&] { return relay->Stats(Direction::kToTarget).dropped >= dropped + 3; }))
        << "the request was not resent";
    relay->SetImpairment(Direction::kToTarget, {});
    ASSERT_TRUE(FramesUntilReplies(2));
    EXPECT_EQ(replies.back(), KcpReply(2, R"(["late"])"));
    EXPECT_TRUE(zeb::test::Await([&] { return client->TimerAsleep(); }));
}

// Draining a full receive queue opens the window again: the client tells
// the server at once rather than leaving it to its window probe (7 s on).
// 127 pushes and the reply fill the window exactly, so nothing waits beyond
// it and the server stays silent until that probe.
TEST_F(KcpClientTest, ASleepingSessionReportsTheWindowItOpens) {
    ConnectThroughRelay();
    Send(1, "Test.Push", R"({"count":127,"id":99,"result":"p"})");
    ASSERT_TRUE(AwaitWaiting(128));
    ASSERT_TRUE(zeb::test::Await([&] { return client->TimerAsleep(); }));
    const std::uint64_t heard = relay->Stats(Direction::kToClient).received;
    const std::uint64_t out = client->DatagramsOut();
    manager->Update();
    ASSERT_TRUE(zeb::test::Await([&] { return client->DatagramsOut() > out; }));
    EXPECT_EQ(relay->Stats(Direction::kToClient).received, heard)
        << "the client waited for the server's probe";
    EXPECT_EQ(replies.size(), 128u);
    EXPECT_EQ(replies.back(), KcpReply(1, "pushed 127"));
}

// tickOnly keeps the old timing: the loop ticks every interval, idle or not.
TEST_F(KcpClientTest, TickOnlyTicksWhileIdle) {
    struct TickOnlyGuard {
        bool saved = KCPClient::tickOnly.exchange(true);
        ~TickOnlyGuard() { KCPClient::tickOnly = saved; }
    } guard;
    ConnectThroughRelay();
    Send(1, "ClientRPC.Echo", "\"ticks\"");
    ASSERT_TRUE(FramesUntilReplies(1));
    const std::uint64_t passes = client->TimerPasses();
    ASSERT_TRUE(zeb::test::Await([&] { return client->TimerPasses() >= passes + 5; }));
    EXPECT_FALSE(client->TimerAsleep());
}

// The client's own conditioner, no relay impairment: a fifth of the
// datagrams lost both ways, some doubled and reordered, and KCP still
// answers every request once, in order.
TEST_F(KcpClientTest, EveryRequestIsAnsweredUnderTheConditionersTwentyPercentLoss) {
    client->Net().Set(ZebFramework::NetProfile::Parse("loss=20%,dup=15%,reorder=5%,jitter=5ms,seed=9"));
    ConnectThroughRelay();
    std::vector<KcpReply> expected = SendEchoes(40);
    ASSERT_TRUE(FramesUntilReplies(expected.size()));
    EXPECT_EQ(replies, expected);
    auto counters = client->Net().Counters();
    EXPECT_GT(counters.dropped, 0u);
    EXPECT_GT(counters.duplicated, 0u);
    EXPECT_EQ(client->Net().Profile().Text(), "jitter=5ms,loss=20%,dup=15%,reorder=5%,seed=9");
}

TEST_F(KcpClientTest, RepliesWaitingTogetherAreDeliveredInOneFrameInOrder) {
    ConnectThroughRelay();
    // A login first: the session's state carries from one message to the next.
    Send(1, "ClientRPC.Login", R"({"Account":"ann","Token":"t","Version":"1"})");
    Send(2, "ClientRPC.Hello", R"({"Content":"hi"})");
    Send(3, "Test.Push", R"({"count":2,"id":99,"result":"p"})");
    ASSERT_TRUE(AwaitWaiting(5));
    manager->Update();
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0].first, 1u);
    EXPECT_NE(replies[0].second->find("\"UserName\":\"ann\""), std::string::npos);
    EXPECT_EQ(replies[1], KcpReply(2, R"({"Content":"Hello ann: hi"})"));
    EXPECT_EQ(replies[2], KcpReply(99, "p"));
    EXPECT_EQ(replies[3], KcpReply(99, "p"));
    EXPECT_EQ(replies[4], KcpReply(3, "pushed 2"));
}

TEST_F(KcpClientTest, SendingWhileClosedDoesNothingAndCloseTwiceFails) {
    client->SendMessage(RPCRequest(1, "ClientRPC.Echo", "\"early\""));
    client->Update();
    client->Close();
    EXPECT_EQ(console.Count("[kcp]CloseSocket Fail", engine::LogType::Log), 1u);
    EXPECT_EQ(client->Traffic().messagesSent, 0u);

    ConnectThroughRelay();
    Send(2, "ClientRPC.Echo");
    ASSERT_TRUE(FramesUntilReplies(1));
    EXPECT_EQ(replies, (std::vector<KcpReply>{{2, "[]"}}));  // the early request was never queued

    client->Close();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(client->LocalPort(), 0);
    EXPECT_EQ(console.Count("[kcp]CloseSocket"), 2u);  // the failed one and this one
    EXPECT_EQ(console.Count("[kcp]KCPClient closed"), 1u);
    Send(3, "ClientRPC.Echo");
    client->Update();
    client->Close();
    EXPECT_EQ(console.Count("[kcp]CloseSocket Fail"), 2u);
    EXPECT_EQ(client->Traffic().messagesSent, 1u);

    // Connect again after the close: a fresh socket and session. A new relay
    // too, so the server sees a new address, as it would see the new port.
    ConnectThroughRelay();
    Send(4, "ClientRPC.Echo");
    ASSERT_TRUE(FramesUntilReplies(2));
    EXPECT_EQ(replies.back(), KcpReply(4, "[]"));
}

TEST_F(KcpClientTest, ConnectErrorsReachTheCaller) {
    EXPECT_THROW(client->Connect("127.0.0.1", 0), std::out_of_range);
    EXPECT_THROW(client->Connect("127.0.0.1", 70000), std::out_of_range);
    EXPECT_THROW(client->Connect("", 4000), std::invalid_argument);
    EXPECT_FALSE(client->IsConnected());

    // A host name resolves; a second Connect without a Close is refused and
    // leaves the first connection working.
    asio::ip::udp::endpoint target(asio::ip::make_address("127.0.0.1"), server->port());
    relay = std::make_unique<zebtest::LossyRelay>(target);
    relay->Start();
    client->Connect("localhost", relay->Port());
    EXPECT_THROW(client->Connect("localhost", relay->Port()), std::logic_error);
    Send(5, "ClientRPC.Echo");
    ASSERT_TRUE(FramesUntilReplies(1));
    EXPECT_EQ(replies[0].first, 5u);
    EXPECT_EQ(console.Count("[kcp]Connect to", engine::LogType::Error), 0u);
}

// A connect that cannot work reaches the failure function once, with the
// reason, and the log says it; Close then Connect starts afresh.
TEST_F(KcpClientTest, AFailedConnectReachesTheFailureFunctionOnce) {
    unsigned short closed = 0;
    {
        asio::io_context io;
        asio::ip::udp::socket probe(io, {asio::ip::make_address("127.0.0.1"), 0});
        closed = probe.local_endpoint().port();
    }
    // Nothing will ever answer; the setting is restored however the test ends.
    struct TimeoutGuard {
        std::int64_t saved = ZebFramework::KCPClient::connectTimeoutMs.exchange(300);
        ~TimeoutGuard() { ZebFramework::KCPClient::connectTimeoutMs = saved; }
    } timeoutGuard;
    struct Case {
        std::string host;
        unsigned short port;
        const char* reason;
    } cases[] = {
        {"nosuchhost.invalid", 4000, "cannot resolve the host"},
        {"127.0.0.1", closed, "refused"},
        {"localhost", closed, "refused"},
    };
    for (const Case& k : cases) {
        console.Clear();
        std::vector<std::string> failures;
        client->SetOnFailureCallFunc(
            ZebFramework::ExceptionCallback([&](const std::string& reason) { failures.push_back(reason); }));
        EXPECT_NO_THROW(client->Connect(k.host, k.port)) << k.host;
        Send(1, "ClientRPC.Echo");
        ASSERT_TRUE(FramesUntil([&] { return !failures.empty(); })) << k.host;
        for (int i = 0; i < 5; ++i) manager->Update();
        ASSERT_EQ(failures.size(), 1u) << k.host;
        EXPECT_NE(failures[0].find(k.reason), std::string::npos) << failures[0];
        const std::string logged = "[kcp]Connect to " + k.host + ":" + std::to_string(k.port) + " failed: ";
        EXPECT_EQ(console.Count(logged + k.reason, engine::LogType::Error), 1u) << k.host;
        EXPECT_TRUE(replies.empty());
        client->Close();
    }
}

TEST_F(KcpClientTest, ANewClientReplacesTheRegisteredOne) {
    auto second = KCPClient::New(client->conv + 1000);
    EXPECT_EQ(manager->kcpClient, second);
    EXPECT_EQ(second->networkMgr.get(), manager);
    ConnectThroughRelay();
    Send(6, "ClientRPC.Echo");
    ASSERT_TRUE(AwaitWaiting(1));
    manager->Update();  // ticks only the second client
    EXPECT_TRUE(replies.empty());
    client->Update();
    EXPECT_EQ(replies.size(), 1u);
}

// A connected UDP socket reports an ICMP "port unreachable" to the next
// receive. The loop must go on, so a server that comes up later is heard.
// Each client's socket and timers run on the shared I/O threads: more
// clients, no more threads, and every one still gets its replies.
TEST_F(KcpClientTest, ClientsAddNoThreads) {
    client->Connect("127.0.0.1", server->port());
    Send(1, "ClientRPC.Echo", "\"first\"");
    ASSERT_TRUE(FramesUntilReplies(1));
    const int before = zeb::test::ProcessThreads();
    std::vector<std::shared_ptr<KCPClient>> more;
    std::vector<int> replied(16, 0);
    for (std::size_t i = 0; i < replied.size(); ++i) {
        more.push_back(KCPClient::New(nextConv++));
        more.back()->SetOnSocketCallFunc(ZebFramework::ReplyCallback(
            [&replied, i](std::uint32_t, const std::optional<std::string>&) { ++replied[i]; }));
        more.back()->Connect("127.0.0.1", server->port());
        more.back()->SendMessage(RPCRequest(2, "ClientRPC.Echo", "\"more\""));
    }
    ASSERT_TRUE(zeb::test::Await([&] {
        for (auto& c : more) c->Update();
        return std::count(replied.begin(), replied.end(), 1) == static_cast<long>(replied.size());
    }));
    EXPECT_EQ(zeb::test::ProcessThreads(), before);
    for (auto& c : more) c->Close();
}

TEST(KcpUdpLink, TheReceiveLoopOutlivesARefusedPort) {
    asio::io_context io;
    asio::ip::udp::endpoint closed;
    {
        asio::ip::udp::socket probe(io, {asio::ip::make_address("127.0.0.1"), 0});
        closed = probe.local_endpoint();
    }
    ZebFramework::KcpUdpLink link("127.0.0.1", closed.port());
    std::atomic<int> received{0};
    link.Start([&](std::span<const std::uint8_t>) { ++received; });
    const std::uint8_t ping[] = {1, 2, 3};
    std::uint64_t sends = 0;
    ASSERT_TRUE(zeb::test::Await([&] {
        if (link.DatagramsSent() + link.SendErrors() >= sends) {  // one datagram at a time
            link.Send(ping);
            ++sends;
        }
        return link.ReceiveErrors() > 0;
    }));

    asio::ip::udp::socket server(io, closed);
    server.send_to(asio::buffer(ping), link.LocalEndpoint());
    EXPECT_TRUE(zeb::test::Await([&] { return received.load() == 1; }));
    link.Close();
    link.Close();
}

}  // namespace

namespace {

// zeb-server's --faults on KCP: lost and doubled datagrams cost nothing; a
// corrupt reply is dropped with its reason and the next ones go on.
TEST_F(KcpClientTest, ServerFaultsGiveTheDocumentedOutcome) {
    {
        zebtest::KcpServer faulty({"--faults", "drop@25%,dup@25%,stall=20ms@20%,seed=3"});
        client->Connect("127.0.0.1", faulty.port());
        for (std::uint32_t id = 1; id <= 20; ++id) Send(id, "ClientRPC.Echo", std::to_string(id));
        ASSERT_TRUE(FramesUntilReplies(20));
        for (std::uint32_t id = 1; id <= 20; ++id)
            EXPECT_EQ(replies[id - 1], KcpReply(id, "[" + std::to_string(id) + "]"));
        EXPECT_TRUE(zeb::test::Await([&] {
            std::string log = faulty.Output();
            return log.find("FAULT drop kcp 1\n") != std::string::npos &&
                   log.find("FAULT dup kcp 1\n") != std::string::npos;
        }));
        client->Close();
    }
    replies.clear();
    zebtest::KcpServer faulty({"--faults", "corrupt@50%,seed=1"});
    client->Connect("127.0.0.1", faulty.port());
    for (std::uint32_t id = 1; id <= 10; ++id) Send(id, "ClientRPC.Echo", std::to_string(id));
    ASSERT_TRUE(FramesUntil([&] { return replies.size() + console.Count("[kcp]reply dropped:") >= 10; }));
    EXPECT_GT(console.Count("[kcp]reply dropped:"), 0u);
    EXPECT_GT(replies.size(), 0u);  // the intact ones still came
    EXPECT_TRUE(client->IsConnected());
}

}  // namespace
