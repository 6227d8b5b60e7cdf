#pragma once
// One decoded reply or server push. The members keep the JSON members of the
// same names as text; an absent or null member is absent here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZebFramework {

class ResponseMsg {
  public:
    std::optional<std::string> id;
    std::optional<std::string> error;
    std::optional<std::string> result;

    // `id` read as a signed 32-bit decimal (blanks around it and a sign are
    // allowed); nothing when it is absent, not decimal or out of range.
    std::optional<std::int32_t> IdAsInt32() const;
    static std::optional<std::int32_t> ParseInt32(std::string_view text);

    friend bool operator==(const ResponseMsg&, const ResponseMsg&) = default;
};

}  // namespace ZebFramework
