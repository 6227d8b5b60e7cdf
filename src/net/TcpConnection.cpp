/*
 * Builds one socket with its resolver and timers on a single lane, and takes them down on that
 * same lane.
 */
#include "net/TcpConnection.h"

namespace ZebFramework {

TcpConnection::TcpConnection()
    : socket_(lane_.executor()),
      resolver_(lane_.executor()),
      deadline_(lane_.executor()),
      sendTimer_(lane_.executor()),
      delays_(lane_) {}

TcpConnection::~TcpConnection() {
    // Aborting comes before the drain: cancelled operations complete promptly, whereas Stop would
    // otherwise wait for pending timers and reads.
    RunAndWait([this] { Abort(); });
    Stop();
}

void TcpConnection::SetNoDelay() {
    socket_.set_option(asio::ip::tcp::no_delay(true));
}

void TcpConnection::Abort() {
    resolver_.cancel();
    deadline_.cancel();
    sendTimer_.cancel();
    delays_.Clear();
    std::error_code ignored;
    socket_.close(ignored);
}

}  // namespace ZebFramework
