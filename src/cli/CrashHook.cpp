// A deliberate crash in native code, reachable only from a test that sets
// the environment variable; it proves that a fatal signal prints a
// symbolized native stack and the running script's traceback.
#include <cstdlib>
#include <cstring>

#include "cli/Commands.h"
#include "platform/lua/Error.h"
#include "platform/lua/LuaState.h"

namespace zeb::cli {

namespace {

// Read through a volatile: the compiler must not see the null and drop the
// path (with the script bookkeeping before it) as undefined.
int* volatile g_nothing = nullptr;

// Not instrumented: under UBSan the load would be reported and aborted before
// it faults, and the signal is what is under test.
__attribute__((noinline, no_sanitize("undefined"))) int DereferenceNullForCrashTest() {
    return *g_nothing;
}

int CrashForTest(lua_State* L) {
    return engine::lua::Protect(L, "__zeb_test_crash", [] { return DereferenceNullForCrashTest(); });
}

}  // namespace

void InstallCrashTestHook(engine::lua::LuaState& lua) {
    const char* hook = std::getenv("ZEB_TEST_CRASH_HOOK");
    if (!hook || std::strcmp(hook, "null-dereference") != 0 || !lua.IsOpen()) return;
    lua_register(lua.Raw(), "__zeb_test_crash", CrashForTest);
}

}  // namespace zeb::cli
