/*
 * Pins the random generator to exact states and draws, so that a given seed keeps producing the
 * same sequence. Several tests run two generators from equal states, predict a result from raw
 * draws of one and compare it with the function under test on the other. This makes the number and
 * order of draws part of what is checked, along with the ranges and shapes of the results.
 */
#include "Runtime/Math/Random.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(Rand, SeedSetsTheFourWords)
{
    struct Case
    {
        UInt32 seed;       // SetSeed argument
        UInt32 x, y, z, w; // expected state
    };
    // The first word is the seed and each next one is 1812433253 times the previous plus 1, modulo
    // 2^32. Seed 0 gives 1 as its second word, so seed 1 starts the same chain one step later.
    const Case cases[] = {
        {0, 0, 1, 1812433254u, 1900727103u},
        {1, 1, 1812433254u, 1900727103u, 1812433253u * 1900727103u + 1u},
    };
    for (const Case& c : cases)
    {
        Rand r;
        r.SetSeed(c.seed);
        EXPECT_EQ(c.x, r.x);
        EXPECT_EQ(c.y, r.y);
        EXPECT_EQ(c.z, r.z);
        EXPECT_EQ(c.w, r.w);
        EXPECT_EQ(c.seed, r.GetSeed());
    }
}

TEST(Rand, GetIsXorshift128)
{
    Rand r(0);
    // t = 0 ^ (0 << 11) = 0; w = w ^ (w >> 19) ^ 0 ^ 0.
    UInt32 w = 1900727103u;
    UInt32 expected = w ^ (w >> 19);
    EXPECT_EQ(expected, r.Get());
    // Each draw moves the words down one place and puts the new value in w.
    EXPECT_EQ(1u, r.x);
    EXPECT_EQ(1812433254u, r.y);
    EXPECT_EQ(1900727103u, r.z);
    EXPECT_EQ(expected, r.w);
}

TEST(Rand, GetFloatCoversBothEnds)
{
    Rand a(123), b(123);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((float)(a.Get() & 0x7FFFFFu) * 0x1.000002p-23f, b.GetFloat());

    // A zero state draws zero.
    Rand zero;
    // Shifts and xors of zeros give zero, so this state never leaves zero.
    zero.x = zero.y = zero.z = zero.w = 0;
    EXPECT_EQ(0.0f, zero.GetFloat());

    // All 23 low bits set give exactly 1.
    float k = 0x1.000002p-23f;
    UInt32 bits;
    memcpy(&bits, &k, sizeof(bits));
    EXPECT_EQ(0x34000001u, bits);
    // The factor is the next float above 2^-23. The product (1 - 2^-23) * (1 + 2^-23) = 1 - 2^-46
    // rounds to 1, so the upper end is included.
    EXPECT_EQ(1.0f, (float)0x7FFFFF * k);
}

TEST(Rand, RangedRandomIntKeepsItsBounds)
{
    Rand r(42);
    Rand copy = r;
    EXPECT_EQ(3, RangedRandomInt(r, 3, 3));
    EXPECT_EQ(copy.w, r.w); // no draw for equal bounds
    for (int i = 0; i < 200; ++i)
    {
        // With the bounds reversed the first is still included and the second excluded.
        int down = RangedRandomInt(r, 5, 2);
        EXPECT_TRUE(down == 5 || down == 4 || down == 3) << down;
        int up = RangedRandomInt(r, -2, 2);
        EXPECT_TRUE(up >= -2 && up < 2) << up;
    }
    Rand a(7), b(7);
    EXPECT_EQ((int)(10u + a.Get() % 5u), RangedRandomInt(b, 10, 15));
}

TEST(Rand, RangedRandomBlendsMinAndMax)
{
    Rand a(9), b(9);
    float t = a.GetFloat();
    // The draw weights the minimum, so a larger t gives a smaller result: 0.25 gives 0.5 + 4.5 =
    // 5.
    EXPECT_EQ(t * 2.0f + (1.0f - t) * 6.0f, RangedRandom(b, 2.0f, 6.0f));
}

TEST(Rand, DistributionsDrawInOrderAndStayInShape)
{
    const float kTwoPi = 6.28318530717958647692f;
    Rand r(2024);
    for (int i = 0; i < 500; ++i)
    {
        // Replays the same draws: height first, then angle.
        Rand copy = r;
        Vector3f v = RandomUnitVector(r);
        EXPECT_NEAR(1.0f, Magnitude(v), 1e-5f);
        const float draw = copy.GetFloat();
        float z = draw * -1.0f + (1.0f - draw) * 1.0f;
        float a = RangedRandom(copy, 0.0f, kTwoPi);
        EXPECT_EQ(z, v.z);
        EXPECT_EQ(cosf(a) * sqrtf(1.0f - z * z), v.x);
        EXPECT_EQ(copy.w, r.w); // two draws

        Vector3f p = RandomPointInsideUnitSphere(r);
        EXPECT_LE(Magnitude(p), 1.0f + 1e-6f);
        Vector2f c = RandomPointInsideUnitCircle(r);
        EXPECT_LE(Magnitude(c), 1.0f + 1e-6f);

        Quaternionf q = RandomQuaternion(r);
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-5f);
        // Of q and -q, the one with non-negative w is returned.
        EXPECT_GE(q.w, 0.0f);
        Quaternionf u = RandomQuaternionUniformDistribution(r);
        EXPECT_NEAR(1.0f, Magnitude(u), 1e-5f);
        EXPECT_GE(u.w, 0.0f);
    }
}

// The mix u * -1 + (1 - u) * 1 and the shorter 1 - 2u differ in the last bit for some draws.
TEST(Rand, UnitVectorTakesItsHeightFromTheMixOfMinusOneAndOne)
{
    Rand r(4);
    const float z = RandomUnitVector(r).z;
    UInt32 bits;
    memcpy(&bits, &z, sizeof(bits));
    // Compares bits, since a tolerance would accept either formula.
    EXPECT_EQ(0x3F0397B0u, bits);
}
