#include "path/AStarSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Pathwright {

namespace {

bool Inside(const Grid3di& map, const Vec3di& p) {
    return map.HasCells() && p.x >= 0 && p.x < map.Width() && p.y >= 0 && p.y < map.Height() && p.z >= 0 &&
           p.z < map.Depth();
}

// Set once the thread's pool is gone, so that a search destroyed later frees its own scratch.
thread_local bool tWorkPoolClosed = false;

constexpr size_t kPooledWorks = 2;
constexpr size_t kPooledWorkBytes = size_t{8} << 20;  // larger scratch goes back to the allocator

}  // namespace

std::vector<AStarSearch::Work>* AStarSearch::WorkPool() {
    struct Pool {
        std::vector<Work> works;
        ~Pool() { tWorkPoolClosed = true; }
    };
    if (tWorkPoolClosed) return nullptr;
    thread_local Pool pool;
    return &pool.works;
}

AStarSearch::Work AStarSearch::TakeWork() {
    std::vector<Work>* pool = WorkPool();
    if (!pool || pool->empty()) return Work{};
    Work work = std::move(pool->back());
    pool->pop_back();
    return work;
}

void AStarSearch::GiveBackWork(Work&& work) {
    const size_t bytes =
        work.nodes.capacity() * sizeof(Node) + work.open.CapacityBytes() + work.cells.CapacityBytes();
    std::vector<Work>* pool = WorkPool();
    // An empty scratch (a search that never ran) would only push out a used one.
    if (bytes == 0 || !pool || pool->size() >= kPooledWorks || bytes > kPooledWorkBytes) return;
    work.nodeCount = 0;
    work.open.Clear();
    pool->push_back(std::move(work));
}

AStarSearch::AStarSearch(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal,
                         bool AllowDiagonal) {
    SetStartAndGoalStates(std::move(map), start, goal);
    allowDiagonal = AllowDiagonal;
}

AStarSearch::AStarSearch(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal,
                         bool AllowDiagonal, std::vector<Vec3di>* solution)
    : directSolution_(solution) {
    SetStartAndGoalStates(std::move(map), start, goal);
    allowDiagonal = AllowDiagonal;
}

AStarSearch::~AStarSearch() {
    GiveBackWork(std::move(work_));
}

SearchState AStarSearch::FindPath(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& end,
                                  std::vector<Vec3di>& solution, bool allowDiagonals) {
    solution.clear();
    // The cells go straight into `solution`: no chain of positions, each
    // holding the grid, to build and take apart again.
    AStarSearch search(std::move(map), start, end, allowDiagonals, &solution);
    const SearchState state = search.Run();
    if (state != SearchState::SUCCEEDED) solution.clear();
    return state;
}

void AStarSearch::SetStartAndGoalStates(std::shared_ptr<const Grid3di> map, const Vec3di& start,
                                        const Vec3di& goal) {
    if (!map) throw std::invalid_argument("AStarSearch needs a grid");
    Arm(std::move(map), start, goal);
    cancelRequested_ = false;
    cursor_ = -1;
    searchState_ = SearchState::SEARCHING;
    searchSteps_ = 0;
}

void AStarSearch::Arm(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal) {
    map_ = std::move(map);
    goal_ = goal;
    width_ = map_->Width();
    height_ = map_->Height();
    depth_ = map_->Depth();
    startOutside_ = !Inside(*map_, start);

    FreeUnusedNodes();  // a re-armed search starts from nothing, closed list included
    work_ = TakeWork();
    work_.cells.Reset(width_, height_, depth_);
    const float h = Pathwright::ManhattanDistance(start, goal);
    MakeRoom();
    const bool flatStart = work_.cells.Flat() && !startOutside_;
    work_.nodes[0] = Node{
        start.x,
        start.y,
        start.z,
        -1,
        0.0f,
        flatStart ? static_cast<int32_t>(start.x + int64_t{width_} * (start.y + int64_t{height_} * start.z))
                  : -1};
    work_.nodeCount = 1;
    work_.open.Push(h, 0);
    RecordOf(0) = SearchCells::Record{0.0f, 1};
    openCount_ = 1;

    start_ = start;
    chain_.clear();
    if (directSolution_) return;  // FindPath's search walks no chain
    chain_.push_back(SearchNode{nullptr, nullptr, GridPosition(map_, start), 0.0f, h, h});
    chain_.push_back(SearchNode{nullptr, nullptr, GridPosition(map_, goal), 0.0f, 0.0f, 0.0f});
}

SearchState AStarSearch::SearchStep() {
    if (searchState_ == SearchState::SUCCEEDED || searchState_ == SearchState::FAILED) return searchState_;
    if (openCount_ == 0 || cancelRequested_) {
        FreeUnusedNodes();
        return searchState_ = SearchState::FAILED;
    }
    CheckExtents();
    return Step();
}

// One expansion of a running search with a node open.
inline SearchState AStarSearch::Step() {
    ++searchSteps_;
    SearchCells::Record* record = nullptr;
    const int32_t id = PopOpen(record);
    if (Vec3di(work_.nodes[id].x, work_.nodes[id].y, work_.nodes[id].z) == goal_) {
        BuildSolution(id);
        FreeUnusedNodes();
        return searchState_ = SearchState::SUCCEEDED;
    }
    Expand(id);
    *record = SearchCells::Record{work_.nodes[id].g, SearchCells::kClosed};  // tiles never move
    ++closedCount_;
    return searchState_;
}

SearchState AStarSearch::Run() {
    // Nothing else runs until the search ends, so the extents are checked
    // once and no cancel can come in between.
    CheckExtents();
    while (openCount_ != 0)
        if (Step() != SearchState::SEARCHING) return searchState_;
    FreeUnusedNodes();
    return searchState_ = SearchState::FAILED;
}

void AStarSearch::CheckExtents() const {
    if (map_->Width() != width_ || map_->Height() != height_ || map_->Depth() != depth_) {
        throw std::logic_error("the grid of a running AStarSearch was resized");
    }
}

inline SearchCells::Record& AStarSearch::RecordOf(int32_t id) {
    // Only the start can lie outside the grid: every other node was a passable cell.
    if (id == 0 && startOutside_) return outsideStart_;
    const Node& n = work_.nodes[static_cast<size_t>(id)];
    if (n.cell >= 0) return work_.cells.AtIndex(n.cell);
    return work_.cells.At(n.x, n.y, n.z);
}

inline int32_t AStarSearch::PopOpen(SearchCells::Record*& record) {
    // Nodes replaced by a cheaper one for the same cell are skipped here, which
    // is where a list would have removed them.
    for (;;) {
        const int32_t id = work_.open.PopFront();
        record = &RecordOf(id);
        if (record->node == id + 1) {
            --openCount_;
            return id;
        }
    }
}

inline void AStarSearch::Consider(SearchCells::Record& record, int32_t parentId, float g, int64_t x,
                                  int64_t y, int64_t z) {
    if (record.node != SearchCells::kUnseen && record.g <= g) return;  // an open or closed node as cheap
    if (record.node == SearchCells::kClosed) --closedCount_;
    if (record.node <= SearchCells::kUnseen) ++openCount_;
    const int32_t id = work_.nodeCount++;  // MakeRoom made room
    const Vec3di pos(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
    const int32_t cell =
        work_.cells.Flat() ? static_cast<int32_t>(x + int64_t{width_} * (y + int64_t{height_} * z)) : -1;
    work_.nodes[static_cast<size_t>(id)] = Node{pos.x, pos.y, pos.z, parentId, g, cell};
    record = SearchCells::Record{g, id + 1};
    work_.open.Push(g + Pathwright::ManhattanDistance(pos, goal_), id);
}

// An expansion makes at most 10 nodes; growing here keeps every capacity
// test off the per-successor path.
inline void AStarSearch::MakeRoom() {
    constexpr int32_t kMost = 10;
    const int64_t need = int64_t{work_.nodeCount} + kMost;
    if (need > static_cast<int64_t>(work_.nodes.size())) Grow(kMost);
    work_.open.MakeRoom(static_cast<size_t>(need));
}

void AStarSearch::Grow(int32_t most) {
    if (work_.nodeCount > std::numeric_limits<int32_t>::max() - most)
        throw std::length_error("AStarSearch made too many nodes");
    const size_t need = static_cast<size_t>(work_.nodeCount + most);
    work_.nodes.resize(std::max(need, 2 * work_.nodes.size()));
}

void AStarSearch::Expand(int32_t id) {
    MakeRoom();
    const Node n = work_.nodes[id];
    const Node* parent = n.prev >= 0 ? &work_.nodes[n.prev] : nullptr;
    const int64_t px = parent ? parent->x : -1, py = parent ? parent->y : -1, pz = parent ? parent->z : -1;

    const int32_t* cells = map_->Cells().data();
    // Without cells nothing is passable; negative extents must not pass the unsigned test.
    const bool any = map_->HasCells();
    const int64_t w = any ? width_ : 0, h = any ? height_ : 0, d = any ? depth_ : 0;
    const int32_t border = map_->BorderCode();
    const bool outside = id == 0 && startOutside_;
    // Leaving a cell costs its code; codes below zero cost nothing.
    const int32_t code = outside ? border : cells[n.cell >= 0 ? n.cell : n.x + w * (n.y + h * n.z)];
    const float g = n.g + static_cast<float>(code < 0 ? 0 : code);
    if (!outside && work_.cells.Flat() && n.x >= 1 && n.x + 1 < w && n.y >= 1 && n.y + 1 < h) {
        // Every x-y neighbour lies in the grid: no bounds tests, moves as
        // offsets of one cell index. An outside start is nobody's neighbour.
        // An outside start's cell is -1, no neighbour's.
        return ExpandInterior(id, n, g, parent ? parent->cell : -1);
    }
    const auto passable = [=](int64_t x, int64_t y, int64_t z) {
        return static_cast<uint64_t>(x) < static_cast<uint64_t>(w) &&
               static_cast<uint64_t>(y) < static_cast<uint64_t>(h) &&
               static_cast<uint64_t>(z) < static_cast<uint64_t>(d) && cells[x + w * (y + h * z)] != border;
    };
    ForEachSuccessor(
        n.x, n.y, n.z, px, py, pz, allowDiagonal,
        passable, [&](int64_t x, int64_t y, int64_t z) __attribute__((always_inline)) {
            Consider(work_.cells.At(x, y, z), id, g, x, y, z);
        });
}

// The moves of ForEachSuccessor, in its order, from a cell that is not on
// the grid's x-y edge. What Consider does, with the state in locals: the
// stores into records and nodes could otherwise alias this search's members,
// which the compiler would then read again after each successor.
inline void AStarSearch::ExpandInterior(int32_t id, const Node& n, float g, int64_t parentCell) {
    const int64_t w = width_, plane = int64_t{width_} * height_;
    const int64_t cell = n.cell;
    const int32_t* const here = map_->Cells().data() + cell;
    const int32_t border = map_->BorderCode();
    const float gx = static_cast<float>(goal_.x), gy = static_cast<float>(goal_.y),
                gz = static_cast<float>(goal_.z);
    SearchCells& cells = work_.cells;
    OpenQueue& open = work_.open;
    Node* const nodes = work_.nodes.data();  // MakeRoom made room
    int32_t count = work_.nodeCount;
    int64_t opened = 0, reopened = 0;
    const auto free = [here, border](int64_t offset) { return here[offset] != border; };
    const auto move = [&](int64_t offset, int32_t dx, int32_t dy, int32_t dz) __attribute__((always_inline)) {
        if (here[offset] == border || cell + offset == parentCell) return;
        SearchCells::Record& record = cells.AtIndex(cell + offset);
        if (record.node != SearchCells::kUnseen && record.g <= g) return;  // an open or closed node as cheap
        reopened += record.node == SearchCells::kClosed;
        opened += record.node <= SearchCells::kUnseen;
        const int32_t x = n.x + dx, y = n.y + dy, z = n.z + dz;
        nodes[count] = Node{x, y, z, id, g, static_cast<int32_t>(cell + offset)};
        record = SearchCells::Record{g, count + 1};
        // ManhattanDistance's arithmetic, in its order.
        const float h = std::fabs(static_cast<float>(x) - gx) + std::fabs(static_cast<float>(y) - gy) +
                        std::fabs(static_cast<float>(z) - gz);
        open.Push(g + h, count);
        ++count;
    };
    if (allowDiagonal) {
        // A diagonal needs one of its two flanking cells free.
        if (free(-1) || free(w)) move(w - 1, -1, 1, 0);
        if (free(1) || free(w)) move(w + 1, 1, 1, 0);
        if (free(-1) || free(-w)) move(-w - 1, -1, -1, 0);
        if (free(1) || free(-w)) move(1 - w, 1, -1, 0);
    }
    move(-1, -1, 0, 0);
    move(-w, 0, -1, 0);
    move(1, 1, 0, 0);
    move(w, 0, 1, 0);
    if (n.z + 1 < depth_) move(plane, 0, 0, 1);
    if (n.z >= 1) move(-plane, 0, 0, -1);
    work_.nodeCount = count;
    openCount_ += opened;
    closedCount_ -= reopened;
}

void AStarSearch::BuildSolution(int32_t goalId) {
    if (directSolution_) {
        std::vector<Vec3di>& out = *directSolution_;
        for (int32_t i = goalId; i > 0; i = work_.nodes[i].prev)
            out.emplace_back(work_.nodes[i].x, work_.nodes[i].y, work_.nodes[i].z);
        out.push_back(start_);  // the start, which may lie outside the grid
        std::reverse(out.begin(), out.end());
        return;
    }
    if (goalId == 0) return;     // start on the goal: a solution of the start alone, nothing linked
    std::vector<int32_t> inner;  // the nodes between start and end, goal side first
    for (int32_t i = work_.nodes[goalId].prev; i > 0; i = work_.nodes[i].prev) inner.push_back(i);

    std::vector<SearchNode> chain;
    chain.reserve(inner.size() + 2);
    chain.push_back(std::move(chain_.front()));
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
        const Node& n = work_.nodes[*it];
        const Vec3di pos(n.x, n.y, n.z);
        const float h = Pathwright::ManhattanDistance(pos, goal_);
        chain.push_back(SearchNode{nullptr, nullptr, GridPosition(map_, pos), n.g, h, n.g + h});
    }
    chain.push_back(std::move(chain_.back()));
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        chain[i].nextNode = &chain[i + 1];
        chain[i + 1].prevNode = &chain[i];
    }
    chain_ = std::move(chain);
}

void AStarSearch::FreeUnusedNodes() {
    GiveBackWork(std::move(work_));
    work_ = Work{};
    openCount_ = 0;
    closedCount_ = 0;
}

std::optional<GridPosition> AStarSearch::MoveCursor(int32_t to) {
    cursor_ = to;
    return chain_[static_cast<size_t>(to)].position;
}

std::optional<GridPosition> AStarSearch::GetSolutionStart() {
    return MoveCursor(0);
}

std::optional<GridPosition> AStarSearch::GetSolutionNext() {
    if (cursor_ < 0 || !chain_[static_cast<size_t>(cursor_)].nextNode) return std::nullopt;
    return MoveCursor(cursor_ + 1);
}

std::optional<GridPosition> AStarSearch::GetSolutionEnd() {
    return MoveCursor(static_cast<int32_t>(chain_.size()) - 1);
}

std::optional<GridPosition> AStarSearch::GetSolutionPrev() {
    if (cursor_ < 0 || !chain_[static_cast<size_t>(cursor_)].prevNode) return std::nullopt;
    return MoveCursor(cursor_ - 1);
}

}  // namespace Pathwright
