/*
 * Converts segment headers between numbers and their 24 wire bytes. The helpers shift single
 * bytes, lowest first, so the layout does not depend on the host. Encoding and decoding share the
 * same offsets and must change together; neither checks a length, so the caller must supply all 24
 * bytes.
 */
#include "net/kcp/Segment.h"

namespace kcp {
namespace {

void Put16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t Get16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* in) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more would otherwise
    // reach the sign bit of int.
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

}  // namespace

bool IsKnownCommand(std::uint8_t cmd) {
    // The range test relies on the four commands being consecutive, 0x51 to 0x54.
    return cmd >= static_cast<std::uint8_t>(Command::kPush) &&
           cmd <= static_cast<std::uint8_t>(Command::kWins);
}

void EncodeHeader(const SegmentHeader& header, std::uint8_t* out) {
    Put32(out + 0, header.conv);
    out[4] = header.cmd;
    out[5] = header.frg;
    Put16(out + 6, header.wnd);
    Put32(out + 8, header.ts);
    Put32(out + 12, header.sn);
    Put32(out + 16, header.una);
    Put32(out + 20, header.len);
}

SegmentHeader DecodeHeader(const std::uint8_t* in) {
    SegmentHeader h;
    h.conv = Get32(in + 0);
    h.cmd = in[4];
    h.frg = in[5];
    h.wnd = Get16(in + 6);
    h.ts = Get32(in + 8);
    h.sn = Get32(in + 12);
    h.una = Get32(in + 16);
    h.len = Get32(in + 20);
    return h;
}

std::optional<std::uint32_t> ReadConv(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < kHeaderSize) return std::nullopt;
    return Get32(datagram.data());
}

}  // namespace kcp
