// Replays every scenario of the reference traces on our sessions: the same
// calls in the same order, and every datagram we emit must equal the
// reference's byte for byte. Deliveries hand our own bytes to the peer, so
// the two sides stay coupled exactly as in the reference run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "TraceFile.h"
#include "net/kcp/Kcp.h"

namespace {

using kcptest::TraceEvent;
using kcptest::TraceScenario;

// Parses the file once, on the first call, and keeps it for the whole run. The replay cases are
// registered from this list outside any test body, so a parse error is printed and becomes an
// empty list instead of escaping as an exception.
const std::vector<TraceScenario>& Scenarios() {
    static const std::vector<TraceScenario> scenarios = [] {
        try {
            return kcptest::ParseTraceFile(ZEB_KCP_TRACES);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return std::vector<TraceScenario>{};
        }
    }();
    return scenarios;
}

std::vector<std::string> ScenarioLetters() {
    std::vector<std::string> letters;
    for (const auto& s : Scenarios()) letters.push_back(s.letter);
    return letters;
}

std::vector<int> IntList(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    // "1,10,2,1" gives four numbers, and an empty text gives none.
    for (std::string item; std::getline(in, item, ',');) values.push_back(std::stoi(item));
    return values;
}

// The payload a send or recv line describes: hex:<bytes> or ramp.
std::vector<std::uint8_t> DataOf(const TraceEvent& ev, std::size_t length) {
    const std::string& data = ev.Arg("data");
    // Only ramp uses the length argument; a hex payload has the length of its digits.
    if (data == "ramp") return kcptest::RampBytes(length);
    if (data.rfind("hex:", 0) == 0) return kcptest::HexToBytes(data.substr(4));
    throw std::runtime_error("unknown data form " + data);
}

// The keys are the names used in the trace. CheckState looks up each one, so a state line has to
// carry them all; long long holds the signed and unsigned counters alike.
std::map<std::string, long long> StatsByTraceKey(const kcp::Stats& s) {
    return {{"snd_una", s.sndUna},
            {"snd_nxt", s.sndNxt},
            {"rcv_nxt", s.rcvNxt},
            {"rmt_wnd", s.rmtWnd},
            {"cwnd", s.cwnd},
            {"ssthresh", s.ssthresh},
            {"incr", s.incr},
            {"rx_rto", s.rxRto},
            {"srtt", s.srtt},
            {"rttval", s.rttVar},
            {"nsnd_que", static_cast<long long>(s.sndQueue)},
            {"nsnd_buf", static_cast<long long>(s.sndBuf)},
            {"nrcv_buf", static_cast<long long>(s.rcvBuf)},
            {"nrcv_que", static_cast<long long>(s.rcvQueue)},
            {"probe_wait", s.probeWait},
            {"ts_probe", s.tsProbe},
            {"xmit", s.xmit},
            {"state", s.state}};
}

// Runs one scenario. The sessions' output functions append to emitted_, out lines are checked
// against it in order, and input lines take their bytes from it.
class TraceReplay : public ::testing::TestWithParam<std::string> {
  protected:
    struct Datagram {
        std::string who;
        std::vector<std::uint8_t> bytes;
    };

    // An endpoint must have been created by an earlier line; otherwise this throws, which ends the
    // test as a failure.
    kcp::Kcp& At(const TraceEvent& ev) {
        auto it = sessions_.find(ev.who);
        if (it == sessions_.end()) throw std::runtime_error("no endpoint " + ev.who);
        return *it->second;
    }

    void Create(const TraceEvent& ev) {
        // conv is written in hexadecimal, unlike the values read through Int.
        const auto conv = static_cast<std::uint32_t>(std::stoul(ev.Arg("conv"), nullptr, 16));
        const std::string who = ev.who;
        // The callback outlives this event's handling, so it holds its own copy of the name. It
        // also copies the bytes, because it gets only a view and a later input line may deliver
        // any earlier datagram.
        sessions_[who] = std::make_unique<kcp::Kcp>(conv, [this, who](std::span<const std::uint8_t> d) {
            emitted_.push_back({who, {d.begin(), d.end()}});
        });
    }

    void CheckOut(const TraceEvent& ev) {
        const auto id = static_cast<std::size_t>(ev.Int("id"));
        // Ids start at 1 and run across all endpoints. With four datagrams matched, the next out
        // line must be id 5, found at emitted_[4].
        ASSERT_EQ(id, matched_ + 1) << "out lines must follow emission order";
        ASSERT_LE(id, emitted_.size()) << "we emitted no datagram " << id;
        const Datagram& d = emitted_[id - 1];
        ++matched_;
        EXPECT_EQ(d.who, ev.who);
        ASSERT_EQ(d.bytes.size(), static_cast<std::size_t>(ev.Int("len")));
        // For a shortened line the hex covers only the first trunc bytes, and the checksum covers
        // the whole datagram. trunc must not exceed the datagram's length.
        if (ev.Has("trunc")) {
            const auto head = static_cast<std::size_t>(ev.Int("trunc"));
            EXPECT_EQ(kcptest::BytesToHex(std::span(d.bytes).first(head)), ev.Arg("hex"));
            EXPECT_EQ(kcptest::Fnv1a(d.bytes), std::stoul(ev.Arg("fnv"), nullptr, 16));
        } else {
            EXPECT_EQ(kcptest::BytesToHex(d.bytes), ev.Arg("hex"));
        }
    }

    void CheckInput(const TraceEvent& ev) {
        std::vector<std::uint8_t> bytes;
        // An id delivers a datagram we emitted ourselves, hex gives literal bytes, and with
        // neither the input is empty.
        if (ev.Has("id")) {
            const auto id = static_cast<std::size_t>(ev.Int("id"));
            ASSERT_LE(id, emitted_.size());
            bytes = emitted_[id - 1].bytes;
        } else if (ev.Has("hex")) {
            bytes = kcptest::HexToBytes(ev.Arg("hex"));
        }
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(ev.Int("len")));
        EXPECT_EQ(At(ev).Input(bytes), ev.Int("ret"));
    }

    void CheckRecv(const TraceEvent& ev) {
        const long long size = ev.Int("buf");
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::llabs(size)));
        // A negative buf stands for a peek: buf=-100 calls Peek with a 100-byte buffer, while
        // buf=100 calls Recv.
        const int ret = size < 0 ? At(ev).Peek(buffer) : At(ev).Recv(buffer);
        ASSERT_EQ(ret, ev.Int("ret"));
        // A negative result has already matched the trace and has no payload to compare.
        if (ret < 0) return;
        buffer.resize(static_cast<std::size_t>(ret));
        EXPECT_TRUE(buffer == DataOf(ev, buffer.size())) << "payload differs";
        if (ev.Has("fnv")) {
            EXPECT_EQ(kcptest::Fnv1a(buffer), std::stoul(ev.Arg("fnv"), nullptr, 16));
        }
    }

    // The scalar variables; the per-segment "sndbuf" summary is not compared.
    void CheckState(const TraceEvent& ev) {
        for (const auto& [key, value] : StatsByTraceKey(At(ev).GetStats())) {
            EXPECT_EQ(value, std::stoll(ev.Arg(key))) << key;
        }
    }

    void Apply(const TraceEvent& ev) {
        const std::string& name = ev.name;
        // create has to be handled before At is called below, since its endpoint does not exist
        // yet.
        if (name == "create") return Create(ev);
        if (name == "out") return CheckOut(ev);
        if (name == "input") return CheckInput(ev);
        if (name == "recv") return CheckRecv(ev);
        if (name == "state") return CheckState(ev);
        if (ev.who == "net") return;  // drops and the end: deliveries are explicit input lines
        kcp::Kcp& k = At(ev);
        if (name == "update") {
            // Time comes from the trace and never from the real clock, so a replay gives the same
            // result on every run.
            k.Update(ev.t);
        } else if (name == "check") {
            EXPECT_EQ(k.Check(ev.t), static_cast<std::uint32_t>(ev.Int("ret")));
        } else if (name == "peeksize") {
            EXPECT_EQ(k.PeekSize(), ev.Int("ret"));
        } else if (name == "waitsnd") {
            EXPECT_EQ(k.WaitSnd(), ev.Int("ret"));
        } else if (name == "send") {
            EXPECT_EQ(k.Send(DataOf(ev, static_cast<std::size_t>(ev.Int("len")))), ev.Int("ret"));
        } else if (name == "nodelay") {
            const std::vector<int> a = IntList(ev.Arg("args"));
            // Stops here on a wrong count, before the indexing below could run past the end.
            ASSERT_EQ(a.size(), 4u);
            EXPECT_EQ(k.SetNodelay(a[0], a[1], a[2], a[3]), ev.Int("ret"));
        } else if (name == "wndsize") {
            const std::vector<int> a = IntList(ev.Arg("args"));
            ASSERT_EQ(a.size(), 2u);
            EXPECT_EQ(k.SetWindowSize(a[0], a[1]), ev.Int("ret"));
        } else {
            FAIL() << "unknown event " << name;
        }
    }

    std::map<std::string, std::unique_ptr<kcp::Kcp>> sessions_;
    // Output of all endpoints in emission order; a datagram's id is its index plus one.
    std::vector<Datagram> emitted_;
    std::size_t matched_ = 0;  // emitted datagrams already compared with an out line
};

TEST(TraceFile, HoldsEveryScenario) {
    // An unreadable trace file leaves TraceReplay with no cases to run, and this check is what
    // makes that visible.
    EXPECT_EQ(ScenarioLetters(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
}

TEST_P(TraceReplay, MatchesReferenceByteForByte) {
    const auto& all = Scenarios();
    const auto scenario =
        std::find_if(all.begin(), all.end(), [](const auto& s) { return s.letter == GetParam(); });
    ASSERT_NE(scenario, all.end());
    for (const TraceEvent& ev : scenario->events) {
        SCOPED_TRACE("trace line " + std::to_string(ev.line) + ": " + ev.who + " " + ev.name);
        // Every datagram we emitted must have been described before the next call.
        if (ev.name != "out") {
            // out lines follow the call that produced them, so anything still unmatched when
            // another event begins is an extra datagram.
            ASSERT_EQ(matched_, emitted_.size()) << "we emitted a datagram the reference did not";
        }
        Apply(ev);
        // An ASSERT inside a helper returns only from that helper, so the loop has to look for the
        // failure itself.
        if (HasFailure()) return;  // the first divergence is the one worth reading
    }
    // Covers datagrams emitted by the last event, which no later event would check.
    EXPECT_EQ(matched_, emitted_.size());
}

INSTANTIATE_TEST_SUITE_P(Reference, TraceReplay, ::testing::ValuesIn(ScenarioLetters()),
                         [](const auto& info) { return info.param; });

}  // namespace
