#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Pathwright {

// Per-cell search state: which node currently stands for the cell in the open
// or the closed list, and its g. A position is in at most one of the two lists
// and at most once, so this answers every "first node with this position"
// lookup of a list scan directly. Pages of cells are made on first touch, so
// a short search on a large grid pays for the cells near its path only.
class SearchCells {
public:
    static constexpr int32_t kUnseen = 0;
    static constexpr int32_t kClosed = -1;

    struct Record {
        float g;
        int32_t node;  // kUnseen, kClosed, or the open node's id + 1
    };

    void Reset(int64_t cellCount) {
        pages_.clear();
        pages_.resize(static_cast<size_t>((cellCount + kPageSize - 1) / kPageSize));
    }

    void Release() { std::vector<std::unique_ptr<Record[]>>().swap(pages_); }

    Record& operator[](int32_t cell) {
        std::unique_ptr<Record[]>& page = pages_[static_cast<size_t>(cell) >> kPageBits];
        if (!page) page = std::make_unique<Record[]>(kPageSize);  // zeroed: every cell kUnseen
        return page[static_cast<size_t>(cell) & (kPageSize - 1)];
    }

private:
    static constexpr int kPageBits = 10;
    static constexpr int64_t kPageSize = int64_t{1} << kPageBits;

    std::vector<std::unique_ptr<Record[]>> pages_;
};

}  // namespace Pathwright
