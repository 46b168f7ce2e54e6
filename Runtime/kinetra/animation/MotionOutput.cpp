/*
 * Stores, mixes and converts the motion a clip step yields: velocities, root and foot transforms,
 * pivots and gravity weight. Copying, blending and override layering choose their fields through
 * the same helpers, so the motion and human flags and the pose mask mean the same in each of them.
 * None of those three writes the destination's delta time, which the delta getters and setters use
 * to convert between per-second velocities and per-step offsets. The last two functions sample a
 * clip's motion curves, or its root curves where it has none, for one step's motion and for the
 * clip's average speed.
 */
#include "Runtime/kinetra/animation/MotionOutput.h"

#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/math/Approx.h"

#include <algorithm>
#include <cmath>

namespace kinetra
{
namespace animation
{
using math::float4;
using math::xform;

namespace
{
// Selected together by the motion flag alone; the pose mask has no say in them. These three plus
// the four human ones make the seven that the callers' arrays hold, so a new entry needs those
// arrays enlarged.
const xform MotionOutput::*const kMotionTransforms[] = {&MotionOutput::m_MotionX, &MotionOutput::m_MotionStartX,
                                                       &MotionOutput::m_MotionStopX};

// Velocities and gravity weight are shared by both parts: the motion flag selects them outright,
// the human part only with mask bit 0, the bit that also selects the root and target transforms.
bool VelocityGroup(bool motion, bool human, const human::HumanPoseMask& mask)
{
    return motion || (human && mask.test(0));
}

// The human transforms the mask selects, at most four.
int HumanTransforms(const human::HumanPoseMask& mask, xform MotionOutput::** fields)
{
    int count = 0;
    if (mask.test(0))
    {
        fields[count++] = &MotionOutput::m_PrevRootX;
        fields[count++] = &MotionOutput::m_TargetX;
    }
    if (human::MaskHasLeftFootGoal(mask))
        fields[count++] = &MotionOutput::m_PrevLeftFootX;
    if (human::MaskHasRightFootGoal(mask))
        fields[count++] = &MotionOutput::m_PrevRightFootX;
    return count;
}

// Every transform the parts and the mask select, at most seven.
int SelectedTransforms(bool motion, bool human, const human::HumanPoseMask& mask, xform MotionOutput::** fields)
{
    int count = 0;
    if (motion)
        for (const xform MotionOutput::*field : kMotionTransforms)
            fields[count++] = const_cast<xform MotionOutput::*>(field);
    if (human)
        count += HumanTransforms(mask, fields + count);
    return count;
}

float Lerp(float a, float b, float w)
{
    return a + (b - a) * w;
}
float4 Lerp(const float4& a, const float4& b, float w)
{
    return a + (b - a) * w;
}
} // namespace

// Delta time becomes 0 too, so a delta set before a new delta time is stored ends up as zero
// velocity.
void MotionOutputClear(MotionOutput* o)
{
    o->m_DeltaTime = 0;
    o->m_Velocity = float4(0, 0, 0, 0);
    o->m_AngularVelocity = float4(0, 0, 0, 0);
    o->m_MotionX = o->m_MotionStartX = o->m_MotionStopX = xform();
    o->m_PrevRootX = o->m_PrevLeftFootX = o->m_PrevRightFootX = o->m_TargetX = xform();
    o->m_GravityWeight = 0;
    o->m_PrevPivot = o->m_Pivot = float4(0, 0, 0, 0);
    o->m_PivotWeight = 0;
}

void MotionOutputCopy(MotionOutput* dst, const MotionOutput* src, bool motion, bool human,
                      const human::HumanPoseMask& mask)
{
    if (!motion && !human)
        return;
    if (VelocityGroup(motion, human, mask))
    {
        dst->m_Velocity = src->m_Velocity;
        dst->m_AngularVelocity = src->m_AngularVelocity;
        dst->m_GravityWeight = src->m_GravityWeight;
    }
    xform MotionOutput::*fields[7];
    const int count = SelectedTransforms(motion, human, mask, fields);
    for (int i = 0; i < count; ++i)
        dst->*fields[i] = src->*fields[i];
    // Pivots follow the human flag alone, whatever the mask holds.
    if (human)
    {
        dst->m_PrevPivot = src->m_PrevPivot;
        dst->m_Pivot = src->m_Pivot;
        dst->m_PivotWeight = src->m_PivotWeight;
    }
}

// Weighted sum of the sources, with weights that need not add up to 1. Velocities, translations
// and pivots stay plain sums and so shrink with a small total, while gravity and pivot weights are
// divided by it. Two sources weighted 0.25 with gravity weights 1 and 0 give 0.25 / 0.5 = 0.5, but
// their velocities count for half.
void MotionOutputBlend(MotionOutput* dst, MotionOutput** sources, float* weights, UInt32 count, bool motion,
                       bool human, const human::HumanPoseMask& mask)
{
    const float4 zero(0, 0, 0, 0);
    dst->m_Velocity = dst->m_AngularVelocity = zero;
    dst->m_GravityWeight = 0;
    dst->m_PrevPivot = dst->m_Pivot = zero;
    dst->m_PivotWeight = 0;
    xform MotionOutput::*all[7];
    SelectedTransforms(true, true, human::FullBodyMask(), all);
    // Translation and rotation start at zero because they accumulate. Scale is never accumulated,
    // so it stays 1 whatever the sources hold. The loop reads all seven entries, which relies on
    // the full mask selecting the root and both feet.
    for (xform MotionOutput::*field : all)
        dst->*field = xform(zero, zero, float4(1, 1, 1, 1));

    const bool velocities = VelocityGroup(motion, human, mask);
    xform MotionOutput::*fields[7];
    const int selected = SelectedTransforms(motion, human, mask, fields);
    float sum = 0;
    for (UInt32 i = 0; i < count; ++i)
    {
        const MotionOutput& s = *sources[i];
        const float w = weights[i];
        sum += w;
        if (velocities)
        {
            dst->m_Velocity = dst->m_Velocity + w * s.m_Velocity;
            dst->m_AngularVelocity = dst->m_AngularVelocity + w * s.m_AngularVelocity;
            dst->m_GravityWeight += w * s.m_GravityWeight;
        }
        for (int f = 0; f < selected; ++f)
        {
            xform& x = dst->*fields[f];
            x.t = x.t + w * (s.*fields[f]).t;
            // q and -q are the same rotation, so each source is aligned with the running sum
            // first; otherwise opposite signs would cancel out.
            x.q = x.q + w * math::quatAlign(x.q, (s.*fields[f]).q);
        }
        if (human)
        {
            dst->m_PrevPivot = dst->m_PrevPivot + w * s.m_PrevPivot;
            dst->m_Pivot = dst->m_Pivot + w * s.m_Pivot;
            dst->m_PivotWeight += w * s.m_PivotWeight;
        }
    }
    if (!motion && !human)
        return;
    if (sum > 0 && velocities)
        dst->m_GravityWeight /= sum;
    // The weight missing from 1 goes to the identity rotation, by way of w. With a total of 0.25,
    // r is 0.75; with no sources the sum is (0, 0, 0, 0) and r = 1 makes it the identity, where
    // normalizing would otherwise meet a zero length.
    const float r = std::min(std::max(1.0f - sum, 0.0f), 1.0f);
    for (int f = 0; f < selected; ++f)
    {
        xform& x = dst->*fields[f];
        x.q.w += r;
        x.q = math::quatNormalize(x.q);
    }
    if (human && sum > 0)
        dst->m_PivotWeight /= sum;
}

void MotionAddOverrideLayer(MotionOutput* dst, const MotionOutput* layer, float w, bool motion, bool human,
                            const human::HumanPoseMask& mask)
{
    // Weights above 1 count as 1, so the interpolation below never overshoots the layer.
    if (w >= 1)
    {
        MotionOutputCopy(dst, layer, motion, human, mask);
        return;
    }
    if (VelocityGroup(motion, human, mask))
    {
        dst->m_Velocity = Lerp(dst->m_Velocity, layer->m_Velocity, w);
        dst->m_AngularVelocity = Lerp(dst->m_AngularVelocity, layer->m_AngularVelocity, w);
        dst->m_GravityWeight = Lerp(dst->m_GravityWeight, layer->m_GravityWeight, w);
    }
    xform MotionOutput::*fields[7];
    const int count = SelectedTransforms(motion, human, mask, fields);
    for (int f = 0; f < count; ++f)
    {
        xform& x = dst->*fields[f];
        const xform& l = layer->*fields[f];
        x.t = Lerp(x.t, l.t, w);
        x.q = math::quatLerp(x.q, l.q, w);
        x.s = Lerp(x.s, l.s, w);
    }
    if (human)
    {
        // The destination's pivots are not kept: both become the layer's, weighted.
        dst->m_PrevPivot = w * layer->m_PrevPivot;
        dst->m_Pivot = w * layer->m_Pivot;
        dst->m_PivotWeight = Lerp(dst->m_PivotWeight, layer->m_PivotWeight, w);
    }
}

float4 MotionOutputGetDeltaPosition(const MotionOutput* o)
{
    return o->m_DeltaTime * o->m_Velocity;
}

// Angular velocity is a rotation vector, axis times radians per second. At (0, pi, 0) and a delta
// time of 0.5, theta is pi/2 and the result is about (0, 0.707, 0, 0.707).
float4 MotionOutputGetDeltaRotation(const MotionOutput* o)
{
    const float4 a = o->m_DeltaTime * o->m_AngularVelocity;
    const float theta = math::length3(a);
    // Without a turn there is no axis, and the division by theta below would fail.
    if (theta == 0)
        return math::quatIdentity();
    const float s = math::Sin(theta * 0.5f) / theta;
    return float4(a.x * s, a.y * s, a.z * s, math::Cos(theta * 0.5f));
}

xform MotionOutputGetDeltaTransform(const MotionOutput* o)
{
    return xform(MotionOutputGetDeltaPosition(o), MotionOutputGetDeltaRotation(o), float4(1, 1, 1, 1));
}

// Delta time must be stored first, since the velocity is derived from it: 0.1 along x over 0.02 s
// gives 5. A zero delta time gives zero velocity instead of a division by zero.
void MotionOutputSetDeltaPosition(MotionOutput* o, const float4& position)
{
    o->m_Velocity = o->m_DeltaTime != 0 ? position * (1.0f / o->m_DeltaTime) : float4(0, 0, 0, 0);
}

void MotionOutputSetDeltaRotation(MotionOutput* o, const float4& rotation)
{
    o->m_AngularVelocity = o->m_DeltaTime != 0
                               ? RotationVector(math::quatNormalize(rotation)) * (1.0f / o->m_DeltaTime)
                               : float4(0, 0, 0, 0);
}

// The scale of x is dropped; reading the delta transform back gives scale 1.
void MotionOutputSetDeltaTransform(MotionOutput* o, const xform& x)
{
    MotionOutputSetDeltaPosition(o, x.t);
    MotionOutputSetDeltaRotation(o, x.q);
}

void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& c, const ClipMuscleInput& in, MotionOutput& out,
                                  ClipMemory& memory)
{
    out.m_MotionX = xform();
    out.m_Velocity = out.m_AngularVelocity = float4(0, 0, 0, 0);
    // Motion curves win when a clip has both kinds. With neither, the early return leaves zero
    // velocities, and the start and stop transforms keep what they held.
    const bool motionCurves = HasMotionCurves(c);
    if (!motionCurves && !HasRootCurves(c))
        return;
    const detail::StepTimes times = detail::ComputeStepTimes(c, in);
    detail::Baked b;
    if (motionCurves)
    {
        b.start = GetMotionStartX(c);
        b.stop = GetMotionStopX(c);
        b.prev = EvaluateMotion(c, memory, times.tp);
        b.cur = EvaluateMotion(c, memory, times.tc);
    }
    else
    {
        b.start = GetRootStartX(c);
        b.stop = GetRootStopX(c);
        b.prev = EvaluateRoot(c, memory, times.tp);
        b.cur = EvaluateRoot(c, memory, times.tc);
        xform* all[4] = {&b.start, &b.stop, &b.prev, &b.cur};
        // Root curves drive motion by their yaw alone. This runs before the target is taken from
        // the stop transform, so the target is reduced to yaw as well.
        for (xform* x : all)
            x->q = quatYawPart(x->q);
        b.target = b.stop;
        b.OwnHeights();
        detail::Bake(c, b);
    }
    out.m_MotionX = b.cur;
    out.m_MotionStartX = b.start;
    out.m_MotionStopX = b.stop;
    const xform delta = detail::MotionDelta(c, in, times, b.start, b.stop, b.prev, b.cur, motionCurves);
    detail::WriteVelocities(c, in, delta, out);
}

// Averages n equal steps between the start and stop times. Each step is measured in the frame of
// the sample before it, so a clip walking in a circle averages its forward speed instead of
// cancelling to zero.
void InitClipMuscleAverageSpeed(ClipMuscleConstant& c, int n)
{
    // Cleared first, so that each early return leaves zero speeds.
    c.m_AverageSpeed = float4(0, 0, 0, 0);
    c.m_AverageAngularSpeed = 0;
    if (n <= 0 || c.m_Clip.IsNull())
        return;
    memory::KinetraAllocator allocator(kMemTempAlloc);
    ClipMemory* memory = CreateClipMemory(c.m_Clip.Get(), allocator);
    if (memory == nullptr)
        return;
    const bool motionCurves = HasMotionCurves(c);
    const float4 qo = detail::OrientationOffset(c, c.m_StartX.q);
    const float dt = (c.m_StopTime - c.m_StartTime) / (float)n;
    float4 velocity(0, 0, 0, 0);
    float yawSpeed = 0;
    xform previous;
    // n steps need n + 1 samples: from 0 to 2 s with n = 4, dt is 0.5 and the samples fall at 0,
    // 0.5, 1, 1.5 and 2. The first one only serves as the previous sample of the second.
    for (int i = 0; i <= n; ++i)
    {
        const float time = c.m_StartTime + (float)i * dt;
        xform x;
        if (motionCurves)
            x = EvaluateMotion(c, *memory, time);
        else
        {
            x = EvaluateRoot(c, *memory, time);
            // With orientation blending on, every sample takes the start's yaw, so root curves add
            // no angular speed.
            const float4 yaw = quatYawPart(c.m_LoopBlendOrientation ? c.m_StartX.q : x.q);
            x.q = math::quatMul(qo, yaw);
        }
        if (i > 0)
        {
            const float4 inverse = math::quatConj(previous.q);
            float4 d = math::quatMulVec(inverse, x.t - previous.t) / previous.s;
            float4 q = math::quatNormalize(math::quatMul(inverse, x.q));
            if (c.m_Mirror)
            {
                // Mirroring across the plane x = 0 flips sideways movement and the turns about y
                // and z.
                d.x = -d.x;
                q.y = -q.y;
                q.z = -q.z;
            }
            // Keeps a half turn finite: for q = (0, 1, 0, 0) the quotient is 1000000, whose
            // arctangent doubled is just under pi.
            const float w = q.w == 0 ? 0.000001f : q.w;
            velocity = velocity + d * (1.0f / dt);
            yawSpeed += 2.0f * std::atan(q.y / w) / dt;
        }
        previous = x;
    }
    DestroyClipMemory(memory, allocator);
    c.m_AverageAngularSpeed = yawSpeed / (float)n;
    c.m_AverageSpeed = velocity * (1.0f / (float)n);
    // The blend flags clear their components after averaging, for motion curves and root curves
    // alike.
    if (c.m_LoopBlendPositionXZ)
        c.m_AverageSpeed.x = c.m_AverageSpeed.z = 0;
    if (c.m_LoopBlendPositionY)
        c.m_AverageSpeed.y = 0;
    c.m_AverageSpeed.w = 0;
}
} // namespace animation
} // namespace kinetra
