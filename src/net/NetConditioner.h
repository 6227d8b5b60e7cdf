#pragma once
// NetConditioner: a bad network simulated inside a client's own send and
// receive path, so it needs no privileges and works in tests and bots.
//
// A profile is "latency=80ms,jitter=20ms,loss=3%,dup=1%,reorder=2%,
// bandwidth=256kbit,seed=7" (any subset; "" or "off" for none). Each
// direction (up: client to server, down: server to client) gets the latency,
// a uniform jitter in [-jitter, +jitter] and the bandwidth of its own.
//
// Datagrams (KCP) are lost, duplicated and reordered as given. A stream (TCP,
// HTTP) never shows those: its transport hides them, so there a lost chunk
// arrives one retransmission later (max(200 ms, 2 x latency)), duplicates
// cost nothing, and chunks keep their order whatever the jitter.
//
// Thread-safe: scripts switch the profile on the main thread while the I/O
// threads ask for decisions.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ZebFramework {

struct NetProfile {
    std::chrono::microseconds latency{0}, jitter{0};
    double loss = 0, duplicate = 0, reorder = 0;  // probabilities 0..1
    std::int64_t bytesPerSecond = 0;              // 0: no cap
    std::optional<std::uint32_t> seed;            // absent: a random seed

    bool Active() const;
    // The canonical text ("" when inactive), which parses back to this profile.
    std::string Text() const;
    // Throws std::invalid_argument naming the bad item.
    static NetProfile Parse(std::string_view text);
    bool operator==(const NetProfile&) const = default;
};

// What the conditioner did since it was made.
struct NetCounters {
    std::uint64_t passed = 0, dropped = 0, duplicated = 0, reordered = 0, retransmitted = 0;
};

class NetConditioner {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Direction { Up, Down };

    explicit NetConditioner(NetProfile profile = DefaultProfile());

    void Set(NetProfile profile);
    NetProfile Profile() const;
    bool Active() const;
    // When each copy of a datagram arrives: none when it is lost, two when
    // it is duplicated.
    std::vector<Clock::time_point> Datagram(Direction d, std::size_t bytes, Clock::time_point now);
    // When a chunk of a stream arrives: never before an earlier chunk.
    Clock::time_point Stream(Direction d, std::size_t bytes, Clock::time_point now);
    NetCounters Counters() const;

    // The profile new clients start with (the command line's --net).
    static NetProfile DefaultProfile();
    static void SetDefaultProfile(NetProfile profile);

  private:
    struct Lane {
        Clock::time_point linkFree{}, lastArrival{};
    };
    Clock::time_point Sent(Lane& lane, std::size_t bytes, Clock::time_point now);
    Clock::duration Jitter();
    bool Chance(double p);

    mutable std::mutex mutex_;
    NetProfile profile_;
    std::mt19937 random_;
    Lane lanes_[2];
    NetCounters counters_;
};

}  // namespace ZebFramework
