#pragma once
// Script exposure of the framework core (src/core/bind_core.cpp).
namespace engine::lua {
class Binder;
}

namespace ScriptKit {
// Registers the component bases (globals Base, Manager, View;
// ZebFramework.ZebManager), ScriptKit.AppConst, ZebFramework.ZebConst and
// ZebLocalConst, and ZebFramework.AsyncTask. First of the framework: every
// class after it finds its base.
void BindCore(engine::lua::Binder& binder);
}  // namespace ScriptKit
