#include "path/Vec3.h"

#include <cmath>
#include <limits>

namespace Pathwright {

namespace {

// (c + 0.5) truncated toward zero. NaN and values past the int range have no
// integer to truncate to; they saturate (NaN to 0) instead of being undefined.
int32_t RoundHalfUp(float c) {
    const float shifted = c + 0.5f;
    if (std::isnan(shifted)) return 0;
    constexpr float kLimit = 2147483648.0f;  // 2^31, exact in float
    if (shifted >= kLimit) return std::numeric_limits<int32_t>::max();
    if (shifted <= -kLimit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(shifted);
}

}  // namespace

Vec3di::Vec3di(const Vec3df& p) : x(RoundHalfUp(p.x)), y(RoundHalfUp(p.y)), z(RoundHalfUp(p.z)) {}

}  // namespace Pathwright
