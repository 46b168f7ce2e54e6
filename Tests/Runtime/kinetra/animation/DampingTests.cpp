#include "Runtime/kinetra/animation/Damp.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
using namespace kinetra::dynamics;

TEST(DampingTests, ScalarAndVectorDampersMoveTowardTheTarget)
{
    struct Case
    {
        float damp;     // damp time
        float value;    // current value
        float target;   // goal
        float dt;       // delta time
        float expected; // value after one step
    };
    const Case cases[] = {
        {1, 0, 10, 1, 5}, // a step of the damp time covers half the way
        {1, 0, 10, 0.1f, 10 * 0.1f / 1.1f},
        {1, 0, 10, -0.1f, 10 * 0.1f / 1.1f}, // a negative step damps like a positive one
        {1, 3, 10, 0, 3},                    // no time, no change
        {0, 3, 10, 1, 10},                   // no damp time: the target at once
        {-2, 3, 10, 0.01f, 10},
        {0.1f, 0, 10, 1e6f, 10}, // a huge step lands on the target without overshooting
        {2, 10, -10, 2, 0},
    };
    for (const Case& c : cases)
    {
        ScalDamp scalar;
        scalar.m_DampTime = c.damp;
        scalar.m_Value = c.value;
        scalar.Evaluate(c.target, c.dt);
        EXPECT_NEAR(c.expected, scalar.m_Value, 1e-5f) << c.damp << " " << c.dt;

        VectorDamp vector;
        vector.m_DampTime = c.damp;
        vector.m_Value = math::float4(c.value, 0, -c.value, c.value);
        vector.Evaluate(math::float4(c.target, 0, -c.target, c.target), c.dt);
        EXPECT_EQ(scalar.m_Value, vector.m_Value.x);
        EXPECT_EQ(0, vector.m_Value.y);
        EXPECT_EQ(-scalar.m_Value, vector.m_Value.z);
        EXPECT_EQ(scalar.m_Value, vector.m_Value.w);
    }
}

TEST(DampingTests, VectorValueSitsAtTheNextSixteenByteBoundary)
{
    EXPECT_EQ(8u, sizeof(ScalDamp));
    EXPECT_EQ(16u, offsetof(VectorDamp, m_Value));
    EXPECT_EQ(32u, sizeof(VectorDamp));
}
} // namespace
