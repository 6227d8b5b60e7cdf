#pragma once
// The HSV colour picker (a saturation-value square, a hue strip, a preview
// and a hex text) and the two-colour gradient mesh effect.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Texture.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/Selectable.h"
#include "ui/ScrollSnap.h"

namespace ZebFramework {

// h, s, v in 0..1 (h wraps) to an opaque colour.
engine::Color HSVToRGB(float h, float s, float v);
// Six upper-case hex digits, red, green and blue, no leading mark.
std::string ColorToHexRGB(engine::Color c);
// Each channel times 255, truncated, clamped to 0..255.
engine::Color32 ToColor32(engine::Color c);

class ZebColorPicker : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "ZebColorPicker"; }

    engine::Ref<engine::RawImage> saturation;
    engine::Ref<engine::RawImage> hue;
    engine::Ref<engine::RawImage> selectedColorImg;
    engine::Ref<engine::InputField> selectColorInput;
    engine::Ref<ZebScrollRectClick> scrollRectSaturation;
    engine::Ref<engine::Scrollbar> scrollbarHue;
    std::function<void(engine::Color)> onColorChanged;
    engine::Vector4 currentColorHSV{0, 1, 1, 1};
    float piexlWidth = 256, piexlHeight = 256, huePiexWidth = 50;

    // The references are set by whoever builds the picker, so the start
    // steps run at Start rather than at creation.
    void Start() override;
    void OnSaturationClick(engine::Vector2 point);
    void OnHueClick(float value);
    void UpdateSaturation(engine::Vector4 hsv);
    void UpdateHue();
    void UpdateSaturationPoint(engine::Vector4 hsv);
    engine::Color CurrentColor() const;
    engine::Texture2D* saturationTexture2D() const { return saturationTexture_.get(); }
    engine::Texture2D* hueTexture2D() const { return hueTexture_.get(); }

  private:
    void Publish();
    engine::Vector2 SquareSize() const;
    std::unique_ptr<engine::Texture2D> saturationTexture_, hueTexture_;
};

}  // namespace ZebFramework

// Colours a graphic's vertices with a two-colour gradient, per group of
// vertices (a character) or over the whole graphic.
class ZebGradient : public engine::Behaviour, public engine::IMeshModifier {
  public:
    enum class Whole { Every = 0, Whole = 1 };
    enum class GradientType {
        TopToDown = 0,
        DownToTop = 1,
        LeftToRight = 2,
        RightToLeft = 3,
        LeftSlope = 4,
        RightSlope = 5
    };
    const char* TypeName() const override { return "ZebGradient"; }

    engine::Color32 OneColor{255, 255, 255, 255};
    engine::Color32 TwoColor{0, 0, 0, 255};
    Whole m_Whole = Whole::Every;
    GradientType m_GradientType = GradientType::TopToDown;
    int m_Everyword = 6;

    void SetColor(engine::Color one, engine::Color two);
    void ModifyMesh(std::vector<engine::UIVertex>& stream) override;
    // The gradient over a vertex list (the mesh step without the checks).
    void Apply(std::vector<engine::UIVertex>& v) const;
};
