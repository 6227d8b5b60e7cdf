/*
 * Builds the bench around each KCP client test: a server process, a fresh world with a network
 * manager, and a client whose replies are recorded. SetUp makes the manager and then the client,
 * ConnectThroughRelay puts a relay between client and server, and TearDown undoes this starting
 * from the client. The free functions build the reply and parameter texts that tests send or
 * expect.
 */
#include "KcpClientFixture.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "core/Facade.h"
#include "core/Names.h"
#include "core/TextFormat.h"
#include "net/Base64.h"
#include "net/Gzip.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace zebtest {

KcpServer::KcpServer(std::vector<std::string> extraArgs)
    : process_(ZEB_SERVER_PATH,
               [&] {
                   // Port 0 leaves the choice to the system. process_ is declared before port_, so
                   // the server is already started when WaitReady asks for its port.
                   std::vector<std::string> args{"--kcp", "0"};
                   args.insert(args.end(), extraArgs.begin(), extraArgs.end());
                   return args;
               }()),
      port_(static_cast<unsigned short>(process_.WaitReady("kcp"))) {
    if (port_ == 0) throw std::runtime_error("zeb-server did not report READY kcp");
}

std::string GzipReply(const std::string& json) {
    std::string body = ZebFramework::Base64::Encode(ZebFramework::GzipCompress(json));
    // The header is the length of the Base64 text, not of the JSON, as eight hex digits: 24
    // characters give "00000018".
    return TextFormat::Format("{0:X8}", {body.size()}) + body;
}

std::string RawChunks(const std::vector<std::string>& chunks) {
    // The chunks "ab" and "c" give {"chunks":["ab","c"],"pauseMs":0}.
    return nlohmann::json{{"chunks", chunks}, {"pauseMs", 0}}.dump();
}

void KcpClientTest::SetUp() {
    engine::World::Instance().Reset();
    engine::GameObject::Create("GameManager");
    AppFacade::Instance().AddManager<ScriptKit::NetworkManager>(ScriptKit::ManagerName::Network);
    manager = AppFacade::Instance().GetManager<ScriptKit::NetworkManager>(ScriptKit::ManagerName::Network);
    ASSERT_NE(manager, nullptr);
    // The suite shares one server, so each client takes a new conversation number.
    client = ZebFramework::KCPClient::New(nextConv++);
    client->SetOnSocketCallFunc(
        ZebFramework::ReplyCallback([this](std::uint32_t id, const std::optional<std::string>& result) {
            // Recorded before the throw, so an id in failOn still appears in replies.
            replies.emplace_back(id, result);
            for (std::uint32_t bad : failOn)
                if (bad == id) throw std::runtime_error("script failed on " + std::to_string(id));
        }));
}

void KcpClientTest::TearDown() {
    // The client closes while its relay still runs. The world is reset last, because the lines
    // before it still use manager.
    if (client) client->Close();
    client.reset();
    if (manager) manager->kcpClient.reset();
    if (relay) relay->Stop();
    engine::World::Instance().Reset();
}

void KcpClientTest::ConnectThroughRelay(Impairment impairment) {
    asio::ip::udp::endpoint target(asio::ip::make_address("127.0.0.1"), server->port());
    // The fixed seed 7 repeats the relay's random choices from run to run. A second call replaces
    // the relay.
    relay = std::make_unique<LossyRelay>(target, impairment, 7);
    relay->Start();
    client->Connect("127.0.0.1", relay->Port());
}

void KcpClientTest::Send(std::uint32_t id, const std::string& method, const std::string& params) {
    client->SendMessage(ZebFramework::RPCRequest(id, method, params));
}

std::vector<KcpReply> KcpClientTest::SendEchoes(std::uint32_t n) {
    std::vector<KcpReply> expected;
    for (std::uint32_t id = 1; id <= n; ++id) {
        // For n = 2 the parameters are "n1" and "n2" in quotes, and the expected replies are
        // ["n1"] and ["n2"].
        std::string param = "\"n" + std::to_string(id) + "\"";
        Send(id, "ClientRPC.Echo", param);
        expected.emplace_back(id, "[" + param + "]");
    }
    return expected;
}

}  // namespace zebtest
