#pragma once
// Colour gradients over 0..1 and float curves of keyframes, evaluated the
// usual way: gradients blend (or step) between keys, curves run a cubic
// Hermite between keys with their tangents and hold the end values outside.
#include <vector>

#include "platform/core/Math.h"

namespace engine {

// Component-wise blend, t clamped to 0..1.
Color LerpColor(Color a, Color b, float t);
float LerpClamped(float a, float b, float t);

struct GradientColorKey {
    Color color;
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

enum class GradientMode { Blend = 0, Fixed = 1 };

// Colour and alpha keys are evaluated apart and combined. Keys are kept sorted
// by time. No keys: white (or opaque); one key: that key everywhere; before the
// first key and after the last: the end key. Fixed mode takes the first key at
// or after the time.
class Gradient {
  public:
    GradientMode mode = GradientMode::Blend;

    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }

    Color Evaluate(float time) const;

    // Two keys: a at 0 and b at 1, blended.
    static Gradient TwoColor(Color a, Color b);

  private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// Keys sorted by time. No keys: 0 everywhere; outside the keys: the end value
// (clamped ends). An infinite tangent on either side of a segment makes it a
// step holding the left value.
class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<CurveKey> keys) { SetKeys(std::move(keys)); }

    void SetKeys(std::vector<CurveKey> keys);
    const std::vector<CurveKey>& keys() const { return keys_; }
    int AddKey(float time, float value);
    float Evaluate(float time) const;

    // A straight line from (t0, v0) to (t1, v1): both tangents the slope.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value) { return Linear(t0, value, t1, value); }

  private:
    std::vector<CurveKey> keys_;
};

}  // namespace engine
