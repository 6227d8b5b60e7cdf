// The TCP client against a server that fails mid-frame: it hangs up, resets
// the connection or stalls with a frame half written. The client must
// deliver every frame that arrived whole, report one loss (or, for a stall,
// none) and keep the half frame, never crash. A hostile acceptor in the test
// plays the server, driven step by step from the test thread.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <string>

#include "NetTestSupport.h"
#include "support/ConsoleCapture.h"

namespace {

using ZebFramework::ESocketState;
using zebtest::Frame;
using zebtest::ProbeClient;
using zebtest::Reply;

std::string ReplyFrame(int id, const std::string& text) {
    return Frame("{\"id\":" + std::to_string(id) + ",\"error\":null,\"result\":\"" + text + "\"}");
}

class HostileServer {
  public:
    HostileServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), socket_(io_) {}
    unsigned short port() const { return acceptor_.local_endpoint().port(); }
    void Accept() { acceptor_.accept(socket_); }
    void Write(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }
    // An orderly hang-up: the client reads end of stream.
    void HangUp() {
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both);
        socket_.close();
    }
    // A close with linger 0 sends a reset instead of the end of stream.
    void Reset() {
        socket_.set_option(asio::socket_base::linger(true, 0));
        socket_.close();
    }

  private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket socket_;
};

enum class Fault { HangUp, Reset, Stall };

TEST(ServerFaultTest, AFaultMidFrameLosesNoWholeFrameAndIsReportedOnce) {
    const std::string first = ReplyFrame(1, "first"), second = ReplyFrame(2, "second");
    const struct Case {
        Fault fault;
        std::size_t cut;  // bytes of the second frame written before the fault
        const char* name;
    } cases[] = {
        {Fault::HangUp, 3, "hang-up inside the header"},
        {Fault::HangUp, second.size() / 2, "hang-up inside the body"},
        {Fault::Reset, 3, "reset inside the header"},
        {Fault::Reset, second.size() - 1, "reset one byte short"},
        {Fault::Stall, 3, "stall inside the header"},
        {Fault::Stall, second.size() / 2, "stall inside the body"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        zeb::test::ConsoleCapture console;
        HostileServer server;
        ProbeClient c;
        c.Connect(server.port());
        server.Accept();
        server.Write(first + second.substr(0, k.cut));
        ASSERT_TRUE(c.TickUntilReplies(1));
        ASSERT_TRUE(zeb::test::Await([&] { return c->Remainder() == second.substr(0, k.cut); }))
            << "the half frame is kept, not dropped or delivered";
        EXPECT_EQ(c.replies, (std::vector<Reply>{{1, "first"}}));
        if (k.fault == Fault::Stall) {
            for (int i = 0; i < 50; ++i) c->Tick();
            EXPECT_EQ(c->SocketState(), ESocketState::GOSS_Connected) << "a slow server is not a lost one";
            EXPECT_EQ(c.closeCalls, 0);
            server.Write(second.substr(k.cut));
            ASSERT_TRUE(c.TickUntilReplies(2));
            EXPECT_EQ(c.replies[1], Reply(2, "second"));
            c->HandleCloseConnection();  // a requested close while the server stays silent
            EXPECT_EQ(c->SocketState(), ESocketState::GOSS_None);
            for (int i = 0; i < 3; ++i) c->Tick();
            EXPECT_EQ(c.closeCalls, 0) << "a requested close is no loss";
            continue;
        }
        if (k.fault == Fault::HangUp) {
            server.HangUp();
        } else {
            server.Reset();
        }
        ASSERT_TRUE(c.TickUntil([&] { return c.closeCalls > 0; }));
        for (int i = 0; i < 3; ++i) c->Tick();
        EXPECT_EQ(c.closeCalls, 1) << "one loss, reported once";
        EXPECT_EQ(c->SocketState(), ESocketState::GOSS_None);
        EXPECT_EQ(c.replies, (std::vector<Reply>{{1, "first"}})) << "nothing made up from the half frame";
        EXPECT_EQ(console.Count("Tick中检测到socketstate关闭"), 1u);
        if (k.fault == Fault::HangUp) {
            EXPECT_EQ(console.Count("设置Socket关闭 when socket not connected", engine::LogType::Error), 1u);
        }
    }
}

}  // namespace
