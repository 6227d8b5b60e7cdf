#pragma once
// One TCP socket with its own I/O completion thread, for the TCP client.
// Every operation on the socket runs on that thread (asio sockets are not
// safe for use from several threads), so other threads post work to it.
#include <asio.hpp>

#include <functional>
#include <optional>
#include <thread>

#include "net/DelayLine.h"

namespace ZebFramework {

class TcpConnection {
  public:
    TcpConnection();
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    asio::ip::tcp::socket& socket() { return socket_; }
    // The connect's name lookup and deadline, used on the completion thread.
    asio::ip::tcp::resolver& resolver() { return resolver_; }
    asio::steady_timer& deadline() { return deadline_; }
    // The network conditioner's held-back sends and receives.
    DelayLine& delays() { return delays_; }

    // Turns no-delay on (small requests leave at once). Throws asio::system_error.
    void SetNoDelay();
    // Cancels the lookup, the deadline and the held-back work and closes the
    // socket, quietly.
    // Completion thread.
    void Abort();
    // Starts the completion thread; idempotent.
    void StartThread();

    void Post(std::function<void()> work) { asio::post(io_, std::move(work)); }
    // Runs `work` on the completion thread and waits for it (at once when the
    // thread is not running or is the caller).
    void RunAndWait(const std::function<void()>& work);
    // Lets the thread run the completions still due (cancelled operations
    // included) and joins it. The socket must be closed first.
    void Stop();

  private:
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    asio::ip::tcp::socket socket_;
    asio::ip::tcp::resolver resolver_;
    asio::steady_timer deadline_;
    DelayLine delays_;
    std::thread thread_;
};

}  // namespace ZebFramework
