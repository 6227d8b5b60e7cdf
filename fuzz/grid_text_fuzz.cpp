// Grid layers from map text: arbitrary text (any bytes, UTF-8 or not) into
// a grid whose size and layer the input picks. Nothing may crash; reads
// afterwards stay within the grid.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "path/Grid3di.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int32_t w = data[0] % 64, h = data[1] % 64, d = 1 + data[2] % 4, z = data[3] % 6 - 1;
    std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    static const Pathwright::ValueLookup lookup{{"#", 1}, {".", 0}, {"é", 7}, {"ab", 9}, {"", 3}};
    Pathwright::Grid3di grid(w, h, d);
    try {
        grid.ParseLayerFromString(text, lookup, z);
    } catch (const std::out_of_range&) {
        return 0;
    }
    for (int32_t y = -1; y <= h; ++y)
        for (int32_t x = -1; x <= w; ++x) (void)grid.GetAt(x, y, z < 0 ? 0 : z, -1);
    return 0;
}
