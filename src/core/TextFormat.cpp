/*
 * Expands numbered placeholders into text. Format scans the template once, copies literal
 * characters, splits each brace group into an argument index and a pattern, and has
 * FormatArg::ToString render the argument by the type it holds. For numbers the first pattern
 * character picks the path: letter codes are handled in place, digit patterns go to Custom, and
 * anything else falls back to plain integer text or General. No state is kept between calls.
 */
#include "core/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string FixedDecimals(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// General form: shortest text that reads back the same, as ToString() does.
std::string General(double v) {
    // NaN must leave before the loop below, since it never compares equal to itself.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Seventeen significant digits are enough for any finite double to read back unchanged. 0.1
    // already stops at precision 1, while 1/3 needs 16.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// Custom numeric pattern of '0' and '#' digits with an optional '.'.
std::string Custom(double v, std::string_view pattern) {
    // Counts required ('0') and optional ('#') decimals apart; other characters in the pattern are
    // ignored.
    auto dot = pattern.find('.');
    int decimals = 0, optional = 0;
    if (dot != std::string_view::npos)
        for (char c : pattern.substr(dot + 1)) {
            if (c == '0')
                ++decimals;
            else if (c == '#')
                ++optional;
        }
    int minInt = 0;
    for (char c : pattern.substr(0, dot)) minInt += c == '0';
    std::string out = FixedDecimals(v, decimals + optional);
    if (optional > 0) {
        auto p = out.find('.');
        // Trimming stops at the required decimals: 2.5 under "0.0#" goes from "2.50" to "2.5".
        // With none required, 3 under "0.##" shrinks from "3.00" to "3.", and then the bare point
        // goes too.
        std::size_t keep = p + 1 + static_cast<std::size_t>(decimals);
        while (out.size() > keep && out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    // The sign is set aside so that zeros go between it and the digits: -5 under "000" gives
    // "-005".
    bool negative = !out.empty() && out[0] == '-';
    std::string digits = negative ? out.substr(1) : out;
    auto intLen = static_cast<int>(digits.find('.') == std::string::npos ? digits.size() : digits.find('.'));
    if (intLen < minInt) digits.insert(0, static_cast<std::size_t>(minInt - intLen), '0');
    // With no '0' before the point, the lone leading zero is dropped: 0.5 under "#.00" gives
    // ".50".
    if (minInt == 0 && digits.rfind("0.", 0) == 0) digits.erase(0, 1);
    return (negative ? "-" : "") + digits;
}

}  // namespace

std::string FormatArg::ToString(std::string_view pattern) const {
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // The pattern has no effect on empty, bool and string values. The branches are
            // compile-time because the numeric code below would not compile for those types.
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else {
                char kind = pattern.empty() ? 'G' : pattern[0];
                // -1 means no width was given, which keeps "F" (two decimals) apart from "F0"
                // (none).
                int width = pattern.size() > 1 ? std::atoi(std::string(pattern.substr(1)).c_str()) : -1;
                if constexpr (std::is_integral_v<T>) {
                    if (kind == 'D' || kind == 'd') {
                        bool negative = false;
                        unsigned long long magnitude = static_cast<unsigned long long>(v);
                        if constexpr (std::is_signed_v<T>) {
                            negative = v < 0;
                            // Negating in unsigned arithmetic keeps the smallest int64 valid, as
                            // its magnitude does not fit the signed type.
                            if (negative) magnitude = 0ULL - static_cast<unsigned long long>(v);
                        }
                        std::string s = std::to_string(magnitude);
                        if (width > 0 && static_cast<int>(s.size()) < width)
                            s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
                        return (negative ? "-" : "") + s;
                    }
                    // Negative numbers show their 64-bit two's complement, and the width is only a
                    // minimum: -1 under "X8" gives sixteen F digits.
                    if (kind == 'X' || kind == 'x') {
                        char buf[32];
                        std::snprintf(buf, sizeof buf, kind == 'X' ? "%0*llX" : "%0*llx",
                                      width > 0 ? width : 1, static_cast<unsigned long long>(v));
                        return buf;
                    }
                }
                double d = static_cast<double>(v);
                // N takes the same path as F, so 1234.5 gives "1234.50" under either.
                if (kind == 'F' || kind == 'f' || kind == 'N' || kind == 'n')
                    return FixedDecimals(d, width >= 0 ? width : 2);
                if (kind == '0' || kind == '#') return Custom(d, pattern);
                // Integers print from v rather than d, so values above 2^53 keep every digit.
                if constexpr (std::is_integral_v<T>)
                    return std::to_string(v);
                else
                    return General(d);
            }
        },
        value_);
}

std::string TextFormat::Format(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            throw std::invalid_argument("Input string was not in a correct format: " + std::string(format));
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        auto close = format.find('}', i);
        if (close == std::string_view::npos)
            throw std::invalid_argument("Input string was not in a correct format: " + std::string(format));
        std::string_view body = format.substr(i + 1, close - i - 1);
        std::string_view pattern;
        // The colon is split off first, so a comma inside the pattern stays there. A comma before
        // the colon starts an alignment, which is dropped: "{0,8:F1}" formats like "{0:F1}".
        if (auto colon = body.find(':'); colon != std::string_view::npos) {
            pattern = body.substr(colon + 1);
            body = body.substr(0, colon);
        }
        if (auto comma = body.find(','); comma != std::string_view::npos) body = body.substr(0, comma);
        std::size_t index = 0;
        // Only plain digits pass, so "{}", "{-1}" and "{ 0}" are all rejected.
        bool valid = !body.empty();
        for (char d : body) {
            if (d < '0' || d > '9')
                valid = false;
            else
                index = index * 10 + static_cast<std::size_t>(d - '0');
        }
        if (!valid || index >= args.size())
            throw std::invalid_argument(
                "Index (zero based) must be greater than or equal to zero and less than the size of the "
                "argument list: " +
                std::string(format));
        out += args[index].ToString(pattern);
        // Resumes after the closing brace. The inserted text is not scanned again, so braces
        // inside an argument stay as they are.
        i = close;
    }
    return out;
}
