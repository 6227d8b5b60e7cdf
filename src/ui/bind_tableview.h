#pragma once
// Script exposure of the table view and the pass-through area (src/ui/bind_tableview.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

void BindTableView(engine::lua::Binder& binder);

}  // namespace ZebFramework
