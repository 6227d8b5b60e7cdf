// The content root's documents on arbitrary text: settings and catalogs.
// What parses must serialize to text that parses to the same document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/catalog/Catalog.h"

using engine::content::ContentCatalog;
using engine::content::RuntimeSettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto catalog = ContentCatalog::Parse(text, &error)) {
        const std::string once = catalog->Serialize();
        auto again = ContentCatalog::Parse(once, &error);
        if (!again || again->Serialize() != once) __builtin_trap();
    }
    if (auto settings = RuntimeSettings::Parse(text, &error)) {
        const std::string once = settings->Serialize();
        auto again = RuntimeSettings::Parse(once, &error);
        if (!again || again->Serialize() != once) __builtin_trap();
    }
    return 0;
}
