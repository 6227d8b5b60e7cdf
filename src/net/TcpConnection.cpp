#include "net/TcpConnection.h"
#include "platform/core/Context.h"

#include <future>

namespace ZebFramework {

TcpConnection::TcpConnection()
    : work_(asio::make_work_guard(io_)), socket_(io_), resolver_(io_), deadline_(io_), delays_(io_) {}

TcpConnection::~TcpConnection() {
    if (thread_.joinable()) {
        RunAndWait([this] { Abort(); });
        Stop();
    }
}

void TcpConnection::SetNoDelay() {
    socket_.set_option(asio::ip::tcp::no_delay(true));
}

void TcpConnection::Abort() {
    resolver_.cancel();
    deadline_.cancel();
    delays_.Clear();
    std::error_code ignored;
    socket_.close(ignored);
}

void TcpConnection::StartThread() {
    if (!thread_.joinable()) thread_ = std::thread(engine::Context::Bound([this] { io_.run(); }));
}

void TcpConnection::RunAndWait(const std::function<void()>& work) {
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id() || io_.stopped()) {
        work();
        return;
    }
    std::promise<void> done;
    asio::post(io_, [&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

void TcpConnection::Stop() {
    work_.reset();
    if (thread_.joinable()) thread_.join();
}

}  // namespace ZebFramework
