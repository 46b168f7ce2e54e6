#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(Image, SizesOfUncompressedAndBlockFormats)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        int bytes;
    };
    const Case cases[] = {
        {4, 4, kTexFormatRGBA32, 64}, {3, 5, kTexFormatRGB24, 45},  {2, 2, kTexFormatRGBAFloat, 64},
        {1, 1, kTexFormatDXT1, 8},    {5, 4, kTexFormatDXT1, 16},   {8, 8, kTexFormatDXT5, 64},
        {0, 4, kTexFormatRGBA32, 0},  {4, 4, (TextureFormat)25, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.width, c.height, c.format)) << c.format;
    // Sizes far past any texture saturate instead of wrapping.
    EXPECT_EQ(0x7FFFFFFF, CalculateImageSize(1 << 20, 1 << 20, kTexFormatRGBAFloat));
}

TEST(Image, DXTBlocksDecodeByTheirColourRules)
{
    // DXT1, c0 > c1: red and blue with the two thirds between; indices 0..3 along each row.
    const UInt8 fourColor[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    UInt32 pixels[16];
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 4, 4, fourColor, 4, 4, pixels));
    const UInt8* p = reinterpret_cast<const UInt8*>(pixels);
    const UInt8 expected[4][4] = {{255, 0, 0, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}, {0, 0, 255, 255}};
    // 0xE4 = indices 0, 1, 2, 3 → colours c0, c1, c2, c3.
    const int order[4] = {0, 3, 1, 2};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(0, memcmp(p + x * 4, expected[order[x]], 4)) << x;

    // c0 <= c1: index 3 is transparent black.
    const UInt8 threeColor[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 4, 4, threeColor, 4, 4, pixels));
    EXPECT_EQ(0u, pixels[0]);

    // DXT5 alpha: a0 = 255, a1 = 0, index 2 everywhere → (6 * 255) / 7.
    UInt8 dxt5[16] = {255, 0, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, 4, 4, dxt5, 4, 4, pixels));
    EXPECT_EQ(218, p[3]);
    EXPECT_EQ(255, p[0]);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatRGBA32, 4, 4, dxt5, 4, 4, pixels));
}

TEST(Image, RGBMDecodeAndFormatBlits)
{
    UInt8 rgba[8] = {100, 10, 255, 128, 200, 0, 0, 0};
    DecodeRGBM(2, 1, rgba, 8, kTexFormatRGBA32);
    const UInt8 decoded[8] = {200, 20, 255, 255, 0, 0, 0, 255};
    EXPECT_EQ(0, memcmp(rgba, decoded, 8));

    const UInt8 source[4] = {10, 20, 30, 40}; // RGBA
    UInt8 argb[4], back[4];
    ASSERT_TRUE(BlitImage(source, 4, kTexFormatRGBA32, argb, 4, kTexFormatARGB32, 1, 1));
    const UInt8 expectedArgb[4] = {40, 10, 20, 30};
    EXPECT_EQ(0, memcmp(argb, expectedArgb, 4));
    ASSERT_TRUE(BlitImage(argb, 4, kTexFormatARGB32, back, 4, kTexFormatRGBA32, 1, 1));
    EXPECT_EQ(0, memcmp(back, source, 4));
    EXPECT_FALSE(BlitImage(source, 4, kTexFormatRGBA32, back, 4, kTexFormatDXT1, 1, 1));
}
} // namespace
