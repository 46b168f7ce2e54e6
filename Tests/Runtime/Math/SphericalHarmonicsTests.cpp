/*
 * Checks second-order spherical harmonics lighting, held as 27 floats: nine coefficients for red,
 * then nine for green, then nine for blue. A light along z is compared with worked constants, and
 * an oblique light with a basis computed separately in double. The last test follows ambient
 * light, the widening of four coefficients per channel to nine, and weighted sums that build on
 * one another, so its steps must stay in order.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The real order-2 basis at a unit direction, as an independent reference.
void ReferenceBasis(const Vector3f& d, double* out)
{
    // The order is the constant, then y, z, x, then the five quadratic terms. Entries 1, 3, 5 and
    // 7 carry a minus sign, and the tested code must agree on both order and signs.
    out[0] = 0.28209481;
    out[1] = -0.48860252 * d.y;
    out[2] = 0.48860252 * d.z;
    out[3] = -0.48860252 * d.x;
    out[4] = 1.0925485 * d.x * d.y;
    out[5] = -1.0925485 * d.y * d.z;
    out[6] = 0.9461747 * (d.z * d.z - 1.0 / 3.0);
    out[7] = -1.0925485 * d.x * d.z;
    out[8] = 0.54627424 * (d.x * d.x - d.y * d.y);
}
} // namespace

TEST(SphericalHarmonics, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    for (int c = 0; c < 3; ++c)
    {
        const float* p = sh.GetPtr((SphericalHarmonics::ColorChannel)c);
        // Each product is light scale, basis value at z = 1, then normalization. The scale
        // 2.956793 is 16 * pi / 17, which the next test spells out. For p[6] the basis contributes
        // 1 - 1/3 = 0.6666666.
        EXPECT_FLOAT_EQ(2.956793f * 0.28209481f * 0.28209478f, p[0]);
        EXPECT_FLOAT_EQ(2.956793f * 0.48860252f * 0.32573497f, p[2]);
        EXPECT_NEAR(2.956793f * 0.9461747f * 0.6666666f * 0.07884789f, p[6], 1e-6f);
        // These six basis terms all have x or y as a factor, so a light along z leaves them at
        // zero.
        for (int i : {1, 3, 4, 5, 7, 8})
            EXPECT_EQ(0.0f, std::fabs(p[i])) << c << " " << i;
    }
}

TEST(SphericalHarmonics, DirectionalLightMatchesTheBasisPerChannel)
{
    // No component is zero and no two have the same size, so all nine basis terms are non-zero and
    // a swapped index or sign shows up.
    const Vector3f d = Vector3f(0.48f, -0.6f, 0.64f); // unit length
    const ColorRGBAf color(0.25f, 0.5f, 2.0f, 0.0f);  // alpha is ignored
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(d, color);
    double basis[9];
    ReferenceBasis(d, basis);
    // The three weights differ, so mixed-up channels would fail.
    const float channel[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(channel[c] * 16.0 * M_PI / 17.0 * basis[i] *
                            SphericalHarmonicsL2::kNormalizationConstants[i],
                        sh.sh[c * 9 + i], 1e-6)
                << c << " " << i;
}

TEST(SphericalHarmonics, AmbientExpandAndWeightedSums)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddAmbientLight(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.9f));
    for (int i = 0; i < 27; ++i)
    {
        // Ambient light reaches only the constant coefficient of each channel, unscaled, at 0, 9
        // and 18. The alpha of 0.9 must not appear anywhere.
        float expected = i == 0 ? 0.1f : i == 9 ? 0.2f : i == 18 ? 0.3f : 0.0f;
        EXPECT_EQ(expected, sh.sh[i]) << i;
    }

    SphericalHarmonicsL1 l1;
    for (int i = 0; i < 12; ++i)
        l1.sh[i] = (float)(i + 1);
    // Green starts at 1 * 4, so its coefficient 2 is sh[6], which holds 7.
    EXPECT_EQ(7.0f, l1.GetCoefficient(SphericalHarmonics::kColorChannelGreen, 2));
    SphericalHarmonicsL2 expanded;
    expanded.Expand(l1);
    for (int c = 0; c < 3; ++c)
    {
        const float* p = expanded.GetPtr((SphericalHarmonics::ColorChannel)c);
        // The four-coefficient form stores constant, x, y, z, while the nine-coefficient form
        // wants constant, y, z, x. Red therefore goes from 1, 2, 3, 4 to 1, 3, 4, 2.
        EXPECT_EQ(l1.sh[c * 4 + 0], p[0]);
        EXPECT_EQ(l1.sh[c * 4 + 2], p[1]); // y
        EXPECT_EQ(l1.sh[c * 4 + 3], p[2]); // z
        EXPECT_EQ(l1.sh[c * 4 + 1], p[3]); // x
        for (int i = 4; i < 9; ++i)
            EXPECT_EQ(0.0f, p[i]);
    }

    SphericalHarmonicsL2 sum = sh;
    sum.AddWeighted(expanded, 0.0f);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh.sh[i], sum.sh[i]);
    // Adding the short form directly must match adding its expanded form. With the starting copy
    // and the final += the total is 2 * sh + 2 * expanded.
    sum.AddWeighted(l1, 2.0f);
    sum += sh;
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(2.0f * sh.sh[i] + 2.0f * expanded.sh[i], sum.sh[i]) << i;

    SphericalHarmonicsL1 acc;
    acc.SetZero();
    acc.AddWeighted(l1, 0.5f);
    EXPECT_EQ(6.0f, acc.sh[11]);
}
