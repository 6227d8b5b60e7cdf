#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "path/Grid3di.h"
#include "path/GridPosition.h"
#include "path/OpenQueue.h"
#include "path/SearchCells.h"
#include "path/Vec3.h"

namespace Pathwright {

// Step-wise A* over a Grid3di, one expansion per SearchStep.
//
// A cell is passable when its code differs from the border code; leaving a
// cell costs its code (codes below zero cost 0, so that every search ends);
// the estimate is the Manhattan distance, diagonals allowed or not. The open
// list is ordered by f with first-come order among equal f, and a successor is
// dropped when the open or closed node of its cell is at least as cheap. The
// open list is an OpenQueue and the lookups by position go through
// SearchCells, so a search finds the same path in the same number of steps as
// scanning the two lists would, in time near linear in the cells it visits.
//
// The grid's codes are read at every step; its extents must not change while
// a search runs (SearchStep raises std::logic_error if they do).
class AStarSearch {
  public:
    enum class SearchState : int32_t { NOT_INITIALISED = 0, SEARCHING = 1, SUCCEEDED = 2, FAILED = 3 };

    // A node of the solution chain (and the start and end nodes before one is found).
    struct SearchNode {
        const SearchNode* prevNode = nullptr;
        const SearchNode* nextNode = nullptr;
        GridPosition position;
        float g = 0.0f;
        float h = 0.0f;
        float f = 0.0f;
    };

    bool allowDiagonal = false;  // read at each expansion

    // Raises std::invalid_argument for a null map.
    AStarSearch(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal,
                bool AllowDiagonal);
    AStarSearch(const AStarSearch&) = delete;  // the solution chain links its own nodes
    AStarSearch& operator=(const AStarSearch&) = delete;
    ~AStarSearch();

    // Runs a whole search as an agent does: empties solution, then fills it
    // with every cell from start to end when one is found. Returns SUCCEEDED
    // or FAILED.
    static SearchState FindPath(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& end,
                                std::vector<Vec3di>& solution, bool allowDiagonals);

    // Re-arms the search for new cells (the cancel flag and both lists are cleared).
    void SetStartAndGoalStates(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal);
    SearchState SearchStep();
    void CancelSearch() { cancelRequested_ = true; }
    // Kept for callers that mark the end of their use; the search's scratch is
    // already released when it ends.
    void Cleanup() {}

    // The solution cursor: none (std::nullopt) where the chain ends.
    std::optional<GridPosition> GetSolutionStart();
    std::optional<GridPosition> GetSolutionNext();
    std::optional<GridPosition> GetSolutionEnd();
    std::optional<GridPosition> GetSolutionPrev();

    int32_t GetStepCount() const { return searchSteps_; }
    SearchState GetState() const { return searchState_; }
    const SearchNode& StartNode() const { return chain_.front(); }
    const SearchNode& EndNode() const { return chain_.back(); }
    // The sizes the open and closed lists would have.
    int64_t OpenNodeCount() const { return openCount_; }
    int64_t ClosedNodeCount() const { return closedCount_; }

  private:
    // A node made by an expansion (or the start node, id 0).
    struct Node {
        int32_t x, y, z;
        int32_t prev;  // id of the node it was reached from, -1 for the start
        float g;
        int32_t cell;  // x + width * (y + height * z) on a flat grid (SearchCells::Flat()), else -1
    };

    // The scratch of a running search. Finished searches hand it to a small
    // per-thread pool, so that a game's stream of searches neither allocates
    // nor faults in fresh memory for each one.
    struct Work {
        std::vector<Node> nodes;  // storage: the first nodeCount are the search's
        int32_t nodeCount = 0;
        OpenQueue open;
        SearchCells cells;
    };
    static std::vector<Work>* WorkPool();  // null once the thread's pool is gone
    static Work TakeWork();
    static void GiveBackWork(Work&& work);

    // FindPath's search: the solution goes to `solution`, no chain is built.
    AStarSearch(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal,
                bool AllowDiagonal, std::vector<Vec3di>* solution);
    void Arm(std::shared_ptr<const Grid3di> map, const Vec3di& start, const Vec3di& goal);
    void CheckExtents() const;
    [[gnu::always_inline]] inline SearchCells::Record& RecordOf(int32_t id);
    [[gnu::always_inline]] inline int32_t PopOpen(SearchCells::Record*& record);
    [[gnu::always_inline]] inline SearchState Step();
    SearchState Run();  // steps until the search ends
    void Expand(int32_t id);
    [[gnu::always_inline]] inline void ExpandInterior(int32_t id, const Node& n, float g, int64_t parentCell);
    [[gnu::always_inline]] inline void MakeRoom();  // for the successors of one expansion
    [[gnu::noinline]] void Grow(int32_t most);
    [[gnu::always_inline]] inline void Consider(SearchCells::Record& record, int32_t parentId, float g,
                                                int64_t x, int64_t y, int64_t z);
    void BuildSolution(int32_t goalId);
    void FreeUnusedNodes();
    std::optional<GridPosition> MoveCursor(int32_t to);

    std::shared_ptr<const Grid3di> map_;
    Vec3di start_;
    Vec3di goal_;
    int32_t width_ = 0, height_ = 0, depth_ = 0;  // extents at set-up
    bool startOutside_ = false;                   // then the start's state is outsideStart_
    SearchCells::Record outsideStart_{};
    Work work_;
    int64_t openCount_ = 0;
    int64_t closedCount_ = 0;

    std::vector<SearchNode> chain_;  // start, the solution's inner nodes, end
    int32_t cursor_ = -1;            // index into chain_, -1 for none
    SearchState searchState_ = SearchState::NOT_INITIALISED;
    int32_t searchSteps_ = 0;
    bool cancelRequested_ = false;
    std::vector<Vec3di>* directSolution_ = nullptr;  // FindPath's: the solution goes there, not to chain_
};

using SearchState = AStarSearch::SearchState;
using SearchNode = AStarSearch::SearchNode;

}  // namespace Pathwright
