#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>

#include "platform/render/ImageCodec.h"

namespace engine {

namespace {
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Texture2D::Texture2D(int width, int height, std::string name)
    : Texture(std::move(name), std::max(width, 0), std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              Color32{255, 255, 255, 255}) {}

std::size_t Texture2D::Index(int x, int y) const {
    // Coordinates outside the texture clamp to its edge, as sampling does.
    x = std::clamp(x, 0, std::max(width_ - 1, 0));
    y = std::clamp(y, 0, std::max(height_ - 1, 0));
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (pixels_.empty()) return {};
    return pixels_[Index(x, y)];
}

Color Texture2D::GetPixel(int x, int y) const {
    Color32 c = GetPixel32(x, y);
    return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color color) {
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[Index(x, y)] = Color32{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

void Texture2D::SetPixels32(std::vector<Color32> pixels) {
    if (pixels.size() != pixels_.size()) return;  // the engine refuses a wrong count
    pixels_ = std::move(pixels);
}

bool Texture2D::Reinitialize(int width, int height) {
    if (width < 0 || height < 0) return false;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color32{});
    return true;
}

bool Texture2D::LoadImage(std::string_view bytes, std::string* error) {
    DecodedImage image;
    if (!DecodeImage(bytes, image, error)) {
        decodeFailed_ = true;
        ++updateCount_;  // what it shows changed
        return false;
    }
    width_ = image.width;
    height_ = image.height;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Images are stored top row first; the engine's rows go bottom-up.
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = image.rgba.data() + static_cast<std::size_t>(height_ - 1 - y) * width_ * 4;
        for (int x = 0; x < width_; ++x)
            pixels_[Index(x, y)] = Color32{row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
    }
    Apply();
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> rgba(pixels_.size() * 4);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color32& c = pixels_[Index(x, y)];
            std::uint8_t* out = rgba.data() + (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
        }
    return EncodePng(width_, height_, rgba);
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format, std::string name)
    : Texture(std::move(name), std::max(width, 0), std::max(height, 0)), depth_(depth), format_(format) {}

bool RenderTexture::Create() {
    created_ = width_ > 0 && height_ > 0;
    return created_;
}

}  // namespace engine
