#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "path/AStarSearch.h"
#include "path/Grid3di.h"
#include "path/Vec3.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/lua/LuaFunction.h"

namespace Pathwright {

// A position on a grid that finds paths with the A* search and walks them,
// one step per frame, easing its heading and telling a script function each
// path index it passes.
//
// Headings are degrees from the grid's +x axis, negative towards +y
// (-atan2(dy, dx)); the stored values may be shifted by 360 so that the
// easing turns the short way.
//
// Walk timing: the overall progress grows by frame time * AgentMoveSpeed / N
// for a path of N cells, so a whole walk takes N / AgentMoveSpeed seconds.
class AStarAgent : public engine::Behaviour {
  public:
    using SearchState = Pathwright::SearchState;

    // Grid coordinates, shared with scripts and written in place while walking.
    std::shared_ptr<Vec3df> ownPosition;
    std::shared_ptr<Grid3di> map;
    engine::RoutineHandle curWalkJob;    // the running walk
    std::optional<Vec3df> curWalkPos;    // start of the segment being walked
    std::optional<Vec3df> nextWalkPos;   // its end
    float walkDelta = 0.0f;              // progress within that segment, 0 to 1
    float curAimXY = 0.0f;               // target heading
    float curAimXYAnimated = 0.0f;       // displayed heading, easing towards curAimXY
    float aimXYAnimationSpeed = 180.0f;  // degrees per second
    float AgentMoveSpeed = 1.0f;
    int32_t prevICalleddx = -1;  // last index told to the script, for the agent's life
    engine::lua::LuaFunction luaFunc;
    std::string luaName;

    // Fills solution with the cells from ownPosition (rounded) to end, both
    // included; empty when there is no path. Raises std::invalid_argument
    // without a position or a grid.
    SearchState FindPath(const Vec3di& end, std::vector<Vec3di>& solution, bool allowDiagonals);
    // Stops the current walk, then walks solution when it has 2 cells or more.
    void Follow(const std::vector<Vec3di>& solution);
    // Stops walking; the segment state stays so that a following walk along
    // the same segment continues where this one stopped.
    void Stop();
    bool IsWalking() const;
    // funcNameArr is accepted for the scripts' sake and not used.
    void SetLuaBehaviourFunc(const std::vector<std::string>& funcNameArr, engine::lua::LuaFunction func,
                             std::string name);

    // Calls func(intValue) when its script state is still open.
    static void LuaCall(const engine::lua::LuaFunction& func, int32_t intValue);
    // The angle in degrees between a and b, negative when (a x b).z < 0.
    static float Angle(const engine::Vector3& a, const engine::Vector3& b);
    // One correction each way: +360 below -360, then -360 above 360.
    static float Wrap360(float angle);
    // Diagnostic: a search across a fixed 30 x 10 map from (1, 1, 0) to
    // (28, 2, 0), logged as text.
    static void TestFunction();

    // With debug shapes on (zeb run --debug-draw): the agent as a circle and
    // the rest of its walk as lines, in its object's parent space (the
    // follower's placement when the object has an AStarFollow, else cell
    // (x, y) at (x, y) times the grid's cell size).
    void LateUpdate() override;

  private:
    engine::Routine coFollowPath(std::vector<Vec3df> path, float speedPerTile);
    // One frame of the walk; pcntg and lastPosition belong to the routine.
    void WalkStep(const std::vector<Vec3df>& path, float speedPerTile, float pcntPerStep, float& pcntg,
                  Vec3df& lastPosition);
    void AimAt(const Vec3df& lastPosition);
    // Eases the displayed heading towards the target; false when they are equal.
    bool EaseHeading();
    Vec3df& Position();             // ownPosition, made when a walk starts without one
    std::vector<Vec3df> walkPath_;  // the walk's cells, for the debug view
    std::size_t walkNext_ = 0;      // the first of them not reached yet
};

}  // namespace Pathwright
