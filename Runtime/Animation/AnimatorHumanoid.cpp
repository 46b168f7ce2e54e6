// A humanoid Animator's goals, hints, look-at and body in its output pose, its bones, feet and
// target: what scripts steer between the animation pass and the IK pass.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorMath.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

using namespace animatormath;
namespace kh = kinetra::human;

namespace
{
// May return null. Callers in this file test IsHumanoidInitialized first and then dereference the
// result unchecked.
kh::HumanPose* OutputPose(const Animator::KinetraDataSet& set)
{
    return set.m_AvatarOutput != nullptr ? set.m_AvatarOutput->m_HumanPoseOutput : nullptr;
}

// Fixed rotation between a goal's stored orientation and the one scripts see. Reading multiplies
// by it and writing by its conjugate, so both sides have to use this same value.
math::float4 GoalOffset(int goal)
{
    return math::quatNormalize(kh::HumanGetGoalOrientationOffset((kh::Goal)goal));
}
} // namespace

// Gate for access to the human pose: true only with avatar memory, a human avatar and an allocated
// output pose.
bool Animator::IsHumanoidInitialized() const
{
    const KinetraDataSet& set = m_EvaluationDataSet;
    return set.m_AvatarMemory != nullptr && set.m_AvatarConstant != nullptr && set.m_AvatarConstant->isHuman() &&
           OutputPose(set) != nullptr;
}

// Valid goals run from 0 to kLastGoal - 1, and anything else logs an error against this Animator.
bool Animator::ValidateGoalIndex(int goal) const
{
    if (goal >= 0 && goal < kh::kLastGoal)
        return true;
    ErrorStringObject("Invalid Goal Index", this);
    return false;
}

// A goal of the humanoid output pose, null (said for a bad index) otherwise.
#define ORVEX_GOAL_OR(neutral)                                                                               \
    if (!ValidateGoalIndex(goal) || !IsHumanoidInitialized())                                                            \
        return neutral;                                                                                       \
    kh::HumanGoal& g = OutputPose(m_EvaluationDataSet)->m_GoalArray[goal]

// The macro returns the neutral value for a bad index or an Animator without a human pose.
// Otherwise it declares g as a reference into the output pose.
Vector3f Animator::GetGoalPosition(int goal) const
{
    ORVEX_GOAL_OR(Vector3f(0, 0, 0));
    return ToVector3(g.m_X.t);
}

// The empty macro argument turns the early exit into a plain return. Since g is a reference, the
// assignment changes the output pose directly.
void Animator::SetGoalPosition(int goal, const Vector3f& position)
{
    ORVEX_GOAL_OR();
    g.m_X.t = ToFloat4(position);
}

Quaternionf Animator::GetGoalRotation(int goal) const
{
    ORVEX_GOAL_OR(Quaternionf(0, 0, 0, 1));
    // Undoes the conjugate applied in SetGoalRotation. With an offset of 90 degrees about X,
    // setting 30 degrees about X stores -60, and reading adds 90 to give 30 again.
    return ToQuaternion(math::quatNormalize(math::quatMul(g.m_X.q, GoalOffset(goal))));
}

void Animator::SetGoalRotation(int goal, const Quaternionf& rotation)
{
    ORVEX_GOAL_OR();
    g.m_X.q = math::quatNormalize(math::quatMul(ToQuat4(rotation), math::quatConj(GoalOffset(goal))));
}

float Animator::GetGoalWeightPosition(int goal) const
{
    ORVEX_GOAL_OR(0.0f);
    return g.m_WeightT;
}

// The weight is stored as given, with no clamping. The same holds for the rotation and hint
// weights.
void Animator::SetGoalWeightPosition(int goal, float weight)
{
    ORVEX_GOAL_OR();
    g.m_WeightT = weight;
}

float Animator::GetGoalWeightRotation(int goal) const
{
    ORVEX_GOAL_OR(0.0f);
    return g.m_WeightR;
}

void Animator::SetGoalWeightRotation(int goal, float weight)
{
    ORVEX_GOAL_OR();
    g.m_WeightR = weight;
}

// Hints live in the goal they belong to, so they take the same index, but they have a position
// weight of their own.
Vector3f Animator::GetHintPosition(int goal) const
{
    ORVEX_GOAL_OR(Vector3f(0, 0, 0));
    return ToVector3(g.m_HintT);
}

void Animator::SetHintPosition(int goal, const Vector3f& position)
{
    ORVEX_GOAL_OR();
    g.m_HintT = ToFloat4(position);
}

float Animator::GetHintWeightPosition(int goal) const
{
    ORVEX_GOAL_OR(0.0f);
    return g.m_HintWeightT;
}

void Animator::SetHintWeightPosition(int goal, float weight)
{
    ORVEX_GOAL_OR();
    g.m_HintWeightT = weight;
}
#undef ORVEX_GOAL_OR

// Like the other look-at and body setters, this does nothing, and logs nothing, without an
// initialized human pose.
void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (IsHumanoidInitialized())
        OutputPose(m_EvaluationDataSet)->m_LookAtPosition = ToFloat4(position);
}

// The four look-at weights share one vector: x is clamp, y body, z head and w eyes. Each setter
// changes its own component and leaves the other three.
void Animator::SetLookAtClampWeight(float weight)
{
    if (IsHumanoidInitialized())
        OutputPose(m_EvaluationDataSet)->m_LookAtWeight.x = weight;
}

void Animator::SetLookAtBodyWeight(float weight)
{
    if (IsHumanoidInitialized())
        OutputPose(m_EvaluationDataSet)->m_LookAtWeight.y = weight;
}

void Animator::SetLookAtHeadWeight(float weight)
{
    if (IsHumanoidInitialized())
        OutputPose(m_EvaluationDataSet)->m_LookAtWeight.z = weight;
}

void Animator::SetLookAtEyesWeight(float weight)
{
    if (IsHumanoidInitialized())
        OutputPose(m_EvaluationDataSet)->m_LookAtWeight.w = weight;
}

Vector3f Animator::GetBodyPosition() const
{
    return IsHumanoidInitialized() ? ToVector3(OutputPose(m_EvaluationDataSet)->m_RootX.t) : Vector3f(0, 0, 0);
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    if (IsHumanoidInitialized())
        OutputPose(m_EvaluationDataSet)->m_RootX.t = ToFloat4(position);
}

// Normalizes on reading, because SetBodyRotation stores the quaternion exactly as it was passed.
Quaternionf Animator::GetBodyRotation() const
{
    return IsHumanoidInitialized() ? ToQuaternion(math::quatNormalize(OutputPose(m_EvaluationDataSet)->m_RootX.q))
                        : Quaternionf(0, 0, 0, 1);
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (IsHumanoidInitialized())
        OutputPose(m_EvaluationDataSet)->m_RootX.q = ToQuat4(rotation);
}

// Maps the script's bone index to a human bone, that to an avatar skeleton node, and the node to a
// bound transform. A failure at any step gives null.
Transform* Animator::GetBoneTransform(int humanBone)
{
    const KinetraDataSet& set = m_EvaluationDataSet;
    const Avatar* avatar = GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (set.m_AvatarMemory == nullptr || constant == nullptr || !constant->isHuman())
        return nullptr;
    const int human = HumanTrait::GetBoneId(*avatar, humanBone);
    if (human < 0 || (UInt32)human >= constant->m_HumanSkeletonIndexCount)
        return nullptr;
    // A negative entry means the avatar maps no skeleton node to this human bone.
    const SInt32 node = constant->m_HumanSkeletonIndexArray[human];
    const OrvexEngine::Animation::AvatarBindingConstant* binding = set.m_AvatarBindingConstant;
    if (node < 0 || binding == nullptr)
        return nullptr;
    // With a full hierarchy the node indexes the bindings directly, and the entry may be null when
    // unbound.
    if (m_HasTransformHierarchy)
        return (UInt32)node < binding->skeletonBindingCount ? binding->skeletonBindings[node] : nullptr;
    // Without a hierarchy only exposed transforms exist, so a bone that was not exposed gives
    // null.
    for (UInt32 i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].skeletonIndex == node)
            return binding->exposedTransforms[i].transform;
    return nullptr;
}

bool Animator::IsBoneTransform(const Transform* transform) const
{
    const OrvexEngine::Animation::AvatarBindingConstant* binding = m_EvaluationDataSet.m_AvatarBindingConstant;
    // A null transform has to be rejected here, because unbound nodes are stored as null and would
    // compare equal to it.
    if (m_EvaluationDataSet.m_AvatarMemory == nullptr || binding == nullptr || transform == nullptr)
        return false;
    if (m_HasTransformHierarchy)
    {
        for (UInt32 i = 0; i < binding->skeletonBindingCount; ++i)
            if (binding->skeletonBindings[i] == transform)
                return true;
        return false;
    }
    // An exposed transform with index -1 matched no skeleton node and so does not count as a bone.
    for (UInt32 i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].transform == transform && binding->exposedTransforms[i].skeletonIndex != -1)
            return true;
    return false;
}

// The return value tells whether the ID names a muscle of a human avatar, not whether a value was
// sampled: true with 0 is possible when there is no output yet.
bool Animator::GetMuscleValue(UInt32 muscleId, float* value) const
{
    *value = 0.0f;
    const Avatar* avatar = GetAvatar();
    if (avatar == nullptr || !avatar->IsHuman())
        return false;
    const int index = kinetra::animation::FindMuscleIndex(muscleId);
    if (index < 0)
        return false;
    // Reads the sampling data set, unlike the goal and body accessors, which use the evaluation
    // one.
    const KinetraDataSet& set = m_SamplingDataSet;
    const kinetra::animation::AvatarOutput* output = set.m_AvatarOutput;
    if (set.m_GenericBindingConstant != nullptr && output != nullptr && output->m_HumanPoseOutput != nullptr &&
        output->m_MotionOutput != nullptr)
        *value = kinetra::animation::GetMuscleCurveValue(*output->m_HumanPoseOutput, output->m_MotionOutput->m_MotionX,
                                                         output->m_MotionOutput->m_Pivot, index);
    return true;
}

// Falls back to a scale of one, so code that multiplies by it still works before initialization.
Vector3f Animator::GetAvatarScale() const
{
    const kinetra::animation::AvatarMemory* memory = m_EvaluationDataSet.m_AvatarMemory;
    return memory != nullptr ? ToVector3(memory->m_AvatarX.s) : Vector3f(1, 1, 1);
}

float Animator::GetLeftFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetLeftFeetBottomHeight() : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetRightFeetBottomHeight() : 0.0f;
}

float Animator::GetFeetPivotActive() const
{
    const KinetraDataSet& set = m_EvaluationDataSet;
    return set.m_AvatarMemory != nullptr && set.m_AvatarInput != nullptr ? set.m_AvatarInput->m_FeetPivotActive : 0.0f;
}

// The value is dropped silently when the Animator has no avatar memory or input yet.
void Animator::SetFeetPivotActive(float value)
{
    if (m_EvaluationDataSet.m_AvatarMemory != nullptr && m_EvaluationDataSet.m_AvatarInput != nullptr)
        m_EvaluationDataSet.m_AvatarInput->m_FeetPivotActive = value;
}

bool Animator::GetStabilizeFeet() const
{
    const KinetraDataSet& set = m_EvaluationDataSet;
    return set.m_AvatarMemory != nullptr && set.m_AvatarInput != nullptr && set.m_AvatarInput->m_StabilizeFeet;
}

void Animator::SetStabilizeFeet(bool value)
{
    if (m_EvaluationDataSet.m_AvatarMemory != nullptr && m_EvaluationDataSet.m_AvatarInput != nullptr)
        m_EvaluationDataSet.m_AvatarInput->m_StabilizeFeet = value;
}

float Animator::GetPivotWeight() const
{
    const kinetra::animation::AvatarMemory* memory = m_EvaluationDataSet.m_AvatarMemory;
    return memory != nullptr ? memory->m_PivotWeight : 0.0f;
}

Quaternionf Animator::GetTargetRotation() const
{
    const KinetraDataSet& set = m_EvaluationDataSet;
    if (set.m_AvatarMemory == nullptr || set.m_AvatarInput == nullptr)
        return m_TargetRotation;
    const int target = set.m_AvatarInput->m_TargetIndex;
    // Only targets 2 to 5 correspond to goals and need an orientation offset: 2 uses goal 0 and 5
    // uses goal 3. Targets 0 and 1 return the stored rotation unchanged.
    if (target < 2 || target > 5)
        return m_TargetRotation;
    return ToQuaternion(math::quatMul(ToQuat4(m_TargetRotation), GoalOffset(target - 2)));
}

bool Animator::ValidateTargetIndex(int targetIndex)
{
    // Negative indices too: the target table has six entries.
    if (targetIndex >= 0 && targetIndex <= 5)
        return true;
    ErrorString("Invalid Target Index");
    return false;
}

// The index is checked first, so a bad one is reported even before initialization. IsInitialize
// must pass before the writes below, which use m_AvatarInput without a test of their own.
void Animator::SetTarget(int targetIndex, float targetNormalizedTime)
{
    if (!ValidateTargetIndex(targetIndex) || !IsInitialize())
        return;
    // A match in progress keeps its target and time, and the call ends with an error instead of
    // changing them midway.
    if (IsMatchingTarget())
    {
        ErrorStringObject("Calling Animator::SetTarget while already Matching Target does not have any effect", this);
        return;
    }
    m_EvaluationDataSet.m_AvatarInput->m_TargetIndex = targetIndex;
    m_EvaluationDataSet.m_AvatarInput->m_TargetTime = targetNormalizedTime;
}
