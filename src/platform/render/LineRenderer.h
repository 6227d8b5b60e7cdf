#pragma once
// A polyline drawn through its positions with a width at each end. The host
// keeps the shape; a renderer that draws reads it from here.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"

namespace engine {

class LineRenderer : public Component {
  public:
    static const char* StaticTypeName() { return "LineRenderer"; }
    static void RegisterType();

    bool enabled = true;
    bool useWorldSpace = true;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};
    Ref<Material> sharedMaterial;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // New points start at the origin; a negative count is 0.
    void set_positionCount(int count) { positions_.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }
    // Indices outside the line are ignored (read as zero).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& positions) { positions_ = positions; }
    const std::vector<Vector3>& positions() const { return positions_; }

  private:
    std::vector<Vector3> positions_;
};

}  // namespace engine
