#pragma once
// The content root's two documents. settings.json lists the catalog
// locations; catalog_<version>.json maps content keys to entries of
// bundles and describes each bundle (where it loads from, its size and
// SHA-256, the bundles it needs). docs/content-format.md has the formats.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/catalog/Location.h"

namespace engine::content {

// Keys of the catalog locations in settings.json.
inline constexpr const char* kRemoteHashKey = "RemoteCatalogHash";
inline constexpr const char* kRemoteCatalogKey = "RemoteCatalog";
inline constexpr const char* kCachedHashKey = "CachedCatalogHash";
inline constexpr const char* kLocalCatalogKey = "LocalCatalog";
// The id under which the one content catalog is checked and updated.
inline constexpr const char* kMainCatalogId = "MainContentCatalog";

struct CatalogLocationRecord {
    std::vector<std::string> keys;
    std::string internalId;
    LocationType type = LocationType::Catalog;
    ResourceLocation ToLocation() const;  // placeholders expanded
};

struct RuntimeSettings {
    std::string buildTarget = "Android";
    std::string contentVersion;
    std::vector<CatalogLocationRecord> catalogLocations;

    const CatalogLocationRecord* Find(std::string_view key) const;
    // Nothing, with the reason, for a document that is not valid settings.
    static std::optional<RuntimeSettings> Parse(std::string_view json, std::string* error);
    std::string Serialize() const;
};

struct BundleRecord {
    std::string primaryKey;  // the bundle's file name
    std::string internalId;  // where it loads from
    std::int64_t size = 0;
    std::string hash;                       // SHA-256, lowercase hex
    std::vector<std::string> dependencies;  // primary keys of bundles it needs
    ResourceLocation ToLocation() const;
};

struct EntryRecord {
    std::string key;
    std::string bundle;
    std::vector<std::string> dependencies;  // keys of the assets it refers to
};

struct ContentCatalog {
    std::string version;
    std::map<std::string, BundleRecord, std::less<>> bundles;
    std::map<std::string, EntryRecord, std::less<>> entries;

    const EntryRecord* FindEntry(std::string_view key) const;
    const BundleRecord* FindBundle(std::string_view primaryKey) const;
    // Every bundle the key needs: its own, those of the assets it refers to
    // and their bundle dependencies, each once.
    std::vector<const BundleRecord*> BundlesFor(std::string_view key) const;

    // Nothing, with the reason, for a document that is not a valid catalog
    // (including bundle names that are not plain file names).
    static std::optional<ContentCatalog> Parse(std::string_view json, std::string* error);
    std::string Serialize() const;
};

// A bundle name safe to use as a file name in the cache.
bool IsPlainFileName(std::string_view name);
// A version text usable in file names ("1.0.17", "2024-05.b").
bool IsValidVersionText(std::string_view version);

}  // namespace engine::content
