/*
 * Parses and prints network profiles and decides when simulated traffic arrives. Parse splits the
 * text into key=value items and gives durations, percentages and rates to their own helpers, which
 * reject bad input through Bad. Datagram and Stream first charge the bandwidth cap through Sent,
 * then apply latency, jitter and the random events; they only return times, and the waiting is
 * left to the caller. The profile, generator, lane clocks and counters are guarded by mutex_, the
 * default profile by a separate lock.
 */
#include "net/NetConditioner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace ZebFramework {

namespace {

using std::chrono::microseconds;

std::mutex defaultMutex;
// Returns a bare reference, so callers hold defaultMutex while they copy from it or assign to it.
NetProfile& DefaultStore() {
    static NetProfile profile;
    return profile;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Being noreturn lets callers use it as the last branch without returning a value.
[[noreturn]] void Bad(std::string_view item, std::string_view why) {
    throw std::invalid_argument("bad network item \"" + std::string(item) + "\": " + std::string(why));
}

// A non-negative number at the front of `value`; the rest is its unit.
double Number(std::string_view item, std::string_view value, std::string_view& unit) {
    double n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars also accepts "inf" and "nan", which the isfinite test turns away. For "80ms" the
    // number is 80 and the unit left over is "ms".
    if (ec != std::errc() || end == value.data() || !std::isfinite(n)) Bad(item, "no number");
    if (n < 0) Bad(item, "negative");
    unit = value.substr(static_cast<std::size_t>(end - value.data()));
    return n;
}

microseconds Duration(std::string_view item, std::string_view value) {
    std::string_view unit;
    double n = Number(item, value, unit);
    double us = 0;
    if (unit == "ms")
        us = n * 1e3;
    else if (unit == "s")
        us = n * 1e6;
    else if (unit == "us")
        us = n;
    else
        Bad(item, "the unit is ms, s or us");
    // Checked while still a double, so the rounded count of microseconds fits its integer. "1.5s"
    // becomes 1500000.
    if (us > 3600e6) Bad(item, "more than an hour");
    return microseconds(static_cast<std::int64_t>(std::llround(us)));
}

double Percent(std::string_view item, std::string_view value) {
    std::string_view unit;
    double n = Number(item, value, unit);
    if (unit != "%") Bad(item, "give a percentage, as 3%");
    if (n > 100) Bad(item, "over 100%");
    return n / 100;
}

std::int64_t Bandwidth(std::string_view item, std::string_view value) {
    std::string_view unit;
    double n = Number(item, value, unit);
    struct Unit {
        std::string_view name;
        double bytes;
    };
    // Unit names are case-sensitive. Bit units are divided by 8, so "256kbit" is 256 * 125 = 32000
    // bytes per second.
    static constexpr Unit units[] = {{"bit", 1.0 / 8},  {"kbit", 1e3 / 8}, {"mbit", 1e6 / 8},
                                     {"gbit", 1e9 / 8}, {"B", 1},          {"KB", 1e3},
                                     {"MB", 1e6},       {"KiB", 1024},     {"MiB", 1024 * 1024}};
    for (const Unit& u : units) {
        if (u.name != unit) continue;
        auto bytes = static_cast<std::int64_t>(std::llround(n * u.bytes));
        // Zero means no cap in the profile, so a rate that rounds to zero, such as "1bit" (0.125),
        // is refused instead of lifting the limit.
        if (bytes < 1) Bad(item, "under one byte per second");
        return bytes;
    }
    Bad(item, "the unit is bit, kbit, mbit, gbit (per second) or B, KB, MB, KiB, MiB (per second)");
}

std::string DurationText(microseconds d) {
    // Whole milliseconds print as ms; anything finer, such as 1500us, stays in microseconds so
    // that no precision is lost.
    if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + "ms";
    return std::to_string(d.count()) + "us";
}

std::string PercentText(double p) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, p * 100);
    return std::string(text, ec == std::errc() ? end : text) + "%";
}

}  // namespace

bool NetProfile::Active() const {
    return latency.count() > 0 || jitter.count() > 0 || loss > 0 || duplicate > 0 || reorder > 0 ||
           bytesPerSecond > 0;
}

std::string NetProfile::Text() const {
    std::string out;
    auto add = [&](const std::string& item) {
        if (!out.empty()) out += ',';
        out += item;
    };
    if (latency.count() > 0) add("latency=" + DurationText(latency));
    if (jitter.count() > 0) add("jitter=" + DurationText(jitter));
    if (loss > 0) add("loss=" + PercentText(loss));
    if (duplicate > 0) add("dup=" + PercentText(duplicate));
    if (reorder > 0) add("reorder=" + PercentText(reorder));
    if (bytesPerSecond > 0) add("bandwidth=" + std::to_string(bytesPerSecond) + "B");
    // A seed alone makes no profile active, so it is written only behind another item.
    if (seed && !out.empty()) add("seed=" + std::to_string(*seed));
    return out;
}

NetProfile NetProfile::Parse(std::string_view text) {
    NetProfile profile;
    text = Trim(text);
    if (text.empty() || text == "off") return profile;
    std::vector<std::string_view> seen;
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view item = Trim(text.substr(0, comma));
        // A comma as the very last character leaves nothing and ends the loop, while an empty item
        // between two commas fails for want of "=".
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) Bad(item, "expected key=value");
        std::string_view key = Trim(item.substr(0, eq)), value = Trim(item.substr(eq + 1));
        // The alias is folded before the duplicate check, so "dup=1%,duplicate=2%" is refused.
        if (key == "duplicate") key = "dup";
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) Bad(item, "given twice");
        seen.push_back(key);
        if (key == "latency")
            profile.latency = Duration(item, value);
        else if (key == "jitter")
            profile.jitter = Duration(item, value);
        else if (key == "loss")
            profile.loss = Percent(item, value);
        else if (key == "dup")
            profile.duplicate = Percent(item, value);
        else if (key == "reorder")
            profile.reorder = Percent(item, value);
        else if (key == "bandwidth")
            profile.bytesPerSecond = Bandwidth(item, value);
        else if (key == "seed") {
            std::uint32_t seed = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
            // The whole value must be consumed: "7x" stops early, and "-1" or a number beyond 32
            // bits fails in from_chars.
            if (ec != std::errc() || end != value.data() + value.size() || value.empty())
                Bad(item, "not a whole number");
            profile.seed = seed;
        } else
            Bad(item, "unknown; known are latency, jitter, loss, dup, reorder, bandwidth, seed");
    }
    return profile;
}

NetConditioner::NetConditioner(NetProfile profile) {
    Set(std::move(profile));
}

void NetConditioner::Set(NetProfile profile) {
    std::lock_guard lock(mutex_);
    // Reseeding makes a fixed seed repeat the same decisions for the same sequence of calls. The
    // seed is read before the profile is moved from. Lane clocks and counters carry over.
    random_.seed(profile.seed ? *profile.seed : std::random_device{}());
    profile_ = std::move(profile);
}

NetProfile NetConditioner::Profile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}

bool NetConditioner::Active() const {
    std::lock_guard lock(mutex_);
    return profile_.Active();
}

NetCounters NetConditioner::Counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

bool NetConditioner::Chance(double p) {
    // A zero probability draws no number, so a disabled effect does not shift the random sequence
    // of the others. The caller holds mutex_.
    return p > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < p;
}

NetConditioner::Clock::duration NetConditioner::Jitter() {
    auto j = profile_.jitter.count();
    if (j == 0) return {};
    return microseconds(std::uniform_int_distribution<std::int64_t>(-j, j)(random_));
}

// The moment the last byte has left, behind whatever the cap still holds.
NetConditioner::Clock::time_point NetConditioner::Sent(Lane& lane, std::size_t bytes, Clock::time_point now) {
    if (profile_.bytesPerSecond <= 0) return now;
    // Traffic queues behind linkFree. At 32000 bytes per second, 3200 bytes take 100 ms, so two
    // such datagrams sent together on an idle link leave after 100 ms and 200 ms.
    Clock::time_point start = std::max(now, lane.linkFree);
    lane.linkFree =
        start + microseconds(static_cast<std::int64_t>(bytes) * 1000000 / profile_.bytesPerSecond);
    return lane.linkFree;
}

std::vector<NetConditioner::Clock::time_point> NetConditioner::Datagram(Direction d, std::size_t bytes,
                                                                        Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Lane& lane = lanes_[d == Direction::Up ? 0 : 1];
    Clock::time_point sent = Sent(lane, bytes, now);
    // Drawn after Sent, so a lost datagram still uses up its share of the bandwidth.
    if (Chance(profile_.loss)) {
        ++counters_.dropped;
        return {};
    }
    // Jitter can exceed the latency: 5 ms with a draw of -20 ms would arrive 15 ms before it left,
    // so the result is held at the sending time.
    auto arrival = [&] { return std::max(sent, sent + profile_.latency + Jitter()); };
    std::vector<Clock::time_point> out{arrival()};
    // With 80 ms latency the extra delay is 80 ms; with 2 ms it is the 10 ms minimum.
    if (Chance(profile_.reorder)) {
        // Held back long enough for the datagrams behind it to overtake.
        out[0] += std::max<Clock::duration>(profile_.latency, std::chrono::milliseconds(10));
        ++counters_.reordered;
    }
    if (Chance(profile_.duplicate)) {
        // The second copy draws its own jitter and skips the reorder delay, so it may arrive
        // before the first. Both together count as one passed.
        out.push_back(arrival());
        ++counters_.duplicated;
    }
    ++counters_.passed;
    return out;
}

NetConditioner::Clock::time_point NetConditioner::Stream(Direction d, std::size_t bytes,
                                                         Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Lane& lane = lanes_[d == Direction::Up ? 0 : 1];
    Clock::time_point sent = Sent(lane, bytes, now);
    Clock::time_point at = std::max(sent, sent + profile_.latency + Jitter());
    if (Chance(profile_.loss)) {
        // With 80 ms latency a lost chunk comes 200 ms later, with 150 ms latency 300 ms later.
        at += std::max<Clock::duration>(std::chrono::milliseconds(200), 2 * profile_.latency);
        ++counters_.retransmitted;
    }
    // A late chunk holds back those behind it: if one arrives at 300 ms, a later one due at 120 ms
    // also arrives at 300 ms. Each direction keeps its own lastArrival.
    at = std::max(at, lane.lastArrival);
    lane.lastArrival = at;
    ++counters_.passed;
    return at;
}

NetProfile NetConditioner::DefaultProfile() {
    std::lock_guard lock(defaultMutex);
    return DefaultStore();
}

// Affects conditioners made afterwards without a profile of their own; existing ones keep the copy
// they took.
void NetConditioner::SetDefaultProfile(NetProfile profile) {
    std::lock_guard lock(defaultMutex);
    DefaultStore() = std::move(profile);
}

}  // namespace ZebFramework
