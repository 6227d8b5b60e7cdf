#pragma once

#include <cstdint>
#include <functional>

namespace Pathwright {

// A uniform integer generator: called as source(min, maxExclusive) with
// min < maxExclusive, it answers an integer in [min, maxExclusive). The engine
// owns one seeded source and installs it with SharedRandom::Set, so seeded runs
// repeat exactly; tests pass their own source to the functions that draw.
// Main thread only.
using RandomSource = std::function<int32_t(int32_t minInclusive, int32_t maxExclusive)>;

// A std::mt19937 source; the same seed gives the same draws.
RandomSource MakeSeededRandomSource(uint32_t seed);

class SharedRandom {
  public:
    // An empty source restores the default, a generator seeded from std::random_device.
    static void Set(RandomSource source);
    static const RandomSource& Get();
};

// source(min, maxExclusive), checked: a source that answers outside the range
// raises std::out_of_range instead of letting a caller index past an array.
int32_t DrawRange(const RandomSource& source, int32_t minInclusive, int32_t maxExclusive);

// The distance from the centre of a point drawn uniformly inside the unit
// circle, so that the result is below q with probability q * q. Drawn as the
// square root of a uniform value of 24 bits: one integer draw per radius.
float DrawUnitCircleRadius(const RandomSource& source);

}  // namespace Pathwright
