// The TCP client against zeb-server --faults: each fault gives the outcome
// docs/server.md lists for it, the server counts it, and the client never
// crashes. A bad fault list is a usage error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "support/ConsoleCapture.h"

namespace {

using zebtest::GameServer;
using zebtest::ProbeClient;
using zebtest::Reply;

// The server's log reaches the test through a pipe: awaited, not read at once.
bool Logged(const GameServer& server, const std::string& line) {
    return zeb::test::Await([&] { return server.Output().find(line) != std::string::npos; });
}

// Queues requests 1 to n and returns the replies they should bring, without waiting for them. Echo
// hands its parameter back in brackets, so id 3 expects {3, "[3]"}; the caller must tick the
// client to collect the real ones.
std::vector<Reply> Echoes(ProbeClient& c, std::uint32_t n) {
    std::vector<Reply> expected;
    for (std::uint32_t id = 1; id <= n; ++id) {
        c.Send(id, "ClientRPC.Echo", std::to_string(id));
        expected.emplace_back(id, "[" + std::to_string(id) + "]");
    }
    return expected;
}

TEST(ServerFaults, SplitAndStalledRepliesArriveWholeAndAreCounted) {
    zeb::test::ConsoleCapture console;
    GameServer server({"--faults", "split,stall=10ms@30%,seed=2"});
    ProbeClient c;
    c.Connect(server.port());
    auto expected = Echoes(c, 20);
    ASSERT_TRUE(c.TickUntilReplies(expected.size()));
    EXPECT_EQ(c.replies, expected);
    EXPECT_EQ(c.closeCalls, 0);
    // The newline closes the number, so a search for "tcp 1" cannot be met by a line ending in
    // "tcp 10".
    EXPECT_TRUE(Logged(server, "FAULT split tcp 10\n"));
    EXPECT_TRUE(Logged(server, "FAULT stall tcp 1\n"));
}

TEST(ServerFaults, CorruptRepliesAndResetsAreOneLoss) {
    for (const char* faults : {"corrupt", "reset=30"}) {
        SCOPED_TRACE(faults);
        zeb::test::ConsoleCapture console;
        GameServer server({"--faults", faults});
        ProbeClient c;
        c.Connect(server.port());
        Echoes(c, 5);
        ASSERT_TRUE(c.TickUntil([&] { return c.closeCalls > 0; }));
        // Ticks on after the loss, so that a second report would show up in closeCalls.
        for (int i = 0; i < 5; ++i) c->Tick();
        EXPECT_EQ(c.closeCalls, 1);
        EXPECT_LT(c.replies.size(), 5u);
        // The prefix alone is checked because both faults of the loop share this line.
        EXPECT_TRUE(Logged(server, "FAULT "));
    }
}

TEST(ServerFaults, BadFaultListsAreUsageErrors) {
    for (const char* faults : {"explode", "stall", "stall=5", "reset=0", "drop@0%", "drop@150%", "split=3"}) {
        SCOPED_TRACE(faults);
        // The quotes keep the list one shell word, and 2>&1 puts both output streams into the pipe
        // being read.
        std::string command = std::string(ZEB_SERVER_PATH) + " --tcp 0 --faults '" + faults + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        // pclose returns a wait status, not the exit code. WIFEXITED must hold before WEXITSTATUS
        // means anything, so a server killed by a signal fails the check too.
        int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
        EXPECT_NE(output.find("bad fault"), std::string::npos) << output;
        EXPECT_NE(output.find("Usage"), std::string::npos) << output;
    }
}

}  // namespace
