#pragma once

#include <memory>

#include "path/Grid3di.h"
#include "path/Tilemap.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace ZebFramework {

// Pushes a grid to a tilemap on request: ParseGrid() marks it, and the next
// frame shows layer 0 of srcGrid.
class AStarMaze : public engine::Behaviour {
  public:
    engine::Ref<::Tilemap> tilemap;
    std::shared_ptr<Pathwright::Grid3di> srcGrid;
    std::shared_ptr<Pathwright::Grid3di> resGrid;
    bool mapNeedUpdate = false;

    void ParseGrid() { mapNeedUpdate = true; }
    void Update() override;
};

}  // namespace ZebFramework
