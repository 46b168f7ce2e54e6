/*
 * Steps test characters through the animator's stages and checks feet, root motion, transitions,
 * triggers and threading. The fixture tests build a clip from curves, a kind from the clip and the
 * body, and characters from the kind, which a driver then steps. The threading tests play equal
 * crowds on one thread and on a job queue and compare the results byte for byte, so both runs must
 * use the same speeds and step lengths. The last two tests call the state machine stage directly
 * on hand-built constants. Characters go before their kinds, and kinds before the skeletons they
 * were built from.
 */
#include "Runtime/kinetra/animation/AvatarEvaluation.h"

#include "Runtime/Interfaces/StateMachineBehaviourPlayer.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"
#include "Tests/Runtime/kinetra/animation/AnimatorDriver.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"
#include "Tests/Runtime/kinetra/human/TestHumanoid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace kinetra
{
namespace avatarpipeline_test
{
namespace
{
using math::float4;
using math::xform;

// The test humanoid playing one looping 2 s clip through the animator's step order.
class AvatarPipelineTests : public ::testing::Test
{
  protected:
    AvatarPipelineTests()
        : allocator(kMemAnimation)
        , body(allocator, 0.05f)
    {
    }
    // Wraps one character in the list that the driver takes; 30 steps of 1/60 pass half a second.
    void Steps(test::Character& c, int count, float dt)
    {
        std::vector<test::Character*> one = {&c};
        for (int i = 0; i < count; ++i)
            driver.Step(one, dt);
    }

    // The allocator is declared first because the body is built from it: members are constructed
    // in declaration order and destroyed in reverse.
    memory::KinetraAllocator allocator;
    test::TestHumanoid body;
    test::MuscleClipFixture clip;
    test::AnimatorDriver driver;
};

TEST_F(AvatarPipelineTests, StabilisedFeetHoldBelowTheirAllowancesAndFollowAboveThem)
{
    driver.m_Jobs = false;
    struct Case
    {
        float speed;  // of the clip's left foot
        bool follows; // the stored foot moves
    };
    // Over the five measured steps (5/30 s) a foot that followed the clip would go 0.05 * 5/30 =
    // 0.008 in the slow case and 2 * 5/30 = 0.33 in the fast one. The limits of 1e-5 and 0.1 below
    // therefore tell holding from following in both.
    for (const Case& c : {Case{0.05f, false}, Case{2.0f, true}})
    {
        // The clip moves the left foot goal along x.
        test::MuscleClipFixture footClip;
        footClip.Line(animation::kGoalCurveFirst + 0, c.speed);
        const animation::ClipMuscleConstant& constant =
            footClip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
        test::CharacterKind footKind(allocator, constant, body.m_Human, body.m_Skeleton, body.m_Local);
        test::Character character(footKind, false);
        character.m_Input->m_StabilizeFeet = true;
        // Two steps come first, so that the stored foot has been set before it serves as the
        // reference.
        Steps(character, 2, 1.0f / 30);
        const float4 held = character.m_Memory->m_LeftFootX.t;
        Steps(character, 5, 1.0f / 30);
        const float moved = math::length3(character.m_Memory->m_LeftFootX.t - held);
        if (c.follows)
            EXPECT_LT(0.1f, moved) << c.speed;
        else
            EXPECT_NEAR(0.0f, moved, 1e-5f) << c.speed;
        // The feet goals carry the weights feet IK asks for until the IK pass uses them.
        EXPECT_EQ(0.0f, character.m_Output->m_HumanPoseOutput->m_GoalArray[0].m_WeightT);

        // A paused animator keeps its feet where they were and computes nothing undefined.
        const float4 before = character.m_Memory->m_LeftFootX.t;
        // A step length of zero would turn a division by the elapsed time into infinity or NaN,
        // hence the check of each component of the pose below.
        Steps(character, 3, 0);
        test::ExpectNear(before, character.m_Memory->m_LeftFootX.t, "paused foot", 1e-5f);
        const skeleton::SkeletonPose& pose = *character.m_Output->m_SkeletonPoseOutput;
        for (UInt32 n = 0; n < pose.m_Count; ++n)
            for (int k = 0; k < 4; ++k)
                ASSERT_TRUE(std::isfinite(pose.m_X[n].t[k]) && std::isfinite(pose.m_X[n].q[k])) << n;
    }
}

TEST_F(AvatarPipelineTests, FeetIKFollowsTheStateOutsideTransitions)
{
    driver.m_Jobs = false;
    clip.Line(animation::kGoalCurveFirst + 0, 1);
    const animation::ClipMuscleConstant& constant =
        clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
    // Both values are tried, since a flag stuck at one of them would pass a single case.
    for (bool ikOnFeet : {false, true})
    {
        test::CharacterKind kind(allocator, constant, body.m_Human, body.m_Skeleton, body.m_Local);
        // The state is changed after the kind is built, but before a character is made from it and
        // stepped.
        kind.m_State->m_IKOnFeet = ikOnFeet;
        test::Character character(kind, false);
        Steps(character, 2, 1.0f / 30);
        EXPECT_EQ(ikOnFeet, character.m_Workspace->m_IKOnFeet);
    }
}

TEST_F(AvatarPipelineTests, RootMotionMovesHumanoidsScaledAndGenericAvatarsAsTheClipSays)
{
    driver.m_Jobs = false;
    // Both sets of curves carry the same 1 unit per second along z, so the expected distance does
    // not depend on which of them a kind of avatar reads.
    clip.Line(animation::kMotionCurveFirst + 2, 1);
    clip.Line(animation::kRootCurveFirst + 2, 1);
    const animation::ClipMuscleConstant& c =
        clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
    test::CharacterKind humanoid(allocator, c, body.m_Human, body.m_Skeleton, body.m_Local);
    skeleton::Skeleton* single = skeleton::CreateSkeleton(1, 0, allocator);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(single, allocator);
    {
        // The null human is what makes this kind generic; its skeleton is a single node.
        test::CharacterKind generic(allocator, c, nullptr, single, pose);
        struct Case
        {
            const test::CharacterKind* kind;
            bool applyRootMotion;
            float z; // after half a second
        };
        // 30 steps of 1/60 at 1 unit per second give 0.5. The humanoid's distance is multiplied by
        // its scale, the generic avatar's is taken as it stands.
        const Case cases[] = {
            {&humanoid, true, 0.5f * body.m_Human->m_Scale},
            {&generic, true, 0.5f},
            {&generic, false, 0}, // nothing moves it
        };
        for (const Case& k : cases)
        {
            // A new character for each case starts from its initial placement, so the distances do
            // not add up from case to case.
            test::Character character(*k.kind, k.applyRootMotion);
            Steps(character, 30, 1.0f / 60);
            EXPECT_NEAR(k.z, character.m_Memory->m_AvatarX.t.z, 1e-3f)
                << (k.kind == &humanoid) << k.applyRootMotion;
        }
    }
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(single, allocator);
}

TEST_F(AvatarPipelineTests, JobsGiveTheSameBytesAsOneThread)
{
    clip.Line(animation::kMotionCurveFirst + 2, 1);
    clip.Line(animation::kMuscleCurveFirst + 5, 0.3f);
    clip.Line(animation::kGoalCurveFirst + 8, 0.2f);
    const animation::ClipMuscleConstant& c =
        clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
    test::CharacterKind humanoid(allocator, c, body.m_Human, body.m_Skeleton, body.m_Local);
    // Each call builds its own characters and driver, so the second run inherits nothing from the
    // first and differs only in how the steps are run.
    auto play = [&](bool jobs)
    {
        std::vector<std::unique_ptr<test::Character>> owned;
        std::vector<test::Character*> characters;
        for (int i = 0; i < 50; ++i)
        {
            owned.emplace_back(new test::Character(humanoid, true));
            // Speeds from 0.5 to 1.48 put the characters at different points of the clip, so a
            // result written to the wrong character shows up as different bytes.
            owned.back()->m_Speed = 0.5f + i * 0.02f;
            owned.back()->m_Input->m_StabilizeFeet = (i % 2) == 0;
            characters.push_back(owned.back().get());
        }
        test::AnimatorDriver run;
        run.m_Jobs = jobs;
        // The callback touches nothing but the character passed in, which keeps the result
        // independent of the order in which characters are served.
        run.m_IKCallback = [](test::Character& character)
        {
            human::HumanGoal& goal =
                character.m_Output->m_HumanPoseOutput->m_GoalArray[human::kRightHandGoal];
            goal.m_X.t = float4(0.6f, 1.2f, 0.3f, 0);
            goal.m_WeightT = 0.5f;
        };
        for (int step = 0; step < 8; ++step)
            run.Step(characters, 1.0f / 60);
        std::vector<xform> poses;
        for (test::Character* character : characters)
        {
            const skeleton::SkeletonPose& pose = *character->m_Output->m_SkeletonPoseOutput;
            // The transforms are copied out because the characters are destroyed when the lambda
            // returns.
            poses.insert(poses.end(), pose.m_X.Get(), pose.m_X.Get() + pose.m_Count);
            poses.push_back(character->m_Memory->m_AvatarX);
        }
        return poses;
    };
    // The reference is played before the queue exists, and the queue is torn down before the
    // results are compared.
    const std::vector<xform> alone = play(false);
    CreateJobQueue(8);
    const std::vector<xform> jobs = play(true);
    DestroyJobQueue();
    ASSERT_EQ(alone.size(), jobs.size());
    // Comparing bytes instead of values within a tolerance also catches a changed order of
    // floating-point operations. The sizes are asserted first because memcmp reads alone.size()
    // elements from both.
    EXPECT_EQ(0, memcmp(alone.data(), jobs.data(), alone.size() * sizeof(xform)));
}
// Two states playing the clip, each leaving for the other at its exit time with a cross-fade;
// feet IK in the first only.
class TransitionKind : public test::CharacterKind
{
  public:
    // Fills the base's members in the order in which they depend on each other: the tree and the
    // transitions before the states that point to them, the states before the machine, and the
    // machine, layer and parameters before the controller.
    TransitionKind(memory::Allocator& allocator, const animation::ClipMuscleConstant& clip,
                   const test::TestHumanoid& body)
        : CharacterKind(allocator)
    {
        using namespace animation;
        using namespace statemachine;
        m_Avatar = CreateAvatarConstant(body.m_Skeleton, body.m_Local, body.m_Local, body.m_Human, nullptr, -1,
                                        xform(), allocator);
        m_Tree = CreateBlendTreeConstant(1, allocator);
        // With a condition count of 0 the exit time alone decides when a transition starts. The
        // first one leads to state 1 and the second back to state 0, so the machine keeps going
        // round.
        ConditionConstant* none = nullptr;
        m_Transitions[0] = CreateTransitionConstant(&none, 0, 1, 0.3f, 0, 0.4f, true, kInterruptionNone, true,
                                                    false, 0, 0, 0, allocator);
        m_Transitions[1] = CreateTransitionConstant(&none, 0, 0, 0.2f, 0, 0.6f, true, kInterruptionNone, true,
                                                    false, 0, 0, 0, allocator);
        // The fourth argument is the feet IK flag, true here and false for the other state. A test
        // can therefore see from the workspace's flag that a machine has moved on.
        m_States[0] = CreateStateConstant(&m_Transitions[0], 1, 1, true, true, false, 0, &m_Tree, 1, 1, 1, 1, 0,
                                          true, allocator);
        m_States[1] = CreateStateConstant(&m_Transitions[1], 1, 1.5f, false, true, false, 0.25f, &m_Tree, 1, 2,
                                          2, 2, 0, true, allocator);
        // State 0 doubles as the base's m_State, which is why the destructor below destroys state
        // 1 but not state 0.
        m_State = m_States[0];
        m_Machine = CreateStateMachineConstant(m_States, 2, 0, nullptr, 0, nullptr, 0, 1, allocator);
        m_Layer = CreateLayerConstant(0, 0, allocator);
        m_Layer->m_BodyMask = human::FullBodyMask();
        m_Layer->m_DefaultWeight = 1;
        m_Parameters = CreateValueArrayConstant(kFloatType, 0, allocator);
        m_Controller = CreateControllerConstant(1, &m_Layer, 1, &m_Machine, m_Parameters, nullptr, allocator);
        // Comes last, once the avatar and the controller are in place.
        SetOneClipAndBind(clip, body.m_Skeleton->m_Count);
    }
    // This body runs before the base's destructor and destroys what the class adds to it: the
    // second state and both transitions.
    ~TransitionKind() override
    {
        statemachine::DestroyStateConstant(m_States[1], m_Allocator);
        for (statemachine::TransitionConstant* t : m_Transitions)
            statemachine::DestroyTransitionConstant(t, m_Allocator);
    }

    statemachine::StateConstant* m_States[2];
    statemachine::TransitionConstant* m_Transitions[2];
};

// Behaviour calls that come from another thread than the one that built it.
class ThreadCheckingSender : public IStateMachineBehaviourSender
{
  public:
    // The method is const, so the counters it raises are mutable. They are atomic because the
    // calls it is there to catch may come from several threads at once.
    bool IsEnabled() const override
    {
        ++m_Calls;
        if (std::this_thread::get_id() != m_Thread)
            ++m_Elsewhere;
        return true;
    }
    // Goes through IsEnabled, so that a message is counted and has its thread checked just like a
    // query.
    bool SendStateMachineMessage(UInt32, UInt32) override { return IsEnabled(); }

    // Taken when the sender is constructed, so the sender must be built on the thread that steps
    // the animators.
    const std::thread::id m_Thread = std::this_thread::get_id();
    mutable std::atomic<int> m_Calls{0};
    mutable std::atomic<int> m_Elsewhere{0};
};

// Machines without behaviours run inside the jobs (with no IK callback the whole step does); a
// machine with behaviours stays on the calling thread. Either way the bytes are the one-thread
// reference's over steps that cross-fade between the states.
TEST_F(AvatarPipelineTests, MachinesInTheJobsGiveTheCallingThreadsBytesAcrossTransitions)
{
    clip.Line(animation::kMotionCurveFirst + 2, 1);
    clip.Line(animation::kMuscleCurveFirst + 5, 0.3f);
    clip.Line(animation::kGoalCurveFirst + 8, 0.2f);
    const animation::ClipMuscleConstant& c =
        clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
    TransitionKind kind(allocator, c, body);
    // Declared before the player that is given its address, so it outlives the player.
    ThreadCheckingSender sender;
    StateMachineBehaviourPlayer player(&sender);
    struct Case
    {
        bool ikCallback;
        bool behaviours; // on every third character
    };
    // feetIK adds up the steps, over all characters, after which the workspace asks for feet IK.
    // It shows whether the machines changed state without reading their memory.
    auto play = [&](const Case& k, bool jobs, int* feetIK)
    {
        std::vector<std::unique_ptr<test::Character>> owned;
        std::vector<test::Character*> characters;
        for (int i = 0; i < 30; ++i)
        {
            owned.emplace_back(new test::Character(kind, true));
            // Speeds from 0.5 to 1.95 bring the characters to their exit times on different steps,
            // which spreads the cross-fades over the run.
            owned.back()->m_Speed = 0.5f + i * 0.05f;
            owned.back()->m_Input->m_StabilizeFeet = (i % 2) == 0;
            // Ten of the thirty characters get the player, so the same step mixes machines that
            // may run in jobs with machines that must stay on the calling thread.
            if (k.behaviours && i % 3 == 0)
                owned.back()->m_Input->m_BehaviourPlayer = &player;
            characters.push_back(owned.back().get());
        }
        test::AnimatorDriver run;
        run.m_Jobs = jobs;
        if (k.ikCallback)
            run.m_IKCallback = [](test::Character& character)
            { character.m_Output->m_HumanPoseOutput->m_GoalArray[human::kRightHandGoal].m_WeightT = 0.5f; };
        std::vector<xform> poses;
        for (int step = 0; step < 120; ++step)
        {
            // Each seventh step is longer, 2.5/60 instead of 1/60. The 120 steps cover 103/60 + 17
            // * 2.5/60 = 2.425 s, and the uneven lengths vary where an exit time falls within a
            // step.
            run.Step(characters, step % 7 == 6 ? 2.5f / 60 : 1.0f / 60);
            for (test::Character* character : characters)
            {
                // Results are taken after every step, so a difference that later steps would even
                // out is still found.
                const skeleton::SkeletonPose& pose = *character->m_Output->m_SkeletonPoseOutput;
                poses.insert(poses.end(), pose.m_X.Get(), pose.m_X.Get() + pose.m_Count);
                poses.push_back(character->m_Memory->m_AvatarX);
                *feetIK += character->m_Workspace->m_IKOnFeet ? 1 : 0;
            }
        }
        return poses;
    };
    // The pairs are IK callback and behaviours: neither, the callback alone, the behaviours alone.
    for (const Case& k : {Case{false, false}, Case{true, false}, Case{false, true}})
    {
        int feetIK = 0;
        const std::vector<xform> alone = play(k, false, &feetIK);
        // The machines did leave their first state (and come back).
        EXPECT_LT(0, feetIK);
        // A count of 3600 would mean feet IK for all 30 characters on all 120 steps, so that no
        // machine had been seen outside the first state.
        EXPECT_GT(30 * 120, feetIK);
        // The one-thread run may have called the sender too. Resetting the counters lets the
        // checks below speak for the run with jobs alone.
        sender.m_Calls = sender.m_Elsewhere = 0;
        CreateJobQueue(8);
        const std::vector<xform> jobs = play(k, true, &feetIK);
        DestroyJobQueue();
        ASSERT_EQ(alone.size(), jobs.size());
        EXPECT_EQ(0, memcmp(alone.data(), jobs.data(), alone.size() * sizeof(xform)))
            << k.ikCallback << k.behaviours;
        // The sender must be called if some character has the player, and not otherwise. Without
        // this check the next one would also pass when no call was made at all.
        EXPECT_EQ(k.behaviours, sender.m_Calls > 0);
        EXPECT_EQ(0, sender.m_Elsewhere.load()) << k.ikCallback;
    }
}

// The layer pass runs on scratch the thread lends from avatar to avatar: a crowd that mixes
// kinds of every scratch shape (a pose and motion, motion only, neither, two clips cross-fading,
// more entries) gives each character the bytes it has stepped alone, on one thread and in jobs,
// and each keeps its own scratch. On one thread more shapes interleave than it keeps blocks for,
// and it still builds a block per shape at most, not one per pass.
TEST_F(AvatarPipelineTests, MixedCrowdsGiveEachCharacterItsBytesAlone)
{
    clip.Line(animation::kMotionCurveFirst + 2, 1);
    clip.Line(animation::kRootCurveFirst + 2, 1);
    clip.Line(animation::kMuscleCurveFirst + 5, 0.3f);
    clip.Line(animation::kGoalCurveFirst + 8, 0.2f);
    const animation::ClipMuscleConstant& c =
        clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
    test::CharacterKind humanoid(allocator, c, body.m_Human, body.m_Skeleton, body.m_Local);
    TransitionKind fading(allocator, c, body);
    skeleton::Skeleton* single = skeleton::CreateSkeleton(1, 0, allocator);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(single, allocator);
    {
        test::CharacterKind generic(allocator, c, nullptr, single, pose);
        // Controllers that could blend more clips at once: scratch of more entries.
        std::unique_ptr<test::CharacterKind> wide[3];
        // The capacities grow by 1, 2 and 3, so each of these kinds needs scratch of its own size.
        // They are raised before any character is made from the kind.
        for (UInt32 k = 0; k < 3; ++k)
        {
            wide[k].reset(new test::CharacterKind(allocator, c, nullptr, single, pose));
            wide[k]->m_Set->m_BlendCapacity += k + 1;
        }
        struct Member
        {
            const test::CharacterKind* kind;
            bool applyRootMotion;
        };
        // The barest shape first, so a copy lent by mistake would lack what the next one needs.
        const Member members[] = {{&generic, false},     {&humanoid, true},      {&generic, true},
                                  {&fading, true},       {&humanoid, false},     {&fading, true},
                                  {wide[0].get(), true}, {wide[1].get(), false}, {wide[2].get(), true}};
        const int kSteps = 90;
        // Reads the state after the last step, unlike the transition test above, which collects
        // the poses of every step.
        auto bytes = [](const test::Character& character)
        {
            const skeleton::SkeletonPose& p = *character.m_Output->m_SkeletonPoseOutput;
            std::vector<xform> out(p.m_X.Get(), p.m_X.Get() + p.m_Count);
            out.push_back(character.m_Memory->m_AvatarX);
            return out;
        };
        // The speed depends on the member's index alone, so that a copy in the crowd is set up
        // exactly like the one that stepped by itself.
        auto make = [&](const Member& m, int i)
        {
            std::unique_ptr<test::Character> character(new test::Character(*m.kind, m.applyRootMotion));
            character->m_Speed = 0.6f + i * 0.15f;
            return character;
        };
        // The lone runs and the crowds share this loop because the bytes depend on the step
        // lengths as well. Steps 6, 13 and so on up to 83 are the longer ones.
        auto play = [&](std::vector<test::Character*>& crowd, bool jobs)
        {
            test::AnimatorDriver run;
            run.m_Jobs = jobs;
            for (int step = 0; step < kSteps; ++step)
                run.Step(crowd, step % 7 == 6 ? 2.5f / 60 : 1.0f / 60);
        };
        const int kCount = sizeof(members) / sizeof(members[0]);
        std::vector<std::vector<xform>> alone;
        // Each member first steps by itself on one thread; both crowds are held to these bytes.
        for (int i = 0; i < kCount; ++i)
        {
            std::unique_ptr<test::Character> character = make(members[i], i);
            std::vector<test::Character*> one = {character.get()};
            play(one, false);
            alone.push_back(bytes(*character));
        }
        for (bool jobs : {false, true})
        {
            // Three of each member, so every thread of the jobs meets several shapes.
            std::vector<std::unique_ptr<test::Character>> owned;
            std::vector<test::Character*> crowd;
            // The scratch pointers are noted before the first step, so a pass that left a lent
            // block in the workspace would show as a different pointer at the end.
            std::vector<const animation::ClipBlendingState*> own;
            // Each round adds one copy of every member in order, so crowd[k] is a copy of member k
            // % kCount. With nine members, crowd[13] is the second copy of member 4.
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < kCount; ++i)
                {
                    owned.push_back(make(members[i], i));
                    crowd.push_back(owned.back().get());
                    own.push_back(crowd.back()->m_Workspace->m_ControllerWorkspace->m_BlendingClipState);
                }
            if (jobs)
                CreateJobQueue(8);
            // Earlier runs have already raised this counter, so it is the difference across this
            // run that counts.
            const UInt64 built = animation::ThreadClipScratchBuilt();
            play(crowd, jobs);
            // The count is checked without jobs only, where the passes run on the calling thread.
            // There 27 characters take 90 steps, 2430 in all, yet at most nine blocks may be
            // built.
            if (jobs)
                DestroyJobQueue();
            else
                EXPECT_LE(animation::ThreadClipScratchBuilt() - built, (UInt64)kCount);
            for (size_t k = 0; k < crowd.size(); ++k)
            {
                const std::vector<xform>& a = alone[k % kCount];
                const std::vector<xform> b = bytes(*crowd[k]);
                ASSERT_EQ(a.size(), b.size());
                EXPECT_EQ(0, memcmp(a.data(), b.data(), a.size() * sizeof(xform))) << jobs << " " << k;
                EXPECT_EQ(own[k], crowd[k]->m_Workspace->m_ControllerWorkspace->m_BlendingClipState) << k;
            }
        }
    }
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(single, allocator);
}

// The layer pass takes the avatar's kind from the workspace only when it was made for the bound
// avatar: with a workspace made for none, a humanoid still steps as a humanoid and a generic avatar
// is still moved by its root-motion bone (root motion off).
TEST_F(AvatarPipelineTests, AWorkspaceMadeForAnotherAvatarStillStepsTheBoundOne)
{
    clip.Line(animation::kMotionCurveFirst + 2, 1);
    clip.Line(animation::kMuscleCurveFirst + 5, 0.3f);
    const animation::ClipMuscleConstant& c =
        clip.Build(2, [](animation::ClipMuscleConstant& m) { m.m_LoopTime = true; });
    test::CharacterKind humanoid(allocator, c, body.m_Human, body.m_Skeleton, body.m_Local);
    skeleton::Skeleton* single = skeleton::CreateSkeleton(1, 0, allocator);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(single, allocator);
    {
        test::CharacterKind generic(allocator, c, nullptr, single, pose, 0);
        for (const test::CharacterKind* kind : {&humanoid, &generic})
        {
            // Both characters are of the same kind with root motion off. They differ only in the
            // workspace fields overwritten below, so the first is the reference for the second.
            test::Character made(*kind, false), other(*kind, false);
            animation::ControllerWorkspace& cws = *other.m_Workspace->m_ControllerWorkspace;
            // The workspace now names no avatar and says that there is no root-motion bone. For
            // the generic kind a pass that went by this would not give the motion that the
            // untouched character gets.
            cws.m_Avatar = nullptr;
            cws.m_RootMotionBone = false;
            test::AnimatorDriver run;
            for (int step = 0; step < 20; ++step)
                for (test::Character* character : {&made, &other})
                {
                    std::vector<test::Character*> one = {character};
                    run.Step(one, 1.0f / 60);
                }
            const bool human = kind == &humanoid;
            const skeleton::SkeletonPose& a = *made.m_Output->m_SkeletonPoseOutput;
            const skeleton::SkeletonPose& b = *other.m_Output->m_SkeletonPoseOutput;
            ASSERT_EQ(a.m_Count, b.m_Count);
            EXPECT_EQ(0, memcmp(a.m_X.Get(), b.m_X.Get(), a.m_Count * sizeof(xform))) << human;
            const xform& xa = made.m_Memory->m_AvatarX;
            EXPECT_EQ(0, memcmp(&xa, &other.m_Memory->m_AvatarX, sizeof(xform))) << human;
            const xform da = animation::MotionOutputGetDeltaTransform(made.m_Output->m_MotionOutput);
            const xform db = animation::MotionOutputGetDeltaTransform(other.m_Output->m_MotionOutput);
            EXPECT_EQ(0, memcmp(&da, &db, sizeof(xform))) << human;
            // Two characters that both stood still would pass every comparison above, so the
            // motion itself is checked as well: 1/60 is about 0.0167, which is over the limit of
            // 0.01.
            EXPECT_LT(0.01f, db.t.z) << human; // the step's motion, 1/60 along z
        }
    }
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(single, allocator);
}

// Two layers on two state machines whose first states both leave on one trigger.
TEST(AvatarStateMachineTests, ATriggerConsumedByOneMachineIsSeenByTheOthersAndClearedAfterAll)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    ValueArrayConstant* parameters = CreateValueArrayConstant(kTriggerType, 1, allocator);
    parameters->m_ValueArray[0].m_ID = 7;
    // The condition refers to the parameter by its ID, 7, not by its index, 0.
    statemachine::ConditionConstant* condition = statemachine::CreateConditionConstant(1, 7, 0, allocator);
    // The transition has no length, so a machine that takes it is in state 1 by the end of the
    // same evaluation. With a cross-fade state 0 could still be current when the test looks.
    statemachine::TransitionConstant* transition = statemachine::CreateTransitionConstant(
        &condition, 1, 1, 0, 0, 0, false, 0, true, false, 0, 0, 0, allocator);
    animation::BlendTreeConstant* none = nullptr;
    // Both machines are built from this one array. How far a machine has got is kept in its own
    // StateMachineMemory, not in the states, so they can be shared; the teardown then destroys
    // each state once.
    statemachine::StateConstant* states[2] = {
        statemachine::CreateStateConstant(&transition, 1, 1, false, true, false, 0, &none, 1, 1, 1, 1, 0,
                                          true, allocator),
        statemachine::CreateStateConstant(nullptr, 0, 1, false, true, false, 0, &none, 1, 2, 2, 2, 0, true,
                                          allocator)};
    statemachine::StateMachineConstant* machines[2];
    animation::LayerConstant* layers[2];
    for (UInt32 i = 0; i < 2; ++i)
    {
        machines[i] =
            statemachine::CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, allocator);
        layers[i] = animation::CreateLayerConstant(i, 0, allocator);
    }
    animation::ControllerConstant* controller =
        animation::CreateControllerConstant(2, layers, 2, machines, parameters, nullptr, allocator);
    animation::AnimationSet* set = animation::CreateAnimationSet(controller, 0, allocator);
    // The avatar has no skeleton, pose or human, as the test goes no further than the state
    // machine stage.
    animation::AvatarConstant* avatar =
        animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    animation::AvatarMemory memory;
    memory.m_ControllerMemory =
        animation::CreateControllerMemory(controller, avatar, set, nullptr, false, allocator);
    animation::AvatarWorkspace workspace;
    workspace.m_ControllerWorkspace =
        animation::CreateControllerWorkspace(controller, avatar, set, nullptr, false, allocator);
    // One request for each machine. Neither is filled in, so the trigger is the only reason for a
    // machine to leave its state.
    statemachine::GotoStateRequest requests[2];
    animation::AvatarInput input;
    input.m_GotoStateInfos = requests;
    input.m_DeltaTime = 0.1f;
    // The trigger is held among the bool values, at index 0 as the sole parameter.
    memory.m_ControllerMemory->m_Values->m_BoolValues[0] = true;

    // One call evaluates both machines. If the first cleared the trigger on taking its transition,
    // the second would find it unset and remain in state 0.
    animation::EvaluateAvatarSM(avatar, &input, nullptr, &memory, &workspace, controller, set);
    for (UInt32 i = 0; i < 2; ++i)
        EXPECT_EQ(1u, memory.m_ControllerMemory->m_StateMachineMemory[i]->m_CurrentStateIndex) << i;
    EXPECT_FALSE(memory.m_ControllerMemory->m_Values->m_BoolValues[0]);

    // The requests are a local array, so the input lets go of the pointer before the teardown
    // begins.
    input.m_GotoStateInfos = nullptr;
    // The teardown goes from users to what they use: workspace and memory, avatar, set and
    // controller, then layers, machines and states, and after them the transition and its
    // condition.
    animation::DestroyControllerWorkspace(workspace.m_ControllerWorkspace, allocator);
    animation::DestroyControllerMemory(memory.m_ControllerMemory.Get(), allocator);
    animation::DestroyAvatarConstant(avatar, allocator);
    animation::DestroyAnimationSet(set, allocator);
    animation::DestroyControllerConstant(controller, allocator);
    for (UInt32 i = 0; i < 2; ++i)
    {
        animation::DestroyLayerConstant(layers[i], allocator);
        statemachine::DestroyStateMachineConstant(machines[i], allocator);
        statemachine::DestroyStateConstant(states[i], allocator);
    }
    statemachine::DestroyTransitionConstant(transition, allocator);
    statemachine::DestroyConditionConstant(condition, allocator);
    DestroyValueArrayConstant(parameters, allocator);
}
// One machine on one layer, stepped beside a twin whose kept state is dropped before every step,
// so that each of the twin's steps takes the controller's whole loop and the machine's whole
// evaluation: the two must agree bit for bit while the machine rests, leaves and re-enters rest.
TEST(AvatarStateMachineTests, AMachineAtRestLeavesTheBitsOfTheWholeLoop)
{
    // Can be switched off between steps, so that the comparison also covers steps in which the
    // sender reports itself disabled.
    struct Sender : IStateMachineBehaviourSender
    {
        bool IsEnabled() const override { return m_Enabled; }
        bool SendStateMachineMessage(UInt32, UInt32) override { return true; }
        bool m_Enabled = true;
    };
    // A trigger (7) and a bool (8). State 0 (feet IK off) leaves for state 1 on the trigger; state
    // 1 (feet IK on) has no transition, and nor has the machine an any-state one.
    memory::KinetraAllocator allocator(kMemAnimation);
    // Triggers and bools share m_BoolValues: the trigger is at index 0 and the bool at index 1.
    const UInt32 types[2] = {kTriggerType, kBoolType};
    ValueArrayConstant* parameters = CreateValueArrayConstant(types, 2, allocator);
    parameters->m_ValueArray[0].m_ID = 7;
    parameters->m_ValueArray[1].m_ID = 8;
    statemachine::ConditionConstant* condition = statemachine::CreateConditionConstant(1, 7, 0, allocator);
    // Unlike the transition of the test above, this one has a length, 0.25, so there are steps on
    // which the cross-fade is under way and state 0 is still current.
    statemachine::TransitionConstant* transition = statemachine::CreateTransitionConstant(
        &condition, 1, 1, 0.25f, 0, 0, false, 0, true, false, 0, 0, 0, allocator);
    // Each plays clip 0, so that a cross-fade leaves the next state's record holding it.
    animation::BlendTreeConstant* clip = animation::CreateBlendTreeConstant(0u, allocator);
    statemachine::StateConstant* states[2] = {
        statemachine::CreateStateConstant(&transition, 1, 1, false, true, false, 0, &clip, 1, 1, 11, 21, 0,
                                          true, allocator),
        statemachine::CreateStateConstant(nullptr, 0, 1, true, true, false, 0, &clip, 1, 2, 12, 22, 0, true,
                                          allocator)};
    // The third argument makes state 1 the default, so the machine starts in the state that has no
    // transition.
    statemachine::StateMachineConstant* machine =
        statemachine::CreateStateMachineConstant(states, 2, 1, nullptr, 0, nullptr, 0, 1, allocator);
    animation::LayerConstant* layer = animation::CreateLayerConstant(0, 0, allocator);
    animation::ControllerConstant* controller =
        animation::CreateControllerConstant(1, &layer, 1, &machine, parameters, nullptr, allocator);
    animation::AnimationSet* set = animation::CreateAnimationSet(controller, 0, allocator);
    animation::AvatarConstant* avatar =
        animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);

    // What stepping the machine changes, held twice over the same constants. The input points at
    // the request in its own Twin, so a Twin must not be copied or moved once it is set up; the
    // code below takes them by reference.
    struct Twin
    {
        animation::AvatarMemory memory;
        animation::AvatarWorkspace workspace;
        statemachine::GotoStateRequest request;
        animation::AvatarInput input;
        statemachine::StateMachineMemory& Machine()
        {
            return *memory.m_ControllerMemory->m_StateMachineMemory[0];
        }
        ValueArray& Values() { return *memory.m_ControllerMemory->m_Values; }
    } twins[2];
    Sender sender;
    const StateMachineBehaviourPlayer player(&sender);
    for (Twin& t : twins)
    {
        t.memory.m_ControllerMemory =
            animation::CreateControllerMemory(controller, avatar, set, nullptr, false, allocator);
        t.workspace.m_ControllerWorkspace =
            animation::CreateControllerWorkspace(controller, avatar, set, nullptr, false, allocator);
        t.input.m_GotoStateInfos = &t.request;
        t.input.m_BehaviourPlayer = &player;
        // The step at rest reaches the machine's records through the copies made with the arrays.
        const animation::ControllerWorkspace& cws = *t.workspace.m_ControllerWorkspace;
        EXPECT_EQ(cws.m_StateMachineWorkspace[0], cws.m_FirstStateMachineWorkspace);
        EXPECT_EQ(cws.m_StateMachineOutput[0], cws.m_FirstStateMachineOutput);
    }
    // Lists in a fixed order the values on which the twins must agree. A failure prints a position
    // in this list: words 0 to 13 are the machine's memory, 14 and 15 the blend, 16 to 22 the left
    // side, 23 to 29 the right side, 30 and 31 the parameters, 32 the feet IK flag, 33 and 34 the
    // request.
    const auto snapshot = [](Twin& t)
    {
        std::vector<UInt32> words;
        const auto put = [&](const auto& value)
        {
            // Zeroed first because a bool fills just one of the four bytes. Nothing wider than a
            // UInt32 may be put, or memcpy would write past w. Copying the bits also keeps 0 and
            // -0 apart, which == on floats would not.
            UInt32 w = 0;
            memcpy(&w, &value, sizeof(value));
            words.push_back(w);
        };
        const statemachine::StateMachineMemory& m = t.Machine();
        put(m.m_CurrentStateIndex), put(m.m_NextStateIndex), put(m.m_ExitStateIndex);
        put(m.m_TransitionIndex);
        put(m.m_CurrentStatePreviousTime), put(m.m_NextStatePreviousTime), put(m.m_CurrentStateDuration);
        put(m.m_NextStateDuration), put(m.m_TransitionTime), put(m.m_TransitionDuration);
        put(m.m_InTransition), put(m.m_InDynamicTransition), put(m.m_ActiveGotoState);
        put(m.m_MotionSetAutoWeightArray[0]);
        const statemachine::StateMachineOutput& o =
            *t.workspace.m_ControllerWorkspace->m_StateMachineOutput[0];
        put(o.m_BlendFactor), put(o.m_Interrupted);
        for (const statemachine::StateBlendOutput* side : {&o.m_Left, &o.m_Right})
        {
            put(side->m_NormalizedTime), put(side->m_PreviousNormalizedTime), put(side->m_StateID);
            put(side->m_Message), put(side->m_IKOnFeet), put(side->m_WriteDefaultValues);
            put(side->m_BlendNodeArray[0].m_BlendCount);
        }
        put(t.Values().m_BoolValues[0]), put(t.Values().m_BoolValues[1]), put(t.workspace.m_IKOnFeet);
        put(t.request.m_StateID), put(t.request.m_TimeOffset);
        return words;
    };

    // What happens before step s, to both twins alike: rest from step 1 (the default state has
    // no transition), a trigger set while resting that no transition reads, a goto to state 0
    // whose own transition the trigger then fires, parameters changed at rest, a disabled
    // sender, the animator's first step again, and a goto to the resting state itself (its end
    // keeps the state, with the cross-fade's record on the right side).
    const float deltas[] = {0.0f, 0.1f, 0.05f, 0.2f, 0.033f, 0.0f, 0.25f, 0.1f};
    bool reachedGoto = false;
    for (int s = 0; s < 32; ++s)
    {
        for (Twin& t : twins)
        {
            // State 1 has no transition to use this trigger, so it is still set when the goto of
            // step 6 leads the machine to state 0.
            if (s == 3)
                t.Values().m_BoolValues[0] = true;
            if (s == 6 || s == 27)
            {
                // A fresh request clears whatever an earlier one left in the fields that are not
                // set here.
                t.request = statemachine::GotoStateRequest();
                t.request.m_StateID = s == 6 ? 21 : 22;
                t.request.m_TransitionDuration = 0.2f;
                t.Machine().m_ActiveGotoState = true;
            }
            // The first trigger has been used up by now. State 0 is not asked for again, so this
            // one must still be set after the last step.
            if (s == 12)
                t.Values().m_BoolValues[0] = true;
            if (s == 18)
                t.Values().m_BoolValues[1] = true;
            // Steps 0 and 24 both fall on a delta of 0 (24 % 8 = 0), so the first step is taken
            // with no time passing both times.
            t.memory.m_ControllerMemory->m_FirstEval = s == 0 || s == 24 ? 1 : 2;
        }
        // The sender is off for steps 20, 21 and 22.
        sender.m_Enabled = s < 20 || s > 22;
        // Dropped on the second twin alone and before it steps: this is what sends it through the
        // whole evaluation, while the first twin can use what it has kept.
        twins[1].workspace.m_ControllerWorkspace->m_StateMachineWorkspace[0]->m_KeptState = nullptr;
        for (Twin& t : twins)
        {
            t.input.m_DeltaTime = deltas[s % 8];
            animation::EvaluateAvatarSM(avatar, &t.input, nullptr, &t.memory, &t.workspace, controller, set);
        }
        // State 0 being current with the trigger cleared means that the goto has arrived and that
        // the transition out of it has begun. The window ends before step 12, which sets the
        // trigger again.
        reachedGoto = reachedGoto || (twins[0].Machine().m_CurrentStateIndex == 0 && s > 6 && s < 12 &&
                                      !twins[0].Values().m_BoolValues[0]);
        // The second twin took the whole loop, so its values are the expected ones.
        const std::vector<UInt32> expected = snapshot(twins[1]), actual = snapshot(twins[0]);
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(expected[i], actual[i]) << "step " << s << ", word " << i;
    }
    // The cases reached what they were for: the goto's state, left on the trigger set at rest
    // before it; and rest again, keeping the trigger set there.
    EXPECT_TRUE(reachedGoto);
    EXPECT_EQ(1u, twins[0].Machine().m_CurrentStateIndex);
    EXPECT_TRUE(twins[0].Values().m_BoolValues[0]);

    // The workspace and memory of both twins go before the avatar, set and controller from which
    // they were created.
    for (Twin& t : twins)
    {
        t.input.m_GotoStateInfos = nullptr;
        animation::DestroyControllerWorkspace(t.workspace.m_ControllerWorkspace, allocator);
        animation::DestroyControllerMemory(t.memory.m_ControllerMemory.Get(), allocator);
    }
    animation::DestroyAvatarConstant(avatar, allocator);
    animation::DestroyAnimationSet(set, allocator);
    animation::DestroyControllerConstant(controller, allocator);
    animation::DestroyLayerConstant(layer, allocator);
    statemachine::DestroyStateMachineConstant(machine, allocator);
    for (statemachine::StateConstant* state : states)
        statemachine::DestroyStateConstant(state, allocator);
    animation::DestroyBlendTreeConstant(clip, allocator);
    statemachine::DestroyTransitionConstant(transition, allocator);
    statemachine::DestroyConditionConstant(condition, allocator);
    DestroyValueArrayConstant(parameters, allocator);
}
} // namespace
} // namespace avatarpipeline_test
} // namespace kinetra
