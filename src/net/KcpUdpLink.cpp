#include "net/KcpUdpLink.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace ZebFramework {

using asio::ip::udp;

namespace {

udp::endpoint Resolve(asio::io_context& io, const std::string& host, int port) {
    if (port < 1 || port > 65535)
        throw std::out_of_range("port " + std::to_string(port) + " is out of range");
    udp::resolver resolver(io);
    // IPv4 only: the socket is an IPv4 one, and the first address is taken.
    udp::resolver::results_type results = resolver.resolve(udp::v4(), host, std::to_string(port));
    return results.begin()->endpoint();
}

}  // namespace

KcpUdpLink::KcpUdpLink(const std::string& host, int port) : work_(asio::make_work_guard(io_)), socket_(io_) {
    remote_ = Resolve(io_, host, port);
    socket_.open(udp::v4());
    socket_.bind(udp::endpoint(udp::v4(), 0));
    socket_.connect(remote_);
    // A full send buffer drops the datagram rather than stalling the loop.
    socket_.non_blocking(true);
    local_ = socket_.local_endpoint();
}

KcpUdpLink::~KcpUdpLink() {
    Close();
}

void KcpUdpLink::Start(Receiver receiver) {
    receiver_ = std::move(receiver);
    Receive();
    thread_ = std::thread([this] {
        try {
            io_.run();
        } catch (const std::exception&) {
            // A failing receiver ends the loop, quietly.
        }
    });
}

void KcpUdpLink::Receive() {
    socket_.async_receive(asio::buffer(incoming_), [this](const std::error_code& ec, std::size_t n) {
        // A connected UDP socket reports an ICMP "port unreachable" for an
        // earlier datagram as a refused receive. The server may simply not
        // be up yet, so the loop keeps listening; any other error ends it.
        if (ec == asio::error::connection_refused) {
            ++refused_;
            return Receive();
        }
        if (ec) return;
        receiver_(std::span<const std::uint8_t>(incoming_.data(), n));
        Receive();
    });
}

void KcpUdpLink::Send(std::span<const std::uint8_t> datagram) {
    auto copy = std::make_shared<std::vector<std::uint8_t>>(datagram.begin(), datagram.end());
    asio::post(io_, [this, copy] { SendNow(copy->data(), copy->size()); });
}

void KcpUdpLink::SendNow(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    socket_.send(asio::buffer(data, size), 0, ec);
    if (ec)
        ++sendErrors_;
    else
        ++sent_;
}

void KcpUdpLink::Stop() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
}

void KcpUdpLink::Close() {
    Stop();
    std::error_code ignored;
    socket_.close(ignored);
}

}  // namespace ZebFramework
