/*
 * Checks the pixel store behind a texture: how images and mip levels lie in one block of memory,
 * and how one level is copied or scaled into another store. Expected sizes and offsets are worked
 * out by hand for tiny images, so a change in layout shows as a wrong number. The stores are
 * reference counted and each test gives back its own references with Release.
 */
#include "Runtime/Graphics/SharedTextureData.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
SharedTextureData* MakeSharedTextureData(int width, int height, TextureFormat format, int imageCount,
                                         bool mips, bool initialize = true)
{
    // The size of one image, with its whole mip chain if asked for. The constructor gets this and
    // the image count separately.
    const int imageSize = (int)(mips ? CalculateImageMipMapSize(width, height, format)
                                     : CalculateImageSize(width, height, format));
    return ORVEX_NEW(SharedTextureData, kMemTexture)(kMemTexture, width, height, format, imageSize,
                                                     imageCount, mips, initialize);
}

TEST(SharedTextureData, LayoutSlackAndFill)
{
    SharedTextureData* data = MakeSharedTextureData(4, 4, kTexFormatRGBA32, 2, true);
    // The levels are 4 x 4, 2 x 2 and 1 x 1 at 4 bytes a pixel: 64 + 16 + 4 = 84 bytes for one
    // image.
    EXPECT_EQ(84, data->GetImageSize());
    EXPECT_EQ(172u, data->GetDataSize()); // 168 and one pixel of slack
    EXPECT_EQ(3, data->CalculateMipMapCount());
    // A store made with initialize on is filled with 0xCD, slack included.
    for (size_t i = 0; i < data->GetDataSize(); ++i)
        ASSERT_EQ(0xCD, data->GetData()[i]) << i;

    ImageReference level;
    ASSERT_TRUE(data->GetImageReference(&level, 1, 2));
    EXPECT_EQ(1, level.GetWidth());
    // Image 1 starts after the 84 bytes of image 0, and its level 2 after 64 + 16 = 80 bytes more.
    EXPECT_EQ(data->GetData() + 84 + 80, level.GetImageData());
    // Image and level indices start at 0, so with 2 images of 3 levels the first bad values are 2
    // and 3.
    EXPECT_FALSE(data->GetImageReference(&level, 2, 0));
    EXPECT_FALSE(data->GetImageReference(&level, 0, 3));
    data->Release();

    SharedTextureData* compressed = MakeSharedTextureData(4, 4, kTexFormatDXT5, 1, false);
    EXPECT_EQ(16u, compressed->GetDataSize()); // no slack for blocks
    // Blocks cannot be addressed as rows of pixels, so one overload returns false and the other a
    // reference with null data.
    EXPECT_FALSE(compressed->GetImageReference(&level, 0, 0));
    EXPECT_EQ(nullptr, compressed->GetImageReference(0, 0).GetImageData());
    compressed->Release();

    SharedTextureData* narrow = MakeSharedTextureData(4, 2, kTexFormatRGBA32, 1, true);
    ASSERT_TRUE(narrow->GetImageReference(&level, 0, 2));
    // The height reaches 1 at level 1 and stays there while the width goes on: 4 x 2, 2 x 1, 1 x
    // 1. Level 2 thus starts at 32 + 8 = 40 bytes.
    EXPECT_EQ(1, level.GetWidth());
    EXPECT_EQ(1, level.GetHeight());
    EXPECT_EQ(4, level.GetRowBytes());
    EXPECT_EQ(narrow->GetData() + 40, level.GetImageData());
    // A new store already holds one reference, so this makes two and needs two calls to Release.
    narrow->AddRef();
    EXPECT_EQ(2, narrow->GetRefCount());
    narrow->Release();
    narrow->Release();
}

TEST(SharedTextureData, SourceMipLevelForBlit)
{
    struct Case
    {
        int srcWidth, srcHeight, dstWidth, dstHeight;
        int level;
    };
    // The expected level is the first whose two sides both fit the destination. A width of 300
    // goes 150, 75, 37, so 64 is met at level 3. A source smaller than the destination stays at
    // level 0, as does 1 x 1, which has no smaller level.
    const Case cases[] = {
        {256, 64, 64, 64, 2}, {100, 100, 128, 128, 0}, {300, 20, 64, 64, 3},
        {64, 64, 64, 64, 0},  {1, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, SourceMipLevelForBlit(c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight))
            << c.srcWidth;
}

TEST(SharedTextureData, UnscaledExtractionRepeatsTheLastColumnAndRow)
{
    SharedTextureData* source = MakeSharedTextureData(100, 60, kTexFormatRGBA32, 1, false);
    ImageReference pixels = source->GetImageReference(0, 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            UInt8* p = pixels.GetRowPtr(y) + x * 4;
            // Each pixel stores its own column and row, both below 256, so a copied pixel tells
            // where it came from.
            p[0] = (UInt8)x, p[1] = (UInt8)y, p[2] = 7, p[3] = 255;
        }
    SharedTextureData* dest = MakeSharedTextureData(128, 64, kTexFormatRGBA32, 1, false);
    source->ExtractMipLevel(dest, 0, 0, false, false);
    const ImageReference out = dest->GetImageReference(0, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const UInt8* p = out.GetRowPtr(y) + x * 4;
            // Columns 100 to 127 repeat column 99, and rows 60 to 63 repeat row 59.
            ASSERT_EQ(std::min(x, 99), p[0]) << x << "," << y;
            ASSERT_EQ(std::min(y, 59), p[1]) << x << "," << y;
        }

    // Scaled: the whole destination is filtered from the source; corners land on corners.
    SharedTextureData* scaled = MakeSharedTextureData(200, 120, kTexFormatRGBA32, 1, false);
    source->ExtractMipLevel(scaled, 0, 0, false, true);
    const ImageReference big = scaled->GetImageReference(0, 0);
    // Filtering may round, so the far corner is allowed to be off by 1.
    EXPECT_NEAR(99, big.GetRowPtr(119)[199 * 4], 1);
    EXPECT_NEAR(59, big.GetRowPtr(119)[199 * 4 + 1], 1);
    EXPECT_EQ(0, big.GetRowPtr(0)[0]);
    scaled->Release();
    dest->Release();
    source->Release();
}

TEST(SharedTextureData, CompressedExtraction)
{
    // A 4x4 DXT1 image copied into an 8x8 one leaves the uncovered blocks zero.
    SharedTextureData* source = MakeSharedTextureData(4, 4, kTexFormatDXT1, 1, false);
    const UInt8 red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    memcpy(source->GetData(), red, 8);
    SharedTextureData* dest = MakeSharedTextureData(8, 8, kTexFormatDXT1, 1, false);
    // The 8 x 8 image has four blocks of 8 bytes, and the source covers only the first.
    source->ExtractMipLevel(dest, 0, 0, true, false);
    EXPECT_EQ(0, memcmp(dest->GetData(), red, 8));
    // The store began filled with 0xCD, so zeros here were written by the extraction itself.
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(0, dest->GetData()[i]) << i;

    // Into plain pixels the blocks are decoded first.
    SharedTextureData* pixels = MakeSharedTextureData(2, 2, kTexFormatRGB24, 1, false);
    source->ExtractMipLevel(pixels, 0, 0, true, true);
    const UInt8* p = pixels->GetImageReference(0, 0).GetImageData();
    EXPECT_EQ(255, p[0]);
    EXPECT_EQ(0, p[1]);
    EXPECT_EQ(0, p[2]);
    pixels->Release();
    dest->Release();
    source->Release();
}
} // namespace
