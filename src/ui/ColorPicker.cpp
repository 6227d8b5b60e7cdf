/*
 * Keeps one picked colour as hue, saturation, value and alpha in currentColorHSV and turns it into
 * pixels, a marker position, a preview and hex text. Start builds the textures and hooks the
 * widgets; from then on the square sets saturation and value, and the bar sets hue. Both paths
 * write currentColorHSV before they move the marker and call Publish, which derives the outgoing
 * colour from it. The gradient is separate: it recolours vertices by their place in a bounding box
 * and shares only ToColor32 with the picker.
 */
#include "ui/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/GameObject.h"

using namespace engine;

namespace ZebFramework {

// The hue circle is cut into six sectors, and f is the position inside one. For h 0.5 with s and v
// at 1, h6 is 3, f is 0, p is 0 and q is 1, so sector 3 gives 0, 1, 1, which is cyan.
Color HSVToRGB(float h, float s, float v) {
    h = h - std::floor(h);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    float h6 = h * 6;
    // A tiny negative h can round to exactly 1 after the wrap, making h6 equal 6; the remainder
    // sends it back to sector 0.
    int sector = static_cast<int>(h6) % 6;
    float f = h6 - std::floor(h6);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

// Rounds to nearest where ToColor32 truncates: a channel of 0.5 is 127.5, so the text says 80
// (128) while the pixel byte is 127.
std::string ColorToHexRGB(Color c) {
    auto byte = [](float x) { return std::clamp(static_cast<int>(std::lround(x * 255)), 0, 255); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

Color32 ToColor32(Color c) {
    auto byte = [](float x) {
        float v = x * 255;
        // NaN would pass through clamp, and converting it to an integer is undefined, so a channel
        // that is not finite becomes 0.
        return static_cast<std::uint8_t>(std::isfinite(v) ? std::clamp(v, 0.0f, 255.0f) : 0.0f);
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void ZebColorPicker::Start() {
    if (scrollRectSaturation)
        scrollRectSaturation->onValueChanged.AddListener([this](Vector2 p) { OnSaturationClick(p); });
    if (scrollbarHue) scrollbarHue->onValueChanged.AddListener([this](float v) { OnHueClick(v); });
    int w = std::max(1, static_cast<int>(piexlWidth)), h = std::max(1, static_cast<int>(piexlHeight));
    saturationTexture_ = std::make_unique<Texture2D>(w, h, "saturation");
    hueTexture_ = std::make_unique<Texture2D>(std::max(1, static_cast<int>(huePiexWidth)), h, "hue");
    if (saturation) saturation->texture = saturationTexture_.get();
    if (hue) hue->texture = hueTexture_.get();
    // The bar runs against the hue: a hue of 0.25 puts it at 0.75, and OnHueClick subtracts from 1
    // again to get back.
    if (scrollbarHue) scrollbarHue->set_value(1 - currentColorHSV.x);
    UpdateSaturation(currentColorHSV);
    UpdateHue();
    UpdateSaturationPoint(currentColorHSV);
}

// Saturation grows along x and value along y, so row 0 is black. Only hsv.x is read, which is why
// OnHueClick redraws the square and OnSaturationClick does not.
void ZebColorPicker::UpdateSaturation(Vector4 hsv) {
    if (!saturationTexture_) return;
    Texture2D& t = *saturationTexture_;
    std::vector<Color32> px(static_cast<std::size_t>(t.width()) * t.height());
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            px[std::size_t(y) * t.width() + x] = ToColor32(HSVToRGB(hsv.x, x / piexlWidth, y / piexlHeight));
    t.SetPixels32(std::move(px));
    t.Apply();
    if (saturation) saturation->texture = &t;
}

// Each row is one hue at the current saturation and value. Neither click handler calls this, so
// the strip keeps its look while the user picks.
void ZebColorPicker::UpdateHue() {
    if (!hueTexture_) return;
    Texture2D& t = *hueTexture_;
    std::vector<Color32> px(static_cast<std::size_t>(t.width()) * t.height());
    for (int y = 0; y < t.height(); ++y) {
        Color32 c = ToColor32(HSVToRGB(y / piexlHeight, currentColorHSV.y, currentColorHSV.z));
        for (int x = 0; x < t.width(); ++x) px[std::size_t(y) * t.width() + x] = c;
    }
    t.SetPixels32(std::move(px));
    t.Apply();
    if (hue) hue->texture = &t;
}

Vector2 ZebColorPicker::SquareSize() const {
    RectTransform* rt = saturation ? saturation->rectTransform() : nullptr;
    return rt ? engine::Vector2(rt->rect().width, rt->rect().height) : Vector2(0);
}

// The marker is placed from the centre of the square: saturation 0.75 on a width of 200 gives x
// 50. OnSaturationClick is the inverse, 50 / 200 + 0.5.
void ZebColorPicker::UpdateSaturationPoint(Vector4 hsv) {
    Vector2 size = SquareSize();
    if (scrollRectSaturation && scrollRectSaturation->content)
        scrollRectSaturation->content->set_anchoredPosition(
            {(hsv.y - 0.5f) * size.x, (hsv.z - 0.5f) * size.y});
}

void ZebColorPicker::OnSaturationClick(Vector2 point) {
    Vector2 size = SquareSize();
    // A square of no size has no point inside: the centre stands for it.
    currentColorHSV.y = size.x > 0 ? point.x / size.x + 0.5f : 0.5f;
    currentColorHSV.z = size.y > 0 ? point.y / size.y + 0.5f : 0.5f;
    UpdateSaturationPoint(currentColorHSV);
    Publish();
}

void ZebColorPicker::OnHueClick(float value) {
    currentColorHSV.x = 1 - value;
    UpdateSaturationPoint(currentColorHSV);
    Publish();
    UpdateSaturation(currentColorHSV);
}

Color ZebColorPicker::CurrentColor() const {
    Color c = HSVToRGB(currentColorHSV.x, currentColorHSV.y, currentColorHSV.z);
    c.a = currentColorHSV.w;
    return c;
}

void ZebColorPicker::Publish() {
    Color c = CurrentColor();
    if (selectedColorImg) selectedColorImg->color = c;
    // The text carries no alpha, although the preview and the callback receive it.
    if (selectColorInput) selectColorInput->set_text(ColorToHexRGB(c));
    if (onColorChanged) onColorChanged(c);
}

}  // namespace ZebFramework

void ZebGradient::SetColor(Color one, Color two) {
    OneColor = ZebFramework::ToColor32(one);
    TwoColor = ZebFramework::ToColor32(two);
}

void ZebGradient::ModifyMesh(std::vector<UIVertex>& stream) {
    if (!isActiveAndEnabled() || stream.empty()) return;
    Apply(stream);
}

// Colours are written only once a group's box is complete. In Every mode with groups of 6,
// vertices 0 to 5 are coloured when i reaches 5; a shorter tail keeps the colours it came with.
void ZebGradient::Apply(std::vector<UIVertex>& v) const {
    if (v.empty()) return;
    struct B {
        float minX, maxX, minY, maxY;
    };
    auto start = [&](std::size_t i) {
        return B{v[i].position.x, v[i].position.x, v[i].position.y, v[i].position.y};
    };
    auto colour = [&](UIVertex& vx, const B& b) {
        float H = b.maxY - b.minY, W = b.maxX - b.minX, x = vx.position.x, y = vx.position.y;
        float t = 0;
        switch (m_GradientType) {
            case GradientType::TopToDown:
                t = std::abs(b.maxY - y) / H;
                break;
            case GradientType::DownToTop:
                t = std::abs(y - b.minY) / H;
                break;
            case GradientType::LeftToRight:
                t = std::abs(x - b.minX) / W;
                break;
            case GradientType::RightToLeft:
                t = std::abs(b.maxX - x) / W;
                break;
            // The slopes add both distances, so t runs from corner to opposite corner: in a box 10
            // wide and 30 high, the lower left vertex gets 30 / 40 = 0.75.
            case GradientType::LeftSlope:
                t = (std::abs(b.maxY - y) + std::abs(x - b.minX)) / (H + W);
                break;
            case GradientType::RightSlope:
                t = (std::abs(b.maxY - y) + std::abs(b.maxX - x)) / (H + W);
                break;
        }
        // A group of no extent (an empty quad) divides 0 by 0: its start colour.
        if (!std::isfinite(t)) t = 0;
        // Per channel, truncated to a byte (t is not clamped; the byte is).
        auto mix = [t](std::uint8_t a, std::uint8_t b) {
            float f = a + (float(b) - float(a)) * t;
            return static_cast<float>(static_cast<std::uint8_t>(std::clamp(f, 0.0f, 255.0f))) / 255.0f;
        };
        vx.color = Color{mix(OneColor.r, TwoColor.r), mix(OneColor.g, TwoColor.g),
                         mix(OneColor.b, TwoColor.b), mix(OneColor.a, TwoColor.a)};
    };
    B b = start(0);
    std::size_t groupStart = 0;
    int every = std::max(1, m_Everyword);
    for (std::size_t i = 0; i < v.size(); ++i) {
        float x = v[i].position.x, y = v[i].position.y;
        if (y > b.maxY)
            b.maxY = y;
        else if (y < b.minY)
            b.minY = y;
        if (x > b.maxX)
            b.maxX = x;
        else if (x < b.minX)
            b.minX = x;
        if (m_Whole == Whole::Every && (i + 1) % every == 0) {
            for (std::size_t j = groupStart; j <= i; ++j) colour(v[j], b);
            groupStart = i + 1;
            // The next box is seeded from its first vertex, and after the last group there is none
            // to read.
            if (i + 1 < v.size()) b = start(i + 1);
        }
    }
    if (m_Whole == Whole::Whole)
        for (auto& vx : v) colour(vx, b);
}
