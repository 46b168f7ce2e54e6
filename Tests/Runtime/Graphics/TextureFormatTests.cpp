/*
 * Pins down what the texture format queries answer for each numeric id and what the image blitter
 * makes of single pixels. One table holds the expected answers, and one loop puts each row through
 * the queries and the byte table. Smaller checks sweep the render texture formats and convert
 * between the colour space enums in both directions. The blitter checks compare exact output
 * bytes, so rounding counts.
 */
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "prcore/surface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(TextureFormat, EveryIdAnswersAsTheFormatTable)
{
    // One expected answer per query. The rows run by id from -1 to 61, so ids that are not valid
    // cover both ends of the range.
    struct Row
    {
        int id;
        const char* name;
        // Bytes are per pixel and 0 for the compressed formats, which store blocks. The other two
        // are separate rules: DXT has 4 for both, PVRTC 2 bits has multiple 1 but a smallest mip
        // of 16, and ASTC has 1 for both.
        int bytes, multiple, minMip;
        bool alpha;
        const char* compression;
        // Not the same as having a name or a size: ids 21 and 22 are valid although named
        // Unsupported, while 23 has 12 bytes and is not valid.
        bool valid;
        // A format that has alpha, or has no counterpart, answers with its own id, as 4 and 48 do.
        // The others may change family: 3 gives 5, 10 gives 12 and 34 gives 2.
        int alphaCounterpart;
    };
    const Row rows[] = {
        {-1, "Unsupported", 0, 1, 1, false, "Uncompressed", false, -1},
        {0, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 0},
        {1, "Alpha 8", 1, 1, 1, true, "Uncompressed", true, 1},
        {2, "ARGB 16 bit", 2, 1, 1, true, "Uncompressed", true, 2},
        {3, "RGB 24 bit", 3, 1, 1, false, "Uncompressed", true, 5},
        {4, "RGBA 32 bit", 4, 1, 1, true, "Uncompressed", true, 4},
        {5, "ARGB 32 bit", 4, 1, 1, true, "Uncompressed", true, 5},
        {6, "ARGB float", 16, 1, 1, true, "Uncompressed", true, 6},
        {7, "RGB 16 bit", 2, 1, 1, false, "Uncompressed", true, 2},
        {8, "BGR 24 bit", 3, 1, 1, false, "Uncompressed", true, 5},
        {9, "Alpha 16 bit", 2, 1, 1, true, "Uncompressed", true, 9},
        {10, "RGB Compressed DXT1", 0, 4, 4, false, "DXT1", true, 12},
        {11, "RGBA Compressed DXT3", 0, 4, 4, true, "DXT3", true, 11},
        {12, "RGBA Compressed DXT5", 0, 4, 4, true, "DXT5", true, 12},
        {13, "RGBA 16 bit", 2, 1, 1, true, "Uncompressed", true, 13},
        {14, "BGRA 32 bit", 4, 1, 1, true, "Uncompressed", true, 14},
        {15, "R Half", 2, 1, 1, false, "Uncompressed", true, 15},
        {16, "RG Half", 4, 1, 1, false, "Uncompressed", true, 16},
        {17, "RGBA Half", 8, 1, 1, true, "Uncompressed", true, 17},
        {18, "R FLoat", 4, 1, 1, false, "Uncompressed", true, 18},
        {19, "RG Float", 8, 1, 1, false, "Uncompressed", true, 19},
        {20, "RGBA Float", 16, 1, 1, true, "Uncompressed", true, 20},
        {21, "Unsupported", 2, 1, 1, false, "Uncompressed", true, 21},
        {22, "Unsupported", 0, 1, 1, false, "Uncompressed", true, 22},
        {23, "Unsupported", 12, 1, 1, false, "Uncompressed", false, 23},
        {24, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 24},
        {25, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 25},
        {26, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 26},
        {27, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 27},
        {28, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 28},
        {29, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 29},
        {30, "RGB Compressed PVRTC 2 bits", 0, 1, 16, false, "PVRTC", true, 31},
        {31, "RGBA Compressed PVRTC 2 bits", 0, 1, 16, true, "PVRTC", true, 31},
        {32, "RGB Compressed PVRTC 4 bits", 0, 1, 8, false, "PVRTC", true, 33},
        {33, "RGBA Compressed PVRTC 4 bits", 0, 1, 8, true, "PVRTC", true, 33},
        {34, "RGB Compressed ETC 4 bits", 0, 4, 4, false, "ETC1", true, 2},
        {35, "RGB Compressed ATC 4 bits", 0, 4, 4, false, "ATC", true, 36},
        {36, "RGBA Compressed ATC 8 bits", 0, 4, 4, true, "ATC", true, 36},
        {37, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 37},
        {38, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 38},
        {39, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 39},
        {40, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 40},
        {41, "11-bit R Compressed EAC 4 bit", 0, 4, 4, false, "EAC", true, 41},
        {42, "11-bit signed R Compressed EAC 4 bit", 0, 4, 4, false, "EAC", true, 42},
        {43, "11-bit RG Compressed EAC 8 bit", 0, 4, 4, false, "EAC", true, 43},
        {44, "11-bit signed RG Compressed EAC 8 bit", 0, 4, 4, false, "EAC", true, 44},
        {45, "RGB Compressed ETC2 4 bits", 0, 4, 4, false, "ETC2", true, 47},
        {46, "RGB + 1-bit Alpha Compressed ETC2 4 bits", 0, 4, 4, true, "ETC2", true, 46},
        {47, "RGBA Compressed ETC2 8 bits", 0, 4, 4, true, "ETC2", true, 47},
        {48, "RGB Compressed ASTC 4x4 block", 0, 1, 1, false, "ASTC", true, 48},
        {49, "RGB Compressed ASTC 5x5 block", 0, 1, 1, false, "ASTC", true, 49},
        {50, "RGB Compressed ASTC 6x6 block", 0, 1, 1, false, "ASTC", true, 50},
        {51, "RGB Compressed ASTC 8x8 block", 0, 1, 1, false, "ASTC", true, 51},
        {52, "RGB Compressed ASTC 10x10 block", 0, 1, 1, false, "ASTC", true, 52},
        {53, "RGB Compressed ASTC 12x12 block", 0, 1, 1, false, "ASTC", true, 53},
        {54, "RGBA Compressed ASTC 4x4 block", 0, 1, 1, true, "ASTC", true, 54},
        {55, "RGBA Compressed ASTC 5x5 block", 0, 1, 1, true, "ASTC", true, 55},
        {56, "RGBA Compressed ASTC 6x6 block", 0, 1, 1, true, "ASTC", true, 56},
        {57, "RGBA Compressed ASTC 8x8 block", 0, 1, 1, true, "ASTC", true, 57},
        {58, "RGBA Compressed ASTC 10x10 block", 0, 1, 1, true, "ASTC", true, 58},
        {59, "RGBA Compressed ASTC 12x12 block", 0, 1, 1, true, "ASTC", true, 59},
        {60, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 60},
        {61, "Unsupported", 0, 1, 1, false, "Uncompressed", false, 61},
    };
    for (const Row& r : rows)
    {
        // The cast lets the loop ask for numbers that are not valid formats. EXPECT lets it run on
        // after a failure, and the streamed id tells which row failed.
        const TextureFormat f = (TextureFormat)r.id;
        EXPECT_STREQ(r.name, GetTextureFormatString(f)) << r.id;
        EXPECT_EQ(r.bytes, GetBytesFromTextureFormat(f)) << r.id;
        EXPECT_EQ(r.multiple, GetTextureSizeAllowedMultiple(f)) << r.id;
        EXPECT_EQ(r.minMip, GetMinimumTextureMipSizeForFormat(f)) << r.id;
        EXPECT_EQ(r.alpha, HasAlphaTextureFormat(f)) << r.id;
        EXPECT_STREQ(r.compression, GetCompressionTypeString(f)) << r.id;
        EXPECT_EQ(r.valid, IsValidTextureFormat(f)) << r.id;
        EXPECT_EQ(r.alphaCounterpart, (int)ConvertToAlphaTextureFormat(f)) << r.id;
        EXPECT_EQ(r.id == 1, IsAlphaOnlyTextureFormat(f)) << r.id;
        // The half group is ids 15 to 17. The float group is 18 to 20 plus 6, which lies apart
        // from the rest.
        EXPECT_EQ(r.id >= 15 && r.id <= 17, IsHalfTextureFormat(f)) << r.id;
        EXPECT_EQ(r.id == 6 || (r.id >= 18 && r.id <= 20), IsFloatTextureFormat(f)) << r.id;
        EXPECT_EQ(16, GetMaxBytesPerPixel(f));
        // Keeps -1, 60 and 61 from being used as indexes into the table; -1 would read before its
        // start.
        if (r.id >= 0 && r.id < 60)
        {
            EXPECT_EQ(r.id == 14 ? 4 : kTextureByteTable[r.id], r.bytes) << r.id;
        }
    }
    EXPECT_EQ(12, kTextureByteTable[23]);
    // Row bytes are width times bytes per pixel: 3 * 16 = 48, and 100 * 4 = 400 for BGRA32. DXT1
    // has 0 bytes per pixel, so its row comes out as 0.
    EXPECT_EQ(48u, GetRowBytesFromWidthAndFormat(3, kTexFormatARGBFloat));
    EXPECT_EQ(0u, GetRowBytesFromWidthAndFormat(100, kTexFormatDXT1));
    EXPECT_EQ(400u, GetRowBytesFromWidthAndFormat(100, kTexFormatBGRA32));
}

TEST(TextureFormat, RenderTextureAndColourSpaceFunctions)
{
    for (int rt = 0; rt < 20; ++rt)
    {
        EXPECT_EQ(rt == 1 || rt == 3, IsDepthRTFormat((RenderTextureFormat)rt)) << rt;
        // Depth formats 1 and 3 count as half formats too, so the two questions do not exclude
        // each other.
        EXPECT_EQ(rt == 1 || rt == 2 || rt == 3 || rt == 13 || rt == 15,
                  IsHalfRTFormat((RenderTextureFormat)rt))
            << rt;
    }
    EXPECT_STREQ("Linear", GetTextureColorSpaceString(kTexColorSpaceLinear));
    EXPECT_STREQ("sRGB", GetTextureColorSpaceString(kTexColorSpaceSRGB));
    EXPECT_STREQ("sRGB (Xenon)", GetTextureColorSpaceString(kTexColorSpaceSRGBXenon));
    EXPECT_STREQ("Unsupported", GetTextureColorSpaceString((TextureColorSpace)3));
    // With gamma, 11 picks the Xenon variant and 5 the plain one; with linear, 11 makes no
    // difference.
    EXPECT_EQ(kTexColorSpaceSRGBXenon, ColorSpaceToTextureColorSpace(11, kGammaColorSpace));
    EXPECT_EQ(kTexColorSpaceSRGB, ColorSpaceToTextureColorSpace(5, kGammaColorSpace));
    EXPECT_EQ(kTexColorSpaceLinear, ColorSpaceToTextureColorSpace(11, kLinearColorSpace));
    EXPECT_EQ(kLinearColorSpace, TextureColorSpaceToColorSpace(kTexColorSpaceLinear));
    // The Xenon variant comes back as plain gamma, so a round trip loses which sRGB variant it
    // was.
    EXPECT_EQ(kGammaColorSpace, TextureColorSpaceToColorSpace(kTexColorSpaceSRGBXenon));
}

TEST(TextureFormat, ConverterGoesThroughTheBlitter)
{
    // 565 to RGBA 32 keeps the top bits (low bits zero), RGBA 32 to 565 drops the low ones.
    const UInt8 white565[2] = {0xff, 0xff};
    UInt8 rgba[4] = {};
    ASSERT_TRUE(BlitImage(white565, 2, kTexFormatRGB565, rgba, 4, kTexFormatRGBA32, 1, 1));
    // Full 5-bit red and blue give 31 << 3 = 0xf8 and full 6-bit green gives 63 << 2 = 0xfc. The
    // source has no alpha, so 0xff is filled in.
    EXPECT_EQ(0, memcmp(rgba, "\xf8\xfc\xf8\xff", 4));
    // Alpha 8 carries no colour: RGB 24 of it is black with the alpha dropped.
    const UInt8 alpha = 0x80;
    // Starts at 1 so that the zeros expected below prove all three bytes were written.
    UInt8 rgb[3] = {1, 1, 1};
    ASSERT_TRUE(BlitImage(&alpha, 1, kTexFormatAlpha8, rgb, 3, kTexFormatRGB24, 1, 1));
    EXPECT_EQ(0, memcmp(rgb, "\0\0\0", 3));
    // Float texels convert too.
    const float texel[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    ASSERT_TRUE(BlitImage(reinterpret_cast<const UInt8*>(texel), 16, kTexFormatRGBAFloat, rgba, 4,
                          kTexFormatRGBA32, 1, 1));
    // 0.5 * 255 = 127.5 is rounded up to 0x80; cutting it off would give 0x7f.
    EXPECT_EQ(0, memcmp(rgba, "\xff\x00\x80\xff", 4));
    // A conversion the blitter does not handle is reported through the return value, so callers
    // have to test it.
    EXPECT_FALSE(BlitImage(rgba, 4, kTexFormatRGBA32, rgb, 3, kTexFormatAlphaLum16, 1, 1));
}
} // namespace
