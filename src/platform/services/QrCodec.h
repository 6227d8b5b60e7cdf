#pragma once
// QR Code generation and decoding for the engine's textures. Pixels are
// 8-bit RGBA, row-major from the bottom row up, as the engine orders a
// texture's pixels.
//
// Two generation rules exist because the scripts rely on both pictures:
//   Upright:  error correction L (the encoder's default); the symbol stands
//             upright in the texture.
//   Mirrored: error correction M; pixel (x, y), y counted from the bottom
//             row, shows the module at column height - 1 - y, row x: the
//             symbol mirrored about its main diagonal. Square sizes only.
// Both encode the text as UTF-8 with a quiet zone of one module, scaled by
// the encoder to the requested size.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

enum class QrErrorCorrection { L, M, Q, H };

// A text that does not fit a symbol, or a size that cannot hold one.
class QrError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The module grid scaled to width x height, row-major with the top row
// first: true for a dark module.
struct QrBitMatrix {
    int width = 0;
    int height = 0;
    std::vector<bool> bits;
    bool Get(int column, int row) const { return bits[static_cast<std::size_t>(row) * width + column]; }
};

// Largest side accepted for generation, so a script cannot ask for gigabytes.
inline constexpr int kMaxQrSide = 4096;

// Throws QrError for an empty text, a text too long for the level, or a side
// outside 1..kMaxQrSide.
QrBitMatrix EncodeQrMatrix(const std::string& text, int width, int height, QrErrorCorrection level);

// width * height * 4 bytes, rows bottom first. Dark modules (0, 0, 0, 255),
// light ones (255, 255, 255, 255).
std::vector<std::uint8_t> EncodeQrUpright(const std::string& text, int width, int height);
// Throws QrError as above, and when width differs from height.
std::vector<std::uint8_t> EncodeQrMirrored(const std::string& text, int width, int height);

enum class PixelLayout { RGBA32, RGB24, Gray8 };

struct QrDecoded {
    std::string text;
    std::string errorCorrection;  // "L", "M", "Q" or "H"
    bool mirrored = false;        // found only after mirroring the picture
};

// Looks for one QR code in the picture (rows bottom first), turned any way;
// a picture mirrored about its diagonal (the Mirrored rule) is read as well.
// Nothing when there is none or the pixels do not match the size.
std::optional<QrDecoded> DecodeQr(const std::uint8_t* pixels, std::size_t size, int width, int height,
                                  PixelLayout layout);

}  // namespace engine
