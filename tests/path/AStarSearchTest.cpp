/*
 * Checks the grid search step by step: its states, costs, step counts, exact paths and the
 * successor cells that feed it. A search is armed with a grid, a start and a goal, then advanced
 * by SearchStep until it succeeds or fails, after which its solution can be walked from either
 * end. RunSearch and FindPath do the whole run in one call and serve as the reference for searches
 * stepped by hand. Grids are shared and read while the search runs, so some tests change them
 * between steps. Exact paths and counts depend on the order of successors and on how ties are
 * broken, so a change to either shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "PathTestUtil.h"
#include "path/AStarSearch.h"
#include "path/GridPosition.h"

namespace {

using namespace Pathwright;
using pathtest::CapturedLog;
using pathtest::GridFromRows;
using pathtest::RunSearch;
using Path = std::vector<Vec3di>;

std::shared_ptr<Grid3di> Filled(int32_t w, int32_t h, int32_t d, int32_t code, int32_t border) {
    auto g = std::make_shared<Grid3di>(w, h, d);
    g->SetBorderCode(border);
    // The flat index runs through the layers one after another, so one loop fills the whole grid.
    for (int32_t i = 0; i < w * h * d; ++i) g->set_Item(i, code);
    return g;
}

// Shorthand for one layer. With four numbers the third is the code and not the depth: Filled(17,
// 40, 1, 99) is 17 by 40 cells of code 1.
std::shared_ptr<Grid3di> Filled(int32_t w, int32_t h, int32_t code, int32_t border) {
    return Filled(w, h, 1, code, border);
}

SearchState StepToEnd(AStarSearch& search) {
    SearchState state = search.GetState();
    // The bound keeps a search that never ends from hanging the run: it comes back as SEARCHING
    // and fails the caller's check. A search that has already ended is not stepped at all.
    for (int i = 0; i < 100000 && state == SearchState::SEARCHING; ++i) state = search.SearchStep();
    return state;
}

TEST(AStarSearch, FourByThreeGridPathsWithAndWithoutDiagonals) {
    const auto grid = Filled(4, 3, 1, 1, 99);
    const auto straight = RunSearch(grid, {0, 0, 0}, {3, 2, 0}, false);
    EXPECT_EQ(straight.state, SearchState::SUCCEEDED);
    // In an open grid with equal costs each of the 4 * 3 cells has the same estimated total of 5,
    // so the goal is reached only after the whole grid has been expanded.
    EXPECT_EQ(straight.steps, 12);
    EXPECT_EQ(straight.path, (Path{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}}));
    const auto diagonal = RunSearch(grid, {0, 0, 0}, {3, 2, 0}, true);
    EXPECT_EQ(diagonal.state, SearchState::SUCCEEDED);
    // One step for each cell on the path, the goal included: the diagonals lower the estimate so
    // fast that no other cell is tried first.
    EXPECT_EQ(diagonal.steps, 4);
    EXPECT_EQ(diagonal.path, (Path{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 2, 0}}));
}

TEST(AStarSearch, SolutionChainCarriesCostsAndWalksBothWays) {
    AStarSearch search(Filled(4, 3, 1, 1, 99), {0, 0, 0}, {3, 2, 0}, true);
    // The estimate is the Manhattan distance, 3 + 2, even when diagonal moves are allowed.
    EXPECT_EQ(search.StartNode().h, 5.0f);
    ASSERT_EQ(StepToEnd(search), SearchState::SUCCEEDED);
    const SearchNode* second = search.StartNode().nextNode;
    ASSERT_NE(second, nullptr);
    // The second cell is (1,1). Leaving the start costs its code, 1, for a diagonal just as for a
    // straight move; the estimate left is 2 + 1 = 3, which makes f = 4.
    EXPECT_EQ(second->g, 1.0f);
    EXPECT_EQ(second->h, 3.0f);
    EXPECT_EQ(second->f, 4.0f);
    // The goal node keeps zeros although three moves lead to it, so the cost of the path can't be
    // read from it.
    EXPECT_EQ(search.EndNode().g, 0.0f);
    EXPECT_EQ(search.EndNode().f, 0.0f);
    Path back;
    // GetSolutionEnd puts the cursor on the last node, and each GetSolutionPrev moves it one back
    // until it yields null.
    for (auto p = search.GetSolutionEnd(); p; p = search.GetSolutionPrev()) back.push_back(p->pos);
    EXPECT_EQ(back, (Path{{3, 2, 0}, {2, 2, 0}, {1, 1, 0}, {0, 0, 0}}));
    // The solution must survive Cleanup, since callers may still walk it afterwards.
    search.Cleanup();
    Path again;
    for (auto p = search.GetSolutionStart(); p; p = search.GetSolutionNext()) again.push_back(p->pos);
    EXPECT_EQ(again.size(), 4u);
}

TEST(AStarSearch, StartOnTheGoalSucceedsInOneStep) {
    for (const Vec3di cell : {Vec3di(2, 1, 0), Vec3di(-7, 40, 3)}) {  // inside, and outside the grid
        AStarSearch search(Filled(4, 3, 1, 1, 99), cell, cell, false);
        // Success here doesn't depend on the cell being in the grid: (-7,40,3) lies far outside
        // and still matches itself.
        EXPECT_EQ(search.SearchStep(), SearchState::SUCCEEDED);
        EXPECT_EQ(search.GetStepCount(), 1);
        EXPECT_EQ(search.GetSolutionStart()->pos, cell);
        EXPECT_FALSE(search.GetSolutionNext());
        // Asking for the end sets the cursor anew, so the Next that ran off the chain has no
        // effect on this walk.
        EXPECT_EQ(search.GetSolutionEnd()->pos, cell);
        EXPECT_FALSE(search.GetSolutionPrev());
    }
}

TEST(AStarSearch, EndStatesAreFinal) {
    AStarSearch found(Filled(4, 3, 1, 1, 99), {0, 0, 0}, {3, 2, 0}, false);
    ASSERT_EQ(StepToEnd(found), SearchState::SUCCEEDED);
    // A step after the end repeats the result and is not counted, so callers may go on stepping
    // without harm.
    EXPECT_EQ(found.SearchStep(), SearchState::SUCCEEDED);
    EXPECT_EQ(found.GetStepCount(), 12);
    EXPECT_EQ(found.OpenNodeCount(), 0);
    EXPECT_EQ(found.ClosedNodeCount(), 0);

    // One row leaves no way round the wall, even with diagonals allowed.
    AStarSearch lost(GridFromRows({"1#1"}), {0, 0, 0}, {2, 0, 0}, true);
    ASSERT_EQ(StepToEnd(lost), SearchState::FAILED);
    const int32_t steps = lost.GetStepCount();
    EXPECT_EQ(lost.SearchStep(), SearchState::FAILED);
    EXPECT_EQ(lost.GetStepCount(), steps);
}

TEST(AStarSearch, CancelFailsTheNextStepAndEmptiesBothLists) {
    AStarSearch search(Filled(8, 8, 1, 1, 99), {0, 0, 0}, {7, 7, 0}, false);
    for (int i = 0; i < 5; ++i) search.SearchStep();
    EXPECT_GT(search.OpenNodeCount(), 0);
    EXPECT_GT(search.ClosedNodeCount(), 0);
    search.CancelSearch();
    EXPECT_EQ(search.SearchStep(), SearchState::FAILED);
    // The step that notices the cancel is not counted, so the five real steps remain.
    EXPECT_EQ(search.GetStepCount(), 5);
    EXPECT_EQ(search.OpenNodeCount(), 0);
    EXPECT_EQ(search.ClosedNodeCount(), 0);
    // Either there is no solution end at all, or nothing comes before it: a cancelled search must
    // not offer a path.
    EXPECT_FALSE(search.GetSolutionEnd() && search.GetSolutionPrev());
}

TEST(AStarSearch, UnreachableGoalFailsAfterEveryReachableCell) {
    const auto grid = GridFromRows({
        "11#1",
        "11#1",
        "####",
    });
    for (const Vec3di goal : {Vec3di(3, 0, 0), Vec3di(2, 0, 0), Vec3di(9, 9, 0)}) {  // cut off, wall, outside
        const auto run = RunSearch(grid, {0, 0, 0}, goal, true);
        // Failure is known only once no open cell is left, so the kind of unreachable goal makes
        // no difference to the number of steps.
        EXPECT_EQ(run.state, SearchState::FAILED);
        EXPECT_EQ(run.steps, 4);  // the four cells of the left room
        EXPECT_TRUE(run.path.empty());
    }
}

TEST(AStarSearch, DiagonalIsRefusedOnlyWhenBothFlanksAreBlocked) {
    struct Case {
        std::vector<std::string> rows;
        bool accepted;
    };
    const Case cases[] = {
        {{"111", "11#", "1#1"}, false},  // (2,1) and (1,2) blocked
        {{"111", "11#", "111"}, true},   // only (2,1) blocked
        {{"111", "111", "1#1"}, true},   // only (1,2) blocked
    };
    for (const Case& c : cases) {
        const GridPosition from(GridFromRows(c.rows), 1, 1, 0);
        const auto next = from.FindSuccessors(nullptr, true);
        const bool found = std::any_of(next.begin(), next.end(),
                                       [](const GridPosition& p) { return p.pos == Vec3di(2, 2, 0); });
        // The flanks of the move from (1,1) to (2,2) are (2,1) and (1,2); one open flank is enough
        // to let it through.
        EXPECT_EQ(found, c.accepted) << c.rows[1] << "/" << c.rows[2];
        const auto run = RunSearch(GridFromRows(c.rows), {1, 1, 0}, {2, 2, 0}, true);
        // In the refused case (2,2) sits in the corner behind its two blocked flanks with no other
        // way in, so the search finds nothing. Otherwise the path is just the two cells.
        EXPECT_EQ(run.path.size(), c.accepted ? 2u : 0u);
    }
}

TEST(AStarSearch, SuccessorOrderSkipsTheParentAndStaysInItsLayer) {
    const GridPosition centre(Filled(3, 3, 3, 1, 99), 1, 1, 1);
    Path order;
    for (const auto& p : centre.FindSuccessors(nullptr, true)) order.push_back(p.pos);
    // Diagonals come first, then the four sides, then the layer above and the one below. The order
    // matters because it can decide which of several equally cheap paths is found.
    EXPECT_EQ(order, (Path{{0, 2, 1},
                           {2, 2, 1},
                           {0, 0, 1},
                           {2, 0, 1},
                           {0, 1, 1},
                           {1, 0, 1},
                           {2, 1, 1},
                           {1, 2, 1},
                           {1, 1, 2},
                           {1, 1, 0}}));
    const GridPosition parent(centre.grid, 1, 0, 1);
    // Four sides and two layers make six neighbours; the parent at (1,0,1) is left out, which
    // leaves five.
    EXPECT_EQ(centre.FindSuccessors(&parent, false).size(), 5u);
    const GridPosition flat(Filled(3, 3, 1, 1, 99), 1, 1, 0);
    EXPECT_EQ(flat.FindSuccessors(nullptr, false).size(), 4u);  // no cells above or below
}

TEST(AStarSearch, ClimbsBetweenLayers) {
    auto grid = Filled(3, 1, 2, 1, 99);
    grid->set_Item(1, 0, 0, 99);  // the way across layer 0 is blocked
    const auto run = RunSearch(grid, {0, 0, 0}, {2, 0, 0}, true);
    // A change of layer is a move of its own, straight up or down. Slanting from (0,0,0) to
    // (1,0,1) would have given three cells instead of five, although diagonals are allowed here.
    EXPECT_EQ(run.path, (Path{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}}));
}

TEST(AStarSearch, LeavingACellCostsItsCode) {
    // A start on a wall cell is expanded all the same; its first move costs the wall code.
    const auto grid = GridFromRows({"#1", "11"});
    AStarSearch search(grid, {0, 0, 0}, {1, 1, 0}, false);
    ASSERT_EQ(StepToEnd(search), SearchState::SUCCEEDED);
    // The cost of a move comes from the cell being left, here the wall with code 99, not from the
    // cell entered.
    EXPECT_EQ(search.StartNode().nextNode->g, 99.0f);
    // A cheap detour beats a dear short cut.
    const auto run = RunSearch(GridFromRows({"191", "111"}), {0, 0, 0}, {2, 0, 0}, false);
    // Straight across costs 1 + 9 = 10, as the 9 is paid on leaving the middle cell. The way round
    // takes four moves at 1 each.
    EXPECT_EQ(run.path, (Path{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}}));
}

TEST(AStarSearch, NegativeCodesCostNothingSoEverySearchEnds) {
    // A ring of negative cells (5 -> -3, 6 -> -1) would let g fall forever; it must behave like zeros.
    const std::vector<std::string> rows = {"111111", "155651", "156651", "155551", "111111"};
    // Both grids start from the same rows, so after the loop they differ only in the cells that
    // held 5 or 6.
    auto negative = GridFromRows(rows);
    auto zero = GridFromRows(rows);
    for (int32_t i = 0; i < 30; ++i) {
        // The code is read before the cell is overwritten, so each cell is judged by its original
        // digit.
        const int32_t code = negative->get_Item(i);
        if (code >= 5) {
            negative->set_Item(i, code == 5 ? -3 : -1);
            zero->set_Item(i, 0);
        }
    }
    for (const bool diagonal : {false, true}) {
        AStarSearch search(negative, {0, 0, 0}, {5, 4, 0}, diagonal);
        ASSERT_EQ(StepToEnd(search), SearchState::SUCCEEDED);
        Path path;
        for (auto p = search.GetSolutionStart(); p; p = search.GetSolutionNext()) path.push_back(p->pos);
        const auto expected = RunSearch(zero, {0, 0, 0}, {5, 4, 0}, diagonal);
        // Equal step counts show that the two searches ran alike and didn't merely end on the same
        // path.
        EXPECT_EQ(search.GetStepCount(), expected.steps);
        EXPECT_EQ(path, expected.path);
    }
}

TEST(AStarSearch, ReArmingStartsAFreshSearch) {
    const auto grid = Filled(6, 6, 1, 1, 99);
    AStarSearch search(grid, {0, 0, 0}, {5, 5, 0}, false);
    for (int i = 0; i < 10; ++i) search.SearchStep();
    search.CancelSearch();
    // Arming again has to drop the pending cancel as well as the count and the lists; otherwise
    // the next step would fail at once.
    search.SetStartAndGoalStates(grid, {5, 0, 0}, {0, 5, 0});
    EXPECT_EQ(search.GetStepCount(), 0);
    EXPECT_EQ(search.ClosedNodeCount(), 0);  // nothing carried over from the first search
    ASSERT_EQ(StepToEnd(search), SearchState::SUCCEEDED);
    const auto fresh = RunSearch(grid, {5, 0, 0}, {0, 5, 0}, false);
    // Cells left marked from the ten earlier steps would change this count, even where the path
    // came out right.
    EXPECT_EQ(search.GetStepCount(), fresh.steps);
    EXPECT_EQ(search.GetSolutionStart()->pos, Vec3di(5, 0, 0));
}

TEST(AStarSearch, InterleavedSearchesKeepTheirOwnState) {
    const auto grid = GridFromRows({"1111111", "1#####1", "1111111", "1#1#1#1", "1111111"});
    AStarSearch a(grid, {0, 0, 0}, {6, 4, 0}, true);
    AStarSearch b(grid, {6, 0, 0}, {0, 4, 0}, false);
    auto finished = std::make_unique<AStarSearch>(grid, Vec3di(0, 4, 0), Vec3di(0, 4, 0), false);
    finished->SearchStep();
    finished.reset();  // hands its scratch back while a and b still run
    // Alternates the two searches until one of them ends. If a ends first, b is not stepped in
    // that round; the calls below finish whichever is left.
    while (a.SearchStep() == SearchState::SEARCHING && b.SearchStep() == SearchState::SEARCHING) {
    }
    StepToEnd(a);
    StepToEnd(b);
    const auto lone = RunSearch(grid, {6, 0, 0}, {0, 4, 0}, false);
    // Running alone must give the same count. State shared between a and b would make them skip or
    // repeat cells.
    EXPECT_EQ(b.GetStepCount(), lone.steps);
    EXPECT_EQ(a.GetStepCount(), RunSearch(grid, {0, 0, 0}, {6, 4, 0}, true).steps);
    EXPECT_EQ(b.GetSolutionEnd()->pos, Vec3di(0, 4, 0));
}

TEST(AStarSearch, ThinAndTallGridsSearchEndToEnd) {
    // One cell wide or high: the per-cell state must still map every cell on its own.
    for (const auto& [w, h] : {std::pair{1, 700}, std::pair{700, 1}, std::pair{3, 300}, std::pair{17, 40}}) {
        auto grid = Filled(w, h, 1, 99);
        const auto run = RunSearch(grid, {0, 0, 0}, {w - 1, h - 1, 0}, false);
        EXPECT_EQ(run.state, SearchState::SUCCEEDED);
        // Without diagonals a shortest path between opposite corners has w + h - 1 cells, so 3 by
        // 300 gives 302.
        EXPECT_EQ(run.path.size(), static_cast<size_t>(w + h - 1));
        EXPECT_EQ(run.steps, w * h);  // every cell lies on some shortest path: all are expanded
    }
}

TEST(AStarSearch, ReadsCodesLiveButRefusesAResizedGrid) {
    auto grid = Filled(5, 1, 1, 1, 99);
    AStarSearch search(grid, {0, 0, 0}, {4, 0, 0}, false);
    search.SearchStep();
    grid->set_Item(2, 99);  // walls may move between steps
    // The grid is a corridor one cell high, so a wall at x = 2 cuts the only way from 0 to 4.
    EXPECT_EQ(StepToEnd(search), SearchState::FAILED);

    AStarSearch resized(grid, {0, 0, 0}, {1, 0, 0}, false);
    grid->Resize(2, 2, 1);
    // The search was armed for five cells in a row; with other dimensions its cell numbers would
    // mean other places, so it refuses to go on.
    EXPECT_THROW(resized.SearchStep(), std::logic_error);
}

TEST(AStarSearch, FindPathFillsOrEmptiesTheSolution) {
    const auto grid = Filled(4, 3, 1, 1, 99);
    // A stale cell is put in first to show that FindPath replaces the contents and doesn't append
    // to them.
    std::vector<Vec3di> solution = {{9, 9, 9}};
    EXPECT_EQ(AStarSearch::FindPath(grid, {0, 0, 0}, {3, 2, 0}, solution, true), SearchState::SUCCEEDED);
    EXPECT_EQ(solution, (Path{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 2, 0}}));
    // x = 4 is just past the last column of a grid 4 wide. The path from the call before must not
    // remain after the failure.
    EXPECT_EQ(AStarSearch::FindPath(grid, {0, 0, 0}, {4, 2, 0}, solution, true), SearchState::FAILED);
    EXPECT_TRUE(solution.empty());
    EXPECT_THROW(AStarSearch::FindPath(nullptr, {0, 0, 0}, {1, 0, 0}, solution, false),
                 std::invalid_argument);
}

TEST(GridPosition, DistancesCostAndNodeInfo) {
    const auto grid = Filled(2, 2, 1, 3, 99);
    // The two positions differ by 3, 4 and 4 in x, y and z, which tells the distance measures
    // apart.
    const GridPosition a(grid, 1, 1, 0), b(grid, -2, 5, 4);
    EXPECT_EQ(a.ManhattanDistance(b), 11.0f);
    EXPECT_EQ(a.EstimatedDistanceToNode(b), 11.0f);
    EXPECT_EQ(a.ChebyshevDistance(b), 4.0f);
    // Only x and y count here: the root of 9 + 16 is 5. With z it would be the root of 41.
    EXPECT_EQ(a.clidianDistance(b), 5.0f);
    EXPECT_EQ(a.GetCost(), 3.0f);
    // (-2,5,4) is outside the grid, so its cost is the border code.
    EXPECT_EQ(b.GetCost(), 99.0f);
    EXPECT_TRUE(a.Compare(GridPosition(grid, Vec3di(1, 1, 0))));
    EXPECT_EQ(GridPosition(grid).Position(), Vec3di(0, 0, 0));
    EXPECT_THROW(GridPosition(nullptr), std::invalid_argument);
    CapturedLog log;
    b.PrintNodeInfo();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Node position : (-2,5,4)"}));
}

}  // namespace
