#pragma once
// The KCP client's test bench: one zeb-server (KCP endpoint) per suite, a
// lossy relay per test between the client and the server, a registered
// NetworkManager, and a client whose reply function records what it gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/KCPClient.h"
#include "net/NetworkManager.h"
#include "support/Await.h"
#include "support/ConsoleCapture.h"
#include "support/LossyRelay.h"
#include "support/ServerProcess.h"

namespace zebtest {

// zeb-server with the KCP endpoint on a system-chosen port.
class KcpServer {
  public:
    explicit KcpServer(std::vector<std::string> extraArgs = {});
    unsigned short port() const { return port_; }
    std::string Output() const { return process_.Output(); }

  private:
    zeb::test::ServerProcess process_;
    unsigned short port_;
};

// Header and body of a reply whose JSON is `json`: Base64 of gzip.
std::string GzipReply(const std::string& json);
// The params of Test.Raw: each chunk becomes one KCP message, no pauses.
std::string RawChunks(const std::vector<std::string>& chunks);

using KcpReply = std::pair<std::uint32_t, std::optional<std::string>>;

class KcpClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new KcpServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override;
    void TearDown() override;

    // Starts the relay in front of the server and connects the client to it.
    void ConnectThroughRelay(Impairment impairment = {});
    void Send(std::uint32_t id, const std::string& method, const std::string& params = {});
    // Sends echoes 1..n of "n<id>"; the replies they should get, in order.
    std::vector<KcpReply> SendEchoes(std::uint32_t n);
    // Runs the manager's frame step until the condition holds.
    template <class Condition>
    bool FramesUntil(Condition&& condition) {
        return zeb::test::Await([&] {
            manager->Update();
            return condition();
        });
    }
    bool FramesUntilReplies(std::size_t n) {
        return FramesUntil([&] { return replies.size() >= n; });
    }
    // Waits, delivering nothing, until `n` segments wait in the client.
    bool AwaitWaiting(std::size_t n) {
        return zeb::test::Await([&] { return client->WaitingSegments() >= n; });
    }

    static inline KcpServer* server = nullptr;
    static inline std::uint32_t nextConv = 0x11223344;

    ScriptKit::NetworkManager* manager = nullptr;
    std::unique_ptr<LossyRelay> relay;
    std::shared_ptr<ZebFramework::KCPClient> client;
    std::vector<KcpReply> replies;
    std::vector<std::uint32_t> failOn;  // the reply function throws for these ids
    zeb::test::ConsoleCapture console;
};

}  // namespace zebtest
