/*
 * Carves a maze by walking from a random cell into intact neighbours, opening the wall between
 * each pair, and returning to stored cells when the walk is stuck. Weights become cumulative
 * thresholds that bias the direction of each step. Once no stored cell is left, one opening is
 * made on the left edge and one on the right. ApplyToMap then turns the wall flags into grid
 * codes, so it is meant to run after generation.
 */
#include "path/Maze.h"

#include <array>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace Pathwright {

namespace {

int32_t CheckedSide(int32_t side) {
    if (side < 1) throw std::invalid_argument("Maze sides must be at least 1, not " + std::to_string(side));
    return side;
}

// Cumulative thresholds p1..p4 from the four weights.
std::array<float, 4> Thresholds(int32_t w1, int32_t w2, int32_t w3, int32_t w4) {
    // Sums are kept in 64 bits because four int32_t weights can overflow 32. Weights 1, 1, 2, 0
    // sum to 4 and give 0.25, 0.5, 1.0, 1.0; a zero weight repeats the threshold before it.
    const std::array<int64_t, 4> weights = {w1, w2, w3, w4};
    const int64_t sum = int64_t{w1} + w2 + w3 + w4;
    std::array<float, 4> p = {0.0f, 0.0f, 0.0f, 0.0f};
    if (sum <= 0) return p;  // no preference: every pick falls through to the uniform choice
    int64_t partial = 0;
    for (size_t i = 0; i < 4; ++i) {
        partial += weights[i];
        p[i] = static_cast<float>(static_cast<double>(partial) / static_cast<double>(sum));
    }
    return p;
}

// 0 left, 1 right, 2 up, 3 down: the side of pos on which a neighbour lies.
size_t SideOf(const Vec3di& pos, const Vec3di& neighbour) {
    if (neighbour.x < pos.x) return 0;
    if (neighbour.x > pos.x) return 1;
    return neighbour.y < pos.y ? 2 : 3;
}

}  // namespace

Maze::Maze(int32_t W, int32_t H) : w(CheckedSide(W)), h(CheckedSide(H)) {
    // Tested in 64 bits before any cell is allocated; the int32_t index x + y * w below depends on
    // it.
    if (int64_t{w} * h > std::numeric_limits<int32_t>::max()) throw std::length_error("Maze is too large");
    arr.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) arr[static_cast<size_t>(x + y * w)].position = Vec3di(x, y, 0);
    }
}

Maze::Maze(int32_t W, int32_t H, RandomSource random) : Maze(W, H) {
    random_ = std::move(random);
}

const RandomSource& Maze::Random() const {
    return random_ ? random_ : SharedRandom::Get();
}

Maze::Cell& Maze::GetAt(int32_t x, int32_t y) {
    // Only the flat index is checked: in a 5 x 5 maze, (7, 0) gives index 7, which is cell (2, 1).
    const int64_t i = x + int64_t{y} * w;
    if (i < 0 || i >= static_cast<int64_t>(arr.size())) {
        throw std::out_of_range("Maze cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside a " + std::to_string(w) + "x" + std::to_string(h) + " maze");
    }
    return arr[static_cast<size_t>(i)];
}

Vec3di Maze::GetRandomPosition() {
    // Two statements fix the order of the draws, x before y, so a given source yields the same
    // position each time it repeats its sequence.
    const int32_t x = DrawRange(Random(), 0, w);
    const int32_t y = DrawRange(Random(), 0, h);
    return Vec3di(x, y, 0);
}

std::vector<Vec3di> Maze::FindIntactNeighbours(const Vec3di& pos) {
    const std::array<Vec3di, 4> around = {Vec3di(pos.x - 1, pos.y, 0), Vec3di(pos.x + 1, pos.y, 0),
                                          Vec3di(pos.x, pos.y - 1, 0), Vec3di(pos.x, pos.y + 1, 0)};
    std::vector<Vec3di> intact;
    for (const Vec3di& p : around) {
        // Each axis is tested before GetAt, because a flat index would wrap: x = -1 in row 1 would
        // reach the last cell of row 0.
        if (p.x >= 0 && p.x < w && p.y >= 0 && p.y < h && GetAt(p).IsIntact()) intact.push_back(p);
    }
    return intact;
}

std::optional<Vec3di> Maze::FindRandomIntactNeighbour(const Vec3di& pos, float p1, float p2, float p3,
                                                      float p4) {
    const std::vector<Vec3di> candidates = FindIntactNeighbours(pos);
    const std::array<float, 4> thresholds = {p1, p2, p3, p4};
    // One draw serves all candidates, and it is made even when there are none. With thresholds
    // 0.25, 0.5, 1.0, 1.0 and r = 0.3, left is passed over and right is taken; if right is not
    // intact, its share goes to up. When no candidate's threshold exceeds r, the choice is uniform
    // among them.
    const float r = DrawUnitCircleRadius(Random());
    for (const Vec3di& c : candidates) {
        if (r < thresholds[SideOf(pos, c)]) return c;
    }
    if (candidates.empty()) return std::nullopt;
    return candidates[static_cast<size_t>(DrawRange(Random(), 0, static_cast<int32_t>(candidates.size())))];
}

void Maze::breakWall(Cell& current, Cell& neighbour) {
    const Vec3di& a = current.position;
    const Vec3di& b = neighbour.position;
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    // Equal truth values mean the same cell or a diagonal one; the remaining tests limit the step
    // to one cell.
    if ((dx != 0) == (dy != 0) || dx < -1 || dx > 1 || dy < -1 || dy > 1) {
        throw std::invalid_argument("breakWall needs two cells side by side");
    }
    // The wall is stored in both cells, so both flags are cleared together; ApplyToMap needs both
    // to draw an unbroken corridor.
    if (a.x == b.x) {
        bool& currentSide = b.y < a.y ? current.upper : current.lower;
        bool& neighbourSide = b.y < a.y ? neighbour.lower : neighbour.upper;
        currentSide = neighbourSide = false;
    } else {
        bool& currentSide = b.x < a.x ? current.left : current.right;
        bool& neighbourSide = b.x < a.x ? neighbour.right : neighbour.left;
        currentSide = neighbourSide = false;
    }
}

void Maze::GenerateRandomMazeDeepFirst(int32_t w1, int32_t w2, int32_t w3, int32_t w4) {
    Generate(true, w1, w2, w3, w4);
}

void Maze::GenerateRandomMazeBreatheFirst(int32_t w1, int32_t w2, int32_t w3, int32_t w4) {
    Generate(false, w1, w2, w3, w4);
}

void Maze::Generate(bool depthFirst, int32_t w1, int32_t w2, int32_t w3, int32_t w4) {
    const std::array<float, 4> p = Thresholds(w1, w2, w3, w4);
    Vec3di current = GetRandomPosition();
    std::deque<Vec3di> store = {current};  // a stack for depth-first, a queue for breadth-first
    for (;;) {
        // Each step enters a cell whose four walls still stand, so on a fresh maze no passage
        // closes a loop. The current cell is stored before it is left and is revisited until it
        // has no intact neighbour. The loop ends when the walk is stuck and the store is empty.
        if (const auto next = FindRandomIntactNeighbour(current, p[0], p[1], p[2], p[3])) {
            store.push_back(current);
            breakWall(GetAt(current), GetAt(*next));
            current = *next;
        } else if (store.empty()) {
            break;
        } else {
            current = depthFirst ? store.back() : store.front();
            depthFirst ? store.pop_back() : store.pop_front();
        }
    }
    makeMazeBeginEnd();
}

// Runs after carving, because a cell with an open outer wall no longer counts as intact and the
// walk would never enter it. In a maze one cell wide, begin and end can be the same cell.
void Maze::makeMazeBeginEnd() {
    begin = &GetAt(0, DrawRange(Random(), 0, h));
    begin->left = false;
    end = &GetAt(w - 1, DrawRange(Random(), 0, h));
    end->right = false;
}

void Maze::ApplyToMap(Grid3di& map, int32_t emptyCode) const {
    // Checked before Resize so that 3 * w and 3 * h cannot overflow and the map is still unchanged
    // when this raises.
    if (int64_t{w} * 3 > std::numeric_limits<int32_t>::max() ||
        int64_t{h} * 3 > std::numeric_limits<int32_t>::max()) {
        throw std::length_error("Maze is too large for a grid");
    }
    map.Resize(3 * w, 3 * h, 1);
    const int32_t wall = map.BorderCode();
    for (const Cell& cell : arr) {
        // Cell (2, 1) has its centre at (7, 4) and fills x 6 to 8 and y 3 to 5. Blocks never
        // overlap, so a wall between two cells is two grid cells thick.
        const int32_t cx = 3 * cell.position.x + 1, cy = 3 * cell.position.y + 1;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) map.SetAt(cx + dx, cy + dy, 0, wall);
        }
        map.SetAt(cx, cy, 0, emptyCode);
        if (!cell.right) map.SetAt(cx + 1, cy, 0, emptyCode);
        if (!cell.left) map.SetAt(cx - 1, cy, 0, emptyCode);
        if (!cell.upper) map.SetAt(cx, cy - 1, 0, emptyCode);
        if (!cell.lower) map.SetAt(cx, cy + 1, 0, emptyCode);
    }
}

}  // namespace Pathwright
