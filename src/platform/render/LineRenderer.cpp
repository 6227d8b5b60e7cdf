/*
 * Registers the line's flags, widths and colours by name and gives bounds-checked access to single
 * points. The point count changes only through set_positionCount or SetPositions.
 */
#include "platform/render/LineRenderer.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void LineRenderer::RegisterType() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find(typeid(LineRenderer))) return;
    registry.Register<LineRenderer>("LineRenderer")
        .Base<Component>()
        .Field("enabled", &LineRenderer::enabled)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor);
}

// Never grows the line: with two points, index 1 is written and index 2 is dropped.
void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index >= 0 && index < positionCount()) positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    // Must come before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= positionCount()) return {0, 0, 0};
    return positions_[static_cast<std::size_t>(index)];
}

}  // namespace engine
