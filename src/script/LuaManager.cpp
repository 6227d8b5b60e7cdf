#include "script/LuaManager.h"

#include <lua.hpp>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/BuildConstants.h"
#include "core/Names.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/lua/engine/BindEngine.h"
#include "platform/system/Application.h"
#include "script/Util.h"
#include "script/ZebLuaFileUtils.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace ScriptKit {

using ZebFramework::ZebConst;
using ZebFramework::ZebLuaFileUtils;

namespace {
// Every script comes through the reader current at the moment of the read.
// A failed read is a script error of the run or the require.
std::optional<std::string> ReadScript(std::string_view name) {
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = ZebLuaFileUtils::Instance()->ReadFile(std::string(name));
    } catch (const engine::lua::ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        throw engine::lua::ScriptError(e.what(), {});
    }
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Script errors that native code does not rethrow go to the engine's log
// stream as exceptions, where the log facade's hook records them. Only the
// Lua traceback goes with them: the native stack of the reporter says
// nothing about the script.
void ReportScriptError(const std::string& message, const std::string& traceback) {
    std::size_t start = traceback.find_first_not_of("\r\n");
    engine::Debug::LogScriptError(message,
                                  start == std::string::npos ? std::string() : traceback.substr(start));
}
}  // namespace

void LuaManager::Awake() {
    CreateState();
}

void LuaManager::CreateState() {
    lua = std::make_shared<engine::lua::LuaState>();
    lua->SetScriptReader(ReadScript);
    // Errors name scripts by their content path ("Assets/Lua/Main.lua:12:").
    lua->SetChunkNamer([](std::string_view name) { return ZebLuaFileUtils::ScriptKey(std::string(name)); });
    lua->SetErrorReporter(ReportScriptError);
    OpenCJson();
    if (!engine::Application::settings().scriptJit)
        luaJIT_setmode(lua->Raw(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_settop(lua->Raw(), 0);
    {
        // Binding fills the process's type tables; the first state fills
        // them, states made on other threads at the same time wait for it
        // and then find every entry in place.
        static std::mutex binding;
        std::lock_guard lock(binding);
        engine::lua::BindEngine(lua->binder());
        if (frameworkBindings) frameworkBindings(lua->binder());
    }
    // Script functions become native callbacks at the boundary (std::function
    // parameters), so the runtime needs no delegate table; script routines
    // run on Beat.Update, which the looper this host attaches drives.
}

void LuaManager::OpenCJson() {
    if (!lua || !lua->IsOpen()) return;
    lua_State* L = lua->Raw();
    const std::pair<const char*, lua_CFunction> modules[] = {{"cjson", luaopen_cjson},
                                                             {"cjson.safe", luaopen_cjson_safe}};
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    for (const auto& [name, open] : modules) {
        open(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

void LuaManager::InitStart() {
    if (!lua || !lua->IsOpen()) return;
    InitLuaPath();
    lua->Start();
    StartLooper();
}

void LuaManager::InitLuaPath() {
    ZebConst::Initialize();
    auto reader = ZebLuaFileUtils::Instance();
    if (ZebConst::DataBundleMode) {
        reader->AddSearchPath(ZebConst::UpdatePath);
        reader->AddSearchPath(Util::DataPath());
    } else {
        reader->AddSearchPath(ZebConst::LuaDir);
        reader->AddSearchPath(ZebConst::VanduDir);
    }
}

void LuaManager::StartLooper() {
    // One looper per state: a second one would dispatch every frame event twice.
    if (LuaLooper* current = loop.get(); current && current->GetState() == lua.get()) return;
    loop = gameObject()->AddComponent<LuaLooper>();
    loop->SetState(lua);
}

void LuaManager::DoFile(const std::string& filename) {
    if (lua && lua->IsOpen()) lua->DoFile(filename);
}

std::optional<std::vector<LuaValue>> LuaManager::CallFunction(std::string_view funcName,
                                                              const std::vector<LuaValue>& args) {
    if (!lua || !lua->IsOpen()) return std::nullopt;
    lua_State* L = lua->Raw();
    const int base = lua_gettop(L);
    if (!lua->PushGlobal(funcName)) {
        // An ordinary miss, not a script error: a warning, no interceptor.
        engine::Debug::LogWarning("script function '" + std::string(funcName) + "' does not exist");
        return std::nullopt;
    }
    try {
        for (const LuaValue& arg : args) arg.Push(L);
    } catch (...) {
        lua_settop(L, base);
        throw;
    }
    lua->PCall(static_cast<int>(args.size()), LUA_MULTRET);
    std::vector<LuaValue> results;
    for (int i = base + 1; i <= lua_gettop(L); ++i) results.push_back(LuaValue::FromStack(L, i));
    lua_settop(L, base);
    return results;
}

void LuaManager::LuaGC() {
    if (lua) lua->CollectGarbage();
}

void LuaManager::LateUpdate() {
    if (closeRequested_) Close();
}

void LuaManager::Close() {
    closeRequested_ = false;
    if (LuaLooper* current = loop.get()) engine::World::Instance().Destroy(current);
    loop = {};
    if (lua) lua->Close();
    lua.reset();
}

}  // namespace ScriptKit

// The typed accessor of the manager bases (core/Base.h).
ScriptKit::LuaManager* ManagerAccess::LuaManager() {
    return Cached(m_LuaMgr, ScriptKit::ManagerName::Lua);
}
