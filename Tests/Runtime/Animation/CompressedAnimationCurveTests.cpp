/*
 * Compresses a quaternion curve into a CompressedAnimationCurve and back, checking how times,
 * slopes, path and infinity modes survive. CompressedCurveTestCurve builds the input,
 * CompressQuatCurve fills the record, and DecompressQuatCurve returns false when the record's
 * counts disagree. Slopes and rotations are compared with a tolerance, as packing may lose
 * precision.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <gtest/gtest.h>

namespace
{
AnimationClipQuaternionCurve CompressedCurveTestCurve(const std::vector<float>& times, bool splitSlopes)
{
    AnimationClipQuaternionCurve curve;
    curve.path = "Root/Arm";
    for (size_t i = 0; i < times.size(); ++i)
    {
        KeyframeTpl<Quaternionf> key(times[i], Quaternionf(0, 0, 0, 1));
        key.inSlope = Quaternionf(0.5f, 0, 0, 0);
        // With splitSlopes, key 1 alone gets different in and out slopes, the least that forces
        // both sets to be stored.
        key.outSlope = splitSlopes && i == 1 ? Quaternionf(-0.5f, 0, 0, 0) : key.inSlope;
        curve.curve.AddKey(key);
    }
    curve.curve.SetPreInfinity(2);
    curve.curve.SetPostInfinity(4);
    return curve;
}

TEST(CompressedAnimationCurveTest, KeyTimesAreStepsInHundredthsFromTheEarliest)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<float> back;
    };
    // Times are kept relative to the earliest key, so -1, 0, 1 return as 0, 1, 2. A time of 0.333
    // becomes 33 hundredths and returns as 0.33.
    const Case cases[] = {{{0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f}},
                          {{-1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 2.0f}},
                          {{0.333f}, {0.33f}}};
    for (const Case& c : cases)
    {
        CompressedAnimationCurve record;
        record.CompressQuatCurve(CompressedCurveTestCurve(c.times, false));
        AnimationClipQuaternionCurve out;
        ASSERT_TRUE(record.DecompressQuatCurve(out));
        ASSERT_EQ((int)c.back.size(), out.curve.GetKeyCount());
        for (size_t i = 0; i < c.back.size(); ++i)
            EXPECT_FLOAT_EQ(c.back[i], out.curve.GetKey((int)i).time);
    }
    CompressedAnimationCurve steps;
    steps.CompressQuatCurve(CompressedCurveTestCurve({0.0f, 0.5f, 1.0f}, false));
    // Steps after the first are distances from the key before: 0, 0.5, 1 become 0, 50, 50 and not
    // 0, 50, 100.
    EXPECT_EQ(0u, steps.m_Times.Get(0));
    EXPECT_EQ(50u, steps.m_Times.Get(1));
    EXPECT_EQ(50u, steps.m_Times.Get(2));
}

TEST(CompressedAnimationCurveTest, SlopesAreStoredOnceUnlessSomeKeyDiffers)
{
    for (bool split : {false, true})
    {
        CompressedAnimationCurve record;
        record.CompressQuatCurve(CompressedCurveTestCurve({0.0f, 1.0f, 2.0f}, split));
        // Three keys of four components make 12 slopes; one key with differing slopes doubles that
        // to 24 for the whole curve.
        EXPECT_EQ(split ? 24u : 12u, record.m_Slopes.m_NumItems);
        AnimationClipQuaternionCurve out;
        ASSERT_TRUE(record.DecompressQuatCurve(out));
        EXPECT_EQ("Root/Arm", out.path);
        EXPECT_EQ(2, out.curve.GetPreInfinity());
        EXPECT_EQ(4, out.curve.GetPostInfinity());
        EXPECT_NEAR(split ? -0.5f : 0.5f, out.curve.GetKey(1).outSlope.x, 0.02f);
        EXPECT_NEAR(0.5f, out.curve.GetKey(1).inSlope.x, 0.02f);
        EXPECT_NEAR(1.0f, out.curve.GetKey(2).value.w, 1e-5f);
    }
}

TEST(CompressedAnimationCurveTest, DisagreeingCountsLeaveTheCurve)
{
    CompressedAnimationCurve record;
    record.CompressQuatCurve(CompressedCurveTestCurve({0.0f, 1.0f}, false));
    // Two keys need 8 slopes, or 16 when in and out are stored apart; 12 fits neither.
    record.m_Slopes.m_NumItems = 12;
    AnimationClipQuaternionCurve out = CompressedCurveTestCurve({5.0f}, false);
    // The counts have to be checked before the output is touched, so the old key at 5 stays.
    EXPECT_FALSE(record.DecompressQuatCurve(out));
    EXPECT_EQ(1, out.curve.GetKeyCount());
    EXPECT_EQ(5.0f, out.curve.GetKey(0).time);
}
} // namespace
