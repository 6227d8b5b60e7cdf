/*
 * Walks an agent along a grid path and turns its heading, one step per frame. A search yields
 * cells, Follow() turns them into a coroutine, and that coroutine calls WalkStep() each frame to
 * move the shared position, report path indices to the script and ease the heading. The segment
 * fields outlive a stopped walk, so the next one can pick up in mid-segment; a finished walk
 * clears them. LateUpdate() only draws this state.
 */
#include "path/AStarAgent.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "path/AStarFollow.h"
#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace Pathwright {

namespace {

// The diagnostic's map: '#' walls (the border code), ' ' free, 'a' costs 1.
constexpr std::string_view kTestMap =
    "##############################"
    "#      aaaa     #            #"
    "# ####      ### #  ########  #"
    "#    #  aa    # #  #      #  #"
    "#### #  aa  # #    #  aa  #  #"
    "#    #      # ######  aa  #  #"
    "#  ###  ##### #       aa     #"
    "#       #     #  aaaaaaa  ####"
    "#   aa  #         aa         #"
    "##############################";
constexpr int32_t kTestBorder = 99;
// Differs from the map's codes 0, 1 and 99, so that marked path cells print as '*' in the second
// dump.
constexpr int32_t kTestPathCode = 9;

}  // namespace

AStarAgent::SearchState AStarAgent::FindPath(const Vec3di& end, std::vector<Vec3di>& solution,
                                             bool allowDiagonals) {
    if (!ownPosition) throw std::invalid_argument("AStarAgent.FindPath: the agent has no ownPosition");
    if (!map) throw std::invalid_argument("AStarAgent.FindPath: the agent has no map");
    return AStarSearch::FindPath(map, Vec3di(*ownPosition), end, solution, allowDiagonals);
}

void AStarAgent::Follow(const std::vector<Vec3di>& solution) {
    // Stopping comes before the size check, so a solution of fewer than 2 cells still cancels the
    // current walk.
    Stop();
    if (solution.size() < 2) return;
    std::vector<Vec3df> path;
    path.reserve(solution.size());
    for (const Vec3di& cell : solution) path.emplace_back(cell);
    // This is the share of the whole path covered per second: 5 cells at AgentMoveSpeed 2 give
    // 0.4, a walk of 2.5 seconds.
    const float speedPerTile = AgentMoveSpeed / static_cast<float>(solution.size());
    // The coroutine takes the path by value, so its cells live as long as the walk and not just
    // this call.
    curWalkJob = StartCoroutine(coFollowPath(std::move(path), speedPerTile));
}

void AStarAgent::Stop() {
    StopCoroutine(curWalkJob);
    curWalkJob.reset();
}

bool AStarAgent::IsWalking() const {
    // A walk that the engine stopped (its object was deactivated) is over too.
    const auto task = curWalkJob.lock();
    return task && !task->IsDone();
}

void AStarAgent::SetLuaBehaviourFunc(const std::vector<std::string>& /*funcNameArr*/,
                                     engine::lua::LuaFunction func, std::string name) {
    luaFunc = std::move(func);
    luaName = std::move(name);
}

void AStarAgent::LuaCall(const engine::lua::LuaFunction& func, int32_t intValue) {
    if (func.IsCallable()) func.Call(intValue);
}

float AStarAgent::Angle(const engine::Vector3& a, const engine::Vector3& b) {
    const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    // A zero-length vector has no direction; returning 0 here avoids dividing by zero.
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the quotient slightly past 1, where acos would give NaN.
    const float cosine = std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f);
    const float angle = glm::degrees(std::acos(cosine));
    return glm::cross(a, b).z < 0.0f ? -angle : angle;
}

float AStarAgent::Wrap360(float angle) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return angle;
}

void AStarAgent::TestFunction() {
    auto grid = std::make_shared<Grid3di>(30, 10, 1);
    grid->SetBorderCode(kTestBorder);
    grid->ParseLayerFromString(kTestMap, {{"#", kTestBorder}, {" ", 0}, {"a", 1}}, 0);
    const CodeLookup codes{{kTestBorder, "#"}, {0, " "}, {1, "a"}, {kTestPathCode, "*"}};
    grid->ShowDebugInfo(codes);
    // A new agent has no position of its own: start in the map's first free cell.
    std::vector<Vec3di> path;
    if (AStarSearch::FindPath(grid, Vec3di(1, 1, 0), Vec3di(28, 2, 0), path, false) !=
        SearchState::SUCCEEDED) {
        engine::Debug::LogError("unable to find path!");
        return;
    }
    Grid3di shown(*grid);
    for (const Vec3di& cell : path) shown.SetAt(cell.x, cell.y, cell.z, kTestPathCode);
    shown.ShowDebugInfo(codes);
}

engine::Routine AStarAgent::coFollowPath(std::vector<Vec3df> path, float speedPerTile) {
    if (path.size() < 2) co_return;
    if (!ownPosition) ownPosition = std::make_shared<Vec3df>(path.front());
    // Progress runs from 0 to 1 over the whole path, so each segment takes an equal share: 5 cells
    // make 4 segments of 0.25.
    const float pcntPerStep = 1.0f / static_cast<float>(path.size() - 1);
    float pcntg = 0.0f;
    // Resumes only when the new path starts with the very segment that was interrupted. Stopped at
    // walkDelta 0.6, a new 5-cell path starts at 0.6 * 0.25 = 0.15; starting at 0 would pull the
    // agent back to the first cell.
    if (curWalkPos && nextWalkPos && path.size() > 2 && path[0].Compare(*curWalkPos) &&
        path[1].Compare(*nextWalkPos)) {
        pcntg = walkDelta * pcntPerStep;  // the same fraction of the interrupted segment
    }
    Vec3df lastPosition = Position();
    walkPath_ = path;
    walkNext_ = 1;
    while (pcntg < 1.0f) {
        WalkStep(path, speedPerTile, pcntPerStep, pcntg, lastPosition);
        co_await engine::NextFrame{};
    }
    // Written in place: scripts and followers hold this very record.
    Position() = path.back();
    // The job still counts as walking while the heading settles below, so the cells are cleared
    // now to end the debug lines.
    walkPath_.clear();
    co_await engine::NextFrame{};
    while (EaseHeading()) co_await engine::NextFrame{};
    // Forgetting the segment keeps a later walk from resuming at the old walkDelta.
    curWalkPos.reset();
    nextWalkPos.reset();
    curWalkJob.reset();
}

void AStarAgent::WalkStep(const std::vector<Vec3df>& path, float speedPerTile, float pcntPerStep,
                          float& pcntg, Vec3df& lastPosition) {
    const auto count = static_cast<int32_t>(path.size());
    pcntg += engine::Time::deltaTime() * speedPerTile;
    pcntg = std::isnan(pcntg) ? 0.0f : std::clamp(pcntg, 0.0f, 1.0f);  // a NaN speed makes no progress
    // Truncation gives the segment's start index. With 5 cells and pcntg 0.6, 2.4 becomes 2, and
    // walkDelta below is (0.6 - 0.5) / 0.25 = 0.4.
    const auto i = static_cast<int32_t>(pcntg * static_cast<float>(count - 1));
    // Index 0 is not reported, and a long frame may skip indices, since just the current one is
    // told. The call comes before this frame's move, so the script still sees the previous
    // position.
    if (luaFunc.IsSet() && i != 0 && i != prevICalleddx) {
        LuaCall(luaFunc, i);
        prevICalleddx = i;
    }
    walkDelta = (pcntg - pcntPerStep * static_cast<float>(i)) / pcntPerStep;
    // At full progress i is the last cell and has no segment after it; coFollowPath() then places
    // the agent there exactly.
    if (i + 1 >= count) return;
    const Vec3df& from = path[static_cast<size_t>(i)];
    const Vec3df& to = path[static_cast<size_t>(i) + 1];
    curWalkPos = from;
    nextWalkPos = to;
    walkNext_ = static_cast<std::size_t>(i) + 1;
    Vec3df& own = Position();
    own.x = from.x * (1.0f - walkDelta) + to.x * walkDelta;
    own.y = from.y * (1.0f - walkDelta) + to.y * walkDelta;
    own.z = from.z * (1.0f - walkDelta) + to.z * walkDelta;
    // AimAt() needs the position before this move, so lastPosition is updated only after it.
    AimAt(lastPosition);
    EaseHeading();
    lastPosition = own;
}

void AStarAgent::LateUpdate() {
    if (!engine::DebugDraw::enabled() || !ownPosition) return;
    const auto* follow = gameObject()->GetComponent<ZebFramework::AStarFollow>();
    const engine::Transform* parent = transform()->parent();
    const float cell = map ? map->cellSize : 1.0f;
    auto world = [&](const Vec3df& g) {
        // A follower's 2D offset lies in the x-z plane, hence offset.y goes into z.
        engine::Vector3 local =
            follow ? follow->gridToPos(g) + engine::Vector3(follow->offset.x, 0, follow->offset.y)
                   : engine::Vector3(g.x * cell, g.y * cell, 0);
        return parent ? parent->TransformPoint(local) : local;
    };
    const engine::Color path{1, 0.85f, 0, 1}, agent{0, 1, 1, 1};
    // A walk stopped half way leaves its cells: only a walk under way shows.
    if (IsWalking() && walkNext_ < walkPath_.size()) {
        // The first line starts at the agent itself, then runs through the cells still ahead.
        engine::Vector3 from = world(*ownPosition);
        for (std::size_t i = walkNext_; i < walkPath_.size(); ++i) {
            engine::Vector3 to = world(walkPath_[i]);
            engine::DebugDraw::Line(from, to, path);
            from = to;
        }
    }
    engine::DebugDraw::Circle(world(*ownPosition), 0.35f * cell, agent);
}

void AStarAgent::AimAt(const Vec3df& lastPosition) {
    const Vec3df& own = Position();
    const engine::Vector3 motion(own.x - lastPosition.x, own.y - lastPosition.y, 0.0f);
    // Without motion there is no direction, so the old target heading stays. The negated test also
    // rejects a NaN length.
    if (!(glm::length(motion) > 0.0f)) return;
    const float w = Angle(motion, engine::Vector3(1.0f, 0.0f, 0.0f));
    // Shift one heading by a turn so that the easing goes the short way.
    curAimXY = w - curAimXYAnimated > 180.0f ? w - 360.0f : w;
    // From a displayed 170 to a target of -170, the displayed value becomes -190 and eases up by
    // 20 degrees instead of down by 340. The line above handles the opposite case: from -170 to
    // 170 the target becomes -190.
    if (curAimXYAnimated - curAimXY > 180.0f) curAimXYAnimated -= 360.0f;
    curAimXY = Wrap360(curAimXY);
    curAimXYAnimated = Wrap360(curAimXYAnimated);
}

// min and max stop the step at the target, so the two values become exactly equal and the loop in
// coFollowPath() can end. At 180 degrees per second and 0.1 s frames, 0 to 50 goes 18, 36, 50; the
// arriving call still returns true and the next one false.
bool AStarAgent::EaseHeading() {
    const float step = aimXYAnimationSpeed * engine::Time::deltaTime();
    if (curAimXYAnimated < curAimXY) {
        curAimXYAnimated = std::min(curAimXYAnimated + step, curAimXY);
        return true;
    }
    if (curAimXYAnimated > curAimXY) {
        curAimXYAnimated = std::max(curAimXYAnimated - step, curAimXY);
        return true;
    }
    return false;
}

Vec3df& AStarAgent::Position() {
    if (!ownPosition) ownPosition = std::make_shared<Vec3df>();
    return *ownPosition;
}

}  // namespace Pathwright
