#pragma once
// NetStats: what one client's requests met, per protocol, for load tests:
// requests sent, replies matched to them by id with their round trip,
// and failures. One per client context (platform/core/Context.h), kept on
// the client's main thread, where requests are sent and replies delivered.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>

#include "core/Histogram.h"

namespace ZebFramework {

enum class NetProtocol { Tcp, Kcp, Http };
inline constexpr const char* kNetProtocolNames[] = {"tcp", "kcp", "http"};

struct ProtocolStats {
    std::uint64_t requests = 0, replies = 0, errors = 0;
    Histogram rtt;  // microseconds
    // Requests waiting for their reply: id -> when each was sent.
    std::map<std::uint32_t, std::deque<std::chrono::steady_clock::time_point>> waiting;
    std::uint64_t Unanswered() const;
};

class NetStats {
  public:
    // The current context's.
    static NetStats& Current();

    void Sent(NetProtocol p, std::uint32_t id);
    // A reply for `id`: matched to the oldest request of that id still
    // waiting; a reply that matches none (a push) counts for nothing.
    void Replied(NetProtocol p, std::uint32_t id);
    void Failed(NetProtocol p) { ++Of(p).errors; }
    ProtocolStats& Of(NetProtocol p) { return protocols_[static_cast<int>(p)]; }
    const ProtocolStats& Of(NetProtocol p) const { return protocols_[static_cast<int>(p)]; }

  private:
    std::array<ProtocolStats, 3> protocols_;
};

}  // namespace ZebFramework
