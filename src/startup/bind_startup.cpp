// Script exposure of the start-up wiring: the GameManager.
#include "startup/bind_startup.h"

#include "platform/lua/Binder.h"
#include "startup/GameManager.h"

namespace ScriptKit {

// The template arguments name the class and its base, so ::Manager should be bound earlier;
// RegisterFrameworkBindings calls BindCore first for such bases. The coroutines behind
// CheckExtractResource are not exposed to scripts.
void BindStartUp(engine::lua::Binder& b) {
    b.Class<GameManager, ::Manager>("ScriptKit", "GameManager",
                                    "Starts the resources and the script \"Main\"")
        .Method("CheckExtractResource", &GameManager::CheckExtractResource,
                "Initializes the resources and starts Main")
        .Method("OnResourceInited", &GameManager::OnResourceInited,
                "Initializes the resource manager, then starts Main");
}

}  // namespace ScriptKit
