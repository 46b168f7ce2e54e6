/*
 * Checks the curve helpers that keep quaternion keys on one sign, convert between quaternion and
 * Euler curves, and split vector or quaternion curves into float curves. The tests build small
 * curves by hand, pass them to a helper, and compare the resulting keys, slopes and infinity
 * modes. Sign matters because q and -q are the same rotation, yet interpolating between them
 * component by component does not hold that rotation. The tests share no state beyond the builders
 * at the top, so they can run in any order.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const float kDegToRad = 0.017453294f;

// The angle is converted because EulerToQuaternion takes radians, while the Euler curves in the
// tests below hold degrees.
Quaternionf AxisAngleX(float degrees)
{
    return EulerToQuaternion(Vector3f(degrees * kDegToRad, 0, 0));
}

// Key i is placed at time i, so neighbouring keys are one unit apart.
AnimationCurveTpl<Quaternionf> Rotations(const std::vector<Quaternionf>& values)
{
    AnimationCurveTpl<Quaternionf> curve;
    for (size_t i = 0; i < values.size(); ++i)
        curve.AddKey(KeyframeTpl<Quaternionf>((float)i, values[i]));
    return curve;
}

// p points into this object's own c, so a copy would still point at the curves of the object it
// was copied from. Use it in place.
struct Components
{
    AnimationCurveTpl<float> c[4];
    AnimationCurveTpl<float>* p[4] = {&c[0], &c[1], &c[2], &c[3]};
};

TEST(RotationCurveTests, TheContinuityChainStartsFromTheLastKey)
{
    const Quaternionf q(0.5f, 0.5f, 0.5f, 0.5f);
    struct Case
    {
        const char* name;
        std::vector<Quaternionf> keys, expected;
    };
    // Key 0 is compared with the last key, and each later key with the one before it. In {q, -q}
    // the last key is -q, so key 0 flips and key 1 already agrees. In {q, -q, q} only key 1 flips.
    const Case cases[] = {{"q, -q", {q, -q}, {-q, -q}}, {"q, -q, q", {q, -q, q}, {q, q, q}}};
    for (const Case& c : cases)
    {
        AnimationCurveTpl<Quaternionf> plain = Rotations(c.keys);
        EnsureQuaternionContinuityAndRecalculateSlope(plain);
        AnimationCurveTpl<Quaternionf> preserve = Rotations(c.keys);
        // A known slope on each key shows that a flipped key has its slope negated too, and that
        // the others keep theirs.
        for (int i = 0; i < preserve.GetKeyCount(); ++i)
            preserve.GetKey(i).outSlope = Quaternionf(1, 0, 0, 0);
        EnsureQuaternionContinuityPreserveSlope(preserve);
        Components parts;
        ExpandQuaternionCurve(Rotations(c.keys), parts.p);
        EnsureQuaternionContinuity(parts.p);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(c.expected[i], plain.GetKey((int)i).value) << c.name << i;
            EXPECT_EQ(c.expected[i], preserve.GetKey((int)i).value) << c.name << i;
            EXPECT_EQ(c.expected[i].x, parts.c[0].GetKey((int)i).value) << c.name << i;
            const bool flipped = c.expected[i] != c.keys[i];
            EXPECT_EQ(flipped ? -1.0f : 1.0f, preserve.GetKey((int)i).outSlope.x) << c.name << i;
        }
    }

    // Four curves of unequal length or one missing: unchanged.
    Components uneven;
    ExpandQuaternionCurve(Rotations({q, -q}), uneven.p);
    // This leaves one key against two in the other curves. A repair would have turned the first
    // value into -0.5, as in the first case above.
    uneven.c[3].RemoveKeys(uneven.c[3].begin(), uneven.c[3].begin() + 1);
    EnsureQuaternionContinuity(uneven.p);
    EXPECT_EQ(0.5f, uneven.c[0].GetKey(0).value);
    uneven.p[2] = nullptr;
    EnsureQuaternionContinuity(uneven.p);
}

TEST(RotationCurveTests, LoopFrameRepair)
{
    const Quaternionf a = AxisAngleX(10), b = AxisAngleX(20);
    // The last key is the first rotation with its sign reversed, so it has to come back as a.
    AnimationCurveTpl<Quaternionf> curve = Rotations({a, b, -a});
    EnsureQuaternionContinuityLoopFrame(curve);
    EXPECT_EQ(a, curve.GetKey(2).value);
    EXPECT_NE(0, curve.GetKey(2).inSlope.x); // loop slope from keys 1 and 1 around the seam
    // A lone key is both first and last, so it keeps its sign.
    AnimationCurveTpl<Quaternionf> one = Rotations({-a});
    EnsureLoopFrameContinuity<Quaternionf>(one);
    EXPECT_EQ(-a, one.GetKey(0).value);
}

TEST(RotationCurveTests, QuaternionToEulerWrapsTheTangentAngles)
{
    // Key at 359 degrees whose out point lies at 1 degree: the out-slope is +2 * 3 / dtOut.
    AnimationCurveTpl<Quaternionf> q;
    KeyframeTpl<Quaternionf> k0(0, AxisAngleX(-1)), k1(2, AxisAngleX(1));
    const float dtOut = 2;
    // A tangent's control point lies at value + slope * dt / 3. With dt = 2 the factor 3 / 2 puts
    // it exactly on AxisAngleX(1). From 359 to 1 degree must count as +2, giving a slope of 3, and
    // not as -358.
    k0.outSlope = (AxisAngleX(1) - AxisAngleX(-1)) * (3.0f / dtOut);
    q.AddKey(k0);
    q.AddKey(k1);
    q.SetPreInfinity(2);
    AnimationCurveTpl<float> x, y, z;
    AnimationCurveTpl<float>* euler[3] = {&x, &y, &z};
    QuaternionCurveToEulerCurve(q, euler);
    ASSERT_EQ(2, x.GetKeyCount());
    EXPECT_NEAR(359, x.GetKey(0).value, 1e-3f);
    EXPECT_NEAR(1, x.GetKey(1).value, 1e-3f); // no whole turns added between keys
    EXPECT_NEAR(2 * 3 / dtOut, x.GetKey(0).outSlope, 0.05f);
    EXPECT_EQ(2, x.GetPreInfinity());
    EXPECT_EQ(8, z.GetPostInfinity());

    // One key converts with flat slopes; a near-zero quaternion as identity; empty stays empty.
    AnimationCurveTpl<Quaternionf> single = Rotations({Quaternionf(0, 0, 1e-6f, 0)});
    // Non-zero slopes go in, so the zeros expected below must come from the conversion. The output
    // curves still hold the previous result, so the key counts also show that old keys are
    // dropped.
    single.GetKey(0).outSlope = Quaternionf(1, 1, 1, 1);
    QuaternionCurveToEulerCurve(single, euler);
    ASSERT_EQ(1, y.GetKeyCount());
    EXPECT_EQ(0, y.GetKey(0).value);
    EXPECT_EQ(0, y.GetKey(0).outSlope);
    EXPECT_EQ(0, y.GetKey(0).inSlope);
    QuaternionCurveToEulerCurve(AnimationCurveTpl<Quaternionf>(), euler);
    EXPECT_EQ(0, x.GetKeyCount());
}

TEST(RotationCurveTests, EulerCurvesBecomeAQuaternionCurve)
{
    AnimationCurveTpl<float> x, y, z;
    x.AddKey(KeyframeTpl<float>(0, 0));
    x.AddKey(KeyframeTpl<float>(1, 90));
    y.AddKey(KeyframeTpl<float>(0.5f, 30));
    z.AddKey(KeyframeTpl<float>(1, 0));
    x.SetPostInfinity(2);
    AnimationCurveTpl<float>* euler[3] = {&x, &y, &z};
    AnimationCurveTpl<Quaternionf> q;
    EulerToQuaternionCurve(euler, q);
    // The keys fall on the union of the three curves' times, 0, 0.5 and 1. Time 1 occurs in both x
    // and z but gives one key.
    ASSERT_EQ(3, q.GetKeyCount());
    EXPECT_EQ(0.5f, q.GetKey(1).time);
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        const Quaternionf expected = EvaluateQuaternionFromEulerCurves(euler, t);
        const Quaternionf got = q.GetKey(t == 0 ? 0 : t == 0.5f ? 1 : 2).value;
        // The absolute value accepts either sign, since both stand for the same rotation.
        EXPECT_NEAR(1, std::fabs(Dot(expected, got)), 1e-5f) << t;
    }
    // Tangents from samples a thousandth in: the curve follows the angle curves in between.
    EXPECT_NEAR(1, std::fabs(Dot(Normalize(q.Evaluate(0.25f)), EvaluateQuaternionFromEulerCurves(euler, 0.25f))), 1e-3f);
    EXPECT_EQ(2, q.GetPostInfinity());

    AnimationCurveTpl<float> one;
    one.AddKey(KeyframeTpl<float>(0.25f, 45));
    // One curve serves all three axes, so the single shared time gives a single key, which has no
    // neighbour to take a slope from.
    AnimationCurveTpl<float>* single[3] = {&one, &one, &one};
    AnimationCurveTpl<Quaternionf> lone;
    EulerToQuaternionCurve(single, lone);
    ASSERT_EQ(1, lone.GetKeyCount());
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), lone.GetKey(0).outSlope);
}

TEST(RotationCurveTests, VectorCurvesExpandToComponents)
{
    AnimationCurveTpl<Vector3f> v;
    // The nine numbers all differ, so a mixed-up component, or a slope taken for a value, would
    // show.
    KeyframeTpl<Vector3f> k(1, Vector3f(1, 2, 3));
    k.inSlope = Vector3f(4, 5, 6);
    k.outSlope = Vector3f(7, 8, 9);
    v.AddKey(k);
    v.SetPostInfinity(4);
    Components parts;
    ExpandVector3Curve(v, parts.p);
    EXPECT_EQ(2, parts.c[1].GetKey(0).value);
    EXPECT_EQ(5, parts.c[1].GetKey(0).inSlope);
    EXPECT_EQ(9, parts.c[2].GetKey(0).outSlope);
    EXPECT_EQ(4, parts.c[0].GetPostInfinity());
}
} // namespace
