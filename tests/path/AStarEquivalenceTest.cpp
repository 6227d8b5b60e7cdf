// The search must find what the literal list-scanning search finds, step by
// step, on every kind of grid: same states, same list sizes, same path.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "../../bench/astar_baseline.h"
#include "PathTestUtil.h"
#include "path/AStarSearch.h"

namespace {

using namespace Pathwright;

// How the cells that are not walls get their codes; MakeCase draws one of these by number, so its
// range must match this list.
enum class Costs { kOnes, kZeros, kSmall, kLarge };

struct RandomCase {
    std::shared_ptr<Grid3di> grid;
    Vec3di start;
    Vec3di goal;
    bool diagonal;
};

int32_t Pick(std::mt19937& rng, int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
}

// Draws the code of an open cell. A draw equal to the border code is raised by one, or the cell
// would turn into a wall: kZeros with border 0 gives 1, and kSmall with border 5 turns 5 into 6.
int32_t RandomCode(std::mt19937& rng, Costs costs, int32_t border) {
    int32_t code = 0;
    switch (costs) {
        case Costs::kOnes:
            code = 1;
            break;
        case Costs::kZeros:
            code = 0;
            break;
        case Costs::kSmall:
            code = Pick(rng, 0, 9);
            break;
        case Costs::kLarge:
            code = Pick(rng, 1, 2000);
            break;
    }
    return code == border ? code + 1 : code;
}

// Mostly a cell of the grid, sometimes just outside it.
Vec3di RandomCell(std::mt19937& rng, const Grid3di& g) {
    // One cell in ten is drawn with a margin of two, so x may run from -2 to the width plus 1. The
    // layer stays inside the grid.
    const int32_t margin = Pick(rng, 0, 9) == 0 ? 2 : 0;
    return Vec3di(Pick(rng, -margin, g.Width() - 1 + margin), Pick(rng, -margin, g.Height() - 1 + margin),
                  Pick(rng, 0, g.Depth() - 1));
}

// Draws a grid and a query from rng. One grid in four has two or three layers, and up to 45
// percent of the cells are expected to be walls.
RandomCase MakeCase(std::mt19937& rng, int32_t maxSide) {
    const int32_t depth = Pick(rng, 0, 3) == 0 ? Pick(rng, 2, 3) : 1;
    auto grid = std::make_shared<Grid3di>(Pick(rng, 1, maxSide), Pick(rng, 1, maxSide), depth);
    const int32_t border = std::array<int32_t, 3>{0, 99, 5}[static_cast<size_t>(Pick(rng, 0, 2))];
    grid->SetBorderCode(border);
    const auto costs = static_cast<Costs>(Pick(rng, 0, 3));
    const int32_t wallPercent = Pick(rng, 0, 45);
    for (int32_t i = 0; i < static_cast<int32_t>(grid->Cells().size()); ++i) {
        grid->set_Item(i, Pick(rng, 0, 99) < wallPercent ? border : RandomCode(rng, costs, border));
    }
    const Vec3di start = RandomCell(rng, *grid);
    // One case in twenty starts on its goal, which random cells would seldom do on larger grids.
    const Vec3di goal = Pick(rng, 0, 19) == 0 ? start : RandomCell(rng, *grid);
    return RandomCase{grid, start, goal, Pick(rng, 0, 1) == 1};
}

// Maps the baseline's states to those of the tested search so that they can be compared.
SearchState Expected(astar_baseline::State s) {
    switch (s) {
        case astar_baseline::State::SEARCHING:
            return SearchState::SEARCHING;
        case astar_baseline::State::SUCCEEDED:
            return SearchState::SUCCEEDED;
        case astar_baseline::State::FAILED:
            return SearchState::FAILED;
    }
    return SearchState::NOT_INITIALISED;
}

// Counts what the cases exercised, summed over the calls that share it. The reopened and replaced
// counts come from the baseline search.
struct Tally {
    int64_t succeeded = 0;
    int64_t reopenedClosed = 0;
    int64_t replacedOpen = 0;
};

// Steps both searches side by side; false at the first difference.
::testing::AssertionResult SameSearch(const RandomCase& c, Tally& tally) {
    astar_baseline::Search literal(*c.grid, c.start, c.goal, c.diagonal);
    AStarSearch fast(c.grid, c.start, c.goal, c.diagonal);
    // Comparing after each step catches a difference in order even where the final path would
    // agree. Both states are equal at the break, so one check ends both searches.
    for (;;) {
        const SearchState want = Expected(literal.SearchStep());
        const SearchState got = fast.SearchStep();
        if (got != want || fast.GetStepCount() != literal.GetStepCount() ||
            fast.OpenNodeCount() != static_cast<int64_t>(literal.OpenCount()) ||
            fast.ClosedNodeCount() != static_cast<int64_t>(literal.ClosedCount())) {
            return ::testing::AssertionFailure() << "diverged at step " << literal.GetStepCount();
        }
        if (got != SearchState::SEARCHING) break;
    }
    // Added before the return below, so searches that find no path count too.
    tally.reopenedClosed += literal.reopenedClosed;
    tally.replacedOpen += literal.replacedOpen;
    // Agreeing that there is no path is a match as well.
    if (fast.GetState() != SearchState::SUCCEEDED) return ::testing::AssertionSuccess();
    ++tally.succeeded;
    std::vector<Vec3di> path;
    // GetSolutionStart begins the traversal and GetSolutionNext moves it on until it yields null.
    for (auto p = fast.GetSolutionStart(); p; p = fast.GetSolutionNext()) path.push_back(p->pos);
    if (path != literal.Solution()) return ::testing::AssertionFailure() << "different path";
    return ::testing::AssertionSuccess();
}

std::string Describe(const RandomCase& c) {
    const Grid3di& g = *c.grid;
    return std::to_string(g.Width()) + "x" + std::to_string(g.Height()) + "x" + std::to_string(g.Depth()) +
           " from " + ::testing::PrintToString(c.start) + " to " + ::testing::PrintToString(c.goal) +
           (c.diagonal ? " with diagonals" : "");
}

// One generator feeds the whole run, so a failing case is reproduced by running from the seed, not
// by its index alone. The run stops at the first difference. More than a quarter of the searches
// must succeed: over 750 of 3000.
void CheckRandomCases(uint32_t seed, int cases, int32_t maxSide) {
    std::mt19937 rng(seed);
    Tally tally;
    for (int i = 0; i < cases; ++i) {
        const RandomCase c = MakeCase(rng, maxSide);
        ASSERT_TRUE(SameSearch(c, tally)) << "case " << i << ": " << Describe(c);
    }
    // The cases must reach the rare branches, not only the easy ones.
    EXPECT_GT(tally.succeeded, cases / 4);
    EXPECT_GT(tally.reopenedClosed, 0);
    EXPECT_GT(tally.replacedOpen, 0);
}

TEST(AStarEquivalence, SmallRandomGrids) {
    CheckRandomCases(1, 3000, 12);
}

TEST(AStarEquivalence, LargerRandomGrids) {
    CheckRandomCases(2, 300, 40);
}

// Sides differ by three, so the grids are not square: side 1 gives a 1x4 strip from (0, 0) to (0,
// 3). With cells of 1 and border 99 there are no walls, which leaves many equally short paths on
// the larger grids and so tests how ties are broken.
TEST(AStarEquivalence, OpenGridsCornerToCorner) {
    Tally tally;
    for (const int32_t side : {1, 2, 7, 30}) {
        for (const bool diagonal : {false, true}) {
            auto grid = std::make_shared<Grid3di>(side, side + 3, 1);
            for (int32_t i = 0; i < static_cast<int32_t>(grid->Cells().size()); ++i) grid->set_Item(i, 1);
            grid->SetBorderCode(99);
            const RandomCase c{grid, {0, 0, 0}, {side - 1, side + 2, 0}, diagonal};
            EXPECT_TRUE(SameSearch(c, tally)) << Describe(c);
        }
    }
}

}  // namespace
