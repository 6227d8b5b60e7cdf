/*
 * Encodes text as QR symbols and reads it back, through the bare module matrix and through the two
 * picture encoders. The matrix counts rows from the top while the pictures count them from the
 * bottom, so each comparison between them flips y. Decoding reports the text, the correction level
 * and whether the symbol was mirrored, and the tests hold each encoder to its own combination of
 * these. Input that cannot make a symbol throws QrError on encoding, but gives an empty result on
 * decoding.
 */
#include "platform/services/QrCodec.h"

#include <gtest/gtest.h>

#include <random>

namespace engine {
namespace {

// Looks at the red byte alone, four bytes to a pixel, and calls a pixel dark only when that byte
// is exactly 0. That suits freshly encoded pictures, not jittered ones.
bool DarkAt(const std::vector<std::uint8_t>& rgba, int width, int x, int yFromBottom) {
    return rgba[(static_cast<std::size_t>(yFromBottom) * width + x) * 4] == 0;
}

std::optional<QrDecoded> Decode(const std::vector<std::uint8_t>& rgba, int w, int h) {
    return DecodeQr(rgba.data(), rgba.size(), w, h, PixelLayout::RGBA32);
}

TEST(QrCodec, RoundTripsAtEveryLevel) {
    const std::string text = "zeb://room/42?name=玩家";
    struct Case {
        QrErrorCorrection level;
        const char* name;
    };
    for (Case c : {Case{QrErrorCorrection::L, "L"}, Case{QrErrorCorrection::M, "M"},
                   Case{QrErrorCorrection::Q, "Q"}, Case{QrErrorCorrection::H, "H"}}) {
        auto m = EncodeQrMatrix(text, 200, 200, c.level);
        std::vector<std::uint8_t> gray(m.bits.size());
        for (int y = 0; y < m.height; ++y)  // bottom row first
            for (int x = 0; x < m.width; ++x)
                gray[static_cast<std::size_t>(y) * m.width + x] = m.Get(x, m.height - 1 - y) ? 0 : 255;
        auto r = DecodeQr(gray.data(), gray.size(), m.width, m.height, PixelLayout::Gray8);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->text, text);
        EXPECT_EQ(r->errorCorrection, c.name);
    }
}

TEST(QrCodec, UprightIsLevelLWithTheFinderPatternsAtTheTop) {
    auto px = EncodeQrUpright("hello", 256, 256);
    ASSERT_EQ(px.size(), 256u * 256 * 4);
    auto r = Decode(px, 256, 256);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "hello");
    EXPECT_EQ(r->errorCorrection, "L");
    EXPECT_FALSE(r->mirrored);
    // Finder patterns sit top-left, top-right and bottom-left; the bottom
    // right corner area is light (texture rows count from the bottom).
    auto m = EncodeQrMatrix("hello", 256, 256, QrErrorCorrection::L);
    // Samples every seventh pixel each way. Texture row 0 is matrix row 255, hence 255 - y.
    for (int y = 0; y < 256; y += 7)
        for (int x = 0; x < 256; x += 7) ASSERT_EQ(DarkAt(px, 256, x, y), m.Get(x, 255 - y)) << x << "," << y;
}

TEST(QrCodec, MirroredIsLevelMAndTheTransposedSymbol) {
    auto px = EncodeQrMirrored("hello", 300, 300);
    auto m = EncodeQrMatrix("hello", 300, 300, QrErrorCorrection::M);
    // An upright picture would match m.Get(x, 299 - y); swapping the two arguments is the
    // transposition. Texture pixel (10, 0), for example, shows matrix column 299, row 10.
    for (int x = 0; x < 300; x += 5)
        for (int y = 0; y < 300; y += 5) ASSERT_EQ(DarkAt(px, 300, x, y), m.Get(299 - y, x)) << x << "," << y;
    auto r = Decode(px, 300, 300);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "hello");
    EXPECT_EQ(r->errorCorrection, "M");
    EXPECT_TRUE(r->mirrored);
    // Swapping rows and columns needs equal sides, so a picture that is not square is refused.
    EXPECT_THROW(EncodeQrMirrored("hello", 300, 200), QrError);
}

TEST(QrCodec, DecodesARotatedNoisyPicture) {
    auto px = EncodeQrUpright("turned and noisy", 240, 240);
    // A quarter turn, then every pixel jittered by up to 80 grey levels.
    std::vector<std::uint8_t> turned(px.size());
    // Source pixel (x, y) lands in column 239 - y of row x: (0, 0) goes to column 239 of row 0.
    // All four channels move together.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            for (int k = 0; k < 4; ++k) turned[((x * 240) + (239 - y)) * 4 + k] = px[(y * 240 + x) * 4 + k];
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (std::size_t p = 0; p < 240 * 240; ++p) {
        int jitter = static_cast<int>(rng() % 81);
        // Dark pixels end up in 0 to 80 and light ones in 175 to 255. The ranges never meet, so a
        // threshold between them still separates the modules.
        int v = turned[p * 4] == 0 ? jitter : 255 - jitter;
        turned[p * 4] = turned[p * 4 + 1] = turned[p * 4 + 2] = static_cast<std::uint8_t>(v);
    }
    auto r = Decode(turned, 240, 240);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "turned and noisy");
}

TEST(QrCodec, RefusesWhatCannotBeASymbol) {
    EXPECT_THROW(EncodeQrUpright(std::string(3000, 'x'), 256, 256), QrError);  // more than level L holds
    EXPECT_THROW(EncodeQrUpright("", 256, 256), QrError);
    EXPECT_THROW(EncodeQrUpright("x", 0, 256), QrError);
    EXPECT_THROW(EncodeQrUpright("x", kMaxQrSide + 1, 256), QrError);
    // All white and of the right size, so the refusal comes from finding no symbol rather than
    // from the length check below.
    std::vector<std::uint8_t> blank(64 * 64 * 4, 255);
    EXPECT_FALSE(Decode(blank, 64, 64));
    EXPECT_FALSE(DecodeQr(blank.data(), blank.size() - 1, 64, 64, PixelLayout::RGBA32));  // size mismatch
}

}  // namespace
}  // namespace engine
