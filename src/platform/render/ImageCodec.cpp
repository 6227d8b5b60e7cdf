#include "platform/render/ImageCodec.h"

// The one implementation of stb_image in the program (other code may call
// stbi_* through it); the writer stays private to this file.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <climits>
#include <memory>

namespace engine {

namespace {
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Textures take PNG and JPEG only, whatever else the decoder could read.
bool IsPngOrJpeg(std::string_view b) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    return b.substr(0, 8) == kPng ||
           (b.size() > 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
            static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF);
}
}  // namespace

bool DecodeImage(std::string_view bytes, DecodedImage& out, std::string* error) {
    if (!IsPngOrJpeg(bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetError(error, "not a PNG or JPEG image");
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        SetError(error, std::string("not a PNG or JPEG image: ") + stbi_failure_reason());
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        SetError(error, "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is too large");
        return false;
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, length, &w, &h, &channels, 4), stbi_image_free);
    if (!pixels) {
        SetError(error, std::string("image cannot be decoded: ") + stbi_failure_reason());
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels.get(),
                    pixels.get() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    return true;
}

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return out;
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<std::vector<std::uint8_t>*>(context)->insert(
            static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(sink, &out, width, height, 4, rgba.data(), width * 4)) out.clear();
    return out;
}

}  // namespace engine
