#pragma once
// Script exposure of the start-up wiring (src/startup/bind_startup.cpp).
namespace engine::lua {
class Binder;
}

namespace ScriptKit {
// Registers ScriptKit.GameManager.
void BindStartUp(engine::lua::Binder& binder);
}  // namespace ScriptKit
