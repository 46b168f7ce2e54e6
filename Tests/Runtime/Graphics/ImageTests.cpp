/*
 * Checks the image library against small buffers and hand-worked values: byte sizes and mip
 * chains, the ImageReference view, the Image that holds its own buffer, and the clears, flips,
 * blits and mip filters that work on them. Expected pixels are mostly byte arrays compared with
 * memcmp, which pins channel order and rounding exactly. An ImageReference works directly on
 * memory the test owns, so the result of a call on a temporary reference is read back from the
 * local array. The tests build their own buffers and leave nothing behind for one another.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Block formats round both sides up to whole blocks, so the table favours sizes beside a block
// edge. DXT5 at 5x5 takes 2x2 blocks of 16 bytes, 64 in total; ATC_RGB4 at 7x3 takes 2x1 blocks of
// 8 bytes, 16 in total. Uncompressed rows are not padded: RGB24 at 3x5 is 3 * 5 * 3 = 45.
TEST(Image, SizesOfEveryFormatFamily)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        // Zero is expected for an image with an empty side and also for format value 25, so a zero
        // size alone does not tell the two cases apart.
        size_t bytes;
    };
    const Case cases[] = {
        {1, 1, kTexFormatDXT1, 8},        {5, 5, kTexFormatDXT5, 64},      {1, 1, kTexFormatPVRTC_RGBA4, 32},
        {1, 1, kTexFormatPVRTC_RGB2, 32}, {1, 1, kTexFormatETC_RGB4, 8},   {1, 1, kTexFormatETC2_RGBA8, 16},
        {13, 13, (TextureFormat)59, 64},  {5, 5, (TextureFormat)49, 16},   {6, 6, (TextureFormat)49, 64},
        {7, 3, kTexFormatATC_RGB4, 16},   {4, 4, kTexFormatEAC_RG, 16},    {3, 5, (TextureFormat)21, 30},
        {3, 5, kTexFormatRGB24, 45},      {2, 2, kTexFormatRGBAFloat, 64}, {4, 4, kTexFormatAlphaLum16, 32},
        {0, 4, kTexFormatRGBA32, 0},      {4, 4, (TextureFormat)25, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.width, c.height, c.format)) << c.format << " " << c.width;
    // Sizes past 32 bits are counted, not wrapped or saturated.
    EXPECT_EQ((size_t)1 << 44, CalculateImageSize(1 << 20, 1 << 20, kTexFormatRGBAFloat));
    // The packed size would be 2 * 2 * 3 = 12. The GPU estimate is larger, equal to four bytes a
    // pixel, so it must not be used to size a CPU buffer.
    EXPECT_EQ(16u, CalculateImageSizeForTypicalGPU(2, 2, kTexFormatRGB24));

    // Halving rounds down until it reaches 1: 256, 128 and so on to 1 is nine levels, while 255,
    // 127, 63, 31, 15, 7, 3, 1 is eight.
    EXPECT_EQ(9, CalculateMipMapCount3D(256, 1, 1));
    EXPECT_EQ(8, CalculateMipMapCount3D(255, 1, 1));
    // No extent means no levels, not a single empty one.
    EXPECT_EQ(0, CalculateMipMapCount3D(0, 0, 0));
    // The largest dimension decides, depth included: 16, 8, 4, 2, 1 makes five levels.
    EXPECT_EQ(5, CalculateMipMapCount3D(1, 3, 16));
    // The levels are 4x2, 2x1 and 1x1 at four bytes a pixel: 32 + 8 + 4 = 44.
    EXPECT_EQ(44u, CalculateImageMipMapSize(4, 2, kTexFormatRGBA32));
    // Level 2 starts after the first two levels, at 32 + 8 = 40.
    EXPECT_EQ(40u, CalculateMipMapOffset(4, 2, kTexFormatRGBA32, 2));
    EXPECT_EQ(0u, CalculateMipMapOffset(0, 2, kTexFormatRGBA32, 2));
    // 40 is the offset just found for the 1x1 level, whose single pixel takes 4 bytes.
    EXPECT_EQ(4u, CalculateImageMipLevelSize(4, 2, kTexFormatRGBA32, 40));
    // DXT levels below a block still take a whole block.
    EXPECT_EQ(64u + 16 + 16 + 16, CalculateImageMipMapSize(8, 8, kTexFormatDXT5));
}

// A reference drops the pointer it is given when the format is not one it can address per pixel or
// when a side is zero or negative. IsValidImage and GetImageData must agree on this, so callers
// may test either one.
TEST(Image, ReferencesHoldDataOnlyForImageFormatsAndPositiveSizes)
{
    UInt8 pixels[64] = {};
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool hasData;
    };
    const Case cases[] = {
        {2, 2, kTexFormatRGBA32, true},      {2, 2, kTexFormatAlphaLum16, false},
        {4, 4, kTexFormatDXT1, false},       {2, 2, kTexFormatRGBAFloat, true},
        {0, 2, kTexFormatRGBA32, false},     {2, -1, kTexFormatRGBA32, false},
        {2, 2, kTexFormatETC2_RGBA8, false}, {1, 1, (TextureFormat)21, true},
    };
    for (const Case& c : cases)
    {
        // The row size of 8 is the same for each case, even where two RGBAFloat pixels would need
        // 32 bytes; no pixel is read here, so only the format and the sides matter.
        const ImageReference image(c.width, c.height, 8, c.format, pixels);
        EXPECT_EQ(c.hasData, image.GetImageData() != nullptr) << c.format;
        EXPECT_EQ(c.hasData, image.IsValidImage()) << c.format;
    }
    // Without a pointer the reference still describes a layout, with tightly packed rows: 3 pixels
    // * 3 bytes = 9.
    const ImageReference sized(3, 2, kTexFormatRGB24);
    EXPECT_EQ(nullptr, sized.GetImageData());
    EXPECT_EQ(9, sized.GetRowBytes());

    // Equality compares the pixels; a reference with data never equals one without.
    UInt8 other[64] = {};
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatRGBA32, pixels) ==
                ImageReference(2, 2, 8, kTexFormatRGBA32, other));
    // Byte 5 lies in the second pixel of the first row, inside the 2x2 area being compared.
    other[5] = 1;
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatRGBA32, pixels) ==
                 ImageReference(2, 2, 8, kTexFormatRGBA32, other));
    EXPECT_FALSE(ImageReference(2, 2, 8, kTexFormatRGBA32, pixels) ==
                 ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr));
    EXPECT_TRUE(ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr) ==
                ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr));
}

TEST(Image, BuffersAreAlignedAndKeptOrShrunk)
{
    Image image(5, 3, kTexFormatRGB24);
    ASSERT_NE(nullptr, image.GetImageData());
    // Callers may rely on 16-byte alignment of the buffer, but not of its rows, which start 15
    // bytes apart here.
    EXPECT_EQ(0u, (uintptr_t)image.GetImageData() % 16);
    EXPECT_EQ(15, image.GetRowBytes());
    // The slack past the last row is writable (ASan would report otherwise).
    memset(image.GetImageData(), 1, 3 * 15 + 16);

    UInt8* buffer = image.GetImageData();
    // With the last argument false, a smaller image reuses the larger buffer, so the pointer stays
    // while the row size changes to 2 * 3 = 6.
    image.SetImage(2, 2, kTexFormatRGB24, false);
    EXPECT_EQ(buffer, image.GetImageData());
    EXPECT_EQ(6, image.GetRowBytes());
    image.SetImage(2, 2, kTexFormatRGB24, true); // equal accounted size: kept even when shrinking
    EXPECT_EQ(buffer, image.GetImageData());
    // Here the buffer may be replaced, and an allocator may hand back the same address, so the
    // pointer is only checked for being non-null.
    image.SetImage(1, 1, kTexFormatRGB24, true);
    EXPECT_NE(nullptr, image.GetImageData());
    // A compressed format cannot be held as an image, so the data pointer becomes null even though
    // a buffer existed before.
    image.SetImage(4, 4, kTexFormatDXT1, false);
    EXPECT_EQ(nullptr, image.GetImageData());

    const UInt8 rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image copy(2, 1, 8, kTexFormatRGBA32, rgba);
    EXPECT_EQ(0, memcmp(copy.GetImageData(), rgba, 8));
    // Reformatting converts the pixels as well as the format: RGBA 1, 2, 3, 4 becomes ARGB 4, 1,
    // 2, 3.
    copy.ReformatImage(2, 1, kTexFormatARGB32);
    const UInt8 argb[8] = {4, 1, 2, 3, 8, 5, 6, 7};
    EXPECT_EQ(0, memcmp(copy.GetImageData(), argb, 8));
    EXPECT_EQ(kTexFormatARGB32, copy.GetFormat());

    Image target;
    // An empty image takes over the source's format, so the ARGB bytes arrive unconverted.
    target.SetImage(copy);
    EXPECT_EQ(0, memcmp(target.GetImageData(), argb, 8));
}

// A negative origin is moved to 0 and the size is kept: (-5, -5, 10, 10) gives a full 10x10 at (0,
// 0), not the 5x5 overlap. Past the right or bottom edge the size is cut instead: x 15 with width
// 10 leaves 5.
TEST(Image, ClipMovesTheRectangleOntoTheImage)
{
    Image image(20, 20, kTexFormatRGBA32);
    struct Case
    {
        int x, y, width, height;
        int expectedX, expectedY, expectedWidth, expectedHeight; // expectedWidth 0: no data
    };
    const Case cases[] = {
        {-5, -5, 10, 10, 0, 0, 10, 10}, {15, 0, 10, 10, 15, 0, 5, 10},       {20, 0, 4, 4, 0, 0, 0, 4},
        {3, 4, 2, 2, 3, 4, 2, 2},       {0, 0, INT32_MAX, 30, 0, 0, 20, 20},
    };
    for (const Case& c : cases)
    {
        const ImageReference clip = image.ClipImage(c.x, c.y, c.width, c.height);
        EXPECT_EQ(c.expectedWidth, clip.GetWidth()) << c.x;
        // A clip starting at the edge, x = 20 on a width of 20, is empty and has no data, so the
        // offset check below does not apply.
        if (c.expectedWidth == 0)
        {
            EXPECT_EQ(nullptr, clip.GetImageData());
            continue;
        }
        EXPECT_EQ(c.expectedHeight, clip.GetHeight()) << c.x;
        // The clip looks into the parent's pixels and keeps its row size. At x 15, y 0 it starts
        // 60 bytes in; a row is 20 * 4 = 80 bytes.
        EXPECT_EQ(image.GetRowBytes(), clip.GetRowBytes());
        EXPECT_EQ(image.GetImageData() + c.expectedY * 80 + c.expectedX * 4, clip.GetImageData());
    }
    EXPECT_EQ(0, ImageReference().ClipImage(0, 0, 4, 4).GetWidth());
}

TEST(Image, ClearWritesTheChosenChannels)
{
    Image rgba(2, 2, kTexFormatRGBA32);
    rgba.ClearImage(ColorRGBA32(1, 2, 3, 4));
    const UInt8 expected[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, memcmp(rgba.GetImageData() + 4 * i, expected, 4));
    // The nines must not show up in the result: with kClearAlpha the colour bytes keep their
    // earlier values.
    rgba.ClearImage(ColorRGBA32(9, 9, 9, 200), ImageReference::kClearAlpha);
    const UInt8 alphaOnly[4] = {1, 2, 3, 200};
    EXPECT_EQ(0, memcmp(rgba.GetImageData(), alphaOnly, 4));

    // ARGB4444: alpha 0x80, red 0xff, green 0x40, blue 0x20.
    Image packed(1, 1, kTexFormatARGB4444);
    packed.ClearImage(ColorRGBA32(0xFF, 0x40, 0x20, 0x80));
    // The 16-bit pixel is put together low byte first. Each channel keeps its top four bits: 0x80,
    // 0xFF, 0x40, 0x20 become 8, F, 4, 2.
    EXPECT_EQ(0x8F42, packed.GetImageData()[0] | packed.GetImageData()[1] << 8);
    packed.ClearImage(ColorRGBA32(0, 0, 0, 0x30), ImageReference::kClearAlpha);
    EXPECT_EQ(0x3F42, packed.GetImageData()[0] | packed.GetImageData()[1] << 8);
    Image rgb565(1, 1, kTexFormatRGB565);
    rgb565.ClearImage(ColorRGBA32(0xFF, 0, 0, 0xFF));
    // RGB565 has no alpha bits, so an alpha-only clear must leave the red pixel as it was.
    rgb565.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::kClearAlpha);
    EXPECT_EQ(0xF800, rgb565.GetImageData()[0] | rgb565.GetImageData()[1] << 8);
}

TEST(Image, FlipPadAndCompressedCopies)
{
    UInt8 rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    // Rows are swapped in place inside the caller's array; with an odd height the middle row
    // stays.
    ImageReference(2, 3, 2, kTexFormatAlpha8, rows).FlipImageY();
    const UInt8 flipped[3][2] = {{5, 6}, {3, 4}, {1, 2}};
    EXPECT_EQ(0, memcmp(rows, flipped, sizeof(rows)));

    // PadImageBorder(3, 2) on 4 x 4: column 2 into column 3 for rows 0 and 1, then row 1 below.
    UInt8 pad[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    ImageReference padded(4, 4, 4, kTexFormatAlpha8, pad);
    // Columns have to be extended before rows. The lower rows copy row 1 after it became 4, 5, 6,
    // 6; in the other order they would end in 0.
    PadImageBorder(padded, 3, 2);
    const UInt8 expectedPad[4][4] = {{1, 2, 3, 3}, {4, 5, 6, 6}, {4, 5, 6, 6}, {4, 5, 6, 6}};
    EXPECT_EQ(0, memcmp(pad, expectedPad, sizeof(pad)));

    // A 4x4 DXT1 image into an 8x8 one: one block copied, three zeroed.
    UInt8 block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The 0xAA filler tells blocks that were zeroed from blocks that were not touched.
    std::vector<UInt8> dest(32, 0xAA);
    BlitCopyCompressedImage(kTexFormatDXT1, block, 4, 4, dest.data(), 8, 8, true);
    EXPECT_EQ(0, memcmp(dest.data(), block, 8));
    for (size_t i = 8; i < dest.size(); ++i)
        EXPECT_EQ(0, dest[i]) << i;
    // DXT5 blocks are 16 bytes; a smaller destination is refused.
    std::vector<UInt8> dxt5(16, 0xAA);
    // The source begins with 1, so a destination still holding 0xAA shows that nothing was copied.
    BlitCopyCompressedImage(kTexFormatDXT5, dest.data(), 8, 8, dxt5.data(), 4, 4, true);
    EXPECT_EQ(0xAA, dxt5[0]);

    std::vector<UInt8> converted(32, 0);
    const UInt8 dxt1[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Two 8-byte blocks become two 16-byte ones: eight alpha bytes of 0xFF, which decode as fully
    // opaque, then the colour block unchanged.
    BlitCopyCompressedDXT1ToDXT5(dxt1, 8, 4, converted.data(), 8, 4);
    for (int b = 0; b < 2; ++b)
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(0xFF, converted[b * 16 + i]);
        EXPECT_EQ(0, memcmp(&converted[b * 16 + 8], dxt1 + b * 8, 8));
    }
}

TEST(Image, MipMapsFilterInTwoAndThreeDimensions)
{
    // 2D: 2x2 RGBA32 into 1x1 averages the four pixels, truncating per step.
    std::vector<UInt8> chain(CalculateImageMipMapSize(2, 2, kTexFormatRGBA32), 0);
    const UInt8 level0[16] = {0, 10, 255, 1, 100, 20, 255, 3, 50, 30, 0, 5, 51, 41, 1, 7};
    memcpy(chain.data(), level0, 16);
    // The chain is one buffer, level 0 in bytes 0 to 15 and level 1 from byte 16. Blue is 255,
    // 255, 0, 1, whose mean of 127.75 comes out as 127.
    CreateMipMap(chain.data(), 2, 2, 1, kTexFormatRGBA32);
    const UInt8 level1[4] = {50, 25, 127, 4};
    EXPECT_EQ(0, memcmp(chain.data() + 16, level1, 4));

    // 3D 4x4x3 of Alpha8 slices holding 10, 30 and 200: slices 0 and 1 average to 20, slice 2 unused.
    const size_t volume = 4 * 4 * 3;
    std::vector<UInt8> volumeChain(volume + 2 * 2 * 1 + 1, 0);
    memset(volumeChain.data(), 10, 16);
    memset(volumeChain.data() + 16, 30, 16);
    memset(volumeChain.data() + 32, 200, 16);
    // Depth 3 halves to 1, so one output slice is made from the first two. Mixing in the third
    // would give (10 + 30 + 200) / 3 = 80 instead of 20.
    CreateMipMap(volumeChain.data(), 4, 4, 3, kTexFormatAlpha8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(20, volumeChain[volume + i]) << i;
    EXPECT_EQ(20, volumeChain[volume + 4]);
}

// For integer formats the masks are bit masks over the pixel read as a little-endian word, so
// ARGB32 has alpha in 0xFF, its first byte. For half and float formats they hold one bit per
// component: ARGBFloat has alpha 1, red 2, green 4, blue 8.
TEST(Image, BlitterFormatTable)
{
    struct Case
    {
        TextureFormat format;
        UInt32 type; // type word
        UInt32 red, green, blue, alpha;
    };
    const Case cases[] = {
        {kTexFormatAlpha8, 0x88000008, 0, 0, 0, 0xFF},
        {kTexFormatARGB4444, 0x90000010, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {kTexFormatRGB24, 0x90000018, 0xFF, 0xFF00, 0xFF0000, 0},
        {kTexFormatRGBA32, 0x90000020, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        {kTexFormatARGB32, 0x90000020, 0xFF00, 0xFF0000, 0xFF000000, 0xFF},
        {kTexFormatARGBFloat, 0x30000080, 2, 4, 8, 1},
        {kTexFormatRGB565, 0x90000010, 0xF800, 0x07E0, 0x001F, 0},
        {kTexFormatBGR24, 0x90000018, 0xFF0000, 0xFF00, 0xFF, 0},
        {kTexFormatRGBA4444, 0x90000010, 0xF000, 0x0F00, 0x00F0, 0x000F},
        {kTexFormatBGRA32, 0x90000020, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {kTexFormatRHalf, 0x50000010, 1, 0, 0, 0},
        {kTexFormatRGHalf, 0x50000020, 1, 2, 0, 0},
        {kTexFormatRGBAHalf, 0x50000040, 1, 2, 4, 8},
        {kTexFormatRFloat, 0x30000020, 1, 0, 0, 0},
        {kTexFormatRGFloat, 0x30000040, 1, 2, 0, 0},
        {kTexFormatRGBAFloat, 0x30000080, 1, 2, 4, 8},
        {kTexFormatAlphaLum16, 0, 0, 0, 0, 0},
        {kTexFormatDXT5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const prcore::PixelFormat f = GetBlitterPixelFormat(c.format);
        EXPECT_EQ(c.type, f.type) << c.format;
        // The low byte of the type word is the pixel's size in bits, for example 0x18 = 24 for
        // RGB24.
        EXPECT_EQ(c.type & 0xFF, f.GetBits()) << c.format;
        EXPECT_EQ(c.red, f.redMask) << c.format;
        EXPECT_EQ(c.green, f.greenMask) << c.format;
        EXPECT_EQ(c.blue, f.blueMask) << c.format;
        EXPECT_EQ(c.alpha, f.alphaMask) << c.format;
        // A zero type word marks a format the blitter cannot handle, and CanBlitTextureFormat must
        // agree with the table.
        EXPECT_EQ(c.type != 0, CanBlitTextureFormat(c.format)) << c.format;
    }
    // ARGB float: alpha is component 0; absent channels sit at 255 except Alpha 8's red and green.
    EXPECT_EQ(0, GetBlitterPixelFormat(kTexFormatARGBFloat).positions[prcore::kChannelAlpha]);
    EXPECT_EQ(3, GetBlitterPixelFormat(kTexFormatARGBFloat).positions[prcore::kChannelBlue]);
    EXPECT_EQ(255, GetBlitterPixelFormat(kTexFormatRGB565).positions[prcore::kChannelAlpha]);
    EXPECT_EQ(0, GetBlitterPixelFormat(kTexFormatAlpha8).positions[prcore::kChannelRed]);
    EXPECT_EQ(255, GetBlitterPixelFormat(kTexFormatAlpha8).positions[prcore::kChannelBlue]);
}

TEST(Image, BlitsConvertAndScale)
{
    // Nearest: 2x1 into 4x1 takes columns 0, 0, 1, 1; 4x1 into 2x1 takes columns 1 and 3.
    UInt8 two[2] = {10, 20}, four[4] = {};
    // The expected columns match sampling at pixel centres: (0 + 0.5) * 2 = 1 and (1 + 0.5) * 2 =
    // 3 when shrinking 4 to 2.
    ImageReference(4, 1, 4, kTexFormatAlpha8, four)
        .BlitImage(ImageReference(2, 1, 2, kTexFormatAlpha8, two), ImageReference::kBlitScale);
    const UInt8 widened[4] = {10, 10, 20, 20};
    EXPECT_EQ(0, memcmp(four, widened, 4));
    UInt8 source4[4] = {1, 2, 3, 4};
    ImageReference(2, 1, 2, kTexFormatAlpha8, two)
        .BlitImage(ImageReference(4, 1, 4, kTexFormatAlpha8, source4), ImageReference::kBlitScale);
    EXPECT_EQ(2, two[0]);
    EXPECT_EQ(4, two[1]);

    // Bilinear 2x1 into 3x1: the middle is the truncated mean, the ends the end pixels.
    UInt8 pair[8] = {0, 100, 200, 255, 101, 0, 51, 1};
    UInt8 three[12] = {};
    ImageReference(3, 1, 12, kTexFormatRGBA32, three)
        .BlitImage(ImageReference(2, 1, 8, kTexFormatRGBA32, pair), ImageReference::kBlitBilinear);
    const UInt8 expected[12] = {0, 100, 200, 255, 50, 50, 125, 128, 101, 0, 51, 1};
    EXPECT_EQ(0, memcmp(three, expected, 12));

    // Copy cuts to the common area and converts; float formats go through the same entry.
    UInt8 rgba[16] = {255, 0, 128, 255, 0, 255, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    float argbFloat[4] = {};
    // Only the source's first pixel fits. Its RGBA bytes 255, 0, 128, 255 land as A, R, G, B, each
    // divided by 255.
    ImageReference(1, 1, 16, kTexFormatARGBFloat, argbFloat)
        .BlitImage(ImageReference(2, 2, 8, kTexFormatRGBA32, rgba));
    EXPECT_FLOAT_EQ(1.0f, argbFloat[0]);
    EXPECT_FLOAT_EQ(1.0f, argbFloat[1]);
    EXPECT_FLOAT_EQ(0.0f, argbFloat[2]);
    EXPECT_FLOAT_EQ(128 / 255.0f, argbFloat[3]);
    const float back[4] = {1.5f, -0.2f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
    UInt8 bytes[4] = {};
    ImageReference(1, 1, 4, kTexFormatRGBA32, bytes)
        .BlitImage(ImageReference(1, 1, 16, kTexFormatRGBAFloat, (void*)back));
    // Floats are limited to 0..1 before scaling, 0.5 * 255 = 127.5 rounds up to 128, and NaN
    // becomes 0.
    const UInt8 quantised[4] = {255, 0, 128, 0};
    EXPECT_EQ(0, memcmp(bytes, quantised, 4));
    UInt16 half[2] = {};
    ImageReference(1, 1, 4, kTexFormatRGHalf, half)
        .BlitImage(ImageReference(1, 1, 16, kTexFormatRGBAFloat, (void*)back));
    // Half floats keep values outside 0..1, unlike the byte formats above; blue and alpha have no
    // place in RGHalf and are dropped.
    EXPECT_EQ(g_FloatToHalf.Convert(1.5f), half[0]);
    EXPECT_EQ(g_FloatToHalf.Convert(-0.2f), half[1]);

    // The positioned copy lands at (x, y) and is cut by the destination's edges.
    UInt8 canvas[3][3] = {};
    UInt8 patch[2][2] = {{1, 2}, {3, 4}};
    // At x = 2 only the patch's first column fits, so 1 and 3 land in rows 1 and 2 and the column
    // with 2 and 4 is cut off.
    ImageReference(3, 3, 3, kTexFormatAlpha8, canvas)
        .BlitImage(2, 1, ImageReference(2, 2, 2, kTexFormatAlpha8, patch));
    const UInt8 placed[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}};
    EXPECT_EQ(0, memcmp(canvas, placed, 9));

    // The landed converter takes every format with a blitter layout and refuses the rest.
    const UInt8 source[4] = {10, 20, 30, 40};
    UInt8 argb[4];
    ASSERT_TRUE(BlitImage(source, 4, kTexFormatRGBA32, argb, 4, kTexFormatARGB32, 1, 1));
    const UInt8 expectedArgb[4] = {40, 10, 20, 30};
    EXPECT_EQ(0, memcmp(argb, expectedArgb, 4));
    UInt8 backBytes[4];
    ASSERT_TRUE(BlitImage(argb, 4, kTexFormatARGB32, backBytes, 4, kTexFormatRGBA32, 1, 1));
    EXPECT_EQ(0, memcmp(backBytes, source, 4));
    // The return value is the only report of an unsupported format, so callers have to check it.
    EXPECT_FALSE(BlitImage(source, 4, kTexFormatRGBA32, backBytes, 4, kTexFormatDXT1, 1, 1));
}
} // namespace
