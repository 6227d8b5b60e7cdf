// The network conditioner's profiles and decisions (seeded, so counts are
// exact for a given seed and the bounds below hold for any).
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "net/NetConditioner.h"

namespace {

using namespace std::chrono_literals;
using ZebFramework::NetConditioner;
using ZebFramework::NetProfile;
using Direction = NetConditioner::Direction;

// Each text is parsed, written back by Text() and parsed once more, so the canonical form must be
// a fixed point. Units are normalised on the way: 0.5s becomes 500ms, and 256kbit becomes 256000 /
// 8 = 32000B. A seed with nothing to randomise is written as the empty profile.
TEST(NetProfileTest, GoodProfilesReadBackCanonically) {
    struct Case {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"", ""},
        {"off", ""},
        {"latency=80ms,jitter=20ms,loss=3%", "latency=80ms,jitter=20ms,loss=3%"},
        {" latency = 0.5s , duplicate=1% ", "latency=500ms,dup=1%"},
        {"jitter=250us", "jitter=250us"},
        {"reorder=2.5%,bandwidth=256kbit", "reorder=2.5%,bandwidth=32000B"},
        {"bandwidth=1MiB", "bandwidth=1048576B"},
        {"loss=100%,seed=7", "loss=100%,seed=7"},
        {"seed=7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NetProfile profile = NetProfile::Parse(c.text);
        EXPECT_EQ(profile.Text(), c.canonical);
        EXPECT_EQ(NetProfile::Parse(profile.Text()).Text(), c.canonical);
    }
    NetProfile profile = NetProfile::Parse("latency=80ms,jitter=20ms,loss=3%");
    EXPECT_EQ(profile.latency, 80ms);
    EXPECT_EQ(profile.jitter, 20ms);
    // Rates are held as fractions, so 3% reads back as 0.03.
    EXPECT_DOUBLE_EQ(profile.loss, 0.03);
}

// The message only has to contain the given fragment, which leaves the wording free as long as it
// still points at the fault.
TEST(NetProfileTest, BadProfilesNameTheItem) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"latency", "latency"},        {"latency=80", "unit"},         {"latency=fast", "number"},
        {"loss=3", "percentage"},      {"loss=120%", "over 100%"},     {"loss=-1%", "negative"},
        {"speed=3", "unknown"},        {"bandwidth=10", "unit"},       {"bandwidth=0kbit", "under one"},
        {"seed=x", "whole number"},    {"loss=1%,loss=2%", "twice"},   {"latency=2h", "unit"},
        {"latency=99999s", "an hour"}, {"latency=80ms,,loss=1%", "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            NetProfile::Parse(c.text);
            // Reached only when Parse returns normally, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(NetConditionerTest, DatagramsAreLostDuplicatedAndReorderedAtTheGivenRates) {
    NetConditioner net(NetProfile::Parse("loss=20%,dup=10%,reorder=5%,seed=11"));
    auto now = NetConditioner::Clock::now();
    int copies = 0;
    // Datagram returns one delivery time per copy, so the list is empty for a lost datagram and
    // longer than one for a duplicated one.
    for (int i = 0; i < 10000; ++i) copies += static_cast<int>(net.Datagram(Direction::Up, 100, now).size());
    auto c = net.Counters();
    EXPECT_EQ(c.dropped + c.passed, 10000u);
    // 20% of 10000 is 2000 with a standard deviation of 40, so the margin of 200 is five
    // deviations wide.
    EXPECT_NEAR(static_cast<double>(c.dropped), 2000, 200);
    EXPECT_NEAR(static_cast<double>(c.duplicated), 800, 120);  // 10% of those that passed
    // Reordering is also drawn from the datagrams that passed: 5% of about 8000.
    EXPECT_NEAR(static_cast<double>(c.reordered), 400, 80);
    EXPECT_EQ(copies, static_cast<int>(c.passed + c.duplicated));
}

TEST(NetConditionerTest, ReorderedDatagramsAreOvertaken) {
    NetConditioner net(NetProfile::Parse("latency=20ms,reorder=50%,seed=3"));
    auto now = NetConditioner::Clock::now();
    auto first = net.Datagram(Direction::Down, 10, now);
    bool overtaken = false;
    for (int i = 1; i < 20 && !overtaken; ++i) {
        auto at = net.Datagram(Direction::Down, 10, now + std::chrono::milliseconds(i));
        // No loss is configured, so at[0] exists. A datagram sent later but due earlier than the
        // remembered one has overtaken it.
        overtaken = net.Counters().reordered > 0 && at[0] < first[0];
        // The reference moves along until the first reordering is counted, then stays put for the
        // comparison.
        if (net.Counters().reordered == 0) first = at;
    }
    EXPECT_TRUE(overtaken);
}

// All chunks are offered at the same instant, so the cap alone spaces them: 10 bytes at 1000 B/s
// take 10 ms, and the 200th cannot be due before 2000 ms. The final Down chunk must be due within
// 300 ms, which it would miss if it queued behind the Up chunks.
TEST(NetConditionerTest, StreamChunksKeepTheirOrderAndPayTheLatencyAndTheCap) {
    NetConditioner net(NetProfile::Parse("latency=50ms,jitter=40ms,loss=10%,bandwidth=1000B,seed=5"));
    auto now = NetConditioner::Clock::now();
    auto last = now;
    for (int i = 0; i < 200; ++i) {
        auto at = net.Stream(Direction::Up, 10, now);
        EXPECT_GE(at, last);
        EXPECT_GE(at, now + 10ms);  // at least the chunk's own 10 ms at 1000 B/s
        last = at;
    }
    // 200 chunks of 10 bytes at 1000 B/s leave over two seconds.
    EXPECT_GE(last, now + 2s);
    // On a stream the loss rate shows up as retransmissions, not as missing chunks.
    EXPECT_GT(net.Counters().retransmitted, 0u);
    EXPECT_EQ(net.Counters().dropped, 0u);  // a stream never loses bytes
    // The other direction has a cap of its own.
    EXPECT_LE(net.Stream(Direction::Down, 10, now), now + 10ms + 50ms + 40ms + 200ms);
}

TEST(NetConditionerTest, SwitchingOffPassesEverythingAtOnce) {
    NetConditioner net(NetProfile::Parse("latency=1s,loss=100%"));
    EXPECT_TRUE(net.Active());
    auto now = NetConditioner::Clock::now();
    EXPECT_TRUE(net.Datagram(Direction::Up, 1, now).empty());
    // The profile is replaced on the live object, so neither the old latency nor the old loss may
    // affect the next datagram.
    net.Set(NetProfile::Parse("off"));
    EXPECT_FALSE(net.Active());
    auto at = net.Datagram(Direction::Up, 1, now);
    // Stops the test before at[0] is read from an empty list.
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0], now);
}

}  // namespace
