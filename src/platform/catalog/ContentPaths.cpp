/*
 * Works out content and cache folders from Application's paths on each call, looking on disk for
 * settings.json every time, so an answer can change once that file appears.
 */
#include "platform/catalog/ContentPaths.h"

#include <filesystem>

#include "platform/system/Application.h"

namespace engine::content {

namespace {
// An empty folder is refused first; joined with "/", it would name a file at the filesystem root.
bool HasSettings(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_regular_file(folder + "/" + kSettingsFileName, ec);
}
}  // namespace

std::string RuntimePath() {
    const std::string& streaming = Application::streamingAssetsPath();
    if (HasSettings(streaming)) return streaming;
    if (HasSettings(Application::dataPath())) return Application::dataPath();
    // Returned even without settings.json, which is why HasBuiltContent tests the result again.
    return streaming;
}

bool HasBuiltContent() {
    return HasSettings(RuntimePath());
}

std::string PlainContentFolder() {
    return Application::dataPath();
}

std::string CacheFolder() {
    return Application::persistentDataPath() + "/ZebContent";
}
std::string CatalogCacheFolder() {
    return CacheFolder() + "/catalogs";
}
std::string BundleCacheFolder() {
    return CacheFolder() + "/bundles";
}

}  // namespace engine::content
