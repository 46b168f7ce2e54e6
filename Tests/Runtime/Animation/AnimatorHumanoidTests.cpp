#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"
#include "Tests/Runtime/Animation/HumanoidRig.h"

#include <cmath>

namespace
{
class AnimatorHumanoidTests : public AnimatorPlayFixture
{
  protected:
    Animator& MakeHumanoidMover()
    {
        Animator& animator = MakeMover(MakeSlideController(false, true), "Humanoid");
        animator.SetAvatarInstanceID(MakeHumanoid(animator.GetGameObject()).GetInstanceID());
        EXPECT_TRUE(animator.IsInitialize());
        EXPECT_TRUE(animator.IsHumanoidInitialized());
        return animator;
    }
};

TEST_F(AnimatorHumanoidTests, GoalsHintsAndBodyRoundTripThroughTheOutputPose)
{
    Animator& animator = MakeHumanoidMover();
    animator.Update(0.1f);
    const float h = std::sqrt(0.5f);
    const Quaternionf turned(0.0f, h, 0.0f, h);
    for (int goal = 0; goal < 4; ++goal)
    {
        animator.SetGoalRotation(goal, turned);
        const Quaternionf back = animator.GetGoalRotation(goal);
        EXPECT_NEAR(back.x, turned.x, 1e-6f) << goal;
        EXPECT_NEAR(back.y, turned.y, 1e-6f) << goal;
        EXPECT_NEAR(back.z, turned.z, 1e-6f) << goal;
        EXPECT_NEAR(back.w, turned.w, 1e-6f) << goal;
    }
    animator.SetGoalPosition(2, Vector3f(1, 2, 3));
    animator.SetGoalWeightPosition(2, 0.5f);
    animator.SetGoalWeightRotation(2, 0.25f);
    animator.SetHintPosition(1, Vector3f(0, 0.5f, 0.2f));
    animator.SetHintWeightPosition(1, 0.75f);
    EXPECT_EQ(animator.GetGoalPosition(2), Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(animator.GetGoalWeightPosition(2), 0.5f);
    EXPECT_FLOAT_EQ(animator.GetGoalWeightRotation(2), 0.25f);
    EXPECT_EQ(animator.GetHintPosition(1), Vector3f(0, 0.5f, 0.2f));
    EXPECT_FLOAT_EQ(animator.GetHintWeightPosition(1), 0.75f);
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
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 0), 2, mask, 0.5f, 0.9f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    {
        LogCapture log;
        animator.SetTarget(4, 0.3f);
        EXPECT_TRUE(log.Contains("Calling Animator::SetTarget while already Matching Target does not have any effect"));
    }

    Animator& generic = MakeMover(MakeSlideController(), "Generic");
    ASSERT_TRUE(generic.IsInitialize());
    EXPECT_FALSE(generic.IsHumanoidInitialized());
    const Quaternionf body = generic.GetBodyRotation();
    EXPECT_EQ(body.w, 1.0f);
    EXPECT_EQ(generic.GetGoalWeightPosition(1), 0.0f);
    EXPECT_EQ(generic.GetBoneTransform(0), nullptr);
    EXPECT_EQ(generic.GetAvatarScale(), Vector3f(1, 1, 1));
}
} // namespace
