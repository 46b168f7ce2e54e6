/*
 * Blits tiny surfaces between float, half and integer pixel layouts and compares the destination
 * memory with worked values. The surfaces are laid over local arrays with an explicit row pitch,
 * so a test fills an array, calls BlitImage on the destination surface and reads the result
 * straight from the array. Float results are compared exactly, so the expected expressions depend
 * on the kind and order of their float operations.
 */
#include "prcore/surface.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"

#include <Imath/half.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using prcore::PixelFormat;
using prcore::Surface;

namespace
{
// The arguments are the type, then the red, green, blue and alpha masks. The low part of the type
// is the pixel size in bits: 0x80 is 128 bits, or 16 bytes. In the float and half layouts the
// masks are channel flags, not bit ranges; zero means the channel is absent.
const PixelFormat kFloatRGBA(0x30000080, 1, 2, 4, 8);
const PixelFormat kFloatR(0x30000020, 1, 0, 0, 0);
const PixelFormat kFloatGrey(0x28000040, 0, 0, 1, 2); // grey in the blue slot, then alpha
const PixelFormat kHalfR(0x50000010, 1, 0, 0, 0);
const PixelFormat kHalfRGBA(0x50000040, 1, 2, 4, 8);
const PixelFormat kFloatArgb8888(0x90000020, 0xff0000, 0xff00, 0xff, 0xff000000);
const PixelFormat kFloatI8(0x88000008, 0, 0, 0xff, 0);
const PixelFormat kFloatRgb888(0x90000018, 0xff0000, 0xff00, 0xff, 0);
const PixelFormat kFloatRgb565(0x90000010, 0xf800, 0x07e0, 0x001f, 0);

TEST(BlitterFloat, FloatToBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One texel covers four cases: above 1 clamps to 255, negative clamps to 0, 0.5 * 255 = 127.5
    // rounds up to 128, and NaN becomes 0.
    float texel[4] = {1.5f, -0.2f, 0.5f, nan};
    uint8_t out[4] = {};
    Surface from(1, 1, 16, kFloatRGBA, texel);
    Surface to(1, 1, 4, kFloatArgb8888, out);
    to.BlitImage(from, Surface::kBlitCopy);
    // B, G, R, A in memory.
    EXPECT_EQ(128, out[0]);
    EXPECT_EQ(0, out[1]);
    EXPECT_EQ(255, out[2]);
    EXPECT_EQ(0, out[3]);

    // Into i8 the blue value is the grey byte.
    uint8_t grey = 0;
    Surface intensity(1, 1, 1, kFloatI8, &grey);
    intensity.BlitImage(from, Surface::kBlitCopy);
    EXPECT_EQ(128, grey);
    // A grey source spreads over red, green and blue.
    float greyTexel[2] = {1.5f, 0.25f};
    Surface greySource(1, 1, 8, kFloatGrey, greyTexel);
    to.BlitImage(greySource, Surface::kBlitCopy);
    // 0.25 * 255 = 63.75 is stored as 0x40 (64), so the conversion rounds and does not truncate.
    EXPECT_EQ(0, memcmp(out, "\xff\xff\xff\x40", 4));
    // Other integer layouts go through argb8888: 565 of (0.5, -0.2, 1.5) = 128 >> 3, 0, 255 >> 3.
    uint16_t packed = 0;
    Surface rgb565(1, 1, 2, kFloatRgb565, &packed);
    rgb565.BlitImage(from, Surface::kBlitCopy);
    EXPECT_EQ((31u << 11) | 16u, packed);
}

TEST(BlitterFloat, BytesToFloatAndHalf)
{
    float texel[4] = {};
    Surface to(1, 1, 16, kFloatRGBA, texel);
    uint8_t grey = 128;
    to.BlitImage(Surface(1, 1, 1, kFloatI8, &grey), Surface::kBlitCopy);
    // An i8 source names just a blue mask, so the grey lands in blue while the absent red, green
    // and alpha read as 1. This differs from a float grey source, which spreads over the three
    // colours.
    EXPECT_EQ(1.0f, texel[0]);
    EXPECT_EQ(1.0f, texel[1]);
    EXPECT_EQ(128 * 0.003921569f, texel[2]);
    EXPECT_EQ(1.0f, texel[3]);

    uint8_t rgb[3] = {0, 255, 51}; // B, G, R
    to.BlitImage(Surface(1, 1, 3, kFloatRgb888, rgb), Surface::kBlitCopy);
    EXPECT_EQ(51 * 0.003921569f, texel[0]);
    EXPECT_EQ(255 * 0.003921569f, texel[1]);
    EXPECT_EQ(0.0f, texel[2]);
    EXPECT_EQ(1.0f, texel[3]); // absent alpha

    float greyOut[2] = {};
    Surface greyDest(1, 1, 8, kFloatGrey, greyOut);
    greyDest.BlitImage(Surface(1, 1, 3, kFloatRgb888, rgb), Surface::kBlitCopy);
    // Here the bytes are divided by 255 before weighting, and green and blue are summed before red
    // is added. Regrouping the sum could change the last bit and fail the exact comparison.
    EXPECT_EQ(51 / 255.0f * 0.299f + (255 / 255.0f * 0.587f + 0 / 255.0f * 0.114f), greyOut[0]);
    EXPECT_EQ(1.0f, greyOut[1]);

    Imath::half halves[4];
    Surface halfDest(1, 1, 8, kHalfRGBA, halves);
    uint8_t white[4] = {255, 255, 255, 255};
    // 255 * 0.003921569f can land slightly off 1, so the expected value is rounded through half as
    // well and the two are compared by their bits.
    halfDest.BlitImage(Surface(1, 1, 4, kFloatArgb8888, white), Surface::kBlitCopy);
    for (const Imath::half& h : halves)
        EXPECT_EQ(Imath::half(255 * 0.003921569f).bits(), h.bits());
}

TEST(BlitterFloat, CopiesBetweenFloatAndHalf)
{
    Imath::half red(0.25f);
    float texel[4] = {};
    Surface to(1, 1, 16, kFloatRGBA, texel);
    to.BlitImage(Surface(1, 1, 2, kHalfR, &red), Surface::kBlitCopy);
    // 0.25 is exactly representable in half, so widening it to float loses nothing. The channels
    // that the one-channel source lacks are filled with 1.
    EXPECT_EQ(0.25f, texel[0]);
    EXPECT_EQ(1.0f, texel[1]);
    EXPECT_EQ(1.0f, texel[2]);
    EXPECT_EQ(1.0f, texel[3]);

    float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    float grey[2] = {};
    Surface greyDest(1, 1, 8, kFloatGrey, grey);
    greyDest.BlitImage(Surface(1, 1, 16, kFloatRGBA, colour), Surface::kBlitCopy);
    EXPECT_EQ(0.2f * 0.299f + (0.4f * 0.587f + 0.6f * 0.114f), grey[0]);
    EXPECT_EQ(0.8f, grey[1]);
    // The grey pixel just written now serves as the source: its grey returns in red and blue, and
    // its alpha of 0.8 is kept.
    to.BlitImage(greyDest, Surface::kBlitCopy);
    EXPECT_EQ(grey[0], texel[0]);
    EXPECT_EQ(grey[0], texel[2]);
    EXPECT_EQ(0.8f, texel[3]);
}

TEST(BlitterFloat, ScalingFiltersOnlyRGBAFloat)
{
    float small[2 * 2 * 4];
    // Channel c of source pixel p holds 4 * p + c, so a mixed-up pixel or channel shows up as a
    // different number.
    for (int i = 0; i < 16; ++i)
        small[i] = (float)i;
    float large[4 * 4 * 4] = {};
    Surface from(2, 2, 32, kFloatRGBA, small);
    Surface to(4, 4, 64, kFloatRGBA, large);
    to.BlitImage(from, Surface::kBlitScale);
    // Step ((2 << 16) - 0x10000) / 3 from 0: (1, 0) is a third of the way along the top row, and
    // the last pixel falls just short of the source's last one.
    const uint32_t step = 0x10000 / 3;
    const float third = (float)step * (1.0f / 65536.0f), last = (float)(3 * step) * (1.0f / 65536.0f);
    EXPECT_EQ(small[0], large[0]);
    EXPECT_EQ(small[0] * (1.0f - third) + small[4] * third, large[4]);
    // Indices 3, 7, 11 and 15 are the alphas of the four source pixels. The weight is 65535 /
    // 65536, so the corner comes out just under 15.
    const float top = small[3] * (1.0f - last) + small[7] * last,
                bottom = small[11] * (1.0f - last) + small[15] * last;
    EXPECT_EQ(top * (1.0f - last) + bottom * last, large[15 * 4 + 3]);

    Imath::half halves[2 * 2 * 4], halfOut[4 * 4 * 4];
    // Zeroed first, so that the loop below can tell a refused blit, which leaves the destination
    // as it was, from one that wrote pixels.
    memset(halfOut, 0, sizeof(halfOut));
    {
        LogCapture log;
        Surface(4, 4, 32, kHalfRGBA, halfOut)
            .BlitImage(Surface(2, 2, 16, kHalfRGBA, halves), Surface::kBlitScale);
        EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is only supported for RGBA float formats"));
    }
    for (const Imath::half& h : halfOut)
        EXPECT_EQ(0, h.bits());
    {
        // Each block has its own LogCapture, so a message is looked for around a single blit.
        LogCapture log;
        to.BlitImage(Surface(2, 2, 16, kHalfRGBA, halves), Surface::kBlitBilinear);
        EXPECT_TRUE(
            log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    }
    {
        float r[16] = {};
        uint8_t bytes[2 * 2 * 4] = {};
        LogCapture log;
        Surface(4, 4, 16, kFloatR, r).BlitImage(Surface(2, 2, 8, kFloatArgb8888, bytes), Surface::kBlitScale);
        // The layouts differ here too, yet the message expected from an integer source is the one
        // about RGBA float, not the one about different formats.
        EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is only supported for RGBA float formats"));
        for (float v : r)
            EXPECT_EQ(0.0f, v);
    }
    // Float scaled into bytes: scaled first, then converted.
    uint8_t bytes[4 * 4 * 4] = {};
    float ones[2 * 2 * 4];
    for (float& v : ones)
        v = 1.0f;
    Surface(4, 4, 16, kFloatArgb8888, bytes)
        .BlitImage(Surface(2, 2, 32, kFloatRGBA, ones), Surface::kBlitBilinear);
    // With all texels equal to 1 the weights cannot matter, so this checks the conversion after
    // scaling and not the interpolation.
    for (uint8_t b : bytes)
        EXPECT_EQ(255, b);
}

TEST(BlitterFloat, CopyCoversTheCommonAreaOnly)
{
    float texels[4 * 4 * 4];
    for (float& v : texels)
        v = 1.0f;
    uint16_t out[3 * 3];
    for (uint16_t& v : out)
        v = 0x1234;
    // A 2 x 2 view of the 4 x 4 source (rows wider than the view) into a 3 x 3 destination.
    Surface(3, 3, 6, kFloatRgb565, out).BlitImage(Surface(2, 2, 64, kFloatRGBA, texels), Surface::kBlitCopy);
    // Indices 0 and 4 are pixels (0, 0) and (1, 1), inside the 2 x 2 common area. Indices 2 and 8
    // are (2, 0) and (2, 2), outside it, and keep the 0x1234 marker.
    EXPECT_EQ(0xffff, out[0]);
    EXPECT_EQ(0xffff, out[4]);
    EXPECT_EQ(0x1234, out[2]);
    EXPECT_EQ(0x1234, out[8]);

    // The same view as the destination: pixels beside it in its rows stay as they were.
    uint8_t white[4] = {255, 255, 255, 255};
    for (float& v : texels)
        v = 0.5f;
    Surface(2, 2, 64, kFloatRGBA, texels)
        .BlitImage(Surface(1, 1, 4, kFloatArgb8888, white), Surface::kBlitCopy);
    EXPECT_EQ(1.0f, texels[0]);
    // Index 4 is the red of pixel (1, 0): inside the 2 x 2 view, but beyond the 1 x 1 source.
    EXPECT_EQ(0.5f, texels[4]);
}
} // namespace
