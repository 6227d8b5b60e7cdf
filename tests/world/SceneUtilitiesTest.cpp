#include <gtest/gtest.h>

#include "WorldTest.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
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
    Frames(1);
    EXPECT_FALSE(go->activeSelf());
    Frames(20);  // 0.4 s
    EXPECT_FALSE(go->activeSelf());
    Frames(6);
    EXPECT_TRUE(go->activeSelf());
}

TEST_F(SceneUtilitiesTest, BoxCasterListsHitsNearestFirstAndLogsThem) {
    engine::Physics::EnsureInstalled();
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
    EXPECT_NEAR(caster->m_Hit.distance, 3.25f, 1e-5f);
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

}  // namespace
