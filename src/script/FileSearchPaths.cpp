// The search-path operations of FileUtils (declared in app/FileUtils.h):
// lookups through ordered folder lists with hashed file names, and the
// script reader's list.
#include <algorithm>
#include <filesystem>

#include "app/BuildConstants.h"
#include "app/FileUtils.h"
#include "log/Log.h"
#include "script/ZebLuaFileUtils.h"

namespace ZebFramework {

// A cached path is returned without testing the disk again. Misses are not cached, so a file that
// appears later can still be found.
std::optional<std::string> FileUtils::GetFilePath(const std::string& fileName, bool noMd5) {
    if (auto hit = FILE_PATH_CACHE.find(fileName); hit != FILE_PATH_CACHE.end()) return hit->second;
    std::string name = !noMd5 && ZebConst::DataBundleMode ? Md5Path(fileName, ZebConst::Ext) : fileName;
    // Folder order is priority: the first folder holding the file wins.
    for (const std::string& folder : searchPaths) {
        std::string candidate = (std::filesystem::path(folder) / name).string();
        if (IsFileExists(candidate)) {
            FILE_PATH_CACHE[fileName] = candidate;
            return candidate;
        }
    }
    return std::nullopt;
}

std::string FileUtils::GetFileName(const std::string& fileName, bool keepExt) {
    if (!ScriptKit::AppConst::ResBundleMode) return fileName;
    // The whole name is hashed, folders included, so "ui/a.png" with keepExt becomes 32 hex digits
    // followed by ".png".
    return Md5Path(fileName, keepExt ? std::filesystem::path(fileName).extension().string() : ZebConst::Ext);
}

std::optional<std::string> FileUtils::GetLuaFilePath(const std::string& fileName) {
    return ZebLuaFileUtils::Instance()->GetLuaFilePath(fileName);
}

void FileUtils::AddSearchPath(const std::string& path, bool front) {
    Log::Instance().infoFormat("add search path:{0}, front:{1}", {path, front});
    auto old = std::find(searchPaths.begin(), searchPaths.end(), path);
    // The index is taken before erase, which invalidates the iterator; -1 marks a path that is new
    // to the list.
    std::ptrdiff_t oldIndex = old == searchPaths.end() ? -1 : old - searchPaths.begin();
    if (old != searchPaths.end()) searchPaths.erase(old);
    searchPaths.insert(front ? searchPaths.begin() : searchPaths.end(), path);
    std::ptrdiff_t newIndex = front ? 0 : static_cast<std::ptrdiff_t>(searchPaths.size()) - 1;
    // Cached hits depend on folder order. With {A, B}, adding B at the back goes from 1 to 1 and
    // keeps the cache; adding A at the back goes from 0 to 1 and clears it.
    if (newIndex != oldIndex) FILE_PATH_CACHE.clear();
}

void FileUtils::AddLuaSearchPath(const std::string& path, bool front) {
    ZebLuaFileUtils::Instance()->AddSearchEntry(path, front);
}

void FileUtils::ClearPathCache() {
    ZebLuaFileUtils::Instance()->ClearPathCache();
    FILE_PATH_CACHE.clear();
}

}  // namespace ZebFramework
