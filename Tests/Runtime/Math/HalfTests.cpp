#include "Runtime/Math/Half.h"

#include <gtest/gtest.h>
#include <Imath/half.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
float FromBits(UInt32 bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}
UInt32 ToBits(float f)
{
    UInt32 bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}
} // namespace

TEST(Half, ConvertGivesTheTablePatterns)
{
    struct Case
    {
        float value;     // input float
        UInt16 expected; // half bit pattern
    };
    const Case cases[] = {
        {65504.0f, 0x7BFF},                                    // largest half
        {65536.0f, 0x7C00},                                    // overflows to infinity
        {65535.0f, 0x7BFF},                                    // truncated, not rounded up to infinity
        {std::ldexp(1.0f, -24), 0x0001},                       // smallest denormal
        {std::nextafter(std::ldexp(1.0f, -24), 0.0f), 0x0000}, // just below it
        {std::ldexp(1.0f, -14), 0x0400},                       // smallest normal
        {std::ldexp(1.0f, -15), 0x0200},                       // largest exponent of the denormals
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {1.0f + 1.5f / 1024.0f, 0x3C01}, // 1.5 ulp truncates to 1 ulp
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {1e30f, 0x7C00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, g_FloatToHalf.Convert(c.value)) << c.value;
    EXPECT_TRUE(g_FloatToHalf.IsInitialized());
}

TEST(Half, NaNStaysNaN)
{
    FloatToHalfConverter converter;
    struct Case
    {
        UInt32 floatBits; // input NaN
    };
    const Case cases[] = {{0x7FC00000}, {0x7F800001}, {0xFF801FFF}, {0x7FFFFFFF}};
    for (const Case& c : cases)
    {
        UInt16 h = converter.Convert(FromBits(c.floatBits));
        EXPECT_EQ(0x7C00, h & 0x7C00) << std::hex << c.floatBits;
        EXPECT_NE(0, h & 0x03FF) << std::hex << c.floatBits;
        EXPECT_EQ((c.floatBits >> 16) & 0x8000, h & 0x8000u);
    }
}

TEST(Half, HalfToFloatMatchesImathForEveryPattern)
{
    for (UInt32 h = 0; h <= 0xFFFF; ++h)
    {
        float ours = HalfToFloat((UInt16)h);
        Imath::half reference;
        reference.setBits((unsigned short)h);
        float theirs = (float)reference;
        if (std::isnan(theirs))
        {
            EXPECT_TRUE(std::isnan(ours)) << std::hex << h;
            EXPECT_EQ(ToBits(theirs) & 0x80000000u, ToBits(ours) & 0x80000000u);
        }
        else
            ASSERT_EQ(ToBits(theirs), ToBits(ours)) << std::hex << h;
    }
    EXPECT_EQ(std::ldexp(1.0f, -24), HalfToFloat(0x0001));
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), HalfToFloat(0xFC00));
}

// Every value a half can hold converts exactly, so there the truncating converter and the
// library's rounding one must agree; between them the library rounds and ours truncates.
TEST(Half, ConvertAgreesWithImathOnRepresentableValuesAndTruncatesBetween)
{
    for (UInt32 h = 0; h <= 0xFFFF; ++h)
    {
        if ((h & 0x7C00) == 0x7C00 && (h & 0x03FF) != 0)
            continue; // NaN payloads are compared above
        float f = HalfToFloat((UInt16)h);
        ASSERT_EQ(Imath::half(f).bits(), g_FloatToHalf.Convert(f)) << std::hex << h;
        if ((h & 0x7FFF) < 0x7BFF)
        {
            // Just below the next half up (away from zero), truncation stays at h.
            float next = HalfToFloat((UInt16)(h + 1));
            float below = std::nextafter(next, f);
            ASSERT_EQ(h, g_FloatToHalf.Convert(below)) << std::hex << h;
        }
    }
}
