/*
 * Carries datagrams between a KCP session and one server over a non-blocking IPv4 UDP socket.
 * Start stores the callbacks and posts the first step to the lane: receiving at once for a literal
 * address, or resolving the name first. Incoming data runs through Receive and Deliver, outgoing
 * data through Send and SendNow, and an active conditioner may drop, delay or copy it either way.
 * Halt sets halted_ on the lane, and the handlers there check it before they use the socket again.
 */
#include "net/KcpUdpLink.h"

#include "platform/core/Context.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace ZebFramework {

using asio::ip::udp;

KcpUdpLink::KcpUdpLink(const std::string& host, int port)
    : socket_(lane_.executor()), delays_(lane_), resolver_(lane_.executor()), host_(host) {
    if (host.empty()) throw std::invalid_argument("no host given");
    if (port < 1 || port > 65535)
        throw std::out_of_range("port " + std::to_string(port) + " is out of range");
    service_ = std::to_string(port);
    socket_.open(udp::v4());
    // Port 0 lets the system choose; binding here gives local_ a real port before anything is
    // sent.
    socket_.bind(udp::endpoint(udp::v4(), 0));
    // A full send buffer drops the datagram rather than stalling the loop.
    socket_.non_blocking(true);
    local_ = socket_.local_endpoint();
    // A host name is no error here: the parse fails, ready_ stays false and Start goes on to
    // Resolve.
    std::error_code notLiteral;
    asio::ip::address_v4 literal = asio::ip::make_address_v4(host, notLiteral);
    if (!notLiteral) {
        remote_ = udp::endpoint(literal, static_cast<unsigned short>(port));
        socket_.connect(remote_);
        ready_ = true;
    }
}

KcpUdpLink::~KcpUdpLink() {
    Close();
}

void KcpUdpLink::Start(Receiver receiver, Failure onFailure) {
    receiver_ = std::move(receiver);
    onFailure_ = std::move(onFailure);
    // Posted so that halted_ is read on the lane, and only after both callbacks are stored, since
    // the first handler may need them.
    lane_.Post([this] {
        if (halted_) return;
        if (ready_)
            Receive();
        else
            Resolve();
    });
}

// IPv4 only: the socket is an IPv4 one, and the first address is taken.
void KcpUdpLink::Resolve() {
    resolver_.async_resolve(
        udp::v4(), host_, service_, udp::resolver::numeric_service,
        lane_.Wrap([this](const std::error_code& ec, udp::resolver::results_type results) {
            // Cancelling the lookup is part of stopping, so it is not reported as a failure.
            if (halted_ || ec == asio::error::operation_aborted) return;
            std::error_code failed = ec;
            if (!failed && results.empty()) failed = asio::error::host_not_found;
            if (!failed) {
                remote_ = results.begin()->endpoint();
                socket_.connect(remote_, failed);
            }
            if (failed) {
                if (onFailure_) onFailure_("cannot resolve the host: " + failed.message());
                return;
            }
            // Set only after the connect, because SendNow gives no address and relies on the
            // connected socket.
            ready_ = true;
            Receive();
        }));
}

// Keeps one receive pending at a time. The next is started after Deliver returns, so incoming_ is
// not overwritten while the receiver reads it.
void KcpUdpLink::Receive() {
    socket_.async_receive(asio::buffer(incoming_),
                          lane_.Wrap([this](const std::error_code& ec, std::size_t n) {
                              if (halted_) return;
                              // A connected UDP socket reports an ICMP "port unreachable" for an
                              // earlier datagram as a refused receive. The server may simply not
                              // be up yet, so the loop keeps listening; any other error ends it.
                              if (ec == asio::error::connection_refused) {
                                  ++refused_;
                                  return Receive();
                              }
                              if (ec) return;
                              Deliver(std::span<const std::uint8_t>(incoming_.data(), n));
                              Receive();
                          }));
}

void KcpUdpLink::Send(std::span<const std::uint8_t> datagram) {
    // The caller's bytes may be gone when the lane runs; sharing one copy also serves a duplicated
    // datagram.
    auto copy = std::make_shared<std::vector<std::uint8_t>>(datagram.begin(), datagram.end());
    lane_.Post([this, copy] {
        if (!net_ || !net_->Active()) return SendNow(copy->data(), copy->size());
        for (auto at :
             net_->Datagram(NetConditioner::Direction::Up, copy->size(), NetConditioner::Clock::now()))
            delays_.Push(at, [this, copy] { SendNow(copy->data(), copy->size()); });
    });
}

void KcpUdpLink::Deliver(std::span<const std::uint8_t> datagram) {
    if (!net_ || !net_->Active()) return receiver_(datagram);
    // A delayed delivery outlives this call, and the next receive reuses incoming_, so it needs
    // its own bytes.
    auto copy = std::make_shared<std::vector<std::uint8_t>>(datagram.begin(), datagram.end());
    for (auto at :
         net_->Datagram(NetConditioner::Direction::Down, copy->size(), NetConditioner::Clock::now()))
        delays_.Push(at, [this, copy] { receiver_(std::span<const std::uint8_t>(*copy)); });
}

void KcpUdpLink::SendNow(const std::uint8_t* data, std::size_t size) {
    if (!ready_ || halted_) return;  // the name is still being looked up, or did not resolve
    std::error_code ec;
    socket_.send(asio::buffer(data, size), 0, ec);
    if (ec)
        ++sendErrors_;
    else
        ++sent_;
}

void KcpUdpLink::Halt(bool close) {
    halted_ = true;
    resolver_.cancel();
    delays_.Clear();
    std::error_code ignored;
    if (close)
        socket_.close(ignored);
    else
        socket_.cancel(ignored);
}

void KcpUdpLink::Stop() {
    // Halt cancels the pending work, but cancelled handlers still run and use this object, so
    // Drain waits for them.
    lane_.RunAndWait([this] { Halt(false); });
    lane_.Drain();
}

void KcpUdpLink::Close() {
    lane_.RunAndWait([this] { Halt(true); });
    lane_.Drain();
}

}  // namespace ZebFramework
