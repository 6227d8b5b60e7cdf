/*
 * Turns text into QR pictures and pictures back into text by way of ZXing. Both picture builders
 * start from EncodeQrMatrix, which checks its input, and reorder its top-first grid into RGBA rows
 * that begin at the bottom. Decoding works the other way: it makes a top-first grey copy, tries to
 * read that, and on failure tries once more with rows and columns swapped. Encoding reports bad
 * input by throwing QrError, while decoding returns an empty optional.
 */
#include "platform/services/QrCodec.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace engine {

namespace {

// The writer's 0..8 scale: 0-2 L, 3-4 M, 5-6 Q, 7-8 H.
int WriterLevel(QrErrorCorrection level) {
    switch (level) {
        case QrErrorCorrection::L:
            return 2;
        case QrErrorCorrection::M:
            return 4;
        case QrErrorCorrection::Q:
            return 6;
        case QrErrorCorrection::H:
            return 8;
    }
    // Reached only by a value outside the enum, which is treated as L.
    return 2;
}

// Runs before a buffer is sized, which bounds an RGBA picture at 4096 * 4096 * 4 bytes, or 64 MiB.
void CheckSide(const char* what, int side) {
    if (side < 1 || side > kMaxQrSide)
        throw QrError(std::string("QR code ") + what + " " + std::to_string(side) + " is outside 1.." +
                      std::to_string(kMaxQrSide));
}

// The index counts pixels, not bytes: pixel 5 fills bytes 20 to 23. There is no bounds check, so
// out must already have its full size.
void Put(std::vector<std::uint8_t>& out, std::size_t pixel, bool dark) {
    std::uint8_t v = dark ? 0 : 255;
    out[pixel * 4] = out[pixel * 4 + 1] = out[pixel * 4 + 2] = v;
    out[pixel * 4 + 3] = 255;
}

// gray must hold width * height bytes, top row first. The mirrored argument says that the caller
// has already swapped the axes; it is combined with the reader's own finding.
std::optional<QrDecoded> Read(const std::vector<std::uint8_t>& gray, int width, int height, bool mirrored) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(true);
    auto result =
        ZXing::ReadBarcode(ZXing::ImageView(gray.data(), width, height, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid()) return std::nullopt;
    return QrDecoded{result.text(), result.ecLevel(), mirrored || result.isMirrored()};
}

}  // namespace

QrBitMatrix EncodeQrMatrix(const std::string& text, int width, int height, QrErrorCorrection level) {
    CheckSide("width", width);
    CheckSide("height", height);
    if (text.empty()) throw QrError("QR code text is empty");
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(1).setEccLevel(WriterLevel(level));
    ZXing::BitMatrix m;
    try {
        m = writer.encode(text, width, height);
    } catch (const std::exception& e) {
        throw QrError("QR code: " + std::to_string(text.size()) + " bytes do not fit one symbol (" +
                      e.what() + ")");
    }
    // The size comes from the encoder's grid, not from the request, so the copy below stays within
    // that grid.
    QrBitMatrix out{m.width(), m.height(), {}};
    out.bits.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.bits[static_cast<std::size_t>(y) * out.width + x] = m.get(x, y);
    return out;
}

std::vector<std::uint8_t> EncodeQrUpright(const std::string& text, int width, int height) {
    auto m = EncodeQrMatrix(text, width, height, QrErrorCorrection::L);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    // Bottom row first, so the top row of the symbol is the texture's top.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Put(out, static_cast<std::size_t>(y) * width + x, m.Get(x, height - 1 - y));
    return out;
}

std::vector<std::uint8_t> EncodeQrMirrored(const std::string& text, int width, int height) {
    // The loop below uses y to pick a column and x to pick a row, so unequal sides would index
    // past the grid.
    if (width != height)
        throw QrError("QR code: the mirrored picture needs a square size, not " + std::to_string(width) +
                      "x" + std::to_string(height));
    auto m = EncodeQrMatrix(text, width, height, QrErrorCorrection::M);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    // At 100 x 100, the top right pixel (99, 99) shows column 0, row 99, which is the symbol's
    // bottom left.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            Put(out, static_cast<std::size_t>(y) * width + x, m.Get(height - 1 - y, x));
    return out;
}

std::optional<QrDecoded> DecodeQr(const std::uint8_t* pixels, std::size_t size, int width, int height,
                                  PixelLayout layout) {
    if (!pixels || width < 1 || height < 1) return std::nullopt;
    // A stride of 1 also marks grey input further down, where the byte is taken as it is.
    std::size_t stride = layout == PixelLayout::RGBA32 ? 4 : layout == PixelLayout::RGB24 ? 3 : 1;
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The size must match exactly: a 2 x 2 RGB24 picture needs 12 bytes, and 13 are refused as
    // well as 11.
    if (size != count * stride) return std::nullopt;
    // Grey, rows top first, as the reader expects.
    std::vector<std::uint8_t> gray(count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha is ignored. The weights add up to 1000, so white stays 255 and the result fits
            // a byte; pure red gives 255 * 299 / 1000 = 76.
            const std::uint8_t* p = pixels + (static_cast<std::size_t>(height - 1 - y) * width + x) * stride;
            gray[static_cast<std::size_t>(y) * width + x] =
                stride == 1 ? p[0] : static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        }
    if (auto r = Read(gray, width, height, false)) return r;
    // The reader does not always see a mirrored symbol: mirror it back.
    std::vector<std::uint8_t> flipped(count);
    // Pixel (x, y) moves to (y, x), so the new picture is height wide and width tall, and the call
    // below passes the sides in that order. In a 3 x 2 picture, index 2 moves to index 4.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            flipped[static_cast<std::size_t>(x) * height + y] = gray[static_cast<std::size_t>(y) * width + x];
    return Read(flipped, height, width, true);
}

}  // namespace engine
