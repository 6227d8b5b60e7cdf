#pragma once
// One KCP session: reliable, ordered delivery of messages over a datagram
// link that may lose, duplicate and reorder, byte for byte compatible with
// the standard implementation on the wire.
//
// The object never reads a clock and never touches a socket. The caller
// passes the time (milliseconds on any epoch, wrapping at 2^32) to Update(),
// hands every received datagram to Input() and sends every datagram the
// session writes to its output sink. It is single-threaded: callers that use
// it from several threads hold one lock around every call.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "net/kcp/Segment.h"

namespace kcp {

// Result codes. Non-negative results are byte counts, or 0 for success.
inline constexpr int kOk = 0;
// Send(): the message needs 128 fragments or more.
inline constexpr int kSendTooLarge = -2;
// Input(): the datagram is shorter than one header (24 bytes) ...
inline constexpr int kInputTooShort = -1;
// ... or a segment belongs to another conversation.
inline constexpr int kInputWrongConv = -1;
// Input(): a segment's length runs past the datagram's end or is negative as
// a signed 32-bit number, or a data segment's fragment count is out of range.
inline constexpr int kInputBadField = -2;
// Input(): a segment's command is none of the four known ones.
inline constexpr int kInputBadCommand = -3;
// Recv()/Peek(): nothing is queued (PeekSize() also gives -1 while the
// first message is incomplete).
inline constexpr int kRecvEmpty = -1;
// Recv()/Peek(): the first message is still missing fragments.
inline constexpr int kRecvIncomplete = -2;
// Recv()/Peek(): the first message is larger than the buffer; nothing is taken.
inline constexpr int kRecvBufferTooSmall = -3;
// SetMtu(): below 50 bytes.
inline constexpr int kMtuTooSmall = -1;

// State() after a segment was transmitted DeadLink() times without an ack.
inline constexpr std::uint32_t kDeadLinkState = 0xFFFFFFFF;
// A message is cut into fewer than this many fragments (frg is 8 bits and a
// receive window holds at least this many segments).
inline constexpr int kMaxFragments = 128;

// A read-only view of the session's protocol variables, for diagnostics.
struct Stats {
    std::uint32_t sndUna = 0;     // oldest unacknowledged sn
    std::uint32_t sndNxt = 0;     // next sn to assign
    std::uint32_t rcvNxt = 0;     // next sn expected in order
    std::uint32_t rmtWnd = 0;     // the peer's last advertised window
    std::uint32_t cwnd = 0;       // congestion window (segments)
    std::uint32_t ssthresh = 0;   // slow-start threshold (segments)
    std::uint32_t incr = 0;       // congestion window growth in bytes
    std::uint32_t rxRto = 0;      // retransmission timeout (ms)
    std::int32_t srtt = 0;        // smoothed round trip (ms)
    std::int32_t rttVar = 0;      // round-trip variance (ms)
    std::size_t sndQueue = 0;     // messages' segments not yet given an sn
    std::size_t sndBuf = 0;       // segments sent and not yet acknowledged
    std::size_t rcvBuf = 0;       // received segments waiting for a gap
    std::size_t rcvQueue = 0;     // in-order segments waiting for Recv()
    std::uint32_t probeWait = 0;  // current window-probe wait (ms)
    std::uint32_t tsProbe = 0;    // clock of the next window probe
    std::uint32_t xmit = 0;       // timeout retransmissions so far
    std::uint32_t state = 0;      // 0, or kDeadLinkState

    bool operator==(const Stats&) const = default;
};

class Kcp {
  public:
    // Receives each datagram the session writes. It must send (or copy) the
    // bytes before returning and must not call back into the session. An
    // empty one discards the datagrams.
    using Output = std::function<void(std::span<const std::uint8_t> datagram)>;

    // A session with the standard defaults: MTU 1400, interval 100 ms, send
    // window 32, receive window 128, nodelay off, congestion window on.
    Kcp(std::uint32_t conv, Output output);

    Kcp(const Kcp&) = delete;
    Kcp& operator=(const Kcp&) = delete;

    void SetOutput(Output output) { output_ = std::move(output); }

    // Queues one message (message mode) or appends bytes to the stream
    // (stream mode); nothing is sent before the next flush. An empty message
    // is allowed in message mode and arrives as an empty message.
    // Returns the number of bytes queued, or kSendTooLarge if the data needs
    // 128 fragments or more (in stream mode: the bytes already appended to
    // the last queued segment, if any).
    int Send(std::span<const std::uint8_t> data);
    int Send(std::string_view data) {
        return Send({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    }

    // Processes one received datagram. Its segments are applied in order;
    // on an error the bad segment and those behind it are refused without
    // effect, while the ones before it stay applied. Never sends anything:
    // acks go out at the next flush.
    // Returns kOk, kInputTooShort / kInputWrongConv (-1), kInputBadField (-2)
    // or kInputBadCommand (-3).
    int Input(std::span<const std::uint8_t> datagram);

    // Moves the first complete message into `buffer`.
    // Returns its size, kRecvEmpty (-1), kRecvIncomplete (-2) or
    // kRecvBufferTooSmall (-3); on errors nothing is consumed.
    int Recv(std::span<std::uint8_t> buffer);
    // As Recv() but leaves the message queued.
    int Peek(std::span<std::uint8_t> buffer);
    // Size of the first complete message, or -1 if there is none yet.
    int PeekSize() const;

    // Advances the session's clock to `current` (ms) and flushes when an
    // interval has passed; the first call flushes at once. A clock that
    // jumps by 10 s or more restarts the flush schedule.
    void Update(std::uint32_t current);
    // The absolute clock at which Update() should next be called: `current`
    // itself if a flush or a retransmission is due. It ignores pending acks
    // and queued data, so after Input() or Send() call Update() or Flush().
    std::uint32_t Check(std::uint32_t current) const;
    // Writes pending acks, window probes and due data now, at the clock of
    // the last Update(). Does nothing before the first Update().
    void Flush();

    // nodelay: 0 = normal (minimum RTO 100 ms), 1 = fast (30 ms, gentler
    // back-off), 2 or more = fast with a constant back-off step.
    // interval: flush period in ms, clamped to 10..5000.
    // resend: fast retransmit after this many skipping acks (0 = off).
    // nc: 1 = ignore the congestion window.
    // A negative argument leaves that setting alone. Returns kOk.
    int SetNodelay(int nodelay, int interval, int resend, int nc);
    // Send and receive windows in segments; values <= 0 are ignored and the
    // receive window never goes below 128. Returns kOk.
    int SetWindowSize(int sndWnd, int rcvWnd);
    // Sets the largest datagram (payload per segment = mtu - 24). Segments
    // already queued keep their size, so set it before any traffic.
    // Returns kOk or kMtuTooSmall (-1, below 50).
    int SetMtu(int mtu);
    // Stream mode: Send() merges bytes into segments and every segment is
    // its own message on the receiving side. Both ends speak the same wire
    // format either way.
    void SetStreamMode(bool stream) { stream_ = stream; }
    void SetMinRto(std::uint32_t ms) { rxMinRto_ = ms; }
    // Fast retransmits of one segment stop after this many transmissions
    // (<= 0: no limit). Default 5.
    void SetFastLimit(int limit) { fastLimit_ = limit; }
    // Transmissions of one segment after which State() reports a dead link.
    // Default 20.
    void SetDeadLink(std::uint32_t transmissions) { deadLink_ = transmissions; }

    // True when no flush can write anything until the next Input() or Send():
    // no acks, window probes or reports due, nothing queued or in flight, and
    // the peer's window open (a closed one is probed on a timer). A caller may
    // then stop calling Update() until one of those comes.
    bool Idle() const {
        return ackList_.empty() && probe_ == 0 && rmtWnd_ != 0 && sndQueue_.empty() && sndBuf_.empty();
    }
    // Segments queued or in flight: what is not yet acknowledged.
    int WaitSnd() const { return static_cast<int>(sndBuf_.size() + sndQueue_.size()); }
    std::uint32_t Conv() const { return conv_; }
    int Mtu() const { return static_cast<int>(mtu_); }
    int Mss() const { return static_cast<int>(mss_); }
    std::uint32_t Interval() const { return interval_; }
    bool StreamMode() const { return stream_; }
    // 0, or kDeadLinkState once a segment went unacknowledged DeadLink()
    // times. Only a flag: the session keeps retransmitting.
    std::uint32_t State() const { return state_; }
    bool IsDeadLink() const { return state_ == kDeadLinkState; }
    Stats GetStats() const;

  private:
    // Writes segments into one datagram at a time and hands it on.
    class DatagramWriter;

    int SendStreamTail(std::span<const std::uint8_t>& data);
    int ReadMessage(std::span<std::uint8_t> buffer, bool peek);
    std::size_t MessageSegments() const;

    // The highest acknowledged sn of one Input() call, for fast-ack counting.
    struct AckSummary {
        bool seen = false;
        std::uint32_t maxAck = 0;
        std::uint32_t latestTs = 0;
    };
    int ValidateSegment(const SegmentHeader& header, std::size_t remaining) const;
    void ApplySegment(const SegmentHeader& header, const std::uint8_t* payload, AckSummary& acks);
    void InputAck(const SegmentHeader& header, AckSummary& acks);
    void InputPush(const SegmentHeader& header, const std::uint8_t* payload);
    void GrowCongestionWindow();
    void UpdateRtt(std::int32_t rtt);
    void AckUpTo(std::uint32_t una);
    void AckOne(std::uint32_t sn);
    void CountFastAcks(const AckSummary& acks);
    void RefreshSndUna();
    void StoreReceived(const SegmentHeader& header, const std::uint8_t* payload);
    void MoveReadyToQueue();

    void WriteAcks(DatagramWriter& out, SegmentHeader& control);
    void UpdateProbe();
    void WriteProbes(DatagramWriter& out, SegmentHeader& control);
    std::uint32_t AdmitQueued();
    void WriteData(DatagramWriter& out, std::uint16_t wnd, bool& lost, bool& fastResent);
    void AdjustCongestion(std::uint32_t window, bool lost, bool fastResent);
    std::uint32_t FastResendThreshold() const;
    std::uint16_t FreeRecvWindow() const;

    std::vector<std::uint8_t> TakeBuffer(std::span<const std::uint8_t> bytes);
    void ReturnBuffer(std::vector<std::uint8_t>&& buffer);

    std::uint32_t conv_;
    Output output_;
    std::uint32_t mtu_;
    std::uint32_t mss_;
    std::uint32_t state_ = 0;

    std::uint32_t sndUna_ = 0;
    std::uint32_t sndNxt_ = 0;
    std::uint32_t rcvNxt_ = 0;

    std::uint32_t ssthresh_;
    std::int32_t rxRttVar_ = 0;
    std::int32_t rxSrtt_ = 0;
    std::uint32_t rxRto_;
    std::uint32_t rxMinRto_;

    std::uint32_t sndWnd_;
    std::uint32_t rcvWnd_;
    std::uint32_t rmtWnd_;
    std::uint32_t cwnd_ = 0;
    std::uint32_t incr_ = 0;
    std::uint32_t probe_ = 0;

    std::uint32_t current_ = 0;
    std::uint32_t interval_;
    std::uint32_t tsFlush_;
    std::uint32_t xmit_ = 0;
    std::uint32_t nodelay_ = 0;
    bool updated_ = false;

    std::uint32_t tsProbe_ = 0;
    std::uint32_t probeWait_ = 0;
    std::uint32_t deadLink_;
    std::uint32_t fastResend_ = 0;
    int fastLimit_;
    bool noCwnd_ = false;
    bool stream_ = false;

    std::deque<Segment> sndQueue_;
    std::deque<Segment> sndBuf_;
    std::deque<Segment> rcvBuf_;
    std::deque<Segment> rcvQueue_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ackList_;  // (sn, ts) to acknowledge
    std::vector<std::uint8_t> buffer_;                              // one datagram being written
    std::vector<std::vector<std::uint8_t>> spare_;                  // payload buffers for reuse
};

}  // namespace kcp
