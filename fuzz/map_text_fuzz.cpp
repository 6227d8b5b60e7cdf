// The world's map text on arbitrary bytes: a refused text leaves the map as
// it was; an accepted one is no larger than its text and writes back to
// text that reads to the same map.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "world/WorldData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ZebFramework::MapData map;
    map.mapLen = 1;
    map.mapWidth = 2;
    map.values = {7, 8};
    try {
        map.DeSerialized(text);
    } catch (const std::invalid_argument&) {
        if (map.mapLen != 1 || map.mapWidth != 2 || map.values != std::vector<int32_t>{7, 8})
            __builtin_trap();
        return 0;
    }
    if (static_cast<int64_t>(map.values.size()) != static_cast<int64_t>(map.mapLen) * map.mapWidth)
        __builtin_trap();
    // A text cannot describe more rows or columns than it has bytes; more
    // would make writing it back cost far more than reading it.
    if (static_cast<std::size_t>(map.mapLen) > size || static_cast<std::size_t>(map.mapWidth) > size)
        __builtin_trap();
    ZebFramework::MapData again;
    again.DeSerialized(map.Serialized());
    if (again.mapLen != map.mapLen || again.mapWidth != map.mapWidth || again.values != map.values)
        __builtin_trap();
    return 0;
}
