/*
 * Carries datagrams between two sessions in memory and reads back what crossed. Both sessions'
 * output callbacks end in Emit, which stamps the bytes with the virtual clock and logs them;
 * Deliver later hands the due ones to the opposite session. Pending datagrams are held as indexes
 * into the log, so its entries must not be removed or reordered while a pair runs.
 */
#include "KcpPair.h"

#include <algorithm>

namespace kcptest {

void UseFastMode(kcp::Kcp& session) {
    session.SetNodelay(1, 10, 2, 1);
    session.SetWindowSize(128, 128);
}

std::vector<kcp::SegmentHeader> SegmentsOf(const std::vector<std::uint8_t>& datagram) {
    std::vector<kcp::SegmentHeader> segments;
    std::size_t at = 0;
    while (datagram.size() - at >= kcp::kHeaderSize) {
        segments.push_back(kcp::DecodeHeader(datagram.data() + at));
        at += kcp::kHeaderSize + segments.back().len;
    }
    return segments;
}

std::vector<std::string> ReceiveAll(kcp::Kcp& session) {
    std::vector<std::string> messages;
    for (int size; (size = session.PeekSize()) >= 0;) {
        std::string message(static_cast<std::size_t>(size), '\0');
        session.Recv({reinterpret_cast<std::uint8_t*>(message.data()), message.size()});
        messages.push_back(std::move(message));
    }
    return messages;
}

KcpPair::KcpPair(std::uint32_t startClock, std::uint32_t conv)
    : a(conv, [this](std::span<const std::uint8_t> d) { Emit('A', d); }),
      b(conv, [this](std::span<const std::uint8_t> d) { Emit('B', d); }),
      now(startClock) {
    UseFastMode(a);
    UseFastMode(b);
}

void KcpPair::Emit(char from, std::span<const std::uint8_t> bytes) {
    Wire w{from, now, now, {bytes.begin(), bytes.end()}, false};
    // The hook runs before the push, so log.size() inside it is this datagram's zero-based index.
    w.deliverAt = now + (latency ? latency(w) : delay);
    log.push_back(std::move(w));
    inFlight_.push_back(log.size() - 1);
}

void KcpPair::Deliver() {
    // Due datagrams in delivery-time order, then emission order.
    std::vector<std::size_t> due;
    std::erase_if(inFlight_, [&](std::size_t i) {
        // The signed difference holds across a clock wrap: with now 5 and deliverAt 0xFFFFFFF0 it
        // is 21, so the datagram is due.
        if (kcp::SerialDiff(now, log[i].deliverAt) < 0) return false;
        due.push_back(i);
        return true;
    });
    std::stable_sort(due.begin(), due.end(), [this](std::size_t x, std::size_t y) {
        return kcp::SerialDiff(log[x].deliverAt, log[y].deliverAt) < 0;
    });
    for (std::size_t i : due) {
        Wire& w = log[i];
        // Loss is decided at delivery, so a hook that counts sees datagrams in arrival order.
        if (drop && drop(w)) {
            w.dropped = true;
            continue;
        }
        (w.from == 'A' ? b : a).Input(w.bytes);
    }
}

void KcpPair::Tick(std::uint32_t step) {
    now += step;
    a.Update(now);
    b.Update(now);
    Deliver();
}

bool KcpPair::RunUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
    // The step matches Tick's default, so a limit of 1000 allows 101 ticks, with done checked
    // before each and once after the last.
    for (std::uint32_t spent = 0; spent <= limitMs; spent += 10) {
        if (done()) return true;
        Tick();
    }
    return done();
}

std::vector<std::pair<std::uint32_t, kcp::SegmentHeader>> KcpPair::SentBy(char from, kcp::Command cmd) const {
    std::vector<std::pair<std::uint32_t, kcp::SegmentHeader>> found;
    // Lost and pending datagrams are in the log too, so every retransmission shows up with its own
    // send time.
    for (const Wire& w : log) {
        if (w.from != from) continue;
        for (const auto& seg : SegmentsOf(w.bytes)) {
            if (seg.cmd == static_cast<std::uint8_t>(cmd)) found.emplace_back(w.sentAt, seg);
        }
    }
    return found;
}

}  // namespace kcptest
