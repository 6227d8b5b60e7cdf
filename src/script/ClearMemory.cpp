#include "script/ClearMemory.h"

#include "core/Facade.h"
#include "core/Names.h"
#include "platform/catalog/ContentSystem.h"
#include "script/LuaManager.h"

namespace ScriptKit {

// The host has no managed heap to collect; its unreferenced assets are
// unloaded, then the scripts' garbage is collected.
void ClearMemory() {
    engine::content::UnloadUnusedAssets();
    if (auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua)) lua->LuaGC();
}

}  // namespace ScriptKit
