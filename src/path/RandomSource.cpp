/*
 * Keeps one process-wide generator that Set can replace, and checks what a source answers before
 * it is used. DrawRange rejects an empty source, an empty range and an answer outside the range;
 * DrawUnitCircleRadius draws through it and so inherits those checks.
 */
#include "path/RandomSource.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace Pathwright {

namespace {

RandomSource& CurrentSource() {
    static RandomSource source = MakeSeededRandomSource(std::random_device{}());
    return source;
}

}  // namespace

RandomSource MakeSeededRandomSource(uint32_t seed) {
    return [engine = std::mt19937(seed)](int32_t minInclusive, int32_t maxExclusive) mutable {
        // The standard distribution includes both ends, hence the - 1: a call with (0, 4) draws 0
        // to 3.
        return std::uniform_int_distribution<int32_t>(minInclusive, maxExclusive - 1)(engine);
    };
}

void SharedRandom::Set(RandomSource source) {
    // Assigns to the same static object, so a reference taken from Get earlier reaches the new
    // source.
    CurrentSource() = source ? std::move(source) : MakeSeededRandomSource(std::random_device{}());
}

const RandomSource& SharedRandom::Get() {
    return CurrentSource();
}

int32_t DrawRange(const RandomSource& source, int32_t minInclusive, int32_t maxExclusive) {
    if (!source) throw std::invalid_argument("random source is empty");
    if (minInclusive >= maxExclusive) throw std::invalid_argument("random range is empty");
    const int32_t value = source(minInclusive, maxExclusive);
    if (value < minInclusive || value >= maxExclusive) {
        throw std::out_of_range("random source answered " + std::to_string(value) + " outside [" +
                                std::to_string(minInclusive) + ", " + std::to_string(maxExclusive) + ")");
    }
    return value;
}

float DrawUnitCircleRadius(const RandomSource& source) {
    constexpr int32_t kSteps = 1 << 24;  // every value is exact in a float
    // A draw of 4194304 gives u = 0.25 and a radius of 0.5.
    const float u = static_cast<float>(DrawRange(source, 0, kSteps)) / static_cast<float>(kSteps);
    return std::sqrt(u);
}

}  // namespace Pathwright
