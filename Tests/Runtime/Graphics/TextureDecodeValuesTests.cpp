/*
 * Checks the decode vector for combinations of usage mode, colour space and intensity against a
 * table, comparing all four components with a small tolerance.
 */
#include "Runtime/Graphics/TextureDecodeValues.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TextureDecodeValues, ByUsageModeAndColourSpace)
{
    struct Case
    {
        int usage;
        int colorSpace;
        float intensity;
        Vector4f expected;
    };
    const float gammaHalf = 1.055f * powf(0.5f, 0.41666f) - 0.055f;
    // In space 0, usage 0 sends the intensity through the sRGB curve, whose low end is linear:
    // 0.001 * 12.92 = 0.01292. Usage 3 does not, so 0.5 simply gives 2 * 0.5 = 1.
    const Case cases[] = {
        {0, 0, 1.0f, Vector4f(1.0f, 0.01f, 0, 0)},
        {0, 0, 0.5f, Vector4f(gammaHalf, 0.01f, 0, 0)},
        {0, 1, 0.5f, Vector4f(0.5f, 0.01f, 0, 0)},
        {1, 0, 1.0f, Vector4f(2.0f, 0.01f, 0, 0)},
        {7, 1, 1.0f, Vector4f(2.0f, 0.01f, 0, 0)},
        {2, 0, 1.0f, Vector4f(8.0f, 1.0f, 0, 0)},
        {5, 1, 1.0f, Vector4f(powf(8.0f, 2.2f), 2.2f, 0, 0)},
        {4, 1, 3.0f, Vector4f(2.0f, 0.01f, -1.0f, 0)},
        {3, 0, 0.5f, Vector4f(1.0f, 0.01f, 0, 0)},
        {0, 0, 0.0f, Vector4f(0.0f, 0.01f, 0, 0)},
        {0, 0, 0.001f, Vector4f(0.01292f, 0.01f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const Vector4f v =
            GetTextureDecodeValues((TextureUsageMode)c.usage, (TextureColorSpace)c.colorSpace, c.intensity);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.expected[i], v[i], 1e-5f)
                << "usage " << c.usage << " space " << c.colorSpace << " [" << i << "]";
    }
    // The value is 8 to the power 2.2, large enough for float rounding to need the wider
    // tolerance.
    EXPECT_NEAR(97.006f, GetTextureDecodeValues((TextureUsageMode)2, kTexColorSpaceSRGB, 1.0f).x, 1e-3f);
}
