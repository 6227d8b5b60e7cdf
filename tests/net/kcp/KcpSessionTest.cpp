// Sessions back to back on an in-memory link with a virtual clock, and
// single sessions fed crafted datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "KcpPair.h"

namespace {

using kcp::Command;
using kcp::Kcp;
using kcp::SegmentHeader;
using kcptest::KcpPair;
using kcptest::Wire;

constexpr std::uint32_t kConv = 0x11223344;

std::string MessageText(int index, std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t k = 0; k < size; ++k) text[k] = static_cast<char>('a' + (index + k) % 26);
    return text;
}

SegmentHeader Header(Command cmd, std::uint32_t sn, std::uint32_t ts = 0, std::uint32_t len = 0) {
    SegmentHeader h;
    h.conv = kConv;
    h.cmd = static_cast<std::uint8_t>(cmd);
    h.wnd = 128;
    h.ts = ts;
    h.sn = sn;
    h.len = len;
    return h;
}

// Appends one segment (header exactly as given, then `payload`) to `out`.
void Append(std::vector<std::uint8_t>& out, const SegmentHeader& h, std::string_view payload = {}) {
    const std::size_t at = out.size();
    out.resize(at + kcp::kHeaderSize);
    kcp::EncodeHeader(h, out.data() + at);
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<std::uint8_t> Datagram(const SegmentHeader& h, std::string_view payload = {}) {
    std::vector<std::uint8_t> out;
    Append(out, h, payload);
    return out;
}

// A single session whose output is recorded, for crafted-input tests.
struct Recorded {
    Recorded()
        : session(kConv, [this](std::span<const std::uint8_t> d) { sent.emplace_back(d.begin(), d.end()); }) {
        kcptest::UseFastMode(session);
        session.Update(0);
    }
    // The sn of every PUSH written since the last call.
    std::vector<std::uint32_t> TakePushes() {
        std::vector<std::uint32_t> sns;
        for (const auto& d : sent) {
            for (const auto& seg : kcptest::SegmentsOf(d)) {
                if (seg.cmd == static_cast<std::uint8_t>(Command::kPush)) sns.push_back(seg.sn);
            }
        }
        sent.clear();
        return sns;
    }
    std::vector<std::vector<std::uint8_t>> sent;
    Kcp session;
};

// Sends `count` messages from A to B over a link losing `loss` of the
// datagrams both ways; returns what B received, checking Check() on the way.
std::vector<std::string> LossyTransfer(std::uint32_t startClock, double loss, int count) {
    KcpPair pair(startClock);
    std::mt19937 random(7);
    std::bernoulli_distribution lose(loss);
    pair.drop = [&](const Wire&) { return lose(random); };
    for (int i = 0; i < count; ++i) pair.a.Send(MessageText(i, 1 + (i * 331) % 2000));
    std::vector<std::string> received;
    pair.RunUntil([&] {
        const std::int32_t untilNext = kcp::SerialDiff(pair.a.Check(pair.now), pair.now);
        EXPECT_TRUE(untilNext >= 0 && untilNext <= 10) << untilNext;
        for (auto& m : kcptest::ReceiveAll(pair.b)) received.push_back(std::move(m));
        return received.size() == static_cast<std::size_t>(count) && pair.a.WaitSnd() == 0;
    });
    return received;
}

void ExpectMessages(const std::vector<std::string>& received, int count) {
    ASSERT_EQ(received.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(received[i], MessageText(i, 1 + (i * 331) % 2000)) << "message " << i;
    }
}

// ---- delivery and loss ----

TEST(KcpDelivery, DeliversMessagesInOrderOverACleanLink) {
    ExpectMessages(LossyTransfer(0, 0.0, 60), 60);
}

TEST(KcpDelivery, DeliversEverythingInOrderDespiteLossBothWays) {
    ExpectMessages(LossyTransfer(0, 0.3, 150), 150);
}

TEST(KcpDelivery, DeliversAcrossClockWrapAround) {
    ExpectMessages(LossyTransfer(0xFFFFF000u, 0.3, 150), 150);
}

TEST(KcpRetransmission, ResendsALostSegmentWhenItsTimerRunsOutAcrossTheWrap) {
    KcpPair pair(0xFFFFFF9Cu);         // 100 ms before the clock wraps
    pair.a.SetNodelay(-1, -1, 0, -1);  // timeouts only
    int pushes = 0;
    pair.drop = [&](const Wire& w) { return w.from == 'A' && pushes++ == 0; };
    pair.a.Send("hello");
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.PeekSize() == 5; }));

    const auto sent = pair.SentBy('A', Command::kPush);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1].first - sent[0].first, 200u);  // the initial timeout
    EXPECT_LT(sent[1].first, sent[0].first);         // and the clock wrapped in between
    EXPECT_EQ(sent[1].second.ts, sent[1].first);     // a retransmission carries its own clock
    EXPECT_EQ(pair.a.GetStats().xmit, 1u);
}

// After `threshold` acks for later segments, each in its own Input() call,
// the skipped segment goes out again at the next flush, without waiting
// for its timeout. 0 turns fast resend off.
class KcpFastResend : public ::testing::TestWithParam<int> {};

TEST_P(KcpFastResend, ResendsASkippedSegmentAfterThresholdAcks) {
    const int threshold = GetParam();
    Recorded r;
    r.session.SetNodelay(-1, -1, threshold, -1);
    for (int i = 0; i < 5; ++i) r.session.Send(MessageText(i, 4));
    r.session.Update(10);
    ASSERT_EQ(r.TakePushes(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));

    int resentAfter = 0;
    for (std::uint32_t sn = 1; sn <= 4 && resentAfter == 0; ++sn) {
        r.session.Input(Datagram(Header(Command::kAck, sn, 10)));
        r.session.Update(10 + 10 * sn);
        const auto pushes = r.TakePushes();
        if (!pushes.empty()) {
            EXPECT_EQ(pushes, std::vector<std::uint32_t>{0});
            resentAfter = static_cast<int>(sn);
        }
    }
    EXPECT_EQ(resentAfter, threshold);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, KcpFastResend, ::testing::Values(0, 1, 2, 3));

// Acks that the peer wrote in one flush share a ts: together they are one
// skip, and only for segments before the first of them.
TEST(KcpRetransmission, AnAckBatchCountsAsOneSkipOfTheSegmentsBeforeItsFirstAck) {
    for (const int threshold : {1, 2}) {
        SCOPED_TRACE(threshold);
        Recorded r;
        r.session.SetNodelay(-1, -1, threshold, -1);
        for (int i = 0; i < 5; ++i) r.session.Send(MessageText(i, 4));
        r.session.Update(10);
        r.TakePushes();

        std::vector<std::uint8_t> batch;
        for (const std::uint32_t sn : {1u, 3u, 4u}) Append(batch, Header(Command::kAck, sn, 10));
        ASSERT_EQ(r.session.Input(batch), kcp::kOk);
        r.session.Update(20);
        EXPECT_EQ(r.TakePushes(),
                  threshold == 1 ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{});
    }
}

TEST(KcpRetransmission, AcksOfAnOlderTransmissionDoNotCountAsSkips) {
    Recorded r;
    for (int i = 0; i < 4; ++i) r.session.Send(MessageText(i, 4));
    r.session.Update(10);
    r.TakePushes();
    r.session.Input(Datagram(Header(Command::kAck, 1, 10)));
    r.session.Update(20);
    // sn 0 times out and is sent again at 210; acks echoing the clock of
    // the first transmissions cannot have skipped the new one.
    r.session.Update(210);
    ASSERT_EQ(r.TakePushes(), (std::vector<std::uint32_t>{0, 2, 3}));
    for (std::uint32_t t = 220; t <= 240; t += 10) {
        r.session.Input(Datagram(Header(Command::kAck, 3, 10)));
        r.session.Update(t);
    }
    EXPECT_TRUE(r.TakePushes().empty());
}

TEST(KcpRetransmission, ReportsADeadLinkAfter20TransmissionsAndKeepsTrying) {
    KcpPair pair;
    pair.drop = [](const Wire&) { return true; };
    pair.a.Send("anyone?");
    auto transmissions = [&] { return pair.SentBy('A', Command::kPush).size(); };
    ASSERT_TRUE(pair.RunUntil([&] { return transmissions() == 19; }, 3'600'000));
    EXPECT_FALSE(pair.a.IsDeadLink());
    ASSERT_TRUE(pair.RunUntil([&] { return transmissions() == 20; }, 3'600'000));
    EXPECT_TRUE(pair.a.IsDeadLink());
    EXPECT_EQ(pair.a.State(), kcp::kDeadLinkState);
    EXPECT_TRUE(pair.RunUntil([&] { return transmissions() == 21; }, 3'600'000));
}

// ---- idle sessions ----

// Idle() promises that no flush writes anything until the next Input() or
// Send(): the client's timer loop skips its ticks on that promise. Checked
// at every tick of a lossy exchange both ways that goes through a window
// closed with nothing left to send (probes), window reports and quiet spells.
TEST(KcpIdle, AnIdleSessionWritesNothingUntilInputOrSend) {
    KcpPair pair;
    std::mt19937 random(11);
    std::bernoulli_distribution lose(0.3);
    pair.drop = [&](const Wire&) { return lose(random); };
    auto written = [&](char from) {
        return std::count_if(pair.log.begin(), pair.log.end(), [&](const Wire& w) { return w.from == from; });
    };
    int idleTicks = 0;
    std::size_t received = 0;
    for (int t = 0; t < 4500; ++t) {
        // Each phase fills B's window (the first exactly, so A has nothing
        // queued while it probes) and B reads only after A's first probe.
        if (t % 1500 == 0)
            for (int i = 0; i < (t == 0 ? 128 : 150); ++i) pair.a.Send(MessageText(i, 8));
        if (t % 700 == 0) pair.b.Send("reply");
        if (t % 1500 >= 900) received += kcptest::ReceiveAll(pair.b).size();
        kcptest::ReceiveAll(pair.a);
        const bool idleA = pair.a.Idle();
        const bool idleB = pair.b.Idle();
        const auto beforeA = written('A');
        const auto beforeB = written('B');
        pair.Tick();
        if (idleA) {
            ++idleTicks;
            EXPECT_EQ(written('A'), beforeA) << "tick " << t;
        }
        if (idleB) {
            EXPECT_EQ(written('B'), beforeB) << "tick " << t;
        }
    }
    EXPECT_GT(idleTicks, 500);
    EXPECT_FALSE(pair.SentBy('A', Command::kWask).empty());
    EXPECT_FALSE(pair.SentBy('B', Command::kWins).empty());
    EXPECT_EQ(received, 428u);
}

// A session left without Update() while idle, as the client's loop leaves
// it, for any gap (past 10 s the flush schedule restarts): a send after the
// gap leaves at once, its loss is resent one timeout later, and the round
// trip is measured from the resend, not from before the gap.
class KcpLongIdle : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(KcpLongIdle, ASendAfterTheGapIsTimedFromTheSend) {
    KcpPair pair;
    pair.a.Send("first");
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.Idle() && pair.b.Idle() && pair.b.PeekSize() > 0; }));
    kcptest::ReceiveAll(pair.b);
    const kcp::Stats before = pair.a.GetStats();
    pair.now += GetParam();  // nobody ticks
    const std::size_t earlier = pair.SentBy('A', Command::kPush).size();
    bool lost = false;
    pair.drop = [&](const Wire& w) { return w.from == 'A' && !std::exchange(lost, true); };
    pair.a.Send("second");
    pair.a.Update(pair.now);  // as the client's SendMessage flushes
    pair.a.Flush();
    const std::uint32_t sentAt = pair.now;
    EXPECT_LE(kcp::SerialDiff(pair.a.Check(pair.now), pair.now), 10);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.WaitSnd() == 0 && pair.b.PeekSize() > 0; }));

    const auto pushes = pair.SentBy('A', Command::kPush);
    ASSERT_EQ(pushes.size(), earlier + 2);
    EXPECT_EQ(pushes[earlier].first, sentAt);
    const std::uint32_t resentAfter = pushes[earlier + 1].first - sentAt;
    EXPECT_GE(resentAfter, before.rxRto);
    EXPECT_LT(resentAfter, before.rxRto + 10);  // at the first tick after the timeout
    EXPECT_NEAR(pair.a.GetStats().srtt, before.srtt, 10);
    EXPECT_EQ(kcptest::ReceiveAll(pair.b), std::vector<std::string>{"second"});
}

INSTANTIATE_TEST_SUITE_P(Gaps, KcpLongIdle, ::testing::Values(35u, 5000u, 9995u, 60000u, 3600000u));

// ---- fragmentation ----

TEST(KcpFragments, ReassemblesAMessageLargerThanTheMtuFromFragmentsInAnyOrder) {
    KcpPair pair;
    // Fragments 0..6 arrive in reverse order, the last one well after them.
    pair.latency = [&](const Wire& w) -> std::uint32_t {
        const auto k = static_cast<std::uint32_t>(pair.log.size());
        if (w.from != 'A' || k > 7) return 20;
        return k == 7 ? 150 : 90 - 10 * k;
    };
    const std::string message = MessageText(3, 10000);
    ASSERT_EQ(pair.a.Send(message), 10000);
    pair.Tick();

    const auto pushes = pair.SentBy('A', Command::kPush);
    ASSERT_EQ(pushes.size(), 8u);  // ceil(10000 / 1376)
    for (std::size_t i = 0; i < pushes.size(); ++i) {
        EXPECT_EQ(pushes[i].second.frg, 7u - i);
        EXPECT_EQ(pushes[i].second.len, i < 7 ? 1376u : 10000u - 7 * 1376u);
    }
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.GetStats().rcvQueue == 7; }));
    std::vector<std::uint8_t> buffer(20000);
    EXPECT_EQ(pair.b.PeekSize(), -1);  // an incomplete message stays invisible
    EXPECT_EQ(pair.b.Recv(buffer), kcp::kRecvIncomplete);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.PeekSize() == 10000; }));
    EXPECT_EQ(pair.b.Recv(std::span(buffer).first(100)), kcp::kRecvBufferTooSmall);
    EXPECT_EQ(kcptest::ReceiveAll(pair.b), std::vector<std::string>{message});
}

TEST(KcpFragments, FragmentsFollowTheMtuUpTo127PerMessage) {
    Kcp session(kConv, nullptr);
    ASSERT_EQ(session.SetMtu(200), kcp::kOk);
    EXPECT_EQ(session.Send(std::string(127 * 176, 'x')), 127 * 176);
    EXPECT_EQ(session.WaitSnd(), 127);
    EXPECT_EQ(session.Send(std::string(127 * 176 + 1, 'x')), kcp::kSendTooLarge);
    EXPECT_EQ(session.WaitSnd(), 127);
}

TEST(KcpFragments, StreamModeMergesSendsAndDeliversOneSegmentPerRecv) {
    KcpPair pair;
    pair.a.SetStreamMode(true);
    pair.b.SetStreamMode(true);
    EXPECT_EQ(pair.a.Send("abc"), 3);
    EXPECT_EQ(pair.a.Send("def"), 3);
    EXPECT_EQ(pair.a.Send(""), 0);
    EXPECT_EQ(pair.a.WaitSnd(), 1);
    EXPECT_EQ(pair.a.Send(std::string(3000, 'z')), 3000);
    EXPECT_EQ(pair.a.WaitSnd(), 3);  // 1376 + 1376 + 254 bytes, every frg 0

    std::vector<std::string> pieces;
    ASSERT_TRUE(pair.RunUntil([&] {
        for (auto& m : kcptest::ReceiveAll(pair.b)) pieces.push_back(std::move(m));
        return pieces.size() == 3;
    }));
    EXPECT_EQ(pieces[0], "abcdef" + std::string(1370, 'z'));
    EXPECT_EQ(pieces[1], std::string(1376, 'z'));
    EXPECT_EQ(pieces[2], std::string(254, 'z'));
    for (const auto& [at, seg] : pair.SentBy('A', Command::kPush)) EXPECT_EQ(seg.frg, 0);
}

// ---- windows ----

TEST(KcpWindows, SendWindowBoundsTheSegmentsInFlight) {
    KcpPair pair;
    pair.a.SetWindowSize(8, 0);
    pair.drop = [](const Wire& w) { return w.from == 'B'; };  // no acks come back
    for (int i = 0; i < 20; ++i) pair.a.Send(MessageText(i, 10));
    pair.RunUntil([] { return false; }, 2000);

    std::set<std::uint32_t> sns;
    for (const auto& [at, seg] : pair.SentBy('A', Command::kPush)) sns.insert(seg.sn);
    EXPECT_EQ(sns, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(pair.a.WaitSnd(), 20);
}

TEST(KcpWindows, AReceiverThatDoesNotReadStopsTheSenderUntilItDoes) {
    KcpPair pair;
    for (int i = 0; i < 300; ++i) pair.a.Send(MessageText(i, 8));
    ASSERT_TRUE(pair.RunUntil([&] { return pair.a.GetStats().rmtWnd == 0; }));
    pair.RunUntil([] { return false; }, 1000);
    EXPECT_EQ(pair.b.GetStats().rcvQueue, 128u);
    EXPECT_EQ(pair.a.GetStats().sndNxt, 128u);  // nothing more left A meanwhile

    std::vector<std::string> received;
    ASSERT_TRUE(pair.RunUntil([&] {
        EXPECT_LE(pair.b.GetStats().rcvQueue, 128u);
        for (auto& m : kcptest::ReceiveAll(pair.b)) received.push_back(std::move(m));
        return received.size() == 300;
    }));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(received[i], MessageText(i, 8));
}

TEST(KcpWindows, ReceiveWindowIsAtLeast128AndDataBeyondItIsDroppedUnacked) {
    Recorded r;
    EXPECT_EQ(r.session.SetWindowSize(4, 16), kcp::kOk);
    std::vector<std::uint8_t> pushes;
    Append(pushes, Header(Command::kPush, 127, 5, 1), "x");  // the window's last slot
    Append(pushes, Header(Command::kPush, 128, 5, 1), "y");  // just past it
    ASSERT_EQ(r.session.Input(pushes), kcp::kOk);
    r.session.Flush();
    ASSERT_EQ(r.sent.size(), 1u);
    const auto acks = kcptest::SegmentsOf(r.sent[0]);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].sn, 127u);
    EXPECT_EQ(acks[0].wnd, 128);  // out-of-order data does not shrink the advertised window
    EXPECT_EQ(r.session.GetStats().rcvBuf, 1u);
}

// ---- MTU ----

TEST(KcpMtu, PacksWholeSegmentsUpToExactlyTheMtu) {
    Recorded r;
    EXPECT_EQ(r.session.SetMtu(49), kcp::kMtuTooSmall);
    ASSERT_EQ(r.session.SetMtu(96), kcp::kOk);
    EXPECT_EQ(r.session.Mss(), 72);
    std::vector<std::uint8_t> pushes;
    for (std::uint32_t sn = 0; sn < 10; ++sn) Append(pushes, Header(Command::kPush, sn, 1, 1), "p");
    ASSERT_EQ(r.session.Input(pushes), kcp::kOk);
    r.session.Flush();
    std::vector<std::size_t> sizes;
    for (const auto& d : r.sent) sizes.push_back(d.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{96, 96, 48}));  // ten 24-byte acks
}

TEST(KcpMtu, SegmentsQueuedBeforeTheMtuShrankStillGoOutWhole) {
    KcpPair pair;
    const std::string big = MessageText(1, 1000);
    pair.a.Send(big);
    ASSERT_EQ(pair.a.SetMtu(100), kcp::kOk);
    pair.a.Send(MessageText(2, 100));  // cut at the new mss: 76 + 24
    ASSERT_TRUE(pair.RunUntil([&] { return pair.b.GetStats().rcvQueue == 3; }));
    EXPECT_EQ(pair.log.front().bytes.size(), 1024u);  // alone, over the new MTU
    EXPECT_EQ(kcptest::ReceiveAll(pair.b), (std::vector<std::string>{big, MessageText(2, 100)}));
}

// ---- refused datagrams ----

struct BadDatagram {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
};

std::vector<std::uint8_t> Modified(void (*change)(SegmentHeader&), std::string_view payload = "hello") {
    SegmentHeader h = Header(Command::kPush, 1, 50, static_cast<std::uint32_t>(payload.size()));
    change(h);
    return Datagram(h, payload);
}

std::vector<BadDatagram> BadDatagrams() {
    const auto valid = Modified([](SegmentHeader&) {});
    return {
        {"Empty", {}, kcp::kInputTooShort},
        {"TenBytes", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 10), kcp::kInputTooShort},
        {"HeaderLessOneByte", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 23),
         kcp::kInputTooShort},
        {"WrongConv", Modified([](SegmentHeader& h) { h.conv ^= 1; }), kcp::kInputWrongConv},
        {"Command0x50", Modified([](SegmentHeader& h) { h.cmd = 0x50; }), kcp::kInputBadCommand},
        {"Command0x55", Modified([](SegmentHeader& h) { h.cmd = 0x55; }), kcp::kInputBadCommand},
        {"Command0x00", Modified([](SegmentHeader& h) { h.cmd = 0; }), kcp::kInputBadCommand},
        {"LengthPastTheEnd", Modified([](SegmentHeader& h) { h.len = 6; }), kcp::kInputBadField},
        {"LengthNegative", Modified([](SegmentHeader& h) { h.len = 0x80000000u; }), kcp::kInputBadField},
        {"Fragments128", Modified([](SegmentHeader& h) { h.frg = 128; }), kcp::kInputBadField},
        {"Fragments255", Modified([](SegmentHeader& h) { h.frg = 255; }), kcp::kInputBadField},
    };
}

class KcpBadInput : public ::testing::TestWithParam<BadDatagram> {};

TEST_P(KcpBadInput, IsRefusedWithoutEffectOnTheSession) {
    Recorded r;
    for (int i = 0; i < 3; ++i) r.session.Send(MessageText(i, 4));  // something in flight
    ASSERT_EQ(r.session.Input(Datagram(Header(Command::kPush, 0, 40, 2), "ok")), kcp::kOk);
    r.session.Update(50);
    r.sent.clear();
    const kcp::Stats before = r.session.GetStats();

    EXPECT_EQ(r.session.Input(GetParam().bytes), GetParam().expected);
    EXPECT_EQ(r.session.GetStats(), before);
    r.session.Flush();
    EXPECT_TRUE(r.sent.empty()) << "nothing to acknowledge or report";
    EXPECT_EQ(r.session.PeekSize(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, KcpBadInput, ::testing::ValuesIn(BadDatagrams()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KcpBadInput, TakesTheLargestFragmentCountAndAppliesSegmentsBeforeABadOne) {
    Recorded r;
    EXPECT_EQ(r.session.Input(Datagram(Header(Command::kPush, 0, 1, 1), "x")), kcp::kOk);
    std::vector<std::uint8_t> mixed;
    SegmentHeader last = Header(Command::kPush, 1, 2, 1);
    last.frg = 127;
    Append(mixed, last, "y");
    Append(mixed, Header(Command::kPush, 2, 3, 1), "z");
    mixed[mixed.size() - 25 + 4] = 0x60;  // the second segment's command
    EXPECT_EQ(r.session.Input(mixed), kcp::kInputBadCommand);
    EXPECT_EQ(r.session.GetStats().rcvNxt, 2u);  // sn 1 (frg 127) was taken
}

}  // namespace
