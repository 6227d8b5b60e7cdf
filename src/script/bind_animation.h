#pragma once
// Script exposure of the timeline and animator bridges
// (src/script/bind_animation.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {
// CallLuaPlayableAsset, AnimatorExtension, AnimatorManager, AnimatorEventComponent.
void BindAnimation(engine::lua::Binder& binder);
}  // namespace ZebFramework
