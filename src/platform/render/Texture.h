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

// Pixel formats. RGBA32 textures hold decoded pixels; the block formats hold
// their compressed bytes as loaded (nothing is decoded on the host).
enum class TextureFormat {
    RGB24 = 3,
    RGBA32 = 4,
    DXT1 = 10,
    DXT5 = 12,
    ETC_RGB4 = 34,
    ETC2_RGB = 45,
    ETC2_RGBA8 = 47,
    ASTC_RGB_4x4 = 48,
    ASTC_RGBA_4x4 = 54,
};

// Bytes per 4x4 block of a block format; 0 for a pixel format.
int BlockBytes(TextureFormat format);
// Bytes of a width x height image (and its mip chain down to 1x1) in a block format.
std::size_t BlockImageBytes(TextureFormat format, int width, int height, bool mipChain);

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
};

class Texture2D : public Texture {
  public:
    // A texture of the given size, every pixel opaque white as engines make them.
    Texture2D(int width, int height, std::string name = {});
    // A texture of a format; a block format starts as zero bytes.
    Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear = false,
              std::string name = {});

    static const char* StaticTypeName() { return "Texture2D"; }
    const char* TypeName() const override { return StaticTypeName(); }

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    Color32 GetPixel32(int x, int y) const;
    // Row-major from the bottom row up, as the engine orders pixels.
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    void SetPixels32(std::vector<Color32> pixels);
    // makeNoLongerReadable drops the bytes kept for reading back.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // These pixels are what to show (after a failed decode too).
    void Apply() {
        ++updateCount_;
        decodeFailed_ = false;
        decodeError_.clear();
    }
    int updateCount() const { return updateCount_; }

    TextureFormat format() const { return format_; }
    bool isLinear() const { return linear_; }
    int mipmapCount() const { return mipCount_; }
    bool isReadable() const { return readable_; }
    // The texture's bytes as stored: the blocks of a block format, else RGBA
    // rows bottom first. Throws std::runtime_error once no longer readable.
    std::vector<std::uint8_t> GetRawTextureData() const;
    // Replaces the bytes; throws std::invalid_argument on a size that does not
    // match the format and size.
    void LoadRawTextureData(const std::vector<std::uint8_t>& bytes);
    // A block format's bytes as uploaded for drawing, readable or not.
    const std::vector<std::uint8_t>& uploadedBlocks() const { return blocks_; }
    bool Reinitialize(int width, int height);

    // Replaces size and pixels with a decoded PNG or JPEG. False (pixels
    // unchanged) when the bytes are not an image stb can read; *error says
    // why. The texture then stands for a broken image (the renderer shows
    // it as a magenta box) until it loads or applies pixels again.
    bool LoadImage(std::string_view bytes, std::string* error = nullptr);
    bool decodeFailed() const { return decodeFailed_; }
    // Why the last LoadImage failed, while decodeFailed().
    const std::string& decodeError() const { return decodeError_; }
    std::vector<std::uint8_t> EncodeToPNG() const;

  private:
    std::size_t Index(int x, int y) const;
    std::vector<Color32> pixels_;
    int updateCount_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    bool linear_ = false;
    int mipCount_ = 1;
    bool readable_ = true;
    std::vector<std::uint8_t> blocks_;  // block formats only
    bool decodeFailed_ = false;
    std::string decodeError_;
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
