/*
 * Checks the byte arithmetic of texture formats, raw data passing in and out of Texture2D, and the
 * switching of quality levels. The size tests work from blocks: a compressed image costs its count
 * of 4x4 blocks times the bytes per block. The raw data test relies on the same arithmetic to know
 * how large a texture's buffer must be. QualitySettings is static state, so its test resets it at
 * both ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/render/QualitySettings.h"
#include "platform/render/Texture.h"

namespace {

using namespace engine;

TEST(TextureFormats, BlockSizesAndImageBytes) {
    const std::pair<TextureFormat, int> blocks[] = {
        {TextureFormat::DXT1, 8},           {TextureFormat::ETC_RGB4, 8},
        {TextureFormat::ETC2_RGB, 8},       {TextureFormat::DXT5, 16},
        {TextureFormat::ETC2_RGBA8, 16},    {TextureFormat::ASTC_RGB_4x4, 16},
        {TextureFormat::ASTC_RGBA_4x4, 16}, {TextureFormat::RGBA32, 0},
        {TextureFormat::RGB24, 0}};
    for (auto [format, bytes] : blocks) EXPECT_EQ(BlockBytes(format), bytes) << int(format);
    EXPECT_EQ(BlockImageBytes(TextureFormat::DXT1, 16, 16, false), 16u * 8);
    // 16, 8, 4, 2, 1: 16 + 4 + 1 + 1 + 1 blocks.
    EXPECT_EQ(BlockImageBytes(TextureFormat::DXT5, 16, 16, true), 23u * 16);
    // Six pixels need two blocks a side, the second only half used, so 2 x 2 = 4 blocks.
    EXPECT_EQ(BlockImageBytes(TextureFormat::DXT1, 6, 6, false), 4u * 8) << "partial blocks count whole";
}

TEST(TextureFormats, RawBytesRoundTripAndWrongSizesAreRefused) {
    Texture2D blocks(8, 8, TextureFormat::ETC2_RGBA8, true);
    // Sides of 8, 4, 2 and 1 make four levels.
    EXPECT_EQ(blocks.mipmapCount(), 4);
    auto raw = blocks.GetRawTextureData();
    ASSERT_EQ(raw.size(), BlockImageBytes(TextureFormat::ETC2_RGBA8, 8, 8, true));
    raw[3] = 9;
    blocks.LoadRawTextureData(raw);
    EXPECT_EQ(blocks.GetRawTextureData()[3], 9);
    EXPECT_THROW(blocks.LoadRawTextureData(std::vector<std::uint8_t>(3)), std::invalid_argument);
    // Order matters here: after this Apply the raw data can no longer be read, while
    // uploadedBlocks still shows the 9 loaded above.
    blocks.Apply(false, true);
    EXPECT_THROW(blocks.GetRawTextureData(), std::runtime_error);
    EXPECT_EQ(blocks.uploadedBlocks()[3], 9);

    Texture2D pixels(2, 1);
    pixels.LoadRawTextureData({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(pixels.GetPixel32(1, 0), (Color32{5, 6, 7, 8}));
    EXPECT_THROW(pixels.LoadRawTextureData({1}), std::invalid_argument);
}

TEST(QualityLevels, SwitchRecordsTheChangeAndRefusesUnknownLevels) {
    QualitySettings::Reset();
    EXPECT_EQ(QualitySettings::GetQualityLevel(), static_cast<int>(QualitySettings::names().size()) - 1);
    QualitySettings::SetQualityLevel(1, false);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_FALSE(QualitySettings::lastChangeAppliedExpensive());
    EXPECT_THROW(QualitySettings::SetQualityLevel(-1), std::out_of_range);
    EXPECT_THROW(QualitySettings::SetQualityLevel(6), std::out_of_range);
    // Only the accepted switch counts; the two refused levels leave the count alone.
    EXPECT_EQ(QualitySettings::changeCount(), 1);
    QualitySettings::Reset();
}

}  // namespace
