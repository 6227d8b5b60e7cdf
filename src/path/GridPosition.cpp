/*
 * Treats one grid cell as a search state: what it costs, how far it lies from a goal and which
 * cells can be entered next. Each constructor passes its grid through one null check, so the other
 * methods dereference it without a test. Cost reads are bounded, so a position may lie outside the
 * grid and then costs the border code. FindSuccessors hands the same shared grid to each position
 * it makes.
 */
#include "path/GridPosition.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "path/DebugLog.h"

namespace Pathwright {

namespace {

std::shared_ptr<const Grid3di> Required(std::shared_ptr<const Grid3di> map) {
    if (!map) throw std::invalid_argument("GridPosition needs a grid");
    return map;
}

}  // namespace

GridPosition::GridPosition(std::shared_ptr<const Grid3di> Map) : grid(Required(std::move(Map))) {}

GridPosition::GridPosition(std::shared_ptr<const Grid3di> Map, int32_t px, int32_t py, int32_t pz)
    : grid(Required(std::move(Map))), pos(px, py, pz) {}

GridPosition::GridPosition(std::shared_ptr<const Grid3di> Map, const Vec3di& p)
    : grid(Required(std::move(Map))), pos(p) {}

float GridPosition::GetCost() const {
    return static_cast<float>(grid->GetAt(pos.x, pos.y, pos.z, grid->BorderCode()));
}

float GridPosition::ManhattanDistance(const GridPosition& nodeGoal) const {
    return Pathwright::ManhattanDistance(pos, nodeGoal.pos);
}

float GridPosition::EstimatedDistanceToNode(const GridPosition& nodeGoal) const {
    return ManhattanDistance(nodeGoal);
}

// Converting before subtracting keeps far-apart coordinates from overflowing int32_t, though
// floats round above 2^24. From (1, 2) to (4, 9) the result is max(3, 7) = 7.
float GridPosition::ChebyshevDistance(const GridPosition& nodeGoal) const {
    const float dx = std::fabs(static_cast<float>(pos.x) - static_cast<float>(nodeGoal.pos.x));
    const float dy = std::fabs(static_cast<float>(pos.y) - static_cast<float>(nodeGoal.pos.y));
    return std::max(dx, dy);
}

float GridPosition::clidianDistance(const GridPosition& nodeGoal) const {
    const float dx = static_cast<float>(pos.x) - static_cast<float>(nodeGoal.pos.x);
    const float dy = static_cast<float>(pos.y) - static_cast<float>(nodeGoal.pos.y);
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<GridPosition> GridPosition::FindSuccessors(const GridPosition* parent, bool allowDiagonal) const {
    // Without a parent, (-1, -1, -1) takes its place: passable rejects negative coordinates, so
    // this value excludes no move that would otherwise be taken.
    const Vec3di p = parent ? parent->pos : Vec3di(-1, -1, -1);
    const Grid3di& map = *grid;
    const auto passable = [&map](int64_t x, int64_t y, int64_t z) {
        // Coordinates past the int range are outside the grid anyway.
        if (x < 0 || y < 0 || z < 0 || x >= map.Width() || y >= map.Height() || z >= map.Depth())
            return false;
        // The range test has to come first, since only then do the casts to int32_t keep the
        // value. The casts in the emit callback below rely on it too, as a move is emitted only
        // after passable accepts it.
        return map.GetAt(Vec3di(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z))) !=
               map.BorderCode();
    };
    std::vector<GridPosition> successors;
    ForEachSuccessor(pos.x, pos.y, pos.z, p.x, p.y, p.z, allowDiagonal, passable,
                     [&](int64_t x, int64_t y, int64_t z) {
                         successors.emplace_back(grid, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                 static_cast<int32_t>(z));
                     });
    return successors;
}

void GridPosition::PrintNodeInfo() const {
    DebugLog::Write("Node position : (" + std::to_string(pos.x) + "," + std::to_string(pos.y) + "," +
                    std::to_string(pos.z) + ")");
}

}  // namespace Pathwright
