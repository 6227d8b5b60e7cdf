/*
 * Readiness output and accept loop shared by the server's endpoints. AcceptConnections opens the
 * listener and starts a chain in which each successful accept hands its socket to the callback and
 * then starts the next one.
 */
#include "ServerPart.h"

#include <cstdio>
#include <utility>

namespace zebserver {

void AnnounceReady(const char* name, unsigned short port) {
    std::printf("READY %s %u\n", name, static_cast<unsigned>(port));
    std::fflush(stdout);
}

namespace {

using OnAccept = std::function<void(asio::ip::tcp::socket)>;

void AcceptNext(asio::ip::tcp::acceptor& acceptor, std::shared_ptr<const OnAccept> onAccept) {
    // An accept error ends the chain, and the acceptor, captured by reference, is then not touched
    // again. The callback is shared so one copy serves all rounds.
    acceptor.async_accept([&acceptor, onAccept](const std::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec) return;  // closed by Stop
        (*onAccept)(std::move(socket));
        AcceptNext(acceptor, onAccept);
    });
}

}  // namespace

std::unique_ptr<asio::ip::tcp::acceptor> AcceptConnections(asio::io_context& io,
                                                           const asio::ip::tcp::endpoint& endpoint,
                                                           OnAccept onAccept) {
    // Opens, sets reuse_address, binds and listens.
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(io, endpoint);
    AcceptNext(*acceptor, std::make_shared<const OnAccept>(std::move(onAccept)));
    return acceptor;
}

}  // namespace zebserver
