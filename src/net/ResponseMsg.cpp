/*
 * Reads a reply's id text as a signed 32-bit number and answers nothing, instead of throwing, when
 * the text is absent or unusable.
 */
#include "net/ResponseMsg.h"

#include <charconv>

namespace ZebFramework {

std::optional<std::int32_t> ResponseMsg::IdAsInt32() const {
    if (!id) return std::nullopt;
    return ParseInt32(*id);
}

std::optional<std::int32_t> ResponseMsg::ParseInt32(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars takes a minus but no plus, so the plus is removed here. The digit test stops
    // "+-5" from passing as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "2147483648" sets ec, while "12x" parses as 12 and is caught by end
    // stopping at the x.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace ZebFramework
