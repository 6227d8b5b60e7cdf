#pragma once
// Where content lives. The runtime folder is the installed content root
// (settings.json, catalogs, bundles under "Android/"): the streaming assets
// folder when it holds settings.json, else the application data folder when
// that one does. Without either, the data folder serves as a plain content
// folder (key = path below it). The cache lives under the persistent data
// folder: "ZebContent/catalogs" (downloaded catalogs and their hashes) and
// "ZebContent/bundles" (downloaded bundles, by file name).
#include <string>

namespace engine::content {

inline constexpr const char* kSettingsFileName = "settings.json";
inline constexpr const char* kBundleFolderName = "Android";

std::string RuntimePath();
// True when RuntimePath() holds settings.json (a built content root).
bool HasBuiltContent();
// The plain content folder served when there is no built content.
std::string PlainContentFolder();

std::string CacheFolder();
std::string CatalogCacheFolder();
std::string BundleCacheFolder();

}  // namespace engine::content
