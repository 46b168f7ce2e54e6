/*
 * Writes AnimatorController objects to memory streams, reads them back, and checks that good data
 * survives and damaged data leaves no asset. Sources come from FixtureController, extended by
 * FilledController, or from StoredController, a stand-alone struct that lays out the same fields
 * by hand and so can also produce older versions, other field sets and swapped byte order. Results
 * are compared mostly as bytes: a controller that was read is written again and must give the
 * source's stream. Damage is done in two ways, by editing the constant before it is written or by
 * patching words of the finished stream. Errors collect in s_Errors, which the damage tests clear
 * just before each read so that only that read is counted.
 */
#include "Tests/Runtime/Animation/ControllerTestConstant.h"

#include <functional>

namespace
{
using namespace controllertest;
using AnimatorControllerTests = ControllerTest;

// Serves as the equality test for controllers: two of them count as equal when their native
// streams match byte for byte. The stream goes through Bytes so that the results are std::vectors,
// which compare by content.
std::vector<UInt8> WrittenBytes(AnimatorController& controller)
{
    return Bytes(WriteStreamed<false>(controller));
}

// A controller that never got an asset must still write a complete record, because the reader
// expects every count to be present. Reading that record then yields a real constant with nothing
// in it, so the null asset does not survive the round trip.
TEST_F(AnimatorControllerTests, AnEmptyControllerIsItsSizeAndAnEmptyConstant)
{
    AnimatorController& empty = New<AnimatorController>("Empty");
    EXPECT_EQ(nullptr, empty.GetAsset());
    // The name takes 4 bytes of length, 5 of text and 3 of padding, so the next field starts at
    // 12. Adding 4 + 8 + 4 + 24 + 20 gives 72, the offset of the flag, and the flag's single byte
    // makes 73.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(empty);
    // "Empty" padded to 4, size 0, two zero counts, no values, six empty value arrays, the table,
    // clips, ranges, indices and behaviours, then the flag.
    ASSERT_EQ(12u + 4 + 8 + 4 + 24 + 20 + 1, bytes.size());
    EXPECT_EQ(5u, WordAt(bytes, 0));
    EXPECT_EQ(0, memcmp("Empty", bytes.data() + 4, 5));
    // Covers the 15 words from 12 to 68, which hold the size and the counts. The offset is added
    // to the message because every word is expected to be the same.
    for (size_t at = 12; at < 72; at += 4)
        EXPECT_EQ(0u, WordAt(bytes, at)) << at;
    EXPECT_EQ(1u, bytes[72]);

    // The target starts with an empty name, so finding "Empty" in it proves that the name came
    // from the stream.
    AnimatorController& read = New<AnimatorController>("");
    ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
    EXPECT_STREQ("Empty", read.GetName());
    ASSERT_NE(nullptr, read.GetAsset());
    ASSERT_FALSE(read.GetAsset()->m_Values.IsNull());
    EXPECT_EQ(0u, read.GetAsset()->m_Values->m_Count);
    EXPECT_TRUE(read.HasMultiThreadedStateMachine());
    EXPECT_TRUE(s_Errors.empty());
}

// Adds the behaviour data that the fixture controller is given here: three ranges, an index list
// and two behaviours. Each range selects a run of the index list, and each index selects a
// behaviour, so the three parts must agree. It changes the controller passed in and returns the
// same object, which lets the call be nested.
AnimatorController& FilledController(AnimatorController& controller)
{
    StateMachineBehaviourVectorDescription& description = controller.GetDescriptionForWrite();
    description.m_StateMachineBehaviourRanges.push_back({StateKey(0xa2, 0), StateRange()});
    description.m_StateMachineBehaviourRanges.back().second.m_Count = 2;
    description.m_StateMachineBehaviourRanges.push_back({StateKey(0xa2, 1), StateRange()});
    // Start 2 with count 1 ends at 3, exactly the length of the index list below. That leaves no
    // slack, so raising this count to 2 would reach 4 and run past the list, which the "behaviour
    // range" case relies on.
    description.m_StateMachineBehaviourRanges.back().second.m_StartIndex = 2;
    description.m_StateMachineBehaviourRanges.back().second.m_Count = 1;
    description.m_StateMachineBehaviourRanges.push_back({StateKey(0xe0, 0), StateRange()});
    // The values are positions in the behaviour list, so with two behaviours only 0 and 1 are
    // valid. One behaviour may be used more than once, as 1 is here.
    const UInt32 indices[] = {1, 0, 1};
    description.m_StateMachineBehaviourIndices.assign(indices, indices + 3);
    // Instance ID 0 makes both pointers null. The tests using this data need the number of
    // entries, not live objects.
    controller.GetBehavioursForWrite().push_back(PPtr<VudiDoverezor>(0));
    controller.GetBehavioursForWrite().push_back(PPtr<VudiDoverezor>(0));
    return controller;
}

// A controller as older (or other) data stored it, for the type-tree reader.
struct StateMachineBehaviourTag
{
    // The struct carries nothing but this name. Pointers to it are thereby described in a type
    // tree under the same type name as the controller's own behaviour pointers.
    static const char* GetClassStringStatic() { return "VudiDoverezor"; }
};
// Wraps one pointer in a record of its own. The type tree gains a level by this, so a reader has
// to step through m_Behaviour to reach the pointer.
struct OldBehaviourInfo
{
    PPtr<StateMachineBehaviourTag> m_Behaviour;
    static const char* GetTypeString() { return "StateMachineBehaviourInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Behaviour); }
};
// Transfer is the layout: the order of its calls is the order in the stream and in the type tree,
// so it must stay in step with the controller's own order. The same object is usually transferred
// more than once, first to build a tree and then to write bytes, and both passes must see the same
// field values.
struct StoredController
{
    int version = 4;
    std::vector<int> current;    // m_StateMachineBehaviours, left out when empty
    std::vector<int> behaviours; // m_Behaviours, left out when empty
    bool withFlag = false;

    // Owns the memory of the constant, so the constant is valid only as long as this object lives.
    memory::ChainedAllocator allocator{4096};
    ControllerConstant* constant = nullptr;
    std::string m_Name = "Old";
    UInt32 m_ControllerSize = 0;
    std::map<UInt32, std::string> m_TOS;
    std::vector<PPtr<AnimationClip>> m_AnimationClips;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    bool m_MultiThreadedStateMachine = false;

    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.SetUserData(static_cast<memory::Allocator*>(&allocator));
        TRANSFER(m_Name);
        TRANSFER(m_ControllerSize);
        // Created on the first pass and kept, so that later passes transfer the same constant. A
        // test that sets the pointer beforehand, as the fixture test does, keeps its own.
        if (constant == nullptr)
            constant = new (allocator.Allocate(sizeof(ControllerConstant), 4)) ControllerConstant();
        transfer.Transfer(*constant, "m_Controller");
        TRANSFER(m_TOS);
        TRANSFER(m_AnimationClips);
        TRANSFER(m_StateMachineBehaviourVectorDescription);
        // Leaving the field out altogether differs from writing an empty list: the type tree then
        // has no such entry, and the reader must notice the absence.
        if (!current.empty())
        {
            std::vector<PPtr<StateMachineBehaviourTag>> list;
            for (int id : current)
                list.push_back(PPtr<StateMachineBehaviourTag>(id));
            transfer.Transfer(list, "m_StateMachineBehaviours");
        }
        if (!behaviours.empty())
        {
            std::vector<OldBehaviourInfo> infos;
            for (int id : behaviours)
                infos.push_back({PPtr<StateMachineBehaviourTag>(id)});
            transfer.Transfer(infos, "m_Behaviours");
        }
        if (withFlag)
        {
            // The alignment has to come before the flag, since it moves the position at which the
            // flag is stored.
            transfer.Align();
            TRANSFER(m_MultiThreadedStateMachine);
        }
    }
};

// Takes one set of values through three readers: native stream, swapped stream and type tree. Each
// result is written again and compared with the first stream, so a field that any reader drops or
// misplaces shows up as differing bytes.
TEST_F(AnimatorControllerTests, TheFixtureRewritesIdenticallyThroughEveryReader)
{
    AnimatorController& source = FilledController(FixtureController("Fixture"));
    const std::vector<UInt8> written = WrittenBytes(source);

    AnimatorController& native = New<AnimatorController>("");
    ASSERT_FALSE(ReadStreamed<false>(native, WriteStreamed<false>(source)).failed);
    EXPECT_EQ(written, WrittenBytes(native));
    // The byte-reversed copy comes from the same fields written by the swapping writer (the
    // object itself writes natively only).
    StoredController twin;
    // Every field must match what the controller writes, including the size and the null clip
    // pointers. The native comparison further down proves this before the twin is used for the
    // swapped stream; without it a mismatch in the twin would look like an error in the swapping
    // reader.
    twin.version = 5;
    twin.m_Name = "Fixture";
    twin.constant = MakeFixtureConstant(twin.allocator);
    twin.m_ControllerSize = 4096;
    twin.m_TOS = source.GetTOS();
    twin.m_AnimationClips.resize(kClipCount);
    twin.m_StateMachineBehaviourVectorDescription = source.GetStateMachineBehaviourVectorDescription();
    twin.current = {0, 0};
    twin.withFlag = true;
    twin.m_MultiThreadedStateMachine = true;
    ASSERT_EQ(written, Bytes(WriteStreamed<false>(twin)));
    AnimatorController& swapped = New<AnimatorController>("");
    ASSERT_FALSE(ReadStreamed<true>(swapped, WriteStreamed<true>(twin)).failed);
    EXPECT_EQ(written, WrittenBytes(swapped));
    TypeTree tree;
    BuildTypeTree(source, tree);
    AnimatorController& safe = New<AnimatorController>("");
    // The tree was built from the controller itself, so it describes exactly the bytes passed
    // here.
    ASSERT_TRUE(ReadSafe(safe, tree, written.data(), written.size()));
    EXPECT_EQ(written, WrittenBytes(safe));
    EXPECT_TRUE(s_Errors.empty());

    EXPECT_EQ(5, tree.Root()->m_Version);
    EXPECT_STREQ("AnimatorController", tree.Root().Type());
    // The path goes down two levels and then to the next sibling, which is the list's element. Its
    // type name has to match the one that StateMachineBehaviourTag supplies.
    EXPECT_STREQ("PPtr<VudiDoverezor>",
                 FindField(tree, "m_StateMachineBehaviours").Children().Children().Next().Type());
    EXPECT_NE(0u, FindField(tree, "m_StateMachineBehaviours")->m_MetaFlag & kMetaAlignBytes);
    // Compared for equality, so no other flag may be set on this field, whereas the check above
    // tests a single bit and lets others be present.
    EXPECT_EQ((UInt32)kHideInEditorMask, FindField(tree, "m_MultiThreadedStateMachine")->m_MetaFlag);
    EXPECT_STREQ("StateKey", FindField(tree, "m_LayerIndex").Father().Type());

    // The names and the behaviour ranges as read.
    EXPECT_EQ("Speed", swapped.StringFromID(0x5eed));
    // An ID that is not in the name table gives an empty string.
    EXPECT_EQ("", swapped.StringFromID(0x1234));
    const StateMachineBehaviourVectorDescription& description =
        safe.GetStateMachineBehaviourVectorDescription();
    // The lookup needs state and layer together: 0xa2 exists on layers 0 and 1 with different
    // ranges, and asking for layer 2 gives null.
    const StateRange* range = description.FindRange(StateKey(0xa2, 1));
    ASSERT_NE(nullptr, range);
    EXPECT_EQ(2u, range->m_StartIndex);
    EXPECT_NE(nullptr, description.FindRange(StateKey(0xe0, 0)));
    EXPECT_EQ(nullptr, description.FindRange(StateKey(0xa2, 2)));
    EXPECT_EQ(2u, safe.GetBehaviours().size());
    EXPECT_EQ(5u, safe.GetAnimationClips().size());
}

// Each row decides which optional fields are stored and which behaviours and flag must come out.
// When the flag is absent the reader has to end with true; the last row stores false, so its
// result can only come from the data.
TEST_F(AnimatorControllerTests, OlderDataReadsItsBehavioursAndFlag)
{
    const struct
    {
        int version;
        std::vector<int> current, behaviours;
        bool withFlag;
        std::vector<int> expected;
        bool multiThreaded;
    } cases[] = {
        {4, {}, {11, 12}, false, {11, 12}, true}, // version 4 listed them as records
        {5, {13}, {11}, false, {13}, true},       // version 5 ignores the older list
        {5, {13}, {}, true, {13}, false},
    };
    for (const auto& row : cases)
    {
        StoredController stored;
        stored.version = row.version;
        stored.current = row.current;
        stored.behaviours = row.behaviours;
        stored.withFlag = row.withFlag;
        TypeTree tree;
        // The fields that decide what Transfer emits must be set before this point. The tree and
        // the bytes below have to come from the same state, otherwise the tree would describe
        // fields that are not in the stream.
        BuildTypeTree(stored, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
        AnimatorController& read = New<AnimatorController>("");
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size())) << row.version;
        EXPECT_STREQ("Old", read.GetName());
        ASSERT_NE(nullptr, read.GetAsset());
        std::vector<int> ids;
        // Instance IDs are compared and the pointers are never resolved, because no objects with
        // the IDs 11 to 13 are made here.
        for (const PPtr<VudiDoverezor>& behaviour : read.GetBehaviours())
            ids.push_back(behaviour.GetInstanceID());
        EXPECT_EQ(row.expected, ids) << row.version;
        EXPECT_EQ(row.multiThreaded, read.HasMultiThreadedStateMachine()) << row.version;
    }
    EXPECT_TRUE(s_Errors.empty());
}

// Each breaks one count or reference of the fixture before it is written.
struct Corruption
{
    // Printed when a check fails, as all rows share the same checks.
    const char* what;
    std::function<void(AnimatorController&)> apply;
};

// These three helpers reach into the live constant and return references, so a case can overwrite
// one field in place. They use fixed positions, such as machine 0 and a state's tree 0, and so
// depend on the shape of the fixture.
StateMachineConstant& Machine(AnimatorController& c)
{
    return *c.GetAsset()->m_StateMachineArray[0];
}
StateConstant& State(AnimatorController& c, UInt32 i)
{
    return *Machine(c).m_StateConstantArray[i];
}
BlendTreeNodeConstant& Node(AnimatorController& c, UInt32 state, UInt32 node)
{
    return *State(c, state).m_BlendTreeConstantArray[0]->m_NodeArray[node];
}

// Here the stream itself is well formed and only its content contradicts itself. The read
// therefore succeeds as a stream operation, while the controller must reject the constant, drop
// the clips as well and report the problem once.
TEST_F(AnimatorControllerTests, EachBrokenReferenceLeavesTheControllerEmptyWithOneError)
{
    // Most bad values sit just past a limit. With kClipCount equal to 5 the valid clip IDs are 0
    // to 4, so 5 is the first one refused. "child loop" is different: index 0 exists, but it makes
    // node 0 its own child, which would never end when followed.
    const Corruption cases[] = {
        {"layer machine",
         [](AnimatorController& c) { c.GetAsset()->m_LayerArray[1]->m_StateMachineIndex = 1; }},
        {"default state", [](AnimatorController& c) { Machine(c).m_DefaultState = 3; }},
        {"state destination",
         [](AnimatorController& c) { State(c, 1).m_TransitionConstantArray[0]->m_DestinationState = 3; }},
        {"selector destination",
         [](AnimatorController& c) { State(c, 0).m_TransitionConstantArray[0]->m_DestinationState = 30001; }},
        {"selector's destination",
         [](AnimatorController& c) {
             // Changes the selector's own transition, while the case before it changes a state's
             // transition that leads to a selector.
             Machine(c).m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination = 29999;
         }},
        {"any-state destination", [](AnimatorController& c)
         { Machine(c).m_AnyStateTransitionConstantArray[0]->m_DestinationState = 3; }},
        {"tree index", [](AnimatorController& c) { State(c, 0).m_BlendTreeConstantIndexArray[0] = 1; }},
        {"child loop", [](AnimatorController& c) { Node(c, 0, 0).m_ChildIndices[1] = 0; }},
        {"child outside", [](AnimatorController& c) { Node(c, 0, 0).m_ChildIndices[1] = 3; }},
        {"node clip", [](AnimatorController& c) { Node(c, 1, 2).m_ClipID = kClipCount; }},
        {"leaf clip",
         [](AnimatorController& c) { State(c, 2).m_LeafInfoArray[0].m_IDArray[0] = kClipCount; }},
        {"leaf offset", [](AnimatorController& c) { State(c, 2).m_LeafInfoArray[0].m_IndexOffset = 100; }},
        {"pair array", [](AnimatorController& c) { --Node(c, 1, 0).m_Blend2dData->m_ChildPairVectorCount; }},
        {"neighbour", [](AnimatorController& c)
         { Node(c, 1, 0).m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[0] = 3; }},
        {"thresholds", [](AnimatorController& c) { Node(c, 0, 0).m_Blend1dData->m_ChildCount = 1; }},
        {"parameter index",
         [](AnimatorController& c) { c.GetAsset()->m_Values->m_ValueArray[4].m_Index = 1; }},
        {"behaviour range", [](AnimatorController& c)
         { c.GetDescriptionForWrite().m_StateMachineBehaviourRanges[1].second.m_Count = 2; }},
    };
    for (const Corruption& row : cases)
    {
        // Built anew for each row, so that damage from one case cannot hide or cause the error of
        // the next.
        AnimatorController& source = FilledController(FixtureController("Broken"));
        row.apply(source);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
        // Cleared after building and writing, so the count below belongs to the read alone.
        s_Errors.clear();
        AnimatorController& read = New<AnimatorController>("");
        ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed) << row.what;
        EXPECT_EQ(nullptr, read.GetAsset()) << row.what;
        EXPECT_EQ(1u, s_Errors.size()) << row.what;
        // Together with the total of one, this shows that the only error names the controller, so
        // the name must be known by the time the constant is rejected.
        EXPECT_EQ(1u, ErrorsNaming("'Broken'")) << row.what;
        EXPECT_TRUE(read.GetAnimationClips().empty()) << row.what;
        // Loading goes on after a rejected constant, so this call has to cope with a null asset,
        // and no dependencies may be left over.
        read.AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(0, read.GetDependencyList().GetSize()) << row.what;
    }
}

// Patches single words in a finished stream. A count that cannot be met must fail the read, while
// an excessive size is no error, as it only guides how much is reserved.
TEST_F(AnimatorControllerTests, CountsBeyondTheStreamFailTheReadAndSizesReserveOnlyWhatIsLeft)
{
    AnimatorController& source = FixtureController("Counted");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    // 4 bytes of length, 7 letters and 1 byte of padding make 12, so the layer count follows at
    // 16. The assertion below checks that the offset is right before anything is patched.
    const size_t sizeAt = 12; // after the name "Counted"
    const size_t layersAt = sizeAt + 4;
    ASSERT_EQ(2u, WordAt(bytes, layersAt));
    const struct
    {
        size_t at;
        UInt32 value;
        bool fails;
    } cases[] = {{layersAt, 0xffffffffu, true},      // negative
                 {layersAt, 0x00100000u, true},      // more layers than bytes
                 {layersAt + 20, 0x7fffffffu, true}, // the first layer's mask elements
                 {sizeAt, 0x7fffffffu, false}};      // a size beyond the stream reserves what is left
    for (const auto& row : cases)
    {
        dynamic_array<UInt8> corrupt(kMemTempAlloc);
        corrupt.assign(bytes.begin(), bytes.end());
        // The word is stored in the machine's own byte order, which suits the reader without
        // swapping.
        memcpy(corrupt.data() + row.at, &row.value, 4);
        s_Errors.clear();
        AnimatorController& read = New<AnimatorController>("");
        EXPECT_EQ(row.fails, ReadStreamed<false>(read, corrupt).failed) << row.at;
        // One flag settles three results: a failed read has no asset and one error naming the
        // controller, and a read that passes has an asset and no such error.
        EXPECT_EQ(row.fails, read.GetAsset() == nullptr) << row.at;
        EXPECT_EQ(row.fails ? 1u : 0u, ErrorsNaming("'Counted'")) << row.at;
    }
}
} // namespace
