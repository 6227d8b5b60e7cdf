// The lossy relay on its own, and two sessions talking through it over
// real UDP sockets on 127.0.0.1.
#include <gtest/gtest.h>
#include <poll.h>

#include <asio.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "KcpPair.h"
#include "support/LossyRelay.h"

namespace {

using asio::ip::udp;
using Direction = zebtest::LossyRelay::Direction;
using namespace std::chrono_literals;

// Port 0 lets the system pick a free loopback port, which tests read back through
// local_endpoint(). Non-blocking mode makes a receive on an empty socket return an error instead
// of hanging; UdpSession::Pump needs that to end its loop.
udp::socket BoundSocket(asio::io_context& io) {
    udp::socket socket(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
    socket.non_blocking(true);
    return socket;
}

// Waits up to `timeout` for the socket to be readable.
bool Readable(udp::socket& socket, std::chrono::milliseconds timeout) {
    // poll gives 0 on a timeout and -1 on an error, and both count as not readable. A zero timeout
    // only looks at what is already queued.
    pollfd fd{socket.native_handle(), POLLIN, 0};
    return ::poll(&fd, 1, static_cast<int>(timeout.count())) > 0;
}

// One datagram if one arrives within `timeout`.
std::optional<std::string> ReceiveWithin(udp::socket& socket, std::chrono::milliseconds timeout,
                                         udp::endpoint* from = nullptr) {
    if (!Readable(socket, timeout)) return std::nullopt;
    // No UDP payload reaches 65536 bytes, so a datagram is never cut short; the string is then
    // shrunk to the size received.
    std::string data(65536, '\0');
    udp::endpoint sender;
    asio::error_code ec;
    const std::size_t n = socket.receive_from(asio::buffer(data), sender, 0, ec);
    if (ec) return std::nullopt;
    if (from) *from = sender;
    data.resize(n);
    return data;
}

TEST(LossyRelay, ForwardsBothWaysAndCountsDatagramsAndBytes) {
    asio::io_context io;
    udp::socket target = BoundSocket(io);
    udp::socket client = BoundSocket(io);
    zebtest::LossyRelay relay(target.local_endpoint());
    relay.Start();
    ASSERT_NE(relay.Port(), 0);

    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string ping = "ping " + std::to_string(i);
        // "pong" replaces "ping" letter for letter, so one total serves both directions: ten pings
        // of 6 bytes and ten of 7 make 130.
        bytes += ping.size();
        client.send_to(asio::buffer(ping), relay.Endpoint());
        udp::endpoint from;
        ASSERT_EQ(ReceiveWithin(target, 5s, &from), ping);
        EXPECT_EQ(from, relay.Endpoint());  // the target only ever sees the relay
        // The answer goes to the relay's address, so it reaches the client only if the relay
        // passes it back.
        target.send_to(asio::buffer("pong" + ping.substr(4)), from);
        ASSERT_EQ(ReceiveWithin(client, 5s), "pong" + ping.substr(4));
    }
    for (Direction d : {Direction::kToTarget, Direction::kToClient}) {
        // The last pong can reach the client before the relay has finished
        // counting it.
        ASSERT_TRUE(relay.WaitReceived(d, 20, 5s));
        const auto c = relay.Stats(d);
        EXPECT_EQ(c.received, 20u);
        EXPECT_EQ(c.forwarded, 20u);
        EXPECT_EQ(c.receivedBytes, bytes);
        EXPECT_EQ(c.forwardedBytes, bytes);
        EXPECT_EQ(c.dropped + c.duplicated + c.reordered + c.sendErrors, 0u);
    }
}

// What reaches the target when 200 numbered datagrams go through a relay
// with this seed, and the relay's counters.
std::pair<std::vector<std::string>, zebtest::LossyRelay::Counters> SendThrough(std::uint32_t seed) {
    asio::io_context io;
    udp::socket target = BoundSocket(io);
    udp::socket client = BoundSocket(io);
    zebtest::LossyRelay relay(target.local_endpoint(), {.drop = 0.3, .duplicate = 0.2}, seed);
    relay.Start();
    // Each payload is its own number, so the arrival list shows which datagrams were dropped or
    // doubled.
    for (int i = 0; i < 200; ++i) client.send_to(asio::buffer(std::to_string(i)), relay.Endpoint());
    // The drain below waits 0 ms, so it must not begin until the relay has counted all 200;
    // otherwise late datagrams would be missing from the list.
    EXPECT_TRUE(relay.WaitReceived(Direction::kToTarget, 200, 10s));
    std::vector<std::string> arrived;
    while (auto d = ReceiveWithin(target, 0ms)) arrived.push_back(*d);
    return {arrived, relay.Stats(Direction::kToTarget)};
}

TEST(LossyRelay, TheSameSeedGivesEveryDatagramTheSameFate) {
    const auto [first, counters] = SendThrough(42);
    const auto [again, countersAgain] = SendThrough(42);
    const auto [other, countersOther] = SendThrough(43);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    EXPECT_EQ(first.size(), counters.forwarded);
    // A drop takes one datagram away and a duplicate adds one: 200 received, 60 dropped and 28
    // duplicated would give 168 forwarded.
    EXPECT_EQ(counters.forwarded, counters.received - counters.dropped + counters.duplicated);
    // At a drop rate of 0.3 about 60 of 200 are expected, so these loose bounds only show that the
    // impairments took effect.
    EXPECT_GT(counters.dropped, 20u);
    EXPECT_GT(counters.duplicated, 10u);
}

// A KCP session on a UDP socket, driven by the test thread.
struct UdpSession {
    // The output function captures this and reads peer at each send. So peer can be set after
    // construction, but the object must stay at one address. A send error is ignored, which to KCP
    // is the same as a lost datagram.
    explicit UdpSession(asio::io_context& io)
        : socket(BoundSocket(io)), session(0x5eed, [this](std::span<const std::uint8_t> d) {
              asio::error_code ignored;
              socket.send_to(asio::buffer(d.data(), d.size()), peer, 0, ignored);
          }) {
        session.SetNodelay(1, 10, 2, 1);
        session.SetWindowSize(128, 128);
    }

    // Runs the session's timers at the given clock, then feeds it every datagram already queued.
    // It never blocks: the loop ends at the first receive error, normally "would block" on an
    // empty socket.
    void Pump(std::uint32_t now) {
        session.Update(now);
        std::vector<std::uint8_t> data(65536);
        asio::error_code ec;
        for (std::size_t n; (n = socket.receive(asio::buffer(data), 0, ec)), !ec;)
            session.Input({data.data(), n});
    }

    udp::socket socket;
    udp::endpoint peer;
    kcp::Kcp session;
};

TEST(LossyRelay, CarriesKcpMessagesIntactThroughLossDuplicationAndReordering) {
    asio::io_context io;
    UdpSession client(io);
    UdpSession server(io);
    zebtest::LossyRelay relay(server.socket.local_endpoint(),
                              {.drop = 0.1, .duplicate = 0.05, .reorder = 0.1, .delay = 2ms, .jitter = 3ms},
                              9);
    relay.Start();
    // Neither session knows the other's address; both send to the relay, which tells the
    // directions apart.
    client.peer = relay.Endpoint();
    server.peer = relay.Endpoint();

    constexpr int kMessages = 100;
    // Lengths run from 1 to 2998 bytes: i = 81 gives 1 + 2997, and i = 82 wraps round to 1 + 34.
    // The check after the loop rebuilds each message by the same formula, so the two must change
    // together.
    for (int i = 0; i < kMessages; ++i)
        client.session.Send(std::string(1 + i * 37 % 3000, static_cast<char>('A' + i % 26)));
    std::vector<std::string> received;
    const auto start = std::chrono::steady_clock::now();
    // The 30 s limit turns a stalled exchange into a failed size check instead of an endless loop.
    while (received.size() < kMessages && std::chrono::steady_clock::now() - start < 30s) {
        // Both sessions are driven by one millisecond clock that starts at zero.
        const auto now = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
        client.Pump(now);
        server.Pump(now);
        for (auto& m : kcptest::ReceiveAll(server.session)) received.push_back(std::move(m));
        // Used as a pause, so the result is ignored: it ends early when the server has input, and
        // after 5 ms at the latest both sessions get their next update.
        Readable(server.socket, 5ms);
    }
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(received[i], std::string(1 + i * 37 % 3000, static_cast<char>('A' + i % 26))) << i;
    }
    // Without a real drop the intact delivery above would prove nothing about loss.
    EXPECT_GT(relay.Stats(Direction::kToTarget).dropped, 0u);
    EXPECT_GT(relay.Stats(Direction::kToClient).forwarded, 0u);
}

}  // namespace
