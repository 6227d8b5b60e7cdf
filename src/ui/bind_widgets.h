#pragma once
// Script exposure of the scroll, colour, wheel and small widgets.
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

void BindWidgets(engine::lua::Binder& binder);
// Their component types, for cloning and adding by name.
void RegisterWidgetTypes();

}  // namespace ZebFramework
