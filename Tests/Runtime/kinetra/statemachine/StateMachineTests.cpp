#include "Runtime/kinetra/statemachine/StateMachine.h"

#include "Runtime/Interfaces/StateMachineBehaviourPlayer.h"
#include "Runtime/kinetra/generic/ValueArray.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kinetra
{
namespace statemachine_test
{
namespace
{
using namespace statemachine;

// Records what the state machine sends; disables itself on the given message.
class RecordingSender : public IStateMachineBehaviourSender
{
  public:
    bool IsEnabled() const override { return m_Enabled; }
    bool SendStateMachineMessage(UInt32 pathID, UInt32 message) override
    {
        m_Messages.push_back({pathID, message});
        if (message == m_DisableOn)
            m_Enabled = false;
        return true;
    }
    std::vector<std::pair<UInt32, UInt32>> m_Messages;
    UInt32 m_DisableOn = 0;
    bool m_Enabled = true;
};

// Two states without motion (0 and 1) and a bool parameter 1 (set). State 0 leaves for
// destination through transition(s) built by the test.
class StateMachineTests : public ::testing::Test
{
  protected:
    StateMachineTests()
        : allocator(kMemAnimation)
        , player(&sender)
    {
        const UInt32 types[1] = {kBoolType};
        layout = CreateValueArrayConstant(types, 1, allocator);
        layout->m_ValueArray[0].m_ID = 1;
        values = CreateValueArray(layout, allocator);
        values->m_BoolValues[0] = true;
    }
    ~StateMachineTests() override
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        DestroyStateMachineOutput(output, allocator);
        DestroyStateMachineMemory(memory, allocator);
        DestroyStateMachineConstant(machine, allocator);
        for (StateConstant* state : states)
            DestroyStateConstant(state, allocator);
        for (SelectorStateConstant* selector : selectors)
            DestroySelectorStateConstant(selector, allocator);
        for (SelectorTransitionConstant* route : routes)
            DestroySelectorTransitionConstant(route, allocator);
        for (TransitionConstant* t : transitions)
            DestroyTransitionConstant(t, allocator);
        DestroyConditionConstant(condition, allocator);
        DestroyValueArray(values, allocator);
        DestroyValueArrayConstant(layout, allocator);
    }

    TransitionConstant* Transition(UInt32 destination, float duration, float exitTime, bool hasExitTime,
                                   bool withCondition, UInt32 interruption = kInterruptionNone)
    {
        if (condition == nullptr)
            condition = CreateConditionConstant(kConditionModeIf, 1, 0, allocator);
        transitions.push_back(CreateTransitionConstant(&condition, withCondition ? 1 : 0, destination,
                                                       duration, 0, exitTime, hasExitTime, interruption, true,
                                                       false, 0, 0, 0, allocator));
        return transitions.back();
    }

    // State i leaves through lists[i]; any-state transitions as given.
    void Build(std::vector<std::vector<TransitionConstant*>> lists, std::vector<TransitionConstant*> any = {})
    {
        animation::BlendTreeConstant* none = nullptr;
        for (UInt32 i = 0; i < lists.size(); ++i)
            states.push_back(CreateStateConstant(lists[i].data(), (UInt32)lists[i].size(), 1, false, true,
                                                 false, 0, &none, 1, 100 + i, 200 + i, 300 + i, 0, true,
                                                 allocator));
        machine = CreateStateMachineConstant(states.data(), (UInt32)states.size(), 0, any.data(),
                                             (UInt32)any.size(), selectors.data(), (UInt32)selectors.size(),
                                             1, allocator);
        memory = CreateStateMachineMemory(*machine, allocator);
        output = CreateStateMachineOutput(*machine, 2, allocator);
        workspace = CreateStateMachineWorkspace(*machine, 2, allocator);
        workspace->m_ValuesConstant = layout;
        input.m_Values = values;
        input.m_GotoStateInfo = &request;
        input.m_MotionSetTimingWeightArray = &timing;
        input.m_BehaviourPlayer = &player;
    }

    void Step(float delta)
    {
        input.m_DeltaTime = delta;
        EvaluateStateMachine(*machine, input, *output, *memory, *workspace, nullptr);
    }

    memory::KinetraAllocator allocator;
    RecordingSender sender;
    StateMachineBehaviourPlayer player;
    ValueArrayConstant* layout;
    ValueArray* values;
    ConditionConstant* condition = nullptr;
    std::vector<TransitionConstant*> transitions;
    std::vector<SelectorTransitionConstant*> routes;
    std::vector<SelectorStateConstant*> selectors;
    std::vector<StateConstant*> states;
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput* output = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineInput input;
    GotoStateRequest request;
    const float timing = 1;
};

// States without motion last 1 s, so normalised time moves by the delta time.
TEST_F(StateMachineTests, ExitTimeTransitionRunsStepByStep)
{
    Build({{Transition(1, 0.5f, 0.75f, true, false)}, {}});
    struct Expected
    {
        float delta;
        UInt32 current;
        bool inTransition;
        float blend;
        UInt32 left, right; // messages
    };
    const Expected script[] = {
        {0.5f, 0, false, 0, kMessageEnter, kMessageNone}, // the animator's first step
        // Passes 0.75 by 0.15: the transition has already run 0.35 / 0.5 of its length.
        {0.4f, 0, true, 0.5f, kMessageUpdate, kMessageEnter},
        {0.2f, 0, true, 0.9f, kMessageUpdate, kMessageUpdate},
        {0.1f, 1, false, 1, kMessageExit, kMessageUpdate},
        {0.1f, 1, false, 0, kMessageUpdate, kMessageNone},
    };
    int step = 0;
    for (const Expected& e : script)
    {
        input.m_FirstEval = step == 0 ? 1 : 2;
        Step(e.delta);
        EXPECT_EQ(e.current, memory->m_CurrentStateIndex) << "step " << step;
        EXPECT_EQ(e.inTransition, memory->m_InTransition) << "step " << step;
        EXPECT_NEAR(e.blend, output->m_BlendFactor, 1e-5f) << "step " << step;
        EXPECT_EQ(e.left, output->m_Left.m_Message) << "step " << step;
        EXPECT_EQ(e.right, output->m_Right.m_Message) << "step " << step;
        ++step;
    }
    // The overshoot carries over as seconds of the state left, which lasts 0 s here: the next
    // state started at its offset, 0.
    EXPECT_NEAR(0.2f + 0.1f + 0.1f, output->m_Left.m_NormalizedTime, 1e-5f);
}

TEST_F(StateMachineTests, SelfTransitionsOnlyWhileTransitioning)
{
    Build({{Transition(0, 0.5f, 0, false, true)}, {}});
    Step(0.1f);
    EXPECT_FALSE(memory->m_InTransition);
}

TEST_F(StateMachineTests, GotoToAMissingStateStaysPending)
{
    Build({{}, {}});
    request.m_StateID = 999;
    memory->m_ActiveGotoState = true;
    Step(0.1f);
    EXPECT_TRUE(memory->m_ActiveGotoState);
    EXPECT_FALSE(memory->m_InTransition);

    request.m_StateID = 201; // state 1's path
    request.m_TransitionDuration = 0.5f;
    Step(0.1f);
    EXPECT_FALSE(memory->m_ActiveGotoState);
    EXPECT_TRUE(memory->m_InDynamicTransition);
    EXPECT_EQ(1u, memory->m_NextStateIndex);
    EXPECT_EQ(kMessageEnter, output->m_Right.m_Message);
    EXPECT_NEAR(0.2f, output->m_BlendFactor, 1e-5f);
}

TEST_F(StateMachineTests, EntrySelectorSendsItsMessageAndADisabledSenderStopsTheStep)
{
    routes.push_back(CreateSelectorTransitionConstant(nullptr, 0, 1, allocator));
    selectors.push_back(CreateSelectorStateConstant(&routes[0], 1, 77, true, allocator));
    Build({{Transition(kSelectorStateEncoding, 0.5f, 0, false, true)}, {}});
    Step(0.1f);
    ASSERT_EQ(1u, sender.m_Messages.size());
    EXPECT_EQ(std::make_pair(77u, (UInt32)kOnStateMachineEnter), sender.m_Messages[0]);
    EXPECT_EQ(1u, memory->m_NextStateIndex);
    EXPECT_EQ((UInt32)(kTransitionTypeNormal | kTransitionTypeEntry), memory->m_TransitionType);

    // Again from the start, with the callback disabling the animator: nothing is taken.
    DestroyStateMachineMemory(memory, allocator);
    memory = CreateStateMachineMemory(*machine, allocator);
    sender.m_DisableOn = kOnStateMachineEnter;
    Step(0.1f);
    EXPECT_EQ(-1, memory->m_TransitionIndex);
    EXPECT_TRUE(IsDisabled(input));
    EXPECT_EQ(0.0f, output->m_BlendFactor);
}

// A running transition of state 0 (index 1 of its list, interruptible by its source, ordered):
// only the earlier transition of the same list may take over.
TEST_F(StateMachineTests, OrderedInterruptionLetsOnlyEarlierTransitionsIn)
{
    TransitionConstant* early = Transition(2, 0.5f, 0, false, true);
    TransitionConstant* running = Transition(1, 0.5f, 0, false, false, kInterruptionSource);
    TransitionConstant* late = Transition(2, 0.5f, 0, false, true);
    Build({{early, running, late}, {}, {}});
    values->m_BoolValues[0] = false;
    memory->m_InTransition = true;
    memory->m_NextStateIndex = 1;
    memory->m_TransitionIndex = 1;
    memory->m_TransitionSourceStateIndex = 0;
    memory->m_TransitionDuration = 0.5f;

    EXPECT_EQ(2u, GetTransitionInterruptionSourceCount(running->m_InterruptionSource));
    values->m_BoolValues[0] = true;
    Step(0.1f);
    EXPECT_TRUE(output->m_Interrupted);
    EXPECT_EQ(0, memory->m_TransitionIndex);
    EXPECT_EQ(2u, memory->m_NextStateIndex);

    // With the early one gone only the late one could fire, and it may not.
    memory->m_TransitionIndex = 0;
    memory->m_NextStateIndex = 1;
    memory->m_TransitionTime = 0;
    const_cast<TransitionConstant*>(early)->m_ConditionConstantCount = 0; // never fires now
    Step(0.1f);
    EXPECT_FALSE(output->m_Interrupted);
    EXPECT_EQ(1u, memory->m_NextStateIndex);
}

TEST_F(StateMachineTests, ConstantsTheBuilderMakes)
{
    ConditionConstant* ifSet = CreateConditionConstant(kConditionModeIf, 5, 3.5f, allocator);
    EXPECT_EQ(5u, ifSet->m_EventID);
    EXPECT_EQ(0, ifSet->m_EventThreshold);
    ConditionConstant* exit = CreateConditionConstant(kConditionModeExitTime, 5, 3.5f, allocator);
    EXPECT_EQ(0u, exit->m_EventID);
    EXPECT_FALSE(EvaluateCondition(*exit, layout, values));

    animation::BlendTreeConstant* tree = animation::CreateBlendTreeConstant(42, allocator);
    animation::BlendTreeConstant* trees[2] = {tree, nullptr};
    StateConstant* state =
        CreateStateConstant(nullptr, 0, 1, false, true, false, 0, trees, 2, 1, 2, 3, 4, true, allocator);
    EXPECT_EQ(0, state->m_BlendTreeConstantIndexArray[0]);
    EXPECT_EQ(-1, state->m_BlendTreeConstantIndexArray[1]);
    EXPECT_EQ(1u, state->m_BlendTreeCount);
    EXPECT_EQ(1u, state->m_LeafInfoArray[0].m_Count);
    EXPECT_EQ(42u, state->m_LeafInfoArray[0].m_IDArray[0]);
    EXPECT_EQ(0u, state->m_LeafInfoArray[1].m_Count);
    EXPECT_EQ(nullptr, GetBlendTreeConstant(*state, 1));

    // Sources consulted in order, per interruption source.
    const UInt32 expected[5][3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 1, 2}, {0, 2, 1}};
    for (UInt32 source = 0; source < 5; ++source)
        for (UInt32 k = 0; k < GetTransitionInterruptionSourceCount(source); ++k)
            EXPECT_EQ(expected[source][k], GetTransitionSource(source, k)) << source << " " << k;

    DestroyStateConstant(state, allocator);
    animation::DestroyBlendTreeConstant(tree, allocator);
    DestroyConditionConstant(exit, allocator);
    DestroyConditionConstant(ifSet, allocator);
}
} // namespace
} // namespace statemachine_test
} // namespace kinetra
