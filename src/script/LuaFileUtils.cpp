/*
 * Keeps the reader's search entries in order and without duplicates. Folders are first put into
 * package form, so both ways of adding meet in one exact text comparison.
 */
#include "script/LuaFileUtils.h"

#include <algorithm>

#include "platform/lua/LuaState.h"

namespace ScriptKit {

std::optional<std::vector<std::uint8_t>> LuaFileUtils::ReadFile(const std::string&) {
    return std::nullopt;
}

bool LuaFileUtils::AddSearchPath(std::string_view path, bool front) {
    return AddSearchEntry(engine::lua::LuaState::PackageForm(path), front);
}

bool LuaFileUtils::AddSearchEntry(const std::string& entry, bool front) {
    // A listed entry keeps its place, even with front.
    if (std::find(searchPaths.begin(), searchPaths.end(), entry) != searchPaths.end()) return false;
    searchPaths.insert(front ? searchPaths.begin() : searchPaths.end(), entry);
    return true;
}

}  // namespace ScriptKit
