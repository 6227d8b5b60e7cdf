#pragma once
// KCPClient: the JSON-RPC requests and framed replies of the TCP client,
// carried over KCP on UDP for traffic that wants low latency. One request is
// one KCP message, one reply is one KCP message.
//
// Threads: the main thread makes every script-facing call and delivers the
// replies in Update(). On the UDP link's lane of the process's shared I/O
// service (no thread of the client's own), the receive loop, woken by the
// socket, feeds the session every datagram, and a timer loop ticks it at
// least every 10 ms (resends, window probes) while it has work. By default a
// request is flushed as it is sent and received data is acknowledged at once,
// so a round trip does not wait for a tick, and an idle session arms no timer
// at all until a send or a datagram leaves work behind; tickOnly restores
// flushing on every tick alone. The wire format is the same either way. One
// lock serializes every call into the session.
// Close stops and joins both loops before it releases the session and the
// socket, so neither loop ever touches them afterwards.
#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/AsynchronousClient.h"
#include "net/FrameClient.h"
#include "net/NetConditioner.h"
#include "net/RPCRequest.h"
#include "net/ReplyDecoder.h"
#include "platform/core/Ref.h"

namespace kcp {
class Kcp;
}

namespace ScriptKit {
class NetworkManager;
}

namespace ZebFramework {

class KcpUdpLink;

// What went through the client since it was made: messages handed to the
// session and messages taken from it (their bytes, without KCP headers).
struct KcpTraffic {
    std::uint64_t messagesSent = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t messagesReceived = 0;
    std::uint64_t bytesReceived = 0;
};

class KCPClient : public FrameClient, public std::enable_shared_from_this<KCPClient> {
  public:
    // Makes the client and registers it as the NetworkManager's KCP client,
    // replacing the one registered before. Throws std::runtime_error when
    // no "NetworkManager" is registered.
    static std::shared_ptr<KCPClient> New(std::uint32_t conv);
    // Stops the loops of a client that was never closed, quietly.
    ~KCPClient() override;
    KCPClient(const KCPClient&) = delete;
    KCPClient& operator=(const KCPClient&) = delete;

    // Opens the UDP socket towards `host` (a name or an IPv4 address) and
    // `port`, makes the KCP session and starts both loops; a name is looked
    // up on the link's thread. Throws when the host is empty, the port is
    // out of range, the socket cannot be made, or the client is already
    // connected (Close first). A connect that fails later (the name does not
    // resolve; nothing from the server within connectTimeoutMs of the first
    // datagram sent, the port refused or silent) is logged with its reason
    // and handed once to the failure function at the next Update.
    void Connect(const std::string& host, int port);
    // Hands the request text to the session as one message; nothing before
    // Connect or after Close. A request too large for one message (127
    // fragments) is refused by the session and logged.
    void SendMessage(const RPCRequest& request);
    // Delivers every complete reply to the script function, in KCP order.
    void Update() override;
    // Stops both loops, releases the session and closes the socket.
    void Close();
    void SetOnSocketCallFunc(ReplyCallback f) { onSocketFunc = std::move(f); }
    // function(reason) for a failed connect.
    void SetOnFailureCallFunc(ExceptionCallback f) { onFailureFunc = std::move(f); }

    static std::string ReadGzip(std::string_view gzipstr, std::string_view encoding) {
        return ReplyDecoder::ReadGzip(gzipstr, encoding);
    }
    // The session's output: the first `avalidLength` bytes of `buffer` as
    // one datagram to the server, sent without waiting. Nothing without a socket.
    void Output(std::span<const std::uint8_t> buffer, std::size_t avalidLength);

    bool IsConnected() const { return static_cast<bool>(kcp); }
    // In-order segments waiting for Update() (one per small reply); 0 when closed.
    std::size_t WaitingSegments() const;
    const KcpTraffic& Traffic() const { return traffic_; }
    // Datagrams the session has written since Connect (any thread).
    std::uint64_t DatagramsOut() const { return datagramsOut_.load(); }
    // The simulated network of this client's datagrams
    // (docs/network-conditioner.md); it starts with the process's default profile.
    NetConditioner& Net() { return *net_; }
    // The UDP socket's local port; 0 when closed.
    unsigned short LocalPort() const;
    // Passes of the timer loop since the client was made, and whether the
    // loop sleeps with no tick armed (the session idle); for tests.
    std::uint64_t TimerPasses() const { return timerPasses_.load(); }
    bool TimerAsleep() const;

    const std::uint32_t conv;
    engine::Ref<ScriptKit::NetworkManager> networkMgr;
    ReplyCallback onSocketFunc;
    ExceptionCallback onFailureFunc;

    // Characters of each reply's length header, for every client.
    static std::atomic<std::int32_t> responseHeaderLen;
    // How long the server may stay silent after the first datagram sent
    // before the connect counts as failed, for every client.
    static std::atomic<std::int64_t> connectTimeoutMs;
    // The largest body a reply header may announce and the largest JSON text
    // a reply may inflate to (bytes), for every client; a reply beyond is dropped.
    static std::atomic<std::int64_t> maxFrameLength;
    static std::atomic<std::int64_t> maxInflatedSize;
    // Flush only on the 10 ms ticks, as servers tuned to that timing expect;
    // read at each send and receive, for every client.
    static std::atomic<bool> tickOnly;

  private:
    explicit KCPClient(std::uint32_t conversation);

    // The timer loop, on the link's lane: a tick, then the next one when due;
    // none while the session is idle (a send or a datagram wakes it).
    void TimerTick();
    void ScheduleTick(std::chrono::milliseconds after);
    // Under kcpMutex_: the session idle, the loop may sleep; how long (none:
    // until woken), which is only while a connect deadline is watched.
    std::optional<std::chrono::milliseconds> IdleWait(std::uint32_t now) const;
    // Under kcpMutex_: true (once) when the loop sleeps and the session has
    // work again; the caller then runs a pass on the lane.
    bool TakeWake();
    // Under kcpMutex_: writes acks and admitted data now, at the current clock.
    void FlushNow();
    void Input(std::span<const std::uint8_t> datagram);
    // Any thread: records the first failure of this connection.
    void Fail(const std::string& reason);
    // Main thread: logs a recorded failure and calls the failure function, once.
    void ReportFailure();
    void WatchConnect(std::uint32_t now);
    void StopLoops();
    void Release();
    // Takes the first complete message into `message` (with decoder padding
    // behind it); false when none is complete.
    bool TakeMessage(std::string& message, std::size_t& size);
    // Decodes one reply and calls the script; false when the message was
    // malformed, so the rest wait for the next frame.
    bool Deliver(std::string_view message, std::size_t readable);
    // Calls the script function with one decoded reply.
    void CallScript(const ResponseMsg& reply);

    std::unique_ptr<::kcp::Kcp> kcp;        // present from Connect to Close
    std::unique_ptr<KcpUdpLink> udpClient;  // likewise
    std::shared_ptr<NetConditioner> net_ = std::make_shared<NetConditioner>();
    mutable std::mutex kcpMutex_;                // around every call into kcp
    std::unique_ptr<asio::steady_timer> timer_;  // the timer loop's, on the link's lane
    std::atomic<bool> stopping_{false};
    bool asleep_ = false;  // guarded by kcpMutex_: no tick armed, the session idle
    std::atomic<std::uint64_t> timerPasses_{0};
    ReplyDecoder decoder_;  // main thread
    std::string message_;   // the message being delivered
    KcpTraffic traffic_;    // main thread
    // The connect's outcome: what the server sent, when the first datagram
    // left, and the first failure until it is reported.
    std::string host_;
    int port_ = 0;
    std::atomic<bool> heard_{false};
    std::atomic<std::int64_t> firstSendMs_{-1};
    std::atomic<std::uint64_t> datagramsOut_{0};
    std::mutex failureMutex_;
    std::optional<std::string> failure_;
    bool failureReported_ = false;  // guarded by failureMutex_
};

}  // namespace ZebFramework
