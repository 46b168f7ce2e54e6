/*
 * Checks the stored form of a controller constant: its round trip through native, byte-reversed
 * and type-tree reading, and details of its byte layout. Constants are built or read into stream
 * objects that own the allocator behind them, so a record may be used only while its stream lives.
 * WriteStreamed gives the bytes, and ReadStreamed or ReadSafe fills a fresh stream from them. The
 * tests of older data rename fields in the type tree and leave the bytes as written.
 */
#include "Tests/Runtime/Animation/ControllerTestConstant.h"

namespace
{
using namespace controllertest;
using ControllerConstantFormatTests = ControllerTest;

TEST_F(ControllerConstantFormatTests, TheFixtureRewritesIdenticallyThroughEveryReader)
{
    ConstantStream source;
    source.root = MakeFixtureConstant(source.allocator);
    ExpectRewritesIdentically(source);

    ConstantStream read;
    ASSERT_FALSE(ReadStreamed<false>(read, WriteStreamed<false>(source)).failed);
    const ControllerConstant& c = *read.root;
    ASSERT_EQ(2u, c.m_LayerCount);
    // Layer 1 shares the state machine of layer 0 but takes its motions from set 1.
    const LayerConstant& synced = *c.m_LayerArray[1];
    EXPECT_EQ(1u, synced.m_StateMachineMotionSetIndex);
    EXPECT_EQ(1, synced.m_LayerBlendingMode);
    EXPECT_EQ(0.5f, synced.m_DefaultWeight);
    EXPECT_EQ(0x3u, synced.m_BodyMask.word(1));
    EXPECT_EQ(0xbeefu, synced.m_SkeletonMask->m_Data[1].m_PathHash);
    // The first layer had no mask: it was written as an empty one, and read as one.
    ASSERT_FALSE(c.m_LayerArray[0]->m_SkeletonMask.IsNull());
    EXPECT_EQ(0u, c.m_LayerArray[0]->m_SkeletonMask->m_Count);
    EXPECT_EQ(5u, c.m_Values->m_Count);
    EXPECT_EQ(0x30deu, c.m_Values->m_ValueArray[4].m_ID);
    EXPECT_EQ(1.5f, c.m_DefaultValues->m_FloatValues[0]);
    EXPECT_EQ(7, c.m_DefaultValues->m_IntValues[0]);
    const char* error = "";
    // The count of 5 is one past the highest clip ID in the fixture's trees. The message is read
    // after the call has had its chance to set it.
    EXPECT_TRUE(ControllerConstantIsValid(c, kClipCount, &error)) << error;
}

TEST_F(ControllerConstantFormatTests, AnEmptyConstantIsNineZeroCountsAndReadsBackWithItsValueRecords)
{
    ConstantStream empty;
    empty.root = new (empty.allocator.Allocate(sizeof(ControllerConstant), 4)) ControllerConstant();
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(empty);
    // Nine counts of 4 bytes. Six belong to the default values (bool, int, float and three float4
    // arrays), and without bools there is no padding.
    ASSERT_EQ(36u, bytes.size());
    for (size_t at = 0; at < bytes.size(); at += 4)
        EXPECT_EQ(0u, WordAt(bytes, at)) << at;
    // The writer leaves the default records it wrote attached.
    EXPECT_FALSE(empty.root->m_Values.IsNull());
    EXPECT_FALSE(empty.root->m_DefaultValues.IsNull());

    ConstantStream read;
    ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
    // Reading attaches both records even when nothing is in them, so users find a zero count and
    // not a null pointer.
    ASSERT_FALSE(read.root->m_Values.IsNull());
    EXPECT_EQ(0u, read.root->m_Values->m_Count);
    ASSERT_FALSE(read.root->m_DefaultValues.IsNull());
    EXPECT_EQ(0u, read.root->m_DefaultValues->m_FloatCount);
}

TEST_F(ControllerConstantFormatTests, BoolValuesShareOneAlignment)
{
    const struct
    {
        UInt32 bools;
        size_t padding;
    } cases[] = {{3, 1}, {4, 0}, {5, 3}};
    for (const auto& row : cases)
    {
        RecordStream<ValueArray> values;
        // One int follows the bools, so that padding shows as a shift of the int count.
        std::vector<UInt32> types(row.bools, kBoolType);
        types.push_back(kInt32Type);
        const ValueArrayConstant* layout =
            CreateValueArrayConstant(types.data(), (UInt32)types.size(), values.allocator);
        values.root = CreateValueArray(layout, values.allocator);
        values.root->m_BoolValues[0] = true;
        values.root->m_IntValues[0] = 0x11223344;
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(values);
        // Offset of the int count, after the bool count, the bools and their padding: 8 for three
        // or four bools, 12 for five. Were each bool aligned by itself, three would already push
        // it to 16.
        const size_t ints = 4 + row.bools + row.padding;
        EXPECT_EQ(1u, bytes[4]) << row.bools;
        EXPECT_EQ(1u, WordAt(bytes, ints)) << row.bools;
        EXPECT_EQ(0x11223344u, WordAt(bytes, ints + 4)) << row.bools;
        EXPECT_EQ(ints + 8 + 16, bytes.size()) << row.bools; // then float and three float4 counts
    }
}

TEST_F(ControllerConstantFormatTests, LayerKeysAndTheOlderLayerArrayName)
{
    ConstantStream source;
    source.root = MakeFixtureConstant(source.allocator);
    TypeTree tree;
    BuildTypeTree(source, tree);
    // The cast is part of the stored name, and FindField compares whole names, so both must be
    // spelled alike.
    EXPECT_FALSE(FindField(tree, "(int&)m_LayerBlendingMode").IsNull());
    const TypeTreeIterator mask = FindField(tree, "m_BodyMask");
    ASSERT_FALSE(mask.IsNull());
    EXPECT_STREQ("HumanPoseMask", mask.Type());
    EXPECT_STREQ("word0", mask.Children().Name());
    EXPECT_STREQ("OffsetPtr", FindField(tree, "m_DefaultValues").Type());
    EXPECT_NE(0u, FindField(tree, "m_SyncedLayerAffectsTiming")->m_MetaFlag & kMetaAlignBytes);
    EXPECT_NE(0u, FindField(tree, "m_BoolValues")->m_MetaFlag & kMetaAlignBytes);

    // Older data named the layers m_HumanLayerArray.
    RenameFields(tree, "m_LayerArray", "m_HumanLayerArray");
    // The rename touched the tree and not the constant, so these bytes are the same as before it.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    ConstantStream read;
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    ASSERT_EQ(2u, read.root->m_LayerCount);
    EXPECT_EQ(0x1a7fu, read.root->m_LayerArray[1]->m_Binding);

    // Without the values' fields the records stay absent.
    RenameFields(tree, "m_DefaultValues", "m_Unknown");
    // Fields are matched by name: one under an unknown name is passed over and its pointer stays
    // null, while m_Values beside it is still read.
    ConstantStream without;
    ASSERT_TRUE(ReadSafe(without, tree, bytes.data(), bytes.size()));
    EXPECT_TRUE(without.root->m_DefaultValues.IsNull());
    EXPECT_FALSE(without.root->m_Values.IsNull());
}
} // namespace
