// The hyperlink pattern on arbitrary text: links found by the scan, the
// text as drawn, and the index range of each link, which stays ordered and
// inside the drawn text's four vertices per character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "ui/SmallWidgets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::GameObject* holder = engine::GameObject::Create("Link");
    static auto* link = holder->AddComponent<HyperlinkText>();
    link->set_text(std::string(reinterpret_cast<const char*>(data), size));
    const std::string& shown = link->OutputText();
    if (shown.size() > size) __builtin_trap();
    int last = -1;
    for (const auto& h : link->HrefInfos()) {
        if (h.name.empty() || h.startIndex < last || h.endIndex < h.startIndex - 1) __builtin_trap();
        if (static_cast<std::size_t>(h.endIndex + 1) > 4 * shown.size()) __builtin_trap();
        last = h.endIndex + 1;
    }
    return 0;
}
