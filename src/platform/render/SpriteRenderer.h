#pragma once
// Shows a sprite on its object, tinted by a colour. The host draws nothing;
// the component holds what an engine would draw, for the code that chooses
// it and the tests that check it.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Sprite.h"

namespace engine {

class SpriteRenderer : public Component {
  public:
    Ref<Sprite> sprite;  // none draws nothing
    Color color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    // Draw order: by sorting layer value (higher on top), then by order.
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool enabled = true;

    // Registers the type and its fields with the TypeRegistry, so that
    // AddComponent("SpriteRenderer"), prefabs and Instantiate know it. Once
    // per process; later calls do nothing.
    static void RegisterType();
};

}  // namespace engine
