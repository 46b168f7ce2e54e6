/*
 * Compares the results of the managed maths calls with fixed text, most of it printed by methods
 * of MathSamples. Where rounding matters, floats are written as the hexadecimal digits of their
 * bits, so a difference in the last bit fails. The noise values are worked out natively at run
 * time and joined to the expected text.
 */
#include "Runtime/Terrain/PerlinNoise.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

class MathBindingsTest : public ScriptComponentTest
{
  protected:
    static std::string Sample(const char* method) { return CallStaticForString("MathSamples", method); }
};

TEST_F(MathBindingsTest, QuaternionsKeepTheirOwnFormulasAndFallbacks)
{
    // Starts recording before the sample runs, so the message about the zero viewing vector is
    // caught.
    ConsoleRecording console;
    const std::string table = Sample("Quaternions");
    // The digits are IEEE single precision bits: 3F800000 is 1, 3F3504F3 about 0.7071, 40000000 is
    // 2 and 80000000 is negative zero. A plain decimal print could hide that last sign.
    EXPECT_EQ("angleaxis 00000000 00000000 3F3504F3 3F3504F3\n"
              "angleaxis zero 00000000 00000000 00000000 3F800000\n"
              "lerp flipped True\n"
              "lerp clamped True\n"
              "slerp clamped True\n"
              "unclamped True\n"
              "inverse 80000000 80000000 80000000 40000000\n"
              "look zero 00000000 00000000 00000000 3F800000\n"
              // Parallel to up: the rotation from +z to the normalised forward, up ignored.
              "look parallel True\n"
              "toaxisangle 0 1,0,0\n"
              // The rotation's float elements put y at 90.0000068 degrees, which rounds to 90.00001.
              "euler 0,90.00001,0\n"
              "axisangle True",
              table);
    const std::vector<std::string> texts = console.Texts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Look rotation viewing vector is zero"));
}

TEST_F(MathBindingsTest, MatricesBoundsAndVectors)
{
    EXPECT_EQ("inverse zero True\n"
              "invert zero False 0\n"
              "trs 1 2 3 2 identity False\n"
              "inverse trs -0.5 0.5\n"
              "identity True\n"
              "transpose 1\n"
              "ortho -1\n"
              "perspective -1",
              Sample("Matrices"));
    EXPECT_EQ("contains face True outside False\n"
              "sqrdistance 4\n"
              "ray True 4\n"
              "closest 1,0.5,-1\n"
              "orthonormal 0,0,1 1,0,0\n"
              "slerp clamped True\n"
              "rotatetowards 0,1,0",
              Sample("BoundsAndVectors"));
}

TEST_F(MathBindingsTest, PowersGammaHalvesAndNoiseBitForBit)
{
    // Must come before the sample, whose last part asks for noise.
    InstallTerrainBindingHooks();
    // -0.25 raw noise maps to (n + 0.69) / 1.483; mirrored inputs give the same value.
    char noise[64];
    // Worked through, 0.44 / 1.483 gives about 0.2967.
    const float mapped = (-0.25f + 0.69f) / 1.483f;
    const float mirrored = (PerlinNoise::Noise(3.7f, 1.2f) + 0.69f) / 1.483f;
    unsigned mappedBits, mirroredBits;
    // Copies the four bytes unchanged; a cast would convert the value to an integer and lose its
    // fraction.
    memcpy(&mappedBits, &mapped, 4);
    memcpy(&mirroredBits, &mirrored, 4);
    snprintf(noise, sizeof(noise), "noise %08X %08X", mappedBits, mirroredBits);
    EXPECT_EQ(std::string("closest 4 4 8 0\n"
                          "next 0 1 8\n"
                          "ispower True False True\n"
                          "gamma 3F800000 3F7FFFFF 00000000\n"
                          "half 7BFF 7C00 1\n") +
                  noise,
              Sample("Mathfs"));
}
} // namespace
