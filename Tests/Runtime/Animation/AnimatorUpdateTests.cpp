#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"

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

// Hears its Transform's changes; optionally leaves a change pending on another Transform as it does.
class ChangeListener : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ChangeListener, Orvex::Component, 277)
  public:
    ChangeListener(MemLabelId label, ObjectCreationMode mode)
        : Orvex::Component(label, mode)
    {
    }
    static void InitializeClass()
    {
        Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, OnChanged,
                                                  kMessageParameterInt);
    }
    static void OnChanged(void* receiver, int, MessageData&)
    {
        ChangeListener& listener = *static_cast<ChangeListener*>(receiver);
        ++listener.m_Heard;
        if (listener.m_Raise != nullptr)
            listener.m_Raise->SetLocalPositionWithoutNotification(Vector3f(0, (float)listener.m_Heard, 0));
    }
    int m_Heard = 0;
    Transform* m_Raise = nullptr;
};
ORVEX_IMPLEMENT_OBJECT_CLASS(ChangeListener, "ChangeListener", false)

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
        RegisterInitializeClassCallback(ChangeListener::GetClassIDStatic(), ChangeListener::RegisterClass,
                                        ChangeListener::InitializeClass, nullptr, nullptr);
    }

    static Transform& AddChild(Transform& parent, const char* name)
    {
        Transform& child = *CreateGameObject(name, "Transform", nullptr).QueryComponentTransform();
        child.SetParent(&parent, kParentKeepLocalValues);
        return child;
    }
    static ChangeListener& Listen(Transform& transform)
    {
        AddComponent(transform.GetGameObject(), "ChangeListener", nullptr);
        return *transform.GetGameObject().QueryComponent<ChangeListener>();
    }
    // Each of the transforms was noticed since its flag was cleared, and nothing is left pending.
    static void ExpectNoticed(const std::vector<Transform*>& transforms, int step)
    {
        for (const Transform* t : transforms)
        {
            EXPECT_EQ(t->GetPendingChanges(), 0) << t->GetGameObject().GetName() << ", step " << step;
            EXPECT_TRUE(t->GetChangedFlag()) << t->GetGameObject().GetName() << ", step " << step;
        }
    }
    static void ClearChanged(const std::vector<Transform*>& transforms)
    {
        for (Transform* t : transforms)
            t->SetChangedFlag(false);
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

// A game object's Transform replaced, and destroyed: by a RectTransform added from code, or by a
// load-time repair that detaches the old one before it attaches the one its file names. The
// Animator plays on where it was, reads the avatar root back from the new one, notifies through
// it, and touches nothing of the old one (nor do the root curves, written to the new one).
TEST_F(AnimatorUpdateTests, AReplacedTransformIsTheOneTheNextUpdatesReadAndNotify)
{
    struct Case
    {
        const char* name;
        bool repair;           // the load-time repair instead of an added RectTransform
        const char* slidePath; // "" slides the Animator's own Transform
    };
    const Case cases[] = {
        {"added, child curve", false, "Slider"},
        {"repaired, child curve", true, "Slider"},
        {"added, root curve", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator& animator = MakeMover(MakeSlideController(false, true, 0, false, 1, c.slidePath));
        Orvex::GameObject& mover = animator.GetGameObject();
        const bool rootCurve = c.slidePath[0] == '\0';
        Transform& slid = rootCurve ? *mover.QueryComponentTransform() : SliderOf(animator);
        for (int s = 0; s < 3; ++s)
            Step(animator, 0.1f);
        ASSERT_NEAR(slid.GetLocalPosition().x, 3.0f, 1e-4f);
        Transform* old = mover.QueryComponentTransform();
        const int oldID = old->GetInstanceID();
        if (c.repair)
        {
            Transform& claimed = *static_cast<Transform*>(Object::Produce(
                Object::StringToClassID("RectTransform"), 0, kMemBaseObject, kObjectCreationNormal));
            claimed.Reset();
            // Owned by the game object, missing from its list, as a file can leave it.
            Orvex::GameObject::AddComponentInternal(mover, claimed);
            mover.GetComponentContainerInternal().pop_back();
            claimed.CheckConsistency();
        }
        else
            AddComponent(mover, "RectTransform", nullptr);
        Transform& rect = *mover.QueryComponentTransform();
        ASSERT_EQ(rect.GetClassName(), "RectTransform");
        ASSERT_EQ(Object::IDToPointer(oldID), nullptr);
        ASSERT_TRUE(animator.IsInitialize());
        // The grouped writes, which the write step runs, no longer name the destroyed Transform.
        const OrvexEngine::Animation::AnimatorGenericBindingConstant& generic =
            *animator.GetEvaluationDataSet().m_GenericBindingConstant;
        for (UInt32 i = 0; i < generic.transformWriteCount; ++i)
            EXPECT_NE(generic.transformWrites[i].transform, old);
        if (rootCurve)
        {
            Step(animator, 0.1f);
            EXPECT_NEAR(rect.GetLocalPosition().x, 4.0f, 1e-4f);
            EXPECT_EQ(animator.GetAvatarPosition(), rect.GetPosition());
            continue;
        }
        Transform& slider = SliderOf(animator);
        // Moved without a message, so that only the update's own read-back can see it.
        const Vector3f places[] = {Vector3f(3, 4, 5), Vector3f(6, 7, 8)};
        for (int i = 0; i < 2; ++i)
        {
            rect.SetPositionWithoutNotification(places[i]);
            slider.SetLocalPosition(Vector3f(-7, 0, 0));
            slider.SetChangedFlag(false);
            Step(animator, 0.1f);
            ASSERT_TRUE(animator.IsInitialize());
            EXPECT_EQ(animator.GetAvatarPosition(), places[i]);
            EXPECT_NEAR(slider.GetLocalPosition().x, 4.0f + (float)i, 1e-4f);
            EXPECT_EQ(slider.GetPendingChanges(), 0);
            EXPECT_TRUE(slider.GetChangedFlag());
        }
    }
}

// The notice from an Animator's Transform still delivers what other writers left pending on it or
// below it, beside the Animator's own writes.
TEST_F(AnimatorUpdateTests, ChangesLeftPendingByOtherWritersAreNoticedWithTheWrittenOnes)
{
    struct Case
    {
        const char* name;
        int target; // 0 the Animator's own Transform, 1 an unbound child, 2 that child's child
    };
    const Case cases[] = {{"own transform", 0}, {"unbound child", 1}, {"unbound grandchild", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator& animator = MakeMover(MakeSlideController(false, true));
        Transform& own = *animator.GetGameObject().QueryComponentTransform();
        Transform& extra = AddChild(own, "Extra");
        Transform& deep = AddChild(extra, "Deep");
        Transform* const targets[] = {&own, &extra, &deep};
        const std::vector<Transform*> watched = {&SliderOf(animator), targets[c.target]};
        Step(animator, 0.02f);
        for (int s = 1; s <= 3; ++s)
        {
            ClearChanged(watched);
            targets[c.target]->SetLocalScaleWithoutNotification(Vector3f(1, 1, (float)s));
            Step(animator, 0.02f);
            ExpectNoticed(watched, s);
        }
    }
}

// A written leaf that hears its changes gets its message on every step.
TEST_F(AnimatorUpdateTests, AWrittenLeafThatListensHearsEveryStep)
{
    Animator& animator = MakeMover(MakeSlideController(false, true));
    ChangeListener& listener = Listen(SliderOf(animator));
    for (int s = 1; s <= 3; ++s)
    {
        Step(animator, 0.02f);
        EXPECT_EQ(listener.m_Heard, s);
        EXPECT_EQ(SliderOf(animator).GetPendingChanges(), 0);
    }
}

// An Animator below another: each one's written transforms are noticed in either order of the
// list, with the outer one also writing a transform below the inner one's.
TEST_F(AnimatorUpdateTests, NestedAnimatorsHaveEveryWrittenTransformNoticedInEitherOrder)
{
    Animator& outer = MakeMover(MakeSlideController(false, true, 0, false, 1, "Inner/Far"), "Outer");
    Animator& inner = MakeMover(MakeSlideController(false, true), "Inner");
    Transform& innerOwn = *inner.GetGameObject().QueryComponentTransform();
    innerOwn.SetParent(outer.GetGameObject().QueryComponentTransform(), kParentKeepLocalValues);
    Transform& far = AddChild(innerOwn, "Far");
    outer.CreateObject();
    inner.CreateObject();
    ASSERT_TRUE(outer.IsInitialize() && inner.IsInitialize());
    // Every Animator's own Transform hears its changes: the write jobs rely on it to see another
    // Animator below them.
    EXPECT_TRUE(innerOwn.HasTransformChangedListener());
    const std::vector<Transform*> written = {&SliderOf(inner), &far};
    for (int order = 0; order < 2; ++order)
    {
        Animator* list[] = {order == 0 ? &outer : &inner, order == 0 ? &inner : &outer};
        for (int s = 1; s <= 3; ++s)
        {
            ClearChanged(written);
            Animator::UpdateAvatars(list, 2, 0.02f, true, true, 0.0f);
            ExpectNoticed(written, s);
        }
    }
    EXPECT_GT(far.GetLocalPosition().x, 0.0f);
}

// Two Animators on one game object (only loaded data makes one: adding a second is refused), one
// writing a leaf and one a Transform with a child, built in either order: every write is noticed on
// every step, and neither job answers for the shared Transform (the other's job writes below it).
TEST_F(AnimatorUpdateTests, TwoAnimatorsOnOneGameObjectHaveEveryWriteNoticed)
{
    for (int order = 0; order < 2; ++order)
    {
        SCOPED_TRACE(order == 0 ? "the first built first" : "the second built first");
        Animator& first = MakeMover(MakeSlideController(false, true));
        Orvex::GameObject& mover = first.GetGameObject();
        Transform& other = AddChild(*mover.QueryComponentTransform(), "Other");
        AddChild(other, "Below");
        Animator& second = *static_cast<Animator*>(
            Object::Produce(Animator::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        second.Reset();
        Orvex::GameObject::AddComponentInternal(mover, second);
        second.SetControllerInstanceID(MakeSlideController(false, true, 0, false, 1, "Other").GetInstanceID());
        second.AwakeFromLoad(kAwakeFromLoadDefault);
        Animator* list[] = {order == 0 ? &first : &second, order == 0 ? &second : &first};
        const std::vector<Transform*> watched = {&SliderOf(first), &other};
        for (int s = 1; s <= 3; ++s)
        {
            ClearChanged(watched);
            Animator::UpdateAvatars(list, 2, 0.02f, true, true, 0.0f);
            ASSERT_TRUE(first.IsInitialize() && second.IsInitialize());
            ExpectNoticed(watched, s);
            EXPECT_NEAR(other.GetLocalPosition().x, SliderOf(first).GetLocalPosition().x, 1e-6f);
        }
        EXPECT_TRUE(first.GetEvaluationDataSet().m_SharesGameObject);
        EXPECT_TRUE(second.GetEvaluationDataSet().m_SharesGameObject);
    }
}

// A notice's message that leaves a change pending below a later Animator of the pass: that one's
// notice, asked afresh, still delivers it.
TEST_F(AnimatorUpdateTests, AChangeLeftByAnEarlierNoticeIsDeliveredByTheLaterOne)
{
    AnimatorController& controller = MakeSlideController(false, true);
    Animator& first = MakeMover(controller, "First");
    Animator& second = MakeMover(controller, "Second");
    Transform& extra = AddChild(*second.GetGameObject().QueryComponentTransform(), "Extra");
    Listen(SliderOf(first)).m_Raise = &extra;
    Animator* list[] = {&first, &second};
    for (int s = 1; s <= 3; ++s)
    {
        extra.SetChangedFlag(false);
        Animator::UpdateAvatars(list, 2, 0.02f, true, true, 0.0f);
        EXPECT_EQ(extra.GetPendingChanges(), 0) << "step " << s;
        EXPECT_TRUE(extra.GetChangedFlag()) << "step " << s;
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
