#pragma once
// Script exposure of the input and event bridges (src/ui/bind_ui_events.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

void BindUiEvents(engine::lua::Binder& binder);

}  // namespace ZebFramework
