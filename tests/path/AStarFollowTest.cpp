/*
 * Puts a walker with an animator, an agent and a follower on a 4x4 grid of open cells and checks
 * what the follower does to the path, the transform and the animator's "speed" value. A typical
 * test places the walker with SetPosition, sends it off with NavTo, then steps frames until the
 * agent stops walking. The agent holds the grid, the walking state and the position in cells; the
 * follower turns these into world coordinates, where grid y becomes world z. The terrain cases
 * reuse the same walker and add a ground box to check the height.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "PathTestUtil.h"
#include "PathWorldTest.h"
#include "path/AStarFollow.h"
#include "platform/anim/Animator.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"

namespace {

using namespace Pathwright;
using pathtest::PathWorldTest;
using ZebFramework::AStarFollow;

// A walker object carrying an animator, an agent and a follower bound to it.
class FollowTest : public PathWorldTest {
  protected:
    void SetUp() override {
        PathWorldTest::SetUp();
        walker = engine::GameObject::Create("walker");
        animator = walker->AddComponent<engine::Animator>();
        agent = walker->AddComponent<AStarAgent>();
        follow = walker->AddComponent<AStarFollow>();
        // The agent has to be assigned before the grid is bound, because BindGrid3di throws
        // std::logic_error on a follower without one.
        follow->agent = agent;
        follow->BindGrid3di(pathtest::GridFromRows({"1111", "1111", "1111", "1111"}));
    }

    engine::Vector3 Position() const { return walker->transform()->localPosition(); }

    engine::GameObject* walker = nullptr;
    engine::Animator* animator = nullptr;
    AStarAgent* agent = nullptr;
    AStarFollow* follow = nullptr;
};

TEST_F(FollowTest, WalkAlongPlusYEndsAtYawZeroOnTheLastCell) {
    // A cell size other than 1 tells cell units from world units: the last cell is 3 in the
    // solutions but 6 in the transform.
    agent->map->cellSize = 2.0f;
    follow->SetPosition({0, 0, 0});
    follow->NavTo({0, 3, 0});
    EXPECT_EQ(follow->curPath, (std::vector<Vec3di>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}));
    ASSERT_EQ(follow->solutions.size(), 4u);
    EXPECT_EQ(follow->solutions[3], engine::Vector3(0, 0, 3)) << "cells as (x, 0, y), without cell size";

    Frames(2);
    EXPECT_EQ(animator->GetFloat("speed"), agent->AgentMoveSpeed);
    FramesUntil([&] { return !agent->IsWalking(); });
    // An aim of -90 goes with yaw 0, facing +z, just as heading 0 goes with facing +x in the next
    // test. Both fit yaw = aim + 90.
    EXPECT_EQ(agent->curAimXY, -90.0f);
    const engine::Vector3 facing = walker->transform()->forward();
    EXPECT_NEAR(facing.x, 0.0f, 1e-5f);
    EXPECT_NEAR(facing.z, 1.0f, 1e-5f) << "yaw 0";
    EXPECT_EQ(Position(), engine::Vector3(0, 0, 6));
    // The walk has ended, but the animator is read after one more frame, in which the follower can
    // pass on the idle speed.
    Frames(1);
    EXPECT_EQ(animator->GetFloat("speed"), 0.0f);
}

TEST_F(FollowTest, SetPositionPlacesAtOnceWithCellSizeOffsetAndHeading) {
    agent->map->cellSize = 2.0f;
    walker->transform()->set_localPosition({0, 1.5f, 0});
    follow->SetOffset(0.5f, -1.0f);
    follow->SetPosition({3, 2, 0});
    // Cell times cell size plus offset: x = 3 * 2 + 0.5 = 6.5 and z = 2 * 2 - 1 = 3. The 1.5 in y
    // comes from the transform, since CalY is not switched on.
    EXPECT_EQ(Position(), engine::Vector3(6.5f, 1.5f, 3.0f)) << "the height stays";
    const engine::Vector3 facing = walker->transform()->forward();
    EXPECT_NEAR(facing.x, 1.0f, 1e-5f) << "heading 0 faces +x";
    // The agent's own position stays in cells, free of cell size and offset.
    EXPECT_TRUE(agent->ownPosition->Compare(Vec3df(3, 2, 0)));
}

TEST_F(FollowTest, NavToAnUnreachableCellLeavesNothingAndStops) {
    follow->SetPosition({0, 0, 0});
    follow->NavTo({3, 3, 0});
    Frames(3);
    // Makes sure the second NavTo really interrupts a walk; on an idle agent the checks below
    // would prove little.
    ASSERT_TRUE(agent->IsWalking());
    // The goal was reachable a moment ago. Giving it the border code turns it into a wall for the
    // next search.
    agent->map->set_Item(3, 3, 0, agent->map->BorderCode());
    follow->NavTo({3, 3, 0});
    EXPECT_TRUE(follow->curPath.empty());
    EXPECT_TRUE(follow->solutions.empty());
    EXPECT_FALSE(agent->IsWalking());
    Frames(1);
    EXPECT_EQ(animator->GetFloat("speed"), 0.0f);
}

TEST_F(FollowTest, StopClearsThePathAndIdles) {
    follow->SetPosition({0, 0, 0});
    follow->NavTo({3, 0, 0});
    Frames(2);
    follow->Stop();
    EXPECT_TRUE(follow->curPath.empty());
    EXPECT_TRUE(follow->solutions.empty());
    EXPECT_FALSE(agent->IsWalking());
    // No frame runs after Stop, so Stop itself has to write the zero.
    EXPECT_EQ(animator->GetFloat("speed"), 0.0f);
}

TEST_F(FollowTest, OperationsWithoutAnAgentAreRefused) {
    follow->agent = nullptr;
    EXPECT_THROW(follow->SetPosition({0, 0, 0}), std::logic_error);
    EXPECT_THROW(follow->NavTo({1, 0, 0}), std::logic_error);
    EXPECT_THROW(follow->BindGrid3di(nullptr), std::logic_error);
    // Stop and the frame update must put up with a missing agent, unlike the calls above that need
    // one to do their work.
    EXPECT_NO_THROW(follow->Stop());
    EXPECT_NO_THROW(Frames(1));
}

TEST_F(FollowTest, TypesAreAddedByNameAndClonedWithTheirFields) {
    agent->AgentMoveSpeed = 3.0f;
    follow->CalY = true;
    follow->offset = {1.0f, 2.0f};
    engine::GameObject* copy = engine::Instantiate(walker);
    auto* copiedAgent = copy->GetComponent<AStarAgent>();
    auto* copiedFollow = copy->GetComponent<AStarFollow>();
    ASSERT_TRUE(copiedAgent && copiedFollow);
    EXPECT_EQ(copiedAgent->AgentMoveSpeed, 3.0f);
    // Were the old pointer copied as it is, the copy would steer the original walker's agent.
    EXPECT_EQ(copiedFollow->agent.get(), copiedAgent) << "the reference follows the copy";
    EXPECT_TRUE(copiedFollow->CalY);
    EXPECT_EQ(copiedFollow->offset, engine::Vector2(1.0f, 2.0f));

    engine::GameObject* other = engine::GameObject::Create("other");
    // The cast checks that the name, namespace included, yields the right type and not just some
    // component.
    EXPECT_NE(dynamic_cast<AStarAgent*>(other->AddComponent("Pathwright.AStarAgent")), nullptr);
    EXPECT_NE(dynamic_cast<AStarFollow*>(other->AddComponent("ZebFramework.AStarFollow")), nullptr);
}

// A ground box whose top face is at `top`, on a layer, below the walker at (0, 0).
struct Ground {
    const char* name;
    // Empty means that no box is created.
    std::optional<float> top;
    int layer;
    float expectedY;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name when a check fails.
void PrintTo(const Ground& g, std::ostream* os) {
    *os << g.name;
}

class TerrainTest : public FollowTest, public ::testing::WithParamInterface<Ground> {};

TEST_P(TerrainTest, CalYTakesTheHeightOfTheTerrianLayerWithinReach) {
    const Ground& ground = GetParam();
    if (ground.top) {
        engine::GameObject* box = engine::GameObject::Create("ground");
        box->set_layer(ground.layer);
        // The box is 2 high and centred on its position, so its centre lies 1 below the top: a top
        // of -2 needs a centre at -3.
        box->transform()->set_position({0, *ground.top - 1.0f, 0});
        box->AddComponent<engine::BoxCollider>()->size = {10, 2, 10};
    }
    // No box has its top at 0.25, so finding this height again afterwards means that no ground was
    // taken.
    walker->transform()->set_localPosition({0, 0.25f, 0});
    follow->CalY = true;
    follow->SetPosition({0, 0, 0});
    EXPECT_FLOAT_EQ(Position().y, ground.expectedY);
}

// Ground on layer 8 sets the height whether it lies below or above the walker. A box on layer 0,
// or one with its top at -15, leaves the height as it was.
INSTANTIATE_TEST_SUITE_P(Ground, TerrainTest,
                         ::testing::Values(Ground{"none", std::nullopt, 8, 0.25f},
                                           Ground{"terrain_below", -2.0f, 8, -2.0f},
                                           Ground{"terrain_above", 4.0f, 8, 4.0f},
                                           Ground{"default_layer", -2.0f, 0, 0.25f},
                                           Ground{"out_of_reach", -15.0f, 8, 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
