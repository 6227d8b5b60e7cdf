#pragma once
// LuaState: owns one LuaJIT state. Standard libraries, "cjson" and
// "cjson.safe" preloaded, a `require` loader that reads every script through
// the owner's script reader, the search-path list, running files and chunks,
// calls by dotted name, protected calls with a traceback, garbage collection,
// and Close. Main thread only, except that function handles may be dropped
// anywhere (their release waits for ReleasePending).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <lua.hpp>

#include "platform/lua/Error.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/Stack.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/StateCore.h"

namespace engine::lua {

class Binder;

class LuaState {
  public:
    // Script text for a module name ("Main", "net/Client"; dots of `require`
    // are already slashes); nothing when there is no such script. May throw,
    // which becomes the error of the run or the require.
    using ScriptReader = std::function<std::optional<std::string>(std::string_view moduleName)>;

    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The raw state, null once closed.
    lua_State* Raw() const { return core_->L; }
    bool IsOpen() const { return core_->L != nullptr; }
    // The LuaState that owns L (or one of its coroutines).
    static LuaState* From(lua_State* L);

    void SetScriptReader(ScriptReader reader) { reader_ = std::move(reader); }
    void SetErrorReporter(ErrorReporter reporter) { core_->reporter = std::move(reporter); }
    void ReportError(const std::string& message, const std::string& traceback) const {
        core_->Report(message, traceback);
    }

    // Search entries in package form: "\\" becomes "/", a "/" is added when
    // missing, then "?.lua". Entries are never listed twice; false when the
    // entry was already there.
    bool AddSearchPath(std::string_view folder, bool front = false);
    // Adds an entry exactly as given.
    bool AddSearchEntry(std::string entry, bool front = false);
    // Removes a folder (in package form) or an entry; false when absent.
    bool RemoveSearchPath(std::string_view folderOrEntry);
    const std::vector<std::string>& SearchPaths() const { return searchPaths_; }
    static std::string PackageForm(std::string_view folder);

    // Runs the bootstrap script (once) and caches the value-type metatables
    // it defines. Throws ScriptError when the bootstrap fails.
    void Start(std::string_view bootstrap = "vandu");
    bool IsStarted() const { return started_; }

    // Reads a script through the reader and runs it. Throws ScriptError on a
    // missing script or a script error.
    void DoFile(std::string_view name);
    // Reads a script through the reader and pushes it compiled, under the
    // chunk name `require` gives it, without running it. Throws ScriptError
    // (nothing pushed) on a missing script or a syntax error.
    void PushScript(std::string_view name);
    // Runs a chunk of text. Throws ScriptError.
    void DoString(std::string_view code, std::string_view chunkName = "=DoString");

    // Calls a global function by dotted name ("Network.OnSocket", resolved
    // table by table). A missing function is reported and answers false (or
    // nothing); a script error throws ScriptError.
    template <class R = void, class... A>
    auto Call(std::string_view dottedName, const A&... args)
        -> std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
    // Pushes the value at a dotted name; pushes nothing and answers false
    // when some part is missing. Never runs metamethods.
    bool PushGlobal(std::string_view dottedName);

    // lua_pcall with a traceback: the function and nargs arguments are on
    // top. On error the stack is restored and ScriptError is thrown.
    void PCall(int nargs, int nresults);

    void CollectGarbage();
    std::size_t MemoryInUse() const;

    // Releases the references of handles dropped on other threads. The frame
    // loop calls it once per frame (the looper does too).
    void ReleasePending() { core_->ReleasePending(); }

    // Disposes the state; idempotent. Handles made from it are not called.
    void Close();
    // Expires when the state is closed.
    std::weak_ptr<const void> LifeToken() const { return life_; }

    Binder& binder() { return *binder_; }

  private:
    friend class LuaFunction;
    static int Loader(lua_State* L);
    void OpenRuntime();
    void LoadChunk(std::string_view code, const std::string& chunkName);
    std::string ReadScript(std::string_view name);
    [[noreturn]] void ThrowResultError(std::string_view name, int base, const char* what);
    void ReportMissing(std::string_view name) const;

    std::shared_ptr<detail::StateCore> core_;
    std::shared_ptr<const int> life_;
    std::unique_ptr<Binder> binder_;
    ScriptReader reader_;
    std::vector<std::string> searchPaths_;
    bool started_ = false;
};

template <class R, class... A>
auto LuaState::Call(std::string_view dottedName, const A&... args)
    -> std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> {
    constexpr bool kVoid = std::is_void_v<R>;
    lua_State* L = Raw();
    if (!L || !PushGlobal(dottedName)) {
        if (L) ReportMissing(dottedName);
        if constexpr (kVoid)
            return false;
        else
            return std::nullopt;
    }
    int base = lua_gettop(L) - 1;
    StackGuard guard(L, -1);  // the function pushed above is consumed
    try {
        (PushValue(L, args), ...);
    } catch (const std::exception& e) {
        ThrowResultError(dottedName, base, e.what());
    }
    PCall(static_cast<int>(sizeof...(A)), kVoid ? 0 : 1);
    if constexpr (kVoid) {
        return true;
    } else {
        std::optional<R> result;
        try {
            result.emplace(Stack<std::remove_cvref_t<R>>::Check(L, -1));
        } catch (const std::exception& e) {
            ThrowResultError(dottedName, base, e.what());
        }
        lua_settop(L, base);
        return result;
    }
}

}  // namespace engine::lua
