/*
 * Finds a path over a grid of integer cell codes by A*, one expansion per call. FindPath builds a
 * Search, steps it until it leaves SEARCHING and copies out the cells. Each step takes the front
 * open node, makes its neighbours and keeps those that beat the nodes already listed for the same
 * cell. The prevNode links lead back to the start, and success turns them into the nextNode chain
 * that Solution walks. The grid is held by pointer, so it must outlive the search.
 */
#pragma once

// The grid A* exactly as first written: one open list kept sorted by f (a
// newcomer goes after every node of equal f), one closed list in expansion
// order, and every lookup a scan of a list from its front. Each expansion
// makes new nodes even for cells already seen. It is quadratic in the cells
// visited; the benchmark measures the production search against it and the
// tests check that both find the same paths in the same number of steps.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "path/Grid3di.h"
#include "path/Vec3.h"

namespace astar_baseline {

using Pathwright::Grid3di;
using Pathwright::Vec3di;

enum class State { SEARCHING, SUCCEEDED, FAILED };

struct Position {
    const Grid3di* grid;
    Vec3di pos;

    // Looks at the cell only, so separately made nodes for one cell count as the same place.
    bool Compare(const Position& other) const { return pos.Compare(other.pos); }
    float GetCost() const { return static_cast<float>(grid->GetAt(pos.x, pos.y, pos.z, grid->BorderCode())); }
    float ManhattanDistance(const Position& goal) const {
        return std::fabs(static_cast<float>(pos.x) - static_cast<float>(goal.pos.x)) +
               std::fabs(static_cast<float>(pos.y) - static_cast<float>(goal.pos.y)) +
               std::fabs(static_cast<float>(pos.z) - static_cast<float>(goal.pos.z));
    }
};

// prevNode is the best route found so far; nextNode stays null until Succeed links the final path.
struct Node {
    Node* prevNode = nullptr;
    Node* nextNode = nullptr;
    Position position;
    float g = 0.0f;
    float h = 0.0f;
    float f = 0.0f;
};

class Search {
  public:
    int64_t reopenedClosed = 0;  // how often a closed node gave way to a cheaper one
    int64_t replacedOpen = 0;    // how often an open node gave way to a cheaper one

    Search(const Grid3di& map, const Vec3di& start, const Vec3di& goal, bool allowDiagonal)
        : grid_(&map), allowDiagonal_(allowDiagonal) {
        startNode_ = NewNode(Position{grid_, start});
        endNode_ = NewNode(Position{grid_, goal});
        startNode_->h = startNode_->position.ManhattanDistance(endNode_->position);
        startNode_->f = startNode_->g + startNode_->h;
        openNodes_.push_back(startNode_);
    }

    // A finished search returns its state unchanged. A step that finds nothing open, or a cancel
    // request, fails without being counted; the step that takes the goal is counted.
    State SearchStep() {
        if (state_ != State::SEARCHING) return state_;
        if (openNodes_.empty() || cancelRequested_) {
            openNodes_.clear();
            closedNodes_.clear();
            return state_ = State::FAILED;
        }
        ++searchSteps_;
        Node* n = openNodes_.front();
        openNodes_.erase(openNodes_.begin());
        if (n->position.Compare(endNode_->position)) return Succeed(n);
        successors_.clear();
        FindSuccessors(*n, n->prevNode ? &n->prevNode->position.pos : nullptr);
        for (Node* s : successors_) Consider(*n, s);
        closedNodes_.push_back(n);
        return state_;
    }

    void CancelSearch() { cancelRequested_ = true; }
    int32_t GetStepCount() const { return searchSteps_; }
    size_t OpenCount() const { return openNodes_.size(); }
    size_t ClosedCount() const { return closedNodes_.size(); }

    // Before success this gives just the start, since no nextNode is set yet.
    std::vector<Vec3di> Solution() const {
        std::vector<Vec3di> path;
        for (const Node* node = startNode_; node; node = node->nextNode) path.push_back(node->position.pos);
        return path;
    }

  private:
    // Nodes are allocated one by one, so their addresses hold while nodes_ grows, and a node
    // erased from a list can still serve as another's prevNode.
    Node* NewNode(const Position& position) {
        nodes_.push_back(std::make_unique<Node>());
        nodes_.back()->position = position;
        return nodes_.back().get();
    }

    // n is a separate node on the goal's cell, so endNode_ takes over its prevNode. For start, A,
    // goal the loop sets A's nextNode to endNode_, then the start's to A. If start and goal
    // coincide, nothing is linked and the path is one cell. The loop ends on the address of
    // startNode_, which relies on codes of zero or more: no later g can then beat the start's 0.
    State Succeed(Node* n) {
        endNode_->prevNode = n->prevNode;
        if (!n->position.Compare(startNode_->position)) {
            Node* child = endNode_;
            do {
                child->prevNode->nextNode = child;
                child = child->prevNode;
            } while (child != startNode_);
        }
        openNodes_.clear();
        closedNodes_.clear();
        return state_ = State::SUCCEEDED;
    }

    // A move costs the code of the cell being left, diagonal or not: from g 3 on a cell of code 2,
    // each neighbour gets g 5. A listed node with g 5 or less stays, so ties keep the earlier
    // route. Otherwise its entry is erased before s goes in, which keeps a cell from being listed
    // twice.
    void Consider(Node& n, Node* s) {
        const float newG = n.g + n.position.GetCost();
        const auto samePosition = [s](const Node* other) { return other->position.Compare(s->position); };
        const auto open = std::find_if(openNodes_.begin(), openNodes_.end(), samePosition);
        if (open != openNodes_.end() && (*open)->g <= newG) return;
        const auto closed = std::find_if(closedNodes_.begin(), closedNodes_.end(), samePosition);
        if (closed != closedNodes_.end() && (*closed)->g <= newG) return;
        s->prevNode = &n;
        s->g = newG;
        s->h = s->position.ManhattanDistance(endNode_->position);
        s->f = s->g + s->h;
        if (closed != closedNodes_.end()) {
            closedNodes_.erase(closed);
            ++reopenedClosed;
        }
        if (open != openNodes_.end()) {
            openNodes_.erase(open);
            ++replacedOpen;
        }
        InsertSorted(openNodes_, s);
    }

    // Into f values 3, 5, 5, 7 a new 5 goes just before the 7.
    static void InsertSorted(std::vector<Node*>& list, Node* node) {
        const auto after =
            std::find_if(list.begin(), list.end(), [node](const Node* e) { return e->f > node->f; });
        list.insert(after, node);
    }

    bool Passable(int32_t x, int32_t y, int32_t z) const {
        return grid_->GetAt(Vec3di(x, y, z)) != grid_->BorderCode();
    }

    void AddSuccessor(int32_t x, int32_t y, int32_t z) {
        successors_.push_back(NewNode(Position{grid_, {x, y, z}}));
    }

    // The order of the calls below is part of the result: nodes of equal f are expanded in the
    // order they were added, so reordering can change both the path and the step count.
    void FindSuccessors(const Node& n, const Vec3di* parent) {
        const Vec3di p = parent ? *parent : Vec3di(-1, -1, -1);
        const int32_t x = n.position.pos.x, y = n.position.pos.y, z = n.position.pos.z;
        const auto notParent = [&p](int32_t cx, int32_t cy, int32_t cz) {
            return !Vec3di(cx, cy, cz).Compare(p);
        };
        const auto diagonal = [&](int32_t dx, int32_t dy) {
            // A diagonal needs one of the two cells beside it open, so a path cannot slip between
            // two blocked corners.
            if (Passable(x + dx, y + dy, z) && notParent(x + dx, y + dy, z) &&
                (Passable(x + dx, y, z) || Passable(x, y + dy, z))) {
                AddSuccessor(x + dx, y + dy, z);
            }
        };
        const auto straight = [&](int32_t cx, int32_t cy, int32_t cz) {
            if (Passable(cx, cy, cz) && notParent(cx, cy, cz)) AddSuccessor(cx, cy, cz);
        };
        if (allowDiagonal_) {
            diagonal(-1, 1);
            diagonal(1, 1);
            diagonal(-1, -1);
            diagonal(1, -1);
        }
        straight(x - 1, y, z);
        straight(x, y - 1, z);
        straight(x + 1, y, z);
        straight(x, y + 1, z);
        straight(x, y, z + 1);
        straight(x, y, z - 1);
    }

    const Grid3di* grid_;
    bool allowDiagonal_;
    std::vector<std::unique_ptr<Node>> nodes_;  // every node made, owned by the search
    std::vector<Node*> openNodes_;
    std::vector<Node*> closedNodes_;
    std::vector<Node*> successors_;
    Node* startNode_ = nullptr;
    Node* endNode_ = nullptr;
    State state_ = State::SEARCHING;
    int32_t searchSteps_ = 0;
    bool cancelRequested_ = false;
};

struct Result {
    State state;
    int32_t steps;
    std::vector<Vec3di> path;  // empty unless SUCCEEDED
};

inline Result FindPath(const Grid3di& map, const Vec3di& start, const Vec3di& goal, bool allowDiagonal) {
    Search search(map, start, goal, allowDiagonal);
    State state = State::SEARCHING;
    while (state == State::SEARCHING) state = search.SearchStep();
    std::vector<Vec3di> path;
    if (state == State::SUCCEEDED) path = search.Solution();
    return Result{state, search.GetStepCount(), std::move(path)};
}

}  // namespace astar_baseline
