/*
 * Builds small scenes through the engine, sets public fields, runs whole frames or calls a method
 * directly, and then reads back transforms, log lines and colours. Expected values rest on a frame
 * of 0.02 s and on the distances set here. The billboard tests share a fixture that binds one
 * label to one target in front of a camera; its At helper forces an update, because a billboard
 * skips frames in which neither the target nor the camera has moved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WorldTest.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "support/ConsoleCapture.h"
#include "world/SceneUtilities.h"

namespace {

using engine::Vector3;
using namespace ZebFramework;

class SceneUtilitiesTest : public worldtest::WorldTest {};

TEST_F(SceneUtilitiesTest, FollowersTakeTheTargetPositionAfterUpdates) {
    auto* target = engine::GameObject::Create("target");
    auto* copy = engine::GameObject::Create("copy")->AddComponent<CopyPosition>();
    auto* follow = engine::GameObject::Create("follow")->AddComponent<SmoothFollow>();
    copy->target = target->transform();
    follow->target = target->transform();
    // Differs from zero on two axes, so following with the offset gives (4, 5, 6) + (0, 2, -3) =
    // (4, 7, 3).
    follow->offsetPostion = Vector3(0, 2, -3);
    target->transform()->set_position(Vector3(4, 5, 6));
    Frames(1);
    EXPECT_EQ(copy->transform()->position(), Vector3(4, 5, 6));
    EXPECT_EQ(follow->transform()->position(), Vector3(4, 7, 3)) << "placed exactly, no easing";
    engine::Destroy(target);
    Frames(2);  // a gone target leaves them where they are
    EXPECT_EQ(follow->transform()->position(), Vector3(4, 7, 3));
}

TEST_F(SceneUtilitiesTest, ActiveDelayerShowsItsObjectAfterTheDelay) {
    auto* go = engine::GameObject::Create("late");
    go->AddComponent<ActiveDelayer>()->delayTime = 0.5f;
    // The first frame is what hides the object, and the delay then goes on counting while the
    // object is inactive.
    Frames(1);
    EXPECT_FALSE(go->activeSelf());
    Frames(20);  // 0.4 s
    EXPECT_FALSE(go->activeSelf());
    // Brings the total to 27 frames, 0.54 s, past the delay of 0.5 s; the check before stood at 21
    // frames, 0.42 s.
    Frames(6);
    EXPECT_TRUE(go->activeSelf());
}

TEST_F(SceneUtilitiesTest, BoxCasterListsHitsNearestFirstAndLogsThem) {
    engine::Physics::EnsureInstalled();
    // The far wall is created first, so a result in creation order would put the wrong wall in
    // m_Hit.
    for (float z : {8.0f, 4.0f}) {
        auto* wall = engine::GameObject::Create(z < 5 ? "near" : "far");
        wall->AddComponent<engine::BoxCollider>();
        wall->transform()->set_position(Vector3(0, 0, z));
    }
    auto* caster = engine::GameObject::Create("probe")->AddComponent<BoxCaster>();
    caster->halfSize = Vector3(0.25f);
    caster->direction = Vector3(0, 0, 1);
    caster->m_MaxDistance = 20;
    zeb::test::ConsoleCapture console;
    caster->Raycast();
    ASSERT_EQ(caster->m_Hits.size(), 2u);
    EXPECT_TRUE(caster->m_HitDetect);
    EXPECT_EQ(caster->m_Hit.collider->gameObject()->name(), "near");
    // The wall is centred at 4 and its front is at 3.5; the cast box touches it with its own
    // front, 0.25 ahead of its centre, after 3.25.
    EXPECT_NEAR(caster->m_Hit.distance, 3.25f, 1e-5f);
    // Count matches part of a line: the Single Hit line contains this text too, so it is found
    // once there and once in the list.
    EXPECT_EQ(console.Count("Hit : near,point:"), 2u) << "in the list and as the single hit";
    EXPECT_EQ(console.Count("Single Hit : near,point:(0.00, 0.00, 3.25)"), 1u);

    console.Clear();
    caster->m_MaxDistance = 2;
    caster->Raycast();
    EXPECT_TRUE(caster->m_Hits.empty());
    EXPECT_FALSE(caster->m_HitDetect);
    EXPECT_TRUE(console.All().empty()) << "nothing in range writes nothing";
}

TEST_F(SceneUtilitiesTest, AutoProjectorFollowsVisibility) {
    auto* go = engine::GameObject::Create("shadowed");
    auto* projector = go->AddComponent<engine::Projector>();
    auto* autoProjector = go->AddComponent<AutoProjector>();
    autoProjector->OnBecameInvisible();  // without a projector set: nothing
    EXPECT_TRUE(projector->enabled);
    // The projector on the same object is not looked up; until this field is set, the visibility
    // callbacks leave it alone.
    autoProjector->shadowProjector = projector;
    autoProjector->OnBecameInvisible();
    EXPECT_FALSE(projector->enabled);
    autoProjector->OnBecameVisible();
    EXPECT_TRUE(projector->enabled);
}

TEST_F(SceneUtilitiesTest, MotionDebuggerShowsSpeedAndFlagsSpikes) {
    auto* go = engine::GameObject::Create("mover");
    auto* debug = go->AddComponent<MotionDebugger>();
    Frames(1);
    ASSERT_NE(debug->textMesh(), nullptr);
    EXPECT_EQ(debug->textMesh()->gameObject()->name(), "VelocityText");
    // The move comes before the frame, so the component sees 0.02 units in 0.02 s, a speed of
    // 1.00. The later jump of 0.2 is ten times that and turns the text red within one frame.
    for (int i = 0; i < 10; ++i) {  // 1 unit per second
        go->transform()->set_position(go->transform()->position() + Vector3(0.02f, 0, 0));
        Frames(1);
    }
    EXPECT_EQ(debug->textMesh()->text, "1.00");
    EXPECT_EQ(debug->textMesh()->color, (engine::Color{0, 1, 0, 1}));
    go->transform()->set_position(go->transform()->position() + Vector3(0.2f, 0, 0));  // 10 per second
    Frames(1);
    EXPECT_EQ(debug->textMesh()->color, (engine::Color{1, 0, 0, 1}));
    debug->set_enabled(false);
    Frames(1);
    EXPECT_EQ(debug->textMesh(), nullptr);
}

// A perspective camera at the origin looking along +z (60 degrees, 800 x 600),
// a screen canvas and a label of local scale 2 with an opacity group under it.
class BillboardTest : public worldtest::WorldTest {
  protected:
    // The label gets its scale before BindBaseInfo, which multiplies it into baseScale: 2 * 1.5 =
    // 3. The followed point is the target position plus (0, 0, 5), and 25 is the distance at which
    // the scale factor is 1.
    void SetUp() override {
        WorldTest::SetUp();
        engine::Screen::SetResolution(800, 600);
        cam = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
        cam->orthographic = false;
        canvas = engine::GameObject::Create("canvas")->AddComponent<engine::Canvas>();
        auto* label = engine::GameObject::Create("label");
        label->AddComponent<engine::RectTransform>()->SetParent(canvas->transform(), false);
        label->transform()->set_localScale(Vector3(2, 2, 1));
        group = label->AddComponent<engine::CanvasGroup>();
        board = label->AddComponent<Billboard>();
        target = engine::GameObject::Create("target")->transform();
        board->BindBaseInfo(target, Vector3(0, 0, 5), canvas, 1.5f, 25);
    }
    // Places the target so that the followed point is d straight ahead, and
    // runs a frame that updates even when the point was there already.
    void At(float d) {
        // Takes the bound offset of 5 off again: for d = 20 the target stands at 15 and the point
        // at 20.
        target->set_position(Vector3(0, 0, d - 5));
        // No target stands here, so the comparison with the last position finds a change.
        board->prevTargetPos = Vector3(-1e9f);
        Frames(1);
    }
    engine::Vector2 Scale() const {
        const Vector3 s = board->rectTrf->localScale();
        return {s.x, s.y};
    }
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::CanvasGroup* group = nullptr;
    Billboard* board = nullptr;
    engine::Transform* target = nullptr;
};

TEST_F(BillboardTest, ScaleGrowsAsTheTargetNearsUpToMaxScale) {
    EXPECT_EQ(board->baseScale, engine::Vector2(3, 3)) << "local scale times scale";
    // Limits the distance factor, not the final scale: at distance 1 the factor 25 / 1 is cut to
    // 4, and the label ends at 3 * 4 = 12.
    board->maxScale = 4;
    const struct { float distance, factor; } cases[] = {{25, 1}, {12.5f, 2}, {50, 0.5f}, {6.25f, 4}, {1, 4}};
    for (const auto& c : cases) {
        At(c.distance);
        EXPECT_NEAR(Scale().x, 3 * c.factor, 1e-4f) << "distance " << c.distance;
        EXPECT_NEAR(Scale().y, 3 * c.factor, 1e-4f) << "distance " << c.distance;
        EXPECT_EQ(board->rectTrf->localScale().z, 1);
    }
}

TEST_F(BillboardTest, OpacityFollowsTheDistanceBands) {
    // The bands are fade-in start and end, then fade-out start and end. At 20 in {10, 30} the fade
    // is half done, which gives 0.5, or 0.2 + 0.8 * 0.5 = 0.6 with a minAlpha of 0.2.
    const struct {
        float minAlpha;
        std::vector<float> bands;
        float distance, alpha;
    } cases[] = {
        {0, {10, 30, 998, 999}, 5, 0},
        {0, {10, 30, 998, 999}, 10, 0},
        {0, {10, 30, 998, 999}, 20, 0.5f},
        {0, {10, 30, 998, 999}, 30, 1},
        {0, {10, 30, 998, 999}, 500, 1},
        {0, {10, 30, 998, 999}, 998.5f, 0.5f},
        {0, {10, 30, 998, 999}, 999.5f, 0},
        {0.2f, {10, 30, 998, 999}, 20, 0.6f},
        {0.2f, {10, 30, 998, 999}, 5, 0.2f},
        {0, {10, 30}, 998.5f, 1},  // no fade-out band
        {0, {}, 5, 1},
        {0, {10, 10, 998, 998}, 5, 0},  // zero width: a step
        {0, {10, 10, 998, 998}, 20, 1},
        {0, {10, 10, 998, 998}, 998.5f, 0},
    };
    for (const auto& c : cases) {
        board->minAlpha = c.minAlpha;
        board->disRegion = c.bands;
        // Matches no expected value, so an update that fails to write the alpha is noticed.
        group->set_alpha(0.123f);
        At(c.distance);
        EXPECT_NEAR(group->alpha(), c.alpha, 1e-4f)
            << "distance " << c.distance << ", " << c.bands.size() << " bands, minAlpha " << c.minAlpha;
    }
}

TEST_F(BillboardTest, TracksThePointOnScreenAndHidesBehindTheCamera) {
    // Half way to the right edge: x at ndc 0.5 is 600 px, 200 right of the canvas centre.
    const float halfWidth = std::tan(glm::radians(30.0f)) * 25 * (800.0f / 600.0f);
    // halfWidth is half the view's width at depth 25, about 19.2, and z = 20 plus the offset 5
    // gives that depth. Half of it is ndc 0.5, so the pixel is (0.5 + 1) / 2 * 800 = 600.
    target->set_position(Vector3(halfWidth * 0.5f, 0, 20));
    Frames(1);
    EXPECT_NEAR(board->rectTrf->anchoredPosition().x, 200, 1e-2f);
    EXPECT_NEAR(board->rectTrf->anchoredPosition().y, 0, 1e-2f);
    EXPECT_NEAR(board->rectTrf->position().x, 600, 1e-2f) << "drawn where the point is seen";

    // Turned around: the point is behind the camera. Only a moved camera
    // counts as a change, so it steps back a little as well.
    cam->transform()->set_rotation(engine::Quaternion(Vector3(0, glm::radians(180.0f), 0)));
    Frames(1);
    EXPECT_GT(group->alpha(), 0.8f) << "turning alone does not update";
    cam->transform()->set_position(Vector3(0, 0, -0.5f));
    Frames(1);
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_EQ(board->rectTrf->anchoredPosition(), engine::Vector2(-9999, -9999));

    // Facing it again but with the point off the right edge: hidden, scale kept.
    cam->transform()->set_rotation(engine::Quaternion(1, 0, 0, 0));
    cam->transform()->set_position(Vector3(0, 0, 0));
    At(100);
    ASSERT_NEAR(group->alpha(), 1, 1e-4f);
    // This is ndc 3, past the edge at 1. The point is about 63 away, which would give a scale near
    // 1.19, so the 0.75 left from distance 100 shows that no scale was written.
    target->set_position(Vector3(halfWidth * 3, 0, 20));
    Frames(1);
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_NEAR(Scale().x, 0.75f, 1e-4f) << "off screen the scale is left as it was";
}

TEST_F(BillboardTest, NothingMovedLeavesTheElementUntouched) {
    At(20);
    ASSERT_NEAR(group->alpha(), 0.5f, 1e-4f);
    group->set_alpha(0.9f);
    // An update at distance 20 would write 3 * 25 / 20 = 3.75, so the 7 survives only if both
    // frames are skipped.
    board->rectTrf->set_localScale(Vector3(7, 7, 1));
    Frames(2);
    EXPECT_EQ(group->alpha(), 0.9f);
    EXPECT_EQ(board->rectTrf->localScale(), Vector3(7, 7, 1));
    cam->transform()->set_position(Vector3(0, 0, 0.001f));  // the camera moved: updated again
    Frames(1);
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-3f);

    board->set_fld(target);  // a new followed object starts hidden
    EXPECT_EQ(group->alpha(), 0);
}

TEST_F(BillboardTest, WithoutCanvasOrTargetNothingHappens) {
    auto* other = engine::GameObject::Create("bare");
    other->AddComponent<engine::RectTransform>()->SetParent(canvas->transform(), false);
    auto* bare = other->AddComponent<Billboard>();
    bare->rectTrf->set_anchoredPosition(engine::Vector2(5, 5));
    Frames(1);
    EXPECT_EQ(bare->rectTrf->anchoredPosition(), engine::Vector2(5, 5));
    // The target is set now, so the null canvas alone has to stop the update.
    bare->BindBaseInfo(target, Vector3(0), nullptr, 1, 25);
    Frames(1);
    EXPECT_EQ(bare->rectTrf->anchoredPosition(), engine::Vector2(5, 5)) << "no canvas";
}

}  // namespace
