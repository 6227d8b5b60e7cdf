// Particle sizes, colours and renderers, and debug shapes, as scripts set them.
#include "EngineLuaTest.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/render/ParticleSystem.h"

namespace engine::lua::testing {
namespace {

// Runs Lua chunks against the particle and debug-drawing bindings, then reads the same state from
// C++ to show that what a script sets reaches the engine. The particle test finds its object again
// by name, since the script's locals end with their chunk. TearDown switches shape drawing off
// before the base teardown, because the debug test asserts that the flag starts out false.
class RenderApiTest : public EngineLuaTest {
  protected:
    void TearDown() override {
        DebugDraw::set_enabled(false);
        EngineLuaTest::TearDown();
    }
};

TEST_F(RenderApiTest, ParticlesTakeTheirSizeAndColourAndARendererOfTheirOwn) {
    Run(R"lua(
        local go = GameObject.New("Sparks")
        local ps = go:AddComponent("ParticleSystem")
        ps.startSize, ps.startColor = 0.25, Color.New(1, 0, 0, 1)
        local r = go:AddComponent("ParticleSystemRenderer")
        r.sortingLayer, r.sortingOrder = 2, 3
        assert(go:GetComponent("ParticleSystemRenderer") == r)
        assert(r.enabled and r.sharedMaterial == nil)
        ps:Emit(2)
        assert(ps.particleCount == 2 and ps.startSize == 0.25)
    )lua");
    GameObject* go = GameObject::Find("Sparks");
    ASSERT_NE(go, nullptr);
    auto* ps = go->GetComponent<ParticleSystem>();
    ASSERT_EQ(ps->particleCount(), 2);
    // Index 1 is the second of the two particles from Emit(2), so the start values must reach more
    // than the first one.
    EXPECT_FLOAT_EQ(ps->particles()[1].startSize, 0.25f);
    EXPECT_EQ(ps->particles()[1].startColor, (Color{1, 0, 0, 1}));
    auto* r = go->GetComponent<ParticleSystemRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sortingLayer, 2);
    EXPECT_EQ(r->sortingOrder, 3);
}

TEST_F(RenderApiTest, DebugLinesAndRaysCountOnlyWhileShapesAreOn) {
    Run(R"lua(
        assert(Debug.drawShapes == false)
        Debug.DrawLine(Vector3.New(0, 0, 0), Vector3.New(1, 0, 0))
        Debug.drawShapes = true
        Debug.DrawLine(Vector3.New(0, 0, 0), Vector3.New(1, 0, 0), Color.New(0, 1, 0, 1))
        Debug.DrawRay(Vector3.New(1, 1, 0), Vector3.New(0, 2, 0), Color.New(0, 0, 1, 1), 1)
    )lua");
    const auto& shapes = DebugDraw::shapes();
    ASSERT_EQ(shapes.size(), 2u) << "the line drawn while off is not kept";
    EXPECT_EQ(shapes[0].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(shapes[1].b, (Vector3{1, 3, 0})) << "a ray ends at start + dir";
    // The green line was given no duration and is gone after these frames. The ray passed 1 as its
    // last argument and is the one shape left.
    Frames(2);
    EXPECT_EQ(DebugDraw::shapes().size(), 1u) << "the ray lasts its second";
}

}  // namespace
}  // namespace engine::lua::testing
