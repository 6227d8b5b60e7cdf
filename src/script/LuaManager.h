#pragma once
// The Lua host manager. (Filled in with the script host.)
#include <string>

#include "app/Base.h"

namespace ScriptKit {

class LuaManager : public Manager {
public:
    void InitStart() {}
    void DoFile(const std::string&) {}
    void LuaGC() {}
    void Close() {}
};

}  // namespace ScriptKit
