// The TCP client against zeb-server on 127.0.0.1 (and, where the server
// cannot misbehave in the needed way, a bare acceptor in the test).
#include <gtest/gtest.h>

#include <asio.hpp>

#include <functional>
#include <list>
#include <thread>

#include "NetTestSupport.h"
#include "core/BuildConstants.h"
#include "support/ConsoleCapture.h"

namespace {

using ZebFramework::AsynchronousClient;
using ZebFramework::ESocketState;
using zebtest::Frame;
using zebtest::ProbeClient;
using zebtest::Reply;

// Both arguments are pasted in as raw JSON, so the caller decides their type: an id of 42 is a
// number, one passed with its own quotes is a string, and a result of null stays a JSON null.
std::string ReplyJson(const std::string& id, const std::string& result) {
    return "{\"id\":" + id + ",\"error\":null,\"result\":" + result + "}";
}

// A JSON string literal holding `text` (ASCII test texts without quotes).
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Handles quotes and backslashes only, which is enough to carry one JSON text inside another's
// string: {"a":1} becomes {\"a\":1}. Control characters pass through unchanged.
std::string Escaped(const std::string& json) {
    std::string out;
    for (char c : json) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Params of Test.Raw: the given chunks, each one write.
std::string RawChunks(const std::vector<std::string>& chunks) {
    std::string list;
    for (const std::string& c : chunks) {
        if (!list.empty()) list += ',';
        // Escaping has to come before quoting, or the outer quotes would be escaped too and the
        // list would not parse.
        list += Quoted(Escaped(c));
    }
    return "{\"chunks\":[" + list + "],\"pauseMs\":30}";
}

// The body travels as a string rather than as nested JSON, so a test can have the server send one
// that is itself broken, such as an object cut off after its first member.
std::string BodyParams(const std::string& json, const std::string& header = "upper") {
    return "{\"json\":" + Quoted(Escaped(json)) + ",\"header\":" + Quoted(header) + "}";
}

// GoogleTest builds a new fixture for each test, so every test counts log lines in a capture of
// its own.
class AsynchronousClientTest : public zebtest::SharedServerTest {
  protected:
    zeb::test::ConsoleCapture console;
};

TEST_F(AsynchronousClientTest, GameMethodsAndARequestWithoutParams) {
    ProbeClient c;
    c.Connect(port());
    EXPECT_TRUE(c->MySocket()->Connected);
    c.Send(1, "ClientRPC.Echo");
    // These params carry no brackets of their own, yet the echo comes back as an array; the
    // request above, without params, gets an empty one.
    c.Send(2, "ClientRPC.Echo", "1,\"two\"");
    c.Send(3, "ClientRPC.Login", R"({"Account":"ann","Token":"t","Version":"1"})");
    c.Send(4, "ClientRPC.Hello", R"({"Content":"hi"})");
    ASSERT_TRUE(c.TickUntilReplies(4));
    EXPECT_EQ(c.replies[0], Reply(1, "[]"));
    EXPECT_EQ(c.replies[1], Reply(2, "[1,\"two\"]"));
    EXPECT_EQ(c.replies[2].first, 3u);
    // Only the user name is looked for, so other members of the login reply may change without
    // breaking the test.
    EXPECT_NE(c.replies[2].second.value_or("").find("\"UserName\":\"ann\""), std::string::npos);
    // The greeting contains the account from request 3, so the login must be handled before this
    // request and on the same connection.
    EXPECT_EQ(c.replies[3], Reply(4, R"({"Content":"Hello ann: hi"})"));
    EXPECT_EQ(console.Count("连接成功"), 1u);
    c->HandleCloseConnection();
    EXPECT_FALSE(c->MySocket());
}

TEST_F(AsynchronousClientTest, FramesOfOneReadAreDeliveredInOrderAtTheNextTick) {
    ProbeClient c;
    c.Connect(port());
    c.Send(5, "Test.Batch", R"({"results":["a","b",null]})");
    // Waiting without ticking lets all three frames queue up first. TickUntilReplies could spread
    // them over several ticks and would not show that a single Tick empties the queue.
    ASSERT_TRUE(zeb::test::Await([&] { return c->ReceivedResponseCount() == 3; }));
    c->Tick();
    // A JSON null result arrives as an empty optional, distinct from any string.
    EXPECT_EQ(c.replies, (std::vector<Reply>{{5, "a"}, {5, "b"}, {5, std::nullopt}}));
    EXPECT_EQ(c->ReceivedResponseCount(), 0u);
}

TEST_F(AsynchronousClientTest, FramesSplitAcrossReadsAreDeliveredOnce) {
    ProbeClient c;
    c.Connect(port());
    c.Send(1, "Test.Split", R"({"result":"middle"})");
    // The header is eight characters long, so a cut at 4 leaves half of it for the next read. In
    // the request below, 8 cuts exactly between header and body, 9 one character into the body and
    // 20 further on.
    c.Send(2, "Test.Split", R"({"result":"in the header","at":[4]})");
    c.Send(3, "Test.Split", R"({"result":"after the header","at":[8,9,20]})");
    // An all-zero header announces an empty body. It must yield no reply and leave the client
    // aligned on the real frame that follows in the next write.
    c.Send(4, "Test.Raw", RawChunks({"00000000", Frame(ReplyJson("4", Quoted("after a zero header")))}));
    ASSERT_TRUE(c.TickUntilReplies(4));
    EXPECT_EQ(c.replies,
              (std::vector<Reply>{
                  {1, "middle"}, {2, "in the header"}, {3, "after the header"}, {4, "after a zero header"}}));
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_Connected);
}

TEST_F(AsynchronousClientTest, HeadersInEitherCaseAndWithPrefix) {
    ProbeClient c;
    c.Connect(port());
    c.Send(1, "Test.Body", BodyParams(ReplyJson("1", Quoted("upper")), "upper"));
    c.Send(2, "Test.Body", BodyParams(ReplyJson("2", Quoted("lower")), "lower"));
    c.Send(3, "Test.Body", BodyParams(ReplyJson("3", Quoted("prefixed")), "0x"));
    ASSERT_TRUE(c.TickUntilReplies(3));
    EXPECT_EQ(c.replies, (std::vector<Reply>{{1, "upper"}, {2, "lower"}, {3, "prefixed"}}));
}

TEST_F(AsynchronousClientTest, NullBodiesAreDroppedQuietlyAndIdsArriveUnsigned) {
    ProbeClient c;
    c.Connect(port());
    c.Send(1, "Test.Body", BodyParams("null"));
    c.Send(2, "Test.Body", BodyParams(ReplyJson("42", Quoted("a"))));
    // The id -1 keeps its 32 bits and is read as unsigned, which gives 4294967295.
    c.Send(3, "Test.Body", BodyParams(ReplyJson("\"-1\"", Quoted("b"))));
    c.Send(4, "Test.Body", BodyParams(ReplyJson("\"abc\"", Quoted("c"))));
    c.Send(5, "Test.Body", BodyParams(ReplyJson("7", "null")));
    // Five requests go out but three replies are due: the null body vanishes without a log line,
    // and the id abc is logged and dropped. A null result, as in request 5, still counts as a
    // reply.
    ASSERT_TRUE(c.TickUntilReplies(3));
    EXPECT_EQ(c.replies, (std::vector<Reply>{{42, "a"}, {4294967295u, "b"}, {7, std::nullopt}}));
    EXPECT_EQ(console.Count("response id is not a 32-bit integer:abc,result:c", engine::LogType::Error), 1u);
    EXPECT_EQ(console.Count("", engine::LogType::Error), 1u);
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_Connected);
}

TEST_F(AsynchronousClientTest, AFailingReplyFunctionIsLoggedAndDeliveryGoesOn) {
    ProbeClient c;
    // Makes the probe's reply function fail for id 1. The reply is recorded all the same, which is
    // why it appears in the list checked below.
    c.failOn = {1};
    c.Connect(port());
    // Both frames go out in one write under request 9. The ids seen by the reply function are
    // those inside the frames, so 9 never shows up.
    c.Send(9, "Test.Raw",
           RawChunks({Frame(ReplyJson("1", Quoted("bad"))) + Frame(ReplyJson("2", Quoted("good")))}));
    ASSERT_TRUE(c.TickUntilReplies(2));
    EXPECT_EQ(c.replies, (std::vector<Reply>{{1, "bad"}, {2, "good"}}));
    EXPECT_EQ(console.Count("response error:script failed on 1,result:bad", engine::LogType::Error), 1u);
    EXPECT_EQ(c->ReceivedResponseCount(), 0u);
}

TEST_F(AsynchronousClientTest, BadFramesAndLostConnectionsAreReportedOnce) {
    // Each row names a server method that breaks the stream in one way and a piece of the error
    // line expected for it.
    struct Case {
        const char* method;
        std::string params;
        const char* logged;
    } cases[] = {
        {"Test.BadHeader", "", "bad frame header"},
        {"Test.BadBase64", "", "bad Base64"},
        {"Test.BadGzip", "", "gzip"},
        {"Test.Body", BodyParams("{\"id\":1,"), "bad JSON"},
        {"Test.Drop", "", "设置Socket关闭 when socket not connected"},
        // Refused on the header: the client never buffers what it announces.
        {"Test.Raw", RawChunks({"7fffffff" + std::string(64, 'A')}), "exceeds the limit of 16777216"},
        // A few kilobytes on the wire, 2 MiB inflated, past the 1 MiB set below.
        {"Test.Raw", RawChunks({Frame(ReplyJson("1", Quoted(std::string(2 << 20, 'a'))))}),
         "inflates to more than 1048576 bytes"},
        {"Test.Body",
         BodyParams("{\"id\":1,\"result\":" + std::string(600, '[') + std::string(600, ']') + "}"),
         "nests deeper than 512"},
    };
    const std::int64_t inflatedBefore = AsynchronousClient::maxInflatedSize;
    // The limit is shared by all clients, so the old value is saved first and put back by a
    // destructor, which also runs when a failed ASSERT leaves the test early. 1 << 20 is the
    // 1048576 named in the expected message.
    AsynchronousClient::maxInflatedSize = 1 << 20;
    struct Restore {
        std::int64_t value;
        ~Restore() { AsynchronousClient::maxInflatedSize = value; }
    } restore{inflatedBefore};
    for (const Case& k : cases) {
        // The capture spans the whole loop, so lines of the previous case would otherwise spoil
        // the counts of one.
        console.Clear();
        ProbeClient c;
        c.Connect(port());
        c.Send(1, k.method, k.params);
        // The close function is called from Tick, so the loop has to keep ticking for the loss to
        // be noticed at all.
        ASSERT_TRUE(c.TickUntil([&] { return c.closeCalls > 0; })) << k.method;
        EXPECT_EQ(c->SocketState(), ESocketState::GOSS_None) << k.method;
        EXPECT_EQ(console.Count(k.logged, engine::LogType::Error), 1u) << k.method;
        EXPECT_EQ(console.Count("Tick中检测到socketstate关闭"), 1u) << k.method;
        // By now the state is back to GOSS_None, so a further tick must not report the same loss
        // again.
        c->Tick();
        EXPECT_EQ(c.closeCalls, 1) << k.method;
        EXPECT_TRUE(c.replies.empty()) << k.method;
    }
}

TEST_F(AsynchronousClientTest, RefusedConnectReportsUntilTheCloseFunctionSucceeds) {
    ProbeClient c;
    // The close function fails on its first two calls. A failure leaves the state at GOSS_Closed,
    // so each following tick calls it again; the third call succeeds and resets the state, and the
    // fourth tick calls nothing, which leaves closeCalls at 3.
    c.closeFailures = 2;
    ASSERT_TRUE(c->StartConnection("127.0.0.1", zebtest::ClosedPort()));
    ESocketState first = c->SocketState();
    // The refusal may arrive before or after this read, so both states are valid here.
    EXPECT_TRUE(first == ESocketState::GOSS_Connecting || first == ESocketState::GOSS_Closed);
    ASSERT_TRUE(c.TickUntil([&] { return c.closeCalls == 1; }));
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_Closed);
    c->Tick();
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_Closed);
    c->Tick();
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_None);
    c->Tick();
    EXPECT_EQ(c.closeCalls, 3);
    EXPECT_EQ(console.Count("close function failed", engine::LogType::Error), 2u);
    // The loss itself is logged once, although the close function had to be called three times.
    EXPECT_EQ(console.Count("not connected"), 1u);
}

TEST_F(AsynchronousClientTest, ARequestedCloseDropsEverythingAndIsNoLoss) {
    ProbeClient c;
    c.Connect(port());
    c.Send(1, "Test.Push", R"({"count":3})");
    // Waits for the arrival without ticking, so at least one reply is still undelivered when the
    // connection is closed.
    ASSERT_TRUE(zeb::test::Await([&] { return c->ReceivedResponseCount() >= 1; }));
    c.Send(2, "ClientRPC.Echo");
    c->HandleCloseConnection();
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_None);
    EXPECT_TRUE(c->IsClosed());
    EXPECT_EQ(c->PendingRequestCount(), 0u);
    EXPECT_EQ(c->ReceivedResponseCount(), 0u);
    // Ticks after a requested close must call neither the reply function nor the close function.
    for (int i = 0; i < 3; ++i) c->Tick();
    EXPECT_EQ(c.closeCalls, 0);
    EXPECT_TRUE(c.replies.empty());
    for (const char* line : {"[cs]CloseConnection 1.0", "[cs]try this.socket.Close();", "[cs]socket closed"})
        EXPECT_EQ(console.Count(line), 1u) << line;
}

TEST_F(AsynchronousClientTest, ClosingWithoutASocketOnlySaysSo) {
    AsynchronousClient client;
    client.HandleCloseConnection();
    EXPECT_EQ(console.Count("HandleCloseConnection fail 1.0", engine::LogType::Error), 1u);
    // The shorter text is also part of the error line above; the log type keeps the two counts
    // apart.
    EXPECT_EQ(console.Count("HandleCloseConnection fail", engine::LogType::Log), 1u);
    EXPECT_EQ(client.SocketState(), ESocketState::GOSS_None);
    // A client that never had a connection does not count as closed, unlike one whose connection
    // was closed on request.
    EXPECT_FALSE(client.IsClosed());
}

// A host name is looked up, and requests queued while the connect is under
// way leave once it is made.
TEST_F(AsynchronousClientTest, AHostNameConnectsAndEarlyRequestsWait) {
    ProbeClient c;
    ASSERT_TRUE(c->StartConnection("localhost", port()));
    c.Send(1, "ClientRPC.Echo");
    ASSERT_TRUE(c.TickUntilReplies(1));
    EXPECT_EQ(c.replies[0], Reply(1, "[]"));
    // The endpoint shows the address the name resolved to, not the name itself.
    EXPECT_EQ(c->MySocket()->RemoteEndPoint, "127.0.0.1:" + std::to_string(port()));
    EXPECT_EQ(c.closeCalls, 0);
    c->HandleCloseConnection();
}

// Whatever stops a connect, the script hears of it once, as a loss, and the
// log says why; requests queued meanwhile are not sent.
TEST_F(AsynchronousClientTest, EveryFailedConnectReachesTheLossFunctionOnce) {
    const unsigned short closed = zebtest::ClosedPort();
    // started is what StartConnection returns: false for arguments it rejects at once, true where
    // the failure comes later. Either way the loss must arrive through Tick. The port is an int so
    // that 70000 reaches the range check instead of wrapping to 4464.
    struct Case {
        std::string host;
        int port;
        bool started;
        const char* reason;
    } cases[] = {
        {"127.0.0.1", closed, true, "refused"},
        {"localhost", closed, true, "refused"},
        {"nosuchhost.invalid", 4000, true, "cannot resolve the host"},
        {"127.0.0.1", 70000, false, "port 70000 is out of range"},
        {"", 4000, false, "no host given"},
    };
    for (const Case& k : cases) {
        console.Clear();
        ProbeClient c;
        EXPECT_EQ(c->StartConnection(k.host, k.port), k.started) << k.host;
        c.Send(1, "ClientRPC.Echo");
        ASSERT_TRUE(c.TickUntil([&] { return c.closeCalls > 0; })) << k.host;
        // Extra ticks give a repeated report the chance to show up.
        for (int i = 0; i < 5; ++i) c->Tick();
        EXPECT_EQ(c.closeCalls, 1) << k.host;
        EXPECT_EQ(c->SocketState(), ESocketState::GOSS_None) << k.host;
        const std::string failed = "Connect to " + k.host + ":" + std::to_string(k.port) + " failed: ";
        EXPECT_EQ(console.Count(failed, engine::LogType::Error), 1u) << k.host;
        EXPECT_EQ(console.Count(k.reason, engine::LogType::Error), 1u) << k.host;
        if (k.started) c->HandleCloseConnection();
    }
}

// A listener whose accept queue is full drops new connection requests, so
// the connect hangs until the client's deadline ends it.
TEST_F(AsynchronousClientTest, AConnectThatHangsTimesOut) {
    asio::io_context io;
    asio::ip::tcp::acceptor full(io, {asio::ip::make_address("127.0.0.1"), 0});
    full.listen(0);  // room for one connection that nobody accepts
    asio::ip::tcp::socket first(io);
    // Takes the only place in the accept queue, so the client's own attempt gets no answer.
    first.connect(full.local_endpoint());
    const std::int64_t timeout = AsynchronousClient::connectTimeoutMs.load();
    // The timeout is shared by all clients. It is shortened to keep the test quick, and the saved
    // value is put back below.
    AsynchronousClient::connectTimeoutMs = 300;
    ProbeClient c;
    ASSERT_TRUE(c->StartConnection("localhost", full.local_endpoint().port()));
    // EXPECT rather than ASSERT, so that a failure here still reaches the line that restores the
    // timeout.
    EXPECT_TRUE(c.TickUntil([&] { return c.closeCalls > 0; }));
    AsynchronousClient::connectTimeoutMs = timeout;
    EXPECT_EQ(c.closeCalls, 1);
    EXPECT_EQ(console.Count("failed: timed out after 300 ms", engine::LogType::Error), 1u);
    c->HandleCloseConnection();
}

// A second connection on one client is the caller's mistake, not a loss.
TEST_F(AsynchronousClientTest, AClientServesOneConnection) {
    ProbeClient c;
    c.Connect(port());
    // The second start is refused by its return value alone; the ticks that follow show that the
    // first connection stays up and the close function is not called.
    EXPECT_FALSE(c->StartConnection("127.0.0.1", port()));
    for (int i = 0; i < 3; ++i) c->Tick();
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_Connected);
    EXPECT_EQ(c.closeCalls, 0);
    c->HandleCloseConnection();
}

// A server that writes the moment it accepts: the first receive must not
// miss it, however the connect completion and that receive interleave.
TEST_F(AsynchronousClientTest, DataRightAfterTheConnectIsNotLost) {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    const std::string frame = Frame(ReplyJson("1", Quoted("welcome")));
    std::list<asio::ip::tcp::socket> open;  // stay open: no loss races the reply
    // A std::function because the handler has to call accept again by name to take the next
    // connection. An error ends the chain.
    std::function<void()> accept = [&] {
        acceptor.async_accept([&](std::error_code ec, asio::ip::tcp::socket socket) {
            if (ec) return;
            // A list keeps its elements in place as it grows, so the write started on open.back()
            // keeps a valid socket while later connections are added. The frame also outlives
            // every write that refers to it.
            open.push_back(std::move(socket));
            asio::async_write(open.back(), asio::buffer(frame), [](std::error_code, std::size_t) {});
            accept();
        });
    };
    // The first accept is queued before the thread starts; with no work pending, io.run() would
    // return at once.
    accept();
    std::thread serve([&] { io.run(); });
    // Declared last, so it is destroyed first: the thread is stopped and joined while the
    // acceptor, the sockets and the accept function still exist. It also covers an early return
    // from a failed ASSERT, since destroying a joinable std::thread ends the process.
    struct Stop {
        asio::io_context& io;
        std::thread& thread;
        ~Stop() {
            io.stop();
            thread.join();
        }
    } stop{io, serve};
    // The interleaving differs from run to run, so several rounds with a new client each give the
    // race more chances to appear.
    for (int i = 0; i < 10; ++i) {
        ProbeClient c;
        ASSERT_TRUE(c->StartConnection("127.0.0.1", acceptor.local_endpoint().port()));
        ASSERT_TRUE(c.TickUntilReplies(1)) << "round " << i;
        EXPECT_EQ(c.replies[0], Reply(1, "welcome"));
    }
}

// A server's last replies before it hangs up still reach the script, and
// only then is the loss reported.
TEST_F(AsynchronousClientTest, RepliesBeforeALossAreDeliveredFirst) {
    ProbeClient c;
    c.Connect(port());
    c.Send(1, "Test.Batch", R"({"results":["last","words"]})");
    c.Send(2, "Test.Drop");
    // Stops at the tick that reports the loss, so the replies must have been delivered by then.
    ASSERT_TRUE(c.TickUntil([&] { return c.closeCalls == 1; }));
    EXPECT_EQ(c.replies, (std::vector<Reply>{{1, "last"}, {1, "words"}}));
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_None);
}

TEST_F(AsynchronousClientTest, EachConnectionKeepsItsOwnRemainder) {
    ProbeClient a, b;
    a.Connect(port());
    b.Connect(port());
    // The two clients are cut at different places, with pauses, so that partial frames of both are
    // pending at the same time. A remainder shared between them would mix the two streams.
    a.Send(1, "Test.Split", R"({"result":"for a","at":[6,14,30],"pauseMs":15})");
    b.Send(1, "Test.Split", R"({"result":"for b","at":[3,11,25],"pauseMs":15})");
    ASSERT_TRUE(zeb::test::Await([&] {
        a->Tick();
        b->Tick();
        return a.replies.size() == 1 && b.replies.size() == 1;
    }));
    EXPECT_EQ(a.replies[0], Reply(1, "for a"));
    EXPECT_EQ(b.replies[0], Reply(1, "for b"));

    // The class-wide value shows the connection that received last.
    a.Send(2, "Test.Raw", RawChunks({"0000"}));
    // Half a header can never complete a frame, so it stays behind as the remainder. No tick is
    // needed, because receiving goes on without one.
    ASSERT_TRUE(zeb::test::Await([&] { return AsynchronousClient::GetBeforeBuffStr() == "0000"; }));
    b.Send(2, "Test.Raw", RawChunks({"00"}));
    ASSERT_TRUE(zeb::test::Await([&] { return AsynchronousClient::GetBeforeBuffStr() == "00"; }));
    // The class-wide value now shows b's characters, but those a received are still its own.
    EXPECT_EQ(a->Remainder(), "0000");
    AsynchronousClient::SetBeforeBuffStr("");  // a script discarding b's partial frame
    EXPECT_EQ(b->Remainder(), "");
    // With the stale 00 left in place, the header of this reply would be read two characters out
    // of step.
    b.Send(3, "ClientRPC.Echo");
    ASSERT_TRUE(b.TickUntilReplies(2));
    EXPECT_EQ(b.replies[1], Reply(3, "[]"));
}

TEST_F(AsynchronousClientTest, PlainBodiesWithAnyCharacter) {
    zebtest::GameServer plain({"--plain"});
    // The flag is class-wide and has to match the server, which was started for plain bodies. The
    // inner block destroys the client before the flag is switched back.
    ZebFramework::ZebConst::GZipCompress = false;
    {
        ProbeClient c;
        c.Connect(plain.port());
        const std::string text = "h\xC3\xA9llo \xF0\x9F\x98\x80 \xE4\xB8\xAD";
        c.Send(1, "ClientRPC.Echo", Quoted(text));
        // Cut inside the two-byte, the four-byte and the three-byte character.
        c.Send(2, "Test.Split", "{\"result\":" + Quoted(text) + ",\"at\":[40,46,51],\"pauseMs\":15}");
        ASSERT_TRUE(c.TickUntilReplies(2));
        EXPECT_EQ(c.replies[0], Reply(1, "[\"" + text + "\"]"));
        EXPECT_EQ(c.replies[1], Reply(2, text));
    }
    ZebFramework::ZebConst::GZipCompress = true;
}

}  // namespace

namespace {

// The conditioner in the client's own path: replies come later than the
// round trip's latency (a lower bound, safe on a slow machine), in order,
// and a retransmitted chunk loses nothing. Switched off, at once again.
TEST_F(AsynchronousClientTest, TheConditionedNetworkDelaysButKeepsTheStreamWhole) {
    ProbeClient c;
    c.Connect(port());
    // The fixed seed is meant to make the simulated losses repeatable; the retransmission check
    // below relies on at least one of them happening.
    c->Net().Set(ZebFramework::NetProfile::Parse("latency=60ms,jitter=20ms,loss=20%,seed=4"));
    auto sent = std::chrono::steady_clock::now();
    std::vector<Reply> expected;
    for (std::uint32_t id = 1; id <= 20; ++id) {
        c.Send(id, "ClientRPC.Echo", std::to_string(id));
        expected.emplace_back(id, "[" + std::to_string(id) + "]");
    }
    ASSERT_TRUE(c.TickUntilReplies(1));
    // Each direction takes at least latency minus jitter, 60 - 20 = 40 ms, so a round trip needs
    // at least 80 ms. The clock was read before the first send, so a slow machine can only
    // lengthen the measured time.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(2 * (60 - 20)));
    ASSERT_TRUE(c.TickUntilReplies(expected.size()));
    EXPECT_EQ(c.replies, expected);
    // Without a retransmission the intact stream would prove nothing about loss.
    EXPECT_GT(c->Net().Counters().retransmitted, 0u);
    EXPECT_EQ(c->SocketState(), ESocketState::GOSS_Connected);

    c->Net().Set(ZebFramework::NetProfile::Parse("off"));
    c.Send(21, "ClientRPC.Echo");
    // Replies accumulate over the test: the 20 from before and this one.
    ASSERT_TRUE(c.TickUntilReplies(21));
    EXPECT_EQ(c.replies.back(), Reply(21, "[]"));
}

}  // namespace
