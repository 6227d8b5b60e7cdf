#include "path/AStarSearch.h"

#include <algorithm>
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
    if (!pool || pool->size() >= kPooledWorks || bytes > kPooledWorkBytes) return;  // freed with work
    work.nodes.clear();
    work.open.Clear();
    pool->push_back(std::move(work));
}

AStarSearch::AStarSearch(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal,
                         bool AllowDiagonal) {
    SetStartAndGoalStates(std::move(map), start, goal);
    allowDiagonal = AllowDiagonal;
}

AStarSearch::~AStarSearch() {
    GiveBackWork(std::move(work_));
}

SearchState AStarSearch::FindPath(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& end,
                                  std::vector<Vec3di>& solution, bool allowDiagonals) {
    solution.clear();
    AStarSearch search(std::move(map), start, end, allowDiagonals);
    // The cells go straight into `solution`: no chain of positions, each
    // holding the grid, to build and take apart again.
    search.directSolution_ = &solution;
    SearchState state = SearchState::SEARCHING;
    while (state == SearchState::SEARCHING) state = search.SearchStep();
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
    work_.nodes.push_back(Node{start.x, start.y, start.z, -1, 0.0f});
    work_.open.Push(h, 0);
    RecordOf(0) = SearchCells::Record{0.0f, 1};
    openCount_ = 1;

    chain_.clear();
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

void AStarSearch::CheckExtents() const {
    if (map_->Width() != width_ || map_->Height() != height_ || map_->Depth() != depth_) {
        throw std::logic_error("the grid of a running AStarSearch was resized");
    }
}

inline SearchCells::Record& AStarSearch::RecordOf(int32_t id) {
    // Only the start can lie outside the grid: every other node was a passable cell.
    if (id == 0 && startOutside_) return outsideStart_;
    const Node& n = work_.nodes[static_cast<size_t>(id)];
    return work_.cells.At(n.x, n.y, n.z);
}

int32_t AStarSearch::PopOpen(SearchCells::Record*& record) {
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

inline void AStarSearch::Consider(int32_t parentId, float g, int64_t x, int64_t y, int64_t z) {
    SearchCells::Record& record = work_.cells.At(x, y, z);
    if (record.node != SearchCells::kUnseen && record.g <= g) return;  // an open or closed node as cheap
    if (record.node == SearchCells::kClosed) --closedCount_;
    if (record.node <= SearchCells::kUnseen) ++openCount_;
    if (work_.nodes.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::length_error("AStarSearch made too many nodes");
    }
    const auto id = static_cast<int32_t>(work_.nodes.size());
    const Vec3di pos(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
    work_.nodes.push_back(Node{pos.x, pos.y, pos.z, parentId, g});
    record = SearchCells::Record{g, id + 1};
    work_.open.Push(g + Pathwright::ManhattanDistance(pos, goal_), id);
}

void AStarSearch::Expand(int32_t id) {
    const Node n = work_.nodes[id];  // a copy: Consider appends to work_.nodes
    const Node* parent = n.prev >= 0 ? &work_.nodes[n.prev] : nullptr;
    const int64_t px = parent ? parent->x : -1, py = parent ? parent->y : -1, pz = parent ? parent->z : -1;

    const int32_t* cells = map_->Cells().data();
    // Without cells nothing is passable; negative extents must not pass the unsigned test.
    const bool any = map_->HasCells();
    const int64_t w = any ? width_ : 0, h = any ? height_ : 0, d = any ? depth_ : 0;
    const int32_t border = map_->BorderCode();
    // Leaving a cell costs its code; codes below zero cost nothing.
    const int32_t code = id == 0 && startOutside_ ? border : cells[n.x + w * (n.y + h * n.z)];
    const float g = n.g + static_cast<float>(code < 0 ? 0 : code);
    const auto passable = [=](int64_t x, int64_t y, int64_t z) {
        return static_cast<uint64_t>(x) < static_cast<uint64_t>(w) &&
               static_cast<uint64_t>(y) < static_cast<uint64_t>(h) &&
               static_cast<uint64_t>(z) < static_cast<uint64_t>(d) && cells[x + w * (y + h * z)] != border;
    };
    ForEachSuccessor(
        n.x, n.y, n.z, px, py, pz, allowDiagonal,
        passable, [&](int64_t x, int64_t y, int64_t z) __attribute__((always_inline)) {
            Consider(id, g, x, y, z);
        });
}

void AStarSearch::BuildSolution(int32_t goalId) {
    if (directSolution_) {
        std::vector<Vec3di>& out = *directSolution_;
        for (int32_t i = goalId; i > 0; i = work_.nodes[i].prev)
            out.emplace_back(work_.nodes[i].x, work_.nodes[i].y, work_.nodes[i].z);
        out.push_back(chain_.front().position.pos);  // the start, which may lie outside the grid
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
