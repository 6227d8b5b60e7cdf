// The prefab and scene format on arbitrary text: the JSON document, then the
// object tree built from it (components, fields, "$asset" and "$ref"
// values) and destroyed again. Bad documents fail with a reason; nothing
// may crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/catalog/ObjectTree.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto doc = engine::content::JsonValue::Parse(text, &error);
    if (!doc) return 0;
    engine::content::AssetResolver none = [](const engine::content::AssetReference&) { return nullptr; };
    if (auto built = engine::content::BuildObjectTree(*doc, nullptr, nullptr, none, &error))
        engine::World::Instance().DestroyImmediate(built->root);
    return 0;
}
