#pragma once
// Script exposure of the content managers (src/content/bind_content.cpp).
namespace engine::lua {
class Binder;
}

namespace ZebFramework {

// Registers ZebFramework.ResourceManager, ZebFramework.SceneManager,
// ZebFramework.VersionUpdateManager and the global SceneInstance. The
// object pools are not visible to scripts.
void BindContent(engine::lua::Binder& binder);

}  // namespace ZebFramework
