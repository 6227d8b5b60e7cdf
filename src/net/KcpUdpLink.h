#pragma once
// KcpUdpLink: the UDP side of the KCP client. One IPv4 socket on a
// system-chosen local port, connected to the server, so only the server's
// datagrams are received. A literal address is connected at once; a host
// name is looked up on the link's thread when the loop starts (the caller
// never waits for a name server), and datagrams sent before that are dropped
// (the protocol above resends them). Its receive loop runs on an I/O lane
// of the process's shared I/O service (net/IoService.h); every socket
// operation, sends included, runs on that lane (Asio sockets are not safe
// across threads), so Send may be called from any thread and never waits for
// the datagram to leave. The link owns no thread.
#include <asio.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "net/DelayLine.h"
#include "net/IoService.h"
#include "net/NetConditioner.h"

namespace ZebFramework {

class KcpUdpLink {
  public:
    // Gets every datagram, on the lane; the bytes are valid during the call.
    using Receiver = std::function<void(std::span<const std::uint8_t> datagram)>;
    // Told, on the lane, that `host` does not resolve.
    using Failure = std::function<void(const std::string& reason)>;

    // Makes the socket towards `host` (a name or an IPv4 address) and `port`.
    // Throws std::system_error when the socket cannot be made,
    // std::out_of_range for a port outside 1..65535, std::invalid_argument
    // for an empty host.
    KcpUdpLink(const std::string& host, int port);
    // Stops the loop and closes the socket.
    ~KcpUdpLink();
    KcpUdpLink(const KcpUdpLink&) = delete;
    KcpUdpLink& operator=(const KcpUdpLink&) = delete;

    // The simulated network the datagrams go through both ways (none by
    // default). Before Start.
    void SetConditioner(std::shared_ptr<NetConditioner> net) { net_ = std::move(net); }
    // Starts the loop (after the lookup of a host name). Once only.
    void Start(Receiver receiver, Failure onFailure = {});
    // The socket is connected to the server (the name, if any, resolved).
    bool Ready() const { return ready_.load(); }
    // Copies the datagram and queues it for sending; dropped when the socket
    // cannot take it at once (the protocol above resends what is lost).
    void Send(std::span<const std::uint8_t> datagram);
    // Ends the receive loop and waits for the lane's last handler; safe to
    // call twice. Not on the lane.
    void Stop();
    // Stops, then closes the socket.
    void Close();
    // The lane the socket's work runs on, for timers that go with it.
    IoLane& Lane() { return lane_; }

    asio::ip::udp::endpoint LocalEndpoint() const { return local_; }
    // Meaningful once Ready().
    asio::ip::udp::endpoint RemoteEndpoint() const { return remote_; }
    // Datagrams handed to the socket, and those it refused.
    std::uint64_t DatagramsSent() const { return sent_.load(); }
    std::uint64_t SendErrors() const { return sendErrors_.load(); }
    // Receives refused by the port (an ICMP "port unreachable"); the loop goes on.
    std::uint64_t ReceiveErrors() const { return refused_.load(); }

  private:
    void Receive();
    void Resolve();
    void SendNow(const std::uint8_t* data, std::size_t size);
    void Deliver(std::span<const std::uint8_t> datagram);

    // On the lane: cancels everything pending; `close` closes the socket too.
    void Halt(bool close);

    IoLane lane_;  // first made, last gone
    asio::ip::udp::socket socket_;
    DelayLine delays_;
    std::shared_ptr<NetConditioner> net_;
    asio::ip::udp::resolver resolver_;
    std::string host_, service_;
    asio::ip::udp::endpoint local_, remote_;
    std::atomic<bool> ready_{false};
    Failure onFailure_;
    std::array<std::uint8_t, 65536> incoming_{};
    Receiver receiver_;
    bool halted_ = false;  // on the lane
    std::atomic<std::uint64_t> sent_{0}, sendErrors_{0}, refused_{0};
};

}  // namespace ZebFramework
