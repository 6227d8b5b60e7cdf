/*
 * Runs a Lua collection through the registered LuaManager, or does nothing without one.
 */
#include "app/ClearMemory.h"

#include "app/Facade.h"
#include "app/Names.h"
#include "script/LuaManager.h"

namespace ScriptKit {

void ClearMemory() {
    if (auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua)) lua->LuaGC();
}

}  // namespace ScriptKit
