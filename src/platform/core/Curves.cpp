/*
 * Evaluates colour gradients and animation curves from keys held in order of time. SetKeys sorts
 * the keys and evaluation finds the surrounding pair by binary search, so it relies on that order.
 * Times beyond the ends take the end key's value; in between, a gradient blends or steps and a
 * curve follows a cubic.
 */
#include "platform/core/Curves.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float Clamp01(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

// The index of the first key whose time is at or after time (size when none).
template <class K>
std::size_t FirstAtOrAfter(const std::vector<K>& keys, float time) {
    return static_cast<std::size_t>(
        std::lower_bound(keys.begin(), keys.end(), time, [](const K& k, float t) { return k.time < t; }) -
        keys.begin());
}

// Blend or step between sorted keys; get(k) reads a key's value, mix blends two.
template <class K, class V, class Get, class Mix>
V EvaluateKeys(const std::vector<K>& keys, float time, GradientMode mode, V none, Get get, Mix mix) {
    if (keys.empty()) return none;
    if (time <= keys.front().time) return get(keys.front());
    if (time >= keys.back().time) return get(keys.back());
    const std::size_t i = FirstAtOrAfter(keys, time);  // 1 <= i < size
    // Fixed mode takes the later key of the pair: with keys at 0 and 1, time 0.3 gives the value
    // of the key at 1.
    if (mode == GradientMode::Fixed) return get(keys[i]);
    const K& a = keys[i - 1];
    const K& b = keys[i];
    const float span = b.time - a.time;
    return span > 0 ? mix(get(a), get(b), (time - a.time) / span) : get(b);
}

}  // namespace

float LerpClamped(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

Color LerpColor(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    auto byTime = [](const auto& x, const auto& y) { return x.time < y.time; };
    // Stable, so keys of equal time keep the order they were given in.
    std::stable_sort(colorKeys.begin(), colorKeys.end(), byTime);
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), byTime);
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float time) const {
    Color c = EvaluateKeys(
        colorKeys_, time, mode, Color{1, 1, 1, 1}, [](const GradientColorKey& k) { return k.color; },
        [](Color a, Color b, float t) { return LerpColor(a, b, t); });
    // Replaces the alpha blended from the colour keys; without alpha keys the result is opaque.
    c.a = EvaluateKeys(
        alphaKeys_, time, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float t) { return a + (b - a) * t; });
    return c;
}

Gradient Gradient::TwoColor(Color a, Color b) {
    Gradient g;
    // The alphas need keys of their own, since Evaluate ignores those in the colour keys.
    g.SetKeys({{a, 0}, {b, 1}}, {{a.a, 0}, {b.a, 1}});
    return g;
}

void AnimationCurve::SetKeys(std::vector<CurveKey> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const CurveKey& x, const CurveKey& y) { return x.time < y.time; });
    keys_ = std::move(keys);
}

int AnimationCurve::AddKey(float time, float value) {
    const std::size_t i = FirstAtOrAfter(keys_, time);
    if (i < keys_.size() && keys_[i].time == time) return -1;  // one key per time
    // Inserting at i keeps the keys sorted; the zero tangents make the curve flat at the new key.
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(i), CurveKey{time, value, 0, 0});
    return static_cast<int>(i);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    const std::size_t i = FirstAtOrAfter(keys_, time);
    const CurveKey& a = keys_[i - 1];
    const CurveKey& b = keys_[i];
    const float dt = b.time - a.time;
    if (!(dt > 0)) return b.value;
    // An infinite tangent holds the earlier value across the segment and never enters the sum
    // below.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    const float s = (time - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite weights; tangents are slopes over time, hence the factor dt below. With values 0 and
    // 10, flat tangents and s = 0.25, h01 is 0.15625 and the result 1.5625.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Using the slope for the tangents makes the cubic a straight line; equal times give 0 instead
    // of a division by zero.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

}  // namespace engine
