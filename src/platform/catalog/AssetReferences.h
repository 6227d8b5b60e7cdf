#pragma once
// References from one asset to another inside JSON content: an object
// {"$asset": "<key>", "$type": "<kind>"} stands for the loaded asset. The
// kind defaults from the key's extension.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/catalog/AssetKind.h"
#include "platform/catalog/JsonTree.h"

namespace engine::content {

struct AssetReference {
    std::string key;
    AssetKind kind = AssetKind::Text;
    friend bool operator==(const AssetReference&, const AssetReference&) = default;
};

// The kind a key's extension suggests (".png" a texture, ".prefab" a prefab...).
AssetKind KindForKey(std::string_view key);
// "Texture" -> AssetKind::Texture; nothing for an unknown name.
std::optional<AssetKind> ParseAssetKind(std::string_view name);

// The reference v stands for, if it is one. Unknown "$type" names give
// nothing with *error set.
std::optional<AssetReference> AsAssetReference(const JsonValue& v, std::string* error = nullptr);
// Every reference anywhere in the document, each once, in document order.
// False (with *error) when one names an unknown kind.
bool CollectReferences(const JsonValue& document, std::vector<AssetReference>& out, std::string* error);

// The name of an asset made from a key: its file name without extension.
std::string AssetNameOf(std::string_view key);

}  // namespace engine::content
