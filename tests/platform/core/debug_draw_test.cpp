// Debug shapes: nothing while off, a frame's worth or a duration's worth
// while on, and nothing that could not be placed.
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/DebugDraw.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

// Submits shapes between calls to World::Frame and reads the list back to see which remain. Each
// frame lasts 0.1 s, because the fixture sets the clock to 10 frames a second after resetting the
// World. The on/off switch is shared through static calls, so the fixture also turns it off
// afterwards.
class DebugDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Instance().Reset();
        World::Instance().SetClock({10});
    }
    void TearDown() override {
        // This runs even when a failed ASSERT leaves the test early, so the switch does not stay
        // on for later tests.
        DebugDraw::set_enabled(false);
        World::Instance().Reset();
    }
};

TEST_F(DebugDrawTest, ShapesLastTheirFrameOrTheirDurationAndNothingWhileOff) {
    DebugDraw::Line({0, 0, 0}, {1, 0, 0});
    EXPECT_TRUE(DebugDraw::shapes().empty()) << "off: submitting does nothing";
    DebugDraw::set_enabled(true);
    World::Instance().Frame();
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1});
    DebugDraw::Circle({0, 0, 0}, 0.5f, {0, 1, 0, 1}, 0.25f);  // 2.5 frames of 0.1 s
    float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN coordinate or an infinite radius is enough to drop a shape.
    DebugDraw::Line({nan, 0, 0}, {1, 0, 0});
    DebugDraw::Circle({0, 0, 0}, std::numeric_limits<float>::infinity());
    ASSERT_EQ(DebugDraw::shapes().size(), 2u) << "shapes that cannot be placed are dropped";
    EXPECT_EQ(DebugDraw::shapes()[0].kind, DebugShape::Kind::Line);
    EXPECT_EQ(DebugDraw::shapes()[1].radius, 0.5f);
    World::Instance().Frame();
    ASSERT_EQ(DebugDraw::shapes().size(), 1u) << "the frame's line is gone";
    EXPECT_EQ(DebugDraw::shapes()[0].kind, DebugShape::Kind::Circle);
    World::Instance().Frame();
    EXPECT_EQ(DebugDraw::shapes().size(), 1u) << "0.2 s in";
    World::Instance().Frame();
    EXPECT_TRUE(DebugDraw::shapes().empty()) << "0.3 s in: past its 0.25 s";
    // Lasts 10 s and no frame follows, so only the switch can have emptied the list.
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, {1, 1, 1, 1}, 10);
    DebugDraw::set_enabled(false);
    EXPECT_TRUE(DebugDraw::shapes().empty()) << "turning it off drops what was there";
}

}  // namespace
