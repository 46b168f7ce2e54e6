#pragma once
// One animator step over the records of AvatarConstant.h: the state machines, the layers with
// their weights, masks and blending modes, the root, retargeting, IK and the final pose. The
// animator calls them in this order; every step after the state machines may run in a job, one
// animator per job.

#include "Runtime/kinetra/animation/AvatarConstant.h"

namespace kinetra
{
struct ValueArray;
struct ValueArrayMask;

namespace animation
{
struct AnimationSetMemory;

void EvaluateAvatarSM(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output,
                      AvatarMemory* memory, AvatarWorkspace* workspace, const ControllerConstant* controller,
                      const AnimationSet* animationSet);
void EvaluateAvatarLayers(const ControllerBindingConstant* binding, const AvatarInput* input,
                          AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace,
                          AnimationSetMemory* setMemory);
// Clip scratch blocks the running thread has built to lend to layer passes (for tests).
UInt64 ThreadClipScratchBuilt();
// What the layers leave to the defaults as they go: whether the default mask already holds the
// values no layer wrote, and whether any of them is left to copy.
struct LayerDefaults
{
    bool m_MaskSet = false;
    bool m_Left = true;
};
// Layer l by the general evaluation, as EvaluateAvatarLayers takes it whenever no shorter one gives
// the same result: its blend, then its values, motion and pose added to the output.
void EvaluateLayer(const ControllerBindingConstant* binding, const AvatarInput* input, UInt32 l,
                   AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace,
                   AnimationSetMemory* setMemory, LayerDefaults& defaults);
// After the layers: the defaults where no layer wrote, then the values the parameters drive.
void FinishLayerValues(const ControllerBindingConstant* binding, AvatarOutput* output, AvatarMemory* memory,
                       AvatarWorkspace* workspace, LayerDefaults& defaults);
// Whether a layer's values already lie in the output where its mask is set, and what lies there
// where it is clear.
enum LayerOutputWrite
{
    kLayerOutputNotWritten,
    // Layer 0's single clip sampled straight into it: elsewhere what the sampling fell back on.
    kLayerOutputSampled,
    // A blend into the kept record that wrote the output alongside: elsewhere the defaults.
    kLayerOutputBlended
};
// One layer's result into layerState, which may be the layer's kept state itself; output is given
// for layer 0 only. Returns how many clips the layer blended.
UInt32 EvaluateOneLayer(const ControllerBindingConstant* binding, const AvatarInput* input, UInt32 layerIndex,
                        BlendingState* layerState, AvatarMemory* memory, AvatarWorkspace* workspace,
                        AvatarOutput* output, AnimationSetMemory* setMemory, LayerOutputWrite& wroteOutput);
LayerOutputWrite BlendDynamicStates(const ValueArray* defaults, const ValueArrayMask* layerMask,
                                    ValueArray* const* clipValues, const float* factors, UInt32 count,
                                    ValueArray* layerValues, ValueArray* memoryValues,
                                    ValueArrayMask* memoryMask, ValueArray* output, bool additive);
void BlendMotionStates(MotionOutput* const* clipMotions, const float* factors, UInt32 count,
                       MotionOutput* layerMotion, MotionOutput* memoryMotion, bool rootMotion, bool humanoid,
                       const human::HumanPoseMask& mask);
void BlendHumanStates(human::HumanPose* const* clipPoses, const float* factors, UInt32 count,
                      human::HumanPose* layerPose, human::HumanPose* memoryPose,
                      const human::HumanPoseMask& mask);
void BlendingStateCopy(const BlendingState& source, BlendingState& destination, bool rootMotion,
                       bool humanoid, const human::HumanPoseMask& mask);
void AddMotionLayer(const MotionOutput& layerMotion, UInt32 layerIndex, float weight, bool additive,
                    MotionOutput& output, bool rootMotion, bool humanoid, const human::HumanPoseMask& mask);
void AddHumanLayer(const human::Human* human, const human::HumanPose& layerPose, human::HumanPoseMask mask,
                   UInt32 layerIndex, float weight, bool additive, human::HumanPose& pose,
                   human::HumanPose& basePose);

void EvaluateAvatarX(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output,
                     AvatarMemory* memory, AvatarWorkspace* workspace);
void EvaluateAvatarRetarget(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output,
                            AvatarMemory* memory, AvatarWorkspace* workspace,
                            const ControllerConstant* controller);
// With a delta time of 0 (a paused animator) a stabilised foot keeps its last solved place.
void SetIKOnFeet(bool left, const AvatarConstant* avatar, const AvatarInput* input, AvatarMemory* memory,
                 AvatarWorkspace* workspace, AvatarOutput* output);
void EvaluateAvatarIK(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output,
                      AvatarMemory* memory, AvatarWorkspace* workspace, const ControllerConstant* controller,
                      bool updateHints);
void EvaluateAvatarEnd(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output,
                       AvatarMemory* memory, AvatarWorkspace* workspace);

// All-node forms. skip: per node, -1 for the nodes to fill (null: all).
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose,
                           const ValueArray& values, const SkeletonTQSMap* tqsMap,
                           skeleton::SkeletonPose& pose, const SInt32* skip, bool skipRoot);
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* tqsMap, ValueArray& values);
} // namespace animation
} // namespace kinetra
