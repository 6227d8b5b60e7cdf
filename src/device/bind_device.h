#pragma once
// Script exposure of the device bridge (src/device/bind_device.cpp).
namespace engine::lua {
class Binder;
}

namespace ScriptKit {
// Registers ScriptKit.NativeManager.
void BindDevice(engine::lua::Binder& binder);
}  // namespace ScriptKit
