#pragma once
// Reader of the KCP conformance trace file: scenarios of endpoint calls and
// the datagrams the reference emitted, one event per line
// ("t=<clock> <who> <event> key=value ...").
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kcptest {

struct TraceEvent {
    int line = 0;         // line number in the file, for messages
    std::uint32_t t = 0;  // virtual clock
    std::string who;      // "A", "B" or "net"
    std::string name;     // create, send, update, out, state, ...
    std::map<std::string, std::string> args;

    bool Has(const std::string& key) const { return args.count(key) != 0; }
    // The value of `key`; throws std::runtime_error naming the line if absent.
    const std::string& Arg(const std::string& key) const;
    // The value of `key` as a signed decimal number.
    long long Int(const std::string& key) const;
};

struct TraceScenario {
    std::string letter;  // "a", "b", ...
    std::string title;   // the rest of its "# scenario" line
    std::vector<TraceEvent> events;
};

// Parses the whole file; throws std::runtime_error on a malformed line.
std::vector<TraceScenario> ParseTraceFile(const std::string& path);

std::vector<std::uint8_t> HexToBytes(std::string_view hex);
std::string BytesToHex(std::span<const std::uint8_t> bytes);
// FNV-1a, 32 bits.
std::uint32_t Fnv1a(std::span<const std::uint8_t> bytes);
// n bytes where byte k is k mod 256.
std::vector<std::uint8_t> RampBytes(std::size_t n);

}  // namespace kcptest
