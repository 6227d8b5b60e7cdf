/*
 * Keeps a three-dimensional grid of integer codes in one flat array, x running fastest, then y,
 * then z. The accessors differ mainly in how they treat a place outside the grid: the indexers
 * throw, GetAt answers with a border value, and SetAt drops writes past the end. _data and the
 * three extents must change together, because FlatIndex computes from the extents; Resize,
 * CopyFrom and PadXY do this. The remaining methods fill a layer from text, pick random cells by
 * code and print layer 0 through DebugLog.
 */
#include "path/Grid3di.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "path/DebugLog.h"

namespace Pathwright {

namespace {

// Cells of a w x h x d grid: 0 unless every extent is positive.
size_t CellCountOf(int64_t w, int64_t h, int64_t d) {
    // Tested one by one because two negative extents would multiply to a positive count: -2 x -3 x
    // 4 gives 24.
    if (w <= 0 || h <= 0 || d <= 0) return 0;
    const int64_t count = w * h * d;  // each factor is below 2^32: no overflow
    if (count > std::numeric_limits<int32_t>::max()) {
        throw std::length_error("Grid3di of " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                                std::to_string(d) + " cells is too large");
    }
    return static_cast<size_t>(count);
}

// Byte length of the UTF-8 sequence starting at text[i]; a byte that starts no
// valid sequence counts as a character of its own.
size_t CharacterLength(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A sequence cut off by the end of the text counts as one byte, which keeps the loop below
    // within bounds.
    if (i + length > text.size()) return 1;
    for (size_t k = 1; k < length; ++k) {
        // Continuation bytes have 10 as their top two bits.
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

// The views point into text, which must outlive them. CharacterLength returns at least 1, so the
// loop ends on malformed input too.
std::vector<std::string_view> SplitCharacters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharacterLength(text, i);
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

std::string DebugRuler(int32_t width) {
    std::string ruler = " +";
    // Width 12 gives " +012345678901+"; the leading space stands over the row digit that
    // ShowDebugInfo puts before each line.
    for (int32_t col = 0; col < width; ++col) ruler += static_cast<char>('0' + col % 10);
    return ruler + "+";
}

}  // namespace

Grid3di::Grid3di(const Grid3di& rhs) {
    CopyFrom(rhs);
}

Grid3di::Grid3di(int32_t w, int32_t h, int32_t d) {
    Resize(w, h, d);
}

bool Grid3di::InsideAxes(int64_t x, int64_t y, int64_t z) const {
    return x >= 0 && x < _width && y >= 0 && y < _height && z >= 0 && z < _depth;
}

int64_t Grid3di::FlatIndex(int64_t x, int64_t y, int64_t z) const {
    // In a 4x3x2 grid, (1, 2, 1) is 1 + 4 * (2 + 3 * 1) = 21. The widening comes before the
    // multiplications, so they run in 64 bits.
    return x + static_cast<int64_t>(_width) * (y + static_cast<int64_t>(_height) * z);
}

int64_t Grid3di::CheckedIndex(int64_t i) const {
    if (i < 0 || i >= static_cast<int64_t>(_data.size())) {
        throw std::out_of_range("Grid3di flat index " + std::to_string(i) + " is outside the " +
                                std::to_string(_data.size()) + " cells of a " + std::to_string(_width) + "x" +
                                std::to_string(_height) + "x" + std::to_string(_depth) + " grid");
    }
    return i;
}

int32_t Grid3di::get_Item(int32_t x, int32_t y, int32_t z) const {
    // The check is on the flat index, not on each axis: in a 4x3x1 grid, (5, 0, 0) addresses index
    // 5, the cell (1, 1, 0).
    return _data[CheckedIndex(FlatIndex(x, y, z))];
}

void Grid3di::set_Item(int32_t x, int32_t y, int32_t z, int32_t value) {
    _data[CheckedIndex(FlatIndex(x, y, z))] = value;
}

int32_t Grid3di::get_Item(int32_t i) const {
    return _data[CheckedIndex(i)];
}

void Grid3di::set_Item(int32_t i, int32_t value) {
    _data[CheckedIndex(i)] = value;
}

int32_t Grid3di::GetAt(const Vec3di& pos) const {
    return GetAt(pos.x, pos.y, pos.z, _borderCode);
}

int32_t Grid3di::GetAt(int32_t x, int32_t y, int32_t z, int32_t border_value) const {
    // Each axis is tested here, so an x beyond the row gives border_value and not a cell of the
    // next row.
    if (!HasCells() || !InsideAxes(x, y, z)) return border_value;
    return _data[FlatIndex(x, y, z)];
}

int32_t Grid3di::GetAt(int32_t x, int32_t y, int32_t border_value) const {
    return GetAt(x, y, 0, border_value);
}

void Grid3di::SetAt(int32_t x, int32_t y, int32_t z, int32_t code) {
    if (!HasCells()) return;
    const int64_t i = FlatIndex(x, y, z);
    // An index past the end is ignored, while a negative one goes on to CheckedIndex and throws.
    if (i >= static_cast<int64_t>(_data.size())) return;
    _data[CheckedIndex(i)] = code;
}

void Grid3di::SetAt(int32_t x, int32_t y, int32_t code) {
    if (!HasCells()) return;
    // Same index as FlatIndex(x, y, 0), with the same treatment of indices out of range as in the
    // overload with z.
    const int64_t i = x + static_cast<int64_t>(y) * _width;
    if (i >= static_cast<int64_t>(_data.size())) return;
    _data[CheckedIndex(i)] = code;
}

void Grid3di::Clear() {
    std::fill(_data.begin(), _data.end(), 0);
}

void Grid3di::Resize(int32_t width, int32_t height, int32_t depth) {
    // Built before a member changes, so a throw for size or memory leaves the grid as it was. Old
    // codes are not carried over: the cells start at 0, and the border code stays.
    std::vector<int32_t> cells(CellCountOf(width, height, depth), 0);
    _data = std::move(cells);
    _width = width;
    _height = height;
    _depth = depth;
}

void Grid3di::CopyFrom(const Grid3di& rhs) {
    if (this == &rhs) return;
    _data = rhs._data;
    _width = rhs._width;
    _height = rhs._height;
    _depth = rhs._depth;
    _borderCode = rhs._borderCode;
}

// Adds one cell on each side in x and y but none in z, so the code at (x, y, z) moves to (x + 1, y
// + 1, z). border_code goes only into the new cells; _borderCode is left alone.
void Grid3di::PadXY(int32_t border_code) {
    if (_width <= 0 || !HasCells()) return;
    const int64_t w = static_cast<int64_t>(_width) + 2;
    const int64_t h = static_cast<int64_t>(_height) + 2;
    std::vector<int32_t> padded(CellCountOf(w, h, _depth), border_code);
    for (int64_t z = 0; z < _depth; ++z) {
        for (int64_t y = 0; y < _height; ++y) {
            // FlatIndex works with the old extents, so _width and _height may change only after
            // the copy.
            const auto row = _data.begin() + FlatIndex(0, y, z);
            // A 3x2 grid becomes 5x4: row 0 of layer 0 starts at 1 * 5 + 1 = 6, row 1 at 11, and
            // each further layer adds 20.
            std::copy(row, row + _width, padded.begin() + ((y + 1) * w + 1 + w * h * z));
        }
    }
    _data = std::move(padded);
    _width = static_cast<int32_t>(w);
    _height = static_cast<int32_t>(h);
}

void Grid3di::ParseLayerFromString(std::string_view data, const ValueLookup& valueLookup, int32_t z) {
    if (!HasCells()) return;
    if (z < 0 || z >= _depth) {
        throw std::out_of_range("Grid3di layer " + std::to_string(z) + " is outside the " +
                                std::to_string(_depth) + " layers of the grid");
    }
    const std::vector<std::string_view> characters = SplitCharacters(data);
    // Surplus characters are ignored; with too few, the remaining cells keep their codes.
    const size_t layerCells = std::min(characters.size(), static_cast<size_t>(_width) * _height);
    for (size_t i = 0; i < layerCells; ++i) {
        const auto found = valueLookup.find(std::string(characters[i]));
        // A character missing from the lookup leaves its cell unchanged but still uses up a
        // position, and so does a line break. At width 4, character 6 belongs to cell (2, 1).
        if (found != valueLookup.end()) _data[FlatIndex(0, 0, z) + static_cast<int64_t>(i)] = found->second;
    }
}

bool Grid3di::RandomPositionWithCode(int32_t code, int32_t& px, int32_t& py, int32_t maxretries) const {
    return RandomPositionWithCode(code, px, py, maxretries, SharedRandom::Get());
}

// Samples layer 0 by trial, so false means that no try hit the code, not that the code is absent.
// px and py are written only on success. x is drawn before y; swapping the draws would change the
// cells a repeatable source yields.
bool Grid3di::RandomPositionWithCode(int32_t code, int32_t& px, int32_t& py, int32_t maxretries,
                                     const RandomSource& random) const {
    if (_width <= 0 || _height <= 0 || !HasCells() || maxretries <= 0) return false;
    for (int32_t attempt = 0; attempt < maxretries; ++attempt) {
        const int32_t x = DrawRange(random, 0, _width);
        const int32_t y = DrawRange(random, 0, _height);
        if (_data[FlatIndex(x, y, 0)] == code) {
            px = x;
            py = y;
            return true;
        }
    }
    return false;
}

void Grid3di::ShowDebugInfo(const CodeLookup& codeLookup) const {
    if (_width <= 0 || _height <= 0) return;
    DebugLog::Write("map: " + std::to_string(_width) + "x" + std::to_string(_height));
    const std::string ruler = DebugRuler(_width);
    DebugLog::Write(ruler);
    for (int32_t y = 0; y < _height; ++y) {
        std::string line(1, static_cast<char>('0' + y % 10));
        line += '|';
        for (int32_t x = 0; x < _width; ++x) {
            // GetAt keeps this valid for a grid of depth 0, where each cell reads as the border
            // code. Codes without an entry print as a space, which keeps the columns aligned.
            const auto found = codeLookup.find(GetAt(x, y, 0, _borderCode));
            line += found != codeLookup.end() ? found->second : std::string(" ");
        }
        DebugLog::Write(line + "|");
    }
    DebugLog::Write(ruler);
}

}  // namespace Pathwright
