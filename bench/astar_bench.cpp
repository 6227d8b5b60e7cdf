// FindPath against the literal list-scanning search and against a plain
// breadth-first search, on the same grids in the same run. Counters:
//   speedup_vs_list   list-scanning time / FindPath time (target: >= 50 on 256 x 256)
//   cost_vs_bfs       FindPath time / breadth-first time for the same query
//   node_cost_vs_bfs  time per expanded node, FindPath / breadth-first (target: <= 3)
//   astar_nodes_per_s, bfs_nodes_per_s, steps (FindPath's expansions), bfs_nodes

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "astar_baseline.h"
#include "path/AStarSearch.h"
#include "path/GridPosition.h"
#include "path/Maze.h"

namespace {

using namespace Pathwright;

// One query to measure. Its address is part of the key under which BM_FindPath keeps the timings,
// so it must stay in place while the benchmarks run.
struct Scenario {
    std::string name;
    std::shared_ptr<Grid3di> grid;
    Vec3di start;
    Vec3di goal;
};

// A grid one cell deep with the same code everywhere. Passing the same value for code and border
// makes it solid, ready for Carve.
std::shared_ptr<Grid3di> Filled(int32_t w, int32_t h, int32_t code, int32_t border) {
    auto grid = std::make_shared<Grid3di>(w, h, 1);
    grid->SetBorderCode(border);
    for (int32_t i = 0; i < w * h; ++i) grid->set_Item(i, code);
    return grid;
}

// Code 1 differs from the border code 99, so no cell is blocked. For side 64 the corner-to-corner
// path without diagonals takes 63 + 63 = 126 moves.
Scenario OpenGrid(int32_t side) {
    return {"open" + std::to_string(side), Filled(side, side, 1, 99), {0, 0, 0}, {side - 1, side - 1, 0}};
}

// The fixed seed keeps the query the same between runs. Both end cells must be open in the
// finished map, or Compare reports an error instead of timings.
Scenario MazeGrid() {
    Maze maze(50, 50, MakeSeededRandomSource(11));
    maze.GenerateRandomMazeDeepFirst(1, 1, 1, 1);
    auto grid = std::make_shared<Grid3di>();
    maze.ApplyToMap(*grid, 1);  // border code 0: the walls
    return {"maze50", grid, {1, 1, 0}, {148, 148, 0}};
}

// Opens a rectangle with both corners included, given in either order. With y0 equal to y1 it digs
// a corridor one cell wide.
void Carve(Grid3di& g, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
        for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) g.set_Item(x, y, 0, 1);
    }
}

// 8 x 8 rooms of random size in 32 x 32 blocks, each joined to its right and
// lower neighbours by an L-shaped corridor between the room centres.
Scenario RoomsGrid() {
    constexpr int32_t kBlocks = 8, kBlock = 32;
    auto grid = Filled(kBlocks * kBlock, kBlocks * kBlock, 0, 0);
    // The seed fixes the rooms for a given standard library; the distribution's algorithm is left
    // to the implementation, so another library may draw different ones.
    std::mt19937 rng(7);
    const auto pick = [&rng](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    struct Room {
        int32_t x0, y0, x1, y1;
    };
    std::vector<Room> rooms;
    for (int32_t by = 0; by < kBlocks; ++by) {
        for (int32_t bx = 0; bx < kBlocks; ++bx) {
            const int32_t w = pick(8, 24), h = pick(8, 24);
            // Keeps a wall around the room inside its block: a width of 24 allows offsets 1 to 7,
            // so the last column is at most 7 + 23 = 30 of 0 to 31.
            const int32_t x0 = bx * kBlock + pick(1, kBlock - 1 - w),
                          y0 = by * kBlock + pick(1, kBlock - 1 - h);
            rooms.push_back({x0, y0, x0 + w - 1, y0 + h - 1});
            Carve(*grid, x0, y0, x0 + w - 1, y0 + h - 1);
        }
    }
    const auto centre = [](const Room& r) { return Vec3di((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 0); };
    for (int32_t i = 0; i < kBlocks * kBlocks; ++i) {
        const Vec3di a = centre(rooms[static_cast<size_t>(i)]);
        // Rooms are stored row by row, so room 7 ends the first row and has no right neighbour,
        // while rooms 56 to 63 have no lower one.
        if (i % kBlocks + 1 < kBlocks) {
            const Vec3di b = centre(rooms[static_cast<size_t>(i + 1)]);
            // The corridor runs along this room's centre row to the neighbour's centre column,
            // then along that column. Sharing the corner cell keeps the two legs connected.
            Carve(*grid, a.x, a.y, b.x, a.y);
            Carve(*grid, b.x, a.y, b.x, b.y);
        }
        if (i + kBlocks < kBlocks * kBlocks) {
            const Vec3di b = centre(rooms[static_cast<size_t>(i + kBlocks)]);
            Carve(*grid, a.x, a.y, a.x, b.y);
            Carve(*grid, a.x, b.y, b.x, b.y);
        }
    }
    const Room& first = rooms.front();
    const Room& last = rooms.back();
    return {"rooms256", grid, {first.x0, first.y0, 0}, {last.x1, last.y1, 0}};
}

struct BfsResult {
    std::vector<Vec3di> path;
    int64_t expanded = 0;
};

// A plain breadth-first search with the same moves, stopping at the goal.
BfsResult BreadthFirst(const Grid3di& grid, const Vec3di& start, const Vec3di& goal, bool diagonal) {
    const int64_t w = grid.Width(), h = grid.Height(), d = grid.Depth();
    const int32_t* cells = grid.Cells().data();
    const int32_t border = grid.BorderCode();
    const auto index = [&](int64_t x, int64_t y, int64_t z) {
        return static_cast<int32_t>(x + w * (y + h * z));
    };
    const auto passable = [&](int64_t x, int64_t y, int64_t z) {
        // A negative coordinate becomes a huge unsigned value, so one comparison checks both
        // bounds. These checks must come before the cell is read.
        return static_cast<uint64_t>(x) < static_cast<uint64_t>(w) &&
               static_cast<uint64_t>(y) < static_cast<uint64_t>(h) &&
               static_cast<uint64_t>(z) < static_cast<uint64_t>(d) && cells[index(x, y, z)] != border;
    };
    // Doubles as the visited mark: -1 means not reached. The start is its own parent, which marks
    // it as reached. Start and goal must lie inside the grid, as their indices are not checked.
    std::vector<int32_t> parent(grid.Cells().size(), -1);
    std::vector<Vec3di> queue;
    queue.reserve(grid.Cells().size());
    const int32_t startCell = index(start.x, start.y, start.z), goalCell = index(goal.x, goal.y, goal.z);
    parent[static_cast<size_t>(startCell)] = startCell;
    queue.push_back(start);
    BfsResult result;
    for (size_t head = 0; head < queue.size(); ++head) {
        const Vec3di p = queue[head];
        const int32_t cell = index(p.x, p.y, p.z);
        ++result.expanded;
        // Tested when a cell leaves the queue, as the A* does, so both expansion counts include
        // the goal.
        if (cell == goalCell) {
            // Turns an index back into coordinates: with a width of 256, cell 515 is x 3, y 2. The
            // walk runs from goal to start, hence the reversal afterwards.
            for (int32_t c = cell; c != startCell; c = parent[static_cast<size_t>(c)]) {
                result.path.emplace_back(static_cast<int32_t>(c % w), static_cast<int32_t>(c / w % h), 0);
            }
            result.path.push_back(start);
            std::reverse(result.path.begin(), result.path.end());
            break;
        }
        ForEachSuccessor(p.x, p.y, p.z, INT64_MIN, INT64_MIN, INT64_MIN, diagonal, passable,
                         [&](int64_t x, int64_t y, int64_t z) {
                             int32_t& seen = parent[static_cast<size_t>(index(x, y, z))];
                             // The first arrival used the fewest moves, so later ones are dropped
                             // and each cell is queued at most once. Cell codes play no part
                             // beyond blocking.
                             if (seen >= 0) return;
                             seen = cell;
                             queue.emplace_back(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                static_cast<int32_t>(z));
                         });
    }
    return result;
}

// Seconds per call of f: the best of several batches of at least minSeconds / 5 each.
template <class F>
double SecondsPerRun(F&& f, double minSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto once = [&f] {
        const auto t0 = Clock::now();
        f();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    const double first = once();
    // One call that already fills the time budget is the measurement, so a slow search is not
    // repeated.
    if (first >= minSeconds) return first;
    // With minSeconds 0.3 and a first call of 2 ms, a batch is 0.06 / 0.002 = 30 calls. The lower
    // limits avoid a division by zero and an empty batch.
    const int64_t perBatch =
        std::max<int64_t>(1, static_cast<int64_t>(minSeconds / 5 / std::max(first, 1e-9)));
    double best = first;
    for (int batch = 0; batch < 5; ++batch) {
        const auto t0 = Clock::now();
        for (int64_t i = 0; i < perBatch; ++i) f();
        best = std::min(
            best, std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(perBatch));
    }
    return best;
}

// The side-by-side timings of one query. Measured once per query: Google
// Benchmark calls BM_FindPath several times while it sizes the loop, and the
// list scan alone takes seconds on the big grids.
struct Comparison {
    // When set, the timings are incomplete and must not be used: some may still be 0 and end up as
    // divisors.
    std::string error;
    double listSeconds = 0, bfsSeconds = 0, fastSeconds = 0, steps = 0, bfsNodes = 0;
};

// Checks before it compares: the stepped search and the list scan must both succeed with the same
// path and step count, or the speedup would relate different work. The stepped search also
// supplies the step count.
Comparison Compare(const Scenario& s, bool diagonal) {
    Comparison c;
    AStarSearch check(s.grid, s.start, s.goal, diagonal);
    while (check.SearchStep() == SearchState::SEARCHING) {
    }
    std::vector<Vec3di> path;
    for (auto p = check.GetSolutionStart(); p; p = check.GetSolutionNext()) path.push_back(p->pos);
    astar_baseline::Result literal;
    c.listSeconds =
        SecondsPerRun([&] { literal = astar_baseline::FindPath(*s.grid, s.start, s.goal, diagonal); }, 0.5);
    if (check.GetState() != SearchState::SUCCEEDED || literal.state != astar_baseline::State::SUCCEEDED ||
        literal.path != path || literal.steps != check.GetStepCount()) {
        c.error = "FindPath and the list-scanning search disagree";
        return c;
    }
    BfsResult bfs;
    c.bfsSeconds = SecondsPerRun([&] { bfs = BreadthFirst(*s.grid, s.start, s.goal, diagonal); }, 0.3);
    if (bfs.path.empty()) {
        c.error = "breadth-first search found no path";
        return c;
    }
    std::vector<Vec3di> solution;
    c.fastSeconds =
        SecondsPerRun([&] { AStarSearch::FindPath(s.grid, s.start, s.goal, solution, diagonal); }, 0.3);
    c.steps = check.GetStepCount();
    c.bfsNodes = static_cast<double>(bfs.expanded);
    return c;
}

void BM_FindPath(benchmark::State& state, const Scenario* s, bool diagonal) {
    // Outlives the repeated calls for one benchmark. The two move sets of a scenario are timed
    // separately, hence the flag in the key.
    static std::map<std::pair<const Scenario*, bool>, Comparison> measured;
    auto found = measured.find({s, diagonal});
    if (found == measured.end())
        found = measured.emplace(std::pair{s, diagonal}, Compare(*s, diagonal)).first;
    const Comparison& c = found->second;
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    std::vector<Vec3di> solution;
    for (auto _ : state) {
        // This loop gives the benchmark's own reported time; the counters below come from the
        // stored comparison.
        AStarSearch::FindPath(s->grid, s->start, s->goal, solution, diagonal);
        benchmark::DoNotOptimize(solution.data());
    }
    state.counters["steps"] = c.steps;
    state.counters["bfs_nodes"] = c.bfsNodes;
    state.counters["speedup_vs_list"] = c.listSeconds / c.fastSeconds;
    state.counters["cost_vs_bfs"] = c.fastSeconds / c.bfsSeconds;
    // Compares time per expansion, not per query: 2 ms over 1,000 steps against 1 ms over 500
    // nodes gives 1, though the whole query costs twice as much.
    state.counters["node_cost_vs_bfs"] = (c.fastSeconds / c.steps) / (c.bfsSeconds / c.bfsNodes);
    state.counters["astar_nodes_per_s"] = c.steps / c.fastSeconds;
    state.counters["bfs_nodes_per_s"] = c.bfsNodes / c.bfsSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    // The registered benchmarks keep pointers into this vector and run only later, so it must not
    // change after the loop.
    static const std::vector<Scenario> scenarios = {OpenGrid(64), OpenGrid(256), MazeGrid(), RoomsGrid()};
    for (const Scenario& s : scenarios) {
        for (const bool diagonal : {false, true}) {
            const std::string name = "FindPath/" + s.name + (diagonal ? "/8-connected" : "/4-connected");
            benchmark::RegisterBenchmark(name.c_str(), BM_FindPath, &s, diagonal)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
