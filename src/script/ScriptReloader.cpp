/*
 * Finds changed .lua files by comparing stamps and hands the modules loaded from them to a Lua
 * chunk that reloads them. Poll limits how often ReloadChanged runs; ReloadChanged takes the files
 * from Changed, finds their names in package.loaded and calls Reload for each name. Every look
 * replaces the stamps, so a change is reported once, whether or not its reload succeeds. The
 * chunk's table is kept in the state's registry, so it is loaded once per state.
 */
#include "script/ScriptReloader.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "core/BuildConstants.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "log/Log.h"
#include "platform/catalog/ContentPaths.h"
#include "platform/core/Debug.h"
#include "platform/lua/LuaState.h"
#include "script/LuaManager.h"
#include "script/ScriptReloaderChunk.h"
#include "script/ZebLuaFileUtils.h"

namespace ScriptKit {

namespace fs = std::filesystem;
using ZebFramework::Log;

namespace {
// Registry key of the loaded reload chunk.
char g_reloaderKey;

// "net.Client" and "net/Client" both name "net/Client.lua".
std::string ScriptFileOf(std::string moduleName) {
    std::replace(moduleName.begin(), moduleName.end(), '.', '/');
    return moduleName.ends_with(".lua") || moduleName.ends_with(".txt") ? moduleName : moduleName + ".lua";
}

std::string ReaderName(std::string moduleName) {
    std::replace(moduleName.begin(), moduleName.end(), '.', '/');
    return moduleName;
}

std::string ContentPath(const std::string& file) {
    return std::string(ZebFramework::ZebConst::ShortLuaPath()) + "/" + file;
}

// Names in package.loaded whose script is the file.
std::vector<std::string> ModulesOf(lua_State* L, const std::string& file) {
    std::vector<std::string> names;
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // Only string keys are read: lua_tostring would turn a number key into a string in place
        // and upset lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) {
            std::string name = lua_tostring(L, -2);
            // One file can be loaded under several names, such as "net.Client" and "net/Client",
            // so the walk goes on after a match.
            if (ScriptFileOf(name) == file) names.push_back(std::move(name));
        }
        // Drops the value but leaves the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

// Pushes the reload chunk's table, loading it into the state on first use.
void PushReloader(engine::lua::LuaState& state) {
    lua_State* L = state.Raw();
    // The variable's address is the key, so it cannot clash with a string key in the registry.
    lua_pushlightuserdata(L, &g_reloaderKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    if (luaL_loadbuffer(L, detail::kReloaderChunk, sizeof(detail::kReloaderChunk) - 1, "=ScriptReloader") !=
        0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw engine::lua::ScriptError(message, {});
    }
    state.PCall(0, 1);
    lua_pushlightuserdata(L, &g_reloaderKey);
    // lua_rawset consumes this copy; the table below it stays on the stack for the caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}
}  // namespace

ScriptReloader::ScriptReloader(fs::path folder, std::chrono::milliseconds interval)
    : folder_(std::move(folder)),
      interval_(interval),
      nextPoll_(std::chrono::steady_clock::now() + interval) {
    // The result is dropped on purpose: the call fills stamps_, so files already there do not
    // count as new at the first poll.
    Changed();
}

std::unique_ptr<ScriptReloader> ScriptReloader::ForContent() {
    if (engine::content::HasBuiltContent()) {
        engine::Debug::LogWarning("--watch: " + engine::content::RuntimePath() +
                                  " is built content, whose scripts cannot change; nothing is watched");
        return nullptr;
    }
    fs::path folder =
        fs::path(engine::content::PlainContentFolder()) / ZebFramework::ZebConst::ShortLuaPath();
    engine::Debug::Log("--watch: reloading changed scripts of " + folder.string());
    return std::make_unique<ScriptReloader>(folder);
}

std::vector<std::string> ScriptReloader::Changed() {
    std::vector<std::string> changed;
    std::map<std::string, Stamp> now;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".lua") continue;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string rel = path.lexically_relative(folder_).generic_string();
        std::error_code timeError;
        // The inode catches a file replaced by renaming another over it, even when time and size
        // happen to match.
        Stamp stamp{fs::last_write_time(path, timeError), static_cast<std::uintmax_t>(st.st_size),
                    static_cast<std::uintmax_t>(st.st_ino)};
        auto seen = stamps_.find(rel);
        if (seen == stamps_.end() || !(seen->second == stamp)) changed.push_back(rel);
        now.emplace(std::move(rel), stamp);
    }
    // Deleted files are not carried over, so one that comes back later is reported as new.
    stamps_ = std::move(now);
    return changed;
}

void ScriptReloader::Poll() {
    auto now = std::chrono::steady_clock::now();
    if (now < nextPoll_) return;
    // Counted from now and not from the missed deadline, so a long frame is not followed by a
    // burst of polls.
    nextPoll_ = now + interval_;
    ReloadChanged();
}

int ScriptReloader::ReloadChanged() {
    std::vector<std::string> changed = Changed();
    if (changed.empty()) return 0;
    auto* host = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    engine::lua::LuaState* state = host ? host->GetLuaState() : nullptr;
    // Before the state exists, the first require reads the file as it is.
    if (!state || !state->IsOpen()) return 0;
    int reloaded = 0;
    for (const std::string& file : changed) {
        // The names are copied out first, so the walk over package.loaded has ended before a
        // reload can change that table.
        std::vector<std::string> modules = ModulesOf(state->Raw(), file);
        if (modules.empty()) {
            if (file == "Main.lua" || file == "vandu.lua")
                Log::Instance().warn(
                    ContentPath(file) +
                    " changed: it runs once at start-up, not as a module; restart to apply it");
            continue;  // never required: the first require reads it as it is
        }
        // Counts modules, not files: a file loaded under two names adds 2 when both reload.
        for (const std::string& name : modules) reloaded += Reload(*state, name) ? 1 : 0;
    }
    return reloaded;
}

bool ScriptReloader::Reload(engine::lua::LuaState& state, const std::string& moduleName) {
    const std::string path = ContentPath(ScriptFileOf(moduleName));
    lua_State* L = state.Raw();
    // Results are read relative to this height, and both ways out return the stack to it.
    const int base = lua_gettop(L);
    try {
        PushReloader(state);
        lua_getfield(L, -1, "Reload");
        // With the chunk's table gone, the function sits at base + 1, where the first result lands
        // after the call.
        lua_remove(L, -2);
        lua_pushlstring(L, moduleName.data(), moduleName.size());
        state.PushScript(ReaderName(moduleName));
        state.PCall(2, 3);
        bool ok = lua_toboolean(L, base + 1);
        std::string text = lua_isstring(L, base + 2) ? lua_tostring(L, base + 2) : "";
        std::string traceback = lua_isstring(L, base + 3) ? lua_tostring(L, base + 3) : "";
        // Only after the texts are copied, since the pointers from lua_tostring hold only while
        // the values stay on the stack.
        lua_settop(L, base);
        if (ok) {
            Log::Instance().info("Reloaded " + path + " (module " + moduleName + "): " + text);
            return true;
        }
        Log::Instance().error("Reload of " + path + " failed, the old code runs on: " + text, traceback);
    } catch (const std::exception& e) {
        // A throw can come from any step above, so whatever was pushed by then is cut off here.
        lua_settop(L, base);
        std::string traceback;
        if (auto* se = dynamic_cast<const engine::lua::ScriptError*>(&e)) traceback = se->traceback();
        Log::Instance().error("Reload of " + path + " failed, the old code runs on: " + e.what(), traceback);
    }
    return false;
}

}  // namespace ScriptKit
