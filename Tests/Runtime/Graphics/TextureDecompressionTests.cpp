#include "Runtime/Graphics/TextureDecompression.h"

#include "Tests/PlatformDependent/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <squish.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kTextureDecompressionBlocks = 10000;

// Decodes one block with ours into a 4x4 destination.
void DecodeOneBlock(TextureFormat format, const UInt8* block, UInt8* rgba)
{
    UInt32 pixels[16];
    ASSERT_TRUE(DecompressNativeTextureFormat(format, 4, 4, block, 4, 4, pixels));
    memcpy(rgba, pixels, 64);
}

TEST(TextureDecompression, DXTBlocksMatchLibsquish)
{
    struct Case
    {
        TextureFormat format;
        int squishFlag;
        int blockBytes;
    };
    const Case cases[] = {{kTexFormatDXT1, squish::kDxt1, 8},
                          {kTexFormatDXT3, squish::kDxt3, 16},
                          {kTexFormatDXT5, squish::kDxt5, 16}};
    std::mt19937 random(1234);
    for (const Case& c : cases)
    {
        int threeColorBlocks = 0, interpolatedDifferences = 0;
        for (int n = 0; n < kTextureDecompressionBlocks; ++n)
        {
            UInt8 block[16];
            for (int i = 0; i < c.blockBytes; ++i)
                block[i] = (UInt8)random();
            const UInt8* colorBlock = c.format == kTexFormatDXT1 ? block : block + 8;
            threeColorBlocks += (colorBlock[0] | colorBlock[1] << 8) <= (colorBlock[2] | colorBlock[3] << 8);
            UInt8 ours[64], theirs[64];
            DecodeOneBlock(c.format, block, ours);
            squish::Decompress(theirs, block, c.squishFlag);
            for (int i = 0; i < 64; ++i)
            {
                if (ours[i] == theirs[i])
                    continue;
                // squish truncates the interpolated DXT5 alphas that are rounded here.
                const bool alpha = (i & 3) == 3;
                const bool within = std::abs(ours[i] - theirs[i]) <= 1;
                ASSERT_TRUE(c.format == kTexFormatDXT5 && alpha && within)
                    << "format " << c.format << " block " << n << " byte " << i << ": " << (int)ours[i]
                    << " vs " << (int)theirs[i];
                ++interpolatedDifferences;
            }
        }
        // Both end orders occur; the rounding differences show that rounding is in effect.
        EXPECT_GT(threeColorBlocks, kTextureDecompressionBlocks / 4) << c.format;
        if (c.format == kTexFormatDXT5)
        {
            EXPECT_GT(interpolatedDifferences, 0);
        }
    }
}

TEST(TextureDecompression, DXT5AlphaEndsAndEqualColors)
{
    // Indices 0..7 over the first eight pixels, 0 elsewhere: 3-bit fields little-endian.
    UInt8 block[16] = {255, 0};
    UInt64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= (UInt64)i << (3 * i);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = (UInt8)(bits >> (8 * i));
    UInt8 rgba[64];
    DecodeOneBlock(kTexFormatDXT5, block, rgba);
    const int rounded[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rounded[i], rgba[i * 4 + 3]) << i;

    // The building block replaces only the alpha bytes of pixels already written.
    UInt32 written[16];
    for (UInt32& p : written)
        p = 0x00332211u;
    DecodeAlpha3BitLinear(written, block, 4, 0x00FFFFFFu);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(((UInt32)rounded[i] << 24) | 0x332211u, written[i]) << i;

    block[0] = 10;
    block[1] = 20;
    DecodeOneBlock(kTexFormatDXT5, block, rgba);
    EXPECT_EQ(0, rgba[6 * 4 + 3]);
    EXPECT_EQ(255, rgba[7 * 4 + 3]);
    EXPECT_EQ((4 * 10 + 20 + 2) / 5, rgba[2 * 4 + 3]);

    // Equal end colours: DXT1 decodes index 3 as transparent black and index 2 as the colour;
    // DXT5 gives the colour for every index.
    const UInt8 dxt1[8] = {0x1F, 0xF8, 0x1F, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    DecodeOneBlock(kTexFormatDXT1, dxt1, rgba);
    const UInt8 color[4] = {255, 0, 255, 255}, black[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(rgba + 2 * 4, color, 4));
    EXPECT_EQ(0, memcmp(rgba + 3 * 4, black, 4));
    UInt8 dxt5[16] = {255, 255};
    memcpy(dxt5 + 8, dxt1, 8);
    DecodeOneBlock(kTexFormatDXT5, dxt5, rgba);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(0, memcmp(rgba + x * 4, color, 4)) << x;
}

TEST(TextureDecompression, EdgesAndDispatch)
{
    // A 2x2 DXT1 level writes its whole block into a 4x4 destination.
    std::vector<UInt32> pixels(16, 0x12345678);
    const UInt8 white[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 2, 2, white, 4, 4, pixels.data()));
    for (UInt32 p : pixels)
        EXPECT_EQ(0xFFFFFFFFu, p);

    // ETC2 writes only inside the destination: 4 pixels of a 2x2 one.
    std::vector<UInt32> etc(8, 0x12345678);
    const UInt8 etcBlock[8] = {0x80, 0x80, 0x80, 0x02, 0, 0, 0, 0};
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 2, 2, etcBlock, 2, 2, etc.data()));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(0x12345678u, etc[i]) << i;
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(0x12345678u, etc[i]) << i;

    // Formats decoded elsewhere or not at all answer false and write nothing; ETC1 blocks are valid
    // ETC2 RGB blocks but are not taken.
    const TextureFormat refused[] = {kTexFormatETC_RGB4,  kTexFormatEAC_R,         kTexFormatEAC_R_SIGNED,
                                     kTexFormatEAC_RG,    kTexFormatEAC_RG_SIGNED, kTexFormatPVRTC_RGB4,
                                     kTexFormatATC_RGBA8, kTexFormatASTC_RGB_4x4,  kTexFormatRGBA32};
    for (TextureFormat format : refused)
    {
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 2, 2, etcBlock, 2, 2, etc.data())) << format;
        EXPECT_EQ(0x12345678u, etc[4]);
    }
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, 0, 4, white, 4, 4, pixels.data()));
}

TEST(TextureDecompression, DXTRefusesADestinationSmallerThanItsBlocks)
{
    // An 8 x 6 level is 2 x 2 blocks: its destination needs 8 x 8 pixels.
    struct Case
    {
        TextureFormat format;
        int dstWidth, dstHeight;
    };
    const Case cases[] = {{kTexFormatDXT1, 4, 8},
                          {kTexFormatDXT1, 8, 6},
                          {kTexFormatDXT3, 7, 8},
                          {kTexFormatDXT5, 8, 4},
                          {kTexFormatDXT5, 0, 0}};
    const std::vector<UInt8> blocks(4 * 16, 0xFF);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        SCOPED_TRACE(c.dstWidth * 100 + c.dstHeight);
        // Exactly the destination's pixels: a write past them shows under the address sanitizer.
        std::vector<UInt32> destination((size_t)c.dstWidth * c.dstHeight, 0x12345678);
        LogCapture log;
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, 8, 6, blocks.data(), c.dstWidth, c.dstHeight,
                                                   destination.data()));
        EXPECT_TRUE(log.Contains("DXT decompression refused"));
        for (UInt32 p : destination)
            ASSERT_EQ(0x12345678u, p);
    }
    std::vector<UInt32> whole(64, 0);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, 8, 6, blocks.data(), 8, 8, whole.data()));
}

TEST(TextureDecompression, ETC2PunchThroughAndEACAlpha)
{
    // Differential block, base colour 16 (5 bits) with no difference, table 0, all pixels index 2
    // (msb set, lsb clear); the opaque bit clear makes them transparent black.
    const UInt8 transparent[8] = {0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    UInt8 rgb[48], alpha[16];
    DecompressETC2Block(transparent, rgb, alpha, true);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(0, alpha[i]);
        EXPECT_EQ(0, rgb[i * 3]);
    }
    // Index 0 in a non-opaque block has no modifier: the base colour itself.
    const UInt8 base[8] = {0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00};
    DecompressETC2Block(base, rgb, alpha, true);
    EXPECT_EQ((16 << 3) | (16 >> 2), rgb[0]);
    EXPECT_EQ(255, alpha[0]);
    // The same block opaque (as plain ETC2 RGB) adds the table's first modifier, +2.
    const UInt8 opaque[8] = {0x80, 0x80, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00};
    DecompressETC2Block(opaque, rgb, alpha, false);
    EXPECT_EQ(((16 << 3) | (16 >> 2)) + 2, rgb[0]);

    // EAC: base 100, multiplier 2, table 0, pixel 0 (column-major first) index 7 (+14), rest 0 (-3).
    const UInt8 eac[8] = {100, 0x20, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00};
    DecompressEAC8Block(eac, alpha);
    EXPECT_EQ(128, alpha[0]);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(94, alpha[i]) << i;
}
} // namespace
