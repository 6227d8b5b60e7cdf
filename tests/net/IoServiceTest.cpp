// The shared I/O service: a lane's handlers run one at a time, in order, in
// the context of the client that made the lane; a drain waits for the last
// of them; and connections add no threads to the process.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <list>
#include <vector>

#include "NetTestSupport.h"
#include "net/IoService.h"
#include "platform/core/Context.h"
#include "support/ConsoleCapture.h"
#include "support/ProcessThreads.h"

namespace {

using ZebFramework::IoLane;
using ZebFramework::IoService;

TEST(IoLane, HandlersRunOneAtATimeInOrderInTheMakersContext) {
    engine::Context client;
    std::vector<std::unique_ptr<IoLane>> lanes;
    {
        engine::Context::Scope scope(client);
        for (int i = 0; i < 4; ++i) lanes.push_back(std::make_unique<IoLane>());
    }
    std::vector<std::vector<int>> seen(lanes.size());
    std::vector<std::atomic<int>> inside(lanes.size());
    std::atomic<int> overlaps{0}, foreign{0};
    for (int n = 0; n < 500; ++n)
        for (std::size_t l = 0; l < lanes.size(); ++l)
            lanes[l]->Post([&, l, n] {
                if (inside[l]++ != 0) ++overlaps;
                if (&engine::Context::Current() != &client || !lanes[l]->InLane()) ++foreign;
                seen[l].push_back(n);
                --inside[l];
            });
    for (auto& lane : lanes) lane->Drain();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(foreign.load(), 0);
    for (const std::vector<int>& order : seen) {
        ASSERT_EQ(order.size(), 500u);
        for (int n = 0; n < 500; ++n) EXPECT_EQ(order[n], n);
    }
    // On the lane itself RunAndWait runs at once rather than waiting for itself.
    bool nested = false;
    lanes[0]->RunAndWait([&] { lanes[0]->RunAndWait([&] { nested = true; }); });
    EXPECT_TRUE(nested);
}

TEST(IoLane, ADrainWaitsForTheCancelledHandlers) {
    IoLane lane;
    asio::steady_timer timer(lane.executor());
    std::atomic<bool> ran{false};
    timer.expires_after(std::chrono::hours(1));
    timer.async_wait(
        lane.Wrap([&](const std::error_code& ec) { ran = (ec == asio::error::operation_aborted); }));
    lane.Post([&] { timer.cancel(); });
    lane.Drain();
    EXPECT_TRUE(ran.load());
}

class SharedIoTest : public zebtest::SharedServerTest {
  protected:
    zeb::test::ConsoleCapture console;
};

TEST_F(SharedIoTest, TcpConnectionsAddNoThreads) {
    // A connection on each of the pool's contexts first: a context's first
    // name lookup starts the lookup thread that context keeps.
    std::list<zebtest::ProbeClient> warm(1);
    warm.front().Connect(port());
    ASSERT_GT(IoService::Threads(), 0u);
    for (std::size_t i = 1; i < IoService::Threads(); ++i) warm.emplace_back().Connect(port());
    const int before = zeb::test::ProcessThreads();
    std::list<zebtest::ProbeClient> clients(16);
    for (zebtest::ProbeClient& c : clients) c.Connect(port());
    for (zebtest::ProbeClient& c : clients) c.Send(7, "ClientRPC.Echo", "\"x\"");
    for (zebtest::ProbeClient& c : clients) ASSERT_TRUE(c.TickUntilReplies(1));
    EXPECT_EQ(zeb::test::ProcessThreads(), before);
    for (zebtest::ProbeClient& c : clients) {
        EXPECT_EQ(c.replies.at(0), zebtest::Reply(7, "[\"x\"]"));
        c->HandleCloseConnection();
    }
    for (zebtest::ProbeClient& c : warm) c->HandleCloseConnection();
}

}  // namespace
