// Bundle entries on arbitrary bytes, decoded as the kind the first byte
// picks: images, WAV headers, fonts, MP4 headers, animator controllers,
// timelines, render textures and the JSON documents. Refused with a reason
// or decoded; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/catalog/AssetReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using engine::content::AssetKind;
    if (size < 1) return 0;
    const int kinds = static_cast<int>(AssetKind::AnimatorController) + 1;
    const auto kind = static_cast<AssetKind>(data[0] % kinds);
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    auto asset = engine::content::DecodeAsset(kind, "Assets/Fuzz/entry.bin", std::move(bytes), &error);
    if (!asset && error.empty()) __builtin_trap();
    return 0;
}
