#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "path/Grid3di.h"
#include "path/RandomSource.h"
#include "path/Vec3.h"

namespace Pathwright {

// A random perfect maze of w x h cells with four walls each, written into a
// grid as border-coded walls and corridors three grid cells per maze cell.
// Draws come from the shared random source unless one is given; a given
// source is kept (with its state) for the maze's life.
class Maze {
  public:
    struct Cell {
        bool left = true;
        bool right = true;
        bool upper = true;  // toward smaller y
        bool lower = true;  // toward larger y
        Vec3di position;

        const Vec3di& Position() const { return position; }
        bool IsIntact() const { return left && right && upper && lower; }
    };

    const int32_t w;
    const int32_t h;
    std::vector<Cell> arr;  // cell (x, y) at x + y * w
    // The entrance (left wall open) and the exit (right wall open), set by
    // generation; they point into arr, which never moves.
    Cell* begin = nullptr;
    Cell* end = nullptr;

    // Raises std::invalid_argument for a size below 1 x 1, std::length_error past INT32_MAX cells.
    Maze(int32_t W, int32_t H);
    Maze(int32_t W, int32_t H, RandomSource random);
    Maze(const Maze&) = delete;  // begin and end point into this maze's cells
    Maze& operator=(const Maze&) = delete;

    // Raise std::out_of_range when x + y * w is outside the cells.
    Cell& GetAt(int32_t x, int32_t y);
    Cell& GetAt(const Vec3di& p) { return GetAt(p.x, p.y); }

    Vec3di GetRandomPosition();
    // Positions of the intact neighbours, in the order left, right, up, down.
    std::vector<Vec3di> FindIntactNeighbours(const Vec3di& pos);
    // p1..p4 are cumulative thresholds for left, right, up and down.
    std::optional<Vec3di> FindRandomIntactNeighbour(const Vec3di& pos, float p1, float p2, float p3,
                                                    float p4);
    // Raises std::invalid_argument unless the two cells are side by side.
    void breakWall(Cell& current, Cell& neighbour);
    // w1..w4: integer weights for left, right, up and down. All zero means no preference.
    void GenerateRandomMazeDeepFirst(int32_t w1, int32_t w2, int32_t w3, int32_t w4);
    void GenerateRandomMazeBreatheFirst(int32_t w1, int32_t w2, int32_t w3, int32_t w4);
    void makeMazeBeginEnd();
    // Resizes map to 3w x 3h x 1 and draws the maze in it with map's border code as walls.
    void ApplyToMap(Grid3di& map, int32_t emptyCode) const;

  private:
    void Generate(bool depthFirst, int32_t w1, int32_t w2, int32_t w3, int32_t w4);
    const RandomSource& Random() const;

    RandomSource random_;  // empty: the shared source
};

}  // namespace Pathwright
