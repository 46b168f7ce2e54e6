#pragma once
// Samples the clips one side of a layer's state machine plays into entries of the controller's
// clip scratch (values, root motion, humanoid pose, blend factor) and records them for the
// animator's events; and the value and pose conversions the sampling uses.

#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/math/Math.h"

namespace kinetra
{
struct ValueArray;
struct ValueArrayMask;

namespace skeleton
{
struct Skeleton;
struct SkeletonPose;
} // namespace skeleton

namespace statemachine
{
struct BlendNode;
struct StateBlendOutput;
struct StateMachineMemory;
struct StateMachineOutput;
} // namespace statemachine

namespace animation
{
struct AnimationSet;
struct AnimationSetClip;
struct ControllerWorkspace;
struct AvatarInput;
struct AvatarOutput;
struct AvatarWorkspace;
struct AnimationSetMemory;
struct BlendingState;
struct ClipBindings;
struct ClipMemory;
struct ClipMuscleConstant;
struct ClipOutput;
struct ControllerBindingConstant;
struct ControllerMemory;
struct MotionOutput;
struct SkeletonTQSMap;

// Samples the clips of one side. output is given for layer 0 only: its first clip then lands in
// the output values directly. Never adds more entries than the clip scratch holds. Entry 0's read
// mask replaces the workspace's blend mask and later entries' add to it, so a layer that adds no
// entry clears that mask itself. RestoreBlendNode's entry does the same.
void EvaluateBlendNode(const ControllerBindingConstant& binding, const AvatarInput& input, UInt32 layerIndex,
                       bool additive, bool leftSide, UInt32& entryCount, ControllerMemory& controllerMemory,
                       AvatarWorkspace& workspace, AvatarOutput* output, AnimationSetMemory& setMemory,
                       float* blendFactors, float weight);
// Where SampleBlendEntry sampled its clip.
struct SampledClipTime
{
    float m_Time;        // seconds into the clip
    float m_Normalized;  // within the clip's cycle
    float m_CycleOffset; // the clip's and the node's
};
// Samples the clip of entry k of a side's blend node at the side's time into clipOutput, and its
// values over defaults into destination when that, the defaults and the read mask are given (and
// into kept as well when given).
// record and clipMemory are the set's for the entry's slot, which the caller has checked.
// Returns whether it wrote the values.
bool SampleBlendEntry(const AnimationSet& set, const AnimationSetClip& record, ClipMemory& clipMemory,
                      const statemachine::StateBlendOutput& side, const statemachine::BlendNode& node,
                      UInt32 k, ClipOutput& clipOutput, const ValueArray* defaults, ValueArray* destination,
                      ValueArrayMask* readMask, SampledClipTime& sampled, ValueArray* kept = nullptr);
// Within the blend's tolerance of weight 1, at which it copies its one clip instead of weighting it;
// the one-clip layer takes the same test, so it stands in for the blend exactly where the blend copies.
inline bool IsFullWeight(float factor)
{
    return std::fabs(factor - 1) <= 0.000001f;
}
// The only layer of a generic avatar without root motion, playing the one clip of node (the left
// side's of its machine) at weight 1 outside any transition: what the general layer evaluation and
// its blend leave in the output values, the kept record and its mask and the played clips, without
// the masks' clears, unions and copies. The read mask, a sampling's scratch, is written only where
// the set has a mask for the layer, which takes from it. Returns false, having touched nothing, when
// the step is not of that kind after all. The layer mask would be the clip's read mask, and where
// it is clear the clip's values already are the defaults, so the output needs no defaults but where
// the set's layer mask clears a value.
// Unchecked: binding.m_AnimationSet, cws.m_ReadMask, output.m_DynamicValuesOutput and the first
// layer's kept record (cmem.m_BlendingStateArray[0].m_DynamicValuesBlending) are set, as
// OneClipLayerShape, the caller's test of the shape, ensures; setMemory.m_ClipOutput and the kept
// record's mask are set, as their creation ensures. The kept record, its mask and the output values
// are made from the binding's one layout and so have the same counts (asserted).
bool SampleOneClipLayer(const ControllerBindingConstant& binding, ControllerMemory& cmem,
                        ControllerWorkspace& cws, AvatarOutput& output, AnimationSetMemory& setMemory,
                        const statemachine::StateMachineOutput& smOutput,
                        const statemachine::StateMachineMemory& smMemory,
                        const statemachine::BlendNode& node);
// Appends the record of a clip sampled at time (seconds into the clip) for the animator's events,
// while the played list has room.
void RecordPlayedClip(const AnimationSetClip& record, const statemachine::StateBlendOutput& side,
                      const statemachine::StateMachineMemory& smMemory, UInt32 layerIndex, float weight,
                      float time, float timeScale, float cycleOffset, bool firstEval,
                      ControllerWorkspace& cws);
// Appends a saved layer result as one entry.
void RestoreBlendNode(const BlendingState& state, const ControllerBindingConstant& binding,
                      const AvatarInput& input, UInt32 layerIndex, UInt32& entryCount,
                      ControllerMemory& controllerMemory, AvatarWorkspace& workspace, AvatarOutput* output,
                      float weight);

// An integer curve whose value falls outside the remap table (or is not finite) takes the default.
// With kept, every value stored also goes into kept, which has the values' counts.
void ValuesFromClip(const ValueArray& defaults, const ClipMuscleConstant& muscleClip,
                    const ClipOutput& clipOutput, const ClipBindings& bindings, SInt32 integerRemapStride,
                    ValueArray& values, ValueArrayMask& mask, bool defaultMask, ValueArray* kept = nullptr);
void DeltasFromClip(const ClipMuscleConstant& muscleClip, const ClipBindings& bindings,
                    const ValueArrayMask& mask, ValueArray& startValues, ValueArray& stopValues);
// The root-motion bone keeps its world transform while motionX takes over the chain's root.
void AdjustPoseForMotion(const ControllerBindingConstant& binding, const math::xform& motionX,
                         ValueArray& values, skeleton::SkeletonPose& poseA, skeleton::SkeletonPose& poseB);
void ComputeRootMotion(const ControllerBindingConstant& binding, MotionOutput& motion, ValueArray& values,
                       AvatarWorkspace& workspace);

// Chain forms: from the chain's first node down to node, stopping at stopNode; chainToAvatar maps
// chain nodes to avatar nodes (null: the same). A component without a value comes from the
// default pose, or is left alone when writing values.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose,
                           const ValueArray& values, const SkeletonTQSMap* tqsMap,
                           const SInt32* chainToAvatar, skeleton::SkeletonPose& pose, int node, int stopNode);
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* tqsMap, const SInt32* chainToAvatar, ValueArray& values,
                           int node, int stopNode);
} // namespace animation
} // namespace kinetra
