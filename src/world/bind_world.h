#pragma once

namespace engine::lua {
class Binder;
}

namespace ZebFramework {

// Registers the script surface of the world components: Glidepath.MotionGenerator
// (with its Keyframe), ZebFramework.LineComponent, SmoothFollow, AutoProjector,
// Cell, Joint, MeshUtil, BuildConst, MoveConst, TriggerConst, and the on-demand
// ZebFramework.BoxCaster.
void BindWorld(engine::lua::Binder& binder);

}  // namespace ZebFramework
