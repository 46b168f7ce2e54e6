/*
 * Checks how blend nodes turn parameter values into child weights, and how a tree reports its
 * leaves, its parameters and its largest blend. Some tests call a weight function on a bare node
 * and so see zero weights too; others wrap the node in a tree and go through the fixture's
 * Evaluate, which sets two parameters and reads back the output entries. Nodes, trees, outputs and
 * workspaces all come from the fixture's allocator, and a test destroys the bare node or the tree
 * it made with that same allocator.
 */
#include "Runtime/kinetra/animation/BlendTree.h"

#include "Runtime/kinetra/generic/ValueArray.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace kinetra
{
namespace blendtree_test
{
namespace
{
using namespace animation;

// Holds one layout with two float parameters and one value array built from it. Both live as long
// as the test, and Evaluate overwrites the values on every call, so nothing carries over from one
// evaluation to the next.
class BlendTreeTests : public ::testing::Test
{
  protected:
    BlendTreeTests()
        : allocator(kMemAnimation)
    {
        const UInt32 types[2] = {kFloatType, kFloatType};
        layout = CreateValueArrayConstant(types, 2, allocator);
        // The IDs are what a node names as its parameter; the index is where the value sits. ID 1
        // is therefore m_FloatValues[0] and ID 2 is m_FloatValues[1], which Evaluate relies on.
        layout->m_ValueArray[0].m_ID = 1;
        layout->m_ValueArray[1].m_ID = 2;
        values = CreateValueArray(layout, allocator);
    }
    ~BlendTreeTests() override
    {
        DestroyValueArray(values, allocator);
        DestroyValueArrayConstant(layout, allocator);
    }

    // Evaluates tree with parameters 1 and 2 at x and y; the entries' weights in order.
    std::vector<float> Evaluate(const BlendTreeConstant& tree, float x, float y, UInt32 capacity = 8,
                                float* duration = nullptr)
    {
        values->m_FloatValues[0] = x;
        values->m_FloatValues[1] = y;
        BlendTreeOutput* output = CreateBlendTreeOutput(capacity, allocator);
        // The workspace is sized by the node count of this tree, so a fresh one is made for each
        // call.
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree.m_NodeCount, allocator);
        BlendTreeInput input;
        input.m_Layout = layout;
        input.m_Values = values;
        EvaluateBlendTree(tree, input, *output, *workspace, nullptr, 0);
        std::vector<float> weights;
        // An ID of (UInt32)-1 marks the end of the used entries. The bound is tested first because
        // a full output has no such entry: with capacity 1 and one leaf written, i = 1 must stop
        // before the array is read.
        for (UInt32 i = 0; i < capacity && output->m_OutputBlendArray[i].m_ID != (UInt32)-1; ++i)
            weights.push_back(output->m_OutputBlendArray[i].m_Weight);
        if (duration != nullptr)
            *duration = output->m_Duration;
        DestroyBlendTreeOutput(output, allocator);
        DestroyBlendTreeWorkspace(workspace, allocator);
        return weights;
    }

    // A root of the given node over n leaves of clips 100, 101, ...
    BlendTreeConstant* Tree(BlendTreeNodeConstant* root, UInt32 n)
    {
        // The root takes index 0, so the leaves land at 1 to n, the indices Children(n) hands out.
        // The finished tree takes the root along: callers destroy only the tree, never the root by
        // itself.
        std::vector<BlendTreeNodeConstant*> nodes = {root};
        for (UInt32 i = 0; i < n; ++i)
            nodes.push_back(CreateBlendTreeNodeConstant(100 + i, 1, false, 0, allocator));
        return CreateBlendTreeConstant(nodes.data(), (UInt32)nodes.size(), allocator);
    }

    static std::vector<UInt32> Children(UInt32 n)
    {
        std::vector<UInt32> children(n);
        // Counts from 1 because index 0 is the root in Tree; n = 3 gives 1, 2, 3.
        std::iota(children.begin(), children.end(), 1u);
        return children;
    }

    memory::KinetraAllocator allocator;
    ValueArrayConstant* layout;
    ValueArray* values;
};

TEST_F(BlendTreeTests, OneDimensionalWeightsShareBetweenNeighboursAndStepAtEqualThresholds)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0.25f, {0.75f, 0.25f, 0}},
        {{0, 1, 2}, 5, {0, 0, 1}},       // clamped to the last threshold
        {{0, 1, 2}, -3, {1, 0, 0}},      // and to the first
        {{0, 1, 1, 2}, 1, {0, 0, 1, 0}}, // equal thresholds: at them the later child
        {{0, 1, 1, 2}, 0.5f, {0.5f, 0.5f, 0, 0}},
        {{0, 1, 1, 2}, 1.5f, {0, 0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        const UInt32 n = (UInt32)c.thresholds.size();
        const std::vector<UInt32> children = Children(n);
        BlendTreeNodeConstant* node =
            CreateBlendTreeNodeConstant(1, n, children.data(), c.thresholds.data(), allocator);
        std::vector<float> weights(n);
        // Asking the node directly gives one weight per child, zeros included. At x = 0.25 between
        // thresholds 0 and 1 the first child gets 1 - 0.25 = 0.75, the second 0.25 and the third
        // 0.
        GetWeights1d(*node->m_Blend1dData, weights.data(), c.x);
        for (UInt32 i = 0; i < n; ++i)
            EXPECT_NEAR(c.expected[i], weights[i], 1e-6f) << "x " << c.x << " child " << i;
        DestroyBlendTreeNodeConstant(node, allocator);
    }
}

TEST_F(BlendTreeTests, MissingParameterCountsAsZero)
{
    const std::vector<UInt32> children = Children(2);
    const float thresholds[2] = {0, 1};
    // Parameter 9 is not in the layout: the node blends as at x = 0.
    BlendTreeConstant* tree =
        Tree(CreateBlendTreeNodeConstant(9, 2, children.data(), thresholds, allocator), 2);
    const std::vector<float> weights = Evaluate(*tree, 0.7f, 0);
    // At x = 0 the first child has weight 1 and the second 0, and a leaf of zero weight gets no
    // entry. Had the 0.7 been used, there would be two entries, 0.3 and 0.7.
    ASSERT_EQ(1u, weights.size());
    EXPECT_FLOAT_EQ(1, weights[0]);
    DestroyBlendTreeConstant(tree, allocator);
}

TEST_F(BlendTreeTests, SimpleDirectionalCentresAndOrigin)
{
    const std::vector<UInt32> children = Children(3);
    // Children 0 and 2 both sit on the origin, so the test can tell which of two centres is
    // chosen.
    const Vector2f twoCentres[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 0)};
    BlendTreeNodeConstant* node = CreateBlendTreeNodeConstant(1, 2, kBlendSimpleDirectional2D, 3,
                                                              children.data(), twoCentres, allocator);
    float w[3];
    GetWeightsSimpleDirectional(*node->m_Blend2dData, w, nullptr, nullptr, 0.5f, 0.5f, false);
    EXPECT_EQ(0, w[0] + w[1] + w[2]);
    GetWeightsSimpleDirectional(*node->m_Blend2dData, w, nullptr, nullptr, 0, 0, false);
    EXPECT_EQ(1, w[0]); // the first centre takes the origin
    EXPECT_EQ(0, w[2]);
    DestroyBlendTreeNodeConstant(node, allocator);
}

// Four directions around a centre child.
TEST_F(BlendTreeTests, FreeformWeightsAreOneAtAChildAndSumToOne)
{
    const std::vector<UInt32> children = Children(5);
    const Vector2f positions[5] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(-1, 0),
                                   Vector2f(0, -1)};
    // Both freeform types must keep the same rules, so each runs through identical checks on the
    // same five positions.
    for (UInt32 type : {(UInt32)kBlendFreeformCartesian2D, (UInt32)kBlendFreeformDirectional2D})
    {
        BlendTreeNodeConstant* node =
            CreateBlendTreeNodeConstant(1, 2, type, 5, children.data(), positions, allocator);
        // Refers to data inside the node, which becomes part of the tree below, so it may be used
        // only until the tree is destroyed.
        const Blend2dDataConstant& data = *node->m_Blend2dData;
        for (UInt32 i = 0; i < 5; ++i)
        {
            const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
            EXPECT_LT(0u, list.m_Count) << "type " << type << " child " << i;
            // Strictly ascending order also means that no neighbour is listed twice.
            for (UInt32 k = 1; k < list.m_Count; ++k)
                EXPECT_LT(list.m_NeighborArray[k - 1], list.m_NeighborArray[k]);
        }
        BlendTreeConstant* tree = Tree(node, 5);
        for (UInt32 i = 0; i < 5; ++i)
        {
            const std::vector<float> weights = Evaluate(*tree, positions[i].x, positions[i].y);
            // Exactly on a child the other four must drop to zero weight and leave no entry; a
            // small remainder on one of them would already make the size 2.
            ASSERT_EQ(1u, weights.size()) << "type " << type << " at child " << i;
            EXPECT_NEAR(1, weights[0], 1e-5f);
        }
        // None of these points coincides with a child, so at least two leaves have to share the
        // weight.
        for (Vector2f p : {Vector2f(0.3f, 0.4f), Vector2f(-0.7f, 0.2f), Vector2f(0.5f, -0.5f)})
        {
            const std::vector<float> weights = Evaluate(*tree, p.x, p.y);
            EXPECT_LE(2u, weights.size()) << "type " << type;
            EXPECT_NEAR(1, std::accumulate(weights.begin(), weights.end(), 0.0f), 1e-5f) << "type " << type;
            for (float w : weights)
                EXPECT_LE(0, w);
        }
        DestroyBlendTreeConstant(tree, allocator);
    }
}

TEST_F(BlendTreeTests, EvaluationStaysInsideTheCapacity)
{
    const std::vector<UInt32> children = Children(3);
    // Parameter 1 drives both the first and the last child. With x = 0.5 and y = 0.25 all three
    // leaves have a weight above zero, which is more than the single slot given below can take.
    const UInt32 ids[3] = {1, 2, 1};
    BlendTreeConstant* tree = Tree(CreateBlendTreeNodeConstant(3, children.data(), ids, false, allocator), 3);
    float duration = 0;
    // Three weighted leaves, one slot; the rest of the output is never touched.
    EXPECT_EQ(1u, Evaluate(*tree, 0.5f, 0.25f, 1, &duration).size());
    // The same tree and parameters with the default capacity of 8 show that the shorter result
    // above came from the capacity alone.
    EXPECT_EQ(3u, Evaluate(*tree, 0.5f, 0.25f).size());
    DestroyBlendTreeConstant(tree, allocator);
}

TEST_F(BlendTreeTests, MaxBlendCountAndBlendValues)
{
    // Root 1D (parameter 1) over: a leaf, a direct node (parameters 2, 3) of two leaves, a leaf.
    const UInt32 rootChildren[3] = {1, 2, 5};
    const float thresholds[3] = {0, 1, 2};
    const UInt32 directChildren[2] = {3, 4};
    const UInt32 directIds[2] = {2, 3};
    // Child numbers are indices into this array: the root's 1, 2 and 5 are leaf 10, the direct
    // node and leaf 13, and the direct node's 3 and 4 are leaves 11 and 12. Moving an element
    // means changing the child arrays too.
    BlendTreeNodeConstant* nodes[6] = {
        CreateBlendTreeNodeConstant(1, 3, rootChildren, thresholds, allocator),
        CreateBlendTreeNodeConstant(10, 1, false, 0, allocator),
        CreateBlendTreeNodeConstant(2, directChildren, directIds, true, allocator),
        CreateBlendTreeNodeConstant(11, 1, false, 0, allocator),
        CreateBlendTreeNodeConstant(12, 1, false, 0, allocator),
        CreateBlendTreeNodeConstant(13, 1, false, 0, allocator)};
    BlendTreeConstant* tree = CreateBlendTreeConstant(nodes, 6, allocator);
    // A 1D node blends two neighbouring children at most, so leaves 10 and 13 are never active
    // together: 1 + 2 = 3, although the tree has four leaves.
    EXPECT_EQ(3u, GetMaxBlendCount(*tree)); // the direct node's two beside one leaf
    EXPECT_EQ(4u, GetLeafCount(*tree));
    UInt32 leaves[4];
    FillLeafIDArray(*tree, leaves);
    EXPECT_EQ((std::vector<UInt32>{10, 11, 12, 13}), std::vector<UInt32>(leaves, leaves + 4));
    // The list starts with an ID the tree also uses. The call must keep it, add 1 from the root
    // and 2 from the direct node, and not add 3 a second time.
    std::vector<int> ids = {3};
    GetAllBlendValue(*tree, ids);
    EXPECT_EQ((std::vector<int>{3, 1, 2}), ids);
    DestroyBlendTreeConstant(tree, allocator);
}
} // namespace
} // namespace blendtree_test
} // namespace kinetra
