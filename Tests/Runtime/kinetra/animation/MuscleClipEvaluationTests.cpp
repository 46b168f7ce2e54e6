/*
 * Runs whole evaluation steps on clips built in code and compares the motion, pose and target with
 * values worked out by hand or in closed form. A test adds curves to a MuscleClipFixture, calls
 * Build with optional settings, then Step with times counted in cycles, where 1 is one pass
 * through the clip. Covered are the clip time itself, root motion derived from the body root,
 * baking and loop settings, the loop seam, time scale, mirroring and targets. Build must come
 * before Step, as it creates the objects that Step evaluates.
 */
#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

// Named, so that its using-directives stay out of the files it is compiled with.
namespace muscle_clip_evaluation_tests
{
namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using math::float4;
using math::xform;
using test::ExpectNear;
using test::MuscleClipFixture;

// Time and offset are in cycles and the clip is 2 seconds long. Looping drops the whole cycles
// toward zero: 1.25 becomes 0.25 in cycle 1 at 0.5 s, and -0.25 stays -0.25. Reverse then takes 1
// minus the fraction: 2.25 gives 0.75 at 1.5 s.
TEST(MuscleClipEvaluationTests, ClipTimeKeepsTheFractionsSignAndClampsWithoutTheOffset)
{
    const struct
    {
        float time, offset;
        bool loop, reverse;
        float normalized, cycle, clipTime;
    } cases[] = {
        {1.25f, 0, true, false, 0.25f, 1, 0.5f},     {-0.25f, 0, true, false, -0.25f, 0, -0.5f},
        {1.25f, 0, false, false, 1, 1, 2},          {-0.25f, 0, false, false, 0, 0, 0},
        {0.25f, 0, false, true, 0.75f, 0, 1.5f},    {0.5f, 0.75f, true, false, 0.25f, 1, 0.5f},
        {0.5f, 0.75f, false, false, 0.5f, 1, 1.0f}, {2.25f, 0, true, true, 0.75f, 2, 1.5f},
    };
    for (const auto& c : cases)
    {
        float normalized, cycle;
        // Without looping the offset does not move the time but still counts for the cycle: time
        // 0.5 with offset 0.75 stays at 0.5, or 1 s, while 1.25 puts it in cycle 1.
        const float clipTime = ComputeClipTime(c.time, 0, 2, c.offset, c.loop, c.reverse, normalized, cycle);
        EXPECT_FLOAT_EQ(c.normalized, normalized) << c.time << " offset " << c.offset;
        EXPECT_FLOAT_EQ(c.cycle, cycle) << c.time;
        EXPECT_FLOAT_EQ(c.clipTime, clipTime) << c.time;
    }
}

TEST(MuscleClipEvaluationTests, WithoutMotionCurvesARootTurningAboutUpBecomesTheMotion)
{
    MuscleClipFixture fixture;
    fixture.Line(kRootCurveFirst + 4, 0.8f); // RootQ.y = 0.8 t, w 1
    fixture.Line(kRootCurveFirst + 0, 1.0f); // RootT.x = t
    fixture.Build(1);
    for (float time : {0.3f, 0.7f})
    {
        ClipMuscleInput input;
        input.m_PreviousTime = time - 0.1f;
        input.m_Time = time;
        human::HumanPose pose;
        const MotionOutput out = fixture.Step(input, pose);
        // The root's whole turn and its horizontal path go into the motion, so the body, expressed
        // relative to that motion, is left at identity.
        ExpectNear(math::quatNormalize(float4(0, 0.8f * time, 0, 1)), out.m_MotionX.q, "motion rotation", 1e-4f);
        ExpectNear(float4(time, 0, 0, 0), out.m_MotionX.t, "motion position", 1e-4f);
        ExpectNear(math::quatIdentity(), pose.m_RootX.q, "body rotation in motion space", 1e-4f);
        ExpectNear(float4(0, 0, 0, 0), pose.m_RootX.t, "body position in motion space", 1e-4f);
        // A quaternion (0, y, 0, 1) before normalising turns by 2 atan(y). For time 0.3 that is 2
        // atan(0.24) - 2 atan(0.16), about 0.154 rad.
        const float turned = 2 * std::atan(0.8f * time) - 2 * std::atan(0.8f * (time - 0.1f));
        // The rotation vector's arcsine approximation is off by up to about 1e-3 rad.
        EXPECT_NEAR(turned, out.m_AngularVelocity.y * out.m_DeltaTime, 3e-3f);
    }
}

TEST(MuscleClipEvaluationTests, BakingSettingsPlaceTheMotionOfAClipWithoutMotionCurves)
{
    const float4 turn = math::quatNormalize(float4(0, 0.2f, 0, 1));
    // 90 degrees about up: sine and cosine of 45 degrees in y and w.
    const float4 quarter(0, 0.707106781f, 0, 0.707106781f);
    // The root runs as (1 + t, 2, 3) and is sampled at t = 0.5, so it stands at (1.5, 2, 3).
    // Measuring from the start's (1, 2, 3) turns height 2 into 0, and x and z into 0.5 and 0. Own
    // height plus level gives 2 + 0.5 = 2.5. The orientation settings change the rotation but
    // leave the position alone.
    const struct
    {
        const char* what;
        std::function<void(ClipMuscleConstant&)> settings;
        float4 t, q;
    } cases[] = {
        {"defaults: heights from the start's", [](ClipMuscleConstant&) {}, float4(1.5f, 0, 3, 0), turn},
        {"own height and a level",
         [](ClipMuscleConstant& c) {
             c.m_KeepOriginalPositionY = false;
             c.m_Level = 0.5f;
         },
         float4(1.5f, 2.5f, 3, 0), turn},
        {"horizontal from the start's", [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionXZ = true; },
         float4(0.5f, 0, 0, 0), turn},
        {"turned by 90 degrees", [](ClipMuscleConstant& c) { c.m_OrientationOffsetY = 90; },
         float4(1.5f, 0, 3, 0), math::quatMul(quarter, turn)},
        {"start's turn taken out", [](ClipMuscleConstant& c) { c.m_KeepOriginalOrientation = true; },
         float4(1.5f, 0, 3, 0), math::quatIdentity()},
    };
    for (const auto& c : cases)
    {
        // A new fixture for each case, because added curves accumulate and the settings stay in
        // the constant.
        MuscleClipFixture fixture;
        fixture.Line(kRootCurveFirst + 0, 1.0f, 1.0f);
        fixture.Constant(kRootCurveFirst + 1, 2);
        fixture.Constant(kRootCurveFirst + 2, 3);
        fixture.Constant(kRootCurveFirst + 4, 0.2f);
        // The settings go through Build and not onto the finished constant, so that they are in
        // place when its derived values are computed.
        fixture.Build(1, c.settings);
        const MotionOutput out = fixture.Step(0.4f, 0.5f);
        ExpectNear(c.t, out.m_MotionX.t, std::string(c.what) + " position", 1e-4f);
        ExpectNear(c.q, out.m_MotionX.q, std::string(c.what) + " rotation", 1e-4f);
    }
}

TEST(MuscleClipEvaluationTests, TheThreeLoopBlendSettingsLeaveNoRootMotion)
{
    MuscleClipFixture fixture;
    fixture.Line(kRootCurveFirst + 0, 1.0f);
    // Height 1 + t - t * t: it is 1 at both ends and 1.25 in the middle, so it moves within the
    // cycle without a net rise.
    fixture.Cubic(kRootCurveFirst + 1, 0, -1, 1, 1);
    fixture.Line(kRootCurveFirst + 2, 2.0f);
    fixture.Line(kRootCurveFirst + 4, 0.5f);
    fixture.Build(1, [](ClipMuscleConstant& c) {
        c.m_LoopTime = true;
        c.m_LoopBlendOrientation = c.m_LoopBlendPositionY = c.m_LoopBlendPositionXZ = true;
    });
    // The last time has its previous time at 0.95, so the step across the loop seam is covered
    // too.
    for (float time : {0.1f, 0.45f, 0.9f, 1.05f})
    {
        const MotionOutput out = fixture.Step(time - 0.1f, time);
        // Time did pass, so the zero velocities below come from the settings and not from an empty
        // step.
        EXPECT_NE(0.0f, out.m_DeltaTime);
        ExpectNear(float4(0, 0, 0, 0), out.m_Velocity, "velocity at " + std::to_string(time));
        ExpectNear(float4(0, 0, 0, 0), out.m_AngularVelocity, "angular velocity at " + std::to_string(time));
    }
    // Without them the same clip moves.
    MuscleClipFixture moving;
    moving.Line(kRootCurveFirst + 0, 1.0f);
    moving.Build(1);
    EXPECT_NEAR(1.0f, moving.Step(0.2f, 0.3f).m_Velocity.x, 1e-4f);
}

TEST(MuscleClipEvaluationTests, LoopBlendMakesTheEndMeetTheStart)
{
    for (bool blend : {false, true})
    {
        MuscleClipFixture fixture;
        // Over 2 seconds the muscle goes from 0.1 to 0.5 * 8 + 0.2 * 2 + 0.1 = 4.5 and the finger
        // from 0.3 to -0.9. Both gaps are well above 1 unless the loop blend closes them.
        fixture.Cubic(kMuscleCurveFirst + 0, 0.5f, 0, 0.2f, 0.1f);
        fixture.Line(kLeftFingerCurveFirst + 3, -0.6f, 0.3f);
        fixture.Build(2, [blend](ClipMuscleConstant& c) {
            c.m_LoopTime = true;
            c.m_LoopBlend = blend;
        });
        human::HumanPose start, end;
        ClipMuscleInput input;
        fixture.Step(input, start);
        // Just short of 1: a looping clip wraps a time of 1 back to the start, and the gap would
        // be zero even without the blend.
        input.m_Time = 0.99999f;
        fixture.Step(input, end);
        const float muscleGap = std::fabs(start.m_DoFArray[0] - end.m_DoFArray[0]);
        const float fingerGap = std::fabs(start.m_LeftHandPose.m_DoFArray[3] - end.m_LeftHandPose.m_DoFArray[3]);
        if (blend)
        {
            EXPECT_LT(muscleGap, 1e-3f);
            EXPECT_LT(fingerGap, 1e-3f);
        }
        else
        {
            EXPECT_GT(muscleGap, 1.0f);
            EXPECT_GT(fingerGap, 1.0f);
        }
    }
}

// A motion that repeats every cycle: 1 forward along z and 0.2 rad about up per cycle.
const float kTurn = 0.100334672f; // tan(0.1)
// Half the turn has the tangent y / w, so with w at 1 a y of tan(0.1) at the end of the cycle
// gives the 0.2 rad. The stop time of 1 makes cycles and seconds equal.
void BuildRepeatingMotion(MuscleClipFixture& fixture)
{
    fixture.Line(kMotionCurveFirst + 2, 1.0f);
    fixture.Line(kMotionCurveFirst + 4, kTurn);
    fixture.Build(1, [](ClipMuscleConstant& c) { c.m_LoopTime = true; });
}
// The same motion in closed form, for expected values. At t = 0 it is identity, so the start needs
// no term of its own in the seam formulas.
xform MotionAt(float t)
{
    return xform(float4(0, 0, t, 0), math::quatNormalize(float4(0, kTurn * t, 0, 1)), float4(1, 1, 1, 1));
}

TEST(MuscleClipEvaluationTests, CrossingTheSeamAddsBothSidesOfIt)
{
    MuscleClipFixture fixture;
    BuildRepeatingMotion(fixture);
    const struct
    {
        const char* what;
        float scale;
        xform expected;
    } cases[] = {
        // forward: from 0.95 to the end, then from the start to 0.05, carried on from the end
        {"forward", 1, math::xformInvMul(MotionAt(0.95f), math::xformMul(MotionAt(1), MotionAt(0.05f)))},
        // backwards the normalised time runs 0.05 -> 0.95: from 0.05 back to the start, on from the end
        {"backward", -1, math::xformInvMul(MotionAt(0.05f), math::xformInvMul(MotionAt(1), MotionAt(0.95f)))},
    };
    for (const auto& c : cases)
    {
        // Both cases use the same input times; the negative scale alone reverses them. The z
        // travel is about 0.1 forward and about -0.1 backward.
        const MotionOutput out = fixture.Step(0.95f, 1.05f, c.scale);
        // The delta time stays positive when playing backward; the direction shows in the
        // velocities.
        EXPECT_NEAR(0.1f, out.m_DeltaTime, 1e-5f) << c.what;
        ExpectNear(c.expected.t, out.m_Velocity * out.m_DeltaTime, c.what, 1e-4f);
        EXPECT_NEAR(RotationVector(c.expected.q).y, out.m_AngularVelocity.y * out.m_DeltaTime, 1e-4f) << c.what;
    }
    // Guards the expected values themselves: a tenth of a cycle at 0.2 rad per cycle is 0.02 rad,
    // with opposite signs for the two directions.
    EXPECT_NEAR(0.02f, RotationVector(cases[0].expected.q).y, 1e-3f);
    EXPECT_NEAR(-0.02f, RotationVector(cases[1].expected.q).y, 1e-3f);
}

// A quarter of a 1-second cycle is divided by the size of the scale: 0.25 / 2 = 0.125 at scale -2,
// and 0.25 / 0.5 = 0.5. Scale 0 has to give 0 for the time and the velocities, not a division by
// zero.
TEST(MuscleClipEvaluationTests, DeltaTimeFollowsTheTimeScale)
{
    MuscleClipFixture fixture;
    BuildRepeatingMotion(fixture);
    const struct
    {
        float scale, deltaTime;
    } cases[] = {{1, 0.25f}, {-2, 0.125f}, {0.5f, 0.5f}, {0, 0}};
    for (const auto& c : cases)
    {
        const MotionOutput out = fixture.Step(0.25f, 0.5f, c.scale);
        EXPECT_FLOAT_EQ(c.deltaTime, out.m_DeltaTime) << c.scale;
        if (c.scale == 0)
        {
            ExpectNear(float4(0, 0, 0, 0), out.m_Velocity, "velocity at scale 0");
            ExpectNear(float4(0, 0, 0, 0), out.m_AngularVelocity, "angular velocity at scale 0");
        }
    }
}

TEST(MuscleClipEvaluationTests, MirroredFootTargetReportsTheOtherFootMirrored)
{
    const float4 left(0.1f, 0.05f, 0.2f, 0), right(-0.15f, 0.07f, 0.3f, 0);
    const float4 rightQ = math::quatNormalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    MuscleClipFixture fixture;
    // Each goal takes seven curves, three for position and then four for rotation. The left foot
    // comes first, so + 7 reaches the right foot and + 7 + 3 its rotation.
    for (int k = 0; k < 3; ++k)
    {
        fixture.Constant(kGoalCurveFirst + k, left[k]);
        fixture.Constant(kGoalCurveFirst + 7 + k, right[k]);
    }
    for (int k = 0; k < 4; ++k)
        fixture.Constant(kGoalCurveFirst + 7 + 3 + k, rightQ[k]);
    fixture.Build(1);
    ClipMuscleInput input;
    input.m_PreviousTime = 0.4f;
    input.m_Time = 0.5f;
    // Below 1, so the target is sampled from the curves. They are constant, so the exact time does
    // not affect the values.
    input.m_TargetTime = 0.5f;
    // Index 2 selects the left foot. It stays the same when mirroring is switched on, and the
    // result must then come from the right foot's curves.
    input.m_TargetIndex = 2;
    human::HumanPose pose;
    ExpectNear(left, fixture.Step(input, pose).m_TargetX.t, "left foot as it is", 1e-4f);

    input.m_Mirror = true;
    const MotionOutput out = fixture.Step(input, pose);
    ExpectNear(float4(-right.x, right.y, right.z, 0), out.m_TargetX.t, "right foot mirrored", 1e-4f);
    // Mirroring across x negates the y and z of the quaternion; the product with (0, 1, 0, 0) adds
    // a half turn about the foot's own y axis.
    const float4 mirroredQ =
        math::quatNormalize(math::quatMul(float4(rightQ.x, -rightQ.y, -rightQ.z, rightQ.w), float4(0, 1, 0, 0)));
    ExpectNear(mirroredQ, out.m_TargetX.q, "right foot rotation mirrored", 1e-4f);
    // The pose's feet exchange too.
    ExpectNear(float4(-right.x, right.y, right.z, 0), pose.m_GoalArray[0].m_X.t, "mirrored pose", 1e-4f);
}

TEST(MuscleClipEvaluationTests, ATargetTimeOfOneUsesTheStopTransforms)
{
    MuscleClipFixture fixture;
    fixture.Line(kRootCurveFirst + 0, 1.0f);
    // The delta pose can be altered only after Build, which computes it after running the
    // settings. It holds start minus stop, so a z of -2 puts the stop root at 0 - (-2) = 2, far
    // from the curve's end at x = 1.
    ClipMuscleConstant& c = fixture.Build(1);
    // The stop root comes from the start root and the delta pose, never from the curves: a stop
    // root moved by hand shows which one the target took.
    c.m_DeltaPose.m_RootX.t = float4(0, 0, -2, 0);
    ClipMuscleInput input;
    // Index 1 selects the root. The target time is left at its default, which this test relies on
    // being 1.
    input.m_TargetIndex = 1;
    human::HumanPose pose;
    ExpectNear(float4(0, 0, 2, 0), fixture.Step(input, pose).m_TargetX.t, "stop root", 1e-4f);
    // Any time below 1 goes back to the curves: RootT.x = t gives 0.999.
    input.m_TargetTime = 0.999f;
    ExpectNear(float4(0.999f, 0, 0, 0), fixture.Step(input, pose).m_TargetX.t, "sampled root", 1e-4f);
}
} // namespace
} // namespace muscle_clip_evaluation_tests
