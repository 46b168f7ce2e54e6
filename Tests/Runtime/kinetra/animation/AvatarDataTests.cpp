/*
 * Checks how the records of an avatar, a controller and an animation set are laid out and filled
 * when they are created; no animation is evaluated here. The tests build a small controller rig of
 * their own, create records from its constants and compare counts, starting values and which
 * optional parts are present. Further tests count allocations and check that a record's inner
 * pointers lie in its one block. The records refer to the rig and the avatar, so a test destroys
 * them first, through the allocator that made them, and the rig goes last.
 */
#include "Runtime/kinetra/animation/AvatarConstant.h"

#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Tests/Runtime/kinetra/human/TPose.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kinetra
{
namespace avatardata_test
{
namespace
{
using namespace animation;

// A controller of two layers on one state machine of two states: layer 0 owns it (motion set 0,
// trees of 2 leaves), layer 1 is synced (motion set 1, trees of 1 leaf). Parameters: a float
// (default 0.5) and a trigger.
class ControllerRig
{
  public:
    // Builds from the bottom up, since each constant takes pointers to the ones before it:
    // parameters, trees, states, machine, layers, controller, then the animation set laid out from
    // the finished controller.
    ControllerRig()
        : allocator(kMemAnimation)
    {
        const UInt32 types[2] = {kFloatType, kTriggerType};
        parameters = CreateValueArrayConstant(types, 2, allocator);
        defaults = CreateValueArray(parameters, allocator);
        // The index counts floats only, not parameters: the float is the first of its type, so it
        // is value 0. The trigger keeps what CreateValueArray gave it.
        defaults->m_FloatValues[0] = 0.5f;
        const UInt32 children[2] = {1, 2};
        const float thresholds[2] = {0, 1};
        for (UInt32 s = 0; s < 2; ++s)
        {
            // Node 0 blends its children, nodes 1 and 2 of this array, at thresholds 0 and 1. The
            // leaves carry ids that differ by state: 10 and 20 for state 0, 11 and 21 for state 1.
            BlendTreeNodeConstant* nodes[3] = {
                CreateBlendTreeNodeConstant(1, 2, children, thresholds, allocator),
                CreateBlendTreeNodeConstant(10 + s, 1, false, 0, allocator),
                CreateBlendTreeNodeConstant(20 + s, 1, false, 0, allocator)};
            trees.push_back(CreateBlendTreeConstant(nodes, 3, allocator));
            trees.push_back(CreateBlendTreeConstant(30 + s, allocator));
            // The position in this array is the motion set: the tree of two leaves just pushed is
            // set 0, the single leaf set 1. With s = 1 these are trees[2] and trees[3].
            BlendTreeConstant* perSet[2] = {trees[trees.size() - 2], trees.back()};
            states.push_back(statemachine::CreateStateConstant(nullptr, 0, 1, false, true, false, 0, perSet,
                                                               2, s, s, s, 0, true, allocator));
        }
        // The machine starts in state 1, not 0, so a test can tell a start state that was really
        // copied from memory that is merely zero.
        machine = statemachine::CreateStateMachineConstant(states.data(), 2, 1, nullptr, 0, nullptr, 0, 2,
                                                           allocator);
        // Both layers name machine 0; the second argument picks the motion set, which makes layer
        // 1 follow the same states with its own trees.
        layers[0] = CreateLayerConstant(0, 0, allocator);
        layers[1] = CreateLayerConstant(0, 1, allocator);
        layers[0]->m_DefaultWeight = 1;
        // A weight that is neither 0 nor 1 shows that the controller memory takes it from the
        // layer.
        layers[1]->m_DefaultWeight = 0.25f;
        controller = CreateControllerConstant(2, layers, 1, &machine, parameters, defaults, allocator);
        // Six clip slots: two states of two leaves in motion set 0 and two states of one leaf in
        // motion set 1, 2 + 2 + 1 + 1.
        set = CreateAnimationSet(controller, 6, allocator);
    }
    ~ControllerRig()
    {
        // Reverse order of the constructor: what points at other constants goes before them. The
        // states and trees are destroyed one by one from the rig's own vectors, so each must be
        // listed there exactly once.
        DestroyAnimationSet(set, allocator);
        DestroyControllerConstant(controller, allocator);
        DestroyLayerConstant(layers[0], allocator);
        DestroyLayerConstant(layers[1], allocator);
        statemachine::DestroyStateMachineConstant(machine, allocator);
        for (statemachine::StateConstant* state : states)
            statemachine::DestroyStateConstant(state, allocator);
        for (BlendTreeConstant* tree : trees)
            DestroyBlendTreeConstant(tree, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(parameters, allocator);
    }

    memory::KinetraAllocator allocator;
    ValueArrayConstant* parameters;
    ValueArray* defaults;
    // Two per state, so the tree of state s in motion set m is trees[2 * s + m].
    std::vector<BlendTreeConstant*> trees;
    std::vector<statemachine::StateConstant*> states;
    statemachine::StateMachineConstant* machine;
    // Passed as an array, so a controller of one layer can be made from the same pointer with a
    // count of 1.
    LayerConstant* layers[2];
    ControllerConstant* controller;
    AnimationSet* set;
};

TEST(AvatarDataTests, ClipSlotsRunThroughLayersStatesAndMotionSets)
{
    ControllerRig rig;
    // Slots are handed out layer by layer, then state by state. Layer 0 gives state 0 slots 0 and
    // 1 and state 1 slots 2 and 3; layer 1 goes on with slot 4 for state 0 and slot 5 for state 1.
    const UInt32 expected[2][2] = {{0, 4}, {2, 5}}; // [state][motion set]
    for (UInt32 s = 0; s < 2; ++s)
        for (UInt32 m = 0; m < 2; ++m)
            EXPECT_EQ(expected[s][m], rig.states[s]->m_LeafInfoArray[m].m_IndexOffset) << s << " " << m;
    EXPECT_EQ(4u, rig.set->m_BlendCapacity);
    EXPECT_EQ(2u, rig.set->m_AdditionalCount);
    EXPECT_EQ(-1, rig.set->m_AdditionalIndexArray[1]);
}

TEST(AvatarDataTests, ControllerMemoryAndWorkspaceStartFromTheConstants)
{
    ControllerRig rig;
    // Avatar and value layout are both null here: the controller part alone must be enough to
    // create the memory.
    ControllerMemory* memory =
        CreateControllerMemory(rig.controller, nullptr, rig.set, nullptr, false, rig.allocator);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(0.25f, memory->m_LayerWeights[1]);
    EXPECT_EQ(0.5f, memory->m_Values->m_FloatValues[0]);
    // The start state given to the rig's state machine.
    EXPECT_EQ(1u, memory->m_StateMachineMemory[0]->m_CurrentStateIndex);
    // Zero means not evaluated yet: the animator driver raises it to 1 on the first step with a
    // delta time other than 0, and to 2 once that step has settled.
    EXPECT_EQ(0u, memory->m_FirstEval);
    ControllerWorkspace* workspace =
        CreateControllerWorkspace(rig.controller, nullptr, rig.set, nullptr, false, rig.allocator);
    ASSERT_NE(nullptr, workspace);
    EXPECT_EQ(8u, workspace->m_PlayedClipCapacity);
    // Entry 7 is the last of the eight, so these two lines show that the starting values reach the
    // end of the array.
    EXPECT_EQ(-1, workspace->m_PlayedClips[7].m_ClipIndex);
    EXPECT_EQ(1.0f, workspace->m_PlayedClips[7].m_TimeScale);
    // The same address, not an equal copy: the state machine and the controller workspace share
    // one array of trigger resets, so a reset noted through one is seen through the other.
    EXPECT_EQ(workspace->m_TriggerResetArray, workspace->m_StateMachineWorkspace[0]->m_TriggerResetArray);
    EXPECT_FALSE(workspace->m_TriggerResetArray[0]);
    EXPECT_EQ(4u, workspace->m_StateMachineOutput[0]->m_BlendCapacity);
    EXPECT_NE(nullptr, workspace->m_BlendingState);
    DestroyControllerWorkspace(workspace, rig.allocator);
    DestroyControllerMemory(memory, rig.allocator);

    // One layer is blended into its kept state and gets no layer scratch.
    ControllerConstant* single =
        CreateControllerConstant(1, rig.layers, 1, &rig.machine, rig.parameters, rig.defaults, rig.allocator);
    // The set still describes two layers; only the controller's layer count changes, so the
    // missing scratch comes from that count.
    workspace = CreateControllerWorkspace(single, nullptr, rig.set, nullptr, false, rig.allocator);
    ASSERT_NE(nullptr, workspace);
    EXPECT_EQ(nullptr, workspace->m_BlendingState);
    EXPECT_NE(nullptr, workspace->m_BlendingClipState);
    DestroyControllerWorkspace(workspace, rig.allocator);
    DestroyControllerConstant(single, rig.allocator);

    // Every allocation failure on the way gives null and stays inside the buffer.
    std::vector<UInt8> buffer(64 * 1024);
    // The size grows in steps of 8 bytes from an empty allocator until a workspace fits. That
    // first success ends the search, after checking that the bytes used don't exceed the size
    // given.
    for (size_t size = 0; size < 4096; size += 8)
    {
        memory::InPlaceAllocator tight(buffer.data(), size);
        ControllerWorkspace* made =
            CreateControllerWorkspace(rig.controller, nullptr, rig.set, nullptr, false, tight);
        if (made != nullptr)
        {
            EXPECT_LE(tight.GetUsed(), size);
            break;
        }
    }
}

TEST(AvatarDataTests, MotionAndHumanRecordsOnlyWhereTheAvatarNeedsThem)
{
    ControllerRig rig;
    test::TPose body;
    body.Build();
    // Every node gets an ID of its own, from 100 up, so an ID names one node and can't be taken
    // for its index.
    for (UInt32 i = 0; i < body.m_Skeleton->m_Count; ++i)
        body.m_Skeleton->m_ID[i] = 100 + i;
    skeleton::Skeleton* single = skeleton::CreateSkeleton(1, 0, rig.allocator);
    struct Case
    {
        // Null makes the avatar generic.
        human::Human* body;
        skeleton::Skeleton* skeleton;
        bool applyRootMotion;
        // What is expected: motion records in all four places checked below, and human pose
        // records. A humanoid has motion records even without applied root motion, as the last
        // case shows.
        bool motion, humanoid;
    };
    const Case cases[] = {
        {nullptr, single, false, false, false}, // generic: no motion anywhere
        {nullptr, single, true, true, false},   // generic moved by its root motion
        {body.m_Human, body.m_Skeleton, false, true, true},
    };
    for (const Case& c : cases)
    {
        AvatarConstant* avatar = CreateAvatarConstant(c.skeleton, nullptr, nullptr, c.body, nullptr, -1,
                                                      math::xform(), rig.allocator);
        AvatarOutput* output = CreateAvatarOutput(avatar, false, c.applyRootMotion, rig.allocator);
        ControllerMemory* memory = CreateControllerMemory(rig.controller, avatar, rig.set, nullptr,
                                                          c.applyRootMotion, rig.allocator);
        ControllerWorkspace* workspace = CreateControllerWorkspace(rig.controller, avatar, rig.set, nullptr,
                                                                   c.applyRootMotion, rig.allocator);
        AvatarWorkspace* avatarWorkspace = CreateAvatarWorkspace(avatar, rig.allocator);
        EXPECT_EQ(c.motion, output->m_MotionOutput != nullptr);
        EXPECT_EQ(c.motion, !memory->m_BlendingStateArray[1].m_MotionBlending.IsNull());
        // Index 3 is the last entry for a blend capacity of 4, the value the rig's set has.
        EXPECT_EQ(c.motion, workspace->m_BlendingClipState->m_MotionBlending[3] != nullptr);
        EXPECT_EQ(c.motion, !workspace->m_BlendingState->m_MotionBlending.IsNull());
        EXPECT_EQ(c.humanoid, output->m_HumanPoseOutput != nullptr);
        EXPECT_EQ(c.humanoid,
                  !memory->m_InteruptedTransitionsBlendingStateArray[0].m_HumanPoseBlending.IsNull());
        EXPECT_EQ(c.humanoid, avatarWorkspace->m_BodySkeletonPoseWs != nullptr);
        // Expected in every case, because the output is created with its second argument false;
        // the block after the loop covers true.
        EXPECT_NE(nullptr, output->m_SkeletonPoseOutput);
        if (c.humanoid)
        {
            EXPECT_EQ((UInt32)human::kLastBone, avatar->m_HumanSkeletonIndexCount);
            // Human bone 7 maps to node 7 of the avatar skeleton, as the human was built over that
            // same skeleton.
            EXPECT_EQ(7, avatar->m_HumanSkeletonIndexArray[7]);
        }
        DestroyAvatarWorkspace(avatarWorkspace, rig.allocator);
        DestroyControllerWorkspace(workspace, rig.allocator);
        DestroyControllerMemory(memory, rig.allocator);
        DestroyAvatarOutput(output, rig.allocator);
        DestroyAvatarConstant(avatar, rig.allocator);
    }
    // A generic avatar may go without a written skeleton pose.
    AvatarConstant* avatar =
        CreateAvatarConstant(single, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), rig.allocator);
    // The same kind of avatar as in the first case; only the second argument differs, and it alone
    // removes the pose.
    AvatarOutput* output = CreateAvatarOutput(avatar, true, false, rig.allocator);
    EXPECT_EQ(nullptr, output->m_SkeletonPoseOutput);
    DestroyAvatarOutput(output, rig.allocator);
    DestroyAvatarConstant(avatar, rig.allocator);
    // The test owns this skeleton and the generic avatars were created over it, so it goes after
    // the last of them.
    skeleton::DestroySkeleton(single, rig.allocator);
}

// Records what it hands out; refuses everything while full is set.
class BlockCountingAllocator : public memory::Allocator
{
  public:
    void* Allocate(size_t size, size_t align) override
    {
        // A refusal leaves the count and the last block as they were, so a failed create can be
        // checked with live still 0.
        void* p = full ? nullptr : m_Inner.Allocate(size, align);
        if (p != nullptr)
        {
            ++live;
            last = (const UInt8*)p;
            lastSize = size;
        }
        return p;
    }
    void Deallocate(void* p) override
    {
        // A null pointer was never counted, so it must not lower the count.
        live -= p != nullptr ? 1 : 0;
        m_Inner.Deallocate(p);
    }
    int live = 0;
    bool full = false;
    // Start and size of the latest block only; they describe a whole record just when it was made
    // in one allocation.
    const UInt8* last = nullptr;
    size_t lastSize = 0;

  private:
    memory::KinetraAllocator m_Inner{kMemAnimation};
};

TEST(AvatarDataTests, EachAnimatorRecordIsOneBlockThatGoesBackWhole)
{
    ControllerRig rig;
    test::TPose body;
    body.Build();
    AvatarConstant* avatar = CreateAvatarConstant(body.m_Skeleton, nullptr, nullptr, body.m_Human, nullptr,
                                                  -1, math::xform(), rig.allocator);
    // One value of each of three types, so the position, quaternion and float arrays of a record
    // aren't empty and have addresses to check.
    const UInt32 types[3] = {kPositionType, kQuaternionType, kFloatType};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 3, rig.allocator);
    ClipMuscleConstant clip;
    Clip inner;
    float constants[2] = {1, 2};
    inner.m_ConstantClip.data = constants;
    inner.m_ConstantClip.dataSize = 2;
    clip.m_Clip = &inner;
    // Slot 1 is the only one filled, so the set memory has a clip memory to link there.
    rig.set->m_ClipConstant[1].m_Clip = &clip;
    rig.set->m_ClipConstant[1].m_UsedCurveCount = 2;

    struct Case
    {
        // Names the record in failure messages.
        const char* record;
        // Makes the record; fills the links that must lie in its block.
        std::function<void*(memory::Allocator&, std::vector<const void*>&)> create;
        std::function<void(void*, memory::Allocator&)> destroy;
    };
    const Case cases[] = {
        {"ControllerMemory",
         [&](memory::Allocator& a, std::vector<const void*>& links)
         {
             // The links are read only from a record that was made: the same function runs again
             // with a full allocator and must then just return null.
             ControllerMemory* m = CreateControllerMemory(rig.controller, avatar, rig.set, layout, true, a);
             if (m != nullptr)
                 links = {m->m_StateMachineMemory[0].Get(),
                          m->m_BlendingStateArray[1].m_HumanPoseBlending.Get(),
                          m->m_InteruptedTransitionsBlendingStateArray[1].m_DynamicValuesBlendingMask.Get(),
                          m->m_Values->m_FloatValues.Get()};
             return m;
         },
         [](void* r, memory::Allocator& a) { DestroyControllerMemory((ControllerMemory*)r, a); }},
        {"ControllerWorkspace",
         [&](memory::Allocator& a, std::vector<const void*>& links)
         {
             ControllerWorkspace* w =
                 CreateControllerWorkspace(rig.controller, avatar, rig.set, layout, true, a);
             if (w != nullptr)
                 links = {w->m_StateMachineOutput[0],
                          w->m_BlendingClipState->m_HumanPoseBlending[3],
                          w->m_BlendingClipState->m_DynamicValuesBlending[0]->m_QuaternionValues.Get(),
                          w->m_ValueArrayStop->m_PositionValues.Get(),
                          w->m_DefaultMask->m_FloatValues.Get(),
                          w->m_PlayedClips + w->m_PlayedClipCapacity - 1};
             // The last played clip is linked rather than the first, so the far end of the array
             // is checked too.
             return w;
         },
         [](void* r, memory::Allocator& a) { DestroyControllerWorkspace((ControllerWorkspace*)r, a); }},
        {"AvatarWorkspace",
         [&](memory::Allocator& a, std::vector<const void*>& links)
         {
             AvatarWorkspace* w = CreateAvatarWorkspace(avatar, a);
             if (w != nullptr)
                 links = {w->m_BodySkeletonPoseWsB->m_X.Get(), w->m_HumanPoseWs};
             return w;
         },
         [](void* r, memory::Allocator& a) { DestroyAvatarWorkspace((AvatarWorkspace*)r, a); }},
        {"AvatarOutput",
         [&](memory::Allocator& a, std::vector<const void*>& links)
         {
             AvatarOutput* o = CreateAvatarOutput(avatar, false, true, a);
             if (o != nullptr)
                 links = {o->m_SkeletonPoseOutput->m_X.Get(), o->m_MotionOutput, o->m_HumanPoseBaseOutput};
             return o;
         },
         [](void* r, memory::Allocator& a) { DestroyAvatarOutput((AvatarOutput*)r, a); }},
        {"AnimationSetMemory",
         [&](memory::Allocator& a, std::vector<const void*>& links)
         {
             AnimationSetMemory* m = CreateAnimationSetMemory(rig.set, false, a);
             if (m != nullptr)
                 links = {m->m_ClipMemory[1], m->m_ClipOutput->m_Values};
             return m;
         },
         [](void* r, memory::Allocator& a) { DestroyAnimationSetMemory((AnimationSetMemory*)r, a); }},
    };
    for (const Case& c : cases)
    {
        BlockCountingAllocator allocator;
        std::vector<const void*> links;
        void* record = c.create(allocator, links);
        ASSERT_NE(nullptr, record) << c.record;
        // One live block whose address is the record itself: everything else the record needs has
        // to lie behind it in the same block.
        EXPECT_EQ(1, allocator.live) << c.record;
        EXPECT_EQ(allocator.last, record) << c.record;
        for (size_t i = 0; i < links.size(); ++i)
        {
            const UInt8* p = (const UInt8*)links[i];
            // Strictly above the start, since the record's own header sits there; the end is
            // exclusive. A null link fails as well.
            EXPECT_TRUE(p > allocator.last && p < allocator.last + allocator.lastSize)
                << c.record << " link " << i << " lies outside its block";
        }
        c.destroy(record, allocator);
        // One destroy call must bring the count back to 0, so no part may have been allocated on
        // its own.
        EXPECT_EQ(0, allocator.live) << c.record;

        // No room: null, and nothing taken.
        allocator.full = true;
        EXPECT_EQ(nullptr, c.create(allocator, links)) << c.record;
        EXPECT_EQ(0, allocator.live) << c.record;
    }
    DestroyValueArrayConstant(layout, rig.allocator);
    DestroyAvatarConstant(avatar, rig.allocator);
}

// Two clips of different size in slots 0 and 3 leave gaps between them, so a memory made for an
// empty slot, or an output sized by the wrong clip, shows up.
TEST(AnimationSetTests, ClipMemoriesOnlyForFilledSlotsAndOneOutputForTheLargest)
{
    ControllerRig rig;
    memory::KinetraAllocator& allocator = rig.allocator;
    Clip small, large;
    float constants[5] = {1, 2, 3, 4, 5};
    small.m_ConstantClip.data = constants;
    small.m_ConstantClip.dataSize = 2;
    large.m_ConstantClip.data = constants;
    large.m_ConstantClip.dataSize = 5;
    ClipMuscleConstant smallClip, largeClip;
    smallClip.m_Clip = &small;
    largeClip.m_Clip = &large;
    rig.set->m_ClipConstant[0].m_Clip = &smallClip;
    // Fewer curves used than the clip holds, 1 of 2 here and 3 of 5 below, so that the two modes
    // give different counts.
    rig.set->m_ClipConstant[0].m_UsedCurveCount = 1;
    rig.set->m_ClipConstant[3].m_Clip = &largeClip;
    rig.set->m_ClipConstant[3].m_UsedCurveCount = 3;
    for (bool optimise : {false, true})
    {
        AnimationSetMemory* memory = CreateAnimationSetMemory(rig.set, optimise, allocator);
        ASSERT_NE(nullptr, memory);
        for (UInt32 slot = 0; slot < 6; ++slot)
            EXPECT_EQ(slot == 0 || slot == 3, memory->m_ClipMemory[slot] != nullptr) << slot;
        // The one output is shared by the clips and sized for the largest: 5 from max(2, 5) over
        // whole clips, or 3 from max(1, 3) over used curves when optimised.
        EXPECT_EQ(optimise ? 3u : 5u, memory->m_ClipOutput->m_Count);
        // The small clip's own memory follows the same choice: both constants, or just the one in
        // use.
        EXPECT_EQ(optimise ? 1 : 2, memory->m_ClipMemory[0]->m_ConstantClipValueCount);
        DestroyAnimationSetMemory(memory, allocator);
    }
}
} // namespace
} // namespace avatardata_test
} // namespace kinetra
