#pragma once
// Levels of detail: a group lists, per level, the renderers drawn at that
// level and the screen height below which the next level takes over. The
// billboard renderer draws a camera-facing picture of its object.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class BillboardRenderer : public Component {
  public:
    static const char* StaticTypeName() { return "BillboardRenderer"; }
    const char* TypeName() const override { return StaticTypeName(); }
    bool enabled = true;
};

struct LOD {
    float screenRelativeTransitionHeight = 0;
    std::vector<Ref<Component>> renderers;
};

class LODGroup : public Component {
  public:
    static const char* StaticTypeName() { return "LODGroup"; }
    const char* TypeName() const override { return StaticTypeName(); }

    // A copy: a change reaches the group only through SetLODs.
    std::vector<LOD> GetLODs() const { return lods_; }
    void SetLODs(std::vector<LOD> lods) { lods_ = std::move(lods); }
    int lodCount() const { return static_cast<int>(lods_.size()); }

  private:
    std::vector<LOD> lods_;
};

}  // namespace engine
