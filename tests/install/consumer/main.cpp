// A host of its own: a Lua state with the framework's bindings, started with
// the runtime's bootstrap read from the installed package.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/lua/LuaState.h"
#include "startup/Bindings.h"
#include "zeb/Version.h"

int main() {
    engine::lua::LuaState lua;
    ScriptKit::RegisterFrameworkBindings(lua.binder());
    lua.SetScriptReader([](std::string_view name) -> std::optional<std::string> {
        std::ifstream in(std::string(ZEB_RUNTIME_LUA_DIR) + "/" + std::string(name) + ".lua");
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    });
    lua.Start();
    lua.DoString("assert(Beat and Routine and ZebFramework.ZebConst, 'bootstrap and bindings')");
    std::cout << "consumer of Zeb " << ZEB_VERSION << ": Lua state started\n";
    return 0;
}
