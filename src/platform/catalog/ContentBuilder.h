#pragma once
// Turns a content folder into a built content root: bundles under
// "Android/", catalog_<version>.json, catalog_<version>.hash and
// settings.json (docs/content-format.md). Keys are the paths below the
// source folder. Files group into one bundle per folder, taken to the
// third level ("Assets/Res/UI/..." -> one bundle); a bundle's name carries
// a digest of its contents, so changed content gets a new name and a
// client never mistakes an old bundle for a new one.
#include <cstddef>
#include <string>

namespace engine::content {

struct ContentBuildOptions {
    std::string sourceFolder;
    std::string outputFolder;
    std::string version;    // in file names: letters, digits, ".", "_", "-"
    std::string remoteUrl;  // http(s) base of the remote catalogs and bundles; empty: none
};

struct ContentBuildReport {
    bool ok = false;
    std::string error;        // what stopped the build, naming the file
    bool badOptions = false;  // the options themselves were refused (nothing was read)
    std::size_t entries = 0;
    std::size_t bundles = 0;
};

ContentBuildReport BuildContent(const ContentBuildOptions& options);

}  // namespace engine::content
