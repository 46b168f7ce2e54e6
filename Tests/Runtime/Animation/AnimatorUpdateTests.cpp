#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"

#include <cmath>
#include <cstring>
#include <vector>

// Updates an Animator from its own deactivation, as a script's OnDisable may: a child's components
// are deactivated while the Animator's game object is already inactive and its Animator still set up.
class UpdateOnDeactivate : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(UpdateOnDeactivate, Orvex::Component, 276)
  public:
    UpdateOnDeactivate(MemLabelId label, ObjectCreationMode mode)
        : Orvex::Component(label, mode)
    {
    }
    void Deactivate(Orvex::DeactivateOperation operation) override
    {
        Super::Deactivate(operation);
        if (m_Animator != nullptr)
            m_Animator->Update(0.1f);
    }
    Animator* m_Animator = nullptr;
};
ORVEX_IMPLEMENT_OBJECT_CLASS(UpdateOnDeactivate, "UpdateOnDeactivate", false)

namespace
{
class AnimatorUpdateTests : public AnimatorPlayFixture
{
  protected:
    void RecordExtraClasses() override
    {
        AnimatorPlayFixture::RecordExtraClasses();
        RegisterInitializeClassCallback(UpdateOnDeactivate::GetClassIDStatic(),
                                        UpdateOnDeactivate::RegisterClass, nullptr, nullptr, nullptr);
    }
};

TEST_F(AnimatorUpdateTests, AOneSecondClipAtFixedStepsFollowsItsCurve)
{
    AnimatorController& controller = MakeSlideController();
    Animator& animator = MakeMover(controller);
    ASSERT_TRUE(animator.IsInitialize());
    const kinetra::animation::ControllerMemory& memory =
        *animator.GetEvaluationDataSet().m_AvatarMemory->m_ControllerMemory;
    // A paused step evaluates without starting time.
    Step(animator, 0.0f);
    EXPECT_EQ(memory.m_FirstEval, 0u);
    EXPECT_TRUE(animator.GetEvaluationDataSet().m_AvatarMemory->m_FirstEval);
    for (int s = 1; s <= 60; ++s)
    {
        Step(animator, 0.02f);
        const float expected = std::fmin(10.0f, 0.2f * (float)s);
        ASSERT_NEAR(SliderOf(animator).GetLocalPosition().x, expected, 1e-4f) << "step " << s;
    }
    EXPECT_EQ(memory.m_FirstEval, 2u);
    EXPECT_FALSE(animator.GetEvaluationDataSet().m_AvatarMemory->m_FirstEval);
}

// A written Transform with a child of its own is left to the main thread's notice, which must
// reach it every step: nothing stays pending and the child's world position follows.
TEST_F(AnimatorUpdateTests, AWrittenTransformWithAChildIsNotifiedEveryStep)
{
    AnimatorController& controller = MakeSlideController();
    Animator& animator = MakeMover(controller);
    Transform& slider = SliderOf(animator);
    Transform& rider = *CreateGameObject("Rider", "Transform", nullptr).QueryComponentTransform();
    rider.SetParent(&slider, kParentKeepLocalValues);
    for (int s = 1; s <= 3; ++s)
    {
        rider.SetChangedFlag(false);
        Step(animator, 0.02f);
        EXPECT_EQ(slider.GetPendingChanges(), 0) << "step " << s;
        EXPECT_TRUE(rider.GetChangedFlag()) << "step " << s;
        EXPECT_NEAR(rider.GetPosition().x, 0.2f * (float)s, 1e-4f) << "step " << s;
    }
}

// Takes the reference a curve writes to the Animator (transforms take no reference curves).
class ReferenceSink : public IAnimationBinding
{
  public:
    float GetFloatValue(const BoundCurve&) const override { return 0; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int instanceID) const override { written = instanceID; }
    int GetPPtrValue(const BoundCurve&) const override { return written; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    int BindValue(Object&, const GenericBinding&, BoundCurve&) const override
    {
        return AnimationClip::GetClassIDStatic();
    }
    mutable int written = 0;
};

// A clip of nothing but one reference curve still has its value written every step.
TEST_F(AnimatorUpdateTests, AClipOfOnlyAReferenceCurveWritesItsTargetEachStep)
{
    ReferenceSink sink;
    GetGenericAnimationBindingCache()->RegisterIAnimationBinding(Animator::GetClassIDStatic(), 24, &sink);
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip.Reset();
    dynamic_array<PPtrKeyframe> keys;
    // Each key half a step before the step that reads it, so every step writes a new target.
    const int ids[] = {101, 102, 103, 104};
    for (int k = 0; k < 4; ++k)
        keys.push_back(PPtrKeyframe{k == 0 ? 0.0f : 0.02f * (float)k - 0.01f, PPtr<Object>(ids[k])});
    GenericBinding binding = {};
    binding.classID = (UInt16)Animator::GetClassIDStatic();
    binding.customType = 24;
    binding.isPPtrCurve = 1;
    KinetraClipBuilder builder;
    AddPPtrCurveToClipBuilder(keys, binding, builder);
    ASSERT_TRUE(PrepareClipBuilder(builder));
    AnimationClipSettings settings;
    kinetra::animation::ClipMuscleConstant* muscle =
        BuildMuscleClip(builder, settings, false, clip.GetBindingConstant(), clip.GetClipAllocator());
    ASSERT_NE(muscle, nullptr);
    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite(blob, 0, BuildTargetSelection::kNoTargetPlatform).Transfer(*muscle, "Base");
    clip.SetRuntimeAsset(muscle, (UInt32)blob.size());
    AnimatorController& controller = MakeSlideController(false, false, 0, false, 1, "Slider", &clip);

    Animator& animator = MakeMover(controller);
    for (int s = 1; s <= 3; ++s)
    {
        Step(animator, 0.02f);
        EXPECT_EQ(sink.written, ids[s]) << "step " << s;
    }
    GetGenericAnimationBindingCache()->RegisterIAnimationBinding(Animator::GetClassIDStatic(), 24, nullptr);
}

TEST_F(AnimatorUpdateTests, SpeedScalesTimeAndUpdateStepsOneAnimatorWithoutUnscaledTime)
{
    AnimatorController& controller = MakeSlideController();
    Animator& animator = MakeMover(controller);
    animator.SetSpeed(0.5f);
    animator.Update(0.2f);
    EXPECT_NEAR(SliderOf(animator).GetLocalPosition().x, 1.0f, 1e-4f);
    // Unscaled time while the world plays: Update passes 0 as the unscaled delta.
    animator.SetSpeed(1.0f);
    animator.SetUpdateMode(Animator::kUnscaledTime);
    SetIsWorldPlaying(true);
    animator.Update(0.2f);
    SetIsWorldPlaying(false);
    EXPECT_NEAR(SliderOf(animator).GetLocalPosition().x, 1.0f, 1e-4f);
    animator.Update(0.2f);
    EXPECT_NEAR(SliderOf(animator).GetLocalPosition().x, 3.0f, 1e-4f);
}

TEST_F(AnimatorUpdateTests, CullingDecidesWhichPassesRunForAnInvisibleAnimator)
{
    AnimatorController& controller = MakeSlideController();
    Animator& updates = MakeMover(controller, "Culled updates");
    Animator& complete = MakeMover(controller, "Culled completely");
    updates.SetCullingMode(Animator::kCullUpdateTransforms);
    complete.SetCullingMode(Animator::kCullCompletely);
    ASSERT_FALSE(updates.IsVisible());
    Animator* list[] = {&updates, &complete};
    for (int s = 0; s < 5; ++s)
        Animator::UpdateAvatars(list, 2, 0.1f, true, true, 0.0f);
    // Mode 1 keeps evaluating (its state time runs) but writes no pose.
    const auto stateTime = [](Animator& a) {
        const kinetra::animation::ControllerMemory& memory = *a.GetEvaluationDataSet().m_AvatarMemory->m_ControllerMemory;
        return memory.m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
    };
    EXPECT_EQ(SliderOf(updates).GetLocalPosition().x, 0.0f);
    EXPECT_NEAR(stateTime(updates), 0.5f, 1e-5f);
    // Mode 2 evaluates only while its first evaluation lasts, which a written pose would end.
    EXPECT_EQ(SliderOf(complete).GetLocalPosition().x, 0.0f);
    EXPECT_NEAR(stateTime(complete), 0.5f, 1e-5f);
    EXPECT_TRUE(complete.GetEvaluationDataSet().m_AvatarMemory->m_FirstEval);
}

TEST_F(AnimatorUpdateTests, AnAnimatorWithoutBindingsIsNeverSelectedAndAnEmptyListDoesNothing)
{
    Animator& bare = MakeAnimator("Bare");
    Animator* list[] = {&bare};
    Animator::UpdateAvatars(list, 1, 0.1f, true, true, 0.0f);
    EXPECT_FALSE(bare.IsInitialize());
    Animator::UpdateAvatars(nullptr, 0, 0.1f, true, true, 0.0f);
}

// The write job marks a leaf changed itself only where the main thread's notice would reach it: an
// inactive game object gets no notice, so its written leaf keeps its change pending.
TEST_F(AnimatorUpdateTests, AnUpdateOfAnInactiveAnimatorLeavesItsWrittenLeafPending)
{
    Animator& animator = MakeMover(MakeSlideController());
    Step(animator, 0.0f);
    ASSERT_TRUE(animator.IsInitialize());
    Transform& slider = SliderOf(animator);
    Orvex::GameObject& leaf = slider.GetGameObject();
    AddComponent(leaf, "UpdateOnDeactivate", nullptr);
    leaf.QueryComponent<UpdateOnDeactivate>()->m_Animator = &animator;
    slider.SetChangedFlag(false);
    animator.GetGameObject().SetSelfActive(false);
    EXPECT_NEAR(slider.GetLocalPosition().x, 1.0f, 1e-4f);
    EXPECT_EQ(kChangedPosition, slider.GetPendingChanges());
    EXPECT_FALSE(slider.GetChangedFlag());
}

// Adding a RectTransform replaces the game object's Transform, which is destroyed: the next updates
// read the avatar root back from the new one and notify through it, and touch nothing of the old.
TEST_F(AnimatorUpdateTests, AReplacedTransformIsTheOneTheNextUpdatesReadAndNotify)
{
    Animator& animator = MakeMover(MakeSlideController(false, true));
    Orvex::GameObject& mover = animator.GetGameObject();
    for (int s = 0; s < 3; ++s)
        Step(animator, 0.1f);
    const int oldID = mover.QueryComponentTransform()->GetInstanceID();
    AddComponent(mover, "RectTransform", nullptr);
    Transform& rect = *mover.QueryComponentTransform();
    ASSERT_EQ(rect.GetClassName(), "RectTransform");
    ASSERT_EQ(Object::IDToPointer(oldID), nullptr);
    Transform& slider = SliderOf(animator);
    // Moved without a message, so that only the update's own read-back can see it; the first
    // update after the replacement rebuilds the Animator, the second is a quiet one.
    const Vector3f places[] = {Vector3f(3, 4, 5), Vector3f(6, 7, 8)};
    for (const Vector3f& place : places)
    {
        rect.SetPositionWithoutNotification(place);
        slider.SetLocalPosition(Vector3f(-7, 0, 0));
        slider.SetChangedFlag(false);
        Step(animator, 0.1f);
        ASSERT_TRUE(animator.IsInitialize());
        EXPECT_EQ(animator.GetAvatarPosition(), place);
        EXPECT_NE(slider.GetLocalPosition().x, -7.0f);
        EXPECT_EQ(slider.GetPendingChanges(), 0);
        EXPECT_TRUE(slider.GetChangedFlag());
    }
}

// Many Animators on the job queue give the same bits with one worker as with eight.
TEST_F(AnimatorUpdateTests, FiveHundredAnimatorsAreBitIdenticalAtOneAndEightWorkers)
{
    AnimatorController& controller = MakeSlideController(false, true);
    std::vector<Animator*> animators;
    for (int i = 0; i < 500; ++i)
    {
        animators.push_back(&MakeMover(controller));
        animators.back()->SetSpeed(0.5f + 0.001f * (float)i);
    }
    const auto run = [&](int workers) {
        DestroyJobQueue();
        CreateJobQueue(workers);
        for (Animator* a : animators)
            a->CreateObject();
        for (int s = 0; s < 40; ++s)
            Animator::UpdateAvatars(animators.data(), (int)animators.size(), 0.033f, true, true, 0.0f);
        std::vector<float> xs;
        for (Animator* a : animators)
            xs.push_back(SliderOf(*a).GetLocalPosition().x);
        return xs;
    };
    const std::vector<float> one = run(1);
    const std::vector<float> eight = run(8);
    ASSERT_EQ(one.size(), eight.size());
    EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(float)));
    EXPECT_NE(one[0], one[499]);
}
} // namespace
