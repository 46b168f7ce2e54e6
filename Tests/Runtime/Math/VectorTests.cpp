/*
 * Pins down vector constants and layout, colour packing, and the helpers that orthonormalize,
 * move, rotate, interpolate and normalize. Many inputs are degenerate on purpose: zero, parallel,
 * opposite or very large vectors, where the plain formula has no answer or overflows. Exact
 * comparison is kept for results that must equal a given value bit for bit, and a tolerance is
 * used where rounding enters.
 */
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Tests/Runtime/Math/VectorTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(Vector, ConstantsAndLayout)
{
    EXPECT_EQ(0.00001f, Vector3f::epsilon);
    EXPECT_EQ(0.00001f, Vector2f::epsilon);
    EXPECT_TRUE(std::isinf(Vector3f::infinity) && Vector3f::infinity > 0.0f);
    EXPECT_EQ(Vector3f(Vector3f::infinity, Vector3f::infinity, Vector3f::infinity), Vector3f::infinityVec);
    EXPECT_EQ(Vector2f(1, 1), Vector2f::one);
    EXPECT_EQ(Vector3f(0, 0, 1), Vector3f::zAxis);
    // The sizes are three and four floats with no padding between or after them.
    EXPECT_EQ(12u, sizeof(Vector3f));
    EXPECT_EQ(16u, sizeof(Vector4f));
    EXPECT_EQ(Vector3f(-3, 6, -3), Cross(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    EXPECT_FLOAT_EQ(32.0f, Dot(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
}

TEST(Vector, ColorRGBA32WordOrder)
{
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    // Red is the lowest byte of the word and the first in memory, alpha the highest and the last.
    EXPECT_EQ(0x44332211u, c.GetUInt32());
    unsigned char bytes[4];
    memcpy(bytes, &c, 4);
    EXPECT_EQ(0x11, bytes[0]);
    EXPECT_EQ(0x44, bytes[3]);
    EXPECT_EQ(c, ColorRGBA32(0x44332211u));
    // Conversion from float clamps to 0..1 first: 2.0 gives 255 and -1.0 gives 0. Then 0.5 * 255 =
    // 127.5 rounds up to 128, and a NaN ends as 0.
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 0), ColorRGBA32(ColorRGBAf(2.0f, -1.0f, 0.5f, std::nanf(""))));
}

TEST(Vector, OrthoNormalize)
{
    struct Case
    {
        Vector3f a, b, c; // inputs
    } cases[] = {
        {Vector3f(2, 0, 0), Vector3f(1, 3, 0), Vector3f(1, 1, 5)},
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)}, // b and c vanish: fallbacks
        {Vector3f(0, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 0, 0)}, // a vanishes: x axis
        {Vector3f(0, 0, 3), Vector3f(0, 0, 1), Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // OrthoNormalize writes its results through the pointers, so it works on copies and the
        // case stays intact for the second run below.
        Vector3f a = c.a, b = c.b, w = c.c;
        OrthoNormalize(&a, &b, &w);
        // Only unit length and right angles are checked, because for vanishing inputs the choice
        // of fallback axis is not part of what this loop fixes.
        EXPECT_NEAR(1.0f, Magnitude(a), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(b), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(w), 1e-6f);
        EXPECT_NEAR(0.0f, Dot(a, b), 1e-6f);
        EXPECT_NEAR(0.0f, Dot(a, w), 1e-6f);
        EXPECT_NEAR(0.0f, Dot(b, w), 1e-6f);

        Vector3f a2 = c.a, b2 = c.b;
        OrthoNormalize(&a2, &b2);
        // The two-vector overload must give identical results, which also shows that the third
        // vector has no influence on the first two.
        EXPECT_EQ(a, a2);
        EXPECT_EQ(b, b2);
    }
    Vector3f a(0, 0, 0), b(0, 4, 0);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(Vector3f::xAxis, a);
    EXPECT_EQ(Vector3f::yAxis, b);

    // None of these vanish: u becomes x, v without its x part becomes y, and w without its x and y
    // parts leaves z.
    Vector3f u(3, 0, 0), v(1, 2, 0), w(1, 1, 1);
    OrthoNormalizeFast(&u, &v, &w);
    ExpectNear(Vector3f::zAxis, w, 1e-6f);
}

TEST(Vector, MoveAndRotateTowards)
{
    ExpectNear(Vector3f(1, 0, 0), MoveTowards(Vector3f::zero, Vector3f(5, 0, 0), 1.0f), 0.0f);
    // A step of 10 over a distance of 5 stops on the target instead of overshooting.
    EXPECT_EQ(Vector3f(5, 0, 0), MoveTowards(Vector3f::zero, Vector3f(5, 0, 0), 10.0f));

    // Turns by at most the angle, grows by at most the magnitude delta.
    Vector3f r = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), kPI / 4.0f, 0.5f);
    // The angle between the inputs is 90 degrees, so the limit of 45 applies. The length may grow
    // from 1 towards 3 by 0.5 only, giving 1.5.
    ExpectNear(Vector3f(std::sqrt(0.5f), std::sqrt(0.5f), 0) * 1.5f, r, 1e-6f);
    r = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 10.0f, 10.0f);
    // Both limits exceed what is left to cover, so the result lands on the target.
    ExpectNear(Vector3f(0, 3, 0), r, 1e-6f);
    // Opposite directions turn about a perpendicular axis.
    r = RotateTowards(Vector3f(0, 0, 2), Vector3f(0, 0, -2), kPI / 2.0f, 0.0f);
    // The perpendicular axis is not prescribed, so only what holds for any such axis is checked: a
    // quarter turn leaves z at 0, and a magnitude delta of 0 keeps length 2.
    EXPECT_NEAR(0.0f, r.z, 1e-6f);
    EXPECT_NEAR(2.0f, Magnitude(r), 1e-6f);
    // Same direction: only the length changes.
    EXPECT_EQ(Vector3f(2, 0, 0), RotateTowards(Vector3f(1, 0, 0), Vector3f(4, 0, 0), 1.0f, 1.0f));
    // A zero vector has no direction to turn from and takes the target's; the length stops at 4
    // although 5 was allowed.
    EXPECT_EQ(Vector3f(4, 0, 0), RotateTowards(Vector3f::zero, Vector3f(4, 0, 0), 1.0f, 5.0f));
}

TEST(Vector, Slerp)
{
    Vector3f halfway = Slerp(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    // Direction and length are interpolated separately: halfway through 90 degrees, with length (2
    // + 4) / 2 = 3.
    ExpectNear(Vector3f(std::sqrt(0.5f), std::sqrt(0.5f), 0) * 3.0f, halfway, 1e-5f);
    // Parallel and zero vectors interpolate linearly.
    EXPECT_EQ(Vector3f(2, 0, 0), Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f));
    EXPECT_EQ(Vector3f(0, 1, 0), Slerp(Vector3f::zero, Vector3f(0, 2, 0), 0.5f));
    Vector3f opposite = Slerp(Vector3f(0, 0, 1), Vector3f(0, 0, -1), 0.5f);
    EXPECT_NEAR(0.0f, opposite.z, 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(opposite), 1e-6f);
}

TEST(Vector, NormalizeRobust)
{
    struct Case
    {
        Vector3f in;
        Vector3f expected;
        // The factor that scales the input to unit length: (0, -3, 4) has length 5, so 0.2. It is
        // 0 for the zero vector, whose direction falls back to the y axis. Squaring 1e30 would
        // overflow a float, so that case needs the length found another way.
        float invLength;
    } cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e30f, 1e30f, 0), Vector3f(0.70710677f, 0.70710677f, 0), 0.70710677f / 1e30f},
        {Vector3f(0, -3, 4), Vector3f(0, -0.6f, 0.8f), 0.2f},
        {Vector3f(0.000001f, 0, -2), Vector3f(0, 0, -1), 0.5f}, // tiny component taken as 0
    };
    for (const Case& c : cases)
    {
        float inv;
        Vector3f out = NormalizeRobust(c.in, inv);
        ExpectNear(c.expected, out, 1e-6f);
        // The tolerance is relative because the expected factors run from 0.5 down to below 1e-30.
        // For an expected 0 it demands exactly 0.
        EXPECT_NEAR(c.invLength, inv, c.invLength * 1e-6f);
        EXPECT_EQ(out, NormalizeRobust(c.in));
    }
}
