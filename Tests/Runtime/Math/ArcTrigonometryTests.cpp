#include "Runtime/Math/ArcTrigonometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Distance in representable floats; both signs of zero are one point.
int64_t UlpDistance(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    const int64_t oa = ia < 0 ? -(int64_t(ia) & 0x7fffffff) : ia;
    const int64_t ob = ib < 0 ? -(int64_t(ib) & 0x7fffffff) : ib;
    return oa > ob ? oa - ob : ob - oa;
}

// NaN where the exact result is NaN; otherwise the same sign, zeros included, and within one unit.
void ExpectCloseWithSameSign(double exact, float actual)
{
    const float expected = static_cast<float>(exact);
    if (std::isnan(expected))
    {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        return;
    }
    EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << expected << " " << actual;
    EXPECT_LE(UlpDistance(expected, actual), 1) << expected << " " << actual;
}
} // namespace

TEST(ArcTrigonometry, SignsQuadrantsAndSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float y, x; // atan2 arguments; y alone is asin's
    };
    const Case cases[] = {
        {0.0f, 1.0f},  {-0.0f, 1.0f},   {0.0f, -1.0f}, {-0.0f, -1.0f}, {0.0f, 0.0f},    {-0.0f, -0.0f},
        {1.0f, 0.0f},  {1.0f, -0.0f},   {-1.0f, 0.0f}, {1.0f, 1.0f},   {-1.0f, -1.0f},  {inf, 1.0f},
        {1.0f, -inf},  {-inf, -inf},    {nan, 1.0f},   {1.0f, nan},    {1e-40f, -1.0f}, {-1.0f, 1e-40f},
        {0.5f, 0.25f}, {-0.999f, 0.3f}, {1.0f, 0.5f},  {1.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        ExpectCloseWithSameSign(std::atan2(static_cast<double>(c.y), static_cast<double>(c.x)),
                                ArcTangent2f(c.y, c.x));
        ExpectCloseWithSameSign(std::asin(static_cast<double>(c.y)), ArcSinef(c.y));
    }
}

TEST(ArcTrigonometry, WithinOneUnitOfTheCorrectlyRoundedResult)
{
    // Magnitudes from tiny to large, so that both the direct and the reduced ratio, every quadrant
    // and the sine's neighbourhood of +-1 are reached.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    int64_t worstAtan = 0, worstAsin = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const float y = std::ldexp(unit(rng), exponent(rng));
        const float x = std::ldexp(unit(rng), exponent(rng));
        const float expected = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
        worstAtan = std::max(worstAtan, UlpDistance(expected, ArcTangent2f(y, x)));

        float s = unit(rng);
        if (i & 1)
            s = std::copysign(1.0f - std::ldexp(std::fabs(s), -(i % 24)), s);
        const float expectedSine = static_cast<float>(std::asin(static_cast<double>(s)));
        worstAsin = std::max(worstAsin, UlpDistance(expectedSine, ArcSinef(s)));
    }
    EXPECT_LE(worstAtan, 1);
    EXPECT_LE(worstAsin, 1);
}
