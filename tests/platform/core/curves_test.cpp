/*
 * Pins down how gradients and animation curves evaluate between their keys, at and beyond the
 * ends, and with no key or one. Each test builds its own object and shares no state. Expected
 * values are worked out by hand, so a change in interpolation shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/Curves.h"

namespace {

using namespace engine;

TEST(GradientTest, BlendModeInterpolatesAndHoldsTheEnds) {
    Gradient g;
    // Each key is value, then time. Alpha has its own keys and replaces the colour's fourth
    // component: at 0.25 the result has alpha 0 though blue says 1.
    g.SetKeys({{{1, 0, 0, 1}, 0.75f}, {{0, 0, 1, 1}, 0.25f}}, {{0.0f, 0.25f}, {1.0f, 0.75f}});
    EXPECT_EQ(g.Evaluate(0.0f), (Color{0, 0, 1, 0})) << "keys are sorted; before the first: the first";
    EXPECT_EQ(g.Evaluate(1.0f), (Color{1, 0, 0, 1}));
    const Color mid = g.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    // (0.375 - 0.25) / (0.75 - 0.25) = 0.25 of the way from blue to red.
    EXPECT_FLOAT_EQ(g.Evaluate(0.375f).r, 0.25f);
}

TEST(GradientTest, FixedModeStepsToTheKeyAtOrAfter) {
    Gradient g;
    g.mode = GradientMode::Fixed;
    // With no alpha keys, alpha comes out as 1.
    g.SetKeys({{{1, 0, 0, 1}, 0.0f}, {{0, 1, 0, 1}, 0.5f}, {{0, 0, 1, 1}, 1.0f}}, {});
    EXPECT_EQ(g.Evaluate(0.25f), (Color{0, 1, 0, 1}));
    EXPECT_EQ(g.Evaluate(0.5f), (Color{0, 1, 0, 1}));
    EXPECT_EQ(g.Evaluate(0.51f), (Color{0, 0, 1, 1}));
}

TEST(GradientTest, NoKeysIsWhiteAndOneKeyIsConstant) {
    EXPECT_EQ(Gradient().Evaluate(0.3f), (Color{1, 1, 1, 1}));
    Gradient one;
    one.SetKeys({{{0.2f, 0.3f, 0.4f, 1}, 0.6f}}, {{0.5f, 0.1f}});
    for (float t : {-1.0f, 0.0f, 0.6f, 1.0f, 2.0f})
        EXPECT_EQ(one.Evaluate(t), (Color{0.2f, 0.3f, 0.4f, 0.5f}));
}

TEST(AnimationCurveTest, HermiteBetweenKeysUsesTheTangents) {
    // Flat tangents: smoothstep from 0 to 1.
    AnimationCurve flat({{0, 0, 0, 0}, {2, 1, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.15625f);  // 3s^2 - 2s^3 at s = 0.25
    // Tangents scale with the segment length: out 2 over a length-2 segment.
    AnimationCurve sloped({{0, 0, 0, 2}, {2, 0, 0, 0}});
    EXPECT_FLOAT_EQ(sloped.Evaluate(1.0f), 0.5f);  // h10(0.5) * 2 * 2 = 0.125 * 4
    // The slope is 4 / 24, so time 6 gives -2 + 1 = -1.
    AnimationCurve line = AnimationCurve::Linear(0, -2, 24, 2);
    EXPECT_FLOAT_EQ(line.Evaluate(6.0f), -1.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(18.0f), 1.0f);
}

TEST(AnimationCurveTest, EndsClampAndDegenerateCurvesAnswer) {
    AnimationCurve line = AnimationCurve::Linear(0, 1, 24, 5);
    EXPECT_FLOAT_EQ(line.Evaluate(-3.0f), 1.0f);
    EXPECT_FLOAT_EQ(line.Evaluate(30.0f), 5.0f);
    EXPECT_EQ(AnimationCurve().Evaluate(4.0f), 0.0f) << "no keys";
    AnimationCurve one({{3, 7, 0, 0}});
    EXPECT_EQ(one.Evaluate(0.0f), 7.0f);
    EXPECT_EQ(one.Evaluate(9.0f), 7.0f);
    const float inf = std::numeric_limits<float>::infinity();
    AnimationCurve step({{0, 1, 0, inf}, {1, 3, 0, 0}});
    EXPECT_EQ(step.Evaluate(0.9f), 1.0f) << "an infinite tangent holds the left value";
    AnimationCurve added;
    EXPECT_EQ(added.AddKey(1, 2), 0);
    // The result is the key's index after sorting: time 0 goes in front of time 1, so it is 0
    // again.
    EXPECT_EQ(added.AddKey(0, 5), 0);
    EXPECT_EQ(added.AddKey(1, 9), -1) << "one key per time";
    EXPECT_EQ(added.keys().size(), 2u);
}

}  // namespace
