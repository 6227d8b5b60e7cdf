// The recorded input file (zeb run --input) on arbitrary bytes: all lines
// are read or none are, with the failing line named.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<engine::InputEvent> events(1);
    std::string error;
    if (!engine::ParseInputEvents(text, events, &error)) {
        if (events.size() != 1 || error.rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    if (events.size() > 1 + size / 2) __builtin_trap();  // at least "{}" per event
    return 0;
}
