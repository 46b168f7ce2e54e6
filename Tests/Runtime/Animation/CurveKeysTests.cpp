/*
 * Checks the key-level curve helpers: slope calculation, adding, updating and moving keys, the
 * Hermite cubic, in-between keys, tangent fitting and the loop key. Most cases use keys whose
 * secants are small whole numbers, so the expected slopes can be worked out by hand. The cubic is
 * compared with the curve's own evaluation, and then serves as the yardstick for the fitted
 * tangents. The degenerate inputs (no key, one key, keys almost at the same time) are tested
 * beside the normal ones.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// An infinite slope marks a stepped segment, which holds its first key's value.
const float kInf = std::numeric_limits<float>::infinity();

// Slopes are not calculated here, so a test sees just what the helper under test writes.
AnimationCurveTpl<float> Curve(std::vector<std::pair<float, float>> keys)
{
    AnimationCurveTpl<float> curve;
    for (const auto& k : keys)
        curve.AddKey(KeyframeTpl<float>(k.first, k.second));
    return curve;
}

KeyframeTpl<float> Key(float time, float value, float in, float out)
{
    KeyframeTpl<float> k(time, value);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

TEST(CurveKeysTests, SplineSlopesFollowTheBiasInTheMiddleOnly)
{
    struct Case
    {
        float bias, first, middle, last;
    };
    // The secants are 1 and -1. At bias 0 the middle key gets their average 0, at bias 1 the
    // incoming secant 1, at bias -1 the outgoing -1. An end key has one secant and takes it
    // whatever the bias.
    for (const Case& c : {Case{0, 1, 0, -1}, Case{1, 1, 1, -1}, Case{-1, 1, -1, -1}})
    {
        AnimationCurveTpl<float> curve = Curve({{0, 0}, {1, 1}, {2, 0}});
        for (int i = 0; i < 3; ++i)
            RecalculateSplineSlope(curve, i, c.bias);
        EXPECT_EQ(c.first, curve.GetKey(0).inSlope) << c.bias;
        EXPECT_EQ(c.first, curve.GetKey(0).outSlope) << c.bias;
        EXPECT_EQ(c.middle, curve.GetKey(1).inSlope) << c.bias;
        EXPECT_EQ(c.last, curve.GetKey(2).outSlope) << c.bias;
    }

    // A neighbour within 1e-5 gives a zero secant on its side; one or no key changes nothing.
    AnimationCurveTpl<float> close = Curve({{0, 0}, {1, 1}, {1.000005f, 5}});
    close.AddKey(KeyframeTpl<float>(3, 0));
    // The secant from key 0 is 1 and the one to the key 0.000005 away counts as 0, so the average
    // is 0.5. Dividing by that tiny step would give a slope near 800000.
    RecalculateSplineSlope(close, 1, 0);
    EXPECT_FLOAT_EQ(0.5f, close.GetKey(1).outSlope);
    AnimationCurveTpl<float> lone = Curve({{0, 3}});
    // A marker that none of the three calls below may overwrite.
    lone.GetKey(0).inSlope = 7;
    RecalculateSplineSlope(lone, 0, 0);
    RecalculateSplineSlopeLoop<float>(lone, 0, 0);
    RecalculateSplineSlopeLinear<float>(lone);
    EXPECT_EQ(7, lone.GetKey(0).inSlope);
}

TEST(CurveKeysTests, LoopAndLinearSlopesUseTheStoredTimes)
{
    // Key 0's previous neighbour is key 2 at dtPrev = -2: (0 - 2) / -2 = 1, the next secant is 1.
    AnimationCurveTpl<float> loop = Curve({{0, 0}, {1, 1}, {2, 2}, {3, 0}});
    // The last key repeats the first at the end of the loop, so the neighbour before key 0 is the
    // key before the last.
    RecalculateSplineSlopeLoop<float>(loop, 0, 0);
    EXPECT_EQ(1, loop.GetKey(0).inSlope);
    EXPECT_EQ(1, loop.GetKey(0).outSlope);

    // The segment slopes are 2 / 1 = 2 and -2 / 2 = -1. Each key gets the slope of the segment on
    // either side, so the middle key has a corner. The 9s sit on the outer sides, where there is
    // no segment, and must stay.
    AnimationCurveTpl<float> linear = Curve({{0, 0}, {1, 2}, {3, 0}});
    linear.GetKey(0).inSlope = 9;
    linear.GetKey(2).outSlope = 9;
    RecalculateSplineSlopeLinear<float>(linear);
    EXPECT_EQ(9, linear.GetKey(0).inSlope);
    EXPECT_EQ(2, linear.GetKey(0).outSlope);
    EXPECT_EQ(2, linear.GetKey(1).inSlope);
    EXPECT_EQ(-1, linear.GetKey(1).outSlope);
    EXPECT_EQ(-1, linear.GetKey(2).inSlope);
    EXPECT_EQ(9, linear.GetKey(2).outSlope);
}

TEST(CurveKeysTests, AddingUpdatingAndMovingKeys)
{
    AnimationCurveTpl<float> curve = Curve({{0, 0}, {2, 0}});
    // The result is the index of the new key, or -1 when the time is already taken; then the curve
    // keeps its old value 1 and does not take the 5.
    EXPECT_EQ(1, AddKeySmoothTangents(curve, 1, 1));
    EXPECT_EQ(0, curve.GetKey(1).outSlope);
    EXPECT_EQ(1, curve.GetKey(0).outSlope); // the neighbours are smoothed too
    EXPECT_EQ(-1, curve.GetKey(2).inSlope);
    EXPECT_EQ(-1, AddKeySmoothTangents(curve, 1, 5));
    EXPECT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(1, curve.GetKey(1).value);

    // Update in place between the neighbours, else by removal and insertion (-1 onto a key's time).
    EXPECT_EQ(1, UpdateCurveKey(curve, 1, Key(1.5f, 4, 0, 0)));
    EXPECT_EQ(4, curve.GetKey(1).value);
    // Time 3 is past the other keys, so the key moves from index 0 to index 2. Callers must go on
    // with the returned index.
    EXPECT_EQ(2, UpdateCurveKey(curve, 0, Key(3, 6, 0, 0)));
    EXPECT_EQ(-1, UpdateCurveKey(curve, 0, Key(2, 6, 0, 0))); // onto the key at 2: the old key is gone
    EXPECT_EQ(2, curve.GetKeyCount());

    struct Case
    {
        const char* name;
        float to, expected;
    };
    // Unlike an update, a move never loses the key: if the new time is on or too near another key,
    // it stays at its old time 1 but still takes the new value 7.
    for (const Case& c : {Case{"free", 1.5f, 1.5f}, Case{"near another", 2.000005f, 1},
                          Case{"onto the last", 3, 1}, Case{"onto the first", 0, 1}})
    {
        AnimationCurveTpl<float> keys = Curve({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        const int at = MoveCurveKey(keys, 1, Key(c.to, 7, 0, 0));
        EXPECT_EQ(c.expected, keys.GetKey(at).time) << c.name;
        EXPECT_EQ(7, keys.GetKey(at).value) << c.name;
    }
    AnimationCurveTpl<float> one = Curve({{0, 0}});
    // The key's own old time does not block it, though the step is only 0.000001.
    EXPECT_EQ(0, MoveCurveKey(one, 0, Key(0.000001f, 1, 0, 0)));
    EXPECT_EQ(0.000001f, one.GetKey(0).time);
}

TEST(CurveKeysTests, HermiteBasisAndInterpolation)
{
    double a, b, c, d;
    // With t = 0.25 the cube is 0.015625 and the square 0.0625. The outputs weigh the first value,
    // first slope, second slope and second value, in that order; swapping the last two would mix
    // slopes with values.
    HermiteCooficients(0.25, a, b, c, d);
    EXPECT_DOUBLE_EQ(2 * 0.015625 - 3 * 0.0625 + 1, a);
    EXPECT_DOUBLE_EQ(0.015625 - 2 * 0.0625 + 0.25, b);
    EXPECT_DOUBLE_EQ(0.015625 - 0.0625, c); // h11 before h01
    EXPECT_DOUBLE_EQ(-2 * 0.015625 + 3 * 0.0625, d);

    // The cubic of the segment agrees with the curve's own evaluation, and extrapolates unclamped.
    AnimationCurveTpl<float> curve;
    curve.AddKey(Key(1, 2, 0, 3));
    curve.AddKey(Key(3, -1, 0.5f, 0));
    for (float t : {1.0f, 1.3f, 2.0f, 2.9f})
        EXPECT_NEAR(curve.Evaluate(t), InterpolateKeyframe(curve.GetKey(0), curve.GetKey(1), t), 1e-5f) << t;
    // Time 4 is past the last key, where the curve itself would not follow the cubic any more.
    EXPECT_NE(-1, InterpolateKeyframe(curve.GetKey(0), curve.GetKey(1), 4.0f));
    // Both keys are at time 1, so there is no length to divide by and the first key's value is
    // returned.
    EXPECT_EQ(2, InterpolateKeyframe(Key(1, 2, 0, 3), Key(1, 5, 0, 0), 1.5f));

    KeyframeTpl<Vector3f> v0(0, Vector3f(0, 1, 2)), v1(1, Vector3f(2, 1, 0));
    const Vector3f mid = InterpolateKeyframe(v0, v1, 0.5f);
    EXPECT_FLOAT_EQ(1, mid.x);
    EXPECT_FLOAT_EQ(1, mid.z);
}

TEST(CurveKeysTests, InbetweenKeysLieOnTheSegment)
{
    const KeyframeTpl<float> k0 = Key(0, 0, 0, 1), k1 = Key(1, 2, 3, 0);
    AnimationCurveTpl<float> curve;
    curve.AddKey(k0);
    curve.AddKey(k1);
    // At 0.4 the cubic gives 0.144 * 1 + 0.352 * 2 - 0.096 * 3 = 0.56, and its derivative is 1.8.
    const KeyframeTpl<float> mid = CalculateInbetweenKey(k0, k1, 0.4f);
    EXPECT_EQ(0.4f, mid.time);
    EXPECT_NEAR(curve.Evaluate(0.4f), mid.value, 1e-5f);
    const float h = 1e-3f;
    // A central difference over the evaluated curve stands in for the derivative; the tolerance
    // allows for float rounding in the small quotient.
    EXPECT_NEAR((curve.Evaluate(0.4f + h) - curve.Evaluate(0.4f - h)) / (2 * h), mid.outSlope, 2e-3f);
    EXPECT_EQ(mid.inSlope, mid.outSlope);

    struct Case
    {
        const char* name;
        float t, value, slope;
    };
    // Outside the segment the key takes the nearer end's value with a flat outgoing slope,
    // although k0 leaves with slope 1 and k1 is reached with slope 3.
    for (const Case& c : {Case{"past the end", 1.00002f, 2, 0}, Case{"before the start", -0.0001f, 0, 0}})
    {
        const KeyframeTpl<float> key = CalculateInbetweenKey(k0, k1, c.t);
        EXPECT_EQ(c.value, key.value) << c.name;
        EXPECT_EQ(c.slope, key.outSlope) << c.name;
    }
    // Only 0.000005 past the end still counts as inside, so the slope is that of the cubic and not
    // 0.
    EXPECT_NEAR(2, CalculateInbetweenKey(k0, k1, 1.000005f).value, 1e-3f);
    EXPECT_NE(0, CalculateInbetweenKey(k0, k1, 1.000005f).outSlope);

    // A tiny segment gets the steep slope; a stepped one holds k0.
    EXPECT_EQ(5729578.0f, CalculateInbetweenKey(Key(0, 0, 0, 0), Key(1e-7f, 1, 0, 0), 5e-8f).outSlope);
    const KeyframeTpl<float> stepped = CalculateInbetweenKey(Key(0, 4, 0, kInf), k1, 0.5f);
    EXPECT_EQ(4, stepped.value);
    EXPECT_EQ(kInf, stepped.outSlope);

    // A vector steps per component; a quaternion holds whole when any component steps.
    KeyframeTpl<Vector3f> v0(0, Vector3f(1, 1, 1)), v1(1, Vector3f(3, 3, 3));
    v0.outSlope.y = kInf;
    const KeyframeTpl<Vector3f> vk = CalculateInbetweenKey(v0, v1, 0.5f);
    EXPECT_FLOAT_EQ(2, vk.value.x);
    EXPECT_EQ(1, vk.value.y);
    // The incoming slope is made infinite too, so the new key leaves both halves of the split
    // segment stepped.
    EXPECT_EQ(kInf, vk.inSlope.y);
    KeyframeTpl<Quaternionf> q0(0, Quaternionf(0, 0, 0, 1)), q1(1, Quaternionf(1, 0, 0, 0));
    // One infinite slope on z, here on the second key, holds all four components, while only z's
    // slope becomes infinite in the new key.
    q1.inSlope.z = kInf;
    const KeyframeTpl<Quaternionf> qk = CalculateInbetweenKey(q0, q1, 0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), qk.value);
    EXPECT_EQ(kInf, qk.outSlope.z);
    EXPECT_NE(kInf, qk.outSlope.x);
}

TEST(CurveKeysTests, FittedTangentsPassThroughBothTargets)
{
    KeyframeTpl<float> k0 = Key(2, 1, 0, 0), k1 = Key(4, 3, 0, 0);
    // The fractions 0.25 and 0.75 of the segment from 2 to 4 are the times 2.5 and 3.5. The key
    // values stay fixed; the two slopes inside the segment are the two unknowns that the two
    // targets determine.
    FitTangents(k0, k1, 0.25f, 0.75f, 0.5f, 4.0f);
    EXPECT_NEAR(0.5f, InterpolateKeyframe(k0, k1, 2.5f), 1e-5f);
    EXPECT_NEAR(4.0f, InterpolateKeyframe(k0, k1, 3.5f), 1e-5f);

    KeyframeTpl<Vector3f> v0(0, Vector3f(0, 0, 0)), v1(1, Vector3f(1, 1, 1));
    FitTangents(v0, v1, 0.3f, 0.6f, Vector3f(1, 0, -1), Vector3f(0, 2, 0));
    EXPECT_NEAR(-1, InterpolateKeyframe(v0, v1, 0.3f).z, 1e-5f);
    EXPECT_NEAR(2, InterpolateKeyframe(v0, v1, 0.6f).y, 1e-5f);

    // In float 1 + 5e-8 rounds to 1, so the keys share one time. The inner slopes become 0 and the
    // outer ones are left alone.
    KeyframeTpl<float> a = Key(1, 0, 5, 5), b = Key(1 + 5e-8f, 1, 5, 5);
    FitTangents(a, b, 0.25f, 0.75f, 0.0f, 0.0f);
    EXPECT_EQ(0, a.outSlope);
    EXPECT_EQ(0, b.inSlope);
    EXPECT_EQ(5, a.inSlope);
}

TEST(CurveKeysTests, LoopingFrameRepeatsTheFirstKey)
{
    AnimationCurveTpl<float> empty;
    AddLoopingFrame<float>(empty, 1);
    EXPECT_EQ(0, empty.GetKeyCount());

    AnimationCurveTpl<float> curve = Curve({{0, 0}, {1, 1}, {2, 2}});
    AddLoopingFrame<float>(curve, 3);
    ASSERT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(0, curve.GetKey(3).value);
    EXPECT_EQ(1, curve.GetKey(0).outSlope);     // (0 - 2) / -2 and 1, averaged
    EXPECT_EQ(-1.25f, curve.GetKey(3).inSlope); // (0 - 2) / 1 and (1 - 0) / -2, averaged

    // At an existing time no key is added, but both ends are still smoothed around the loop.
    AnimationCurveTpl<float> again = Curve({{0, 0}, {1, 1}, {2, 0}});
    // The last key stands for key 0, so key 0's previous neighbour is key 1: (0 - 1) / (0 - 1) =
    // 1, the same as the next secant.
    AddLoopingFrame<float>(again, 2);
    ASSERT_EQ(3, again.GetKeyCount());
    EXPECT_EQ(1, again.GetKey(0).outSlope);
}
} // namespace
