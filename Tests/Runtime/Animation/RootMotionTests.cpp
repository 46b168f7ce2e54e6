#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"
#include "Tests/Runtime/Animation/HumanoidRig.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/RootMotionData.h"


#include <string>
#include <vector>

// Stands in for a script (OnAnimatorMove, OnAnimatorIK) and, with applies set, for a body that
// takes the built-in move. Records what reached it.
class RootMotionListener : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(RootMotionListener, Orvex::Component, 275)
  public:
    RootMotionListener(MemLabelId label, ObjectCreationMode mode)
        : Orvex::Component(label, mode)
    {
    }
    int CalculateSupportedMessages() override { return m_Mask; }

    static inline std::vector<std::string> s_Seen;
    // A script that clears another Animator from its callback.
    static inline Animator* s_ClearFromCallback = nullptr;
    // A script that reads another object's x in OnAnimatorIK.
    static inline Transform* s_ReadInIK = nullptr;
    static inline std::vector<float> s_ReadX;
    // A script that updates another Animator in OnAnimatorIK, then moves a Transform to x.
    static inline Animator* s_UpdateInIK = nullptr;
    static inline Transform* s_MoveAfterUpdate = nullptr;
    static inline float s_MoveToX = 0;
    // A script that adds a RectTransform (which replaces the Transform) in OnAnimatorMove.
    static inline bool s_ReplaceTransformInMove = false;
    int m_Mask = 0;
    bool m_Applies = false;
    Vector3f m_Received = Vector3f(0, 0, 0);
    // A script's own move in OnAnimatorMove.
    Vector3f m_MoveBy = Vector3f(0, 0, 0);

    static void OnMove(void* receiver, int, MessageData&)
    {
        RootMotionListener& self = *static_cast<RootMotionListener*>(static_cast<Orvex::Component*>(receiver));
        s_Seen.push_back("OnAnimatorMove");
        if (s_ClearFromCallback != nullptr)
            s_ClearFromCallback->ClearObject();
        if (s_ReplaceTransformInMove)
            AddComponent(self.GetGameObject(), "RectTransform", nullptr);
        Transform& t = *self.GetGameObject().QueryComponentTransform();
        t.SetPosition(t.GetPosition() + self.m_MoveBy);
    }
    static void OnIK(void*, int, MessageData& data)
    {
        s_Seen.push_back("OnAnimatorIK(" + std::to_string(data.GetData<int>()) + ")");
        if (s_ReadInIK != nullptr)
            s_ReadX.push_back(s_ReadInIK->GetPosition().x);
        if (s_UpdateInIK != nullptr)
        {
            s_UpdateInIK->Update(0.1f);
            s_MoveAfterUpdate->SetPosition(Vector3f(s_MoveToX, 0, 0));
        }
        if (s_ClearFromCallback != nullptr)
            s_ClearFromCallback->ClearObject();
    }
    // Registered with the system's handlers, before the handler tables are built: built again
    // afterwards, they would hold this class's handlers only.
    static void InitializeClass()
    {
        const int id = GetClassIDStatic();
        Orvex::GameObject::RegisterMessageHandler(id, kAnimatorMove, OnMove, 0);
        Orvex::GameObject::RegisterMessageHandler(id, kAnimatorIK, OnIK, kMessageParameterInt);
        Orvex::GameObject::RegisterMessageHandler(id, kAnimatorMoveBuiltin, OnBuiltin,
                                                  kMessageParameterRootMotion);
    }
    static void OnBuiltin(void* receiver, int, MessageData& data)
    {
        RootMotionListener& self = *static_cast<RootMotionListener*>(static_cast<Orvex::Component*>(receiver));
        RootMotionData& motion = *data.GetData<RootMotionData*>();
        s_Seen.push_back("OnAnimatorMoveBuiltin");
        if (!self.m_Applies || motion.didApply)
            return;
        self.m_Received = self.m_Received + motion.deltaPosition;
        motion.didApply = true;
    }
};
ORVEX_IMPLEMENT_OBJECT_CLASS(RootMotionListener, "RootMotionListener", false)

namespace
{
class RootMotionTests : public AnimatorPlayFixture
{
  protected:
    void RecordExtraClasses() override
    {
        AnimatorPlayFixture::RecordExtraClasses();
        RegisterInitializeClassCallback(RootMotionListener::GetClassIDStatic(),
                                        RootMotionListener::RegisterClass,
                                        RootMotionListener::InitializeClass, nullptr, nullptr);
    }
    void SetUp() override
    {
        RootMotionListener::s_Seen.clear();
        RootMotionListener::s_ClearFromCallback = nullptr;
        RootMotionListener::s_UpdateInIK = nullptr;
        RootMotionListener::s_ReadInIK = nullptr;
        RootMotionListener::s_ReadX.clear();
        RootMotionListener::s_ReplaceTransformInMove = false;
        AnimatorPlayFixture::SetUp();
    }
    // A humanoid listening for OnAnimatorIK and a generic Animator, in that order, after one pass of
    // both; the generic one's slider.
    Transform& HumanThenGenericAfterOnePass(Animator* (&list)[2])
    {
        Animator& human = MakeMover(MakeSlideController(false, true, 0x1, false, 1), "Human");
        human.SetAvatarInstanceID(MakeHumanoid(human.GetGameObject()).GetInstanceID());
        Listen(human, Orvex::kSupportsAnimatorIK, false);
        Animator& generic = MakeMover(MakeSlideController(), "Generic");
        list[0] = &human;
        list[1] = &generic;
        Animator::UpdateAvatars(list, 2, 0.1f, true, true, 0.0f);
        return SliderOf(generic);
    }
    RootMotionListener& Listen(Animator& animator, int mask, bool applies)
    {
        Orvex::GameObject& go = animator.GetGameObject();
        AddComponent(go, "RootMotionListener", nullptr);
        RootMotionListener& listener = *go.QueryComponent<RootMotionListener>();
        listener.m_Mask = mask;
        listener.m_Applies = applies;
        go.SetSupportedMessagesDirty();
        return listener;
    }
    static float X(Animator& animator) { return animator.GetGameObject().QueryComponentTransform()->GetPosition().x; }
};

TEST_F(RootMotionTests, WithoutAReceiverTheTransformMovesByTheDeltaAndWithRootMotionOffNothingMoves)
{
    AnimatorController& controller = MakeSlideController(false, false, false, true);
    Animator& moving = MakeMover(controller, "Moving");
    Animator& still = MakeMover(controller, "Still");
    moving.SetApplyRootMotion(true);
    for (int s = 1; s <= 5; ++s)
    {
        moving.Update(0.1f);
        still.Update(0.1f);
        EXPECT_NEAR(moving.GetDeltaPosition().x, 1.0f, 1e-4f);
        EXPECT_NEAR(X(moving), (float)s, 1e-4f);
    }
    EXPECT_EQ(X(still), 0.0f);
    // The avatar root follows the Transform, whatever moved it.
    still.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(3, 0, 0));
    still.Update(0.1f);
    EXPECT_EQ(still.GetAvatarPosition().x, 3.0f);
    EXPECT_EQ(X(still), 3.0f);
}

// Curves on the Animator's own Transform, with root motion off, are written with the move, and
// the avatar root read back from there.
TEST_F(RootMotionTests, RootCurvesWithoutRootMotionMoveTheOwnTransform)
{
    AnimatorController& controller = MakeSlideController(false, false, 0, false, 1, "");
    Animator& animator = MakeMover(controller);
    for (int s = 1; s <= 3; ++s)
    {
        animator.Update(0.1f);
        EXPECT_NEAR(X(animator), (float)s, 1e-4f);
        EXPECT_EQ(animator.GetAvatarPosition().x, X(animator));
    }
}

TEST_F(RootMotionTests, AScriptsOnAnimatorMoveReplacesTheBuiltInMoveAndABodyTakesIt)
{
    AnimatorController& controller = MakeSlideController(false, false, false, true);
    Animator& scripted = MakeMover(controller, "Scripted");
    Animator& body = MakeMover(controller, "Body");
    scripted.SetApplyRootMotion(true);
    body.SetApplyRootMotion(true);
    RootMotionListener& script = Listen(scripted, Orvex::kSupportsAnimatorMove, false);
    script.m_MoveBy = Vector3f(0.25f, 0, 0);
    RootMotionListener& stand = Listen(body, 0, true);
    scripted.Update(0.1f);
    body.Update(0.1f);
    EXPECT_EQ(RootMotionListener::s_Seen, (std::vector<std::string>{"OnAnimatorMove", "OnAnimatorMoveBuiltin"}));
    // The script's own move is the new avatar root; the body applied the motion, the Transform stayed.
    EXPECT_NEAR(X(scripted), 0.25f, 1e-6f);
    EXPECT_NEAR(scripted.GetAvatarPosition().x, 0.25f, 1e-6f);
    EXPECT_NEAR(stand.m_Received.x, 1.0f, 1e-4f);
    EXPECT_EQ(X(body), 0.0f);
}

TEST_F(RootMotionTests, PlaybackTakesTheRecordedRootWithoutCallbacks)
{
    AnimatorController& controller = MakeSlideController(false, false, false, true);
    Animator& animator = MakeMover(controller);
    animator.SetApplyRootMotion(true);
    Listen(animator, Orvex::kSupportsAnimatorMove, true);
    animator.SetRecorderMode(1);
    animator.Update(0.1f);
    EXPECT_TRUE(RootMotionListener::s_Seen.empty());
}

// OnAnimatorIK once per IK layer, after OnAnimatorMove; only humanoids get it.
TEST_F(RootMotionTests, AGenericAnimatorGetsOnAnimatorMoveButNoIKPass)
{
    AnimatorController& controller = MakeSlideController(false, false, true, true);
    Animator& animator = MakeMover(controller);
    Listen(animator, Orvex::kSupportsAnimatorMove | Orvex::kSupportsAnimatorIK, false);
    animator.Update(0.1f);
    EXPECT_EQ(RootMotionListener::s_Seen, std::vector<std::string>{"OnAnimatorMove"});
}

// One frame: OnAnimatorMove, then OnAnimatorIK once per IK layer (layer 1 has none).
TEST_F(RootMotionTests, AHumanoidGetsOnAnimatorIKForEachIKLayerAfterOnAnimatorMove)
{
    AnimatorController& controller = MakeSlideController(false, true, 0x5, false, 3);
    Animator& animator = MakeMover(controller, "Humanoid");
    Avatar& avatar = MakeHumanoid(animator.GetGameObject());
    animator.SetAvatarInstanceID(avatar.GetInstanceID());
    ASSERT_TRUE(animator.IsInitialize());
    ASSERT_TRUE(avatar.IsHuman());
    Listen(animator, Orvex::kSupportsAnimatorMove | Orvex::kSupportsAnimatorIK, false);
    animator.Update(0.1f);
    EXPECT_EQ(RootMotionListener::s_Seen,
              (std::vector<std::string>{"OnAnimatorMove", "OnAnimatorIK(0)", "OnAnimatorIK(2)"}));
}

// OnAnimatorMove replaces the Animator's Transform, which is destroyed, and moves the new one: the
// rest of the pass leaves the old one alone, and the Animator plays on with the new one.
TEST_F(RootMotionTests, AnOnAnimatorMoveThatReplacesTheTransformLeavesThePassOnTheNewOne)
{
    Animator& animator = MakeMover(MakeSlideController());
    RootMotionListener& script = Listen(animator, Orvex::kSupportsAnimatorMove, false);
    script.m_MoveBy = Vector3f(0.5f, 0, 0);
    animator.Update(0.1f);
    RootMotionListener::s_ReplaceTransformInMove = true;
    animator.Update(0.1f);
    RootMotionListener::s_ReplaceTransformInMove = false;
    Transform& rect = *animator.GetGameObject().QueryComponentTransform();
    ASSERT_EQ(rect.GetClassName(), "RectTransform");
    ASSERT_TRUE(animator.IsInitialize());
    EXPECT_EQ(animator.GetAvatarPosition().x, 1.0f);
    EXPECT_NEAR(SliderOf(animator).GetLocalPosition().x, 2.0f, 1e-4f);
    animator.Update(0.1f);
    EXPECT_EQ(X(animator), 1.5f);
    EXPECT_EQ(animator.GetAvatarPosition().x, 1.5f);
    EXPECT_NEAR(SliderOf(animator).GetLocalPosition().x, 3.0f, 1e-4f);
}

// A callback of one Animator that clears a later one of the same pass (its OnAnimatorMove before
// the later one's move, its OnAnimatorIK before the later one's write): the later one, which needs
// nothing itself, is left out of the rest of the pass and rebuilt by the next one.
TEST_F(RootMotionTests, ACallbackThatClearsALaterAnimatorLeavesItOutOfTheRestOfThePass)
{
    struct Case
    {
        const char* callback;
        int mask;
        bool humanoid;
    };
    const Case cases[] = {
        {"OnAnimatorMove", Orvex::kSupportsAnimatorMove, false},
        {"OnAnimatorIK(0)", Orvex::kSupportsAnimatorIK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.callback);
        RootMotionListener::s_Seen.clear();
        AnimatorController& controller =
            c.humanoid ? MakeSlideController(false, true, 0x1, false, 1) : MakeSlideController(false, false, false, true);
        Animator& first = MakeMover(controller, "First");
        if (c.humanoid)
            first.SetAvatarInstanceID(MakeHumanoid(first.GetGameObject()).GetInstanceID());
        Listen(first, c.mask, false);
        Animator& later = MakeMover(controller, "Later");
        Animator* list[] = {&first, &later};
        // The move's pass alone: the write pass would rebuild the Animator at once.
        const bool writePass = c.humanoid;
        Animator::UpdateAvatars(list, 2, 0.1f, true, writePass, 0.0f);
        ASSERT_TRUE(later.IsInitialize());
        RootMotionListener::s_ClearFromCallback = &later;
        Animator::UpdateAvatars(list, 2, 0.1f, true, writePass, 0.0f);
        RootMotionListener::s_ClearFromCallback = nullptr;
        ASSERT_FALSE(RootMotionListener::s_Seen.empty());
        EXPECT_EQ(RootMotionListener::s_Seen.back(), c.callback);
        EXPECT_FALSE(later.IsInitialize());
        Animator::UpdateAvatars(list, 2, 0.1f, true, writePass, 0.0f);
        EXPECT_TRUE(later.IsInitialize());
    }
}

// A generic Animator of the pass is written after the IK callbacks: a humanoid's OnAnimatorIK
// still sees its pose of the previous pass.
TEST_F(RootMotionTests, OnAnimatorIKSeesAGenericAnimatorOfThePassNotYetWritten)
{
    Animator* list[2];
    Transform& slider = HumanThenGenericAfterOnePass(list);
    const float before = slider.GetPosition().x;
    RootMotionListener::s_ReadInIK = &slider;
    Animator::UpdateAvatars(list, 2, 0.1f, true, true, 0.0f);
    RootMotionListener::s_ReadInIK = nullptr;
    EXPECT_EQ(RootMotionListener::s_ReadX, std::vector<float>{before});
    EXPECT_NEAR(slider.GetPosition().x, 2.0f, 1e-4f);
    EXPECT_NEAR(before, 1.0f, 1e-4f);
}

// A humanoid's OnAnimatorIK that updates a generic Animator of the same pass and then moves that
// Animator's child: the inner update writes it, the outer pass does not write it again over the
// script's move.
TEST_F(RootMotionTests, AGenericAnimatorUpdatedFromOnAnimatorIKIsNotWrittenAgainByThePass)
{
    Animator* list[2];
    Transform& slider = HumanThenGenericAfterOnePass(list);
    RootMotionListener::s_UpdateInIK = list[1];
    RootMotionListener::s_MoveAfterUpdate = &slider;
    RootMotionListener::s_MoveToX = 7.0f;
    Animator::UpdateAvatars(list, 2, 0.1f, true, true, 0.0f);
    RootMotionListener::s_UpdateInIK = nullptr;
    EXPECT_EQ(slider.GetPosition().x, 7.0f);
}

using TargetMatchingTests = AnimatorPlayFixture;

TEST_F(TargetMatchingTests, WindowsFollowTheStateTime)
{
    struct Case
    {
        float n, startTime, targetTime;
        bool loop;
        bool accepted;
        float start, end;
    };
    const Case cases[] = {
        {2.7f, 0.3f, 0.6f, true, true, 3.3f, 3.6f},  {2.7f, 0.5f, 0.9f, true, true, 2.7f, 2.9f},
        {2.7f, 0.8f, 0.9f, true, true, 2.8f, 2.9f},  {0.7f, 0.2f, 0.5f, false, false, 1.2f, 1.5f},
        {0.1f, 0.2f, 0.5f, false, true, 0.2f, 0.5f},
    };
    for (const Case& c : cases)
    {
        float start = 0, end = 0;
        EXPECT_EQ(c.accepted, Animator::MatchTargetWindow(c.n, c.startTime, c.targetTime, c.loop, start, end)) << c.n;
        EXPECT_NEAR(c.start, start, 1e-5f) << c.n << " " << c.startTime;
        EXPECT_NEAR(c.end, end, 1e-5f) << c.n << " " << c.targetTime;
    }
}

TEST_F(TargetMatchingTests, AMatchStartsInTheCurrentStateAndInterruptingEndsIt)
{
    AnimatorController& controller = MakeSlideController(false, true);
    Animator& animator = MakeMover(controller);
    Animator::MatchTargetWeightMask mask = {Vector3f(1, 1, 1), 1.0f};
    Animator& bare = MakeAnimator("Bare");
    bare.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0, mask, 0.2f, 0.5f);
    EXPECT_FALSE(bare.IsMatchingTarget());
    animator.Update(0.1f);
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 0), 0, mask, 0.3f, 0.6f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    EXPECT_NEAR(animator.GetMatchStartTime(), 0.3f, 1e-5f);
    EXPECT_TRUE(animator.IsInMatchTargetState());
    // A second request while one is active is ignored.
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0, mask, 0.5f, 0.6f);
    EXPECT_NEAR(animator.GetMatchStartTime(), 0.3f, 1e-5f);
    animator.InterruptMatchTarget(false);
    EXPECT_FALSE(animator.IsMatchingTarget());
}
} // namespace
