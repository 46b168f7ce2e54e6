/*
 * Pins the noise down by exact values, by symmetry and range, then at the extremes of float input.
 * Noise is called without an object or setup. Results known exactly, and calls that should reduce
 * to the same lattice position, are compared for equality; tolerances appear where decimal
 * fractions round.
 */
#include "Runtime/Terrain/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(PerlinNoiseTest, KnownValuesAndLatticeZeros)
{
    EXPECT_EQ(-0.25f, PerlinNoise::Noise(0.5f, 0.5f));
    EXPECT_EQ(0.25f, PerlinNoise::Noise(1.5f, 0.5f));
    // This is -159/2048, which a float holds exactly, so equality can be asked.
    EXPECT_EQ(-0.07763671875f, PerlinNoise::Noise(0.25f, 0.75f));
    EXPECT_NEAR(0.38523f, PerlinNoise::Noise(3.7f, 1.2f), 1e-5f);
    // Strides of 7 and 11 up to 299 carry the lattice points past the 256 repeat.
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

namespace
{
// Beyond 2^31 the lattice index is taken modulo 256 first; non-finite inputs are defined as 0.
TEST(PerlinNoiseTest, HugeAndNonFiniteInputsAreDefined)
{
    // Floats near 3e9 are 256 apart, so fmod gives 0 here.
    EXPECT_EQ(PerlinNoise::Noise(std::fmod(3e9f, 256.0f), 0.5f), PerlinNoise::Noise(3e9f, 0.5f));
    EXPECT_EQ(PerlinNoise::Noise(0.5f, std::fmod(7.5e12f, 256.0f)), PerlinNoise::Noise(-0.5f, 7.5e12f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf})
    {
        EXPECT_EQ(0.0f, PerlinNoise::Noise(bad, 0.5f));
        EXPECT_EQ(0.0f, PerlinNoise::Noise(0.5f, bad));
    }
    // Just below 2^31 the value is the plain one.
    const float below = 2147483520.0f + 0.0f;
    // This is 2^31 - 128, the largest float below 2^31; its remainder modulo 256 is 128.
    EXPECT_EQ(PerlinNoise::Noise(std::fmod(below, 256.0f), 1.25f), PerlinNoise::Noise(below, 1.25f));
}
} // namespace
