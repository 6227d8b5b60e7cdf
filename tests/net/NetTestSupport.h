#pragma once
// Shared pieces of the network tests: frames built by hand, a client whose
// script functions record what they get, and a tick loop that waits for a
// condition.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/AsynchronousClient.h"
#include "support/Await.h"
#include "support/ServerProcess.h"

namespace zebtest {

// One frame: header (upper-case unless `lower`) and body, Base64 of gzip
// when `gzip`, else the JSON itself (ASCII JSON only).
std::string Frame(const std::string& json, bool gzip = true, bool lower = false);

// zeb-server with the TCP endpoint on a system-chosen port.
class GameServer {
  public:
    explicit GameServer(std::vector<std::string> extraArgs = {});
    unsigned short port() const { return port_; }
    // What the server logged on its standard output so far.
    std::string Output() const { return process_.Output(); }

  private:
    zeb::test::ServerProcess process_;
    unsigned short port_;
};

// A suite that shares one zeb-server (TCP, gzip replies) among its tests.
class SharedServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new GameServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static unsigned short port() { return server->port(); }

    static inline GameServer* server = nullptr;
};

// A port on 127.0.0.1 where nothing listens.
unsigned short ClosedPort();

using Reply = std::pair<std::uint32_t, std::optional<std::string>>;

// An AsynchronousClient with recording script functions. The close function
// fails `closeFailures` times before it returns normally.
class ProbeClient {
  public:
    ProbeClient();
    ProbeClient(const ProbeClient&) = delete;
    ProbeClient& operator=(const ProbeClient&) = delete;

    ZebFramework::AsynchronousClient& operator*() { return *client; }
    ZebFramework::AsynchronousClient* operator->() { return client.get(); }

    // StartConnection, then ticks until connected.
    void Connect(unsigned short port, const std::string& host = "127.0.0.1");
    void Send(std::uint32_t id, const std::string& method, const std::string& params = {});
    // Ticks (once per loop turn) until the condition holds; false on timeout.
    template <class Condition>
    bool TickUntil(Condition&& condition) {
        return zeb::test::Await([&] {
            client->Tick();
            return condition();
        });
    }
    bool TickUntilReplies(std::size_t n) {
        return TickUntil([&] { return replies.size() >= n; });
    }

    std::shared_ptr<ZebFramework::AsynchronousClient> client;
    std::vector<Reply> replies;
    int closeCalls = 0;
    int closeFailures = 0;
    // Thrown from the reply function for these ids.
    std::vector<std::uint32_t> failOn;
};

}  // namespace zebtest
