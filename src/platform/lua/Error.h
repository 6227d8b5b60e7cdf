#pragma once
// Errors at the Lua boundary, and the one helper that turns a C++ exception
// into a Lua error. LuaJIT on x86-64 unwinds with the system unwinder: a C++
// exception thrown through Lua frames reaches pcall as "C++ exception" and
// loses its text, so every bound call catches here, leaves the catch block,
// and only then raises the Lua error.
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include "platform/core/Debug.h"

namespace engine::lua {

// A value at the boundary that does not fit what the native side expects.
// Parts of the location ("argument 2", "element 3") are prepended on the way
// out, so the final text reads "Class.Member: argument 2: element 3: ...".
class ArgError : public std::exception {
  public:
    explicit ArgError(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }
    void Prepend(std::string_view where);

  private:
    std::string text_;
};

// A script error seen by native code: the message and the Lua traceback.
class ScriptError : public TracedError {
  public:
    ScriptError(const std::string& message, std::string traceback)
        : TracedError(message, std::move(traceback)) {}
    const std::string& traceback() const { return trace(); }
};

// A script the reader does not hold ("Main" when the content lacks
// Assets/Lua/Main.lua): a setup problem rather than a fault in a script.
class MissingScriptError : public ScriptError {
  public:
    explicit MissingScriptError(std::string name)
        : ScriptError("script '" + name + "' does not exist", {}), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

// The Lua thread running the innermost native call made from a script, or
// null outside script calls; the crash handler prints its traceback.
lua_State* RunningScriptThread();
namespace detail {
// Volatile: a crash handler reads it, so no store may be optimised away.
inline thread_local lua_State* volatile t_runningThread = nullptr;
struct RunningScope {
    lua_State* previous;
    explicit RunningScope(lua_State* L) : previous(t_runningThread) { t_runningThread = L; }
    ~RunningScope() { t_runningThread = previous; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};
}  // namespace detail
// Writes the Lua traceback of the running script thread to a file
// descriptor, without allocating through Lua (for the crash handler);
// nothing outside script calls.
void WriteRunningTraceback(int fd);

// "number expected, got string": the text of a type mismatch at `idx`.
std::string Mismatch(lua_State* L, int idx, std::string_view expected);
// The script-side name of the value at idx: a bound class name or a Lua type.
std::string DescribeValue(lua_State* L, int idx);

// Pushes "chunk:line: " of the nearest script frame (skipping the binder's
// own glue) followed by the message.
void PushErrorMessage(lua_State* L, std::string_view context, std::string_view message);

// Runs body (returning a result count); a std::exception becomes a Lua error
// whose text names the context. The message is pushed inside the handler;
// lua_error is raised only after the catch block has ended, when the C++
// exception is gone.
// The context is read only when there is an error: a hot binding passes a
// function that finds its name, which then costs nothing on success.
// The crash handler's mark: the script entries (LuaState::PCall,
// LuaFunction) mark their thread for the whole call, so a native call on
// that thread finds it marked and writes nothing; one from a coroutine marks
// its own thread for its duration.
template <class Context = std::string_view, class Body>
int Protect(lua_State* L, const Context& context, Body&& body) {
    bool failed = false;
    const auto guarded = [&]() -> int {
        try {
            return body();
        } catch (const std::exception& e) {
            if constexpr (std::is_invocable_v<const Context&>)
                PushErrorMessage(L, std::string_view(context()), e.what());
            else
                PushErrorMessage(L, std::string_view(context), e.what());
            failed = true;
            return 0;
        }
    };
    int n;
    if (detail::t_runningThread == L) {
        n = guarded();
    } else {
        detail::RunningScope running(L);
        n = guarded();
    }
    return failed ? lua_error(L) : n;
}

// The error object at idx as text (tostring rules, __tostring honoured).
std::string ErrorText(lua_State* L, int idx);

}  // namespace engine::lua
