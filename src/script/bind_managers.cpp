// Managers whose members come with their own subsystems, registered here
// as classes while those subsystems bind nothing of them, so scripts can
// hold, compare and print them from the start.
#include "device/NativeManager.h"
#include "platform/lua/Binder.h"
#include "script/Bindings.h"

namespace ScriptKit {

void BindManagerClasses(engine::lua::Binder& b) {
    b.Class<NativeManager, ::Manager>("ScriptKit", "NativeManager", "Messages to and from the Android side");
}

}  // namespace ScriptKit
