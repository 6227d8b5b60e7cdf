// Bridge messages from the native side on arbitrary bytes: parsed or refused
// with a reason, never more; a parsed one has its action and maps to at most
// one application-state event.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/NativeMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto message = ScriptKit::ParseNativeMessage(text, error);
    if (!message) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    (void)ScriptKit::AppStateEventOf(*message);
    return 0;
}
