/*
 * Walks an AStarAgent along lists of cells in simulated frames and checks its position, its
 * heading and the indices it reports to a Lua function. The AgentTest fixture supplies the agent,
 * a shared position record and that function before a test calls Follow; the test then advances
 * frames and reads the results back. Path finding from the agent's position is tested on the same
 * fixture, with a grid added by the test. The angle helpers and the diagnostic dump are static and
 * are called without an agent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PathTestUtil.h"
#include "PathWorldTest.h"
#include "path/AStarAgent.h"
#include "platform/core/Time.h"
#include "platform/lua/LuaState.h"

namespace {

using namespace Pathwright;
using pathtest::PathWorldTest;

// An agent on its own object, with a script function that records the indices it is told.
class AgentTest : public PathWorldTest {
  protected:
    void SetUp() override {
        PathWorldTest::SetUp();
        agent = engine::GameObject::Create("walker")->AddComponent<AStarAgent>();
        agent->ownPosition = std::make_shared<Vec3df>(0, 0, 0);
        // The indices leave Lua as one comma-separated string, which Told() splits again.
        lua.DoString(
            "told = {} function OnPoint(i) told[#told + 1] = i end "
            "function JoinTold() return table.concat(told, ',') end");
        // lua_getglobal pushes the function, index -1 names it for FromStack, and the pop takes
        // one value off the stack again.
        lua_State* L = lua.Raw();
        lua_getglobal(L, "OnPoint");
        agent->SetLuaBehaviourFunc({}, engine::lua::LuaFunction::FromStack(L, -1), "test");
        lua_pop(L, 1);
    }

    // Splits the joined string into numbers. For 1,2 the first comma is at 1, so 1 is read and
    // start becomes 2; no further comma clamps the end to 3, so 2 is read and start becomes 4,
    // which ends the loop. An empty string gives an empty list.
    std::vector<int> Told() {
        const std::string joined = lua.Call<std::string>("JoinTold").value_or("");
        std::vector<int> out;
        for (size_t start = 0; start < joined.size();) {
            const size_t comma = std::min(joined.find(',', start), joined.size());
            out.push_back(std::stoi(joined.substr(start, comma - start)));
            start = comma + 1;
        }
        return out;
    }

    float X() const { return agent->ownPosition->x; }

    engine::lua::LuaState lua;
    AStarAgent* agent = nullptr;
};

// The time depends on the number of cells, not of segments: three cells take three seconds for two
// segments, so index 1 is due at 1.5. The tolerance is a little over one frame because progress is
// seen at frame ends.
TEST_F(AgentTest, ThreeCellWalkTakesThreeSecondsTellsEachIndexAndSnapsAFrameLater) {
    const std::shared_ptr<Vec3df> position = agent->ownPosition;
    agent->Follow({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});  // first step credits no time: this frame's delta is 0
    ASSERT_TRUE(agent->IsWalking());
    const float start = engine::Time::time();

    FramesUntil([&] { return Told().size() == 1; });
    EXPECT_NEAR(engine::Time::time() - start, 1.5f, kFrame * 1.01f);  // index 1 at half the walk
    FramesUntil([&] { return Told().size() == 2; });
    EXPECT_NEAR(engine::Time::time() - start, 3.0f, kFrame * 1.01f);
    EXPECT_EQ(Told(), (std::vector<int>{1, 2}));
    EXPECT_LT(X(), 2.0f) << "the frame that reaches the end does not move";
    EXPECT_TRUE(agent->IsWalking());

    Frames(1);
    EXPECT_EQ(X(), 2.0f);
    EXPECT_EQ(agent->ownPosition, position) << "the end is written into the shared record";
    EXPECT_TRUE(agent->IsWalking()) << "the heading settles first";
    Frames(1);
    EXPECT_FALSE(agent->IsWalking());
    EXPECT_FALSE(agent->curWalkPos.has_value());
    EXPECT_FALSE(agent->nextWalkPos.has_value());
    // Extra frames after the end show that no index is told late or twice.
    Frames(5);
    EXPECT_EQ(Told(), (std::vector<int>{1, 2}));
}

// The last index told survives from walk to walk. The first walk tells 1, so the second skips its
// own 1 and tells 2. The third starts with 2 as the last index, so its 1 is told again, then 2 and
// 3.
TEST_F(AgentTest, IndexJustToldByAnEarlierWalkIsNotToldAgain) {
    agent->Follow({{0, 0, 0}, {1, 0, 0}});
    FramesUntil([&] { return !agent->IsWalking(); });
    agent->Follow({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    FramesUntil([&] { return !agent->IsWalking(); });
    EXPECT_EQ(Told(), (std::vector<int>{1, 2})) << "1 was the last index told";
    agent->Follow({{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
    FramesUntil([&] { return !agent->IsWalking(); });
    EXPECT_EQ(Told(), (std::vector<int>{1, 2, 1, 2, 3}));
}

// Interrupts a walk along +x a little before the middle of its first segment.
struct Continuation {
    const char* name;
    std::vector<Vec3di> next;
    // Whether the progress made in the interrupted segment carries over into the new walk.
    bool continues;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Continuation.
void PrintTo(const Continuation& c, std::ostream* os) {
    *os << c.name;
}

class ContinuationTest : public AgentTest, public ::testing::WithParamInterface<Continuation> {};

// Computes where the first step of the new walk must land. Progress is kept if the new path starts
// with the same segment and has more than two cells; otherwise the walk begins at its first cell.
TEST_P(ContinuationTest, NewWalkContinuesOnlyAlongTheSameSegmentOfALongerPath) {
    Frames(1);  // from here on every frame, and the first step of a walk, credits kFrame
    agent->Follow({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    FramesUntil([&] { return X() >= 0.4f; });
    agent->Stop();
    ASSERT_FALSE(agent->IsWalking());
    // Saved before the next Follow, which may start the segment afresh.
    const float walkDelta = agent->walkDelta;
    Frames(3);
    EXPECT_EQ(agent->walkDelta, walkDelta) << "a stopped walk keeps its segment";

    const std::vector<Vec3di>& next = GetParam().next;
    agent->Follow(next);
    // The share of the whole walk that one segment takes: 1/2 for three cells, 1 for two.
    const float perStep = 1.0f / static_cast<float>(next.size() - 1);
    // One frame's progress over the whole walk, divided by the number of cells rather than
    // segments.
    const float credited = kFrame * agent->AgentMoveSpeed / static_cast<float>(next.size());
    // Converts whole-walk progress back into a fraction of the first segment. For same_segment
    // this is walkDelta plus 2/3 of kFrame times the speed; for two_points it is half of kFrame
    // times the speed.
    const float fraction = ((GetParam().continues ? walkDelta * perStep : 0.0f) + credited) / perStep;
    // The fraction times the cell difference is the position itself, as each path in the cases
    // starts at the origin.
    EXPECT_NEAR(X(), static_cast<float>(next[1].x - next[0].x) * fraction, 1e-4f);
    EXPECT_NEAR(agent->ownPosition->y, static_cast<float>(next[1].y - next[0].y) * fraction, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, ContinuationTest,
    ::testing::Values(Continuation{"same_segment", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true},
                      Continuation{"two_points", {{0, 0, 0}, {1, 0, 0}}, false},
                      Continuation{"other_segment", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// From 170 to about -170.5 is 340.5 degrees downwards but 19.5 through 180. Taking 360 off the
// animated angle gives -190, from where it can rise to the target.
TEST_F(AgentTest, HeadingEasesThroughOneEightyTheShortWay) {
    Frames(1);
    agent->curAimXY = agent->curAimXYAnimated = 170.0f;
    agent->Follow({{0, 0, 0}, {-6, 1, 0}});  // heading -atan2(1, -6): about -170.5
    const float target = -glm::degrees(std::atan2(1.0f, -6.0f));
    EXPECT_NEAR(agent->curAimXY, target, 1e-3f);
    EXPECT_NEAR(agent->curAimXYAnimated, -190.0f + agent->aimXYAnimationSpeed * kFrame, 1e-3f)
        << "lowered by a turn to -190, then eased up";
    float previous = agent->curAimXYAnimated;
    // The angle must never fall back or overshoot, and it must land exactly on the target, since
    // the loop ends on equality.
    FramesUntil([&] {
        EXPECT_GE(agent->curAimXYAnimated, previous);
        EXPECT_LE(agent->curAimXYAnimated, target);
        previous = agent->curAimXYAnimated;
        return agent->curAimXYAnimated == agent->curAimXY;
    });
    EXPECT_NEAR(agent->curAimXYAnimated, target, 1e-3f);
}

TEST_F(AgentTest, WalkAlongPlusYAimsAtMinusNinety) {
    agent->Follow({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}});
    FramesUntil([&] { return !agent->IsWalking(); });
    EXPECT_EQ(agent->curAimXY, -90.0f);
    EXPECT_EQ(agent->curAimXYAnimated, -90.0f) << "the walk ends once the heading has settled";
}

TEST_F(AgentTest, FollowWithFewerThanTwoCellsStopsAndIdles) {
    agent->Follow({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    Frames(3);
    // A copy of the value, because the agent writes into the shared record.
    const Vec3df at = *agent->ownPosition;
    agent->Follow({{5, 5, 0}});
    EXPECT_FALSE(agent->IsWalking());
    Frames(5);
    EXPECT_TRUE(agent->ownPosition->Compare(at));
    agent->Follow({});
    EXPECT_FALSE(agent->IsWalking());
}

// Deactivation ends the walk for good: activating the object again does not resume it.
TEST_F(AgentTest, DeactivatedObjectEndsTheWalk) {
    agent->Follow({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    agent->gameObject()->SetActive(false);
    EXPECT_FALSE(agent->IsWalking());
    agent->gameObject()->SetActive(true);
    EXPECT_FALSE(agent->IsWalking());
}

TEST_F(AgentTest, FindPathStartsAtTheRoundedPositionAndNeedsPositionAndGrid) {
    // A marker entry, to show that the throwing call leaves the caller's list untouched.
    std::vector<Vec3di> solution{{9, 9, 9}};
    EXPECT_THROW(agent->FindPath({2, 0, 0}, solution, false), std::invalid_argument) << "no grid";
    EXPECT_EQ(solution.size(), 1u) << "a refused call loses nothing";

    agent->map = pathtest::GridFromRows({"111", "1#1"});
    agent->ownPosition = std::make_shared<Vec3df>(0.4f, 0.6f, 0.0f);  // rounds to (0, 1)
    EXPECT_EQ(agent->FindPath({2, 1, 0}, solution, false), SearchState::SUCCEEDED);
    EXPECT_EQ(solution, (std::vector<Vec3di>{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
    // The goal is the # cell. Unlike a refused call, a search that fails empties the list.
    EXPECT_EQ(agent->FindPath({1, 1, 0}, solution, false), SearchState::FAILED);
    EXPECT_TRUE(solution.empty());

    agent->ownPosition.reset();
    EXPECT_THROW(agent->FindPath({2, 0, 0}, solution, false), std::invalid_argument);
}

// The sign is that of z in the cross product of the first vector with ref: for (0, 1, 0) it is -1,
// hence -90. Opposite vectors have a zero cross product and give +180, and a zero vector gives 0.
TEST(AgentMath, AngleIsSignedByTheCrossProduct) {
    const engine::Vector3 ref(1, 0, 0);
    EXPECT_FLOAT_EQ(AStarAgent::Angle({0, 1, 0}, ref), -90.0f);
    EXPECT_FLOAT_EQ(AStarAgent::Angle({0, -1, 0}, ref), 90.0f);
    EXPECT_FLOAT_EQ(AStarAgent::Angle({-1, 0, 0}, ref), 180.0f);
    EXPECT_NEAR(AStarAgent::Angle({1, -1, 0}, ref), 45.0f, 1e-4f);
    EXPECT_EQ(AStarAgent::Angle({0, 0, 0}, ref), 0.0f);
}

// At most one turn is added or taken off, so -730 becomes -370 and is still out of range. Exactly
// -360 is left alone.
TEST(AgentMath, Wrap360CorrectsOnceEachWay) {
    EXPECT_EQ(AStarAgent::Wrap360(-370.0f), -10.0f);
    EXPECT_EQ(AStarAgent::Wrap360(370.0f), 10.0f);
    EXPECT_EQ(AStarAgent::Wrap360(-730.0f), -370.0f);
    EXPECT_EQ(AStarAgent::Wrap360(-360.0f), -360.0f);
    EXPECT_EQ(AStarAgent::Wrap360(200.0f), 200.0f);
}

TEST(AgentDiagnostic, TestFunctionLogsTheMapThenThePath) {
    pathtest::CapturedLog log;
    AStarAgent::TestFunction();
    // Each dump has 13 lines, so the second starts at index 13 and its row y is at 15 + y. The row
    // label takes two characters, which puts column x at 2 + x: character 30 is x = 28.
    ASSERT_EQ(log.lines.size(), 26u);  // two dumps: size, ruler, ten rows, ruler
    EXPECT_EQ(log.lines[0], "map: 30x10");
    EXPECT_EQ(log.lines[2], "0|##############################|");
    EXPECT_EQ(log.lines[16].substr(0, 4), "1|#*") << "the path starts at (1, 1)";
    EXPECT_EQ(log.lines[17].substr(30, 2), "*#") << "and ends at (28, 2)";
}

}  // namespace
