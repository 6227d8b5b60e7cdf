#include "script/ZebLuaFileUtils.h"

#include <filesystem>
#include <stdexcept>

#include "content/ResourceManager.h"
#include "core/BuildConstants.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "platform/catalog/AssetLoader.h"
#include "platform/catalog/ContentSystem.h"
#include "platform/system/FileRead.h"
#include "script/FileUtils.h"

namespace ZebFramework {

namespace {
std::string WithScriptExtension(const std::string& name) {
    return name.ends_with(".lua") || name.ends_with(".txt") ? name : name + ".lua";
}

// Looked up on every read: the registry is the one source of managers.
ResourceManager& Resources() {
    auto* res = AppFacade::Instance().GetManager<ResourceManager>(ScriptKit::ManagerName::Resource);
    if (!res) throw std::runtime_error("no ResourceManager is registered to read scripts");
    return *res;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}
}  // namespace

std::shared_ptr<ZebLuaFileUtils> ZebLuaFileUtils::Instance() {
    std::shared_ptr<ZebLuaFileUtils> current = instance;
    if (!current) instance = current = std::make_shared<ZebLuaFileUtils>();
    return current;
}

void ZebLuaFileUtils::SetInstance(std::shared_ptr<ZebLuaFileUtils> replacement) {
    instance = std::move(replacement);
}

std::string ZebLuaFileUtils::ScriptKey(const std::string& fileName) {
    return std::string(ZebConst::ShortLuaPath()) + "/" + WithScriptExtension(fileName);
}

std::string ZebLuaFileUtils::RuntimeScriptFolder() {
    if (runtimeFolder) return *runtimeFolder;
    // The executable does not move while it runs: found once, not at every miss.
    static const std::string found = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        fs::path beside = exe.parent_path().parent_path() / "share" / "zeb" / "lua";
        if (!ec && fs::is_directory(beside, ec)) return beside.string();
        return std::string(ZEB_SOURCE_DIR) + "/runtime/lua";
    }();
    return found;
}

void ZebLuaFileUtils::SetRuntimeScriptFolder(std::string folder) {
    runtimeFolder = std::move(folder);
}

std::optional<std::vector<std::uint8_t>> ZebLuaFileUtils::RuntimeScript(const std::string& fileName) {
    const std::string folder = RuntimeScriptFolder();
    const std::string name = WithScriptExtension(fileName);
    // The same rule as content keys: a script name never leaves the folder.
    if (folder.empty() || !engine::content::IsValidContentKey(name)) return std::nullopt;
    const std::string path = folder + "/" + name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return std::nullopt;
    // A file that is there but cannot be read (no file descriptors left) is
    // that failure, not a script the game lacks.
    std::string why;
    auto text = engine::ReadWholeFile(path, &why);
    if (!text) throw std::runtime_error(why);
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::optional<std::vector<std::uint8_t>> ZebLuaFileUtils::ReadFile(const std::string& fileName) {
    if (fileName == kDebuggerModule) return std::nullopt;
    const std::string key = ScriptKey(fileName);
    // A script the content does not hold is a miss, not a failed load; the
    // scripts that ship with Zeb stand in for those a game leaves out.
    if (engine::content::IsInitialized() && !engine::content::Contains(key)) return RuntimeScript(fileName);
    return Resources().LoadTextBytesSync(key);
}

std::string ZebLuaFileUtils::ReadLuaFileText(const std::string& fileName) {
    if (auto shipped = RuntimeScript(fileName)) return std::string(shipped->begin(), shipped->end());
    return Resources().LoadTextContentSync(ScriptKey(fileName));
}

std::optional<std::string> ZebLuaFileUtils::GetLuaFilePath(const std::string& fileName) {
    std::string source = WithScriptExtension(fileName);
    if (auto hit = LUA_FILE_PATH_CACHE.find(fileName); hit != LUA_FILE_PATH_CACHE.end()) return hit->second;
    if (ZebConst::DataBundleMode) source = FileUtils::Md5Path(source, ZebConst::Ext);
    for (const std::string& entry : searchPaths) {
        std::string candidate = entry;
        ReplaceAll(candidate, "?.lua", source);
        if (FileUtils::IsFileExists(candidate)) {
            LUA_FILE_PATH_CACHE[fileName] = candidate;
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace ZebFramework
