/*
 * Reads the text of a KCP trace into scenarios and events, and supplies the byte helpers that
 * tests use to rebuild and compare payloads. ParseTraceFile goes line by line: a scenario header
 * opens a new entry, and every other line that is neither blank nor a comment goes through
 * ParseEvent into the latest one. Fail puts the line number into its message, and each event keeps
 * its line so that a later lookup of a missing key can name it too.
 */
#include "TraceFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kcptest {
namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::runtime_error("trace line " + std::to_string(line) + ": " + what);
}

// "key=value" -> (key, value); a token without '=' is malformed.
std::pair<std::string, std::string> SplitPair(const std::string& token, int line) {
    // Only the first '=' splits, so "k=a=b" gives the value "a=b".
    const auto eq = token.find('=');
    if (eq == std::string::npos) Fail(line, "expected key=value, got '" + token + "'");
    return {token.substr(0, eq), token.substr(eq + 1)};
}

TraceEvent ParseEvent(const std::string& text, int line) {
    std::istringstream in(text);
    std::string clock;
    TraceEvent ev;
    ev.line = line;
    if (!(in >> clock >> ev.who >> ev.name) || clock.rfind("t=", 0) != 0)
        Fail(line, "expected 't=<clock> <who> <event>'");
    // The clock is kept modulo 2^32: "t=4294967301" is stored as 5.
    ev.t = static_cast<std::uint32_t>(std::stoull(clock.substr(2)));
    // insert keeps the first value if a key is repeated on a line.
    for (std::string token; in >> token;) ev.args.insert(SplitPair(token, line));
    return ev;
}

}  // namespace

const std::string& TraceEvent::Arg(const std::string& key) const {
    const auto it = args.find(key);
    if (it == args.end()) Fail(line, "missing " + key + "=");
    return it->second;
}

long long TraceEvent::Int(const std::string& key) const {
    return std::stoll(Arg(key));
}

std::vector<TraceScenario> ParseTraceFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot open trace file " + path);
    static const std::string kScenario = "# scenario ";
    std::vector<TraceScenario> scenarios;
    int number = 0;
    for (std::string text; std::getline(file, text);) {
        // Blank and comment lines count too, so the number matches the file.
        ++number;
        // This test must come before the '#' test below, which would skip the header as a comment.
        if (text.rfind(kScenario, 0) == 0) {
            const std::string rest = text.substr(kScenario.size());
            const auto colon = rest.find(':');
            if (colon == std::string::npos) Fail(number, "scenario line without ':'");
            // "# scenario a: loss" gives the letter "a" and the title " loss", with its leading
            // space.
            scenarios.push_back({rest.substr(0, colon), rest.substr(colon + 1), {}});
            continue;
        }
        if (text.empty() || text[0] == '#') continue;
        if (scenarios.empty()) Fail(number, "event before the first scenario");
        scenarios.back().events.push_back(ParseEvent(text, number));
    }
    return scenarios;
}

std::vector<std::uint8_t> HexToBytes(std::string_view hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hex length");
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    }
    return bytes;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first and in lower case: 0x2F becomes "2f". Callers compare the result as
        // text, so the case matters.
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0xF]);
    }
    return hex;
}

std::uint32_t Fnv1a(std::span<const std::uint8_t> bytes) {
    std::uint32_t hash = 0x811c9dc5u;
    // The xor comes before the multiplication, as FNV-1a requires, and the product wraps at 32
    // bits.
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x01000193u;
    return hash;
}

std::vector<std::uint8_t> RampBytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(k);
    return bytes;
}

}  // namespace kcptest
