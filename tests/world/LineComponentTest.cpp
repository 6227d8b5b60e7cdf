/*
 * Runs ropes through simulated frames and checks the particle chain, the line that shows it and,
 * at the end, the pixels drawn. A rope is configured right after it is created and sets itself up
 * when frames run, so fields such as length and segment count are given before the first Frames
 * call. From then on the tests read the particles directly: the two end ones are pinned and the
 * rest move freely. The drawing test also needs a camera and a fixed screen resolution, which it
 * puts back afterwards.
 */
#include <gtest/gtest.h>

#include "WorldTest.h"
#include "platform/core/Transform.h"
#include "platform/draw/Renderer.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/system/Screen.h"
#include "world/LineComponent.h"

namespace {

using engine::Vector3;
using ZebFramework::LineComponent;

class RopeTest : public worldtest::WorldTest {
  protected:
    // Runs no frame itself, so the caller can still change fields before the rope sets itself up.
    // The rope's own object stays at the origin unless moved. A second call overwrites end, while
    // the earlier rope keeps pointing at its own end transform.
    LineComponent* MakeRope(float length, int segments, Vector3 endAt = Vector3(1, 0, 0)) {
        end = engine::GameObject::Create("end");
        end->transform()->set_position(endAt);
        auto* go = engine::GameObject::Create("rope");
        auto* rope = go->AddComponent<LineComponent>();
        rope->m_EndPoint = end->transform();
        rope->m_LineLength = length;
        rope->m_TotalSegment = segments;
        return rope;
    }
    engine::GameObject* end = nullptr;
};

TEST_F(RopeTest, SetUpBunchesTheChainAndAddsTheLine) {
    LineComponent* rope = MakeRope(1.5f, 10);
    Frames(1);
    // Ten segments need eleven particles, one at each joint and one at each end.
    ASSERT_EQ(rope->m_LineParticles.size(), 11u);
    EXPECT_FALSE(rope->m_LineParticles.front().isFree);
    EXPECT_FALSE(rope->m_LineParticles.back().isFree);
    EXPECT_TRUE(rope->m_LineParticles[5].isFree);
    auto* line = rope->gameObject()->GetComponent<engine::LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->positionCount(), 11);
    EXPECT_FLOAT_EQ(line->startWidth, 0.01f);
}

TEST_F(RopeTest, SagsBelowTheStraightLineUnderGravity) {
    LineComponent* rope = MakeRope(1.5f, 10);
    Frames(400);
    const auto& chain = rope->m_LineParticles;
    EXPECT_EQ(chain.front().curPos, Vector3(0, 0, 0));
    EXPECT_EQ(chain.back().curPos, Vector3(1, 0, 0));
    // Starts at the height of the pinned ends, so only particles below them can lower it.
    float lowest = 0;
    for (const auto& p : chain) lowest = std::min(lowest, p.curPos.y);
    // For scale, a 1.5 rope pulled into a V over 1 unit would reach sqrt(0.75² - 0.5²), about
    // 0.56, so 0.3 leaves room for the curve.
    EXPECT_LT(lowest, -0.3f) << "a 1.5 rope over 1 unit hangs well below the line";
    EXPECT_LT(chain[5].curPos.y, chain[2].curPos.y) << "lowest in the middle";
    const float before = chain[5].curPos.y;
    Frames(50);
    EXPECT_NEAR(rope->m_LineParticles[5].curPos.y, before, 0.02f) << "settled";
    auto* line = rope->gameObject()->GetComponent<engine::LineRenderer>();
    EXPECT_EQ(line->GetPosition(5), rope->m_LineParticles[5].curPos) << "drawn each frame";
}

TEST_F(RopeTest, TooShortStretchesAlongTheLineWithoutMovingTheEnds) {
    // Eight segments of a 0.5 rope rest at 0.0625 each but must span 0.25 each. The length gives
    // way, not the pinned ends.
    LineComponent* rope = MakeRope(0.5f, 8, Vector3(2, 0, 0));
    Frames(300);
    const auto& chain = rope->m_LineParticles;
    EXPECT_EQ(chain.front().curPos, Vector3(0, 0, 0));
    EXPECT_EQ(chain.back().curPos, Vector3(2, 0, 0));
    // Visits the free particles only. Writing the bound as i + 1 < size avoids subtracting from an
    // unsigned size.
    for (std::size_t i = 1; i + 1 < chain.size(); ++i) {
        EXPECT_GT(chain[i].curPos.x, chain[i - 1].curPos.x) << i;
        EXPECT_NEAR(chain[i].curPos.y, 0.0f, 0.05f) << "taut: close to the line " << i;
    }
}

TEST_F(RopeTest, DisableAndEnableLaysTheChainOutAgainWithoutMotion) {
    LineComponent* rope = MakeRope(1.5f, 10);
    Frames(20);
    auto* line = rope->gameObject()->GetComponent<engine::LineRenderer>();
    rope->set_enabled(false);
    EXPECT_FALSE(line->enabled);
    rope->set_enabled(true);
    EXPECT_TRUE(line->enabled);
    for (std::size_t i = 0; i < rope->m_LineParticles.size(); ++i) {
        const auto& p = rope->m_LineParticles[i];
        // The distance between the old and current position is the particle's velocity, so equal
        // positions mean it starts at rest.
        EXPECT_EQ(p.curPos, p.oldPos) << "no velocity " << i;
        // Particles are laid 0.001 apart in x, so even the last one, whose pin is at x = 1, stands
        // at 0.01 until a frame runs.
        EXPECT_NEAR(p.curPos.x, 0.001f * static_cast<float>(i), 1e-6f) << "bunched at the own object";
    }
}

TEST_F(RopeTest, DegenerateRopesStayFinite) {
    // Zero segments is one segment (both ends pinned); ends at one place give
    // coincident particles, which the solver leaves alone instead of dividing by zero.
    LineComponent* one = MakeRope(1.0f, 0, Vector3(0, 0, 0));
    Frames(30);
    ASSERT_EQ(one->segements, 1);
    ASSERT_EQ(one->m_LineParticles.size(), 2u);
    LineComponent* bunched = MakeRope(1.0f, 4, Vector3(0, 0, 0));
    Frames(30);
    for (const auto& p : bunched->m_LineParticles) {
        EXPECT_TRUE(std::isfinite(p.curPos.x) && std::isfinite(p.curPos.y) && std::isfinite(p.curPos.z));
    }
    EXPECT_LT(bunched->m_LineParticles[2].curPos.y, 0.0f) << "the free middle falls";
}

// The rope's line is as wide as the rope says, in world units: at 100 pixels
// a unit the default 0.01 is a pixel, 0.08 eight. Measured as the coverage
// down one column, which smoothing spreads but keeps.
TEST_F(RopeTest, IsDrawnAsWideAsItsLineWidth) {
    engine::Screen::SetResolution(640, 360);
    auto* cam = engine::GameObject::Create("Main Camera");
    cam->set_tag("MainCamera");
    cam->transform()->set_position({0, 0, -10});
    auto* camera = cam->AddComponent<engine::Camera>();
    // Half the visible height: 3.6 units over 360 pixels makes the 100 pixels a unit.
    camera->orthographicSize = 1.8f;
    camera->backgroundColor = {0, 0, 0, 1};
    engine::Renderer renderer;
    auto coverage = [&](float lineWidth) {
        LineComponent* rope = MakeRope(2.0f, 10, Vector3(1, 0, 0));
        // The rope runs from x = -1 to 1 with a length of 2, so it is straight and crosses the
        // middle column, 320.
        rope->transform()->set_position({-1, 0, 0});
        rope->m_LineWidth = lineWidth;
        Frames(5);
        EXPECT_FLOAT_EQ(rope->m_Line->startWidth, lineWidth);
        EXPECT_FLOAT_EQ(rope->m_Line->endWidth, lineWidth);
        EXPECT_TRUE(renderer.Render());
        double sum = 0;
        // A fully covered pixel adds 1 and the black background adds 0, so the sum is the line's
        // thickness in pixels: 0.08 units give 8.
        for (int y = 0; y < renderer.height(); ++y) sum += renderer.PixelAt(320, y).r / 255.0;
        // Both objects go, and a frame passes, before the next measurement, so that an earlier
        // rope is not counted with the next one.
        engine::World::Instance().Destroy(rope->gameObject());
        engine::World::Instance().Destroy(end);
        Frames(1);
        return sum;
    };
    EXPECT_NEAR(coverage(0.01f), 1.0, 0.2) << "the default width";
    EXPECT_NEAR(coverage(0.08f), 8.0, 0.5);
    // The resolution is static and would otherwise carry over into later tests.
    engine::Screen::SetResolution(1280, 720);
}

}  // namespace
