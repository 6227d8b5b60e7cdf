#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Pathwright {

// Per-cell search state: which node currently stands for the cell in the open
// or the closed list, and its g. A position is in at most one of the two lists
// and at most once, so this answers every "first node with this position"
// lookup of a list scan directly. On grids of up to kFlatCells cells the
// state is one array indexed by cell, each record stamped with the search
// that wrote it, so a new search clears nothing and a lookup is one index.
// On larger grids it lives in tiles of up to 16 x 16 cells (narrower and
// taller on grids thinner than 16) cleared on first touch, so a search pays
// for the area around its path only, whatever the grid's size and whichever
// way the path runs.
class SearchCells {
  public:
    static constexpr int32_t kUnseen = 0;
    static constexpr int32_t kClosed = -1;

    struct Record {
        float g;
        int32_t node;  // kUnseen, kClosed, or the open node's id + 1
    };

    // 12 bytes a cell: within the pooled scratch's bound.
    static constexpr int64_t kFlatCells = int64_t{1} << 19;

    void Reset(int32_t width, int32_t height, int32_t depth) {
        const bool any = width > 0 && height > 0 && depth > 0;
        const int64_t cells = any ? int64_t{width} * height * depth : 0;
        flat_ = nullptr;
        if (cells > 0 && cells <= kFlatCells) {
            if (flatStore_.size() < static_cast<size_t>(cells)) flatStore_.resize(static_cast<size_t>(cells));
            if (++stamp_ == 0) {  // the stamps wrapped: none may look current
                for (Slot& slot : flatStore_) slot.stamp = 0;
                stamp_ = 1;
            }
            flat_ = flatStore_.data();
            width_ = width;
            height_ = height;
            return;
        }
        const int bx = any ? std::bit_width(static_cast<uint32_t>(width - 1)) : 0;
        const int by = any ? std::bit_width(static_cast<uint32_t>(height - 1)) : 0;
        xBits_ = bx >= kTileBits && by >= kTileBits ? kTileBits
                                                    : std::min(bx, 2 * kTileBits - std::min(by, kTileBits));
        yBits_ = std::min(by, 2 * kTileBits - xBits_);
        tilesX_ = any ? ((int64_t{width} - 1) >> xBits_) + 1 : 0;
        tilesY_ = any ? ((int64_t{height} - 1) >> yBits_) + 1 : 0;
        tiles_.assign(static_cast<size_t>(tilesX_ * tilesY_ * (any ? depth : 0)), nullptr);
        usedTiles_ = 0;  // the blocks are kept for the next search
    }

    size_t CapacityBytes() const {
        return tiles_.capacity() * sizeof(Record*) +
               blocks_.size() * kTilesPerBlock * kTileSlot * sizeof(Record) +
               flatStore_.capacity() * sizeof(Slot);
    }

    // True while the records are one array indexed like the grid's cells.
    bool Flat() const { return flat_ != nullptr; }

    // The record of cell x + width * (y + height * z); only while Flat().
    [[gnu::always_inline]] Record& AtIndex(int64_t cell) {
        Slot& slot = flat_[cell];
        if (slot.stamp != stamp_) {
            slot.stamp = stamp_;
            slot.record = Record{0.0f, kUnseen};
        }
        return slot.record;
    }

    // The record of a cell inside the grid.
    [[gnu::always_inline]] Record& At(int64_t x, int64_t y, int64_t z) {
        if (flat_) return AtIndex(x + width_ * (y + height_ * z));
        Record*& tile = tiles_[static_cast<size_t>((x >> xBits_) + tilesX_ * ((y >> yBits_) + tilesY_ * z))];
        if (!tile) tile = NewTile();
        return tile[(x & ((int64_t{1} << xBits_) - 1)) | ((y & ((int64_t{1} << yBits_) - 1)) << xBits_)];
    }

  private:
    struct Slot {
        Record record;
        uint32_t stamp;  // the search that wrote it; stamp_ is the current one
    };

    static constexpr int kTileBits = 4;
    static constexpr size_t kTileSlot = size_t{1} << (2 * kTileBits);  // records of the largest tile
    static constexpr size_t kTilesPerBlock = 16;

    Record* NewTile() {
        const size_t block = usedTiles_ / kTilesPerBlock;
        if (block == blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<Record[]>(kTilesPerBlock * kTileSlot));
        Record* tile = blocks_[block].get() + (usedTiles_ % kTilesPerBlock) * kTileSlot;
        ++usedTiles_;
        std::memset(tile, 0, (size_t{1} << (xBits_ + yBits_)) * sizeof(Record));  // all kUnseen
        return tile;
    }

    int xBits_ = kTileBits;
    int yBits_ = kTileBits;
    int64_t tilesX_ = 0;
    int64_t tilesY_ = 0;
    std::vector<Record*> tiles_;                     // null until a cell of the tile is touched
    std::vector<std::unique_ptr<Record[]>> blocks_;  // storage of kTilesPerBlock tiles each
    size_t usedTiles_ = 0;
    Slot* flat_ = nullptr;  // into flatStore_ while the grid is small enough
    std::vector<Slot> flatStore_;
    uint32_t stamp_ = 0;
    int64_t width_ = 0, height_ = 0;
};

}  // namespace Pathwright
