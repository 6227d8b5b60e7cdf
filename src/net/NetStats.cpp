/*
 * Pairs each reply with an earlier request of the same protocol and id and records the round trip,
 * so Sent has to run before Replied for a match.
 */
#include "net/NetStats.h"

#include "platform/core/Context.h"

namespace ZebFramework {

std::uint64_t ProtocolStats::Unanswered() const {
    std::uint64_t n = 0;
    for (const auto& [id, times] : waiting) n += times.size();
    return n;
}

NetStats& NetStats::Current() {
    return engine::Context::Lasting<NetStats>();
}

void NetStats::Sent(NetProtocol p, std::uint32_t id) {
    ProtocolStats& s = Of(p);
    ++s.requests;
    s.waiting[id].push_back(std::chrono::steady_clock::now());
}

void NetStats::Replied(NetProtocol p, std::uint32_t id) {
    ProtocolStats& s = Of(p);
    auto found = s.waiting.find(id);
    if (found == s.waiting.end()) return;
    auto rtt = std::chrono::steady_clock::now() - found->second.front();
    found->second.pop_front();
    // With emptied queues erased here, an id found in the map has a send time for front() to read.
    if (found->second.empty()) s.waiting.erase(found);
    ++s.replies;
    s.rtt.Add(std::chrono::duration<double, std::micro>(rtt).count());
}

}  // namespace ZebFramework
