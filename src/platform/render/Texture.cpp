/*
 * Holds texture contents in memory and converts them between pixels, raw bytes and image files. A
 * Texture2D stores either RGBA pixels in pixels_ or, when constructed with a block format,
 * undecoded bytes in blocks_; BlockBytes() being nonzero selects the second. Pixel rows run
 * bottom-up, so loading and encoding images both flip them. Editing pixels does not move the
 * update count; Apply() does, and it also clears a decode failure.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/render/ImageCodec.h"

namespace engine {

namespace {
// Clamps before scaling, since a value outside 0..1 would not fit a byte; rounds to nearest, so
// 0.5 becomes 127.5 and then 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

// Negative sizes become 0, which gives an empty pixel array instead of a huge unsigned count.
Texture2D::Texture2D(int width, int height, std::string name)
    : Texture(std::move(name), std::max(width, 0), std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              Color32{255, 255, 255, 255}) {}

int BlockBytes(TextureFormat format) {
    switch (format) {
        case TextureFormat::DXT1:
        case TextureFormat::ETC_RGB4:
        case TextureFormat::ETC2_RGB:
            return 8;
        case TextureFormat::DXT5:
        case TextureFormat::ETC2_RGBA8:
        case TextureFormat::ASTC_RGB_4x4:
        case TextureFormat::ASTC_RGBA_4x4:
            return 16;
        // The 0 doubles as the test for "not a block format" throughout this code, so a new block
        // format must get a case above.
        default:
            return 0;
    }
}

// Sums the levels, halving each side down to a minimum of 1. A 10x6 DXT1 image with mips has
// levels 10x6, 5x3, 2x1 and 1x1, taking 48 + 16 + 8 + 8 = 80 bytes. A side below 1 counts as 1, so
// even an empty image takes one block.
std::size_t BlockImageBytes(TextureFormat format, int width, int height, bool mipChain) {
    std::size_t total = 0;
    for (int w = std::max(width, 1), h = std::max(height, 1);;
         w = std::max(w / 2, 1), h = std::max(h / 2, 1)) {
        // Rounds up to whole blocks, as a partly covered block is stored in full: 10 pixels need 3
        // blocks.
        total += static_cast<std::size_t>((w + 3) / 4) * static_cast<std::size_t>((h + 3) / 4) *
                 static_cast<std::size_t>(BlockBytes(format));
        if (!mipChain || (w == 1 && h == 1)) break;
    }
    return total;
}

namespace {
// Counts halvings of the longer side, matching the levels BlockImageBytes() adds up: 10, 5, 2, 1
// gives 4.
int MipLevels(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}
}  // namespace

// Block formats pass a size of 0 to the pixel constructor so that no RGBA pixels are allocated,
// then set the real size below. Such a texture has a width and height but an empty pixels_.
Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear,
                     std::string name)
    : Texture2D(BlockBytes(format) ? 0 : width, BlockBytes(format) ? 0 : height, std::move(name)) {
    format_ = format;
    linear_ = linear;
    mipCount_ = mipChain ? MipLevels(width, height) : 1;
    if (BlockBytes(format)) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        blocks_.assign(BlockImageBytes(format, width_, height_, mipChain), 0);
    }
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
    Apply();
    // Only the flag changes: GetRawTextureData() throws from then on, while uploadedBlocks() still
    // returns the blocks.
    if (makeNoLongerReadable) readable_ = false;
}

std::vector<std::uint8_t> Texture2D::GetRawTextureData() const {
    if (!readable_) throw std::runtime_error("Texture2D '" + name() + "' is not readable");
    if (BlockBytes(format_)) return blocks_;
    std::vector<std::uint8_t> out(pixels_.size() * 4);
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        out[i * 4] = pixels_[i].r, out[i * 4 + 1] = pixels_[i].g, out[i * 4 + 2] = pixels_[i].b,
                out[i * 4 + 3] = pixels_[i].a;
    return out;
}

void Texture2D::LoadRawTextureData(const std::vector<std::uint8_t>& bytes) {
    if (BlockBytes(format_)) {
        // The size must match exactly and is checked before copying, so a refused load leaves the
        // old bytes in place.
        if (bytes.size() != blocks_.size())
            throw std::invalid_argument("LoadRawTextureData: " + std::to_string(bytes.size()) +
                                        " bytes for a texture of " + std::to_string(blocks_.size()));
        blocks_ = bytes;
        return;
    }
    if (bytes.size() != pixels_.size() * 4)
        throw std::invalid_argument("LoadRawTextureData: " + std::to_string(bytes.size()) +
                                    " bytes for a texture of " + std::to_string(pixels_.size() * 4));
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] = Color32{bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
}

std::size_t Texture2D::Index(int x, int y) const {
    // Coordinates outside the texture clamp to its edge, as sampling does.
    x = std::clamp(x, 0, std::max(width_ - 1, 0));
    // The inner max keeps the upper bound from falling below 0 for an empty texture, which
    // std::clamp does not allow.
    y = std::clamp(y, 0, std::max(height_ - 1, 0));
    // In a 4x4 texture (1, 2) gives 2 * 4 + 1 = 9, and (9, 1) clamps to (3, 1), giving 7.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    // Tests the array and not the size, because a block texture has a size but no pixels; the
    // answer is then opaque black.
    if (pixels_.empty()) return {};
    return pixels_[Index(x, y)];
}

Color Texture2D::GetPixel(int x, int y) const {
    Color32 c = GetPixel32(x, y);
    return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color color) {
    // Unlike reads, writes outside the texture are dropped; clamping them would paint over the
    // edge.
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
    // Old pixels are discarded, not rescaled, and the new ones are opaque black, where the
    // constructor gives white.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color32{});
    return true;
}

bool Texture2D::LoadImage(std::string_view bytes, std::string* error) {
    DecodedImage image;
    std::string why;
    // Decodes into a local image first, so a failure returns before size or pixels are touched.
    if (!DecodeImage(bytes, image, &why)) {
        decodeFailed_ = true;
        decodeError_ = why;
        if (error) *error = std::move(why);
        // Counted although the pixels stay the same, so code comparing updateCount() notices the
        // failure.
        ++updateCount_;  // what it shows changed
        return false;
    }
    // Size comes first, as Index() computes positions from it in the loop below.
    width_ = image.width;
    height_ = image.height;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Images are stored top row first; the engine's rows go bottom-up.
    for (int y = 0; y < height_; ++y) {
        // With 3 rows, y = 0 reads stored row 2 and y = 2 reads row 0.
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
            // The same flip as in LoadImage(), the other way round, so a decoded image keeps its
            // orientation when encoded.
            std::uint8_t* out = rgba.data() + (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
        }
    return EncodePng(width_, height_, rgba);
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format, std::string name)
    : Texture(std::move(name), std::max(width, 0), std::max(height, 0)), depth_(depth), format_(format) {}

bool RenderTexture::Create() {
    // Fails for an empty size, including a negative one that the constructor turned into 0.
    created_ = width_ > 0 && height_ > 0;
    return created_;
}

}  // namespace engine
