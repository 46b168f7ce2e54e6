/*
 * Tests the DXT1 and DXT5 compressor on images made in code, so no asset files are needed.
 * FastCompressImage output is checked in three ways: against CompressDXTBlock run on tiles padded
 * by hand, by decoding it and comparing pixels, and against libsquish for overall quality. The
 * last two tests cover destination size: a single image that doesn't fit leaves the buffer
 * untouched, while a mip chain keeps the levels that do fit.
 */
#include "Runtime/Graphics/DXTCompression.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <squish.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
typedef std::vector<UInt8> Bytes;

// The same seed and size give the same bytes on each run, because the standard fixes the mt19937
// sequence, so a failing block can be reproduced. Each draw keeps its low 8 bits.
Bytes RandomImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes pixels((size_t)width * height * 4);
    for (UInt8& b : pixels)
        b = (UInt8)random();
    return pixels;
}

// A smooth picture with an alpha ramp: the kind of image dithering and the fit are for.
Bytes GradientImage(int size)
{
    // The ramps divide by size - 1, so size must be at least 2. At size 64, x = 63 gives red 255,
    // alpha falls from 255 in the top row to 0 in the bottom one, and blue stays between 28 and
    // 228.
    Bytes pixels((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            UInt8* p = &pixels[((size_t)y * size + x) * 4];
            p[0] = (UInt8)(x * 255 / (size - 1));
            p[1] = (UInt8)(y * 255 / (size - 1));
            p[2] = (UInt8)(128 + 100 * std::sin((x + y) * 0.05));
            p[3] = (UInt8)(255 - y * 255 / (size - 1));
        }
    return pixels;
}

// Rounds both sides up to whole blocks: 9 x 6 gives 3 * 2 = 6.
size_t BlockCount(int width, int height)
{
    return (size_t)((width + 3) / 4) * (size_t)((height + 3) / 4);
}

// Decodes whole-block output into a padded RGBA32 image and measures PSNR over the image's own
// pixels (alpha included when asked).
double PSNR(const Bytes& image, int size, const Bytes& blocks, bool dxt5)
{
    // The size must be a multiple of 4: size / 4 blocks are decoded, and a remainder would be left
    // at zero yet still count as error.
    std::vector<UInt32> decoded((size_t)size * size);
    if (dxt5)
        DecompressDXT5(size / 4, size / 4, size, blocks.data(), decoded.data());
    else
        DecompressDXT1(size / 4, size / 4, size, blocks.data(), decoded.data());
    double error = 0;
    const int channels = dxt5 ? 4 : 3;
    // Channel ch sits in bits 8 * ch of a decoded pixel, matching byte ch of the source. For DXT1
    // alpha is left out of both the sum and the divisor.
    for (size_t i = 0; i < decoded.size(); ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const double d = (double)((decoded[i] >> (8 * ch)) & 0xff) - image[i * 4 + ch];
            error += d * d;
        }
    const double mse = error / (double)(decoded.size() * channels);
    // A mean squared error of 65.025 gives 30 dB. A perfect match divides by zero and gives
    // infinity, which still passes the greater-than checks below.
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(DXTCompression, EdgeTilesRepeatTheirPixelsAsSpecified)
{
    // Which source column (row) fills block column (row) 0..3, by the tile's column (row) count.
    const int kColumnSource[5][4] = {{}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    const int kRowSource[5][4] = {{}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 0}, {0, 1, 2, 3}};
    struct Case
    {
        int width, height;
        bool dxt5, highQuality;
    };
    // The sizes give tiles of 1, 2, 3 and 4 columns and rows, and both formats and both qualities
    // occur.
    const Case cases[] = {{1, 1, false, false}, {2, 2, true, false}, {3, 4, false, true},
                          {3, 7, true, true},   {5, 5, true, false}, {9, 6, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.dxt5 ? " DXT5" : " DXT1"));
        const Bytes image = RandomImage(c.width, c.height, (unsigned)(c.width * 31 + c.height));
        const size_t blockBytes = c.dxt5 ? 16 : 8;
        const size_t bytes = BlockCount(c.width, c.height) * blockBytes;
        // A guard past the end catches writes beyond the blocks the caller sized.
        Bytes output(bytes + 16, 0xEE);
        ASSERT_TRUE(
            FastCompressImage(c.width, c.height, image.data(), output.data(), bytes, c.dxt5, c.highQuality));
        for (size_t i = bytes; i < output.size(); ++i)
            ASSERT_EQ(output[i], 0xEE) << "written past the blocks at " << i;

        // Advances with each tile, since blocks are stored from left to right, then row by row.
        size_t offset = 0;
        for (int y = 0; y < c.height; y += 4)
            for (int x = 0; x < c.width; x += 4, offset += blockBytes)
            {
                // For a 5-wide image the tile at x = 4 has 1 column, so all four block columns
                // read column 4.
                const int columns = std::min(4, c.width - x), rows = std::min(4, c.height - y);
                UInt8 block[64];
                for (int r = 0; r < 4; ++r)
                    for (int col = 0; col < 4; ++col)
                    {
                        const int sx = x + kColumnSource[columns][col], sy = y + kRowSource[rows][r];
                        memcpy(block + (r * 4 + col) * 4, &image[((size_t)sy * c.width + sx) * 4], 4);
                    }
                // Large enough for either format; only blockBytes of it are compared, as DXT1
                // fills 8.
                UInt8 expected[16];
                CompressDXTBlock(expected, block, c.dxt5, c.highQuality);
                ASSERT_EQ(0, memcmp(expected, &output[offset], blockBytes)) << "tile at " << x << ", " << y;
            }
    }
}

TEST(DXTCompression, UniformImagesGiveIdenticalExactBlocks)
{
    const UInt8 colours[][4] = {{0, 0, 0, 255}, {255, 255, 255, 0}, {200, 17, 99, 128}, {1, 254, 3, 7}};
    for (const UInt8* colour : colours)
        for (int mode = 0; mode < 4; ++mode)
        {
            // Bit 0 of the mode picks the format and bit 1 the quality, so four modes cover each
            // pairing.
            const bool dxt5 = (mode & 1) != 0, highQuality = (mode & 2) != 0;
            const int size = 12;
            Bytes image((size_t)size * size * 4);
            for (size_t i = 0; i < image.size(); i += 4)
                memcpy(&image[i], colour, 4);
            const size_t blockBytes = dxt5 ? 16 : 8;
            Bytes blocks(BlockCount(size, size) * blockBytes);
            FastCompressImage(size, size, image.data(), blocks.data(), blocks.size(), dxt5, highQuality);
            // A 12 x 12 image has 9 blocks. All must equal the first one, so decoding only the
            // first below speaks for the rest.
            for (size_t b = blockBytes; b < blocks.size(); b += blockBytes)
                ASSERT_EQ(0, memcmp(&blocks[0], &blocks[b], blockBytes));
            // A DXT5 block holds 8 bytes of alpha, then 8 of colour; a DXT1 block is the colour
            // half alone. The two 16-bit end points come first, low byte first.
            const UInt8* colourBlock = dxt5 ? &blocks[8] : &blocks[0];
            const int c0 = colourBlock[0] | colourBlock[1] << 8, c1 = colourBlock[2] | colourBlock[3] << 8;
            EXPECT_GE(c0, c1) << "four-colour mode";
            UInt32 decoded[16];
            DecompressNativeTextureFormat(dxt5 ? kTexFormatDXT5 : kTexFormatDXT1, 4, 4, blocks.data(), 4, 4,
                                          decoded);
            // Colours get a tolerance because their end points have only 5 or 6 bits per channel.
            // Alpha end points have 8 bits, so one alpha value must come back exactly.
            for (UInt32 p : decoded)
            {
                // The single-colour end points reproduce any 8-bit value within one or two steps.
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR((int)((p >> (8 * ch)) & 0xff), colour[ch], 2) << "channel " << ch;
                // DXT1 drops alpha: the colours stay, the pixel is opaque.
                EXPECT_EQ((int)(p >> 24), dxt5 ? colour[3] : 255);
            }
        }
}

TEST(DXTCompression, BlocksUseFourColourModeWithTheLargerEndFirst)
{
    // Noise in 64 x 64 pixels gives 16 * 16 = 256 varied blocks per mode.
    const Bytes image = RandomImage(64, 64, 7);
    for (int mode = 0; mode < 2; ++mode)
    {
        Bytes blocks(BlockCount(64, 64) * 8);
        FastCompressImage(64, 64, image.data(), blocks.data(), blocks.size(), false, mode == 1);
        for (size_t b = 0; b < blocks.size(); b += 8)
        {
            const int c0 = blocks[b] | blocks[b + 1] << 8, c1 = blocks[b + 2] | blocks[b + 3] << 8;
            ASSERT_GE(c0, c1) << "block " << b / 8;
            if (c0 == c1)
            {
                // Equal ends select DXT1's three-colour mode, in which index 3 means transparent
                // black. All indices at 0 pick the first end point instead.
                EXPECT_EQ(0, blocks[b + 4] | blocks[b + 5] | blocks[b + 6] | blocks[b + 7]);
            }
        }
    }
}

TEST(DXTCompression, AlphaIndicesPickTheNearestInterpolatedValue)
{
    std::mt19937 random(3);
    for (int n = 0; n < 2000; ++n)
    {
        // On odd rounds alpha is squeezed to 100 plus at most n % 23: round 1 leaves only 100 and
        // 101, and round 23 leaves only 100, so equal alpha ends are covered too.
        UInt8 block[64];
        for (UInt8& b : block)
            b = (UInt8)random();
        // Narrow ranges too, where the bias's rounding matters most.
        if (n % 2)
            for (int i = 0; i < 16; ++i)
                block[i * 4 + 3] = (UInt8)(100 + block[i * 4 + 3] % (1 + n % 23));
        UInt8 out[16];
        CompressDXTBlock(out, block, true, false);
        int mn = 255, mx = 0;
        for (int i = 0; i < 16; ++i)
        {
            mn = std::min(mn, (int)block[i * 4 + 3]);
            mx = std::max(mx, (int)block[i * 4 + 3]);
        }
        // The larger alpha must come first, because that order selects the ramp of eight values
        // which the error below is measured against.
        ASSERT_EQ(out[0], mx);
        ASSERT_EQ(out[1], mn);
        UInt32 decoded[16];
        DecompressNativeTextureFormat(kTexFormatDXT5, 4, 4, out, 4, 4, decoded);
        for (int i = 0; i < 16; ++i)
        {
            const int alpha = block[i * 4 + 3];
            // The exact points of the eight-value ramp; the decoder rounds them.
            double best = 1e9;
            // Finds the distance to the nearest ramp point. With ends 0 and 70 the points are 10
            // apart, so alpha 34 has a best error of 4 and may decode up to 5 away.
            for (int k = 0; k < 8; ++k)
                best = std::min(best, std::fabs(mn + (mx - mn) * k / 7.0 - alpha));
            EXPECT_LE(std::abs((int)(decoded[i] >> 24) - alpha), best + 1.0)
                << "block " << n << " pixel " << i << " range " << mn << ".." << mx;
        }
    }
}

TEST(DXTCompression, CompressedGradientsKeepTheirQuality)
{
    const int size = 64;
    const Bytes image = GradientImage(size);
    // 64 x 64 pixels make 256 blocks, 4096 bytes in DXT5.
    Bytes normal(BlockCount(size, size) * 16), dithered(normal.size());
    FastCompressImage(size, size, image.data(), normal.data(), normal.size(), true, false);
    FastCompressImage(size, size, image.data(), dithered.data(), dithered.size(), true, true);
    EXPECT_NE(normal, dithered) << "high quality dithers the fit";
    // libsquish's range fit, a fit of about the same cost, is the yardstick.
    Bytes squishDXT5(normal.size()), squishDXT1(BlockCount(size, size) * 8);
    squish::CompressImage(image.data(), size, size, squishDXT5.data(),
                          squish::kDxt5 | squish::kColourRangeFit);
    // squish's DXT1 would make pixels of low alpha transparent black; ours drops alpha.
    Bytes opaque = image;
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    squish::CompressImage(opaque.data(), size, size, squishDXT1.data(),
                          squish::kDxt1 | squish::kColourRangeFit);
    // The DXT1 score compares against the original image, not the opaque copy; that is fair
    // because PSNR ignores alpha for DXT1.
    const double squish5 = PSNR(image, size, squishDXT5, true),
                 squish1 = PSNR(image, size, squishDXT1, false);
    // The limits are relative to libsquish, in dB. The dithered result gets a wider margin, 1.5
    // against 0.5, since dithering trades error per pixel for smoother ramps.
    EXPECT_GT(PSNR(image, size, normal, true), squish5 - 0.5);
    EXPECT_GT(PSNR(image, size, dithered, true), squish5 - 1.5);

    // Compressed from the image with its alpha ramp, unlike the libsquish one, so the block
    // comparison at the end also shows that alpha has no effect on the colour fit.
    Bytes dxt1(BlockCount(size, size) * 8);
    FastCompressImage(size, size, image.data(), dxt1.data(), dxt1.size(), false, false);
    EXPECT_GT(PSNR(image, size, dxt1, false), squish1 - 0.5);
    // DXT1 colour blocks are the DXT5 ones without the alpha halves.
    for (size_t b = 0; b < BlockCount(size, size); ++b)
        ASSERT_EQ(0, memcmp(&dxt1[b * 8], &normal[b * 16 + 8], 8));
}

TEST(DXTCompression, NothingIsWrittenWithoutRowsOrRoom)
{
    UInt8 output[16];
    memset(output, 0xEE, sizeof(output));
    // A single pixel is enough because an image with a zero or negative side has none to read.
    // Such sizes succeed with nothing to do; they are not failures.
    const UInt8 pixel[4] = {1, 2, 3, 4};
    EXPECT_TRUE(FastCompressImage(4, 0, pixel, output, sizeof(output), true, false));
    EXPECT_TRUE(FastCompressImage(0, 4, pixel, output, sizeof(output), true, false));
    EXPECT_TRUE(FastCompressImage(4, -3, pixel, output, sizeof(output), false, true));
    for (UInt8 b : output)
        EXPECT_EQ(b, 0xEE);

    // A destination a byte short of the blocks is refused before anything is written.
    struct Case
    {
        int width, height;
        bool dxt5;
        size_t room; // bytes of destination
    };
    // The blocks need 64, 16, 16 and 8 bytes, so the first two cases are one byte short, the third
    // lacks half a block and the last has no room at all.
    const Case cases[] = {{5, 5, true, 63}, {8, 4, false, 15}, {1, 1, true, 8}, {4, 4, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " into " << c.room);
        const Bytes image = RandomImage(c.width, c.height, 5);
        // Exactly the room given: a write past it shows under the address sanitizer.
        Bytes destination(c.room, 0xEE);
        // The capture is set up ahead of the call so that it catches the refusal message.
        LogCapture log;
        EXPECT_FALSE(
            FastCompressImage(c.width, c.height, image.data(), destination.data(), c.room, c.dxt5, false));
        EXPECT_TRUE(log.Contains("DXT compression refused"));
        // Not a single block may be written, even though 63 bytes would hold three of the four in
        // the first case.
        EXPECT_EQ(Bytes(c.room, 0xEE), destination);
    }
}

TEST(DXTCompression, AChainStopsWhereItsDestinationEnds)
{
    const int size = 8;
    // Sized for all levels of the 8 x 8 source: 256 + 64 + 16 + 4 = 340 bytes. Level 0 is copied
    // in first because CreateMipMap builds the smaller levels from it.
    Bytes chain(CalculateImageMipMapSize(size, size, kTexFormatRGBA32));
    const Bytes level0 = RandomImage(size, size, 9);
    memcpy(chain.data(), level0.data(), level0.size());
    CreateMipMap(chain.data(), size, size, 1, kTexFormatRGBA32);
    // That makes 7 blocks of 8 bytes, 56 in total.
    const size_t whole = CalculateImageMipMapSize(size, size, kTexFormatDXT1); // 4 blocks, then 1, 1, 1
    Bytes blocks(whole);
    ASSERT_TRUE(FastCompressImageChain(size, size, 4, chain.data(), blocks.data(), whole, false, false));
    Bytes single(8);
    // Level 3 starts at byte 256 + 64 + 16 = 336 of the source. Compressed alone, it must match
    // the chain's final block, which starts at byte 48.
    ASSERT_TRUE(FastCompressImage(1, 1, chain.data() + CalculateMipMapOffset(size, size, kTexFormatRGBA32, 3),
                                  single.data(), single.size(), false, false));
    EXPECT_EQ(0, memcmp(single.data(), &blocks[whole - 8], 8)) << "the last level";
    // One level short of room: the levels that fit are written, the last is refused.
    Bytes shorter(whole - 8, 0xEE);
    LogCapture log;
    // The 48 bytes hold levels 0 to 2 exactly, at 32 + 8 + 8. The call still returns false, so a
    // caller must not take that to mean the buffer is unchanged.
    EXPECT_FALSE(
        FastCompressImageChain(size, size, 4, chain.data(), shorter.data(), shorter.size(), false, false));
    EXPECT_TRUE(log.Contains("DXT compression refused"));
    // The levels that were written must equal those of the full chain, byte for byte.
    EXPECT_EQ(0, memcmp(blocks.data(), shorter.data(), shorter.size()));
}
} // namespace
