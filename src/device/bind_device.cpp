// Script exposure of the device bridge. NativeManager has no script members
// yet; it is registered so scripts can hold, compare and print it.
#include "device/bind_device.h"

#include "device/NativeManager.h"
#include "platform/lua/Binder.h"

namespace ScriptKit {

void BindDevice(engine::lua::Binder& b) {
    b.Class<NativeManager, ::Manager>("ScriptKit", "NativeManager", "Messages to and from the Android side");
}

}  // namespace ScriptKit
