/*
 * Gives the path tests shared ways to build grids from text, capture debug output and run a search
 * to its end. GridFromRows supplies a map, and RunSearch steps a search over such a map until it
 * leaves the SEARCHING state, then returns the outcome by value. CapturedLog holds the debug log's
 * sink for as long as it lives.
 */
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "path/AStarSearch.h"
#include "path/DebugLog.h"
#include "path/Grid3di.h"

namespace Pathwright {
// Defined in Vec3di's own namespace because GoogleTest finds PrintTo by argument-dependent lookup.
inline void PrintTo(const Vec3di& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << "," << p.z << ")";
}
}  // namespace Pathwright

namespace pathtest {

using namespace Pathwright;

// A one-layer grid from rows of text: '#' is the border code, a digit is that code.
inline std::shared_ptr<Grid3di> GridFromRows(const std::vector<std::string>& rows, int32_t border = 99) {
    // Row 0 sets the width, so there must be at least one row, and the others should match its
    // length.
    auto grid =
        std::make_shared<Grid3di>(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 1);
    grid->SetBorderCode(border);
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const char c = rows[y][x];
            grid->set_Item(static_cast<int32_t>(x), static_cast<int32_t>(y), 0, c == '#' ? border : c - '0');
        }
    }
    return grid;
}

// Collects the debug log while alive.
class CapturedLog {
  public:
    CapturedLog() {
        DebugLog::SetSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~CapturedLog() { DebugLog::SetSink({}); }
    // The sink holds this, so a copy would still leave new lines going to the first object.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> lines;
};

struct SearchRun {
    SearchState state;
    int32_t steps;
    std::vector<Vec3di> path;
};

inline SearchRun RunSearch(std::shared_ptr<const Grid3di> grid, const Vec3di& start, const Vec3di& goal,
                           bool allowDiagonal) {
    AStarSearch search(std::move(grid), start, goal, allowDiagonal);
    SearchState state = SearchState::SEARCHING;
    while (state == SearchState::SEARCHING) state = search.SearchStep();
    std::vector<Vec3di> path;
    // The path is read only on success; any other end returns it empty.
    if (state == SearchState::SUCCEEDED) {
        for (auto p = search.GetSolutionStart(); p; p = search.GetSolutionNext()) path.push_back(p->pos);
    }
    return SearchRun{state, search.GetStepCount(), std::move(path)};
}

}  // namespace pathtest
