#pragma once
// --faults FAULTS: faults injected on purpose, so a client's handling of a bad
// server can be tested. FAULTS is a comma-separated list of
// name[=value][@P%] (P: the chance per reply, datagram or connection;
// 100% when absent), and seed=N:
//
//   split          TCP: a reply written in pieces, cut at random points
//   stall=D        TCP, KCP, HTTP: a pause of D before a reply
//   reset=N        TCP: the connection reset (RST) after N bytes written
//   corrupt        TCP, KCP, HTTP: one byte of a reply's body flipped
//   drop, dup      KCP: a datagram to the client lost, or sent twice
//   cut-body       HTTP: half the body, then the connection closed
//   wrong-length   HTTP: a Content-Length 100 bytes over the body sent
//   slow=D         HTTP: the response in 64-byte pieces, D apart
//
// Each fault injected is counted in the server's log (standard output):
// "FAULT <name> <part> <count>", for the first ten of a kind and then at
// each power of ten, and every count in a "FAULTS ..." line at the stop.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace zebserver {

enum class Fault { Split, Stall, Reset, Corrupt, Drop, Dup, CutBody, WrongLength, Slow, kCount };

class FaultPlan {
  public:
    // Throws std::invalid_argument naming the bad item.
    static FaultPlan Parse(std::string_view faults);

    bool Enabled(Fault f) const { return rules_[Index(f)].chance > 0; }
    // Whether to inject `f` this time; counts and logs it when so.
    bool Roll(Fault f, const char* part);
    std::chrono::milliseconds Duration(Fault f) const { return rules_[Index(f)].duration; }
    std::size_t Bytes(Fault f) const { return rules_[Index(f)].bytes; }
    // A random position in [lo, hi).
    std::size_t Position(std::size_t lo, std::size_t hi);
    std::uint64_t Count(Fault f) const { return rules_[Index(f)].count; }
    // The "FAULTS name=count ..." line; empty when no fault is enabled.
    std::string Summary() const;

  private:
    struct Rule {
        double chance = 0;
        std::chrono::milliseconds duration{0};
        std::size_t bytes = 0;
        std::uint64_t count = 0;
    };
    static std::size_t Index(Fault f) { return static_cast<std::size_t>(f); }

    std::array<Rule, static_cast<std::size_t>(Fault::kCount)> rules_{};
    std::mt19937 random_{std::random_device{}()};
};

// The server's plan (nothing enabled unless --faults was given); the I/O
// thread's alone.
FaultPlan& Faults();

}  // namespace zebserver
