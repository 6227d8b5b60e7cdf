/*
 * Checks the integer grid's rules on small grids whose contents can be worked out by hand. Cells
 * sit in one flat array, x fastest, then y, then z. The tests contrast get_Item and set_Item,
 * which raise on a bad flat index, with GetAt, which tests each axis and answers a fallback. Later
 * tests cover copying, padding, text parsing, the debug dump and random picking, with Rows turning
 * a layer into nested vectors for comparison.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "PathTestUtil.h"
#include "path/Grid3di.h"

namespace {

using namespace Pathwright;
using pathtest::CapturedLog;

// Layer z of a grid as rows of codes.
std::vector<std::vector<int32_t>> Rows(const Grid3di& g, int32_t z = 0) {
    std::vector<std::vector<int32_t>> rows(static_cast<size_t>(g.Height()));
    for (int32_t y = 0; y < g.Height(); ++y) {
        for (int32_t x = 0; x < g.Width(); ++x) rows[static_cast<size_t>(y)].push_back(g.get_Item(x, y, z));
    }
    return rows;
}

// Flat index i holds i + 1, where i = x + w * (y + h * z), so a value tells which cell was read.
// In a 3 x 2 x 2 grid, cell (2, 1, 1) is 2 + 3 * (1 + 2) = 11 and holds 12.
Grid3di Numbered(int32_t w, int32_t h, int32_t d) {
    Grid3di g(w, h, d);
    for (int32_t i = 0; i < w * h * d; ++i) g.set_Item(i, i + 1);
    return g;
}

TEST(Grid3di, NewGridIsEmptyAndRefusesIndexers) {
    Grid3di g;
    EXPECT_EQ(g.Width(), 0);
    EXPECT_EQ(g.Height(), 0);
    EXPECT_EQ(g.Depth(), 0);
    EXPECT_EQ(g.cellSize, 1.0f);
    EXPECT_FALSE(g.HasCells());
    EXPECT_EQ(g.GetAt(Vec3di(0, 0, 0)), 0);
    // With three numbers the last is the fallback, not z, so 7 comes back; the Vec3di form answers
    // the border code, 0 in a new grid.
    EXPECT_EQ(g.GetAt(0, 0, 7), 7);
    EXPECT_THROW(g.get_Item(0, 0, 0), std::out_of_range);
    EXPECT_THROW(g.set_Item(0, 5), std::out_of_range);
    g.SetAt(0, 0, 0, 5);  // ignored without cells
    g.Clear();
    g.PadXY(9);
    EXPECT_EQ(g.Width(), 0);
}

TEST(Grid3di, ResizeKeepsExtentsEvenWithoutCells) {
    Grid3di g(3, 0, 2);
    EXPECT_FALSE(g.HasCells());
    EXPECT_EQ(g.Width(), 3);
    EXPECT_EQ(g.Height(), 0);
    EXPECT_EQ(g.Depth(), 2);
    EXPECT_EQ(g.GetAt(1, 0, 0, 4), 4);
    g.SetBorderCode(6);
    g.Resize(2, 2, 1);
    EXPECT_EQ(g.BorderCode(), 6);
    EXPECT_EQ(Rows(g), (std::vector<std::vector<int32_t>>{{0, 0}, {0, 0}}));
}

TEST(Grid3di, OversizedGridIsRefusedAndLeavesTheGridAsItWas) {
    Grid3di g = Numbered(2, 2, 1);
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and pass for an empty grid. The
    // refusal has to come before extents or cells change.
    EXPECT_THROW(g.Resize(65536, 65536, 1), std::length_error);
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(g.get_Item(3), 4);
}

// Only the sum x + 3y counts here: (3, 0) gives 3, the same cell as (0, 1), and (-1, 1) gives 2.
// The last call gives 2 + 3 * 1431655765 = 4294967297, which cut to 32 bits would be 1, a valid
// cell.
TEST(Grid3di, IndexersCheckOnlyTheFlatIndex) {
    Grid3di g = Numbered(3, 3, 1);
    EXPECT_EQ(g.get_Item(3, 0, 0), g.get_Item(0, 1, 0));  // past its row: the next row
    EXPECT_EQ(g.get_Item(-1, 1, 0), g.get_Item(2, 0, 0));
    EXPECT_THROW(g.get_Item(0, 3, 0), std::out_of_range);
    EXPECT_THROW(g.get_Item(-1, 0, 0), std::out_of_range);
    EXPECT_THROW(g.get_Item(9), std::out_of_range);
    EXPECT_THROW(g.set_Item(0, 0, 1, 1), std::out_of_range);
    g.set_Item(4, 0, 0, 50);
    EXPECT_EQ(g.get_Item(1, 1, 0), 50);
    EXPECT_EQ(g.get_Item(8), 9);
    // Far coordinates must not wrap around into the array.
    EXPECT_THROW(g.get_Item(2, 1431655765, 0), std::out_of_range);
}

TEST(Grid3di, BoundedReadsTestEachAxis) {
    Grid3di g = Numbered(3, 2, 2);
    g.SetBorderCode(-5);
    EXPECT_EQ(g.GetAt(Vec3di(2, 1, 1)), 12);
    EXPECT_EQ(g.GetAt(Vec3di(3, 0, 0)), -5);  // flat index inside, x outside
    EXPECT_EQ(g.GetAt(Vec3di(0, 0, 2)), -5);
    EXPECT_EQ(g.GetAt(3, 0, 0, 77), 77);
    EXPECT_EQ(g.GetAt(1, 1, 1, 77), 11);
    EXPECT_EQ(g.GetAt(1, 1, 77), 5);  // layer 0
    EXPECT_EQ(g.GetAt(0, 2, 77), 77);
}

TEST(Grid3di, SetAtIgnoresWritesPastTheEndAndRefusesNegativeIndices) {
    Grid3di g = Numbered(3, 3, 1);
    g.SetAt(0, 3, 0, 100);  // flat index 9 == cell count
    g.SetAt(5, 5, 100);
    EXPECT_EQ(Rows(g), (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    g.SetAt(4, 0, 0, 40);  // flat index 4 inside: cell (1, 1)
    g.SetAt(2, 2, 90);
    EXPECT_EQ(g.get_Item(1, 1, 0), 40);
    EXPECT_EQ(g.get_Item(2, 2, 0), 90);
    // A negative sum raises instead of being dropped; (0, -1) gives -3.
    EXPECT_THROW(g.SetAt(-1, 0, 0, 1), std::out_of_range);
    EXPECT_THROW(g.SetAt(0, -1, 1), std::out_of_range);
}

TEST(Grid3di, CopyTakesCellsAndBorderButNotCellSize) {
    Grid3di src = Numbered(2, 3, 2);
    src.SetBorderCode(42);
    src.cellSize = 4.0f;
    Grid3di dst(1, 1, 1);
    dst.cellSize = 2.0f;
    dst.CopyFrom(src);
    EXPECT_EQ(dst.cellSize, 2.0f);
    EXPECT_EQ(dst.BorderCode(), 42);
    EXPECT_EQ(Rows(dst, 1), Rows(src, 1));
    const Grid3di copy(src);
    EXPECT_EQ(copy.cellSize, 1.0f);
    EXPECT_EQ(copy.Depth(), 2);
    src.set_Item(0, 99);
    EXPECT_EQ(copy.get_Item(0), 1);  // a new record, not a view
}

TEST(Grid3di, PadXYFramesTheGrid) {
    Grid3di g(2, 1, 1);
    g.SetBorderCode(3);
    g.set_Item(0, 5);
    g.set_Item(1, 6);
    // Width and height grow by 2 and old cell (x, y) moves to (x + 1, y + 1). The frame takes the
    // argument 99, not the border code 3.
    g.PadXY(99);
    EXPECT_EQ(g.Width(), 4);
    EXPECT_EQ(g.Height(), 3);
    EXPECT_EQ(g.Depth(), 1);
    EXPECT_EQ(g.BorderCode(), 3);
    EXPECT_EQ(Rows(g),
              (std::vector<std::vector<int32_t>>{{99, 99, 99, 99}, {99, 5, 6, 99}, {99, 99, 99, 99}}));
}

TEST(Grid3di, PadXYCarriesAndFramesEveryLayer) {
    Grid3di g = Numbered(1, 1, 2);
    g.PadXY(8);
    EXPECT_EQ(Rows(g, 0), (std::vector<std::vector<int32_t>>{{8, 8, 8}, {8, 1, 8}, {8, 8, 8}}));
    EXPECT_EQ(Rows(g, 1), (std::vector<std::vector<int32_t>>{{8, 8, 8}, {8, 2, 8}, {8, 8, 8}}));
}

TEST(Grid3di, ParseLayerFromStringReadsRowsAndKeepsWhatItCannotRead) {
    Grid3di g(3, 2, 2);
    g.Clear();
    for (int32_t i = 0; i < 12; ++i) g.set_Item(i, 7);
    const ValueLookup lookup = {{"#", 99}, {" ", 0}, {"a", 1}, {"木", 5}};
    // Five characters meet six cells. The '?' still uses up cell (2, 0), so the next character
    // goes to (0, 1), and (2, 1) keeps its 7 because the text has ended. The multi-byte character
    // must count as one.
    g.ParseLayerFromString("#a?木 ", lookup, 1);  // '?' unknown, text one short of the layer
    EXPECT_EQ(Rows(g, 1), (std::vector<std::vector<int32_t>>{{99, 1, 7}, {5, 0, 7}}));
    EXPECT_EQ(Rows(g, 0), (std::vector<std::vector<int32_t>>{{7, 7, 7}, {7, 7, 7}}));
    g.ParseLayerFromString("aaaaaaaaaa", lookup, 0);  // longer than the layer: the rest is ignored
    EXPECT_EQ(Rows(g, 0), (std::vector<std::vector<int32_t>>{{1, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(g.get_Item(0, 0, 1), 99);
    EXPECT_THROW(g.ParseLayerFromString("a", lookup, 2), std::out_of_range);
    EXPECT_THROW(g.ParseLayerFromString("a", lookup, -1), std::out_of_range);
    Grid3di none;
    none.ParseLayerFromString("a", lookup, 3);  // no cells: nothing to do, nothing raised
}

TEST(Grid3di, ParseLayerFromStringCountsABrokenByteAsOneCharacter) {
    Grid3di g(3, 1, 1);
    // The literal is split because a hex escape takes every hex digit after it, and 'a' is one.
    // 0xE6 opens a three-byte UTF-8 sequence, but swallowing what follows would lose the last 'a'
    // and leave cell 2 at 0.
    g.ParseLayerFromString(std::string("a\xE6"
                                       "a"),
                           {{"a", 1}, {"\xE6", 2}}, 0);
    EXPECT_EQ(Rows(g), (std::vector<std::vector<int32_t>>{{1, 2, 1}}));
}

TEST(Grid3di, ShowDebugInfoWritesSizeRulersAndRows) {
    Grid3di g(3, 2, 1);
    g.set_Item(0, 0, 0, 1);
    g.set_Item(2, 1, 0, 4);  // no character for 4: a blank
    CapturedLog log;
    g.ShowDebugInfo({{0, "."}, {1, "#"}});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"map: 3x2", " +012+", "0|#..|", "1|.. |", " +012+"}));
}

TEST(Grid3di, ShowDebugInfoRulerRepeatsDigitsAndSkipsEmptyGrids) {
    CapturedLog log;
    Grid3di(12, 1, 1).ShowDebugInfo({});
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[1], " +012345678901+");
    log.lines.clear();
    Grid3di(5, 0, 1).ShowDebugInfo({});
    EXPECT_TRUE(log.lines.empty());
}

TEST(Grid3di, RandomPositionWithCodeDrawsXThenYInLayerZero) {
    Grid3di g(4, 3, 1);
    g.set_Item(3, 1, 0, 6);
    std::vector<std::pair<int32_t, int32_t>> draws;
    // Two answers serve one attempt, x then y: (0, 0) misses and (3, 1) hits, so the search stops
    // after four draws.
    const std::vector<int32_t> answers = {0, 0, 3, 1};
    const RandomSource scripted = [&](int32_t lo, int32_t hi) {
        draws.emplace_back(lo, hi);
        // The draw is recorded first, so its index is size - 1; clearing draws also restarts the
        // script.
        return answers[draws.size() - 1];
    };
    int32_t px = -1, py = -1;
    EXPECT_TRUE(g.RandomPositionWithCode(6, px, py, 5, scripted));
    EXPECT_EQ(px, 3);
    EXPECT_EQ(py, 1);
    EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {0, 3}, {0, 4}, {0, 3}}));

    draws.clear();
    px = py = -1;
    EXPECT_FALSE(g.RandomPositionWithCode(6, px, py, 0, scripted));
    EXPECT_TRUE(draws.empty());
    EXPECT_FALSE(g.RandomPositionWithCode(6, px, py, 1, scripted));  // draws (0, 0): no match
    EXPECT_EQ(px, -1);
    EXPECT_EQ(py, -1);
}

TEST(Grid3di, RandomSourceAnsweringOutsideItsRangeIsAnError) {
    Grid3di g(2, 2, 1);
    int32_t px = 0, py = 0;
    // The range excludes hi, so this source answers x = 2 and y = 2 in a 2 x 2 grid. That must
    // raise, not count as a missed attempt.
    EXPECT_THROW(g.RandomPositionWithCode(0, px, py, 1, [](int32_t, int32_t hi) { return hi; }),
                 std::out_of_range);
}

}  // namespace
