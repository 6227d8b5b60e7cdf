#pragma once
// Content version texts: two to four dotted non-negative numbers
// (major.minor[.build[.revision]]). Versions compare part by part as
// numbers; a missing part counts lower than any present one, so 1.0.17.0
// is greater than 1.0.17.
#include <array>
#include <optional>
#include <string_view>

namespace ZebFramework {

class ContentVersion {
  public:
    // Nothing for a text that is not such a version (empty, "1", "1.x", "1.2.3.4.5").
    static std::optional<ContentVersion> Parse(std::string_view text);

    // Negative, zero or positive as this is lower than, equal to or greater than other.
    int Compare(const ContentVersion& other) const;
    friend bool operator>(const ContentVersion& a, const ContentVersion& b) { return a.Compare(b) > 0; }
    friend bool operator==(const ContentVersion& a, const ContentVersion& b) { return a.Compare(b) == 0; }

  private:
    std::array<long long, 4> parts_{-1, -1, -1, -1};  // -1: absent
};

}  // namespace ZebFramework
