/*
 * Pins down the stored layout of state machine constants by comparing written bytes word by word
 * and by reading altered data back. Each test builds a record in a stream's own allocator and
 * writes it. Some then read it through a type tree with renamed fields, which stands for data that
 * lacks a field or names it differently. Together they cover null links, padding, default values,
 * an older field name and two arrays that share one count.
 */
#include "Tests/Runtime/Animation/ControllerTestConstant.h"

namespace
{
using namespace controllertest;
using StateMachineConstantFormatTests = ControllerTest;

TEST_F(StateMachineConstantFormatTests, ANullConditionIsWrittenAsTheDefaultAndTheTransitionAligns)
{
    RecordStream<TransitionConstant> transition;
    transition.root = CreateTransitionConstant(nullptr, 0, kSelectorStateEncoding, 0.25f, 0.5f, 0.75f, true,
                                               kInterruptionDestinationThenSource, false, true, 1, 2, 3,
                                               transition.allocator);
    // One condition link left null.
    memory::ConstructArray(transition.allocator, 1, 4, transition.root->m_ConditionConstantArray);
    transition.root->m_ConditionConstantCount = 1;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(transition);
    ASSERT_EQ(60u, bytes.size());
    // Reads as one condition, the four words of a default condition (mode 1, then zeros), the
    // destination 30000 and the ids 1, 2, 3. The three floats follow in bytes 36 to 47 and are not
    // compared.
    const UInt32 words[] = {1, 1, 0, 0, 0, 30000, 1, 2, 3};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(words[i], WordAt(bytes, 4 * i)) << i;
    EXPECT_EQ(1u, bytes[48]); // has exit time, then three bytes of padding
    EXPECT_EQ(0u, bytes[49]);
    EXPECT_EQ(4u, WordAt(bytes, 52));
    EXPECT_EQ(0u, bytes[56]);
    EXPECT_EQ(1u, bytes[57]);
    // The upper half of the last word is the padding after two one-byte flags, which brings the
    // record to 60 bytes.
    EXPECT_EQ(0u, WordAt(bytes, 56) >> 16);
    // Writing changes the source: the null link now points to a real default condition, so the
    // record in memory agrees with what was stored.
    ASSERT_FALSE(transition.root->m_ConditionConstantArray[0].IsNull());
    EXPECT_EQ((UInt32)kConditionModeIf, transition.root->m_ConditionConstantArray[0]->m_ConditionMode);

    TypeTree tree;
    BuildTypeTree(transition, tree);
    EXPECT_STREQ("int", FindField(tree, "m_InterruptionSource").Type());
    EXPECT_NE(0u, FindField(tree, "m_HasExitTime")->m_MetaFlag & kMetaAlignBytes);
    EXPECT_NE(0u, FindField(tree, "m_CanTransitionToSelf")->m_MetaFlag & kMetaAlignBytes);
}

TEST_F(StateMachineConstantFormatTests, MissingFieldsKeepTheirDefaults)
{
    const struct
    {
        const char* field;
        float exitTime;
        bool ordered;
        bool toSelf;
    } cases[] = {{"m_ExitTime", 0.9f, false, true},
                 {"m_OrderedInterruption", 0.3f, true, true},
                 {"m_CanTransitionToSelf", 0.3f, false, false}};
    // The stored values are 0.3, false and true, and each differs from its field's default. A
    // field that takes its default is therefore told apart from one that was read.
    for (const auto& row : cases)
    {
        RecordStream<TransitionConstant> source;
        source.root = CreateTransitionConstant(nullptr, 0, 1, 0, 0, 0.3f, false, 0, false, true, 0, 0, 0,
                                               source.allocator);
        TypeTree tree;
        BuildTypeTree(source, tree);
        // Only the description is changed, the bytes stay as written. The reader finds no field of
        // the expected name, skips the unknown one and leaves the member as constructed.
        RenameFields(tree, row.field, "m_Unknown");
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
        RecordStream<TransitionConstant> read;
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size())) << row.field;
        EXPECT_EQ(row.exitTime, read.root->m_ExitTime) << row.field;
        EXPECT_EQ(row.ordered, read.root->m_OrderedInterruption) << row.field;
        EXPECT_EQ(row.toSelf, read.root->m_CanTransitionToSelf) << row.field;
    }
    const StateConstant state;
    EXPECT_EQ(1.0f, state.m_Speed);
    EXPECT_TRUE(state.m_IKOnFeet);
    EXPECT_TRUE(state.m_WriteDefaultValues);
}

TEST_F(StateMachineConstantFormatTests, OlderStatesStoredThePathAsMID)
{
    ConstantStream source;
    source.root = MakeFixtureConstant(source.allocator);
    TypeTree tree;
    BuildTypeTree(source, tree);
    // Turns the tree into the older form, in which a state's path was stored under the name m_ID.
    RenameFields(tree, "m_PathID", "m_ID");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    ConstantStream read;
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    const StateMachineConstant& machine = *read.root->m_StateMachineArray[0];
    ASSERT_EQ(3u, machine.m_StateConstantCount);
    EXPECT_EQ(0xa1u, machine.m_StateConstantArray[0]->m_PathID);
    EXPECT_EQ(0xc1u, machine.m_StateConstantArray[2]->m_PathID);
    // A transition's own m_ID is a field of its own, not a renamed path.
    EXPECT_EQ(0x101u, machine.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_ID);
    EXPECT_EQ(kSelectorStateEncoding,
              machine.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState);
}

TEST_F(StateMachineConstantFormatTests, TheMotionSetArraysShareTheLeafInfosCount)
{
    RecordStream<StateConstant> source;
    // The first motion set has no tree. It is stored as index -1 and takes no place in the tree
    // array, so the second set's tree gets index 0 and the tree count is 1.
    BlendTreeConstant* trees[] = {nullptr, CreateBlendTreeConstant(2u, source.allocator)};
    source.root = CreateStateConstant(nullptr, 0, 1, true, true, false, 0, trees, 2, 1, 2, 3, 4, false,
                                      source.allocator);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    // No transitions, then {-1, 0}, then an empty leaf list and one of clip 2.
    const UInt32 words[] = {0, 2, 0xffffffffu, 0, 2, 0, 0, 1, 2};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(words[i], WordAt(bytes, 4 * i)) << i;

    // One index stored where two leaf infos follow: the leaf count is kept, the arrays dropped.
    dynamic_array<UInt8> shorter(kMemTempAlloc);
    // Keeps the 4 bytes of the transition count, puts in an index array of length 1 holding -1,
    // and goes on at byte 16 with the leaf infos. The original count and its two indices, bytes 4
    // to 15, are left out.
    shorter.assign(bytes.begin(), bytes.begin() + 4);
    const UInt8 one[8] = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    shorter.insert(shorter.end(), one, one + 8);
    shorter.insert(shorter.end(), bytes.begin() + 16, bytes.end());
    RecordStream<StateConstant> read;
    ASSERT_FALSE(ReadStreamed<false>(read, shorter).failed);
    // Both arrays have one count in memory, so lengths 1 and 2 cannot both be represented. The one
    // read last wins, and null arrays keep anyone from indexing past the shorter one.
    EXPECT_EQ(2u, read.root->m_BlendTreeConstantIndexCount);
    EXPECT_TRUE(read.root->m_BlendTreeConstantIndexArray.IsNull());
    EXPECT_TRUE(read.root->m_LeafInfoArray.IsNull());
    // The tree count comes after the mismatched arrays, so reading 1 here shows that the reader
    // stayed in step with the stream.
    EXPECT_EQ(1u, read.root->m_BlendTreeCount);
}
} // namespace
