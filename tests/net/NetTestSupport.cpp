/*
 * Builds wire frames by hand, starts a server process for the tests and drives a client whose
 * callbacks record what arrives. Connect and the waiting helpers tick the client themselves, so
 * replies and close calls are gathered while a test waits.
 */
#include "NetTestSupport.h"

#include <asio.hpp>

#include <cstdio>
#include <stdexcept>

#include "net/Base64.h"
#include "net/Gzip.h"

namespace zebtest {

std::string Frame(const std::string& json, bool gzip, bool lower) {
    std::string body = gzip ? ZebFramework::Base64::Encode(ZebFramework::GzipCompress(json)) : json;
    // Eight digits and the terminator fit easily. The length counts bytes, which equals UTF-16
    // units only for ASCII.
    char header[16];
    std::snprintf(header, sizeof header, lower ? "%08zx" : "%08zX", body.size());
    return header + body;
}

GameServer::GameServer(std::vector<std::string> extraArgs)
    : process_(ZEB_SERVER_PATH,
               [&] {
                   std::vector<std::string> args{"--tcp", "0"};
                   args.insert(args.end(), extraArgs.begin(), extraArgs.end());
                   return args;
               }()),
      port_(static_cast<unsigned short>(process_.WaitReady("tcp"))) {
    // WaitReady has to come first, as it supplies the chosen port; 0 means there is none.
    if (port_ == 0) throw std::runtime_error("zeb-server did not report READY tcp");
}

unsigned short ClosedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();  // closed again when the acceptor goes
}

ProbeClient::ProbeClient() : client(std::make_shared<ZebFramework::AsynchronousClient>()) {
    // Both callbacks capture this, so the probe must stay at its address while they can run. A
    // reply is recorded before any throw, so failing ids still count in replies.
    client->SetOnSocketCallFunc(
        ZebFramework::ReplyCallback([this](std::uint32_t id, const std::optional<std::string>& r) {
            replies.emplace_back(id, r);
            for (std::uint32_t bad : failOn)
                if (bad == id) throw std::runtime_error("script failed on " + std::to_string(id));
        }));
    client->SetSocketUnaskedCloseCallFunc(ZebFramework::CloseCallback([this] {
        ++closeCalls;
        if (closeFailures > 0) {
            --closeFailures;
            throw std::runtime_error("close function failed");
        }
    }));
}

void ProbeClient::Connect(unsigned short port, const std::string& host) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(client->StartConnection(host, port));
    ASSERT_TRUE(
        TickUntil([&] { return client->SocketState() == ZebFramework::ESocketState::GOSS_Connected; }));
}

void ProbeClient::Send(std::uint32_t id, const std::string& method, const std::string& params) {
    ASSERT_TRUE(client->CallMethod(ZebFramework::RPCRequest(id, method, params)));
}

}  // namespace zebtest
