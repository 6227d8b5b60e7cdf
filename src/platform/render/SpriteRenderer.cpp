/*
 * Describes the component to the type registry, so that code knowing only names can reach its base
 * and data fields.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void SpriteRenderer::RegisterType() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find(typeid(SpriteRenderer))) return;  // a second registration would list each field twice
    // The strings are the names by which the fields are looked up; a field added to the class
    // needs its own entry here.
    registry.Register<SpriteRenderer>("SpriteRenderer")
        .Base<Component>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("sortingLayer", &SpriteRenderer::sortingLayer)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("enabled", &SpriteRenderer::enabled);
}

}  // namespace engine
