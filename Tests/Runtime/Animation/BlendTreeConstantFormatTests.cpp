/*
 * Pins down how blend tree nodes are stored: the byte layout of a leaf, the reading of version 1
 * nodes through their type tree, and a whole tree written and read back. The records hold data
 * that depends on the kind of blend, and a node without such data still stores them with empty
 * arrays. Roots are plain pointers into memory owned by an allocator, so the stream that owns it
 * must outlive those who borrow from it.
 */
#include "Tests/Runtime/Animation/ControllerTestConstant.h"

namespace
{
using namespace controllertest;
using BlendTreeConstantFormatTests = ControllerTest;

TEST_F(BlendTreeConstantFormatTests, ALeafStoresEveryDataRecordEmpty)
{
    RecordStream<BlendTreeNodeConstant> leaf;
    leaf.root = CreateBlendTreeNodeConstant(3, 1.5f, true, 0.25f, leaf.allocator);
    // The link is cleared on purpose: writing must put an empty record in its place, which is why
    // the pointer is no longer null further down.
    leaf.root->m_Blend1dData = nullptr;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(leaf);
    // Sixteen words: three for type and event IDs, eight array counts from 12 to 40, the padded
    // flag at 44, then the clip ID at 48, two floats and the padded mirror flag at 60.
    ASSERT_EQ(64u, bytes.size());
    EXPECT_EQ(0u, WordAt(bytes, 0));
    EXPECT_EQ(0xffffffffu, WordAt(bytes, 4));
    EXPECT_EQ(0xffffffffu, WordAt(bytes, 8));
    for (size_t at = 12; at < 48; at += 4) // children, thresholds, five 2D arrays, direct IDs
        EXPECT_EQ(0u, WordAt(bytes, at)) << at;
    EXPECT_EQ(0u, WordAt(bytes, 44)); // the normalised flag and its padding
    EXPECT_EQ(3u, WordAt(bytes, 48));
    EXPECT_EQ(1u, bytes[60]);
    EXPECT_FALSE(leaf.root->m_Blend1dData.IsNull());
    EXPECT_FALSE(leaf.root->m_Blend2dData.IsNull());
    EXPECT_FALSE(leaf.root->m_BlendDirectData.IsNull());

    // A node made for a null link is a blend node without parameters.
    const BlendTreeNodeConstant node;
    EXPECT_EQ(0xffffffffu, node.m_ClipID);
    EXPECT_EQ(0xffffffffu, node.m_BlendEventID);
    EXPECT_EQ(0xffffffffu, node.m_BlendEventYID);
}

// A node as version 1 stored it: the thresholds in the node, no data records.
struct Version1Node
{
    // A switch for the test, not a stored field. It must have the same value when the type tree is
    // built and when the bytes are written, or the two would disagree.
    bool withThresholds = true;
    UInt32 m_BlendType = 0;
    UInt32 m_BlendEventID = 7;
    UInt32 m_BlendEventYID = 0xffffffffu;
    std::vector<UInt32> m_ChildIndices{1, 2};
    std::vector<float> m_ChildThresholdArray{0.5f, 1.5f};
    UInt32 m_ClipID = 0xffffffffu;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;

    // The old layout goes by the name of the current type, so its type tree describes a
    // BlendTreeNodeConstant.
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Marks the tree as version 1, while the current type declares version 2; this tells the
        // reader that the thresholds may lie in the node itself.
        transfer.SetVersion(1);
        TRANSFER(m_BlendType);
        TRANSFER(m_BlendEventID);
        TRANSFER(m_BlendEventYID);
        TRANSFER(m_ChildIndices);
        if (withThresholds)
            TRANSFER(m_ChildThresholdArray);
        TRANSFER(m_ClipID);
        TRANSFER(m_Duration);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_Mirror);
        transfer.Align();
    }
};

TEST_F(BlendTreeConstantFormatTests, Version1NodesKeptTheirThresholdsInTheNode)
{
    for (bool withThresholds : {true, false})
    {
        Version1Node old;
        old.withThresholds = withThresholds;
        TypeTree tree;
        // Tree and bytes come from the same object, so the reader finds the old fields by the
        // tree's description instead of by the current layout.
        BuildTypeTree(old, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
        RecordStream<BlendTreeNodeConstant> read;
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
        const BlendTreeNodeConstant& node = *read.root;
        EXPECT_EQ(7u, node.m_BlendEventID);
        ASSERT_EQ(2u, node.m_ChildCount);
        // The record must exist in both runs. Without stored thresholds it has no children,
        // although the node itself still has two.
        ASSERT_FALSE(node.m_Blend1dData.IsNull());
        if (withThresholds)
        {
            ASSERT_EQ(2u, node.m_Blend1dData->m_ChildCount);
            EXPECT_EQ(1.5f, node.m_Blend1dData->m_ChildThresholdArray[1]);
        }
        else
            EXPECT_EQ(0u, node.m_Blend1dData->m_ChildCount);
    }
}

TEST_F(BlendTreeConstantFormatTests, AFreeformTreeRewritesIdenticallyAndDeclaresItsRecords)
{
    ConstantStream fixture;
    fixture.root = MakeFixtureConstant(fixture.allocator);
    RecordStream<BlendTreeConstant> tree;
    // The tree belongs to the fixture's allocator and is only borrowed here, so the fixture has to
    // live as long as this stream.
    tree.root =
        fixture.root->m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0].Get();
    ExpectRewritesIdentically(tree);

    RecordStream<BlendTreeConstant> read;
    ASSERT_FALSE(ReadStreamed<true>(read, WriteStreamed<true>(tree)).failed);
    const Blend2dDataConstant& data = *read.root->m_NodeArray[0]->m_Blend2dData;
    // Pair vectors are stored for every ordered pair of children, 3 * 3 = 9, and there is one
    // neighbour list per child.
    EXPECT_EQ(9u, data.m_ChildPairVectorCount);
    EXPECT_EQ(3u, data.m_ChildNeighborListCount);
    EXPECT_EQ(1.0f, data.m_ChildPositionArray[1].x);
    EXPECT_EQ(tree.root->m_NodeArray[0]->m_Blend2dData->m_ChildPairAvgMagInvArray[5],
              data.m_ChildPairAvgMagInvArray[5]);

    TypeTree types;
    BuildTypeTree(tree, types);
    const TypeTreeIterator node = FindField(types, "m_BlendType").Father();
    EXPECT_STREQ("BlendTreeNodeConstant", node.Type());
    EXPECT_EQ(2, node->m_Version);
    // Going down the tree, the field's child is the array, whose first child is the size and the
    // next one the element type.
    EXPECT_STREQ("Vector2f", FindField(types, "m_ChildPositionArray").Children().Children().Next().Type());
    // Both flags are single bytes, so the alignment mark is needed for the following field to
    // start on a four-byte boundary.
    EXPECT_NE(0u, FindField(types, "m_NormalizedBlendValues")->m_MetaFlag & kMetaAlignBytes);
    EXPECT_NE(0u, FindField(types, "m_Mirror")->m_MetaFlag & kMetaAlignBytes);
}
} // namespace
