/*
 * Implements a reliable, ordered channel over datagrams, driven by calls and a clock that the
 * owner supplies. Outgoing data waits in sndQueue_ until a flush gives it a sequence number and
 * moves it to sndBuf_, where it stays until acknowledged. Incoming segments are sorted in rcvBuf_
 * and move to rcvQueue_ once no gap precedes them; the reader takes whole messages from there.
 * Input applies acknowledgements and notes which replies are due, but datagrams leave only from
 * Flush, which Update runs on schedule and which does nothing before the first Update.
 */
#include "net/kcp/Kcp.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace kcp {
namespace {

constexpr std::uint32_t kDefaultMtu = 1400;
constexpr std::uint32_t kMinMtu = 50;
constexpr std::uint32_t kRtoNoDelayMin = 30;
constexpr std::uint32_t kRtoMin = 100;
constexpr std::uint32_t kRtoDefault = 200;
constexpr std::uint32_t kRtoMax = 60000;
constexpr std::uint32_t kSndWndDefault = 32;
constexpr std::uint32_t kRcvWndDefault = 128;
constexpr std::uint32_t kIntervalDefault = 100;
constexpr std::uint32_t kIntervalMin = 10;
constexpr std::uint32_t kIntervalMax = 5000;
constexpr std::uint32_t kDeadLinkDefault = 20;
constexpr std::uint32_t kThreshInit = 2;
constexpr std::uint32_t kThreshMin = 2;
constexpr std::uint32_t kProbeInit = 7000;
constexpr std::uint32_t kProbeLimit = 120000;
constexpr int kFastLimitDefault = 5;
// A clock this far from the flush schedule (either way) restarts it.
constexpr std::int32_t kClockJump = 10000;

constexpr std::uint32_t kAskSend = 1;  // a window probe (WASK) is due
constexpr std::uint32_t kAskTell = 2;  // a window report (WINS) is due

// Payload buffers kept for reuse; larger ones (odd segments from a peer) go
// back to the heap.
constexpr std::size_t kMaxSpareBuffers = 128;

std::size_t OutputBufferSize(std::uint32_t mtu) {
    return (static_cast<std::size_t>(mtu) + kHeaderSize) * 3;
}

}  // namespace

// Packs segments back to back into the session's output buffer and hands a
// datagram to the sink whenever the next segment would pass the MTU.
class Kcp::DatagramWriter {
  public:
    explicit DatagramWriter(Kcp& kcp) : kcp_(kcp) {}

    // The segment is encoded into the buffer at once, so the payload need not outlive the call.
    // The last datagram stays in the buffer until Emit is called.
    void Write(const SegmentHeader& header, std::span<const std::uint8_t> payload) {
        const std::size_t need = kHeaderSize + payload.size();
        // A segment with mss_ payload bytes fills a datagram exactly. On an empty buffer Emit does
        // nothing, so no empty datagram goes out before a large segment.
        if (fill_ + need > kcp_.mtu_) Emit();
        // A segment queued before the MTU was lowered may not fit the buffer;
        // it goes out alone, over the new MTU, rather than overflowing it.
        if (need > kcp_.buffer_.size()) kcp_.buffer_.resize(need);
        std::uint8_t* at = kcp_.buffer_.data() + fill_;
        EncodeHeader(header, at);
        std::copy(payload.begin(), payload.end(), at + kHeaderSize);
        fill_ += need;
    }

    void Emit() {
        if (fill_ == 0) return;
        if (kcp_.output_) kcp_.output_(std::span<const std::uint8_t>(kcp_.buffer_.data(), fill_));
        fill_ = 0;
    }

  private:
    Kcp& kcp_;
    std::size_t fill_ = 0;
};

// mss_ is the MTU less one header, and buffer_ is sized from the MTU, so the three have to change
// together, as in SetMtu. The peer's window is assumed to be 128 segments until its first segment
// reports the real one.
Kcp::Kcp(std::uint32_t conv, Output output)
    : conv_(conv),
      output_(std::move(output)),
      mtu_(kDefaultMtu),
      mss_(kDefaultMtu - kHeaderSize),
      ssthresh_(kThreshInit),
      rxRto_(kRtoDefault),
      rxMinRto_(kRtoMin),
      sndWnd_(kSndWndDefault),
      rcvWnd_(kRcvWndDefault),
      rmtWnd_(kRcvWndDefault),
      interval_(kIntervalDefault),
      tsFlush_(kIntervalDefault),
      deadLink_(kDeadLinkDefault),
      fastLimit_(kFastLimitDefault),
      buffer_(OutputBufferSize(kDefaultMtu)) {}

// ---- sending and receiving messages ----

int Kcp::Send(std::span<const std::uint8_t> data) {
    int sent = 0;
    if (stream_) {
        sent = SendStreamTail(data);
        // In stream mode an empty rest means that the tail took everything, or that there was
        // nothing to send. In message mode empty data goes on and queues one empty segment.
        if (data.empty()) return sent;
    }
    // Rounds up: with mss_ 1000, 2500 bytes make 3 segments.
    const std::size_t count = data.size() <= mss_ ? 1 : (data.size() + mss_ - 1) / mss_;
    // Nothing new is queued past this limit. In stream mode the tail may already have taken bytes;
    // their count is returned, and the caller still holds the rest.
    if (count >= static_cast<std::size_t>(kMaxFragments)) return (stream_ && sent > 0) ? sent : kSendTooLarge;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t size = std::min<std::size_t>(data.size(), mss_);
        Segment seg;
        // Counts down the fragments that follow: 3 segments get 2, 1, 0, and 0 marks the end of a
        // message. Stream segments each end their own message.
        seg.frg = stream_ ? 0 : static_cast<std::uint8_t>(count - i - 1);
        seg.payload = TakeBuffer(data.first(size));
        sndQueue_.push_back(std::move(seg));
        data = data.subspan(size);
        sent += static_cast<int>(size);
    }
    return sent;
}

// Stream mode tops up the last segment that has no sn yet before cutting new
// ones; `data` is left with what did not fit.
int Kcp::SendStreamTail(std::span<const std::uint8_t>& data) {
    if (sndQueue_.empty()) return 0;
    Segment& last = sndQueue_.back();
    if (last.payload.size() >= mss_) return 0;
    // With mss_ 1000, a tail of 700 bytes and 500 bytes of data, 300 are appended and 200 left for
    // new segments.
    const std::size_t extend = std::min<std::size_t>(data.size(), mss_ - last.payload.size());
    last.payload.insert(last.payload.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(extend));
    last.frg = 0;
    data = data.subspan(extend);
    return static_cast<int>(extend);
}

int Kcp::Recv(std::span<std::uint8_t> buffer) {
    return ReadMessage(buffer, false);
}

// The message stays queued, but received segments may still move up from rcvBuf_ as they do in
// Recv.
int Kcp::Peek(std::span<std::uint8_t> buffer) {
    return ReadMessage(buffer, true);
}

int Kcp::ReadMessage(std::span<std::uint8_t> buffer, bool peek) {
    if (rcvQueue_.empty()) return kRecvEmpty;
    // The checks come before any copying, so a failed read leaves both the queue and the buffer
    // untouched; after kRecvBufferTooSmall the same message can be read again.
    const int size = PeekSize();
    if (size < 0) return kRecvIncomplete;
    if (static_cast<std::size_t>(size) > buffer.size()) return kRecvBufferTooSmall;

    // Taken before segments are removed, to recognise the change from full to not full further
    // down.
    const bool wasFull = rcvQueue_.size() >= rcvWnd_;
    const std::size_t segments = MessageSegments();
    auto out = buffer.begin();
    for (std::size_t i = 0; i < segments; ++i)
        out = std::copy(rcvQueue_[i].payload.begin(), rcvQueue_[i].payload.end(), out);
    if (!peek) {
        for (std::size_t i = 0; i < segments; ++i) {
            ReturnBuffer(std::move(rcvQueue_.front().payload));
            rcvQueue_.pop_front();
        }
    }
    // Removing segments made room in the queue, so segments held back by a full queue can follow
    // now. If they fill it again, the window is still zero and no report is due.
    MoveReadyToQueue();
    // The peer saw a zero window; tell it unasked that there is room again.
    if (wasFull && rcvQueue_.size() < rcvWnd_) probe_ |= kAskTell;
    return size;
}

// Segments of the first message: up to and including the first one with
// frg 0, or the whole queue if none has it.
std::size_t Kcp::MessageSegments() const {
    std::size_t n = 0;
    while (n < rcvQueue_.size() && rcvQueue_[n].frg != 0) ++n;
    // The +1 counts the final fragment: frg values 2, 1, 0 stop at n = 2 and give 3. The minimum
    // covers a queue without any frg 0.
    return std::min(n + 1, rcvQueue_.size());
}

int Kcp::PeekSize() const {
    if (rcvQueue_.empty()) return -1;
    const Segment& head = rcvQueue_.front();
    if (head.frg == 0) return static_cast<int>(head.payload.size());
    // The head's frg tells how many fragments follow it, so a head with frg 2 needs 3 queued
    // segments before the message is complete.
    if (rcvQueue_.size() < static_cast<std::size_t>(head.frg) + 1) return -1;
    std::size_t total = 0;
    const std::size_t segments = MessageSegments();
    for (std::size_t i = 0; i < segments; ++i) total += rcvQueue_[i].payload.size();
    return static_cast<int>(std::min<std::size_t>(total, INT_MAX));
}

// ---- input ----

int Kcp::Input(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < kHeaderSize) return kInputTooShort;
    // Kept to see, after the whole datagram, whether the oldest unacknowledged number moved
    // forward.
    const std::uint32_t prevUna = sndUna_;
    AckSummary acks;
    // Fewer than a header's bytes at the end are ignored.
    while (datagram.size() >= kHeaderSize) {
        const SegmentHeader header = DecodeHeader(datagram.data());
        const int refused = ValidateSegment(header, datagram.size() - kHeaderSize);
        // Segments before the refused one have already taken effect; the fast-ack count and window
        // growth below are skipped for this datagram.
        if (refused != kOk) return refused;
        ApplySegment(header, datagram.data() + kHeaderSize, acks);
        datagram = datagram.subspan(kHeaderSize + header.len);
    }
    // Runs once for all acks of the datagram, after they have removed their segments from sndBuf_,
    // so only segments still missing are counted.
    if (acks.seen) CountFastAcks(acks);
    // Growth is at most one step per datagram, however many segments it acknowledged.
    if (SerialDiff(sndUna_, prevUna) > 0) GrowCongestionWindow();
    return kOk;
}

int Kcp::ValidateSegment(const SegmentHeader& header, std::size_t remaining) const {
    if (header.conv != conv_) return kInputWrongConv;
    // Ensures that the payload lies inside the datagram before anything reads it. The sign test
    // also refuses lengths of 2^31 and above.
    if (remaining < header.len || static_cast<std::int32_t>(header.len) < 0) return kInputBadField;
    if (!IsKnownCommand(header.cmd)) return kInputBadCommand;
    // A message of 128 fragments or more could never complete in a receive
    // window and would block every message behind it.
    if (header.cmd == static_cast<std::uint8_t>(Command::kPush) && header.frg >= kMaxFragments)
        return kInputBadField;
    return kOk;
}

void Kcp::ApplySegment(const SegmentHeader& header, const std::uint8_t* payload, AckSummary& acks) {
    // Every segment carries the sender's free window and its next expected number, whatever its
    // command, so both are applied first.
    rmtWnd_ = header.wnd;
    AckUpTo(header.una);
    switch (static_cast<Command>(header.cmd)) {
        case Command::kAck:
            InputAck(header, acks);
            break;
        case Command::kPush:
            InputPush(header, payload);
            break;
        case Command::kWask:
            probe_ |= kAskTell;
            break;
        case Command::kWins:
            break;  // the window was taken above
    }
}

void Kcp::InputAck(const SegmentHeader& header, AckSummary& acks) {
    // Assumes that the ack returns the ts of the segment it answers. A ts ahead of the local clock
    // gives a negative difference and no sample.
    const std::int32_t rtt = SerialDiff(current_, header.ts);
    if (rtt >= 0) UpdateRtt(rtt);
    AckOne(header.sn);
    // Only a newer ack for a later segment raises the mark, so a batch of
    // acks sent together counts as one skip.
    if (!acks.seen) {
        acks = {true, header.sn, header.ts};
    } else if (SerialDiff(header.sn, acks.maxAck) > 0 && SerialDiff(header.ts, acks.latestTs) > 0) {
        acks.maxAck = header.sn;
        acks.latestTs = header.ts;
    }
}

void Kcp::InputPush(const SegmentHeader& header, const std::uint8_t* payload) {
    // Beyond the window: dropped without an ack, the sender will retry.
    if (SerialDiff(header.sn, rcvNxt_ + rcvWnd_) >= 0) return;
    // Old and duplicate segments are acked again: the first ack may be lost.
    ackList_.emplace_back(header.sn, header.ts);
    // Numbers below rcvNxt_ have already moved to the queue; storing one again would leave it
    // stuck at the front of rcvBuf_.
    if (SerialDiff(header.sn, rcvNxt_) < 0) return;
    StoreReceived(header, payload);
    MoveReadyToQueue();
}

// rcvBuf_ is sorted by sn; new segments usually belong at the end.
void Kcp::StoreReceived(const SegmentHeader& header, const std::uint8_t* payload) {
    // Walks back from the end: with 5, 6, 9 stored, 7 passes 9, stops at 6 and goes between them.
    auto at = rcvBuf_.end();
    while (at != rcvBuf_.begin()) {
        const auto before = std::prev(at);
        // Already stored; the first copy is kept.
        if (before->sn == header.sn) return;
        if (SerialDiff(header.sn, before->sn) > 0) break;
        at = before;
    }
    Segment seg;
    seg.sn = header.sn;
    seg.frg = header.frg;
    seg.ts = header.ts;
    seg.payload = TakeBuffer({payload, header.len});
    rcvBuf_.insert(at, std::move(seg));
}

void Kcp::MoveReadyToQueue() {
    // With rcvNxt_ 5 and 5, 6, 8 stored, 5 and 6 move and rcvNxt_ becomes 7, while 8 waits for the
    // gap to close. A full queue stops rcvNxt_ as well, so what waits in rcvBuf_ is not yet
    // confirmed through una.
    while (!rcvBuf_.empty() && rcvBuf_.front().sn == rcvNxt_ && rcvQueue_.size() < rcvWnd_) {
        rcvQueue_.push_back(std::move(rcvBuf_.front()));
        rcvBuf_.pop_front();
        ++rcvNxt_;
    }
}

void Kcp::AckUpTo(std::uint32_t una) {
    // una confirms everything below it: una 8 removes 5, 6 and 7 but keeps 8.
    while (!sndBuf_.empty() && SerialDiff(una, sndBuf_.front().sn) > 0) {
        ReturnBuffer(std::move(sndBuf_.front().payload));
        sndBuf_.pop_front();
    }
    RefreshSndUna();
}

void Kcp::AckOne(std::uint32_t sn) {
    // Ignores acks for numbers already confirmed or never sent. The search below relies on this
    // range for its ordering.
    if (SerialDiff(sn, sndUna_) < 0 || SerialDiff(sn, sndNxt_) >= 0) return;
    // sndBuf_ holds increasing sn within [sndUna_, sndNxt_): distances from
    // sndUna_ sort like the sequence numbers, across wrap-around too.
    const auto at = std::lower_bound(
        sndBuf_.begin(), sndBuf_.end(), sn,
        [this](const Segment& seg, std::uint32_t key) { return seg.sn - sndUna_ < key - sndUna_; });
    if (at != sndBuf_.end() && at->sn == sn) {
        ReturnBuffer(std::move(at->payload));
        sndBuf_.erase(at);
    }
    RefreshSndUna();
}

void Kcp::RefreshSndUna() {
    // The oldest number still unconfirmed: if 5 and 7 remain after an ack for 6, it stays 5. With
    // nothing in flight it equals sndNxt_.
    sndUna_ = sndBuf_.empty() ? sndNxt_ : sndBuf_.front().sn;
}

void Kcp::CountFastAcks(const AckSummary& acks) {
    if (SerialDiff(acks.maxAck, sndUna_) < 0 || SerialDiff(acks.maxAck, sndNxt_) >= 0) return;
    for (Segment& seg : sndBuf_) {
        // Only lower numbers were skipped: with 5, 6 and 8 in flight and 7 acked, 5 and 6 can gain
        // a count, and 8 ends the loop.
        if (SerialDiff(acks.maxAck, seg.sn) <= 0) break;
        // A segment sent after the acked one cannot have been skipped by it.
        if (SerialDiff(acks.latestTs, seg.ts) >= 0) ++seg.fastack;
    }
}

void Kcp::UpdateRtt(std::int32_t rtt) {
    // 64-bit steps: a peer may echo any ts, and the sums must not overflow.
    if (rxSrtt_ == 0) {
        // Zero means that no sample was taken yet. A first rtt of 100 gives average 100 and
        // variation 50; with interval_ 100 the timeout becomes 100 + max(100, 200) = 300.
        rxSrtt_ = rtt;
        rxRttVar_ = rtt / 2;
    } else {
        const std::int64_t delta = rtt > rxSrtt_ ? std::int64_t{rtt} - rxSrtt_ : std::int64_t{rxSrtt_} - rtt;
        // Continuing with rtt 60: the deviation is 40, the variation (150 + 40) / 4 = 47, the
        // average (700 + 60) / 8 = 95 and the timeout 95 + 188 = 283.
        rxRttVar_ = static_cast<std::int32_t>((3 * std::int64_t{rxRttVar_} + delta) / 4);
        rxSrtt_ = static_cast<std::int32_t>((7 * std::int64_t{rxSrtt_} + rtt) / 8);
        // Kept above zero, or the next sample would be taken for the first one.
        if (rxSrtt_ < 1) rxSrtt_ = 1;
    }
    const std::int64_t rto =
        std::int64_t{rxSrtt_} + std::max<std::int64_t>(interval_, 4 * std::int64_t{rxRttVar_});
    rxRto_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rto, rxMinRto_, kRtoMax));
}

void Kcp::GrowCongestionWindow() {
    if (cwnd_ >= rmtWnd_) return;
    // Below the threshold the window grows by a whole segment per call. incr_ follows it in bytes,
    // since growth above the threshold is counted in fractions of a segment.
    if (cwnd_ < ssthresh_) {
        ++cwnd_;
        incr_ += mss_;
    } else {
        if (incr_ < mss_) incr_ = mss_;
        // With mss_ 1000, cwnd_ 4 and incr_ 4000, the steps give 4312, 4605, 4884 and 5150. Only
        // the last reaches 5 * 1000, and rounding up then sets cwnd_ to 6.
        incr_ += (mss_ * mss_) / incr_ + (mss_ / 16);
        if ((cwnd_ + 1) * mss_ <= incr_) cwnd_ = (incr_ + mss_ - 1) / mss_;
    }
    // More than the peer's window could not be used, so cwnd_ and its byte count are both cut back
    // to it.
    if (cwnd_ > rmtWnd_) {
        cwnd_ = rmtWnd_;
        incr_ = rmtWnd_ * mss_;
    }
}

// ---- clock and flush ----

void Kcp::Update(std::uint32_t current) {
    current_ = current;
    // The first call makes the flush due at once and allows Flush to work from then on.
    if (!updated_) {
        updated_ = true;
        tsFlush_ = current_;
    }
    std::int32_t slap = SerialDiff(current_, tsFlush_);
    if (slap >= kClockJump || slap < -kClockJump) {
        tsFlush_ = current_;
        slap = 0;
    }
    if (slap < 0) return;
    // Advances from the planned time, not from now, to keep a steady pace: with interval 100, a
    // flush due at 1000 but run at 1030 is followed by one at 1100.
    tsFlush_ += interval_;
    // After a longer delay the planned time may have passed already. Run at 1250, the next flush
    // is set to 1350, so missed ones are not made up in a burst.
    if (SerialDiff(current_, tsFlush_) >= 0) tsFlush_ = current_ + interval_;
    Flush();
}

std::uint32_t Kcp::Check(std::uint32_t current) const {
    if (!updated_) return current;
    std::uint32_t tsFlush = tsFlush_;
    const std::int32_t slap = SerialDiff(current, tsFlush);
    // Mirrors the restart in Update, but on a local copy, since asking for the time must not alter
    // the schedule.
    if (slap >= kClockJump || slap < -kClockJump) tsFlush = current;
    if (SerialDiff(current, tsFlush) >= 0) return current;

    std::int32_t wait = SerialDiff(tsFlush, current);
    for (const Segment& seg : sndBuf_) {
        const std::int32_t untilResend = SerialDiff(seg.resendTs, current);
        if (untilResend <= 0) return current;
        wait = std::min(wait, untilResend);
    }
    // Returns a clock value, not a delay: with a flush due in 80 and a resend in 30, it is current
    // + 30. The wait is never longer than interval_.
    return current + std::min(static_cast<std::uint32_t>(wait), interval_);
}

void Kcp::Flush() {
    if (!updated_) return;
    DatagramWriter out(*this);
    SegmentHeader control;
    control.conv = conv_;
    control.cmd = static_cast<std::uint8_t>(Command::kAck);
    // Window and una are read once and hold for the whole flush, as nothing in it changes the
    // receive side, unless the sink calls back into the session.
    control.wnd = FreeRecvWindow();
    control.una = rcvNxt_;

    // Acks go first because the header still has the ack command here; WriteProbes overwrites it.
    WriteAcks(out, control);
    UpdateProbe();
    WriteProbes(out, control);
    // New segments enter sndBuf_ before WriteData, so they go out in this same flush.
    const std::uint32_t window = AdmitQueued();
    bool lost = false;
    bool fastResent = false;
    WriteData(out, control.wnd, lost, fastResent);
    out.Emit();
    // Comes last because it changes cwnd_, which takes effect on the next admission; `window` is
    // the value this flush worked with.
    AdjustCongestion(window, lost, fastResent);
}

void Kcp::WriteAcks(DatagramWriter& out, SegmentHeader& control) {
    for (const auto& [sn, ts] : ackList_) {
        control.sn = sn;
        control.ts = ts;
        out.Write(control, {});
    }
    ackList_.clear();
}

// While the peer advertises a zero window, ask it again after a growing wait.
void Kcp::UpdateProbe() {
    if (rmtWnd_ != 0) {
        tsProbe_ = 0;
        probeWait_ = 0;
        return;
    }
    // The first flush that sees a zero window only starts the timer; the peer may reopen the
    // window unasked before it runs out.
    if (probeWait_ == 0) {
        probeWait_ = kProbeInit;
        tsProbe_ = current_ + probeWait_;
    } else if (SerialDiff(current_, tsProbe_) >= 0) {
        probeWait_ = std::max(probeWait_, kProbeInit);
        // The wait grows by half each time: 7000, 10500, 15750 and so on, up to 120000.
        probeWait_ = std::min(probeWait_ + probeWait_ / 2, kProbeLimit);
        tsProbe_ = current_ + probeWait_;
        probe_ |= kAskSend;
    }
}

// Probes reuse the control header as the acks left it; peers ignore their
// sn and ts.
void Kcp::WriteProbes(DatagramWriter& out, SegmentHeader& control) {
    if (probe_ & kAskSend) {
        control.cmd = static_cast<std::uint8_t>(Command::kWask);
        out.Write(control, {});
    }
    if (probe_ & kAskTell) {
        control.cmd = static_cast<std::uint8_t>(Command::kWins);
        out.Write(control, {});
    }
    // Both requests are answered once; a later probe or a reopened window sets its bit again.
    probe_ = 0;
}

// Gives queued segments their sn while the window allows; returns the window.
std::uint32_t Kcp::AdmitQueued() {
    std::uint32_t window = std::min(sndWnd_, rmtWnd_);
    // The congestion window limits admission only while congestion control is on; the windows of
    // both ends hold in either case.
    if (!noCwnd_) window = std::min(cwnd_, window);
    // With sndUna_ 10 and a window of 4, numbers 10 to 13 may be in flight. An old unconfirmed
    // segment holds the limit back even if later ones were acked.
    while (!sndQueue_.empty() && SerialDiff(sndNxt_, sndUna_ + window) < 0) {
        Segment seg = std::move(sndQueue_.front());
        sndQueue_.pop_front();
        seg.sn = sndNxt_++;
        seg.ts = current_;
        seg.resendTs = current_;
        seg.rto = rxRto_;
        seg.fastack = 0;
        // Zero marks a segment that was never sent, which WriteData then sends whatever its
        // resendTs says.
        seg.xmit = 0;
        sndBuf_.push_back(std::move(seg));
    }
    return window;
}

void Kcp::WriteData(DatagramWriter& out, std::uint16_t wnd, bool& lost, bool& fastResent) {
    const std::uint32_t resent = FastResendThreshold();
    // Without nodelay the first timeout gets an eighth more: 200 becomes 225. Resends do not get
    // this extra.
    const std::uint32_t rtoExtra = nodelay_ == 0 ? (rxRto_ >> 3) : 0;
    for (Segment& seg : sndBuf_) {
        if (seg.xmit == 0) {
            seg.rto = rxRto_;
            seg.resendTs = current_ + seg.rto + rtoExtra;
        } else if (SerialDiff(current_, seg.resendTs) >= 0) {
            ++xmit_;
            if (nodelay_ == 0) {
                // With rxRto_ 200, a timeout of 200 grows to 400, then 800.
                seg.rto += std::max(seg.rto, rxRto_);
            } else {
                // A gentler growth: from 200, nodelay 1 gives 300 and then 450, while 2 and above
                // add half of rxRto_ for 300 and then 400.
                seg.rto += (nodelay_ < 2 ? seg.rto : rxRto_) / 2;
            }
            seg.resendTs = current_ + seg.rto;
            lost = true;
        } else if (seg.fastack >= resent &&
                   (fastLimit_ <= 0 || seg.xmit <= static_cast<std::uint32_t>(fastLimit_))) {
            // Starts counting skips afresh, so the next fast resend needs as many new ones. The
            // segment's timeout is not raised here, unlike after an expired timer.
            seg.fastack = 0;
            seg.resendTs = current_ + seg.rto;
            fastResent = true;
        } else {
            continue;
        }
        ++seg.xmit;
        // Renewed on each transmission, so that CountFastAcks can tell whether an acked segment
        // was sent before or after this copy.
        seg.ts = current_;
        SegmentHeader header;
        header.conv = conv_;
        header.cmd = static_cast<std::uint8_t>(Command::kPush);
        header.frg = seg.frg;
        header.wnd = wnd;
        header.ts = seg.ts;
        header.sn = seg.sn;
        header.una = rcvNxt_;
        header.len = static_cast<std::uint32_t>(seg.payload.size());
        out.Write(header, seg.payload);
        // Only records the state for GetStats; this segment and the others are still sent.
        if (seg.xmit >= deadLink_) state_ = kDeadLinkState;
    }
}

void Kcp::AdjustCongestion(std::uint32_t window, bool lost, bool fastResent) {
    if (fastResent) {
        // Halves what is in flight: with 20 segments out and a fast resend after 2 skips, the
        // threshold becomes 10 and the window 12.
        ssthresh_ = std::max((sndNxt_ - sndUna_) / 2, kThreshMin);
        cwnd_ = ssthresh_ + FastResendThreshold();
        incr_ = cwnd_ * mss_;
    }
    // Placed after the fast-resend case so that an expired timer wins when both happened: a window
    // of 20 gives threshold 10 and restarts at one segment.
    if (lost) {
        ssthresh_ = std::max(window / 2, kThreshMin);
        cwnd_ = 1;
        incr_ = mss_;
    }
    // A window of zero would let AdmitQueued take nothing while congestion control is on.
    if (cwnd_ < 1) {
        cwnd_ = 1;
        incr_ = mss_;
    }
}

std::uint32_t Kcp::FastResendThreshold() const {
    // With fast resend off, the largest 32-bit value serves as a threshold that no skip count
    // reaches in practice.
    return fastResend_ > 0 ? fastResend_ : 0xFFFFFFFF;
}

std::uint16_t Kcp::FreeRecvWindow() const {
    // Only segments waiting for the reader use up the window; those held in rcvBuf_ behind a gap
    // are not subtracted.
    const std::size_t queued = rcvQueue_.size();
    return static_cast<std::uint16_t>(queued < rcvWnd_ ? rcvWnd_ - queued : 0);
}

// ---- configuration ----

int Kcp::SetNodelay(int nodelay, int interval, int resend, int nc) {
    // A negative argument leaves its setting as it is, here and in the tests below.
    if (nodelay >= 0) {
        nodelay_ = static_cast<std::uint32_t>(nodelay);
        rxMinRto_ = nodelay ? kRtoNoDelayMin : kRtoMin;
    }
    // Out-of-range values are pulled in, not refused: 0 becomes 10 and 9000 becomes 5000.
    if (interval >= 0)
        interval_ = std::clamp(static_cast<std::uint32_t>(interval), kIntervalMin, kIntervalMax);
    // Zero turns fast resend off, through FastResendThreshold.
    if (resend >= 0) fastResend_ = static_cast<std::uint32_t>(resend);
    if (nc >= 0) noCwnd_ = nc != 0;
    return kOk;
}

int Kcp::SetWindowSize(int sndWnd, int rcvWnd) {
    if (sndWnd > 0) sndWnd_ = static_cast<std::uint32_t>(sndWnd);
    // Never below kMaxFragments: a message is read only when all its fragments are queued, so the
    // queue has to hold the longest one allowed.
    if (rcvWnd > 0)
        rcvWnd_ = std::max(static_cast<std::uint32_t>(rcvWnd), static_cast<std::uint32_t>(kMaxFragments));
    return kOk;
}

int Kcp::SetMtu(int mtu) {
    if (mtu < static_cast<int>(kMinMtu)) return kMtuTooSmall;
    const auto value = static_cast<std::uint32_t>(mtu);
    // Resized before the other fields change, so a failed allocation leaves the old MTU in force.
    // Segments already queued keep their size.
    buffer_.assign(OutputBufferSize(value), 0);
    mtu_ = value;
    mss_ = value - kHeaderSize;
    return kOk;
}

Stats Kcp::GetStats() const {
    Stats s;
    s.sndUna = sndUna_;
    s.sndNxt = sndNxt_;
    s.rcvNxt = rcvNxt_;
    s.rmtWnd = rmtWnd_;
    s.cwnd = cwnd_;
    s.ssthresh = ssthresh_;
    s.incr = incr_;
    s.rxRto = rxRto_;
    s.srtt = rxSrtt_;
    s.rttVar = rxRttVar_;
    s.sndQueue = sndQueue_.size();
    s.sndBuf = sndBuf_.size();
    s.rcvBuf = rcvBuf_.size();
    s.rcvQueue = rcvQueue_.size();
    s.probeWait = probeWait_;
    s.tsProbe = tsProbe_;
    s.xmit = xmit_;
    s.state = state_;
    return s;
}

// ---- payload buffers ----

std::vector<std::uint8_t> Kcp::TakeBuffer(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    } else {
        // Reserves a full segment even for short data, so that the buffer can later take any
        // normal payload, or grow as a stream tail, without a new allocation.
        buffer.reserve(std::max<std::size_t>(bytes.size(), mss_));
    }
    buffer.assign(bytes.begin(), bytes.end());
    return buffer;
}

void Kcp::ReturnBuffer(std::vector<std::uint8_t>&& buffer) {
    // The capacity test also retires buffers made for a larger MTU once it has been lowered.
    if (spare_.size() >= kMaxSpareBuffers || buffer.capacity() > mss_) return;
    // Clearing keeps the capacity, which is what makes the buffer worth storing.
    buffer.clear();
    spare_.push_back(std::move(buffer));
}

}  // namespace kcp
