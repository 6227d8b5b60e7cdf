#pragma once
// zeb-server is a set of parts (HTTP content hosting, the TCP and KCP game
// endpoints), each with its own options. A part that is enabled starts on
// the shared I/O context and prints "READY <name> <port>" once it listens,
// so tests that start the server on port 0 learn the port chosen.
#include <CLI/CLI.hpp>
#include <asio.hpp>
#include <functional>
#include <memory>
#include <vector>

namespace zebserver {

class ServerPart {
  public:
    virtual ~ServerPart() = default;
    virtual void AddOptions(CLI::App& app) = 0;
    virtual bool Enabled() const = 0;
    // Starts listening; false (with a message on stderr) when it cannot.
    virtual bool Start(asio::io_context& io) = 0;
    virtual void Stop() {}
};

std::unique_ptr<ServerPart> MakeHttpContentPart();
std::unique_ptr<ServerPart> MakeTcpGamePart();
std::unique_ptr<ServerPart> MakeKcpGamePart();

// Prints the READY line and flushes.
void AnnounceReady(const char* name, unsigned short port);

// Listens on `endpoint` (address reuse on) and hands every connection it
// accepts to `onAccept` until the acceptor is closed. Throws
// std::system_error when it cannot listen.
std::unique_ptr<asio::ip::tcp::acceptor> AcceptConnections(
    asio::io_context& io, const asio::ip::tcp::endpoint& endpoint,
    std::function<void(asio::ip::tcp::socket)> onAccept);

}  // namespace zebserver
