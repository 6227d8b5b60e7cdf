/*
 * Builds a sprite over a texture it refers to, filling in a missing name or scale.
 */
#include "platform/render/Sprite.h"

namespace engine {

// An empty name takes the texture's, if there is one. A scale of zero or less becomes 100, which
// keeps size() from dividing by zero.
Sprite::Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, std::string name)
    : Object(name.empty() && texture ? texture->name() : std::move(name)),
      texture_(texture),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f) {}

}  // namespace engine
