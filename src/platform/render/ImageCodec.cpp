#include "platform/render/ImageCodec.h"

// The one implementation of stb_image in the program (other code may call
// stbi_* through it); the writer stays private to this file.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstdint>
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

// The PNG decoder grows its buffer to a chunk's stated length before it
// finds the bytes missing, so a few hostile bytes could claim gigabytes:
// every chunk must fit in what is there. An empty data chunk is refused too.
bool PngChunksFit(std::string_view b) {
    for (std::size_t at = 8; at + 8 <= b.size();) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i]));
        };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > b.size() - at - 8) return false;
        // An empty data chunk carries nothing, and the decoder copies it to no buffer.
        if (length == 0 && b.substr(at + 4, 4) == "IDAT") return false;
        if (b.substr(at + 4, 4) == "IEND") return true;
        at += 12 + static_cast<std::size_t>(length);
    }
    return true;
}

// This decoder version builds a Huffman table without checking that its
// code counts fit the table (at most 256), and writes past it otherwise.
bool JpegHuffmanTablesFit(std::string_view b) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    for (std::size_t at = 2; at + 4 <= b.size();) {
        const unsigned marker = byte(at + 1);
        if (byte(at) != 0xFF || marker == 0xFF) {  // scan data, or fill bytes
            ++at;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9) return true;
        const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
        if (marker == 0xC4) {
            // As the decoder reads it: 16 counts and their codes per table
            // while the segment has bytes left, counts read on past the
            // segment's end (zeros past the data's), then on from there.
            std::size_t p = at + 4;
            for (long left = static_cast<long>(length) - 2; left > 0;) {
                std::size_t codes = 0;
                for (std::size_t i = p + 1; i <= p + 16 && i < b.size(); ++i) codes += byte(i);
                if (codes > 256) return false;
                p += 17 + codes;
                left -= static_cast<long>(17 + codes);
            }
            at = p;
            continue;
        }
        if (length < 2 || at + 2 + length > b.size()) return true;  // cut short: the decoder says so
        at += 2 + length;
    }
    return true;
}
}  // namespace

bool DecodeImage(std::string_view bytes, DecodedImage& out, std::string* error) {
    if (!IsPngOrJpeg(bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetError(error, "not a PNG or JPEG image");
        return false;
    }
    if (bytes[0] == '\x89' && !PngChunksFit(bytes)) {
        SetError(error, "not a PNG or JPEG image: a PNG chunk's length is out of range");
        return false;
    }
    if (bytes[0] == '\xFF' && !JpegHuffmanTablesFit(bytes)) {
        SetError(error, "not a PNG or JPEG image: a JPEG Huffman table is malformed");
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
