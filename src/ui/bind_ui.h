#pragma once
// Script exposure of the interface widgets (src/ui/bind_ui.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

// Registers every widget family of src/ui under its module.
void BindUi(engine::lua::Binder& binder);

}  // namespace ZebFramework
