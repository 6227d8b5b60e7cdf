#pragma once
// The script reader of the game: scripts are text assets of the content
// system under "Assets/Lua", read through the ResourceManager; the search
// entries serve only the path lookups that scripts ask for. A script the
// content does not hold is read from the runtime's script folder when that
// has it (vandu.lua ships with Zeb), so the game's own copy wins. One
// instance per process, made on first use of Instance; scripts and hosts may
// replace it.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Context.h"
#include "script/LuaFileUtils.h"

namespace ZebFramework {

class ZebLuaFileUtils : public ScriptKit::LuaFileUtils {
  public:
    // The native module of the external Lua debugger: never read as a script.
    static constexpr const char* kDebuggerModule = "debugger_core";

    static std::shared_ptr<ZebLuaFileUtils> Instance();
    static void SetInstance(std::shared_ptr<ZebLuaFileUtils> replacement);

    // The bytes of "Assets/Lua/<name>" (".lua" added unless the name ends in
    // ".lua" or ".txt"); when the content does not hold that key, the
    // runtime's "<name>", else nothing. A key the content holds but cannot
    // load throws.
    std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& fileName) override;
    // The same script as text.
    std::string ReadLuaFileText(const std::string& fileName);
    // The first existing file among the search entries, "?.lua" replaced by
    // the name (hashed when ZebConst.DataBundleMode); hits are cached.
    std::optional<std::string> GetLuaFilePath(const std::string& fileName);
    void ClearPathCache() { LUA_FILE_PATH_CACHE.clear(); }

    // The content key of a script name.
    static std::string ScriptKey(const std::string& fileName);

    // The folder of the scripts that ship with Zeb. Default: "share/zeb/lua"
    // beside the executable's folder (the build tree and an installed tree
    // have that layout), else the source tree's "runtime/lua". Hosts that
    // embed the framework set their own (empty: none).
    static std::string RuntimeScriptFolder();
    static void SetRuntimeScriptFolder(std::string folder);

    std::map<std::string, std::string> LUA_FILE_PATH_CACHE;

  private:
    // The runtime's copy of a script the content does not hold.
    static std::optional<std::vector<std::uint8_t>> RuntimeScript(const std::string& fileName);

    // One per client context (platform/core/Context.h).
    static inline engine::ContextValue<std::shared_ptr<ZebLuaFileUtils>, struct InstanceTag> instance;
    static inline std::optional<std::string> runtimeFolder;
};

}  // namespace ZebFramework
