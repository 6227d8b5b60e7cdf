/*
 * Turns the fault list into a table with one rule per Fault value, then decides by chance when
 * each fault strikes. Parse fills in the chance, duration and byte count; Roll consults the chance
 * and advances the counter that Summary prints. Roll and Position draw from one generator, so a
 * given seed repeats a run only if the calls come in the same order.
 */
#include "Faults.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace zebserver {

namespace {

// Tells Parse which Rule field the text after '=' fills: Time sets the duration, Size the bytes,
// and None refuses a value.
struct Kind {
    std::string_view name;
    enum { None, Time, Size } value;
};

// In the order of Fault.
constexpr Kind kKinds[] = {{"split", Kind::None},    {"stall", Kind::Time},        {"reset", Kind::Size},
                           {"corrupt", Kind::None},  {"drop", Kind::None},         {"dup", Kind::None},
                           {"cut-body", Kind::None}, {"wrong-length", Kind::None}, {"slow", Kind::Time}};
// Checks the number of entries only. The order matters as much, because Parse uses the position
// found by name as the rule's index, and Roll looks up the name by Fault.
static_assert(std::size(kKinds) == static_cast<std::size_t>(Fault::kCount));

[[noreturn]] void Bad(std::string_view item, std::string_view why) {
    throw std::invalid_argument("bad fault \"" + std::string(item) + "\": " + std::string(why));
}

// True only if the number uses up the whole text: "12x", an empty text and an overflowing number
// all fail. After a failure `out` may still have been changed, as "12x" stores 12.
template <class T>
bool Whole(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// True for 1 to 10, 100, 1000 and so on; 200 shrinks to 2 and is not one. The early return also
// keeps 0 out of the loop, which would never end.
bool Milestone(std::uint64_t n) {
    if (n <= 10) return true;
    while (n % 10 == 0) n /= 10;
    return n == 1;
}

}  // namespace

FaultPlan FaultPlan::Parse(std::string_view faults) {
    FaultPlan plan;
    std::vector<std::string_view> seen;
    while (!faults.empty()) {
        std::size_t comma = faults.find(',');
        std::string_view item = faults.substr(0, comma);
        faults = comma == std::string_view::npos ? std::string_view{} : faults.substr(comma + 1);
        if (item.empty()) Bad(item, "empty item");
        std::string_view chance;
        // The chance is cut off first, so "stall=200ms@5%" leaves "stall=200ms" and "5%".
        if (std::size_t at = item.find('@'); at != std::string_view::npos) {
            chance = item.substr(at + 1);
            item = item.substr(0, at);
        }
        std::string_view name = item.substr(0, item.find('='));
        std::string_view value =
            item.find('=') == std::string_view::npos ? std::string_view{} : item.substr(item.find('=') + 1);
        // Tells "split=" from "split"; the value is empty in both.
        bool hasValue = item.find('=') != std::string_view::npos;
        for (auto s : seen)
            if (s == name) Bad(item, "given twice");
        seen.push_back(name);
        if (name == "seed") {
            std::uint32_t seed = 0;
            if (!Whole(value, seed) || !chance.empty()) Bad(item, "seed=N, N a whole number");
            plan.random_.seed(seed);
            continue;
        }
        std::size_t index = 0;
        while (index < std::size(kKinds) && kKinds[index].name != name) ++index;
        if (index == std::size(kKinds))
            Bad(item,
                "unknown; known are split, stall=D, reset=N, corrupt, drop, dup, cut-body, wrong-length, "
                "slow=D, seed=N");
        Rule& rule = plan.rules_[index];
        switch (kKinds[index].value) {
            case Kind::None:
                if (hasValue) Bad(item, "takes no value");
                break;
            case Kind::Time: {
                long long ms = 0;
                // The suffix test must come first: on a value shorter than two characters, size()
                // - 2 would wrap around.
                if (!value.ends_with("ms") || !Whole(value.substr(0, value.size() - 2), ms) || ms < 1 ||
                    ms > 600000)
                    Bad(item, "wants a time of 1..600000 ms, as =200ms");
                rule.duration = std::chrono::milliseconds(ms);
                break;
            }
            case Kind::Size:
                if (!Whole(value, rule.bytes) || rule.bytes < 1)
                    Bad(item, "wants a byte count >= 1, as =4096");
                break;
        }
        // A chance above 0 is what marks a fault as enabled; without @P% it strikes every time.
        rule.chance = 1;
        if (!chance.empty()) {
            double p = 0;
            std::string_view number = chance.substr(0, chance.size() - 1);
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), p);
            if (!chance.ends_with('%') || ec != std::errc() || end != number.data() + number.size() ||
                number.empty() || p <= 0 || p > 100)
                Bad(item, "the chance is @P% with 0 < P <= 100");
            rule.chance = p / 100;
        }
    }
    return plan;
}

bool FaultPlan::Roll(Fault f, const char* part) {
    Rule& rule = rules_[Index(f)];
    if (rule.chance <= 0) return false;
    // The draw lies in [0, 1), so 5% strikes when it is below 0.05. Disabled faults and those at
    // 100% draw nothing and leave the random sequence untouched.
    if (rule.chance < 1 && std::uniform_real_distribution<double>(0, 1)(random_) >= rule.chance) return false;
    ++rule.count;
    if (Milestone(rule.count)) {
        std::printf("FAULT %s %s %llu\n", std::string(kKinds[Index(f)].name).c_str(), part,
                    static_cast<unsigned long long>(rule.count));
        std::fflush(stdout);
    }
    return true;
}

std::size_t FaultPlan::Position(std::size_t lo, std::size_t hi) {
    // The distribution includes its upper bound, hence hi - 1 below. An empty or one-wide range
    // gives lo without a draw.
    if (hi <= lo + 1) return lo;
    return std::uniform_int_distribution<std::size_t>(lo, hi - 1)(random_);
}

std::string FaultPlan::Summary() const {
    std::string out;
    // An enabled fault that never struck is listed too, as "split=0".
    for (std::size_t i = 0; i < rules_.size(); ++i)
        if (rules_[i].chance > 0)
            out += " " + std::string(kKinds[i].name) + "=" + std::to_string(rules_[i].count);
    return out.empty() ? out : "FAULTS" + out;
}

FaultPlan& Faults() {
    static FaultPlan plan;
    return plan;
}

}  // namespace zebserver
