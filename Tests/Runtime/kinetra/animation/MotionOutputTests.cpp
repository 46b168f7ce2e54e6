/*
 * Checks the operations on a MotionOutput record: copy, clear, blend, override layer, and the
 * conversion between a delta transform and velocities. Filled builds records that differ in each
 * field, an operation runs on a copy, and the result is compared with the untouched inputs to show
 * which fields were taken, kept, scaled or reset. The last test goes through MuscleClipFixture to
 * reach average speed and root motion on a real clip constant. The tests share no state; each
 * builds its own records.
 */
#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Named, so that its using-directives stay out of the files it is compiled with.
namespace motion_output_tests
{
namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using math::float4;
using math::xform;
using test::ExpectNear;

// Translation and rotation both depend on k, so two different k never give equal transforms. Scale
// stays at one.
xform Moved(float k)
{
    return xform(float4(k, 2 * k, 3 * k, 0), math::quatNormalize(float4(0.1f * k, 0.2f, 0.3f, 1)),
                 float4(1, 1, 1, 1));
}

// Every field distinct, so that a copied field shows whose it is.
MotionOutput Filled(float k)
{
    MotionOutput o;
    o.m_DeltaTime = k;
    o.m_Velocity = float4(k, k + 1, k + 2, 0);
    o.m_AngularVelocity = float4(0, k, 0, 0);
    // The loop bound of 8 must match this list. Field i gets Moved(k + i): Filled(1) runs from
    // Moved(1) in m_PrevMotionX to Moved(8) in m_TargetX, while Filled(5) starts at Moved(5), so
    // the same field always differs between the two records.
    xform* all[] = {&o.m_PrevMotionX, &o.m_MotionX,       &o.m_MotionStartX,   &o.m_MotionStopX,
                    &o.m_PrevRootX,   &o.m_PrevLeftFootX, &o.m_PrevRightFootX, &o.m_TargetX};
    for (int i = 0; i < 8; ++i)
        *all[i] = Moved(k + (float)i);
    // With k = 1 this is 0.1, the number the blend test averages with 0.3.
    o.m_GravityWeight = k / 10;
    o.m_PrevPivot = float4(k, 0, 1, 0);
    o.m_Pivot = float4(k, 1, 0, 0);
    o.m_PivotWeight = k / 20;
    return o;
}

// Compares translation and rotation with ExpectNear's tolerance; scale is not compared.
void ExpectSame(const xform& a, const xform& b, const char* what)
{
    ExpectNear(a.t, b.t, std::string(what) + " t");
    ExpectNear(a.q, b.q, std::string(what) + " q");
}

// Field by field: the record has padding after its lone floats, which a copy need not carry.
bool SameBits(const MotionOutput& a, const MotionOutput& b)
{
    // sizeof on a reference gives the size of the object referred to, so the one lambda serves
    // floats, vectors and transforms. Comparing bits is stricter than ==: 0 and -0 count as
    // different.
    const auto same = [](const auto& x, const auto& y) { return memcmp(&x, &y, sizeof(x)) == 0; };
    return same(a.m_DeltaTime, b.m_DeltaTime) && same(a.m_Velocity, b.m_Velocity) &&
           same(a.m_AngularVelocity, b.m_AngularVelocity) && same(a.m_PrevMotionX, b.m_PrevMotionX) &&
           same(a.m_MotionX, b.m_MotionX) && same(a.m_MotionStartX, b.m_MotionStartX) &&
           same(a.m_MotionStopX, b.m_MotionStopX) && same(a.m_PrevRootX, b.m_PrevRootX) &&
           same(a.m_PrevLeftFootX, b.m_PrevLeftFootX) && same(a.m_PrevRightFootX, b.m_PrevRightFootX) &&
           same(a.m_TargetX, b.m_TargetX) && same(a.m_GravityWeight, b.m_GravityWeight) &&
           same(a.m_PrevPivot, b.m_PrevPivot) && same(a.m_Pivot, b.m_Pivot) && same(a.m_PivotWeight, b.m_PivotWeight);
}

TEST(MotionOutputTests, CopyWithoutMotionOrRootTakesOnlyTheMaskedFeetAndThePivot)
{
    const MotionOutput src = Filled(5);
    MotionOutput dst = Filled(1);
    // Kept for the whole test as the reference for fields that no later call may touch.
    const MotionOutput before = dst;
    human::HumanPoseMask mask;
    mask.set(54); // right foot only
    // The first flag switches the motion part, which is off here. Bit 0, the root's, is clear in
    // the mask, so root and target must stay as well, although the second flag is on.
    MotionOutputCopy(&dst, &src, false, true, mask);
    ExpectSame(src.m_PrevRightFootX, dst.m_PrevRightFootX, "right foot");
    ExpectSame(before.m_PrevLeftFootX, dst.m_PrevLeftFootX, "left foot");
    ExpectSame(before.m_PrevRootX, dst.m_PrevRootX, "root");
    ExpectSame(before.m_TargetX, dst.m_TargetX, "target");
    ExpectSame(before.m_MotionX, dst.m_MotionX, "motion");
    ExpectNear(before.m_Velocity, dst.m_Velocity, "velocity");
    EXPECT_EQ(before.m_GravityWeight, dst.m_GravityWeight);
    // Neither the motion flag nor a mask bit asks for the pivots, yet they are copied.
    ExpectNear(src.m_Pivot, dst.m_Pivot, "pivot");
    ExpectNear(src.m_PrevPivot, dst.m_PrevPivot, "previous pivot");
    EXPECT_EQ(src.m_PivotWeight, dst.m_PivotWeight);

    // Motion on copies the motion part whole, but never the delta time or the previous motion.
    MotionOutputCopy(&dst, &src, true, false, human::HumanPoseMask());
    ExpectSame(src.m_MotionStopX, dst.m_MotionStopX, "motion stop");
    ExpectNear(src.m_Velocity, dst.m_Velocity, "velocity with motion");
    EXPECT_EQ(before.m_DeltaTime, dst.m_DeltaTime);
    ExpectSame(before.m_PrevMotionX, dst.m_PrevMotionX, "previous motion");

    // Clear leaves the previous motion too.
    MotionOutputClear(&dst);
    // The value is still Filled(1)'s, as neither the two copies nor the clear wrote it.
    ExpectSame(before.m_PrevMotionX, dst.m_PrevMotionX, "previous motion after clear");
    ExpectSame(xform(), dst.m_TargetX, "cleared target");
    EXPECT_EQ(0.0f, dst.m_DeltaTime);
}

TEST(MotionOutputTests, BlendSumsWeightsAndPullsRotationsTowardIdentity)
{
    const human::HumanPoseMask full = human::FullBodyMask();
    MotionOutput a = Filled(1), b = Filled(1);
    // q and -q turn alike, but summing them with equal weights gives zero. The blend has to bring
    // both to one side first, or the rotation would vanish from the result.
    b.m_MotionX.q = -a.m_MotionX.q; // the same rotation on the other side
    b.m_GravityWeight = 0.3f;
    b.m_PivotWeight = 1;
    a.m_PivotWeight = 0;
    MotionOutput* sources[] = {&a, &b};
    {
        // The weights sum to 0.5 on purpose, to separate plain weighted sums from averages. Both
        // sources hold the translation (2, 4, 6), so the sum is (1, 2, 3); the missing half of the
        // rotation is filled with identity.
        float weights[] = {0.25f, 0.25f};
        MotionOutput out = Filled(9);
        MotionOutputBlend(&out, sources, weights, 2, true, true, full);
        ExpectNear(0.5f * a.m_MotionX.t, out.m_MotionX.t, "half the translation");
        ExpectNear(math::quatNormalize(0.5f * a.m_MotionX.q + float4(0, 0, 0, 0.5f)), out.m_MotionX.q,
                   "half-way toward identity");
        ExpectNear(0.5f * a.m_Velocity, out.m_Velocity, "half the velocity");
        // The weighted sum is 0.25 * 0.1 + 0.25 * 0.3 = 0.1, and dividing by the total weight 0.5
        // gives 0.2. The pivot weight works the same way: 0.25 / 0.5 = 0.5.
        EXPECT_NEAR((0.1f + 0.3f) / 2, out.m_GravityWeight, 1e-6f); // averaged
        EXPECT_NEAR(0.5f, out.m_PivotWeight, 1e-6f);
        ExpectNear(0.5f * a.m_Pivot, out.m_Pivot, "half the pivot");
        // The output started as Filled(9), so 9 means that the blend does not write the delta
        // time.
        EXPECT_EQ(9.0f, out.m_DeltaTime);
    }
    {
        // With a total of zero, the averaged weights must come out as 0 and not as 0 / 0, and the
        // rotations as identity and not as a zero quaternion. Starting from Filled(9) makes any
        // value left over visible.
        float weights[] = {0, 0};
        MotionOutput out = Filled(9);
        MotionOutputBlend(&out, sources, weights, 2, true, true, full);
        for (const xform* x : {&out.m_MotionX, &out.m_MotionStartX, &out.m_MotionStopX, &out.m_PrevRootX,
                               &out.m_PrevLeftFootX, &out.m_PrevRightFootX, &out.m_TargetX})
        {
            ExpectNear(math::quatIdentity(), x->q, "identity rotation");
            ExpectNear(float4(0, 0, 0, 0), x->t, "zero translation");
        }
        ExpectNear(float4(0, 0, 0, 0), out.m_Velocity, "zero velocity");
        EXPECT_EQ(0.0f, out.m_GravityWeight);
        EXPECT_EQ(0.0f, out.m_PivotWeight);
    }
}

TEST(MotionOutputTests, OverrideAtOneCopiesAndBelowOneLerpsButWeighsThePivots)
{
    const human::HumanPoseMask full = human::FullBodyMask();
    const MotionOutput layer = Filled(5);
    const MotionOutput base = Filled(1);

    // Both start from the same base, so fields that neither call writes compare equal too.
    MotionOutput overridden = base, copied = base;
    MotionAddOverrideLayer(&overridden, &layer, 1, true, true, full);
    MotionOutputCopy(&copied, &layer, true, true, full);
    // Bit equality rules out a lerp at weight 1, whose rounding could change the last digits.
    EXPECT_TRUE(SameBits(overridden, copied));

    MotionOutput kept = base;
    MotionAddOverrideLayer(&kept, &layer, 0, true, true, full);
    ExpectSame(base.m_MotionX, kept.m_MotionX, "motion at 0");
    ExpectNear(base.m_Velocity, kept.m_Velocity, "velocity at 0");
    // The pivots are the layer's times the weight, with nothing of the base: at 0 the base's (1,
    // 1, 0) is replaced by zero, where a lerp would have kept it.
    ExpectNear(float4(0, 0, 0, 0), kept.m_Pivot, "pivot at 0");
    ExpectNear(float4(0, 0, 0, 0), kept.m_PrevPivot, "previous pivot at 0");

    MotionOutput half = base;
    MotionAddOverrideLayer(&half, &layer, 0.5f, true, true, full);
    ExpectNear(0.5f * (base.m_MotionX.t + layer.m_MotionX.t), half.m_MotionX.t, "half-way translation");
    // The layer's pivot (5, 1, 0) gives (2.5, 0.5, 0); a lerp with the base would give (3, 1, 0).
    // The pivot weight does lerp: (0.05 + 0.25) / 2 = 0.15.
    ExpectNear(0.5f * layer.m_Pivot, half.m_Pivot, "half the layer's pivot");
    EXPECT_NEAR(0.5f * (base.m_PivotWeight + layer.m_PivotWeight), half.m_PivotWeight, 1e-6f);
}

TEST(MotionOutputTests, DeltaTransformRoundTripsThroughTheVelocities)
{
    // A mixed delta, a turn of about 157 degrees, which tests the rotation vector far from small
    // angles, and a pure translation.
    const xform deltas[] = {
        xform(float4(0.3f, -0.1f, 0.7f, 0), math::quatNormalize(float4(0.1f, 0.4f, -0.2f, 1)), float4(1, 1, 1, 1)),
        xform(float4(0, 0, 1, 0), math::quatNormalize(float4(0, 1, 0, 0.2f)), float4(1, 1, 1, 1)),
        xform(float4(-2, 0, 0, 0), math::quatIdentity(), float4(1, 1, 1, 1))};
    for (float dt : {0.5f, 0.016f})
        for (const xform& d : deltas)
        {
            MotionOutput o;
            MotionOutputClear(&o);
            // Set after the clear, which zeroes it, and before the delta is stored, since the
            // velocities are the delta divided by this time.
            o.m_DeltaTime = dt;
            MotionOutputSetDeltaTransform(&o, d);
            EXPECT_EQ(dt, o.m_DeltaTime);
            const xform back = MotionOutputGetDeltaTransform(&o);
            ExpectNear(d.t, back.t, "translation", 1e-3f);
            // The way back may return the negated quaternion, which is the same rotation, so the
            // signs are aligned before comparing.
            ExpectNear(math::quatAlign(d.q, back.q), d.q, "rotation", 1e-3f);
        }
    // A cleared record has delta time 0. Storing a delta must then give zero velocity, not a
    // division by zero, and reading it back gives identity.
    MotionOutput still;
    MotionOutputClear(&still);
    MotionOutputSetDeltaTransform(&still, deltas[0]);
    ExpectNear(float4(0, 0, 0, 0), still.m_Velocity, "no velocity without time");
    ExpectNear(math::quatIdentity(), MotionOutputGetDeltaRotation(&still), "identity without time");
}

TEST(MotionOutputTests, AverageSpeedAndGenericRootMotion)
{
    test::MuscleClipFixture fixture;
    // The curve is MotionT.z = t. Over the 2 seconds of the clip it covers 2 units, hence a speed
    // of 1 along z.
    fixture.Line(kMotionCurveFirst + 2, 1.0f);
    ClipMuscleConstant& c = fixture.Build(2);
    ExpectNear(float4(0, 0, 1, 0), c.m_AverageSpeed, "average speed");
    // No samples, or fewer: nothing is divided by them.
    for (int count : {0, -3})
    {
        // Build left the speed at (0, 0, 1), so the zero after the first call shows that the field
        // is reset and not just skipped.
        InitClipMuscleAverageSpeed(c, count);
        ExpectNear(float4(0, 0, 0, 0), c.m_AverageSpeed, "no samples");
        EXPECT_EQ(0.0f, c.m_AverageAngularSpeed);
    }

    // A clip with neither motion nor root curves moves nothing and leaves the delta time.
    test::MuscleClipFixture still;
    still.Line(kMuscleCurveFirst, 1.0f);
    const ClipMuscleConstant& s = still.Build(1);
    // Filled with non-zero values, so that the zero velocities and the identity motion must have
    // been written, while the delta time of 3 must have been left, although the input spans 0.4 of
    // a cycle.
    MotionOutput out = Filled(3);
    ClipMuscleInput input;
    input.m_PreviousTime = 0.2f;
    input.m_Time = 0.6f;
    EvaluateClipRootMotionDeltaX(s, input, out, still.Memory());
    EXPECT_EQ(3.0f, out.m_DeltaTime);
    ExpectNear(float4(0, 0, 0, 0), out.m_Velocity, "no velocity");
    ExpectNear(float4(0, 0, 0, 0), out.m_AngularVelocity, "no angular velocity");
    ExpectSame(xform(), out.m_MotionX, "identity motion");
}
} // namespace
} // namespace motion_output_tests
