// Image decoding of bundle bytes: PNG round trip, and hostile PNG chunk
// lengths and JPEG Huffman tables refused before the decoder acts on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/ImageCodec.h"

namespace {

std::string Png2x2() {
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
    const auto png = engine::EncodePng(2, 2, rgba);
    return std::string(png.begin(), png.end());
}

// The offset of a chunk's length field.
std::size_t ChunkAt(const std::string& png, const char* type) {
    return png.find(type) - 4;
}

void SetLength(std::string& png, std::size_t at, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(length >> (24 - 8 * i));
}

TEST(ImageCodecTest, PngDecodesAndOverlongChunksAreRefused) {
    const std::string png = Png2x2();
    engine::DecodedImage image;
    std::string error;
    ASSERT_TRUE(engine::DecodeImage(png, image, &error)) << error;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.rgba[15], 128);

    // 2 GiB claimed by a 100-byte file: the decoder grew its buffer to it.
    const struct {
        const char* chunk;
        std::uint32_t length;
    } cases[] = {{"IDAT", 0x7fffffff}, {"IDAT", 0xffffffff}, {"IHDR", 1 << 20}, {"IDAT", 0}};
    for (const auto& c : cases) {
        std::string bad = png;
        SetLength(bad, ChunkAt(bad, c.chunk), c.length);
        EXPECT_FALSE(engine::DecodeImage(bad, image, &error)) << c.chunk << " " << c.length;
        EXPECT_NE(error.find("a PNG chunk's length is out of range"), std::string::npos) << error;
    }
    std::string cut = png.substr(0, ChunkAt(png, "IDAT") + 10);  // a chunk cut short
    EXPECT_FALSE(engine::DecodeImage(cut, image, &error));
}

// A Huffman table whose code counts pass 256 made the decoder write past its
// table; here the counts run past the data too, where it reads zeros.
TEST(ImageCodecTest, JpegHuffmanTablesWithTooManyCodesAreRefused) {
    engine::DecodedImage image;
    std::string error;
    const std::string hostile("\xff\xd8\xff\xc4\x3f\x9f\x00\x97\xd0\xff\xfe", 11);
    std::string whole("\xff\xd8\xff\xc4\x00\x13\x00", 7);  // one table of 16 counts, 0x11 each
    whole += std::string(16, '\x11') + std::string(272, '\0') + "\xff\xd9";
    for (const std::string& bytes : {hostile, whole}) {
        EXPECT_FALSE(engine::DecodeImage(bytes, image, &error));
        EXPECT_NE(error.find("a JPEG Huffman table is malformed"), std::string::npos) << error;
    }
}

}  // namespace
