/*
 * Checks maze generation from single wall choices up to whole mazes. A scripted random source
 * makes the choices predictable in the small tests, while the last test uses seeded sources and
 * judges the result by counts, not by exact shape. It counts passages in the maze itself, then
 * copies the maze to a grid, where Reachable floods the open cells and a path search runs from
 * entrance to exit.
 */
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "PathTestUtil.h"
#include "path/AStarSearch.h"
#include "path/Maze.h"

namespace {

using namespace Pathwright;
using pathtest::RunSearch;

// A source that answers from a script, then always its range's minimum.
RandomSource Scripted(std::vector<int32_t> answers) {
    // Script and position live in the lambda, so it must be mutable, and a copy of it would
    // advance separately.
    return [answers = std::move(answers), next = size_t{0}](int32_t lo, int32_t) mutable {
        return next < answers.size() ? answers[next++] : lo;
    };
}

// Open passages between neighbouring cells (each counted once).
int32_t Passages(const Maze& m) {
    int32_t open = 0;
    // Looking only right and down meets each shared wall once. The bounds tests leave out openings
    // in the outer wall, such as an exit on the right edge.
    for (const Maze::Cell& c : m.arr)
        open += (!c.right && c.position.x + 1 < m.w) + (!c.lower && c.position.y + 1 < m.h);
    return open;
}

// Cells reachable from a map cell over cells other than the border code, 4-connected.
int32_t Reachable(const Grid3di& map, Vec3di from) {
    std::vector<bool> seen(map.Cells().size(), false);
    std::deque<Vec3di> todo = {from};
    seen[static_cast<size_t>(from.x + from.y * map.Width())] = true;
    int32_t count = 0;
    while (!todo.empty()) {
        const Vec3di p = todo.front();
        todo.pop_front();
        ++count;
        for (const Vec3di n : {Vec3di(p.x - 1, p.y, 0), Vec3di(p.x + 1, p.y, 0), Vec3di(p.x, p.y - 1, 0),
                               Vec3di(p.x, p.y + 1, 0)}) {
            // The GetAt test must come first: outside the grid it answers the border code, so seen
            // is never indexed there. Cells are marked when queued, not when taken, which keeps a
            // cell from being counted twice.
            if (map.GetAt(n) == map.BorderCode() || seen[static_cast<size_t>(n.x + n.y * map.Width())])
                continue;
            seen[static_cast<size_t>(n.x + n.y * map.Width())] = true;
            todo.push_back(n);
        }
    }
    return count;
}

TEST(Maze, OneCellIsBothEntranceAndExit) {
    Maze maze(1, 1, Scripted({}));
    maze.GenerateRandomMazeDeepFirst(1, 1, 1, 1);
    ASSERT_EQ(maze.begin, maze.end);
    EXPECT_FALSE(maze.begin->left);
    EXPECT_FALSE(maze.begin->right);
    EXPECT_TRUE(maze.begin->upper && maze.begin->lower);
    Grid3di map;
    // Walls are written in the map's border code, so it is set before ApplyToMap. One cell becomes
    // a 3 x 3 block whose middle row is open from gate to gate.
    map.SetBorderCode(9);
    maze.ApplyToMap(map, 0);
    ASSERT_EQ(map.Width(), 3);
    ASSERT_EQ(map.Height(), 3);
    const std::vector<int32_t> expected = {9, 9, 9, 0, 0, 0, 9, 9, 9};
    EXPECT_EQ(std::vector<int32_t>(map.Cells().begin(), map.Cells().end()), expected);
}

TEST(Maze, WeightsDecideTheNeighbourBeforeAnyUniformChoice) {
    // Weights (1, 0, 0, 0) give thresholds 1, 1, 1, 1: the first present side always wins.
    Maze maze(3, 3, Scripted({}));
    const Vec3di centre(1, 1, 0);
    EXPECT_EQ(maze.FindRandomIntactNeighbour(centre, 1, 1, 1, 1), Vec3di(0, 1, 0));
    // Opening a single wall is enough to rule a neighbour out, so the choice moves on in the order
    // left, right, up, down.
    maze.GetAt(0, 1).upper = false;  // no longer intact
    EXPECT_EQ(maze.FindRandomIntactNeighbour(centre, 1, 1, 1, 1), Vec3di(2, 1, 0));
    maze.GetAt(2, 1).upper = false;
    EXPECT_EQ(maze.FindRandomIntactNeighbour(centre, 1, 1, 1, 1), Vec3di(1, 0, 0));
    maze.GetAt(1, 0).left = false;
    EXPECT_EQ(maze.FindRandomIntactNeighbour(centre, 1, 1, 1, 1), Vec3di(1, 2, 0));
    maze.GetAt(1, 2).left = false;
    EXPECT_FALSE(maze.FindRandomIntactNeighbour(centre, 1, 1, 1, 1));
}

TEST(Maze, UnmatchedThresholdsFallBackToAUniformPick) {
    // A radius draw at the top of its range passes no threshold; the next draw picks among L, R, U, D.
    Maze maze(3, 3, Scripted({(1 << 24) - 1, 2}));
    // 16777215 out of 2^24 lies just under 1 and so above 0.9; the second draw, 2, is then the
    // index of up, cell (1, 0).
    EXPECT_EQ(maze.FindRandomIntactNeighbour({1, 1, 0}, 0.25f, 0.5f, 0.75f, 0.9f), Vec3di(1, 0, 0));
    EXPECT_EQ(maze.FindIntactNeighbours({0, 0, 0}), (std::vector<Vec3di>{{1, 0, 0}, {0, 1, 0}}));
}

TEST(Maze, LeftWeightedDepthFirstCarvesStraightCorridors) {
    // Start at (2, 0); left first: (1, 0), (0, 0); then down the left column and on.
    Maze maze(3, 2, Scripted({2, 0}));
    maze.GenerateRandomMazeDeepFirst(1, 0, 0, 0);
    EXPECT_FALSE(maze.GetAt(2, 0).left);
    EXPECT_FALSE(maze.GetAt(1, 0).left);
    EXPECT_FALSE(maze.GetAt(0, 0).lower);
    // Six cells joined without a loop need 6 - 1 = 5 passages.
    EXPECT_EQ(Passages(maze), 5);
}

TEST(Maze, BreakWallOpensBothSides) {
    Maze maze(2, 2, Scripted({}));
    maze.breakWall(maze.GetAt(0, 1), maze.GetAt(0, 0));
    EXPECT_FALSE(maze.GetAt(0, 1).upper);
    EXPECT_FALSE(maze.GetAt(0, 0).lower);
    maze.breakWall(maze.GetAt(0, 0), maze.GetAt(1, 0));
    EXPECT_FALSE(maze.GetAt(0, 0).right);
    EXPECT_FALSE(maze.GetAt(1, 0).left);
    // Diagonal cells share no wall, and a cell is not its own neighbour.
    EXPECT_THROW(maze.breakWall(maze.GetAt(0, 0), maze.GetAt(1, 1)), std::invalid_argument);
    EXPECT_THROW(maze.breakWall(maze.GetAt(0, 0), maze.GetAt(0, 0)), std::invalid_argument);
    EXPECT_THROW(maze.GetAt(0, 2), std::out_of_range);
}

TEST(Maze, BadSizesAreRefused) {
    EXPECT_THROW(Maze(0, 3), std::invalid_argument);
    EXPECT_THROW(Maze(3, -1), std::invalid_argument);
}

TEST(Maze, EveryGeneratedMazeIsPerfectAndConnected) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (const bool depthFirst : {true, false}) {
            Maze maze(4 + static_cast<int32_t>(seed % 5), 3 + static_cast<int32_t>(seed % 7),
                      MakeSeededRandomSource(seed));
            // The fixed 1 and 2 keep the weights from all being zero, whatever the seed.
            const int32_t weights[4] = {static_cast<int32_t>(seed % 3), 1, static_cast<int32_t>(seed % 4), 2};
            if (depthFirst)
                maze.GenerateRandomMazeDeepFirst(weights[0], weights[1], weights[2], weights[3]);
            else
                maze.GenerateRandomMazeBreatheFirst(weights[0], weights[1], weights[2], weights[3]);
            SCOPED_TRACE("seed " + std::to_string(seed) + (depthFirst ? " depth-first" : " breadth-first"));
            EXPECT_EQ(Passages(maze), maze.w * maze.h - 1);  // a spanning tree: no loops, nothing cut off
            auto map = std::make_shared<Grid3di>();
            map->SetBorderCode(7);
            maze.ApplyToMap(*map, 1);
            // For n cells, n centres, 2 * (n - 1) passage cells and 2 gates make 3n. Seed 12 gives
            // a 6 x 8 maze, so 48 + 94 + 2 = 144.
            EXPECT_EQ(Reachable(*map, {1, 1, 0}),
                      3 * maze.w * maze.h);  // centres, two per passage, two gates
            // A maze cell covers 3 x 3 map cells, so its centre is 3 * position + 1.
            const Vec3di from(3 * maze.begin->position.x + 1, 3 * maze.begin->position.y + 1, 0);
            const Vec3di to(3 * maze.end->position.x + 1, 3 * maze.end->position.y + 1, 0);
            EXPECT_EQ(RunSearch(map, from, to, false).state, SearchState::SUCCEEDED);
            EXPECT_EQ(map->GetAt(0, from.y, 0, 7), 1);  // the entrance opens onto the left edge
            EXPECT_EQ(map->GetAt(map->Width() - 1, to.y, 0, 7), 1);
        }
    }
}

}  // namespace
