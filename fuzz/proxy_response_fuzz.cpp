// The HTTP proxy mode's response reader on arbitrary bytes, delivered in
// blocks whose sizes the input picks: malformed heads and short bodies are
// exceptions, never crashes; a complete response is read once.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "net/http/ProxyResponseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool expectBody = (data[0] & 1) != 0;
    const std::size_t block = 1 + data[1] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    ZebFramework::http::ProxyResponseReader reader(expectBody, 1 << 20);
    try {
        bool complete = false;
        while (!rest.empty() && !complete) {
            complete = reader.Add(rest.substr(0, block));
            rest.remove_prefix(std::min(block, rest.size()));
        }
        (void)reader.Finish();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
