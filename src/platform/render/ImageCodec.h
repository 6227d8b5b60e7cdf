#pragma once
// PNG and JPEG decoding and PNG encoding of 8-bit RGBA images, rows top
// first. This file pair holds the image library's one implementation.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Largest side accepted, so a hostile header cannot ask for gigabytes.
inline constexpr int kMaxImageSide = 16384;

// False with the reason in *error (when given) for bytes that are not a
// readable PNG or JPEG (a PNG chunk claiming more bytes than there are
// included), or an image larger than kMaxImageSide.
bool DecodeImage(std::string_view bytes, DecodedImage& out, std::string* error = nullptr);
// An empty vector when the size does not match the pixels.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace engine
