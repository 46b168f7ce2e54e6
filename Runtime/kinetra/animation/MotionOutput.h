#pragma once

// The root motion of one evaluation step, and how steps are blended, layered and turned into the
// deltas that move a character.

#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/math/Math.h"

namespace kinetra
{
namespace animation
{
struct ClipMuscleConstant;
struct ClipMuscleInput;
struct ClipMemory;

struct alignas(16) MotionOutput
{
    float m_DeltaTime;
    math::float4 m_Velocity;        // in the previous motion frame
    math::float4 m_AngularVelocity; // rotation vector per second, w 0
    math::xform m_PrevMotionX;
    math::xform m_MotionX;
    math::xform m_MotionStartX;
    math::xform m_MotionStopX;
    math::xform m_PrevRootX;
    math::xform m_PrevLeftFootX;
    math::xform m_PrevRightFootX;
    math::xform m_TargetX; // relative to m_MotionX
    float m_GravityWeight;
    math::float4 m_PrevPivot;
    math::float4 m_Pivot;
    float m_PivotWeight;

    MotionOutput()
        : m_DeltaTime(0)
        , m_GravityWeight(0)
        , m_PivotWeight(0)
    {
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_DeltaTime);
        TRANSFER(m_Velocity);
        TRANSFER(m_AngularVelocity);
        TRANSFER(m_PrevMotionX);
        TRANSFER(m_MotionX);
        TRANSFER(m_MotionStartX);
        TRANSFER(m_MotionStopX);
        TRANSFER(m_PrevRootX);
        TRANSFER(m_PrevLeftFootX);
        TRANSFER(m_PrevRightFootX);
        TRANSFER(m_TargetX);
        TRANSFER(m_GravityWeight);
        TRANSFER(m_PrevPivot);
        TRANSFER(m_Pivot);
        TRANSFER(m_PivotWeight);
    }
};

static_assert(sizeof(MotionOutput) == 496 && alignof(MotionOutput) == 16, "the motion record layout");

void MotionOutputClear(MotionOutput* output);
void MotionOutputCopy(MotionOutput* dst, const MotionOutput* src, bool motion, bool human,
                      const human::HumanPoseMask& mask);
void MotionOutputBlend(MotionOutput* dst, MotionOutput** sources, float* weights, UInt32 count, bool motion,
                       bool human, const human::HumanPoseMask& mask);
void MotionAddOverrideLayer(MotionOutput* dst, const MotionOutput* layer, float weight, bool motion, bool human,
                            const human::HumanPoseMask& mask);

math::float4 MotionOutputGetDeltaPosition(const MotionOutput* output);
math::float4 MotionOutputGetDeltaRotation(const MotionOutput* output);
math::xform MotionOutputGetDeltaTransform(const MotionOutput* output);
void MotionOutputSetDeltaPosition(MotionOutput* output, const math::float4& position);
void MotionOutputSetDeltaRotation(MotionOutput* output, const math::float4& rotation);
void MotionOutputSetDeltaTransform(MotionOutput* output, const math::xform& x);

// Root motion of a clip played without a humanoid pose.
void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& constant, const ClipMuscleInput& input,
                                  MotionOutput& output, ClipMemory& memory);
// A count of 0 or less gives both averages 0.
void InitClipMuscleAverageSpeed(ClipMuscleConstant& constant, int sampleCount);
} // namespace animation
} // namespace kinetra
