/*
 * Checks what an Animator offers for humanoid characters: goals, hints, look-at, bones, target
 * matching and muscle values. MakeHumanoidMover prepares an Animator with a slide controller and
 * an avatar made from its own game object, and the tests set values on it and read them back. For
 * contrast, Animators without an avatar must return neutral values. Muscle values take another
 * path: a clip is built in memory and sampled through SamplingController, and the value is then
 * read from the sampled pose.
 */
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"
#include "Tests/Runtime/Animation/HumanoidRig.h"

#include <cmath>

namespace
{
// A controller that answers a sampling request with one state playing the clip.
class SamplingController : public AnimatorController
{
  public:
    SamplingController(MemLabelId label, ObjectCreationMode mode)
        : AnimatorController(label, mode)
    {
    }
    // Builds the smallest controller that can play: one layer on machine 0, whose only state holds
    // one blend tree for clip ID 0. The clip argument is ignored, since the result refers to the
    // clip only by that ID. Everything is taken from the caller's allocator, so the caller decides
    // how long the result lives.
    kinetra::animation::ControllerConstant* BuildCustomController(const AnimationClip&,
                                                                  kinetra::memory::Allocator& a) const override
    {
        using namespace kinetra::animation;
        namespace sm = kinetra::statemachine;
        kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(nullptr, 0, a);
        BlendTreeConstant* trees[] = {CreateBlendTreeConstant(0u, a)};
        // The numbers after the tree count fill the name and path slots, where other controllers
        // pass hashes. No name table goes with them, so plain small IDs do.
        sm::StateConstant* states[] = {
            sm::CreateStateConstant(nullptr, 0, 1.0f, false, true, false, 0.0f, trees, 1, 1, 2, 3, 0, false, a)};
        sm::StateMachineConstant* machines[] = {sm::CreateStateMachineConstant(states, 1, 0, nullptr, 0, nullptr, 0, 1, a)};
        LayerConstant* layers[] = {CreateLayerConstant(0, 0, a)};
        return CreateControllerConstant(1, layers, 1, machines, values, kinetra::CreateValueArray(values, a), a);
    }
};

class AnimatorHumanoidTests : public AnimatorPlayFixture
{
  protected:
    Animator& MakeHumanoidMover()
    {
        Animator& animator = MakeMover(MakeSlideController(false, true), "Humanoid");
        // The avatar is made from the Animator's game object, so the Animator must exist first and
        // is given the avatar afterwards.
        animator.SetAvatarInstanceID(MakeHumanoid(animator.GetGameObject()).GetInstanceID());
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference. A failure here is recorded, but the calling test goes
        // on.
        EXPECT_TRUE(animator.IsInitialize());
        EXPECT_TRUE(animator.IsHumanoidInitialized());
        return animator;
    }
};

TEST_F(AnimatorHumanoidTests, GoalsHintsAndBodyRoundTripThroughTheOutputPose)
{
    Animator& animator = MakeHumanoidMover();
    // The only update in this test. Everything set below is read back without another evaluation
    // in between, so the getters must see the values the setters stored.
    animator.Update(0.1f);
    // A quarter turn about y: sine and cosine of 45 degrees are both 0.7071, and their squares add
    // up to 1, so the quaternion is normalized.
    const float h = std::sqrt(0.5f);
    const Quaternionf turned(0.0f, h, 0.0f, h);
    for (int goal = 0; goal < 4; ++goal)
    {
        animator.SetGoalRotation(goal, turned);
        const Quaternionf back = animator.GetGoalRotation(goal);
        // Comparing each component also fixes the sign, although a quaternion and its negative
        // describe the same rotation.
        EXPECT_NEAR(back.x, turned.x, 1e-6f) << goal;
        EXPECT_NEAR(back.y, turned.y, 1e-6f) << goal;
        EXPECT_NEAR(back.z, turned.z, 1e-6f) << goal;
        EXPECT_NEAR(back.w, turned.w, 1e-6f) << goal;
    }
    animator.SetGoalPosition(2, Vector3f(1, 2, 3));
    // Position and rotation weights differ, so a setter that wrote to the wrong one would be
    // noticed.
    animator.SetGoalWeightPosition(2, 0.5f);
    animator.SetGoalWeightRotation(2, 0.25f);
    animator.SetHintPosition(1, Vector3f(0, 0.5f, 0.2f));
    animator.SetHintWeightPosition(1, 0.75f);
    EXPECT_EQ(animator.GetGoalPosition(2), Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(animator.GetGoalWeightPosition(2), 0.5f);
    EXPECT_FLOAT_EQ(animator.GetGoalWeightRotation(2), 0.25f);
    EXPECT_EQ(animator.GetHintPosition(1), Vector3f(0, 0.5f, 0.2f));
    EXPECT_FLOAT_EQ(animator.GetHintWeightPosition(1), 0.75f);
    // The look-at weights are one vector: each setter changes its own component.
    animator.SetLookAtPosition(Vector3f(4, 5, 6));
    animator.SetLookAtClampWeight(0.1f);
    animator.SetLookAtBodyWeight(0.2f);
    animator.SetLookAtHeadWeight(0.3f);
    animator.SetLookAtEyesWeight(0.4f);
    const kinetra::human::HumanPose& pose = *animator.GetEvaluationDataSet().m_AvatarOutput->m_HumanPoseOutput;
    EXPECT_EQ(pose.m_LookAtPosition, math::float4(4, 5, 6, 0));
    // Four different values in the order clamp, body, head, eyes show which component each setter
    // owns.
    EXPECT_EQ(pose.m_LookAtWeight, math::float4(0.1f, 0.2f, 0.3f, 0.4f));
    animator.SetBodyPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(animator.GetBodyPosition(), Vector3f(0, 1, 0));
    animator.SetStabilizeFeet(true);
    EXPECT_TRUE(animator.GetStabilizeFeet());
    animator.SetFeetPivotActive(0.5f);
    EXPECT_FLOAT_EQ(animator.GetFeetPivotActive(), 0.5f);
    // The rig's bones are found through the human table.
    Transform* hips = animator.GetBoneTransform(0);
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->GetName(), std::string("Hips"));
    EXPECT_TRUE(animator.IsBoneTransform(hips));
    EXPECT_FALSE(animator.IsBoneTransform(&SliderOf(animator)));
    EXPECT_EQ(animator.GetBoneTransform(-1), nullptr);
}

TEST_F(AnimatorHumanoidTests, BadIndicesAreSaidAndAGenericAnimatorGivesNeutralValues)
{
    Animator& animator = MakeHumanoidMover();
    {
        LogCapture log;
        // Goals run from 0 to 3, so 4 is the first index past the end. The getter returns zero and
        // the setter below has no effect to check, but each logs once, which gives the count of 2.
        EXPECT_EQ(animator.GetGoalPosition(4), Vector3f(0, 0, 0));
        animator.SetGoalWeightRotation(-1, 1.0f);
        EXPECT_EQ(log.Count("Invalid Goal Index"), 2);
        animator.SetTarget(-1, 0.5f);
        animator.SetTarget(6, 0.5f);
        EXPECT_EQ(log.Count("Invalid Target Index"), 2);
    }
    // While a match runs, SetTarget changes nothing and says so.
    animator.Update(0.1f);
    Animator::MatchTargetWeightMask mask = {Vector3f(1, 1, 1), 0.0f};
    // The matching is active as soon as the call returns, with no update in between. The all-zero
    // rotation goes together with a rotation weight of 0.
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 0), 2, mask, 0.5f, 0.9f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    {
        LogCapture log;
        animator.SetTarget(4, 0.3f);
        EXPECT_TRUE(log.Contains("Calling Animator::SetTarget while already Matching Target does not have any effect"));
    }

    // No avatar is set, so this Animator is initialized without being humanoid. Its getters must
    // still answer: identity rotation, weight 0, no bone and scale 1.
    Animator& generic = MakeMover(MakeSlideController(), "Generic");
    ASSERT_TRUE(generic.IsInitialize());
    EXPECT_FALSE(generic.IsHumanoidInitialized());
    const Quaternionf body = generic.GetBodyRotation();
    EXPECT_EQ(body.w, 1.0f);
    EXPECT_EQ(generic.GetGoalWeightPosition(1), 0.0f);
    EXPECT_EQ(generic.GetBoneTransform(0), nullptr);
    EXPECT_EQ(generic.GetAvatarScale(), Vector3f(1, 1, 1));
}
TEST_F(AnimatorHumanoidTests, MuscleValuesComeFromTheLastSampledPose)
{
    SamplingController& controller =
        *ORVEX_NEW(SamplingController, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    // The object is created directly and not through Object::Produce, so it is given its instance
    // ID here. Animators refer to their controller by that ID.
    Object::AllocateAndAssignInstanceID(&controller);
    controller.Reset();
    Animator& animator = MakeMover(controller, "Sampled");
    animator.SetAvatarInstanceID(MakeHumanoid(animator.GetGameObject()).GetInstanceID());
    // The hash covers the whole muscle name, all 16 characters. The bone name "Spine" alone is not
    // a muscle, so its hash is refused below.
    const UInt32 spine = kinetra::crc32("Spine Front-Back", 16);
    // Starts at 1 so that the 0 found after the call proves that the call wrote it.
    float value = 1.0f;
    // Before any sample the muscle is known but has no value.
    EXPECT_TRUE(animator.GetMuscleValue(spine, &value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(animator.GetMuscleValue(kinetra::crc32("Spine", 5), &value));

    // A clip bending the spine to 0.25 from 0.5 s on.
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip.Reset();
    // The last two keys are equal, so the curve is flat from 0.5 to 1 and the sample at 0.75 must
    // give 0.25.
    AnimationCurveTpl<float> bend;
    bend.AddKey(KeyframeTpl<float>(0, 0.0f));
    bend.AddKey(KeyframeTpl<float>(0.5f, 0.25f));
    bend.AddKey(KeyframeTpl<float>(1, 0.25f));
    GenericBinding binding = {};
    binding.classID = 95;
    binding.customType = 8;
    // The binding takes the muscle's index, whereas GetMuscleValue is asked with the hash of its
    // name.
    binding.attribute = (UInt32)kinetra::animation::FindMuscleIndex(spine);
    KinetraClipBuilder builder;
    AddGenericCurveToClipBuilder(bend, binding, builder);
    ASSERT_TRUE(PrepareClipBuilder(builder));
    // The clip lends its own binding constant and allocator, so the muscle data lives in the
    // clip's memory. The builder must have been prepared before this call.
    kinetra::animation::ClipMuscleConstant* muscle =
        BuildMuscleClip(builder, AnimationClipSettings(), false, clip.GetBindingConstant(), clip.GetClipAllocator());
    ASSERT_NE(muscle, nullptr);
    clip.SetRuntimeAsset(muscle, sizeof(kinetra::animation::ClipMuscleConstant));
    ASSERT_TRUE(animator.Sample(clip, 0.75f));
    EXPECT_TRUE(animator.GetMuscleValue(spine, &value));
    EXPECT_NEAR(value, 0.25f, 1e-5f);

    // A generic Animator has no muscles.
    Animator& generic = MakeMover(MakeSlideController(), "Generic");
    // The variable still holds about 0.25 from the sample, so the 0 checked next shows that the
    // result is written even when the call returns false.
    EXPECT_FALSE(generic.GetMuscleValue(spine, &value));
    EXPECT_EQ(value, 0.0f);
}
} // namespace
