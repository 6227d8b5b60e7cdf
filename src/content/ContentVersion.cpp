/*
 * Turns dotted version text into four numeric slots and orders two versions slot by slot; slots
 * the text leaves out keep -1, which parsing accepts from no text.
 */
#include "content/ContentVersion.h"

#include <charconv>

namespace ZebFramework {

std::optional<ContentVersion> ContentVersion::Parse(std::string_view text) {
    ContentVersion v;
    std::size_t count = 0;
    for (std::size_t at = 0;; ++count) {
        std::size_t dot = text.find('.', at);
        std::string_view part =
            text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
        // A fifth part or an empty one, as in "1..2" or "1.", rejects the text.
        if (count == v.parts_.size() || part.empty()) return std::nullopt;
        long long n = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        if (ec != std::errc() || end != part.data() + part.size() || n < 0) return std::nullopt;
        v.parts_[count] = n;
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    // count is the index of the last part here: "1" stops at 0 and is rejected, "1.0" at 1.
    if (count + 1 < 2) return std::nullopt;
    return v;
}

int ContentVersion::Compare(const ContentVersion& other) const {
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i] != other.parts_[i]) return parts_[i] < other.parts_[i] ? -1 : 1;
    return 0;
}

}  // namespace ZebFramework
