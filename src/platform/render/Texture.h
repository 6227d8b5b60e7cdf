#pragma once
// Textures: the common base, 2D textures with RGBA pixels held in memory
// (decoded from PNG or JPEG, encodable to PNG), and render textures. The
// host has no GPU, so "upload" (Apply) only marks the pixels as current.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace engine {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture : public Object {
  public:
    static const char* StaticTypeName() { return "Texture"; }
    const char* TypeName() const override { return StaticTypeName(); }

    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode() const { return filterMode_; }
    void set_filterMode(FilterMode mode) { filterMode_ = mode; }
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void set_wrapMode(TextureWrapMode mode) { wrapMode_ = mode; }

  protected:
    Texture(std::string name, int width, int height)
        : Object(std::move(name)), width_(width), height_(height) {}
    int width_;
    int height_;

  private:
    FilterMode filterMode_ = FilterMode::Bilinear;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
};

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
};

class Texture2D : public Texture {
  public:
    // A texture of the given size, every pixel opaque white as engines make them.
    Texture2D(int width, int height, std::string name = {});

    static const char* StaticTypeName() { return "Texture2D"; }
    const char* TypeName() const override { return StaticTypeName(); }

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    Color32 GetPixel32(int x, int y) const;
    // Row-major from the bottom row up, as the engine orders pixels.
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    void SetPixels32(std::vector<Color32> pixels);
    // These pixels are what to show (after a failed decode too).
    void Apply() {
        ++updateCount_;
        decodeFailed_ = false;
    }
    int updateCount() const { return updateCount_; }
    bool Reinitialize(int width, int height);

    // Replaces size and pixels with a decoded PNG or JPEG. False (pixels
    // unchanged) when the bytes are not an image stb can read; *error says
    // why. The texture then stands for a broken image (the renderer shows
    // it as a magenta box) until it loads or applies pixels again.
    bool LoadImage(std::string_view bytes, std::string* error = nullptr);
    bool decodeFailed() const { return decodeFailed_; }
    std::vector<std::uint8_t> EncodeToPNG() const;

  private:
    std::size_t Index(int x, int y) const;
    std::vector<Color32> pixels_;
    int updateCount_ = 0;
    bool decodeFailed_ = false;
};

enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, RGB565 = 4, ARGBFloat = 11, R8 = 16 };

class RenderTexture : public Texture {
  public:
    RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::ARGB32,
                  std::string name = {});

    static const char* StaticTypeName() { return "RenderTexture"; }
    const char* TypeName() const override { return StaticTypeName(); }

    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }
    int antiAliasing() const { return antiAliasing_; }
    void set_antiAliasing(int samples) { antiAliasing_ = samples < 1 ? 1 : samples; }
    bool Create();
    bool IsCreated() const { return created_; }
    void Release() { created_ = false; }

  private:
    int depth_;
    RenderTextureFormat format_;
    int antiAliasing_ = 1;
    bool created_ = false;
};

}  // namespace engine
