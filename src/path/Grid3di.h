#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "path/RandomSource.h"
#include "path/Vec3.h"

namespace Pathwright {

// One map text character (a UTF-8 sequence) to a cell code, and back.
using ValueLookup = std::map<std::string, int32_t>;
using CodeLookup = std::map<int32_t, std::string>;

// A three-dimensional grid of integer cell codes. The border code marks a cell
// impassable and is what bounded reads answer outside the grid; every other
// code is the cost of leaving the cell. Cell (x, y, z) lies at flat index
// x + width * (y + height * z). Grids are shared records: hold them through
// std::shared_ptr<Grid3di> (a search keeps its grid alive that way).
//
// Errors: the indexers, SetAt with a negative flat index and
// ParseLayerFromString on a layer outside the grid raise std::out_of_range;
// a size of more than INT32_MAX cells raises std::length_error and leaves the
// grid as it was. Everything else treats a grid without cells as empty.
class Grid3di {
  public:
    float cellSize = 1.0f;  // scene length of a cell side; never read by the grid

    Grid3di() = default;
    // A new grid with rhs's extents, cells and border code; the cell size stays 1.
    explicit Grid3di(const Grid3di& rhs);
    Grid3di(int32_t w, int32_t h, int32_t d);
    Grid3di& operator=(const Grid3di&) = delete;  // use CopyFrom: it keeps the cell size
    Grid3di(Grid3di&&) noexcept = default;
    Grid3di& operator=(Grid3di&&) noexcept = default;

    int32_t Width() const { return _width; }
    int32_t Height() const { return _height; }
    int32_t Depth() const { return _depth; }
    int32_t BorderCode() const { return _borderCode; }
    void SetBorderCode(int32_t code) { _borderCode = code; }
    bool HasCells() const { return !_data.empty(); }
    // Read-only view of the cells in flat-index order (empty without cells).
    std::span<const int32_t> Cells() const { return _data; }

    // Indexers: only the flat index is checked, so an x past its row reaches the next row.
    int32_t get_Item(int32_t x, int32_t y, int32_t z) const;
    void set_Item(int32_t x, int32_t y, int32_t z, int32_t value);
    int32_t get_Item(int32_t i) const;
    void set_Item(int32_t i, int32_t value);

    // Bounded reads: each axis is tested on its own; outside, a border value.
    int32_t GetAt(const Vec3di& pos) const;
    int32_t GetAt(int32_t x, int32_t y, int32_t z, int32_t border_value) const;
    int32_t GetAt(int32_t x, int32_t y, int32_t border_value) const;  // layer 0

    // Writes at or past the end are ignored; a negative flat index raises.
    void SetAt(int32_t x, int32_t y, int32_t z, int32_t code);
    void SetAt(int32_t x, int32_t y, int32_t code);

    void Clear();
    void Resize(int32_t width, int32_t height, int32_t depth);
    void CopyFrom(const Grid3di& rhs);
    // Frames every layer with one ring of border_code cells; width and height grow by 2.
    void PadXY(int32_t border_code);
    // Fills layer z from row-major text, one character (UTF-8 sequence) per cell.
    void ParseLayerFromString(std::string_view data, const ValueLookup& valueLookup, int32_t z);
    // Up to maxretries draws of (x, then y) in layer 0 for a cell holding code.
    bool RandomPositionWithCode(int32_t code, int32_t& px, int32_t& py, int32_t maxretries) const;
    bool RandomPositionWithCode(int32_t code, int32_t& px, int32_t& py, int32_t maxretries,
                                const RandomSource& random) const;
    // Writes layer 0 to the debug log, one message per line.
    void ShowDebugInfo(const CodeLookup& codeLookup) const;

  private:
    bool InsideAxes(int64_t x, int64_t y, int64_t z) const;
    int64_t FlatIndex(int64_t x, int64_t y, int64_t z) const;
    int64_t CheckedIndex(int64_t i) const;  // i, or std::out_of_range

    std::vector<int32_t> _data;  // empty exactly when the grid has no cells
    int32_t _borderCode = 0;
    int32_t _width = 0;
    int32_t _height = 0;
    int32_t _depth = 0;
};

}  // namespace Pathwright
