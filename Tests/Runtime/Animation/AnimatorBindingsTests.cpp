#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"
#include "Tests/Runtime/Animation/HumanoidRig.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
class AnimatorBindingsTests : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        LoadedMonoManager();
        if (GetJobQueue() == nullptr)
        {
            CreateJobQueue(1);
            m_OwnsJobQueue = true;
        }
    }
    void TearDown() override
    {
        if (m_OwnsJobQueue)
            DestroyJobQueue();
        ScriptComponentTest::TearDown();
    }

    static Animator& Mover(AnimatorController& controller, const char* name)
    {
        return AnimatorPlayFixture::MakeMover(controller, name);
    }

    // Puts behaviours (instance IDs) on one state of the controller, in their order.
    static void AddStateBehaviours(AnimatorController& controller, UInt32 stateID, const std::vector<int>& behaviours)
    {
        StateMachineBehaviourVectorDescription& description = controller.GetDescriptionForWrite();
        StateRange range;
        range.m_StartIndex = (UInt32)description.m_StateMachineBehaviourIndices.size();
        range.m_Count = (UInt32)behaviours.size();
        description.m_StateMachineBehaviourRanges.push_back(std::make_pair(StateKey(stateID, 0), range));
        for (int id : behaviours)
        {
            description.m_StateMachineBehaviourIndices.push_back((UInt32)controller.GetBehaviours().size());
            controller.GetBehavioursForWrite().push_back(PPtr<VudiDoverezor>(id));
        }
    }

    // The slide controller with three layers (IK on 0 and 2), a behaviour on its state that reports its
    // callbacks and a clip event "Hit" at 0.05.
    AnimatorController& OrderController()
    {
        AnimatorController& controller = AnimatorPlayFixture::MakeSlideController(false, true, 0x5, false, 3);
        Script("OrderBehaviour");
        MonoObject* behaviour = Scripting::CreateScriptableObject("OrderBehaviour");
        EXPECT_NE(behaviour, nullptr);
        AddStateBehaviours(controller, (UInt32)playfixture::ID("Base Layer.Slide"),
                           {Scripting::GetInstanceIDFromScriptingWrapper(behaviour)});
        AnimationEvent hit;
        hit.functionName = "Hit";
        hit.time = 0.05f;
        controller.GetAnimationClips()[0]->SetRuntimeEvents({hit});
        return controller;
    }

    bool m_OwnsJobQueue = false;
};

TEST_F(AnimatorBindingsTests, TheModuleRegistersTheAnimatorsAndControllersCalls)
{
    // The Animator's 128, the runtime controller's one and the override controller's nine.
    int animator = 0, controllers = 0;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
    {
        const std::string name = call.name;
        animator += name.rfind("OrvexEngine.Animator::", 0) == 0 ||
                    name == "OrvexEngine.AnimatorClipInfo::ClipInstanceToScriptingObject";
        controllers += name.rfind("OrvexEngine.AnimatorOverrideController::", 0) == 0 ||
                       name == "OrvexEngine.RuntimeAnimatorController::get_animationClips";
    }
    EXPECT_EQ(animator, 128);
    EXPECT_EQ(controllers, 10);
    // The hierarchy utility's two, registered last.
    std::vector<std::string> utility;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
        if (std::string(call.name).rfind("OrvexEngine.AnimatorUtility::", 0) == 0)
            utility.push_back(call.name);
    EXPECT_EQ(utility, (std::vector<std::string>{"OrvexEngine.AnimatorUtility::OptimizeTransformHierarchy",
                                                 "OrvexEngine.AnimatorUtility::DeoptimizeTransformHierarchy"}));
    EXPECT_EQ("0 0 True True", CallStaticForString("AnimatorSamples", "Hashes"));
}

TEST_F(AnimatorBindingsTests, ScriptsOptimizeAndRebuildACharactersHierarchy)
{
    Animator& animator = Mover(AnimatorPlayFixture::MakeSlideController(false, true), "Character");
    Orvex::GameObject& go = animator.GetGameObject();
    animator.SetAvatarInstanceID(MakeHumanoid(go).GetInstanceID());
    ASSERT_TRUE(animator.IsOptimizable());
    EXPECT_EQ("Head | Hips | NullReferenceException ",
              CallStaticForString("AnimatorSamples", "Optimize", {Scripting::ScriptingWrapperFor(&go)}));
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
}

TEST_F(AnimatorBindingsTests, ScriptsReadStatesLayersAndParametersAndJumpToAState)
{
    AnimatorController& controller = AnimatorPlayFixture::MakeSlideController();
    Animator& animator = Mover(controller, "Mover");
    ASSERT_TRUE(animator.IsInitialize());
    animator.Update(0.25f);
    EXPECT_EQ("state True True 0.25 1.00 | next 0 0.00 | clips 1 Slide 1.00 | layers 1 Base Layer 0 1.00"
              " | params 5 F Float | values 2.50 7 True 0.00 False | has True False"
              " | controller Slide Controller 1 | flags False True True True Offline -1.00 | played 0.50",
              CallStaticForString("AnimatorSamples", "Playing", {Scripting::ScriptingWrapperFor(&animator)}));
}

TEST_F(AnimatorBindingsTests, NullReceiversAndTypesRaiseAndNonHumanoidsAnswerNeutrally)
{
    AnimatorController& controller = AnimatorPlayFixture::MakeSlideController();
    Animator& animator = Mover(controller, "Mover");
    EXPECT_EQ("NullReferenceException  | NullReferenceException (null) | False -1.00 | (0.0, 0.0, 0.0) True"
              " | override True 0 1 True True",
              CallStaticForString("AnimatorSamples", "Refusals", {Scripting::ScriptingWrapperFor(&animator)}));
}

// Clip events and state machine behaviours, which the scripts here receive.
using AnimatorBehaviourTests = AnimatorBindingsTests;

// A shared behaviour hears both Animators through one instance; the others are cloned per Animator.
TEST_F(AnimatorBehaviourTests, SharedBehavioursServeEveryAnimatorAndOthersAreCloned)
{
    AnimatorController& controller = AnimatorPlayFixture::MakeSlideController();
    Script("SharedCounter");
    Script("OwnCounter");
    MonoObject* shared = Scripting::CreateScriptableObject("SharedCounter");
    MonoObject* own = Scripting::CreateScriptableObject("OwnCounter");
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(own, nullptr);
    const int sharedID = Scripting::GetInstanceIDFromScriptingWrapper(shared);
    const int ownID = Scripting::GetInstanceIDFromScriptingWrapper(own);
    AddStateBehaviours(controller, (UInt32)playfixture::ID("Base Layer.Slide"), {sharedID, ownID});

    CallStaticForString("AnimatorSamples", "ClearSeen");
    Animator& first = Mover(controller, "First");
    Animator& second = Mover(controller, "Second");
    ASSERT_TRUE(first.IsInitialize());
    EXPECT_EQ(first.GetBehaviourInstances()[0].GetInstanceID(), sharedID);
    EXPECT_NE(first.GetBehaviourInstances()[1].GetInstanceID(), ownID);
    EXPECT_NE(first.GetBehaviourInstances()[1].GetInstanceID(), second.GetBehaviourInstances()[1].GetInstanceID());
    // A multi-threaded state machine gets no player: no sub-state machine callbacks from jobs.
    EXPECT_EQ(first.GetEvaluationDataSet().m_AvatarInput->m_BehaviourPlayer, nullptr);

    // Nothing before the first step with time; then each Animator enters once, then updates.
    Animator* both[] = {&first, &second};
    Animator::UpdateAvatars(both, 2, 0.0f, true, true, 0.0f);
    EXPECT_EQ("True 1 0 0 ", CallStaticForString("AnimatorSamples", "Behaviours", {Scripting::ScriptingWrapperFor(&first)}));
    Animator::UpdateAvatars(both, 2, 0.1f, true, true, 0.0f);
    Animator::UpdateAvatars(both, 2, 0.1f, true, true, 0.0f);
    EXPECT_EQ("True 1 1 2 First True 0;Second True 0;",
              CallStaticForString("AnimatorSamples", "Behaviours", {Scripting::ScriptingWrapperFor(&first)}));

    // A message set that is not one message names no method of the state's behaviours.
    AnimatorStateInfo info = {};
    ASSERT_TRUE(first.GetAnimatorStateInfo(0, Animator::kCurrentState, info));
    LogCapture log;
    EXPECT_FALSE(first.FireStateBehaviour(info, 0, 0x80));
    EXPECT_EQ(log.Count("Unknow Message ID: 80"), 2);
}
// A frame's callbacks reach scripts in their order: the clip's events (fired after the FK jobs,
// before the behaviours), the state's behaviour (entered in the first frame, updated from the next),
// then the Animator's move and one IK pass for each IK layer (0 and 2; layer 1 has none). Across a
// pass's Animators, each kind of callback reaches all of them before the next kind begins.
TEST_F(AnimatorBehaviourTests, AFramesScriptCallbacksComeInTheirOrder)
{
    AnimatorController& controller = OrderController();
    Animator* both[2];
    for (int i = 0; i < 2; ++i)
    {
        Animator& animator = Mover(controller, i == 0 ? "Humanoid" : "Second");
        Orvex::GameObject& go = animator.GetGameObject();
        animator.SetAvatarInstanceID(MakeHumanoid(go).GetInstanceID());
        ASSERT_TRUE(animator.IsInitialize());
        AddScript(go, "CallbackOrder");
        both[i] = &animator;
    }
    Take();
    both[0]->Update(0.1f);
    EXPECT_EQ("Hit OnStateEnter OnAnimatorMove OnAnimatorIK(0) OnAnimatorIK(2)", Take());
    both[0]->Update(0.1f);
    EXPECT_EQ("OnStateUpdate OnAnimatorMove OnAnimatorIK(0) OnAnimatorIK(2)", Take());

    both[0]->Update(0.1f); // the first stays a step ahead: in the pass below only the second fires its event
    Take();
    Animator::UpdateAvatars(both, 2, 0.1f, true, true, 0.0f);
    EXPECT_EQ("OnStateUpdate Hit OnStateEnter OnAnimatorMove OnAnimatorMove OnAnimatorIK(0) OnAnimatorIK(0) "
              "OnAnimatorIK(2) OnAnimatorIK(2)",
              Take());
}

// Events fire in (previous, current], the start included on the first evaluation; the receivers
// see the Animator's state and clip. With fireEvents off nothing fires.
TEST_F(AnimatorBehaviourTests, ClipEventsFireInTheirWindowsWithTheStateAndClip)
{
    AnimatorController& controller = AnimatorPlayFixture::MakeSlideController(false, true);
    AnimationClip& clip = *controller.GetAnimationClips()[0];
    AnimationEvent start, middle;
    start.functionName = middle.functionName = "Hit";
    start.time = 0.0f;
    middle.time = 0.5f;
    middle.intParameter = 5;
    clip.SetRuntimeEvents({start, middle});
    Animator& animator = Mover(controller, "Mover");
    AddScript(animator.GetGameObject(), "AnimatorEventReceiver");
    animator.Update(0.25f);
    EXPECT_EQ("Hit 0 True True 1 Slide", Take());
    animator.Update(0.25f);
    EXPECT_EQ("Hit 5 True True 1 Slide", Take());
    animator.Update(0.25f);
    EXPECT_EQ("", Take());
    animator.SetFireEvents(false);
    animator.Update(0.5f);
    EXPECT_EQ("", Take());
    // The loop's second round (1.25 to 1.75), then a wrap past its start (1.75 to 2.25).
    animator.SetFireEvents(true);
    animator.Update(0.5f);
    EXPECT_EQ("Hit 5 True True 1 Slide", Take());
    animator.Update(0.5f);
    EXPECT_EQ("Hit 0 True True 1 Slide", Take());
}

// A pass over Animators with nothing to call but one whose clip has an event (no behaviours, not
// recording, no move): the pass may skip its main-thread loops only when no listed Animator has
// events, whichever place that one takes in the list.
TEST_F(AnimatorBehaviourTests, AnEventlessPeerDoesNotLetAPassSkipAnotherAnimatorsEvent)
{
    for (int eventsFirst = 0; eventsFirst < 2; ++eventsFirst)
    {
        AnimatorController& quietController = AnimatorPlayFixture::MakeSlideController(false, true);
        AnimatorController& eventController = AnimatorPlayFixture::MakeSlideController(false, true);
        AnimationEvent hit;
        hit.functionName = "Hit";
        hit.time = 0.05f;
        hit.intParameter = 7;
        eventController.GetAnimationClips()[0]->SetRuntimeEvents({hit});
        Animator& quiet = Mover(quietController, "Quiet");
        Animator& withEvent = Mover(eventController, "With event");
        AddScript(withEvent.GetGameObject(), "AnimatorEventReceiver");
        ASSERT_TRUE(quiet.IsInitialize());
        ASSERT_TRUE(withEvent.IsInitialize());
        Animator* list[2] = {&quiet, &withEvent};
        if (eventsFirst != 0)
            std::swap(list[0], list[1]);
        Take();
        // Windows [0, 0.02], (0.02, 0.04], (0.04, 0.06]: the third crosses 0.05, and only it.
        std::vector<std::string> heard;
        for (int s = 0; s < 5; ++s)
        {
            Animator::UpdateAvatars(list, 2, 0.02f, true, true, 0.0f);
            heard.push_back(Take());
        }
        EXPECT_EQ(heard, (std::vector<std::string>{"", "", "Hit 7 True True 1 Slide", "", ""}))
            << "events first " << eventsFirst;
        // Both played on: the quiet one was stepped, not dropped from the pass.
        EXPECT_NEAR(AnimatorPlayFixture::SliderOf(quiet).GetLocalPosition().x, 1.0f, 1e-4f);
    }
}

// "Slide" leaves at half time through the entry of the sub-state machine "Base Layer.Sub" for
// "Other"; its behaviour hears the entry only when the state machine runs on the main thread.
TEST_F(AnimatorBehaviourTests, SubStateMachineCallbacksComeOnlyFromTheMainThread)
{
    namespace sm = kinetra::statemachine;
    const UInt32 sub = (UInt32)playfixture::ID("Base Layer.Sub");
    std::string seen[2];
    for (int mainThread = 0; mainThread < 2; ++mainThread)
    {
        AnimatorController& controller = AnimatorPlayFixture::MakeSlideController(false, true);
        kinetra::memory::ChainedAllocator& blob = controller.GetAllocator();
        kinetra::animation::BlendTreeConstant* trees[] = {kinetra::animation::CreateBlendTreeConstant(0u, blob)};
        kinetra::animation::BlendTreeConstant* otherTrees[] = {kinetra::animation::CreateBlendTreeConstant(0u, blob)};
        sm::TransitionConstant* out[] = {sm::CreateTransitionConstant(nullptr, 0, sm::kSelectorStateEncoding, 0, 0, 0.5f,
                                                                      true, sm::kInterruptionNone, false, true, 1, 2,
                                                                      3, blob)};
        const UInt32 slide = (UInt32)playfixture::ID("Base Layer.Slide");
        sm::StateConstant* states[] = {
            sm::CreateStateConstant(out, 1, 1, true, true, false, 0, trees, 1, (UInt32)playfixture::ID("Slide"), slide,
                                    slide, 0, true, blob),
            sm::CreateStateConstant(nullptr, 0, 1, true, true, false, 0, otherTrees, 1, 7, 8, 9, 0, true, blob)};
        sm::SelectorTransitionConstant* toOther[] = {sm::CreateSelectorTransitionConstant(nullptr, 0, 1, blob)};
        sm::SelectorStateConstant* selectors[] = {sm::CreateSelectorStateConstant(toOther, 1, sub, true, blob)};
        sm::StateMachineConstant* machines[] = {
            sm::CreateStateMachineConstant(states, 2, 0, nullptr, 0, selectors, 1, 1, blob)};
        kinetra::animation::ControllerConstant& constant = *controller.GetAsset();
        kinetra::animation::LayerConstant* layers[] = {constant.m_LayerArray[0].Get()};
        controller.SetAsset(kinetra::animation::CreateControllerConstant(1, layers, 1, machines, constant.m_Values.Get(),
                                                                         constant.m_DefaultValues.Get(), blob),
                            4096);
        controller.SetMultiThreadedStateMachine(mainThread == 0 ? true : false);
        Script("OwnCounter");
        MonoObject* own = Scripting::CreateScriptableObject("OwnCounter");
        AddStateBehaviours(controller, sub, {Scripting::GetInstanceIDFromScriptingWrapper(own)});
        controller.AwakeFromLoad(kAwakeFromLoadDefault);
        Animator& animator = Mover(controller, "Mover");
        ASSERT_TRUE(animator.IsInitialize());
        EXPECT_EQ(animator.GetEvaluationDataSet().m_AvatarInput->m_BehaviourPlayer != nullptr, mainThread == 1);
        CallStaticForString("AnimatorSamples", "ClearSeen");
        for (int s = 0; s < 4; ++s)
            animator.Update(0.2f);
        seen[mainThread] = CallStaticForString("AnimatorSamples", "Seen");
        AnimatorStateInfo info = {};
        ASSERT_TRUE(animator.GetAnimatorStateInfo(0, Animator::kCurrentState, info));
        EXPECT_EQ(info.fullPathHash, 9);
    }
    EXPECT_EQ(seen[0], "");
    EXPECT_EQ(seen[1], "enter " + std::to_string((int)sub) + ";");
}
} // namespace
