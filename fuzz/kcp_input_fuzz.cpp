// Feeds arbitrary datagrams to a KCP session that has data in flight and
// data to receive, so acks, window updates and pushes all meet live state.
// The input is a sequence of datagrams, each prefixed by a 2-byte length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/kcp/Kcp.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

void Drain(kcp::Kcp& session, std::vector<std::uint8_t>& buffer) {
    for (int size; (size = session.PeekSize()) >= 0;) {
        buffer.resize(static_cast<std::size_t>(size));
        Require(session.Recv(buffer) == size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t written = 0;
    kcp::Kcp session(0x11223344, [&](std::span<const std::uint8_t> d) {
        Require(d.size() >= kcp::kHeaderSize);
        written += d.size();
    });
    session.SetNodelay(1, 10, 2, 1);
    session.SetWindowSize(128, 128);
    std::uint32_t now = 0xFFFFFF00u;  // cross the clock's wrap as well
    session.Update(now);
    for (int i = 0; i < 8; ++i)
        session.Send(std::vector<std::uint8_t>(static_cast<std::size_t>(i) * 700, 0x5a));
    session.Update(now += 10);

    std::vector<std::uint8_t> buffer;
    std::span<const std::uint8_t> rest(data, size);
    while (rest.size() >= 2) {
        const std::size_t length = std::min<std::size_t>(rest[0] | (rest[1] << 8), rest.size() - 2);
        const int result = session.Input(rest.subspan(2, length));
        Require(result == kcp::kOk || result == kcp::kInputTooShort || result == kcp::kInputBadField ||
                result == kcp::kInputBadCommand);
        rest = rest.subspan(2 + length);
        session.Update(now += 10);
        Require(kcp::SerialDiff(session.Check(now), now) >= 0);
        Drain(session, buffer);
    }
    session.Update(now += 60000);
    Require(session.WaitSnd() >= 0);
    return 0;
}
