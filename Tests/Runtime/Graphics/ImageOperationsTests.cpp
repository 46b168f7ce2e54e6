/*
 * Checks CPU-side pixel access and conversion on small hand-built images: single pixels, bilinear
 * samples, rectangular blocks, in-place byte conversions and float conversions split into jobs.
 * Expected values are literal bytes, a full decode of the same compressed data, a plain formula,
 * or the same conversion run without the job queue. Failure paths are observed through s_Errors,
 * which the fixture inherits and which is cleared before a call that is expected to report. The
 * job test also changes process-wide state, the core count override and the job queue, and undoes
 * it in reverse order before its single-threaded runs.
 */
#include "Runtime/Graphics/ImageOperations.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Threads/JobQueue.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
class ImageOperationsTest : public ErrorRecordingTest
{
};

// Compared word for word, so an edit to the message must be made here too. The list is not the
// full set a single-pixel read accepts: ARGB4444, RGBA4444 and RGB565 are read below as well.
const char* const kImageOperationsReadError =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, "
    "Alpha8 or one of supported compressed formats.";
// Differs from the read message by leaving out BGRA32 and compressed formats, which can be read
// but are refused by block writes.
const char* const kImageOperationsWriteError =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

TEST_F(ImageOperationsTest, ReadsOfEveryFormat)
{
    struct Case
    {
        TextureFormat format;
        UInt8 bytes[4]; // one pixel as stored
        ColorRGBA32 read;
    };
    // Packed 16-bit formats are stored low byte first, so {0xC4, 0xF8} is 0xF8C4. The high nibble
    // of each byte widens with zero low bits (F to 0xF0, C to 0xC0) while the low nibble is
    // repeated (8 to 0x88, 4 to 0x44). RGB565 repeats its top bits: 0x841F has red 16, giving 16 *
    // 8 + 16 / 4 = 0x84. Formats without alpha read as 255, and Alpha8 reads as white.
    const Case cases[] = {
        {kTexFormatAlpha8, {0x40}, ColorRGBA32(255, 255, 255, 0x40)},
        {kTexFormatARGB4444, {0xC4, 0xF8}, ColorRGBA32(0x88, 0xC0, 0x44, 0xF0)},
        {kTexFormatRGBA4444, {0xC4, 0xF8}, ColorRGBA32(0xF0, 0x88, 0xC0, 0x44)},
        {kTexFormatRGB24, {1, 2, 3}, ColorRGBA32(1, 2, 3, 255)},
        {kTexFormatRGBA32, {1, 2, 3, 4}, ColorRGBA32(1, 2, 3, 4)},
        {kTexFormatARGB32, {1, 2, 3, 4}, ColorRGBA32(2, 3, 4, 1)},
        {kTexFormatRGB565, {0x1F, 0x84}, ColorRGBA32(0x84, 0x82, 0xFF, 255)},
        {kTexFormatBGRA32, {1, 2, 3, 4}, ColorRGBA32(3, 2, 1, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read, GetImagePixel(c.bytes, 1, 1, c.format, kTexWrapClamp, 0, 0)) << c.format;

    const TextureFormat unreadable[] = {kTexFormatARGBFloat, kTexFormatBGR24,      kTexFormatAlphaLum16,
                                        kTexFormatRHalf,     kTexFormatPVRTC_RGB4, kTexFormatETC_RGB4,
                                        kTexFormatRGBAFloat};
    UInt8 bytes[64] = {};
    for (TextureFormat format : unreadable)
    {
        // Errors accumulate across calls, and the bilinear read at the end of the previous pass
        // may have added some, so the count of one holds only from a fresh list.
        s_Errors.clear();
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), GetImagePixel(bytes, 4, 4, format, kTexWrapClamp, 0, 0))
            << format;
        // ASSERT rather than EXPECT, because the next line indexes the list and must not run when
        // it is empty.
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(kImageOperationsReadError, s_Errors[0]);
        EXPECT_EQ(ColorRGBAf(1, 1, 1, 1),
                  GetImagePixelBilinear(bytes, 4, 4, format, kTexWrapClamp, 0.5f, 0.5f));
    }
}

TEST_F(ImageOperationsTest, WrapAndQuantise)
{
    const UInt8 row[4] = {10, 20, 30, 40};
    // Repeat has to give a non-negative remainder, which the C++ % operator does not do for
    // negative operands: -1 maps to column 3 and -6 to column 2. INT_MIN is a multiple of 4 and
    // lands on column 0, so negating the coordinate first would overflow.
    EXPECT_EQ(40, GetImagePixel(row, 4, 1, kTexFormatAlpha8, kTexWrapRepeat, -1, 0).a);
    EXPECT_EQ(10, GetImagePixel(row, 4, 1, kTexFormatAlpha8, kTexWrapClamp, -1, 0).a);
    EXPECT_EQ(30, GetImagePixel(row, 4, 1, kTexFormatAlpha8, kTexWrapRepeat, -6, 0).a);
    EXPECT_EQ(10, GetImagePixel(row, 4, 1, kTexFormatAlpha8, kTexWrapRepeat, INT_MIN, 0).a);
    EXPECT_EQ(40, GetImagePixel(row, 4, 1, kTexFormatAlpha8, kTexWrapClamp, INT_MAX, 0).a);

    struct Case
    {
        float value;
        UInt8 stored;
    };
    // Values are clamped to 0..1 and rounded to nearest: 0.5 * 255 = 127.5 is stored as 128. NaN
    // fails every ordered comparison, so the clamp must be written so that it still ends at 0.
    const Case cases[] = {{0.5f, 128}, {-0.1f, 0}, {1.7f, 255}, {1.0f, 255}, {std::nanf(""), 0}};
    UInt8 pixel[4];
    // The reference works directly on the caller's memory, so a write shows up in pixel at once.
    // Its third argument is the row size in bytes.
    ImageReference image(1, 1, 4, kTexFormatRGBA32, pixel);
    for (const Case& c : cases)
    {
        SetImagePixel(image, 0, 0, kTexWrapClamp, ColorRGBAf(c.value, 0, 0, 0));
        EXPECT_EQ(c.stored, pixel[0]) << c.value;
    }
    UInt16 packed;
    ImageReference argb4444(1, 1, 2, kTexFormatARGB4444, &packed);
    // Coordinates (5, 5) wrap to the only pixel. Four-bit channels round as well: 0.5 * 15 = 7.5
    // becomes 8 and 0.2 * 15 becomes 3, with alpha in the top nibble here and in the lowest one
    // for RGBA4444.
    SetImagePixel(argb4444, 5, 5, kTexWrapRepeat, ColorRGBAf(1.0f, 0.5f, 0.0f, 0.2f));
    EXPECT_EQ((3 << 12) | (15 << 8) | (8 << 4), packed);
    ImageReference rgba4444(1, 1, 2, kTexFormatRGBA4444, &packed);
    SetImagePixel(rgba4444, 0, 0, kTexWrapRepeat, ColorRGBAf(1.0f, 0.5f, 0.0f, 0.2f));
    EXPECT_EQ((15 << 12) | (8 << 8) | 3, packed);
    UInt16 rgb565;
    ImageReference r565(1, 1, 2, kTexFormatRGB565, &rgb565);
    SetImagePixel(r565, 0, 0, kTexWrapRepeat, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    // Green has six bits, so 0.5 * 63 = 31.5 rounds to 32, while full red is 31 in five bits.
    EXPECT_EQ((31 << 11) | (32 << 5), rgb565);
    // Halves come from the table-driven converter, which truncates.
    UInt16 halves[2];
    ImageReference rgHalf(1, 1, 4, kTexFormatRGHalf, halves);
    // Only red and green have storage in this format; blue and alpha are dropped.
    SetImagePixel(rgHalf, 0, 0, kTexWrapRepeat, ColorRGBAf(0.1f, 3.3f, 0, 0));
    EXPECT_EQ(g_FloatToHalf.Convert(0.1f), halves[0]);
    EXPECT_EQ(g_FloatToHalf.Convert(3.3f), halves[1]);

    s_Errors.clear();
    UInt8 bgr[3] = {};
    ImageReference bgr24(1, 1, 3, kTexFormatBGR24, bgr);
    SetImagePixel(bgr24, 0, 0, kTexWrapRepeat, ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ(kImageOperationsWriteError, s_Errors[0]);
    // A refused write reports once and leaves the destination untouched.
    EXPECT_EQ(0, bgr[0]);
}

TEST_F(ImageOperationsTest, BilinearSamplesWithFloor)
{
    // 2x2 Alpha8: sampling the centre averages all four; below zero the floor wraps to the far edge.
    const UInt8 pixels[4] = {0, 100, 200, 255};
    // 0.25 * 2 = 0.5 puts the sample halfway between both columns and both rows, so each pixel
    // weighs a quarter.
    const ColorRGBAf centre =
        GetImagePixelBilinear(pixels, 2, 2, kTexFormatAlpha8, kTexWrapClamp, 0.25f, 0.25f);
    EXPECT_NEAR((0 + 100 + 200 + 255) / 4.0f / 255.0f, centre.a, 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, centre.r);
    // u = -0.25: x = -0.5, ix = -1 (wrapped to column 1), fx = 0.5.
    const ColorRGBAf left =
        GetImagePixelBilinear(pixels, 2, 2, kTexFormatAlpha8, kTexWrapRepeat, -0.25f, 0.0f);
    // With v = 0 the second row has no weight, leaving the average of column 1 (100) and column 0
    // (0).
    EXPECT_NEAR((100 + 0) / 2.0f / 255.0f, left.a, 1e-6f);
}

TEST_F(ImageOperationsTest, BlockReadsAndTheirMessages)
{
    std::vector<UInt8> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (UInt8)i;
    std::vector<ColorRGBA32> out(64);
    // The output is packed to the rectangle's width, not the image's: for a 3x2 block at (2, 3),
    // out[0] is pixel (2, 3) and out[5] is column 2 of row 1, pixel (4, 4).
    ASSERT_TRUE(GetImagePixelBlock(rgba.data(), 8, 8, kTexFormatRGBA32, 2, 3, 3, 2, out.data()));
    EXPECT_EQ(ColorRGBA32(rgba[(3 * 8 + 2) * 4], rgba[(3 * 8 + 2) * 4 + 1], rgba[(3 * 8 + 2) * 4 + 2],
                          rgba[(3 * 8 + 2) * 4 + 3]),
              out[0]);
    EXPECT_EQ(rgba[(4 * 8 + 4) * 4], out[5].r);

    struct Case
    {
        int x, y, width, height;
        const char* message;
    };
    // When both coordinates are negative, y is the one reported. The INT_MAX rows would overflow a
    // plain int sum of offset and size, so the bounds test must avoid that; the message prints the
    // two operands rather than their sum.
    const Case cases[] = {
        {-1, -2, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {7, 0, 2, 2, "Texture rectangle is out of bounds (7 + 2 > 8)"},
        {INT_MAX - 1, 0, 4, 1, "Texture rectangle is out of bounds (2147483646 + 4 > 8)"},
        {0, INT_MAX, 1, INT_MAX, "Texture rectangle is out of bounds (2147483647 + 2147483647 > 8)"},
        {0, 0, 0, 2, "Width and height must be positive"},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        // A marker value, to show that a rejected read writes nothing to the output.
        out[0] = ColorRGBA32(1, 2, 3, 4);
        EXPECT_FALSE(
            GetImagePixelBlock(rgba.data(), 8, 8, kTexFormatRGBA32, c.x, c.y, c.width, c.height, out.data()));
        ASSERT_EQ(1u, s_Errors.size()) << c.message;
        EXPECT_EQ(c.message, s_Errors[0]);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), out[0]);
    }
    s_Errors.clear();
    // The block reader is stricter than the single-pixel reader, which accepts ARGB4444.
    EXPECT_FALSE(GetImagePixelBlock(rgba.data(), 8, 8, kTexFormatARGB4444, 0, 0, 1, 1, out.data()));
    EXPECT_EQ(kImageOperationsReadError, s_Errors.at(0));
}

TEST_F(ImageOperationsTest, CompressedReadsDecodeTheCoveringBlocks)
{
    // A 12x8 DXT5 image of random blocks: every block read and single pixel equals the full decode.
    const int width = 12, height = 8;
    std::vector<UInt8> blocks(CalculateImageSize(width, height, kTexFormatDXT5));
    // A fixed seed keeps the random blocks the same on each run, so a failure can be repeated.
    std::mt19937 random(77);
    for (UInt8& b : blocks)
        b = (UInt8)random();
    std::vector<UInt32> full(width * height);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, width, height, blocks.data(), width, height,
                                              full.data()));
    std::vector<ColorRGBA32> rect(5 * 3);
    // DXT5 blocks are 4x4, so columns 3 to 7 and rows 2 to 4 straddle four of them. This catches
    // mistakes in choosing blocks and in copying partial ones.
    ASSERT_TRUE(GetImagePixelBlock(blocks.data(), width, height, kTexFormatDXT5, 3, 2, 5, 3, rect.data()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // Decoded pixels are compared byte by byte as R, G, B, A in memory, which avoids
            // relying on how a UInt32 is laid out.
            const UInt8* expected = reinterpret_cast<const UInt8*>(&full[(y + 2) * width + x + 3]);
            EXPECT_EQ(ColorRGBA32(expected[0], expected[1], expected[2], expected[3]), rect[y * 5 + x])
                << x << y;
        }
    // Steps of 5 and 3 visit different positions inside the blocks instead of the same corner each
    // time.
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 5)
        {
            const UInt8* expected = reinterpret_cast<const UInt8*>(&full[y * width + x]);
            EXPECT_EQ(ColorRGBA32(expected[0], expected[1], expected[2], expected[3]),
                      GetImagePixel(blocks.data(), width, height, kTexFormatDXT5, kTexWrapClamp, x, y));
        }
    // ETC2 likewise through the block getter.
    std::vector<UInt8> etc(CalculateImageSize(8, 8, kTexFormatETC2_RGBA8));
    for (UInt8& b : etc)
        b = (UInt8)random();
    std::vector<UInt32> etcFull(64);
    DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, 8, 8, etc.data(), 8, 8, etcFull.data());
    std::vector<ColorRGBAf> etcRect(4);
    ASSERT_TRUE(GetImagePixelBlock(etc.data(), 8, 8, kTexFormatETC2_RGBA8, 3, 3, 2, 2, etcRect.data()));
    // Entry 3 of the 2x2 result is pixel (4, 4), the first pixel of the last block, while entry 0
    // comes from the first block.
    EXPECT_EQ(ColorRGBAf(ColorRGBA32(etcFull[4 * 8 + 4])), etcRect[3]);
}

TEST_F(ImageOperationsTest, BlockWrites)
{
    std::vector<UInt8> rgba(4 * 4 * 4, 9);
    const std::vector<ColorRGBAf> colors(4, ColorRGBAf(1, 0, 0.5f, 1));
    struct Case
    {
        TextureFormat format;
        int x, y, width, height, arraySize;
        const char* message; // null: written
    };
    // A 2x2 write needs at least 4 colours, so 3 is refused. Unlike block reads, the out-of-bounds
    // message carries no numbers.
    const Case cases[] = {
        {kTexFormatRGBA32, 1, 1, 2, 2, 4, nullptr},
        {kTexFormatRGBA32, 1, 1, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 0, 0, 0, 2, 4, "Width and height must be positive"},
        {kTexFormatRGBA32, INT_MAX - 1, 0, 4, 1, 4, "Texture rectangle is out of bounds"},
        {kTexFormatDXT1, 0, 0, 2, 2, 4, kImageOperationsWriteError},
        {kTexFormatARGB4444, 0, 0, 2, 2, 4, kImageOperationsWriteError},
        {kTexFormatBGRA32, 0, 0, 2, 2, 4, kImageOperationsWriteError},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        // Resets what the successful first case wrote, so that the failing cases can prove the
        // whole buffer stayed at 9.
        std::fill(rgba.begin(), rgba.end(), 9);
        const bool written = SetImagePixelBlock(rgba.data(), 4, 4, c.format, c.x, c.y, c.width, c.height,
                                                c.arraySize, colors.data());
        EXPECT_EQ(c.message == nullptr, written);
        if (c.message != nullptr)
        {
            ASSERT_EQ(1u, s_Errors.size());
            EXPECT_EQ(c.message, s_Errors[0]);
            EXPECT_EQ(std::vector<UInt8>(rgba.size(), 9), rgba);
        }
    }
    std::fill(rgba.begin(), rgba.end(), 9);
    ASSERT_TRUE(SetImagePixelBlock(rgba.data(), 4, 4, kTexFormatRGBA32, 1, 1, 2, 2, 4, colors.data()));
    const UInt8 red[4] = {255, 0, 128, 255};
    // Pixels (1, 1) and (2, 2) are opposite corners of the written rectangle, and (3, 3) lies just
    // outside it and must keep its 9.
    EXPECT_EQ(0, memcmp(&rgba[(1 * 4 + 1) * 4], red, 4));
    EXPECT_EQ(0, memcmp(&rgba[(2 * 4 + 2) * 4], red, 4));
    EXPECT_EQ(9, rgba[(3 * 4 + 3) * 4]);
    std::vector<float> floats(4 * 4, -1.0f);
    // Single-channel float is writable although the error text does not list it; it stores red
    // unscaled. The -1 fill makes an unwritten element visible.
    ASSERT_TRUE(SetImagePixelBlock(reinterpret_cast<UInt8*>(floats.data()), 2, 2, kTexFormatRFloat, 0, 0, 2,
                                   2, 4, colors.data()));
    EXPECT_EQ(1.0f, floats[3]);
}

TEST_F(ImageOperationsTest, SwizzlesPremultiplyAndByteConversions)
{
    UInt8 argb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Sizes here are in bytes, not pixels. Going from ARGB to BGRA reverses all four bytes, while
    // RGBA to BGRA swaps only the first and third; the second call works on the result of the
    // first.
    SwizzleARGB32ToBGRA32(argb, 8);
    const UInt8 reversed[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(0, memcmp(argb, reversed, 8));
    SwizzleRGBA32ToBGRA32(argb, 8);
    const UInt8 swapped[8] = {2, 3, 4, 1, 6, 7, 8, 5};
    EXPECT_EQ(0, memcmp(argb, swapped, 8));
    UInt8 rgb[6] = {1, 2, 3, 4, 5, 6};
    SwizzleRGB24ToBGR24(rgb, 6);
    const UInt8 bgr[6] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(0, memcmp(rgb, bgr, 6));
    float floats[4] = {1, 2, 3, 4};
    SwizzleRGBAToARGBFloat(floats, sizeof(floats));
    const float argbFloats[4] = {4, 1, 2, 3};
    EXPECT_EQ(0, memcmp(floats, argbFloats, sizeof(floats)));

    UInt8 premultiplied[8] = {200, 100, 50, 128, 255, 255, 255, 0};
    ImageReference rgba(2, 1, 8, kTexFormatRGBA32, premultiplied);
    Premultiply(rgba);
    // Colour is scaled by alpha / 255: 200 * 128 / 255 is about 100.4, stored as 100. Zero alpha
    // turns white into black, and alpha itself is unchanged.
    const UInt8 expected[8] = {100, 50, 25, 128, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(premultiplied, expected, 8));
    s_Errors.clear();
    ImageReference rgb24(2, 1, 6, kTexFormatRGB24, rgb);
    Premultiply(rgb24);
    EXPECT_EQ("Unsupported", s_Errors.at(0));

    // RGBM: floor(c x 8 x a / 510), at most 255, alpha 255; ARGB32 keeps alpha first.
    UInt8 rgbm[8] = {100, 10, 255, 128, 200, 0, 0, 0};
    DecodeRGBM(2, 1, rgbm, 8, GetBlitterPixelFormat(kTexFormatRGBA32));
    // 100 * 8 * 128 / 510 is about 200.8 and is floored to 200; 255 gives 512 and is capped at
    // 255. A zero multiplier yields black, still with opaque alpha.
    const UInt8 decoded[8] = {200, 20, 255, 255, 0, 0, 0, 255};
    EXPECT_EQ(0, memcmp(rgbm, decoded, 8));
    UInt8 argbRgbm[4] = {64, 100, 1, 255};
    // The multiplier now comes from the first byte: 100 * 8 * 64 / 510 is about 100.4, so 100
    // stays 100, while 255 gives 256 and is capped.
    DecodeRGBM(1, 1, argbRgbm, 4, GetBlitterPixelFormat(kTexFormatARGB32));
    const UInt8 argbDecoded[4] = {255, 100, 1, 255};
    EXPECT_EQ(0, memcmp(argbRgbm, argbDecoded, 4));

    UInt8 alpha[4] = {1, 2, 3, 4};
    SetAlphaChannel(1, 1, alpha, 4, GetBlitterPixelFormat(kTexFormatRGBA32), 99);
    EXPECT_EQ(99, alpha[3]);
    SetAlphaToRedChannel(1, 1, alpha, 4, GetBlitterPixelFormat(kTexFormatRGBA32));
    EXPECT_EQ(1, alpha[3]);

    // Xenon's piecewise curve: 0 stays 0, white stays white, 64 (v ~ 0.251) is linearised on the
    // second segment; alpha is kept.
    UInt8 xenon[8] = {0, 255, 64, 77, 128, 192, 32, 5};
    XenonToNormalSRGBTexture(2, 1, xenon, 8, GetBlitterPixelFormat(kTexFormatRGBA32));
    EXPECT_EQ(0, xenon[0]);
    EXPECT_EQ(255, xenon[1]);
    EXPECT_EQ(77, xenon[3]);
    const double v = 64 / 255.0, linear = (v - 0.25) * 0.5 + 0.0625;
    // The cast truncates, and this input shows it: the curve yields about 70.99, which must be
    // stored as 70 and not 71.
    EXPECT_EQ((int)((1.055 * pow(linear, 0.41666) - 0.055) * 255.0), xenon[2]);
}

// Plain single-threaded references of the per-pixel formulas.
float ImageOperationsGammaToLinear(float c)
{
    // Negative input takes the linear branch, so powf never sees a negative base from it. From 1
    // upwards the curve is a bare power, which meets the middle segment at 1.
    return c <= 0.04045f ? c / 12.92f : c < 1.0f ? powf((c + 0.055f) / 1.055f, 2.4f) : powf(c, 2.4f);
}

TEST_F(ImageOperationsTest, JobbedConversionsSplitRowsAndMatchOneThread)
{
    int first, end;
    // 100 rows give 64 jobs, and the surplus goes to the first: job 0 takes rows 0 to 36 and job 1
    // only row 37. The end is exclusive, and the last job must end exactly at the height. With few
    // rows there is one job per row, and none for an empty image.
    EXPECT_EQ(64, GetImageJobCount(100));
    GetImageJobRows(100, 0, first, end);
    EXPECT_EQ(0, first);
    EXPECT_EQ(37, end);
    GetImageJobRows(100, 1, first, end);
    EXPECT_EQ(37, first);
    EXPECT_EQ(38, end);
    GetImageJobRows(100, 63, first, end);
    EXPECT_EQ(100, end);
    EXPECT_EQ(3, GetImageJobCount(3));
    EXPECT_EQ(0, GetImageJobCount(0));

    // The override is in place before the queue is created and is set back to 0 only after the
    // queue is destroyed.
    systeminfo::OverrideNumberOfCores(5);
    CreateJobQueue();
    // 101 rows exceed the 64 jobs seen above, so the split is uneven and a skipped or doubly
    // converted row would show.
    const int width = 37, height = 101;
    std::vector<float> pixels(width * height * 4);
    std::mt19937 random(5);
    // The range reaches below 0 and above 1 so that every branch of the curve is exercised.
    std::uniform_real_distribution<float> value(-0.1f, 1.5f);
    for (float& p : pixels)
        p = value(random);
    std::vector<float> jobbed = pixels, reference = pixels;
    ImageReference image(width, height, width * 16, kTexFormatARGBFloat, jobbed.data());
    SRGB_GammaToLinear(image);
    // Alpha is the first float of each ARGB pixel and must pass through unconverted.
    for (size_t i = 0; i < reference.size(); ++i)
        if (i % 4 != 0)
            reference[i] = ImageOperationsGammaToLinear(reference[i]);
    // A bitwise comparison, so the reference must use the same float operations as the conversion;
    // an equivalent formula that rounds differently would fail. Reading the pixels here also
    // relies on all jobs having finished when the call returns.
    EXPECT_EQ(0, memcmp(jobbed.data(), reference.data(), reference.size() * sizeof(float)));

    // Back to gamma, RGBM: each equal to one thread running the same rows.
    std::vector<float> threaded = pixels, single = pixels;
    ImageReference threadedImage(width, height, width * 16, kTexFormatARGBFloat, threaded.data());
    SRGB_LinearToGamma(threadedImage);
    ConvertImageToRGBM(threadedImage);
    DestroyJobQueue();
    systeminfo::OverrideNumberOfCores(0);
    // With the queue gone, the same two conversions run again in the same order on an untouched
    // copy of the input.
    ImageReference singleImage(width, height, width * 16, kTexFormatARGBFloat, single.data());
    SRGB_LinearToGamma(singleImage);
    ConvertImageToRGBM(singleImage);
    EXPECT_EQ(0, memcmp(threaded.data(), single.data(), single.size() * sizeof(float)));

    // RGBM of black: alpha 6/255, colour 0; double range halves and zeroes alpha.
    float black[4] = {1, 0, 0, 0};
    ImageReference blackImage(1, 1, 16, kTexFormatARGBFloat, black);
    ConvertImageToRGBM(blackImage);
    EXPECT_FLOAT_EQ(6.0f / 255.0f, black[0]);
    EXPECT_EQ(0.0f, black[1]);
    float ldr[4] = {1, 0.5f, 3, -1};
    ImageReference ldrImage(1, 1, 16, kTexFormatARGBFloat, ldr);
    ConvertImageToDoubleLDR(ldrImage);
    // Halving comes before the upper clamp: 3 becomes 1.5 and then 1. There is no lower clamp, so
    // -1 becomes -0.5. Being bitwise, the comparison also requires alpha to be positive zero.
    const float expectedLdr[4] = {0, 0.25f, 1, -0.5f};
    EXPECT_EQ(0, memcmp(ldr, expectedLdr, sizeof(ldr)));
}
} // namespace
