/*
 * Pins both transfer curves at chosen points with exact float equality, then checks that a round
 * trip over 0 to 1 nearly restores its input. The active colour space comes from an installed
 * callback, which is shared state, so the last test removes its callback before it ends.
 */
#include "Runtime/Math/ColorSpaceConversion.h"

#include "Runtime/Math/Color.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColorSpaceConversion, GammaAndLinearCurves)
{
    struct Case
    {
        float gamma;  // input of GammaToLinearSpace
        float linear; // expected output
    };
    // The linear segment includes 0.04045 and continues below zero, while 2.0 takes a plain power
    // without the 0.055 offset.
    const Case toLinear[] = {
        {0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {0.5f, powf((0.5f + 0.055f) / 1.055f, 2.4f)},
        {1.0f, 1.0f}, {2.0f, powf(2.0f, 2.4f)},      {-0.5f, -0.5f / 12.92f},
    };
    for (const Case& c : toLinear)
        EXPECT_EQ(c.linear, GammaToLinearSpace(c.gamma)) << c.gamma;

    // Negative input clamps to 0 here, unlike in the other direction.
    const Case toGamma[] = {
        {0.0f, -1.0f},
        {0.0f, 0.0f},
        {12.92f * 0.0031308f, 0.0031308f},
        {1.055f * powf(0.5f, 0.41666f) - 0.055f, 0.5f},
        {powf(2.0f, 0.41666f), 2.0f}, // no 1.055 factor above 1
    };
    for (const Case& c : toGamma)
        EXPECT_EQ(c.gamma, LinearToGammaSpace(c.linear)) << c.linear;

    // The two curves nearly invert each other (the exponent 0.41666 is not exactly 1 / 2.4).
    for (float v = 0.0f; v <= 1.0f; v += 0.01f)
        EXPECT_NEAR(v, LinearToGammaSpace(GammaToLinearSpace(v)), 2e-4f) << v;

    // Alpha passes through both colour overloads unconverted.
    ColorRGBAf c = GammaToLinearSpace(ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f));
    EXPECT_EQ(GammaToLinearSpace(0.5f), c.r);
    EXPECT_EQ(1.0f, c.g);
    EXPECT_EQ(0.5f, c.a);
    EXPECT_EQ(0.5f, LinearToGammaSpace(ColorRGBAf(0, 0, 0, 0.5f)).a);
}

namespace
{
ColorSpace AnswerLinear()
{
    return kLinearColorSpace;
}
} // namespace

TEST(ColorSpaceConversion, ActiveColorSpaceComesFromTheInstalledQuery)
{
    // Holds only while no earlier test has left a query installed.
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    SetActiveColorSpaceQuery(AnswerLinear);
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());
    SetActiveColorSpaceQuery(nullptr);
    EXPECT_EQ(-1, (int)GetActiveColorSpace());
}
