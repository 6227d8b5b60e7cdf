#pragma once
// Two sessions wired back to back through an in-memory link driven by a
// virtual clock, as the reference traces were made: each tick updates A,
// then B, then delivers every datagram whose delivery time has come.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/kcp/Kcp.h"

namespace kcptest {

// The client's settings: nodelay, 10 ms, fast resend after 2, no congestion
// window, windows of 128.
void UseFastMode(kcp::Kcp& session);

// The headers of every whole segment in a datagram.
std::vector<kcp::SegmentHeader> SegmentsOf(const std::vector<std::uint8_t>& datagram);

// Receives every complete message waiting in `session`.
std::vector<std::string> ReceiveAll(kcp::Kcp& session);

// One datagram that crossed (or was meant to cross) the link.
struct Wire {
    char from = 'A';  // 'A' or 'B'
    std::uint32_t sentAt = 0;
    std::uint32_t deliverAt = 0;
    std::vector<std::uint8_t> bytes;
    bool dropped = false;
};

class KcpPair {
  public:
    explicit KcpPair(std::uint32_t startClock = 0, std::uint32_t conv = 0x11223344);

    // Advances the clock by `step` ms and runs one tick.
    void Tick(std::uint32_t step = 10);
    // Ticks until `done` holds; false if `limitMs` of virtual time ran out.
    bool RunUntil(const std::function<bool()>& done, std::uint32_t limitMs = 60000);
    // Segments of every datagram A sent (or B sent) that match `cmd`.
    std::vector<std::pair<std::uint32_t, kcp::SegmentHeader>> SentBy(char from, kcp::Command cmd) const;

    kcp::Kcp a;
    kcp::Kcp b;
    std::uint32_t now;
    std::uint32_t delay = 20;  // one way, both directions
    // When set, gives each datagram's one-way delay instead (reordering).
    std::function<std::uint32_t(const Wire&)> latency;
    // Decides per datagram whether the link loses it; nothing is lost by default.
    std::function<bool(const Wire&)> drop;
    // Every datagram in emission order, delivered, dropped or still in flight.
    std::vector<Wire> log;

  private:
    void Emit(char from, std::span<const std::uint8_t> bytes);
    void Deliver();

    std::vector<std::size_t> inFlight_;  // indexes into log
};

}  // namespace kcptest
