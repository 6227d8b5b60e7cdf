#pragma once
// Script exposure of the managers (src/managers/bind_managers.cpp).
namespace engine::lua {
class Binder;
}

namespace ScriptKit {
// Registers ScriptKit.TimerInfo, TimerManager, ThreadManager, PanelManager,
// SoundManager and ZebFramework.VersionUpdateManager.
void BindManagers(engine::lua::Binder& binder);
}  // namespace ScriptKit
