#pragma once
// KcpUdpLink: the UDP side of the KCP client. One IPv4 socket on a
// system-chosen local port, connected to the server, so only the server's
// datagrams are received. Its receive loop runs on a thread of its own with
// an Asio context; every socket operation, sends included, runs on that
// thread (Asio sockets are not safe across threads), so Send may be called
// from any thread and never waits for the datagram to leave.
#include <asio.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>

namespace ZebFramework {

class KcpUdpLink {
  public:
    // Gets every datagram, on the receive thread; the bytes are valid during the call.
    using Receiver = std::function<void(std::span<const std::uint8_t> datagram)>;

    // Resolves `host` (a name or an IPv4 address) and connects the socket to
    // it. Throws std::system_error when the name does not resolve or the
    // socket cannot be made, std::out_of_range for a port outside 1..65535.
    KcpUdpLink(const std::string& host, int port);
    // Stops the loop and closes the socket.
    ~KcpUdpLink();
    KcpUdpLink(const KcpUdpLink&) = delete;
    KcpUdpLink& operator=(const KcpUdpLink&) = delete;

    // Starts the receive loop. Once only.
    void Start(Receiver receiver);
    // Copies the datagram and queues it for sending; dropped when the socket
    // cannot take it at once (the protocol above resends what is lost).
    void Send(std::span<const std::uint8_t> datagram);
    // Ends the receive loop and waits for its thread; safe to call twice.
    void Stop();
    // Stops, then closes the socket.
    void Close();

    asio::ip::udp::endpoint LocalEndpoint() const { return local_; }
    asio::ip::udp::endpoint RemoteEndpoint() const { return remote_; }
    // Datagrams handed to the socket, and those it refused.
    std::uint64_t DatagramsSent() const { return sent_.load(); }
    std::uint64_t SendErrors() const { return sendErrors_.load(); }
    // Receives refused by the port (an ICMP "port unreachable"); the loop goes on.
    std::uint64_t ReceiveErrors() const { return refused_.load(); }

  private:
    void Receive();
    void SendNow(const std::uint8_t* data, std::size_t size);

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::ip::udp::socket socket_;
    asio::ip::udp::endpoint local_, remote_;
    std::array<std::uint8_t, 65536> incoming_{};
    Receiver receiver_;
    std::thread thread_;
    std::atomic<std::uint64_t> sent_{0}, sendErrors_{0}, refused_{0};
};

}  // namespace ZebFramework
