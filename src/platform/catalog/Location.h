#pragma once
// Resource locations and the location hook. Every catalog, catalog hash and
// bundle location passes through the installed hook right before it is
// read, so the hook sees current settings each time.
#include <functional>
#include <string>
#include <string_view>

namespace engine::content {

enum class LocationType { AssetBundle, Catalog, CatalogHash };

struct ResourceLocation {
    std::string internalId;  // where it loads from: a path or an http(s) URL
    std::string primaryKey;  // a bundle's file name, or a catalog location's key
    LocationType type = LocationType::AssetBundle;
    bool IsAssetBundle() const { return type == LocationType::AssetBundle; }
};

using InternalIdTransform = std::function<std::string(const ResourceLocation&)>;

// Installs the hook (an empty function removes it). Main thread.
void SetInternalIdTransform(InternalIdTransform transform);
// The id to load from: the hook's answer, or the internal id without a hook.
std::string TransformInternalId(const ResourceLocation& location);

// Expands "{RuntimePath}" and "{CachePath}" (the content runtime folder and
// the catalog cache folder) in ids written by the content builder.
std::string ExpandPlaceholders(std::string_view id);

bool IsRemoteId(std::string_view id);  // http:// or https://
// "file://" prefixes stripped: the plain path of a local id.
std::string LocalPath(std::string_view id);

}  // namespace engine::content
