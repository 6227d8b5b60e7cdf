#pragma once
// One TCP socket of the TCP client, on an I/O lane of the process's shared
// I/O service. Every operation on the socket runs on that lane (asio sockets
// are not safe for use from several threads), so other threads post work to it.
#include <asio.hpp>

#include <functional>

#include "net/DelayLine.h"
#include "net/IoService.h"

namespace ZebFramework {

class TcpConnection {
  public:
    TcpConnection();
    // Aborts and waits for the lane's last handler.
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    asio::ip::tcp::socket& socket() { return socket_; }
    // The connect's name lookup and deadline, used on the lane.
    asio::ip::tcp::resolver& resolver() { return resolver_; }
    asio::steady_timer& deadline() { return deadline_; }
    // The send cadence, used on the lane.
    asio::steady_timer& sendTimer() { return sendTimer_; }
    // The network conditioner's held-back sends and receives.
    DelayLine& delays() { return delays_; }
    IoLane& lane() { return lane_; }

    // Turns no-delay on (small requests leave at once). Throws asio::system_error.
    void SetNoDelay();
    // Cancels the lookup, the timers and the held-back work and closes the
    // socket, quietly. On the lane.
    void Abort();

    void Post(std::function<void()> work) { lane_.Post(std::move(work)); }
    // Runs `work` on the lane and waits for it (at once on the lane itself).
    void RunAndWait(const std::function<void()>& work) { lane_.RunAndWait(work); }
    // Waits for the completions still due (cancelled operations included).
    // The socket must be closed and the timers cancelled first.
    void Stop() { lane_.Drain(); }

  private:
    IoLane lane_;  // first made, last gone
    asio::ip::tcp::socket socket_;
    asio::ip::tcp::resolver resolver_;
    asio::steady_timer deadline_;
    asio::steady_timer sendTimer_;
    DelayLine delays_;
};

}  // namespace ZebFramework
