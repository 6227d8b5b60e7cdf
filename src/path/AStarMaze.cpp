#include "path/AStarMaze.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace ZebFramework {

void AStarMaze::Update() {
    if (!mapNeedUpdate) return;
    mapNeedUpdate = false;
    if (!tilemap || !srcGrid) {
        // Reported once per request rather than every frame.
        engine::Debug::LogError("AStarMaze " + gameObject()->name() +
                                ": a tilemap and a source grid are needed to show the map");
        return;
    }
    tilemap->ApplyMap(*srcGrid, 0);
}

}  // namespace ZebFramework
