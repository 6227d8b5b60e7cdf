#pragma once
// Turning an entry's bytes into an asset, off the main thread. Kinds that
// stand alone (text, images, audio, fonts, video, render textures,
// timelines, animator controllers) become engine objects here; kinds that
// need the main thread or other assets (prefabs, materials, shaders) come
// back as a parsed document with the references to load first.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/catalog/AssetKind.h"
#include "platform/catalog/AssetReferences.h"
#include "platform/catalog/JsonTree.h"
#include "platform/core/Object.h"

namespace engine::content {

struct DecodedAsset {
    // Made off the main thread; the last one is the asset.
    std::vector<std::unique_ptr<Object>> objects;
    // Built on the main thread from this document.
    std::optional<JsonValue> document;
    std::vector<AssetReference> references;
};

// The side of the magenta stand-in for an image that does not decode.
constexpr int kBrokenImageSize = 32;

// Nothing, with the reason in *error, when the bytes are not that kind;
// except textures and sprites, which load as a broken image
// (Texture2D::decodeFailed(), kBrokenImageSize square, magenta).
std::optional<DecodedAsset> DecodeAsset(AssetKind kind, std::string_view key, std::string bytes,
                                        std::string* error);

struct WavInfo {
    int channels = 0;
    int frequency = 0;
    int bitsPerSample = 0;
    std::uint64_t dataBytes = 0;
    float length() const;
};
// Reads a RIFF/WAVE header; nothing with *error for other data.
std::optional<WavInfo> ReadWavHeader(std::string_view bytes, std::string* error);

}  // namespace engine::content
