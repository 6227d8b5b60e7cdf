#pragma once
// Script exposure of the log facade (src/log/bind_log.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {
// Registers ZebFramework.Log and its levels.
void BindLog(engine::lua::Binder& binder);
}  // namespace ZebFramework
