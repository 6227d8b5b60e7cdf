#pragma once

namespace engine::lua {
class Binder;
}

namespace Pathwright {

// Registers the script surface of the path subsystem: module Pathwright
// (Grid3di, Vec3di, Vec3df, Vec3diList, AStarAgent, SearchState),
// ZebFramework.AStarFollow and the global Tilemap.
void BindPath(engine::lua::Binder& binder);

}  // namespace Pathwright
