/*
 * Runs a LuaJIT state for the engine, with a `require` that asks the script reader for text.
 * DoFile, PushScript and `require` pass that text with a name from ChunkName to LoadChunk, while
 * DoString brings its own. DoFile and DoString then run the result through PCall, which turns a
 * failure into ScriptError. core_->L tells whether the state is open and is null after Close. The
 * search list is only stored; Loader goes by the reader alone.
 */
#include "platform/lua/LuaState.h"

#include <algorithm>

#include "platform/core/Debug.h"
#include "platform/lua/Binder.h"
#include "platform/lua/ChunkCache.h"
#include "platform/lua/ValueTypes.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace engine::lua {

namespace {
// Registry key whose value is the owning LuaState.
char g_stateKey;

bool HasScriptExtension(std::string_view name) {
    return name.ends_with(".lua") || name.ends_with(".txt");
}

// Calls the openers directly and files their results in `_LOADED`, the table behind
// package.loaded, so `require "cjson"` finds the module there and never reaches Loader.
void OpenJson(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    luaopen_cjson(L);
    lua_setfield(L, -2, "cjson");
    luaopen_cjson_safe(L);
    lua_setfield(L, -2, "cjson.safe");
    lua_pop(L, 1);
}

int ReportErrorFn(lua_State* L) {
    auto* state = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Protect(L, "Runtime.ReportError", [&] {
        StackGuard guard(L);
        std::string message = ErrorText(L, 1);
        std::string traceback = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
        state->ReportError(message, traceback);
        return guard.Returns(0);
    });
}

}  // namespace

LuaState::LuaState() : core_(std::make_shared<detail::StateCore>()), life_(std::make_shared<int>(0)) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::runtime_error("cannot create a Lua state");
    // Stored before the setup steps, so that Close in the catch block can free the state.
    core_->L = L;
    try {
        luaL_openlibs(L);
        OpenJson(L);
        lua_pushlightuserdata(L, &g_stateKey);
        lua_pushlightuserdata(L, this);
        lua_rawset(L, LUA_REGISTRYINDEX);
        core_->messageHandlerRef = detail::MakeMessageHandlerRef(L);
        detail::MakeCaller(*core_);
        OpenRuntime();
        binder_ = std::make_unique<Binder>(*this);
    } catch (...) {
        Close();  // the destructor does not run for a half-made state
        throw;
    }
    lua_settop(L, 0);
}

LuaState::~LuaState() {
    Close();
}

// Coroutines share the registry with their main state, so either may be passed. Without an entry
// the result is null.
LuaState* LuaState::From(lua_State* L) {
    lua_pushlightuserdata(L, &g_stateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

void LuaState::OpenRuntime() {
    lua_State* L = Raw();
    // require: preload first, then the script reader; nothing from the file
    // system or native libraries.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, Loader, 1);
    lua_rawseti(L, -2, 2);
    // Clears from the top down so the list never has a hole: with LuaJIT's usual four loaders,
    // slot 4 goes, then 3, leaving preload and Loader.
    for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pop(L, 1);
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);

    lua_newtable(L);
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, ReportErrorFn, 1);
    lua_setfield(L, -2, "ReportError");
    lua_pushcfunction(L, IsNullFunction);
    lua_setfield(L, -2, "IsNull");
    lua_setglobal(L, "Runtime");
}

// Follows the protocol of `require`: a returned function is the module and gets run, a returned
// string means not found and joins the final error text. A syntax error throws instead of counting
// as a miss. "net.Client" reaches the reader as "net/Client".
int LuaState::Loader(lua_State* L) {
    auto* self = static_cast<LuaState*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Protect(L, "require", [&] {
        StackGuard guard(L);
        std::string name = luaL_checkstring(L, 1);
        std::replace(name.begin(), name.end(), '.', '/');
        if (!self->reader_) throw std::runtime_error("no script reader is set");
        std::optional<std::string> text = self->reader_(name);
        if (!text) {
            std::string miss = "\n\tno script '" + name + "' from the script reader";
            lua_pushlstring(L, miss.data(), miss.size());
            return guard.Returns(1);
        }
        self->LoadChunk(*text, self->ChunkName(name));
        return guard.Returns(1);
    });
}

// The "@" tells Lua that the rest is a file name to show in messages. Without a chunkNamer_,
// "net/Client" gives "@net/Client.lua" and "a.txt" gives "@a.txt".
std::string LuaState::ChunkName(std::string_view name) const {
    // Appended: "@" + std::string(...) trips GCC 12's false -Wrestrict at -O3.
    std::string chunk = "@";
    if (chunkNamer_) return chunk += chunkNamer_(name);
    chunk += name;
    if (!HasScriptExtension(name)) chunk += ".lua";
    return chunk;
}

std::string LuaState::PackageForm(std::string_view folder) {
    std::string entry(folder);
    std::replace(entry.begin(), entry.end(), '\\', '/');
    if (entry.empty() || entry.back() != '/') entry += '/';
    return entry + "?.lua";
}

bool LuaState::AddSearchPath(std::string_view folder, bool front) {
    return AddSearchEntry(PackageForm(folder), front);
}

// Compares the exact text; an entry already listed keeps its place even when front is true.
bool LuaState::AddSearchEntry(std::string entry, bool front) {
    if (std::find(searchPaths_.begin(), searchPaths_.end(), entry) != searchPaths_.end()) return false;
    if (front)
        searchPaths_.insert(searchPaths_.begin(), std::move(entry));
    else
        searchPaths_.push_back(std::move(entry));
    return true;
}

// Removes at most one entry: "lib" is looked up as given, then as "lib/?.lua".
bool LuaState::RemoveSearchPath(std::string_view folderOrEntry) {
    for (const std::string& entry : {std::string(folderOrEntry), PackageForm(folderOrEntry)}) {
        auto it = std::find(searchPaths_.begin(), searchPaths_.end(), entry);
        if (it != searchPaths_.end()) {
            searchPaths_.erase(it);
            return true;
        }
    }
    return false;
}

void LuaState::Start(std::string_view bootstrap) {
    if (started_) return;
    DoFile(bootstrap);
    CacheValueMetatables(Raw());
    // Set last, so a bootstrap that throws leaves the state unstarted and Start can run it again.
    started_ = true;
}

std::string LuaState::ReadScript(std::string_view name) {
    if (!IsOpen()) throw ScriptError("the Lua state is closed", {});
    if (!reader_) throw ScriptError("no script reader is set", {});
    std::optional<std::string> text = reader_(name);
    if (!text) throw MissingScriptError(std::string(name));
    return std::move(*text);
}

void LuaState::LoadChunk(std::string_view code, const std::string& chunkName) {
    lua_State* L = Raw();
    if (LoadSharedChunk(L, code, chunkName) != 0) {
        std::string message = ErrorText(L, -1);
        lua_pop(L, 1);
        throw ScriptError(message, {});
    }
}

void LuaState::DoFile(std::string_view name) {
    std::string text = ReadScript(name);
    StackGuard guard(Raw());
    LoadChunk(text, ChunkName(name));
    PCall(0, 0);
}

void LuaState::PushScript(std::string_view name) {
    std::string text = ReadScript(name);
    LoadChunk(text, ChunkName(name));
}

void LuaState::DoString(std::string_view code, std::string_view chunkName) {
    if (!IsOpen()) throw ScriptError("the Lua state is closed", {});
    StackGuard guard(Raw());
    LoadChunk(code, std::string(chunkName));
    PCall(0, 0);
}

void LuaState::PCall(int nargs, int nresults) {
    lua_State* L = Raw();
    // The handler has to sit below the function, because lua_pcall removes the function and its
    // arguments. With the function at 3 and two arguments, the top is 5 and fn is 3; the insert
    // then puts the handler at 3 and the function at 4.
    int fn = lua_gettop(L) - nargs;
    detail::PushMessageHandler(L, *core_);
    lua_insert(L, fn);
    int rc;
    {
        detail::RunningScope running(L);  // for the crash handler (see Protect)
        rc = lua_pcall(L, nargs, nresults, fn);
    }
    if (rc == 0) {
        lua_remove(L, fn);
        return;
    }
    std::string message, traceback;
    detail::TakeError(L, message, traceback);
    throw ScriptError(message, traceback);
}

// Keeps one value on the stack while walking: the key is replaced by what it names, then the
// parent is removed. An empty part, as in "a..b", fails, and so does a non-table before the last
// part. A global holding false still counts as found.
bool LuaState::PushGlobal(std::string_view dottedName) {
    lua_State* L = Raw();
    if (!L) return false;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = dottedName.find('.', start);
        std::string_view part = dottedName.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!lua_istable(L, -1) || part.empty()) {
            lua_pop(L, 1);
            return false;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void LuaState::ReportMissing(std::string_view name) const {
    Debug::LogWarning("script function '" + std::string(name) + "' does not exist");
}

// Call comes here when an argument or result fails to convert. base is the height below the
// function, so cutting back to it drops whatever the call left.
void LuaState::ThrowResultError(std::string_view name, int base, const char* what) {
    lua_settop(Raw(), base);
    throw ScriptError(std::string(name) + ": " + what, {});
}

void LuaState::CollectGarbage() {
    if (IsOpen()) lua_gc(Raw(), LUA_GCCOLLECT, 0);
}

std::size_t LuaState::MemoryInUse() const {
    if (!IsOpen()) return 0;
    // Lua gives whole kilobytes and the remaining bytes separately: 100 and 512 make 102912.
    return static_cast<std::size_t>(lua_gc(Raw(), LUA_GCCOUNT, 0)) * 1024 +
           static_cast<std::size_t>(lua_gc(Raw(), LUA_GCCOUNTB, 0));
}

void LuaState::Close() {
    lua_State* L = core_->L;
    if (!L) return;
    // Handles see the state gone before any finaliser runs.
    core_->L = nullptr;
    core_->caller = nullptr;
    life_.reset();
    lua_close(L);
    // The registry references waiting here died with the state, so they are dropped without being
    // released. The lock is needed because handles may be dropped on other threads meanwhile.
    std::lock_guard lock(core_->pendingMutex);
    core_->pending.clear();
}

}  // namespace engine::lua
