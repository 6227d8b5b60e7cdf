#pragma once
// A sprite: a rectangle of a texture with a pivot and a pixels-per-unit
// scale. The sprite refers to its texture; whoever loaded both owns both.
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"

namespace engine {

class Sprite : public Object {
  public:
    // rect in pixels of the texture; pivot normalised (0.5, 0.5 = centre).
    Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit = 100.0f, std::string name = {});

    static const char* StaticTypeName() { return "Sprite"; }
    const char* TypeName() const override { return StaticTypeName(); }

    Texture2D* texture() const { return texture_.get(); }
    Rect rect() const { return rect_; }
    // Pivot in pixels from the rect's lower left corner.
    Vector2 pivot() const { return Vector2(pivot_.x * rect_.width, pivot_.y * rect_.height); }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Nine-slice border in pixels: left, bottom, right, top.
    Vector4 border() const { return border_; }
    void set_border(Vector4 b) { border_ = glm::max(b, Vector4(0)); }
    // Size in world units.
    Vector2 size() const { return Vector2(rect_.width, rect_.height) / pixelsPerUnit_; }

  private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    Vector4 border_{0, 0, 0, 0};
};

}  // namespace engine
