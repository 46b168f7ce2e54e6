#pragma once

// A humanoid clip: which of a clip's curves carry the 137 fixed muscle-clip curves (motion, root,
// the four goals, the body and finger muscles, the pivot), the clip's timing and root-motion
// settings, and the values precomputed when the clip is built; and its evaluation into a pose and
// the step's root motion.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <cstddef>

namespace kinetra
{
namespace animation
{
enum MuscleClipCurves
{
    kMotionCurveFirst = 0,
    kRootCurveFirst = 7,
    kGoalCurveFirst = 14,
    kMuscleCurveFirst = 42,
    kLeftFingerCurveFirst = 94,
    kRightFingerCurveFirst = 114,
    kPivotCurveFirst = 134,
    kMuscleClipCurveCount = 137
};
const int kMuscleCurveNameSize = 128;

struct MuscleIndexId
{
    SInt32 index;
    UInt32 id;
};
static_assert(sizeof(MuscleIndexId) == 8, "index and identifier");

struct ValueDelta
{
    float m_Start;
    float m_Stop;

    static const char* GetTypeString() { return "ValueDelta"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Start);
        TRANSFER(m_Stop);
    }
};

struct alignas(16) ClipMuscleConstant
{
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    human::HumanPose m_DeltaPose; // start pose minus stop pose
    math::xform m_StartX;
    math::xform m_LeftFootStartX;
    math::xform m_RightFootStartX;
    math::float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime;
    float m_StopTime;
    float m_OrientationOffsetY; // degrees
    float m_Level;
    float m_CycleOffset;
    float m_AverageAngularSpeed;
    SInt32 m_IndexArray[kMuscleClipCurveCount]; // clip curve of each muscle-clip curve, -1 when none
    UInt32 m_ValueArrayDeltaCount;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    bool m_Mirror;
    bool m_LoopTime;
    bool m_LoopBlend;
    bool m_LoopBlendOrientation;
    bool m_LoopBlendPositionY;
    bool m_LoopBlendPositionXZ;
    bool m_KeepOriginalOrientation;
    bool m_KeepOriginalPositionY;
    bool m_KeepOriginalPositionXZ;
    bool m_HeightFromFeet;

    ClipMuscleConstant();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.SetVersion(2);
        TRANSFER(m_DeltaPose);
        TRANSFER(m_StartX);
        TRANSFER(m_LeftFootStartX);
        TRANSFER(m_RightFootStartX);
        TRANSFER(m_AverageSpeed);
        TRANSFER(m_Clip);
        TRANSFER(m_StartTime);
        TRANSFER(m_StopTime);
        TRANSFER(m_OrientationOffsetY);
        TRANSFER(m_Level);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_AverageAngularSpeed);
        StaticArrayTransfer<SInt32, kMuscleClipCurveCount> indices(m_IndexArray);
        transfer.Transfer(indices, "m_IndexArray");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ValueArrayDeltaCount);
        OffsetPtrArrayTransfer<ValueDelta> deltas(m_ValueArrayDelta, m_ValueArrayDeltaCount);
        transfer.Transfer(deltas, "m_ValueArrayDelta");
        TRANSFER(m_Mirror);
        TRANSFER(m_LoopTime);
        TRANSFER(m_LoopBlend);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
        {
            // Data of version 1 kept the loop flag in the loop blend's lowest bit.
            if (transfer.IsVersionSmallerOrEqual(1))
                m_LoopTime = m_LoopBlend;
        }
        TRANSFER(m_LoopBlendOrientation);
        TRANSFER(m_LoopBlendPositionY);
        TRANSFER(m_LoopBlendPositionXZ);
        TRANSFER(m_KeepOriginalOrientation);
        TRANSFER(m_KeepOriginalPositionY);
        TRANSFER(m_KeepOriginalPositionXZ);
        TRANSFER(m_HeightFromFeet);
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
    }
};

static_assert(sizeof(ClipMuscleConstant) == 1728 && alignof(ClipMuscleConstant) == 16, "the stored layout");
static_assert(offsetof(ClipMuscleConstant, m_StartX) == 960 && offsetof(ClipMuscleConstant, m_Clip) == 1120 &&
                  offsetof(ClipMuscleConstant, m_IndexArray) == 1152 &&
                  offsetof(ClipMuscleConstant, m_ValueArrayDeltaCount) == 1700 &&
                  offsetof(ClipMuscleConstant, m_Mirror) == 1712,
              "the stored field offsets");

// One sampling's values on the caller's stack, where the step reads them from the first-level
// cache instead of from a record each animator keeps: when they fit and the sampling writes every
// value of the shared output (so nothing a sampling of another clip left there is read). The shared
// output otherwise, or when the constant has no clip.
class StackClipOutput
{
  public:
    static const UInt32 kMaxValues = 512;
    StackClipOutput(const ClipMuscleConstant& constant, const ClipMemory& memory, ClipOutput& shared)
        : m_Output(&shared)
    {
        const Clip* clip = constant.m_Clip.Get(); // null without a clip
        if (clip == nullptr || shared.m_Count > kMaxValues || memory.m_ConstantClipValueCount < 0)
            return;
        const UInt32 written = clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount +
                               (UInt32)memory.m_ConstantClipValueCount;
        if (written != shared.m_Count)
            return;
        m_Stack.m_Values = m_Values;
        m_Stack.m_Count = shared.m_Count;
        m_Output = &m_Stack;
    }
    StackClipOutput(const StackClipOutput&) = delete;
    StackClipOutput& operator=(const StackClipOutput&) = delete;
    ClipOutput& Get() { return *m_Output; }

  private:
    ClipOutput m_Stack;
    ClipOutput* m_Output;
    alignas(16) float m_Values[kMaxValues];
};

struct ClipMuscleInput
{
    float m_Time;         // normalised; the integer part counts cycles
    float m_PreviousTime; // normalised
    SInt32 m_TargetIndex; // 0 motion, 1 root, 2-5 left foot, right foot, left hand, right hand
    float m_TargetTime;   // normalised; exactly 1 is the clip's end
    float m_TimeScale;    // below 0 plays backwards
    bool m_Mirror;
    float m_CycleOffset;

    ClipMuscleInput()
        : m_Time(0)
        , m_PreviousTime(0)
        , m_TargetIndex(0)
        , m_TargetTime(1)
        , m_TimeScale(1)
        , m_Mirror(false)
        , m_CycleOffset(0)
    {
    }
};

// Runs once at start-up, after the identifier table is ready.
void InitializeMuscleClipTables();
// An index outside 0-136 gets an empty name.
const char* GetMuscleCurveName(int index);
int FindMuscleIndex(UInt32 id);
int GetMuscleCurveTQIndex(int index);
float GetVectorCurveValue(const math::float4& v, int component);
float GetXformCurveValue(const math::xform& x, int component);
float GetMuscleCurveValue(const human::HumanPose& pose, const math::xform& motion, const math::float4& pivot,
                          int index);
bool GetMuscleCurveInMask(const human::HumanPoseMask& mask, int index);

ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& allocator);
// The clip stays with its owner.
void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& allocator);
UInt32 GetClipCurveCount(const ClipMuscleConstant& constant);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
bool HasPivotCurves(const ClipMuscleConstant& constant);

ClipMuscleInput* CreateClipMuscleInput(const ClipMuscleConstant* constant, memory::Allocator& allocator);
void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& allocator);

float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                      bool reverse, float& normalizedTimeOut, float& cycleOut);

math::float4 quatYawPart(const math::float4& q);
math::float4 RotationVector(const math::float4& q);

math::xform EvaluateMotion(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
math::xform EvaluateRoot(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
math::xform EvaluateGoal(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int goal);
math::float4 EvaluatePivot(const ClipMuscleConstant& constant, ClipMemory& memory, float time);
math::xform GetMotionStartX(const ClipMuscleConstant& constant);
math::xform GetMotionStopX(const ClipMuscleConstant& constant);
math::xform GetRootStartX(const ClipMuscleConstant& constant);
math::xform GetRootStopX(const ClipMuscleConstant& constant);
math::float4 GetPivotStartT(const ClipMuscleConstant& constant);
math::float4 GetPivotStopT(const ClipMuscleConstant& constant);

void GetHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose);
void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* deltas, human::HumanPose& pose);

void EvaluateClipMusclePrevTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input,
                                MotionOutput& output, ClipMemory& memory);
void EvaluateClipMuscle(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values,
                        MotionOutput& output, human::HumanPose& pose, ClipMemory& memory);

void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& constant, float time0, float time1,
                                human::HumanPose& delta, math::xform& start, math::xform& leftFootStart,
                                math::xform& rightFootStart, memory::Allocator& allocator);
void InitClipMuscleDeltaPose(ClipMuscleConstant& constant);
void InitClipMuscleDeltaValues(ClipMuscleConstant& constant);

// Shared by the humanoid and the generic root motion.
namespace detail
{
struct StepTimes
{
    float nc, np, tc, tp, cycle;
};
StepTimes ComputeStepTimes(const ClipMuscleConstant& constant, const ClipMuscleInput& input);
float NormalizedTime(const ClipMuscleConstant& constant, float time, float cycleOffset, bool forward);
// Bakes the motion of a clip without motion curves; heights are given per transform.
struct Baked
{
    math::xform start, stop, prev, cur, target;
    float hStart, hStop, hPrev, hCur, hTarget;

    // Each height its transform's own y.
    void OwnHeights()
    {
        hStart = start.t.y;
        hStop = stop.t.y;
        hPrev = prev.t.y;
        hCur = cur.t.y;
        hTarget = target.t.y;
    }
};
// The turn about up by the orientation offset, with the start's own turn taken out when kept.
math::float4 OrientationOffset(const ClipMuscleConstant& constant, const math::float4& startRotation);
void Bake(const ClipMuscleConstant& constant, Baked& b);
math::xform MotionDelta(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const StepTimes& times,
                        const math::xform& start, const math::xform& stop, const math::xform& prev,
                        const math::xform& cur, bool motionCurves);
void WriteVelocities(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const math::xform& delta,
                     MotionOutput& output);
} // namespace detail
} // namespace animation
} // namespace kinetra
