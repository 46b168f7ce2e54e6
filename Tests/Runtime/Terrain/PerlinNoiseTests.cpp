#include "Runtime/Terrain/PerlinNoise.h"

#include <gtest/gtest.h>

namespace
{
TEST(PerlinNoiseTest, KnownValuesAndLatticeZeros)
{
    EXPECT_EQ(-0.25f, PerlinNoise::Noise(0.5f, 0.5f));
    EXPECT_EQ(0.25f, PerlinNoise::Noise(1.5f, 0.5f));
    EXPECT_EQ(-0.07763671875f, PerlinNoise::Noise(0.25f, 0.75f));
    EXPECT_NEAR(0.38523f, PerlinNoise::Noise(3.7f, 1.2f), 1e-5f);
    for (int x = 0; x < 300; x += 7)
        for (int y = 0; y < 300; y += 11)
            EXPECT_EQ(0.0f, PerlinNoise::Noise((float)x, (float)y)) << x << ", " << y;
}

TEST(PerlinNoiseTest, NegativeCoordinatesMirrorAndTheNoiseRepeatsEvery256)
{
    const float value = PerlinNoise::Noise(3.7f, 1.2f);
    EXPECT_EQ(value, PerlinNoise::Noise(-3.7f, 1.2f));
    EXPECT_EQ(value, PerlinNoise::Noise(3.7f, -1.2f));
    // 259.7's fraction is not exactly 3.7's in single precision.
    EXPECT_NEAR(value, PerlinNoise::Noise(259.7f, 1.2f), 1e-4f);
    for (float x = 0.0f; x < 20.0f; x += 0.37f)
        for (float y = 0.0f; y < 20.0f; y += 0.53f)
        {
            const float n = PerlinNoise::Noise(x, y);
            EXPECT_GE(n, -1.0f);
            EXPECT_LE(n, 1.0f);
        }
}
} // namespace
