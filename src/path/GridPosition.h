#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "path/Grid3di.h"
#include "path/Vec3.h"

namespace Pathwright {

// |dx| + |dy| + |dz|, each coordinate taken to float before subtracting. The
// search's estimate; every implementation must compute it this same way so
// that equal f values compare equal.
inline float ManhattanDistance(const Vec3di& a, const Vec3di& b) {
    return std::fabs(static_cast<float>(a.x) - static_cast<float>(b.x)) +
           std::fabs(static_cast<float>(a.y) - static_cast<float>(b.y)) +
           std::fabs(static_cast<float>(a.z) - static_cast<float>(b.z));
}

// Calls emit(x, y, z) for each move out of (x, y, z), in the order that
// decides which of several equal paths a search finds: with allowDiagonal the
// four x-y diagonals (-1,+1), (+1,+1), (-1,-1), (+1,-1), each only when one of
// its two flanking straight cells is passable; then -x, -y, +x, +y, +z, -z.
// A move must be passable and must not return to the parent (px, py, pz).
// Coordinates are 64-bit so that a start far outside the grid cannot overflow.
template <class Passable, class Emit>
[[gnu::always_inline]] inline void ForEachSuccessor(int64_t x, int64_t y, int64_t z, int64_t px, int64_t py,
                                                    int64_t pz, bool allowDiagonal, Passable&& passable,
                                                    Emit&& emit) {
    const auto accepted = [&](int64_t nx, int64_t ny, int64_t nz) {
        return (nx != px || ny != py || nz != pz) && passable(nx, ny, nz);
    };
    if (allowDiagonal) {
        static constexpr int8_t kDiagonals[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (const auto& d : kDiagonals) {
            if (accepted(x + d[0], y + d[1], z) && (passable(x + d[0], y, z) || passable(x, y + d[1], z))) {
                emit(x + d[0], y + d[1], z);
            }
        }
    }
    static constexpr int8_t kStraight[6][3] = {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0},
                                               {0, 1, 0},  {0, 0, 1},  {0, 0, -1}};
    for (const auto& d : kStraight) {
        if (accepted(x + d[0], y + d[1], z + d[2])) emit(x + d[0], y + d[1], z + d[2]);
    }
}

// A cell of a grid as a search state. The grid is shared with the search that
// made the position; the coordinates are a value of their own.
class GridPosition {
  public:
    std::shared_ptr<const Grid3di> grid;
    Vec3di pos;

    // Each raises std::invalid_argument for a null grid.
    explicit GridPosition(std::shared_ptr<const Grid3di> Map);
    GridPosition(std::shared_ptr<const Grid3di> Map, int32_t px, int32_t py, int32_t pz);
    GridPosition(std::shared_ptr<const Grid3di> Map, const Vec3di& p);

    const Vec3di& Position() const { return pos; }
    bool Compare(const GridPosition& nodeGoal) const { return pos.Compare(nodeGoal.pos); }
    // The code of the own cell; outside the grid, the border code.
    float GetCost() const;
    float ManhattanDistance(const GridPosition& nodeGoal) const;
    float EstimatedDistanceToNode(const GridPosition& nodeGoal) const;
    float ChebyshevDistance(const GridPosition& nodeGoal) const;  // x and y only
    float clidianDistance(const GridPosition& nodeGoal) const;    // x and y only
    // The moves out of this cell (see ForEachSuccessor); parent may be null.
    std::vector<GridPosition> FindSuccessors(const GridPosition* parent, bool allowDiagonal) const;
    // "Node position : (x,y,z)" to the debug log.
    void PrintNodeInfo() const;
};

}  // namespace Pathwright
