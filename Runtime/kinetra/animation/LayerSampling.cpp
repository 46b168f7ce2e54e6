/*
 * Turns the clips of a layer's states into entries for blending: values, masks, root motion, human
 * poses and weights. EvaluateBlendNode samples a clip into flat curves, reads them through the
 * clip's bindings into a value array and a read mask, then corrects the values for root motion,
 * looping or additive use. The read mask and the start and stop arrays in the controller workspace
 * are reused from clip to clip, so the steps depend on their order. SampleOneClipLayer is a
 * shortcut for a layer carried by one full-weight clip, and RestoreBlendNode brings back a kept
 * result.
 */
#include "Runtime/kinetra/animation/LayerSampling.h"

#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace kinetra
{
namespace animation
{
using math::float4;
using math::xform;

namespace
{
// A missing table gives -1, the same as a value without a curve, so callers need one test for
// both. k itself is not range checked.
SInt32 BindingIndex(const SInt16* indices, UInt32 k)
{
    return indices != nullptr ? indices[k] : -1;
}

// Curves i to i + n - 1 of the clip output, or false when they are not all there.
bool HasCurves(const ClipOutput& output, SInt32 i, SInt32 n)
{
    // The sign test comes first, so i + n is formed from a valid start. With 10 curves and n = 4,
    // i = 6 passes (10 <= 10) and i = 7 fails (11 > 10).
    return i >= 0 && (UInt32)(i + n) <= output.m_Count;
}

// The vectors of N curves at each binding from k, w filled in when N is 3, and their flags set, up to
// the first binding whose curves are not all in the output: returns where the run stopped (count when
// it did not). The flags are stored in the same loop: a run is a handful of values, for which a call
// to memset costs more than the stores.
// With Keep, each vector is stored into kept too; with KeepFlags, each of keptFlags is set; without
// ReadFlags, flags is left alone.
template <int N, bool Keep, bool KeepFlags = false, bool ReadFlags = true>
__attribute__((always_inline)) inline UInt32
ReadBound(const ClipOutput& output, const SInt16* __restrict indices, UInt32 k, UInt32 count, float w,
          float4* __restrict out, bool* __restrict flags, float4* __restrict kept,
          bool* __restrict keptFlags = nullptr)
{
    // Without this return the subtraction for the limit would wrap: 2 curves and N = 4 would give
    // 4294967294 and let index 5 through. Returning k unchanged tells the caller that value k is
    // unbound; it stores the default there and calls again from k + 1.
    if (indices == nullptr || output.m_Count < (UInt32)N)
        return k;
    const float* __restrict curves = output.m_Values;
    // A negative index wraps above the limit.
    const UInt32 limit = output.m_Count - N;
    for (; k < count; ++k)
    {
        const UInt32 i = (UInt32)(SInt32)indices[k];
        // One unsigned test covers both ends. With 10 curves and N = 3 the limit is 7: index 7
        // reads curves 7 to 9, index 8 stops the run, and -1 becomes 4294967295 and stops it too.
        // Nothing has been stored for k when the run stops.
        if (i > limit)
            break;
        const float* c = curves + i;
        const float4 v(c[0], c[1], c[2], N == 4 ? c[3] : w);
        out[k] = v;
        if (Keep)
            kept[k] = v;
        if (ReadFlags)
            flags[k] = true;
        if (KeepFlags)
            keptFlags[k] = true;
    }
    return k;
}

// Takes the curve's value as a row number in a table of stride-byte rows and reads the integer at
// the start of that row. With a stride of 8, the value 2.7 truncates to row 2 at offset 16, which
// needs a table of at least 20 bytes. On false, result is untouched and ReadClipValues uses the
// default.
bool Remap(const ClipBindings& bindings, SInt32 stride, float value, SInt32& result)
{
    if (bindings.m_IntegerRemap == nullptr || stride <= 0 || !std::isfinite(value))
        return false;
    // The clamp keeps the cast to SInt32 in range, since converting a float outside it is
    // undefined; NaN and infinity have already been turned away. The product is formed in double
    // because a large row times the stride would overflow 32 bits.
    const double offset = (double)stride * (double)(SInt32)std::max(-2.0e9f, std::min(2.0e9f, value));
    if (offset < 0 || offset + sizeof(SInt32) > (double)bindings.m_IntegerRemapSize)
        return false;
    // memcpy puts no alignment demand on the offset, which a stride that is not a multiple of four
    // would break.
    memcpy(&result, (const UInt8*)bindings.m_IntegerRemap + (size_t)offset, sizeof(result));
    return true;
}

// Lists the nodes from node up through the parents, children first, including stopNode when it is
// met. A stopNode of -1 matches nothing, because the loop ends before n can be negative, so the
// walk goes on to the root. The test against m_Count also ends a walk whose parent links form a
// circle.
void ForEachChainNode(const skeleton::Skeleton& skeleton, int node, int stopNode, int* order, int& count)
{
    count = 0;
    for (int n = node; n >= 0 && (UInt32)n < skeleton.m_Count && count < (int)skeleton.m_Count;
         n = skeleton.m_Node[n].m_ParentId)
    {
        order[count++] = n;
        if (n == stopNode)
            break;
    }
}

// The longest chain the root-motion avatars carry; deeper chains are cut at this depth.
const int kMaxChain = 64;

// Scale, then rotation, then translation. With a scale of 2, no rotation and a translation of (1,
// 0, 0), the point (3, 0, 0) goes to (7, 0, 0).
float4 TransformPoint(const xform& x, const float4& p)
{
    return x.t + math::quatMulVec(x.q, x.s * p);
}

// Moves the goal by the step's delta, takes its offset from the previous foot position and
// expresses that in the previous foot's axes and scale. A planted foot comes out at 0: if the body
// advances by 1 and the goal goes from 0 to -1 relative to it, the moved goal is at 0 again. dt
// must not be 0, which EvaluateBlendNode tests before calling.
float FootLinearSpeed(const xform& delta, const xform& previous, const xform& goal, float dt)
{
    const float4 local =
        math::quatMulVec(math::quatConj(previous.q), TransformPoint(delta, goal.t) - previous.t);
    return math::length3(local / previous.s) / dt;
}

float FootAngularSpeed(const xform& delta, const xform& previous, const xform& goal, float dt)
{
    // The rotation that leads from the previous foot to the goal after the step's delta.
    // Normalizing removes the length error that the products may have gathered.
    const float4 r =
        math::quatNormalize(math::quatMul(math::quatConj(previous.q), math::quatMul(delta.q, goal.q)));
    const float w = r.w == 0 ? 0.000001f : r.w;
    // For a turn about one axis, component / w is the tangent of half the angle. A quarter turn
    // about x has x = w = 0.7071, so the ratio is 1 and 2 * atan(1) = 1.571 radians; over a dt of
    // 0.5 that is 3.14 radians per second. The ratio is the same for q and -q, so the quaternion's
    // sign does not matter.
    const float4 a(2 * std::atan(r.x / w), 2 * std::atan(r.y / w), 2 * std::atan(r.z / w), 0);
    return math::length3(a) / dt;
}

// The layer's union of the entries' read masks: the first entry's starts it, so the layer needs no
// clear before; a first entry without a mask starts it empty.
void AddEntryMask(ControllerWorkspace& cws, UInt32 e, bool read)
{
    if (read)
    {
        if (e == 0)
            CopyValueMask(cws.m_BlendMask, cws.m_ReadMask);
        else
            OrValueMask(cws.m_BlendMask, cws.m_ReadMask);
    }
    else if (e == 0 && cws.m_BlendMask != nullptr)
        SetValueMask(cws.m_BlendMask, false);
}

// Entry 0 is built in place in the output's own array when there is one; otherwise, and for later
// entries, the values go to the scratch slot numbered e. Both callers compare e with the scratch
// size before they come here.
ValueArray* EntryValues(AvatarWorkspace& workspace, AvatarOutput* output, UInt32 e)
{
    if (output != nullptr && e == 0 && output->m_DynamicValuesOutput != nullptr)
        return output->m_DynamicValuesOutput;
    return workspace.m_ControllerWorkspace->m_BlendingClipState->m_DynamicValuesBlending[e];
}
} // namespace

namespace
{
// ValuesFromClip's body; with Keep, every value stored goes into kept (of the values' counts) too,
// and with KeepFlags the flag of each in keptMask (of the same counts) is set. Without ReadFlags the
// mask is left alone.
template <bool Keep, bool KeepFlags = false, bool ReadFlags = true>
__attribute__((always_inline)) inline void
ReadClipValues(const ValueArray& defaults, const ClipOutput& clipOutput, const ClipBindings& bindings,
               SInt32 integerRemapStride, ValueArray& values, ValueArrayMask& mask, bool defaultMask,
               ValueArray* kept, ValueArrayMask* keptMask = nullptr)
{
    static_assert(Keep || !KeepFlags, "the kept flags go with the kept values");
    const float* curves = clipOutput.m_Values;
    // Runs of bound values, each stopped by one unbound value, which takes the default.
    auto vectors = [&](UInt32 count, const SInt16* indices, int n, float w, math::float4* out,
                       const math::float4* fallback, bool* flags, math::float4* keptOut, bool* keptFlags)
        __attribute__((always_inline))
    {
        // With 5 values of which number 2 is unbound, the first run stores 0 and 1 and returns 2,
        // the default is stored at 2, and the next run starts at 3 and returns 5, which ends the
        // loop. Without an index table, each run returns at once and the defaults are stored one
        // by one.
        for (UInt32 k = 0;; ++k)
        {
            k = n == 4 ? ReadBound<4, Keep, KeepFlags, ReadFlags>(clipOutput, indices, k, count, w, out,
                                                                  flags, keptOut, keptFlags)
                       : ReadBound<3, Keep, KeepFlags, ReadFlags>(clipOutput, indices, k, count, w, out,
                                                                  flags, keptOut, keptFlags);
            if (k >= count)
                break;
            // The default is copied out before anything is stored at k, because defaults and kept
            // can be the same array: SampleOneClipLayer passes the last kept values as both when
            // the state does not write default values. As k is stored once per call, the default
            // read here is still the old one.
            const math::float4 v = fallback[k];
            out[k] = v;
            if (Keep)
                keptOut[k] = v;
            if (ReadFlags)
                flags[k] = defaultMask;
            // Set whatever defaultMask says, since the kept array now holds a value for k either
            // way.
            if (KeepFlags)
                keptFlags[k] = true;
        }
    };
    // Positions fill w with 0 and scales with 1, while quaternions take w from their fourth curve.
    // The kept pointers are taken only in the variants that store through them, because kept and
    // keptMask may be null in the others.
    vectors(values.m_PositionCount, bindings.m_PositionIndex, 3, 0, values.m_PositionValues.Get(),
            defaults.m_PositionValues.Get(), ReadFlags ? mask.m_PositionValues.Get() : nullptr,
            Keep ? kept->m_PositionValues.Get() : nullptr,
            KeepFlags ? keptMask->m_PositionValues.Get() : nullptr);
    vectors(values.m_QuaternionCount, bindings.m_QuaternionIndex, 4, 0, values.m_QuaternionValues.Get(),
            defaults.m_QuaternionValues.Get(), ReadFlags ? mask.m_QuaternionValues.Get() : nullptr,
            Keep ? kept->m_QuaternionValues.Get() : nullptr,
            KeepFlags ? keptMask->m_QuaternionValues.Get() : nullptr);
    vectors(values.m_ScaleCount, bindings.m_ScaleIndex, 3, 1, values.m_ScaleValues.Get(),
            defaults.m_ScaleValues.Get(), ReadFlags ? mask.m_ScaleValues.Get() : nullptr,
            Keep ? kept->m_ScaleValues.Get() : nullptr, KeepFlags ? keptMask->m_ScaleValues.Get() : nullptr);
    for (UInt32 k = 0; k < values.m_FloatCount; ++k)
    {
        const SInt32 i = BindingIndex(bindings.m_FloatIndex, k);
        const bool bound = HasCurves(clipOutput, i, 1);
        const float v = bound ? curves[i] : defaults.m_FloatValues[k];
        values.m_FloatValues[k] = v;
        if (Keep)
            kept->m_FloatValues[k] = v;
        if (ReadFlags)
            mask.m_FloatValues[k] = bound || defaultMask;
        if (KeepFlags)
            keptMask->m_FloatValues[k] = true;
    }
    for (UInt32 k = 0; k < values.m_IntCount; ++k)
    {
        const SInt32 i = BindingIndex(bindings.m_IntIndex, k);
        SInt32 remapped = 0;
        // An integer needs both a curve in range and a row in the remap table; if either is
        // missing, the default is stored. The order of the operands matters: curves[i] is read
        // only after HasCurves has accepted i.
        const bool bound =
            HasCurves(clipOutput, i, 1) && Remap(bindings, integerRemapStride, curves[i], remapped);
        const SInt32 v = bound ? remapped : defaults.m_IntValues[k];
        values.m_IntValues[k] = v;
        if (Keep)
            kept->m_IntValues[k] = v;
        if (ReadFlags)
            mask.m_IntValues[k] = bound || defaultMask;
        if (KeepFlags)
            keptMask->m_IntValues[k] = true;
    }
}
} // namespace

void ValuesFromClip(const ValueArray& defaults, const ClipMuscleConstant&, const ClipOutput& clipOutput,
                    const ClipBindings& bindings, SInt32 integerRemapStride, ValueArray& values,
                    ValueArrayMask& mask, bool defaultMask, ValueArray* kept)
{
    // The test for kept is made once here and becomes a template argument, so the loops over the
    // values do not repeat it. Both variants write the mask: true for a value taken from a curve,
    // defaultMask for one taken from the defaults.
    if (kept != nullptr)
        ReadClipValues<true>(defaults, clipOutput, bindings, integerRemapStride, values, mask, defaultMask,
                             kept);
    else
        ReadClipValues<false>(defaults, clipOutput, bindings, integerRemapStride, values, mask, defaultMask,
                              nullptr);
}

// The deltas are indexed by curve, so the bindings that served for sampling find a value's start
// and stop as well. The mask must be the one just written for this same clip, since it selects the
// values to look up; the others keep what an earlier clip left in the arrays. Integers are not
// handled.
void DeltasFromClip(const ClipMuscleConstant& muscleClip, const ClipBindings& bindings,
                    const ValueArrayMask& mask, ValueArray& startValues, ValueArray& stopValues)
{
    const ValueDelta* deltas = muscleClip.m_ValueArrayDelta.Get();
    const SInt32 count = (SInt32)muscleClip.m_ValueArrayDeltaCount;
    auto read = [&](SInt32 i, int n, float w, float4& start, float4& stop)
    {
        // A binding that reaches past the deltas changes neither start nor stop. With 10 deltas, i
        // = 8 and n = 3 end at 11 and are left out.
        if (i < 0 || i + n > count)
            return;
        // w is set up front because a loop over three curves does not reach it; with n = 4 the
        // loop overwrites it.
        start = float4(0, 0, 0, w);
        stop = float4(0, 0, 0, w);
        for (int c = 0; c < n; ++c)
        {
            start[c] = deltas[i + c].m_Start;
            stop[c] = deltas[i + c].m_Stop;
        }
    };
    for (UInt32 k = 0; k < startValues.m_PositionCount; ++k)
        if (mask.m_PositionValues[k])
            read(BindingIndex(bindings.m_PositionIndex, k), 3, 0, startValues.m_PositionValues[k],
                 stopValues.m_PositionValues[k]);
    for (UInt32 k = 0; k < startValues.m_QuaternionCount; ++k)
        if (mask.m_QuaternionValues[k])
            read(BindingIndex(bindings.m_QuaternionIndex, k), 4, 0, startValues.m_QuaternionValues[k],
                 stopValues.m_QuaternionValues[k]);
    for (UInt32 k = 0; k < startValues.m_ScaleCount; ++k)
        if (mask.m_ScaleValues[k])
            read(BindingIndex(bindings.m_ScaleIndex, k), 3, 1, startValues.m_ScaleValues[k],
                 stopValues.m_ScaleValues[k]);
    for (UInt32 k = 0; k < startValues.m_FloatCount; ++k)
    {
        const SInt32 i = BindingIndex(bindings.m_FloatIndex, k);
        if (mask.m_FloatValues[k] && i >= 0 && i < count)
        {
            startValues.m_FloatValues[k] = deltas[i].m_Start;
            stopValues.m_FloatValues[k] = deltas[i].m_Stop;
        }
    }
}

namespace
{
// f(chain node, avatar node) for the chain from its first node down to node (parents first),
// stopping at stopNode; nodes the chain does not map are left out.
template <class F>
void ForEachChainNodeDown(const skeleton::Skeleton& skeleton, int node, int stopNode,
                          const SInt32* chainToAvatar, F f)
{
    int order[kMaxChain];
    int count;
    ForEachChainNode(skeleton, node, stopNode, order, count);
    count = std::min(count, kMaxChain);
    for (int k = count; k-- > 0;)
    {
        const int n = order[k];
        // Without a table, chain numbers are avatar numbers. f receives both because its users
        // index the chain's pose by n and the value map by a.
        const int a = chainToAvatar != nullptr ? chainToAvatar[n] : n;
        if (a >= 0)
            f(n, a);
    }
}
} // namespace

// Fills the pose's local transforms from the values. Translation, rotation and scale are bound
// separately, so a node with only its rotation bound takes the other two from the default pose.
// That pose is indexed by avatar node, while the pose being written is indexed by chain node.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose,
                           const ValueArray& values, const SkeletonTQSMap* tqsMap,
                           const SInt32* chainToAvatar, skeleton::SkeletonPose& pose, int node, int stopNode)
{
    ForEachChainNodeDown(skeleton, node, stopNode, chainToAvatar,
                         [&](int n, int a)
                         {
                             const xform& fallback = defaultPose.m_X[a];
                             const SkeletonTQSMap& map = tqsMap[a];
                             xform& x = pose.m_X[n];
                             x.t = map.m_TIndex >= 0 ? values.m_PositionValues[map.m_TIndex] : fallback.t;
                             x.q = map.m_QIndex >= 0 ? values.m_QuaternionValues[map.m_QIndex] : fallback.q;
                             x.s = map.m_SIndex >= 0 ? values.m_ScaleValues[map.m_SIndex] : fallback.s;
                         });
}

// The inverse of SkeletonPoseFromValue over the same map and chain. A part without a value index
// has nowhere to go and is skipped, so whatever AdjustPoseForMotion changed in it is dropped.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* tqsMap, const SInt32* chainToAvatar, ValueArray& values,
                           int node, int stopNode)
{
    ForEachChainNodeDown(skeleton, node, stopNode, chainToAvatar,
                         [&](int n, int a)
                         {
                             const SkeletonTQSMap& map = tqsMap[a];
                             const xform& x = pose.m_X[n];
                             if (map.m_TIndex >= 0)
                                 values.m_PositionValues[map.m_TIndex] = x.t;
                             if (map.m_QIndex >= 0)
                                 values.m_QuaternionValues[map.m_QIndex] = x.q;
                             if (map.m_SIndex >= 0)
                                 values.m_ScaleValues[map.m_SIndex] = x.s;
                         });
}

// Takes motionX out of the chain's values, so that the motion is not carried by both the motion
// output and the pose. Take two nodes without rotation or scale, the root at 0 and the last node
// at 5, and a motion of 3: the last node keeps its global 5, which under a root at 3 is a local 2,
// and the root is then written back as identity.
void AdjustPoseForMotion(const ControllerBindingConstant& binding, const xform& motionX, ValueArray& values,
                         skeleton::SkeletonPose& a, skeleton::SkeletonPose& b)
{
    const AvatarConstant& avatar = *binding.m_Avatar;
    const skeleton::Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    if (chain == nullptr || chain->m_Count == 0 || avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const int c = (int)chain->m_Count;
    const SInt32* chainToAvatar = avatar.m_RootMotionSkeletonIndexArray.Get();
    SkeletonPoseFromValue(*chain, *avatar.m_AvatarSkeletonPose, values, binding.m_SkeletonTQSMap,
                          chainToAvatar, a, c - 1, -1);
    // These globals come from the pose before it is changed. The one of the last node has to
    // survive until its local is computed below, as it is the place that node must keep.
    skeleton::SkeletonPoseComputeGlobal(chain, &a, &b);
    a.m_X[0] = motionX;
    // Recomputes the nodes above the last one under motionX. Including node c - 1 would move it
    // along with its parents, and its local would come out unchanged.
    if (avatar.m_RootMotionBoneIndex > 0 && c >= 2)
        skeleton::SkeletonPoseComputeGlobal(chain, &a, &b, c - 2, 0);
    if (c >= 2)
        skeleton::SkeletonPoseComputeLocal(chain, &b, &a, c - 1, c - 1);
    // motionX stood in the root only as the frame for the last node's local. Identity must replace
    // it before the values are written, or the motion would end up in them.
    a.m_X[0] = xform();
    ValueFromSkeletonPose(*chain, a, binding.m_SkeletonTQSMap, chainToAvatar, values, c - 1, -1);
}

// Gives the start, stop and current values the same correction, each with the motion transform of
// its own moment, so that ValueArrayLoop later works on values in matching frames. For that it has
// to run after DeltasFromClip and before the loop step. The two poses are scratch that each call
// overwrites.
void ComputeRootMotion(const ControllerBindingConstant& binding, MotionOutput& motion, ValueArray& values,
                       AvatarWorkspace& workspace)
{
    ControllerWorkspace& controller = *workspace.m_ControllerWorkspace;
    skeleton::SkeletonPose* a = workspace.m_RootMotionSkeletonPoseWsA;
    skeleton::SkeletonPose* b = workspace.m_RootMotionSkeletonPoseWsB;
    if (a == nullptr || b == nullptr)
        return;
    AdjustPoseForMotion(binding, motion.m_MotionStartX, *controller.m_ValueArrayStart, *a, *b);
    AdjustPoseForMotion(binding, motion.m_MotionStopX, *controller.m_ValueArrayStop, *a, *b);
    AdjustPoseForMotion(binding, motion.m_MotionX, values, *a, *b);
}

namespace
{
// RecordPlayedClip's body, inlined where a caller has the clip's record at hand.
__attribute__((always_inline)) inline void
RecordPlayed(const AnimationSetClip& record, const ClipMuscleConstant& clip,
             const statemachine::StateBlendOutput& side, const statemachine::StateMachineMemory& smMemory,
             UInt32 layerIndex, float weight, float time, float timeScale, float cycleOffset, bool firstEval,
             ControllerWorkspace& cws)
{
    // When the list is full, the clip is dropped from the record; its values and weight are not
    // affected.
    if (cws.m_PlayedClipCount >= cws.m_PlayedClipCapacity)
        return;
    const bool reverse = timeScale < 0;
    PlayedClip& played = cws.m_PlayedClips[cws.m_PlayedClipCount++];
    played.m_ClipIndex = record.m_ClipIndex;
    played.m_LayerIndex = (SInt32)layerIndex;
    played.m_Weight = weight;
    float n2, c2;
    played.m_PreviousTime = ComputeClipTime(side.m_PreviousNormalizedTime, clip.m_StartTime, clip.m_StopTime,
                                            cycleOffset, clip.m_LoopTime, reverse, n2, c2);
    played.m_Time = time;
    played.m_TimeScale = timeScale;
    played.m_StateID = side.m_StateID;
    played.m_FirstEval = firstEval;
    // A state entered at a clip's start still fires the events at time 0.
    if ((side.m_Message & statemachine::kOnStateEnter) != 0 && !clip.m_LoopTime && played.m_Time == 0)
        played.m_PreviousTime = ComputeClipTime(side.m_PreviousNormalizedTime, clip.m_StartTime,
                                                clip.m_StopTime, clip.m_CycleOffset, true, reverse, n2, c2);
    // A looping state being left stops its events where the transition ends.
    if ((side.m_Message & statemachine::kOnStateExit) != 0 && clip.m_LoopTime)
    {
        // The transition's end is the clip time at its start plus its duration. If the start maps
        // to 0.5 and the duration is 0.25, the recorded time becomes 0.75; in a clip that stops at
        // 2, a start at 1.9 gives 2.15, which is past the stop, so the sampled time stays.
        const float end = ComputeClipTime(smMemory.m_TransitionStartTime, clip.m_StartTime, clip.m_StopTime,
                                          cycleOffset, true, reverse, n2, c2) +
                          smMemory.m_TransitionDuration;
        if (end <= clip.m_StopTime)
            played.m_Time = end;
    }
}

// SampleBlendEntry's clip and time, given the entry's time scale and cycle offset.
__attribute__((always_inline)) inline void SampleEntryClip(const ClipMuscleConstant& clip,
                                                           ClipMemory& clipMemory,
                                                           const statemachine::StateBlendOutput& side,
                                                           float timeScale, float cycleOffset,
                                                           ClipOutput& clipOutput, SampledClipTime& sampled)
{
    const bool reverse = timeScale < 0;
    // The sum is handed back as well as used, because RecordPlayed computes the previous time with
    // it. With the entry's offset alone, the previous and current times would lie at different
    // phases of the clip.
    sampled.m_CycleOffset = clip.m_CycleOffset + cycleOffset;
    float cycle = 0;
    ClipInput clipInput;
    clipInput.m_Time =
        ComputeClipTime(side.m_NormalizedTime, clip.m_StartTime, clip.m_StopTime, sampled.m_CycleOffset,
                        clip.m_LoopTime, reverse, sampled.m_Normalized, cycle);
    sampled.m_Time = clipInput.m_Time;
    // Without curves the times are still worked out, and clipOutput keeps what it held.
    if (!clip.m_Clip.IsNull())
        EvaluateClip(*clip.m_Clip, clipInput, clipMemory, clipOutput);
}
} // namespace

void RecordPlayedClip(const AnimationSetClip& record, const statemachine::StateBlendOutput& side,
                      const statemachine::StateMachineMemory& smMemory, UInt32 layerIndex, float weight,
                      float time, float timeScale, float cycleOffset, bool firstEval,
                      ControllerWorkspace& cws)
{
    RecordPlayed(record, *record.m_Clip, side, smMemory, layerIndex, weight, time, timeScale, cycleOffset,
                 firstEval, cws);
}

// Returns whether the values and the mask were written. The clip is sampled even when the answer
// is false, since EvaluateBlendNode still needs the curves for the human pose and the time for the
// played-clip record.
bool SampleBlendEntry(const AnimationSet& set, const AnimationSetClip& record, ClipMemory& clipMemory,
                      const statemachine::StateBlendOutput& side, const statemachine::BlendNode& node,
                      UInt32 k, ClipOutput& clipOutput, const ValueArray* defaults, ValueArray* destination,
                      ValueArrayMask* readMask, SampledClipTime& sampled, ValueArray* kept)
{
    const ClipMuscleConstant& clip = *record.m_Clip;
    SampleEntryClip(clip, clipMemory, side, node.m_TimeScaleArray[k], node.m_CycleOffsetArray[k], clipOutput,
                    sampled);
    if (destination == nullptr || defaults == nullptr || readMask == nullptr)
        return false;
    // When the state does not write default values, the defaults passed by EvaluateBlendNode are
    // the layer's kept values. They then count as read, so the last result carries on where the
    // clip has no curve.
    ValuesFromClip(*defaults, clip, clipOutput, record.m_Bindings, set.m_IntegerRemapStride, *destination,
                   *readMask, !side.m_WriteDefaultValues, kept);
    return true;
}

// Samples, keeps and records a single clip in one pass. The false returns come before the first
// store, so a caller can still evaluate the layer the general way with nothing to undo. It works
// on layer 0 and the node's first clip. The node must have a clip, and the output values, the kept
// values with their mask and the read mask must exist, as they are dereferenced untested.
bool SampleOneClipLayer(const ControllerBindingConstant& binding, ControllerMemory& cmem,
                        ControllerWorkspace& cws, AvatarOutput& output, AnimationSetMemory& setMemory,
                        const statemachine::StateMachineOutput& smOutput,
                        const statemachine::StateMachineMemory& smMemory, const statemachine::BlendNode& node)
{
    BlendingState& last = cmem.m_BlendingStateArray[0];
    const float blend = smOutput.m_BlendFactor;
    // The right side adds nothing: no clip, and no kept result restored at a weight above 0.
    const bool rightRestores =
        smOutput.m_Right.m_BlendNodeArray != nullptr && !smOutput.m_Right.m_WriteDefaultValues && blend > 0;
    if (rightRestores)
        return false;
    const statemachine::StateBlendOutput& side = smOutput.m_Left;
    // A right side that writes default values leaves the left at weight 1; otherwise the left
    // fades as 1 - blend. With a clip weight of 1 and a blend of 0.25, the factor is 1 in the
    // first case and 0.75 in the second.
    const float weight = smOutput.m_Right.m_WriteDefaultValues ? 1.0f : 1 - blend;
    const float factor = node.m_WeightArray[0] * weight;
    const AnimationSet& set = *binding.m_AnimationSet;
    const UInt32 slot = node.m_ClipSlotArray[0];
    if (!IsFullWeight(factor) || slot >= set.m_ClipCount || set.m_ClipConstant[slot].m_Clip == nullptr ||
        setMemory.m_ClipMemory[slot] == nullptr)
        return false;
    const AnimationSetClip& record = set.m_ClipConstant[slot];
    const ClipMuscleConstant& clip = *record.m_Clip;
    // Loop blending needs the clip's start and stop values and a ValueArrayLoop pass, which this
    // path does not run.
    if (clip.m_LoopTime && clip.m_LoopBlend)
        return false;
    const ValueArray* defaults =
        side.m_WriteDefaultValues ? binding.m_DynamicValuesDefault : last.m_DynamicValuesBlending.Get();
    if (defaults == nullptr)
        return false;

    ValueArray& values = *output.m_DynamicValuesOutput;
    ValueArray& kept = *last.m_DynamicValuesBlending;
    ValueArrayMask& keptMask = *last.m_DynamicValuesBlendingMask;
    // The kept record takes the output where the read mask is set and the defaults elsewhere; the
    // clip's values are those defaults wherever it leaves the flag clear, so the kept record is the
    // output, stored in the same pass, and its mask ends full, set in the same pass too. All three
    // are made from the binding's one layout; a mask has no bools, so the kept bools are left as
    // they are, as the general path's select leaves them.
    assert(kept.m_PositionCount == values.m_PositionCount &&
           kept.m_QuaternionCount == values.m_QuaternionCount && kept.m_ScaleCount == values.m_ScaleCount &&
           kept.m_FloatCount == values.m_FloatCount && kept.m_IntCount == values.m_IntCount);
    assert(keptMask.m_PositionCount == values.m_PositionCount &&
           keptMask.m_QuaternionCount == values.m_QuaternionCount &&
           keptMask.m_ScaleCount == values.m_ScaleCount && keptMask.m_FloatCount == values.m_FloatCount &&
           keptMask.m_IntCount == values.m_IntCount);
    ClipMemory& clipMemory = *setMemory.m_ClipMemory[slot];
    // The sampled curves are read only here: on the stack when the clip writes every one.
    StackClipOutput clipOutput(clip, clipMemory, *setMemory.m_ClipOutput);
    const float timeScale = node.m_TimeScaleArray[0];
    SampledClipTime sampled;
    SampleEntryClip(clip, clipMemory, side, timeScale, node.m_CycleOffsetArray[0], clipOutput.Get(), sampled);
    // The read mask is the layer's where a layer mask takes from it; otherwise nothing reads it before
    // another sampling writes it.
    const bool layerMask =
        set.m_DynamicValuesMaskArray != nullptr && set.m_DynamicValuesMaskArray[0] != nullptr;
    if (layerMask)
        ReadClipValues<true, true>(*defaults, clipOutput.Get(), record.m_Bindings, set.m_IntegerRemapStride,
                                   values, *cws.m_ReadMask, !side.m_WriteDefaultValues, &kept, &keptMask);
    else
        ReadClipValues<true, true, false>(*defaults, clipOutput.Get(), record.m_Bindings,
                                          set.m_IntegerRemapStride, values, *cws.m_ReadMask,
                                          !side.m_WriteDefaultValues, &kept, &keptMask);
    RecordPlayed(record, clip, side, smMemory, 0, factor, sampled.m_Time, timeScale, sampled.m_CycleOffset,
                 cmem.m_FirstEval == 1, cws);
    return true;
}

// Evaluates one side of the layer's state machine output and appends an entry per usable clip,
// carrying on from the entryCount it is given, so the two sides can share one set of entries. The
// number e picks an entry's value, motion and pose slots and its weight alike. That weight is the
// clip's times the side's: 0.5 and 0.4 give 0.2.
void EvaluateBlendNode(const ControllerBindingConstant& binding, const AvatarInput& input, UInt32 layerIndex,
                       bool additive, bool leftSide, UInt32& entryCount, ControllerMemory& controllerMemory,
                       AvatarWorkspace& workspace, AvatarOutput* output, AnimationSetMemory& setMemory,
                       float* blendFactors, float weight)
{
    const AvatarConstant& avatar = *binding.m_Avatar;
    const ControllerConstant& controller = *binding.m_Controller;
    const AnimationSet& set = *binding.m_AnimationSet;
    ControllerWorkspace& cws = *workspace.m_ControllerWorkspace;
    ClipBlendingState& scratch = *cws.m_BlendingClipState;
    const LayerConstant& layer = *controller.m_LayerArray[layerIndex];
    const UInt32 s = layer.m_StateMachineIndex;
    const UInt32 m = layer.m_StateMachineMotionSetIndex;
    const statemachine::StateMachineOutput& smOutput = *cws.m_StateMachineOutput[s];
    const statemachine::StateMachineMemory& smMemory = *controllerMemory.m_StateMachineMemory[s];
    const statemachine::StateBlendOutput& side = leftSide ? smOutput.m_Left : smOutput.m_Right;
    if (side.m_BlendNodeArray == nullptr || m >= smOutput.m_MotionSetCount)
        return;
    const statemachine::BlendNode& node = side.m_BlendNodeArray[m];
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasRootMotion(avatar, input.m_ApplyRootMotion);
    const BlendingState& last = controllerMemory.m_BlendingStateArray[layerIndex];
    const ValueArray* defaults =
        side.m_WriteDefaultValues ? binding.m_DynamicValuesDefault : last.m_DynamicValuesBlending.Get();

    for (UInt32 k = 0; k < node.m_BlendCount; ++k)
    {
        const UInt32 slot = node.m_ClipSlotArray[k];
        // A skipped clip takes no entry number, so the entries stay dense while k runs on: if the
        // second of three clips is missing, the first and third become entries e and e + 1.
        if (slot >= set.m_ClipCount || set.m_ClipConstant[slot].m_Clip == nullptr ||
            setMemory.m_ClipMemory[slot] == nullptr)
            continue;
        const UInt32 e = entryCount;
        // The scratch slots limit the entries. Clips beyond them get neither an entry nor a played
        // record.
        if (e >= scratch.m_Size)
            break;
        const AnimationSetClip& record = set.m_ClipConstant[slot];
        const ClipMuscleConstant& clip = *record.m_Clip;
        ClipMemory& clipMemory = *setMemory.m_ClipMemory[slot];
        StackClipOutput stackOutput(clip, clipMemory, *setMemory.m_ClipOutput);
        ClipOutput& clipOutput = stackOutput.Get();
        MotionOutput* motion = scratch.m_MotionBlending[e];
        human::HumanPose* pose = scratch.m_HumanPoseBlending[e];

        // 2. Root motion up to the previous time.
        ClipMuscleInput muscleInput;
        muscleInput.m_Time = side.m_NormalizedTime;
        muscleInput.m_PreviousTime = side.m_PreviousNormalizedTime;
        muscleInput.m_Mirror = node.m_MirrorArray[k];
        muscleInput.m_CycleOffset = node.m_CycleOffsetArray[k];
        muscleInput.m_TimeScale = node.m_TimeScaleArray[k];
        // These two values serve the previous-time evaluation; step 8 replaces them with the
        // caller's target.
        muscleInput.m_TargetIndex = 0;
        muscleInput.m_TargetTime = 1;
        if ((humanoid || rootMotion) && motion != nullptr)
        {
            // The slot still holds the motion of whatever entry used it before, so it is cleared
            // ahead of either evaluation.
            MotionOutputClear(motion);
            if (humanoid)
                EvaluateClipMusclePrevTime(clip, muscleInput, *motion, clipMemory);
            else
                EvaluateClipRootMotionDeltaX(clip, muscleInput, *motion, clipMemory);
        }

        // 3-5. The clip's values.
        ValueArray* destination = EntryValues(workspace, output, e);
        SampledClipTime sampled;
        // SampleBlendEntry runs first, as an argument, so m_ReadMask already describes this clip
        // when AddEntryMask merges it. If it returns false, the mask was not written for this clip
        // and stays out of the union.
        AddEntryMask(cws, e,
                     SampleBlendEntry(set, record, clipMemory, side, node, k, clipOutput, defaults,
                                      destination, cws.m_ReadMask, sampled));
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        // Step 11 subtracts the start from additive values and loop-blends with both arrays, so
        // other clips do not need them filled.
        if ((additive || loopBlend) && cws.m_ValueArrayStart != nullptr && cws.m_ReadMask != nullptr)
            DeltasFromClip(clip, record.m_Bindings, *cws.m_ReadMask, *cws.m_ValueArrayStart,
                           *cws.m_ValueArrayStop);

        // 7. Generic root motion through the root-motion bone.
        if (rootMotion && avatar.m_RootMotionBoneIndex != -1 && motion != nullptr)
        {
            // An additive entry contributes no root motion, so its motion is cleared and its
            // values are left uncorrected.
            if (additive)
                MotionOutputClear(motion);
            else if (destination != nullptr && cws.m_ValueArrayStart != nullptr)
                ComputeRootMotion(binding, *motion, *destination, workspace);
        }

        // 8. The humanoid pose.
        if (humanoid && motion != nullptr && pose != nullptr)
        {
            // The clamp turns an out-of-range target into the nearest of 0 to 5: 9 becomes 5 and
            // -1 becomes 0.
            muscleInput.m_TargetIndex = std::max(0, std::min(5, (int)input.m_TargetIndex));
            muscleInput.m_TargetTime = input.m_TargetTime;
            EvaluateClipMuscle(clip, muscleInput, clipOutput.m_Values, *motion, *pose, clipMemory);
            if (additive && workspace.m_HumanPoseWs != nullptr)
            {
                // An additive pose is the difference between the sampled pose and a reference
                // built from the clip's deltas. The reference is mirrored when the clip is and
                // moved by the clip's motion, so that both are in the same frame when subtracted.
                // The goals are then reset to identity, so they carry no offset of their own.
                human::HumanPose& reference = *workspace.m_HumanPoseWs;
                GetHumanPose(clip, clip.m_ValueArrayDelta.Get(), reference);
                if (clip.m_Mirror)
                    human::HumanPoseMirror(reference, reference);
                reference.m_RootX = math::xformMul(motion->m_MotionX, reference.m_RootX);
                human::HumanPoseSub(*pose, *pose, reference);
                for (human::HumanGoal& goal : pose->m_GoalArray)
                    goal.m_X = xform();
                // Cleared last, because the reference's root needed m_MotionX above.
                MotionOutputClear(motion);
            }
        }

        // 9. Feet speeds: the largest over the step's clips.
        if (humanoid && motion != nullptr && pose != nullptr && motion->m_DeltaTime != 0)
        {
            // Nothing here resets the workspace's speeds, so they build up over both sides and
            // over layers until a caller clears them. The goals come from the pose just evaluated,
            // and the previous feet from the motion output.
            const xform delta = MotionOutputGetDeltaTransform(motion);
            const float dt = motion->m_DeltaTime;
            const xform& left = pose->m_GoalArray[human::kLeftFootGoal].m_X;
            const xform& right = pose->m_GoalArray[human::kRightFootGoal].m_X;
            workspace.m_LeftFootSpeedT = std::max(workspace.m_LeftFootSpeedT,
                                                  FootLinearSpeed(delta, motion->m_PrevLeftFootX, left, dt));
            workspace.m_LeftFootSpeedQ = std::max(workspace.m_LeftFootSpeedQ,
                                                  FootAngularSpeed(delta, motion->m_PrevLeftFootX, left, dt));
            workspace.m_RightFootSpeedT = std::max(
                workspace.m_RightFootSpeedT, FootLinearSpeed(delta, motion->m_PrevRightFootX, right, dt));
            workspace.m_RightFootSpeedQ = std::max(
                workspace.m_RightFootSpeedQ, FootAngularSpeed(delta, motion->m_PrevRightFootX, right, dt));
        }

        // 10. Gravity and velocities as deltas.
        if ((humanoid || rootMotion) && motion != nullptr)
        {
            // The weight is the clip's own value when it binds the gravity float, 1 for generic
            // motion without a root-motion bone, and otherwise 1 or 0 by m_LoopBlendPositionY. It
            // has to be read before step 11, which may turn the destination's values into
            // differences.
            const SInt32 gravity = set.m_GravityWeightIndex;
            if (gravity >= 0 && destination != nullptr && (UInt32)gravity < destination->m_FloatCount &&
                BindingIndex(record.m_Bindings.m_FloatIndex, (UInt32)gravity) != -1)
                motion->m_GravityWeight = destination->m_FloatValues[gravity];
            else if (rootMotion && avatar.m_RootMotionBoneIndex == -1)
                motion->m_GravityWeight = 1;
            else
                motion->m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
            // Unless the caller blends velocities directly, they become distances over the clip's
            // own step, so clips running at different rates are mixed by how far they move. A
            // velocity of 3 over a step of 0.5 is stored as 1.5.
            if (!input.m_LinearVelocityBlending)
            {
                motion->m_Velocity = motion->m_Velocity * motion->m_DeltaTime;
                motion->m_AngularVelocity = motion->m_AngularVelocity * motion->m_DeltaTime;
            }
        }

        // 11.
        if (destination != nullptr && cws.m_ValueArrayStart != nullptr)
        {
            // Additive wins over looping, so a looping additive clip is not loop-blended.
            // Subtracting the start leaves the change since the clip's beginning: a float at 5
            // that started at 2 becomes 3. The loop blend takes the normalized time that
            // SampleBlendEntry worked out.
            if (additive)
                ValueArraySub(cws.m_ValueArrayStart, destination, cws.m_ReadMask);
            else if (loopBlend)
                ValueArrayLoop(cws.m_ValueArrayStart, cws.m_ValueArrayStop, destination, sampled.m_Normalized,
                               cws.m_ReadMask);
        }

        // 12-14.
        blendFactors[e] = node.m_WeightArray[k] * weight;
        RecordPlayedClip(record, side, smMemory, layerIndex, blendFactors[e], sampled.m_Time,
                         node.m_TimeScaleArray[k], sampled.m_CycleOffset, controllerMemory.m_FirstEval == 1,
                         cws);
        ++entryCount;
    }

    // A state with no clips that does not write default values holds the layer's last result. A
    // node whose clips were all skipped has a nonzero m_BlendCount and is not restored.
    if (!side.m_WriteDefaultValues && node.m_BlendCount == 0 && weight > 0)
        RestoreBlendNode(last, binding, input, layerIndex, entryCount, controllerMemory, workspace, output,
                         weight);
}

// Adds the kept values, mask, motion and human pose as one more entry, as though a clip had
// produced them. Parts that were not kept leave their slot as it was. No played clip is recorded,
// so a held state adds nothing to that list.
void RestoreBlendNode(const BlendingState& state, const ControllerBindingConstant& binding,
                      const AvatarInput& input, UInt32 layerIndex, UInt32& entryCount, ControllerMemory&,
                      AvatarWorkspace& workspace, AvatarOutput* output, float weight)
{
    ControllerWorkspace& cws = *workspace.m_ControllerWorkspace;
    ClipBlendingState& scratch = *cws.m_BlendingClipState;
    const UInt32 e = entryCount;
    // With no slot left, the kept result is dropped and entryCount stays as it is.
    if (e >= scratch.m_Size)
        return;
    const AvatarConstant& avatar = *binding.m_Avatar;
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasRootMotion(avatar, input.m_ApplyRootMotion);
    const LayerConstant& layer = *binding.m_Controller->m_LayerArray[layerIndex];
    ValueArray* destination = EntryValues(workspace, output, e);
    if (destination != nullptr && !state.m_DynamicValuesBlending.IsNull())
        ValueArrayCopy(state.m_DynamicValuesBlending.Get(), destination);
    // Without a kept mask the entry counts as unread: as the first one it starts the union empty,
    // and as a later one it adds nothing.
    const bool read = cws.m_ReadMask != nullptr && !state.m_DynamicValuesBlendingMask.IsNull();
    if (read)
        CopyValueMask(cws.m_ReadMask, state.m_DynamicValuesBlendingMask.Get());
    AddEntryMask(cws, e, read);
    if ((humanoid || rootMotion) && scratch.m_MotionBlending[e] != nullptr &&
        !state.m_MotionBlending.IsNull())
        MotionOutputCopy(scratch.m_MotionBlending[e], state.m_MotionBlending.Get(), rootMotion, humanoid,
                         layer.m_BodyMask);
    if (humanoid && scratch.m_HumanPoseBlending[e] != nullptr && !state.m_HumanPoseBlending.IsNull())
        *scratch.m_HumanPoseBlending[e] = *state.m_HumanPoseBlending;
    // The weight goes into the scratch state's own array, while EvaluateBlendNode writes to the
    // array it was handed, so a caller that reads both kinds of entry from one place has to pass
    // this one.
    scratch.m_BlendFactor[e] = weight;
    ++entryCount;
}
} // namespace animation
} // namespace kinetra
