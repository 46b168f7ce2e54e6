/*
 * Steps small hand-built state machines through EvaluateStateMachine and checks the memory, the
 * blend output and the messages sent. The fixture owns all the pieces: a test makes its
 * transitions and selectors first, passes them to Build, then changes parameters, requests or
 * memory between calls of Step. Twins adds a second memory, output and workspace over the same
 * machine, and compares a machine that may reuse kept state with one that evaluates in full. The
 * last test looks at the built constants themselves, without a step.
 */
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include "Runtime/Interfaces/StateMachineBehaviourPlayer.h"
#include "Runtime/kinetra/generic/ValueArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
        // Recorded before the check below, so the message that disables the sender is in the list
        // too.
        m_Messages.push_back({pathID, message});
        if (message == m_DisableOn)
            m_Enabled = false;
        // Returns true even when this message has just disabled the sender; the change shows
        // through IsEnabled alone.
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
    // The player takes the sender's address, and the members are declared in the order allocator,
    // sender, player, so the sender is already constructed by then.
    StateMachineTests()
        : allocator(kMemAnimation)
        , player(&sender)
    {
        const UInt32 types[1] = {kBoolType};
        layout = CreateValueArrayConstant(types, 1, allocator);
        // Identifier 1 is what the condition made in Transition refers to; the two must stay equal
        // for the condition to find the parameter.
        layout->m_ValueArray[0].m_ID = 1;
        values = CreateValueArray(layout, allocator);
        values->m_BoolValues[0] = true;
    }
    // Pieces go in the reverse order of their building: the machine before its states, and the
    // states before the tree and the transitions they were made from. In a test that does not call
    // Build, the workspace, output, memory and machine are still null here.
    ~StateMachineTests() override
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        DestroyStateMachineOutput(output, allocator);
        DestroyStateMachineMemory(memory, allocator);
        DestroyStateMachineConstant(machine, allocator);
        for (StateConstant* state : states)
            DestroyStateConstant(state, allocator);
        if (tree != nullptr)
            animation::DestroyBlendTreeConstant(tree, allocator);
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

    // Makes a transition that the fixture owns and frees, so a test may keep the pointer but must
    // not destroy it. It has to be made before Build, which takes finished lists.
    TransitionConstant* Transition(UInt32 destination, float duration, float exitTime, bool hasExitTime,
                                   bool withCondition, UInt32 interruption = kInterruptionNone)
    {
        // One condition, "parameter 1 is set", serves all the transitions of a test, so clearing
        // m_BoolValues[0] turns off each conditional one at once. Without withCondition the count
        // passed is 0 and the condition is not used.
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
        // Null unless the test has set tree before this call; each state then has a motion slot
        // with no tree in it.
        animation::BlendTreeConstant* none = tree;
        // State i gets the identifiers 100 + i, 200 + i and 300 + i. The goto tests name a state
        // by the second: 201 is state 1.
        for (UInt32 i = 0; i < lists.size(); ++i)
            states.push_back(CreateStateConstant(lists[i].data(), (UInt32)lists[i].size(), 1, false, true,
                                                 false, 0, &none, 1, 100 + i, 200 + i, 300 + i, 0, true,
                                                 allocator));
        // Call Build once per test: states is appended to, and the machine, memory, output and
        // workspace pointers are overwritten without freeing what they held.
        machine = CreateStateMachineConstant(states.data(), (UInt32)states.size(), 0, any.data(),
                                             (UInt32)any.size(), selectors.data(), (UInt32)selectors.size(),
                                             1, allocator);
        memory = CreateStateMachineMemory(*machine, allocator);
        output = CreateStateMachineOutput(*machine, 2, allocator);
        workspace = CreateStateMachineWorkspace(*machine, 2, allocator);
        // Conditions look up their parameter by identifier through this layout, so it has to be
        // set before the first step.
        workspace->m_ValuesConstant = layout;
        // The input points at fixture members, so a test can change values, request or timing
        // between steps without building again.
        input.m_Values = values;
        input.m_GotoStateInfo = &request;
        input.m_MotionSetTimingWeightArray = &timing;
        input.m_BehaviourPlayer = &player;
    }

    // Sets nothing but the delta time; m_FirstEval keeps the value the test last gave it.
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
    animation::BlendTreeConstant* tree = nullptr; // every state's, when set before Build
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput* output = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineInput input;
    GotoStateRequest request;
    float timing = 1;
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
    // From a blend of 0.5, 0.2 s of a 0.5 s transition adds 0.4 and gives 0.9. The next 0.1 s
    // would pass 1, so the transition ends: state 1 is already current in memory, while the output
    // still shows state 0 leaving on the left and state 1 on the right. One step later state 1 has
    // moved to the left, with blend 0.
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
    // The condition is met and there is no exit time, so the destination is what holds this
    // transition back: a state at rest does not enter itself through it.
    Build({{Transition(0, 0.5f, 0, false, true)}, {}});
    Step(0.1f);
    EXPECT_FALSE(memory->m_InTransition);
}

TEST_F(StateMachineTests, GotoToAMissingStateStaysPending)
{
    Build({{}, {}});
    // No state has 999 among its identifiers. The flag must survive the step, because it is what
    // lets the corrected request below take effect without being raised again.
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
    // The transition advances in the very step that starts it: 0.1 s of 0.5 s is 0.2.
    EXPECT_NEAR(0.2f, output->m_BlendFactor, 1e-5f);
}

TEST_F(StateMachineTests, EntrySelectorSendsItsMessageAndADisabledSenderStopsTheStep)
{
    // The route has no conditions, so the selector passes straight on to state 1.
    routes.push_back(CreateSelectorTransitionConstant(nullptr, 0, 1, allocator));
    selectors.push_back(CreateSelectorStateConstant(&routes[0], 1, 77, true, allocator));
    // The destination names the selector instead of a state. State 1 becomes the next state in the
    // same step, and the selector's identifier 77 goes out with the enter message.
    Build({{Transition(kSelectorStateEncoding, 0.5f, 0, false, true)}, {}});
    Step(0.1f);
    ASSERT_EQ(1u, sender.m_Messages.size());
    EXPECT_EQ(std::make_pair(77u, (UInt32)kOnStateMachineEnter), sender.m_Messages[0]);
    EXPECT_EQ(1u, memory->m_NextStateIndex);
    EXPECT_EQ((UInt32)(kTransitionTypeNormal | kTransitionTypeEntry), memory->m_TransitionType);

    // Again from the start, with the callback disabling the animator: nothing is taken.
    DestroyStateMachineMemory(memory, allocator);
    // A new memory puts the machine back at its start; the constants are not changed by stepping
    // and can be used again.
    memory = CreateStateMachineMemory(*machine, allocator);
    sender.m_DisableOn = kOnStateMachineEnter;
    Step(0.1f);
    // The sender is disabled from inside the step, after the transition was found but before it
    // was stored, so memory must still show no transition.
    EXPECT_EQ(-1, memory->m_TransitionIndex);
    EXPECT_TRUE(IsDisabled(input));
    EXPECT_EQ(0.0f, output->m_BlendFactor);
}

// A running transition of state 0 (index 1 of its list, interruptible by its source, ordered):
// only the earlier transition of the same list may take over.
TEST_F(StateMachineTests, OrderedInterruptionLetsOnlyEarlierTransitionsIn)
{
    TransitionConstant* early = Transition(2, 0.5f, 0, false, true);
    // With neither a condition nor an exit time it cannot start by itself, which is why the test
    // writes it into memory as already running.
    TransitionConstant* running = Transition(1, 0.5f, 0, false, false, kInterruptionSource);
    TransitionConstant* late = Transition(2, 0.5f, 0, false, true);
    Build({{early, running, late}, {}, {}});
    values->m_BoolValues[0] = false;
    // These fields together describe one running transition, from state 0 to state 1 through entry
    // 1 of state 0's list. They must agree, since the next step reads them as if an earlier step
    // had written them.
    memory->m_InTransition = true;
    memory->m_NextStateIndex = 1;
    memory->m_TransitionIndex = 1;
    memory->m_TransitionSourceStateIndex = 0;
    memory->m_TransitionDuration = 0.5f;

    EXPECT_EQ(2u, GetTransitionInterruptionSourceCount(running->m_InterruptionSource));
    // Now both early and late could fire. Both lead to state 2, so the transition index, 0 and not
    // 2, is what tells which one got in.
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

// The auto weight is stored only when its bits change: whatever a step finds there, even a value
// that compares equal (-0 for 0), it leaves the state's own, at rest as on the first step: 1 for a
// state playing a clip, 0 for one whose tree plays none.
struct AutoWeights : StateMachineTests
{
    // Gives the pure virtual body of the gtest class a definition, so a plain TEST can create the
    // fixture itself, once per case. SetUp is not run that way, so all preparation has to stay in
    // the constructor or in Check.
    void TestBody() override {}

    void Check(bool clip)
    {
        // Has to come before Build, which gives the tree to the states.
        if (clip)
            tree = animation::CreateBlendTreeConstant(0u, allocator);
        Build({{}});
        const float own = clip ? 1.0f : 0.0f;
        // With an own weight of 0, the -0 entry differs by its sign bit alone, so a step that
        // compared floats would wrongly leave it.
        for (const float found : {0.0f, 0.5f, -0.0f, 1.0f})
        {
            // The value is planted again before the second step, so the weight must be restored on
            // repeated steps too and not just once.
            for (int s = 0; s < 2; ++s)
            {
                memory->m_MotionSetAutoWeightArray[0] = found;
                Step(0.1f);
                EXPECT_EQ(0, std::memcmp(&memory->m_MotionSetAutoWeightArray[0], &own, sizeof(own)))
                    << "clip " << clip << ", found " << found << ", step " << s;
            }
        }
    }
};

TEST(StateMachineAutoWeightTests, EveryStepLeavesTheAutoWeightOfItsStateBitForBit)
{
    for (const bool clip : {false, true})
        AutoWeights().Check(clip);
}

// A machine stepped as an animator steps it beside a twin whose kept state is dropped before every
// step, so that each of the twin's steps takes the whole evaluation: the two must agree bit for bit,
// whichever of the cases below leaves or re-enters the resting state.
struct Twins : StateMachineTests
{
    using StateMachineTests::memory;
    using StateMachineTests::output;
    using StateMachineTests::request;
    using StateMachineTests::timing;
    using StateMachineTests::Transition;
    using StateMachineTests::values;

    // The using lines above make protected fixture members public, so that the lambdas of the
    // resting test can reach them.
    void TestBody() override {}

    // The states are timed by an empty tree: it lasts 1 s, which a synced layer's weight scales.
    void BuildTwins(std::vector<std::vector<TransitionConstant*>> lists, std::vector<TransitionConstant*> any)
    {
        tree = animation::CreateBlendTreeConstant(nullptr, 0, allocator);
        Build(std::move(lists), std::move(any));
        // The twins share the machine, the parameters, the timing weight and the player. Memory,
        // output, workspace and goto request are separate, so neither sees what the other's step
        // leaves behind.
        fullMemory = CreateStateMachineMemory(*machine, allocator);
        fullOutput = CreateStateMachineOutput(*machine, 2, allocator);
        fullWorkspace = CreateStateMachineWorkspace(*machine, 2, allocator);
        fullWorkspace->m_ValuesConstant = layout;
    }
    // Runs before the base destructor, while the allocator and the machine are still there.
    ~Twins() override
    {
        DestroyStateMachineWorkspace(fullWorkspace, allocator);
        DestroyStateMachineOutput(fullOutput, allocator);
        DestroyStateMachineMemory(fullMemory, allocator);
    }

    // A goto asked of both twins.
    void Goto(UInt32 state, float duration)
    {
        // Each request is reset as a whole, so nothing is left from an earlier goto. Extra fields
        // have to be set after this call.
        for (GotoStateRequest* r : {&request, &fullRequest})
        {
            *r = GotoStateRequest();
            r->m_StateID = state;
            r->m_TransitionDuration = duration;
        }
        memory->m_ActiveGotoState = fullMemory->m_ActiveGotoState = true;
    }

    // Appends a value's bytes as four-byte words. A 6-byte value gives one full word and one with
    // 2 bytes and zeros; a one-byte bool gives a single word. Comparing words rather than floats
    // tells -0 from 0.
    static void Put(std::vector<UInt32>& words, const void* value, size_t size)
    {
        for (size_t at = 0; at < size; at += 4)
        {
            // Zeroed first, so the bytes a short value does not fill are the same for both twins.
            UInt32 w = 0;
            memcpy(&w, (const char*)value + at, std::min<size_t>(4, size - at));
            words.push_back(w);
        }
    }
    // Lists members one by one instead of copying whole structs, because padding and pointers
    // would differ between twins that agree. The order of the calls sets the word index a failure
    // prints: word 0 is m_CurrentStateIndex. A member that steps change has to be added here to be
    // compared.
    static std::vector<UInt32> Snapshot(const StateMachineMemory& m, const StateMachineOutput& o,
                                        const GotoStateRequest& r)
    {
        std::vector<UInt32> words;
        const auto put = [&](const auto& value) { Put(words, &value, sizeof(value)); };
        put(m.m_CurrentStateIndex), put(m.m_NextStateIndex), put(m.m_ExitStateIndex);
        put(m.m_TransitionIndex), put(m.m_TransitionSourceStateIndex), put(m.m_TransitionType);
        put(m.m_CurrentStatePreviousTime), put(m.m_NextStatePreviousTime), put(m.m_CurrentStateDuration);
        put(m.m_NextStateDuration), put(m.m_ExitStateDuration), put(m.m_TransitionStartTime);
        put(m.m_TransitionTime), put(m.m_TransitionDuration), put(m.m_TransitionOffset);
        put(m.m_InInterruptedTransition), put(m.m_InTransition), put(m.m_InDynamicTransition);
        put(m.m_ActiveGotoState);
        Put(words, m.m_MotionSetAutoWeightArray.Get(), m.m_MotionSetCount * sizeof(float));
        put(o.m_BlendFactor), put(o.m_Interrupted);
        for (const StateBlendOutput* side : {&o.m_Left, &o.m_Right})
        {
            put(side->m_NormalizedTime), put(side->m_PreviousNormalizedTime), put(side->m_StateID);
            put(side->m_Message), put(side->m_IKOnFeet), put(side->m_WriteDefaultValues);
            // Of the blend nodes only the counts are compared, not their contents.
            for (UInt32 k = 0; k < o.m_MotionSetCount; ++k)
                put(side->m_BlendNodeArray[k].m_BlendCount);
        }
        // The request belongs to the result as well, since a step may spend or change it.
        put(r.m_StateID), put(r.m_NormalizedTime), put(r.m_TransitionDuration), put(r.m_TransitionTime);
        put(r.m_TimeOffset);
        return words;
    }

    void StepTwins(float delta, UInt32 firstEval)
    {
        input.m_FirstEval = (SInt32)firstEval;
        Step(delta);
        // A copy taken after firstEval and delta are set, so both twins step with the same input
        // apart from the request.
        StateMachineInput full = input;
        full.m_GotoStateInfo = &fullRequest;
        // Without kept state this step has to evaluate everything; the other workspace keeps its
        // own from step to step.
        fullWorkspace->m_KeptState = nullptr;
        EvaluateStateMachine(*machine, full, *fullOutput, *fullMemory, *fullWorkspace, nullptr);
    }

    StateMachineMemory* fullMemory = nullptr;
    StateMachineOutput* fullOutput = nullptr;
    StateMachineWorkspace* fullWorkspace = nullptr;
    GotoStateRequest fullRequest;
};

TEST(StateMachineRestingTests, EveryCaseLeavesTheBitsOfTheWholeEvaluation)
{
    struct Case
    {
        const char* name;
        // The machine, built on the twins; then what happens before step s.
        std::function<void(Twins&)> build;
        // Runs once for both twins. Shared things such as values and timing are set once, but a
        // request has to be changed in both copies.
        std::function<void(Twins&, int)> before;
    };
    const auto nothing = [](Twins&, int) {};
    const Case cases[] = {
        {"one state resting", [](Twins& t) { t.BuildTwins({{}}, {}); }, nothing},
        {"a goto, then resting in the state it reached",
         [](Twins& t) { t.BuildTwins({{}, {}}, {}); },
         [](Twins& t, int s)
         {
             // The cross-fade gets 0.2 s in step 3, 0.033 in step 4 and nothing in step 5, which
             // makes 0.233 of 0.25. Step 6 adds 0.25 and ends it, so steps 7 and 8 rest in the new
             // state.
             if (s == 3)
                 t.Goto(201, 0.25f);
             if (s == 9)
                 t.Goto(200, 0);
         }},
        // Its end leaves the state kept from before, with the right side's record of the cross-fade.
        {"a goto to the state itself",
         [](Twins& t) { t.BuildTwins({{}}, {}); },
         [](Twins& t, int s)
         {
             // Step 5 has a delta of 0, so the cross-fade starts without moving; the 0.25 s of
             // step 6 then outlasts its 0.2 s.
             if (s == 5)
                 t.Goto(200, 0.2f);
         }},
        // Identifier 0 moves the current state's time and is spent in its own step.
        {"a goto to the current state at an offset",
         [](Twins& t) { t.BuildTwins({{}}, {}); },
         [](Twins& t, int s)
         {
             if (s != 5)
                 return;
             t.Goto(0, 0);
             for (GotoStateRequest* r : {&t.request, &t.fullRequest})
             {
                 // Set after Goto, which would otherwise clear both fields again.
                 r->m_TimeOffset = 0.5f;
                 r->m_NormalizedTime = 0.25f;
             }
         }},
        {"a goto to a state no one has, pending for a while",
         [](Twins& t) { t.BuildTwins({{}, {}}, {}); },
         [](Twins& t, int s)
         {
             if (s == 2)
                 t.Goto(999, 0.25f);
             // Changes the identifier alone: the duration and the raised flag still come from step
             // 2.
             if (s == 6)
                 t.request.m_StateID = t.fullRequest.m_StateID = 201;
         }},
        {"a state's own transition at its exit time",
         [](Twins& t) { t.BuildTwins({{t.Transition(1, 0.3f, 0.75f, true, false)}, {}}, {}); }, nothing},
        {"an any-state transition on a parameter",
         [](Twins& t)
         {
             // The parameter is set for step 4 alone. That step covers 0.033 of 0.2 s, step 5
             // nothing, and step 6 finishes the transition, although the condition no longer holds
             // by then.
             t.BuildTwins({{}, {}}, {t.Transition(1, 0.2f, 0, false, true)});
             t.values->m_BoolValues[0] = false;
         },
         [](Twins& t, int s) { t.values->m_BoolValues[0] = s == 4; }},
        {"a synced layer's weight in the timing",
         [](Twins& t) { t.BuildTwins({{}}, {}); },
         [](Twins& t, int s) { t.timing = s >= 3 && s < 6 ? 0.5f : 1.0f; }},
    };
    // Used twice over the 24 steps. The two zeros make steps in which no time passes, one of them
    // the first step.
    const float deltas[] = {0.0f, 0.1f, 0.05f, 0.2f, 0.033f, 0.0f, 0.25f, 0.1f, 0.4f, 0.017f, 0.3f, 0.1f};
    for (const Case& c : cases)
    {
        // New twins for each case, so no kept state passes from one case to the next.
        Twins t;
        c.build(t);
        for (int s = 0; s < 24; ++s)
        {
            // Must come before the step, so that both twins meet the change in the same step.
            c.before(t, s);
            // The animator's first step, and a state entered again at step 12.
            t.StepTwins(deltas[s % 12], s == 0 || s == 12 ? 1 : 2);
            const std::vector<UInt32> expected = Twins::Snapshot(*t.fullMemory, *t.fullOutput, t.fullRequest),
                                      actual = Twins::Snapshot(*t.memory, *t.output, t.request);
            // Checked first because the loop below indexes both lists by the length of one.
            ASSERT_EQ(expected.size(), actual.size()) << c.name;
            // Stops at the first differing word, since later differences would mostly follow from
            // it. This also ends the whole test, so the cases after a failing one are not run.
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i], actual[i]) << c.name << ", step " << s << ", word " << i;
        }
    }
}

TEST_F(StateMachineTests, ConstantsTheBuilderMakes)
{
    // This mode asks whether a parameter is set and has no use for a threshold, so the 3.5 passed
    // in is stored as 0.
    ConditionConstant* ifSet = CreateConditionConstant(kConditionModeIf, 5, 3.5f, allocator);
    EXPECT_EQ(5u, ifSet->m_EventID);
    EXPECT_EQ(0, ifSet->m_EventThreshold);
    // Exit time belongs to no parameter, so the identifier is dropped, and evaluating the
    // condition against the values gives false.
    ConditionConstant* exit = CreateConditionConstant(kConditionModeExitTime, 5, 3.5f, allocator);
    EXPECT_EQ(0u, exit->m_EventID);
    EXPECT_FALSE(EvaluateCondition(*exit, layout, values));

    // This local hides the fixture's member of the same name. The fixture's destructor does not
    // know about it, so the test frees it itself.
    animation::BlendTreeConstant* tree = animation::CreateBlendTreeConstant(42, allocator);
    // Two motion sets, the second without a tree: it gets index -1 and takes no place among the
    // stored trees, hence a tree count of 1. Leaf records still exist for both sets, the second
    // with a count of 0.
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
    // The inner loop ends at the reported count, so with a count of 2 a row's third entry is
    // filler and is not read.
    for (UInt32 source = 0; source < 5; ++source)
        for (UInt32 k = 0; k < GetTransitionInterruptionSourceCount(source); ++k)
            EXPECT_EQ(expected[source][k], GetTransitionSource(source, k)) << source << " " << k;

    // The state was made from the tree, so it goes first. None of these four pieces is in the
    // fixture's lists.
    DestroyStateConstant(state, allocator);
    animation::DestroyBlendTreeConstant(tree, allocator);
    DestroyConditionConstant(exit, allocator);
    DestroyConditionConstant(ifSet, allocator);
}
} // namespace
} // namespace statemachine_test
} // namespace kinetra
