#pragma once
// Wire format of KCP segments and the 32-bit serial arithmetic used for
// clocks and sequence numbers. Every field is little-endian on every host.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kcp {

// Bytes of a segment header; the payload follows right behind it.
inline constexpr std::size_t kHeaderSize = 24;

enum class Command : std::uint8_t {
    kPush = 0x51,  // data
    kAck = 0x52,   // selective acknowledgement of one sn
    kWask = 0x53,  // asks the peer for its window
    kWins = 0x54,  // reports our window
};

bool IsKnownCommand(std::uint8_t cmd);

// The 24 header bytes as numbers. `len` is the payload byte count.
struct SegmentHeader {
    std::uint32_t conv = 0;
    std::uint8_t cmd = 0;
    std::uint8_t frg = 0;
    std::uint16_t wnd = 0;
    std::uint32_t ts = 0;
    std::uint32_t sn = 0;
    std::uint32_t una = 0;
    std::uint32_t len = 0;
};

// Writes the header into out[0..24).
void EncodeHeader(const SegmentHeader& header, std::uint8_t* out);
// Reads a header from in[0..24).
SegmentHeader DecodeHeader(const std::uint8_t* in);

// The conversation id of a datagram, for routing it to its session; empty
// when the datagram is too short to hold a segment.
std::optional<std::uint32_t> ReadConv(std::span<const std::uint8_t> datagram);

// Signed distance from `earlier` to `later` on the 32-bit circle. Correct
// while the true distance is below 2^31, which is what makes clocks and
// sequence numbers safe across wrap-around.
constexpr std::int32_t SerialDiff(std::uint32_t later, std::uint32_t earlier) {
    return static_cast<std::int32_t>(later - earlier);
}

// A data segment kept by a session, in a send or receive buffer. Control
// segments are never stored; their fields are written straight to the wire.
struct Segment {
    std::uint32_t sn = 0;
    std::uint8_t frg = 0;
    std::uint32_t ts = 0;        // clock of the latest transmission
    std::uint32_t resendTs = 0;  // clock of the next timeout retransmission
    std::uint32_t rto = 0;       // this segment's current timeout
    std::uint32_t fastack = 0;   // acks seen for later segments since last sent
    std::uint32_t xmit = 0;      // transmissions so far
    std::vector<std::uint8_t> payload;
};

}  // namespace kcp
