// The spatial tree over mesh trees: leaves and splits, insertion, the per-camera traversal, the
// leaves' batch meshes with their back-to-front indices, and the billboard quad format.
#include "Runtime/Terrain/TreeBinaryTree.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
class TreeBinaryTreeTests : public TerrainGLTest
{
  protected:
    // One legacy kind of bounds centre (0, 0.75, 0), extent (0.5, 1, 0.5), no prefab needed: the
    // records are what the tree reads. Terrain 32 × 3.2766 × 32 at the origin.
    TreeDatabase& Trees(const std::vector<Vector3f>& positions)
    {
        TerrainData& data = SampleData();
        TreeDatabase& trees = data.GetTreeDatabase();
        trees.GetTreePrototypes().resize(1);
        TreeDatabase::Prototype record;
        record.treeType = TreeDatabase::kLegacyTree;
        record.bounds = AABB(Vector3f(0, 0.75f, 0), Vector3f(0.5f, 1, 0.5f));
        record.SetSizesFromBounds();
        trees.GetPrototypes().assign(1, record);
        for (const Vector3f& at : positions)
        {
            TreeInstance tree;
            tree.position = at;
            tree.color = ColorRGBA32(255, 255, 255, 255);
            tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
            trees.GetInstances().push_back(tree);
        }
        return trees;
    }
    static std::vector<Vector3f> AtOneSpot(size_t count, const Vector3f& at = Vector3f(0.5f, 0, 0.5f))
    {
        return std::vector<Vector3f>(count, at);
    }
    static void Leaves(TreeBinaryTree* node, std::vector<TreeBinaryTree*>& out)
    {
        if (node == nullptr)
            return;
        if (node->IsLeaf())
            out.push_back(node);
        Leaves(node->front.get(), out);
        Leaves(node->back.get(), out);
    }
    // Planes no box lies outside.
    static const Plane* Everything()
    {
        static const Plane planes[6] = {Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1),
                                        Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1),
                                        Plane(Vector3f(0, 0, 0), 1), Plane(Vector3f(0, 0, 0), 1)};
        return planes;
    }
    // Trees up to 1000 m, meshes nearer than meshDistance.
    static void Traverse(TreeRenderer& renderer, const Vector3f& camera, float meshDistance)
    {
        renderer.SetSquaredDistances(1000.0f * 1000.0f, meshDistance * meshDistance);
        dynamic_array<UInt32> billboards(kMemTempAlloc);
        renderer.TraverseSpatialTree(Everything(), camera, billboards);
    }
    static std::vector<UInt16> Indices(const Mesh& mesh)
    {
        return std::vector<UInt16>(mesh.GetIndexBuffer16(),
                                   mesh.GetIndexBuffer16() + mesh.GetTotalIndexCount());
    }
};

TEST_F(TreeBinaryTreeTests, LeavesSplitWhereTreesCanBeSeparatedAndTheSplitPlaneGoesBack)
{
    struct Case
    {
        size_t trees;  // at one spot
        size_t leaves; // after the build
    } cases[] = {{501, 1}, {20000, 1}};
    for (const Case& c : cases)
    {
        TreeDatabase& trees = Trees(AtOneSpot(c.trees));
        std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(
            trees, Vector3f(0, 0, 0), Vector3f(32, 3.2766f, 32), kMaxTreesPerLeaf);
        ASSERT_NE(nullptr, root);
        std::vector<TreeBinaryTree*> leaves;
        Leaves(root.get(), leaves);
        EXPECT_EQ(c.leaves, leaves.size());
        EXPECT_EQ(c.trees, leaves[0]->instances.size());
    }
    // Three trees in a row, one a leaf: the middle one lies on the first plane and goes back.
    TreeDatabase& row = Trees({Vector3f(0.25f, 0, 0.5f), Vector3f(0.5f, 0, 0.5f), Vector3f(0.75f, 0, 0.5f)});
    std::unique_ptr<TreeBinaryTree> root =
        TreeBinaryTreeBuilder::Build(row, Vector3f(0, 0, 0), Vector3f(32, 3.2766f, 32), 1);
    ASSERT_NE(nullptr, root->front);
    EXPECT_EQ(std::vector<UInt32>{2},
              std::vector<UInt32>(root->front->instances.begin(), root->front->instances.end()));
    EXPECT_EQ(Vector3f(1, 0, 0), root->splitPlane.normal);
    EXPECT_EQ(-16.0f, root->splitPlane.distance);
    std::vector<TreeBinaryTree*> leaves;
    Leaves(root.get(), leaves);
    EXPECT_EQ(3u, leaves.size());
    // The root's box holds every tree's box: x 7.5 to 24.5, y -0.25 to 1.75.
    EXPECT_EQ(Vector3f(16, 0.75f, 16), root->bounds.GetCenter());
    EXPECT_EQ(Vector3f(8.5f, 1, 0.5f), root->bounds.GetExtent());

    // No legacy tree: no tree at all.
    row.GetPrototypes()[0].treeType = TreeDatabase::kLODTree;
    EXPECT_EQ(nullptr, TreeBinaryTreeBuilder::Build(row, Vector3f(0, 0, 0), Vector3f(32, 3.2766f, 32), 500));
}

TEST_F(TreeBinaryTreeTests, InjectionFillsALeafUpToTwiceTheLimitThenRebuilds)
{
    TreeDatabase& trees = Trees(AtOneSpot(999));
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    TreeBinaryTree* root = renderer.GetSpatialTree();
    ASSERT_NE(nullptr, root);
    TreeInstance tree = trees.GetInstances()[0];
    trees.GetInstances().push_back(tree);
    renderer.InjectTree(tree);
    EXPECT_EQ(root, renderer.GetSpatialTree());
    EXPECT_EQ(1000u, root->instances.size());
    EXPECT_EQ(-1, root->lastSortDirection);
    // Full: the 1001st rebuilds the whole tree.
    trees.GetInstances().push_back(tree);
    EXPECT_FALSE(
        TreeBinaryTreeBuilder::AddLastTree(*root, Vector3f(0, 0, 0), Vector3f(32, 3.2766f, 32), 500));
    renderer.InjectTree(tree);
    ASSERT_NE(nullptr, renderer.GetSpatialTree());
    EXPECT_EQ(1001u, renderer.GetSpatialTree()->instances.size());
}

TEST_F(TreeBinaryTreeTests, TheQuadMatchesItsGoldenBytes)
{
    TreeDatabase& trees = Trees({Vector3f(0.5f, 0, 0.25f)});
    TreeInstance& tree = trees.GetInstances()[0];
    tree.widthScale = 2;
    tree.heightScale = 1.5f;
    tree.color = ColorRGBA32(255, 128, 0, 255);
    tree.lightmapColor = ColorRGBA32(255, 255, 255, 128);
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    Mesh& mesh = Produce<Mesh>();
    const UInt32 list[1] = {0};
    renderer.GenerateBillboardMesh(mesh, list, 1, true);
    ASSERT_EQ(4u, mesh.GetVertexCount());
    ASSERT_EQ(29u, mesh.GetAvailableChannels());
    // Position (16, 0, 8); colour (255, 128, 0, 128); texcoord0 (u, ±2); texcoord1 (±0.95, -0.375
    // or 2.625). The atlas is 128 wide for the one kind of ratio 0.475: u from 1/128 to
    // 1/128 + 121.6/122.6 - 2/128.
    std::string golden = "000080410000000000000041ff8000800000003c000000c0333373bf0000c0be"
                         "000080410000000000000041ff80008073e97b3f000000c03333733f0000c0be"
                         "000080410000000000000041ff8000800000003c00000040333373bf00002840"
                         "000080410000000000000041ff80008073e97b3f000000403333733f00002840";
    if (mesh.GetVertexColorsSwizzled())
        for (size_t v = 0; v < 4; ++v)
            golden.replace(v * 64 + 24, 8, "0080ff80");
    const unsigned char* bytes = mesh.GetVertexData().GetDataPtr();
    static const char* kHex = "0123456789abcdef";
    std::string actual;
    for (size_t i = 0; i < 128; ++i)
    {
        actual += kHex[bytes[i] >> 4];
        actual += kHex[bytes[i] & 15];
    }
    EXPECT_EQ(golden, actual);
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 2, 1, 3}), Indices(mesh));
    // Centre height: visible height − half the height, scaled.
    EXPECT_EQ(Vector3f(16, 1.125f, 8), mesh.GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(0.95f, 1.5f, 0.95f), mesh.GetBounds().GetExtent());
}

TEST_F(TreeBinaryTreeTests, FarLeavesKeepBatchMeshesWhoseIndicesFollowTheCameraCell)
{
    // Slot order x 0.8, 0.2, 0.5, all at z 0.5.
    TreeDatabase& trees = Trees({Vector3f(0.8f, 0, 0.5f), Vector3f(0.2f, 0, 0.5f), Vector3f(0.5f, 0, 0.5f)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    TreeBinaryTree& leaf = *renderer.GetSpatialTree();
    struct Case
    {
        Vector3f camera;           // world position
        float meshDistance;        // mesh trees nearer than this
        int cell;                  // the leaf's camera cell, -1 when not drawn as a batch
        std::vector<UInt16> first; // the first triangle pair's indices
        bool sameMesh;             // the mesh of the step before is kept
    } cases[] = {
        // From +x the trees of smallest x come first; from -x the largest.
        {Vector3f(100, 0, 16), 5, 5, {4, 5, 6, 6, 5, 7}, false},
        {Vector3f(200, 0, 16), 5, 5, {4, 5, 6, 6, 5, 7}, true},
        {Vector3f(-100, 0, 16), 5, 3, {0, 1, 2, 2, 1, 3}, true},
        // Back in mesh range: the batch mesh goes at the end of the traversal.
        {Vector3f(-100, 0, 16), 200, -1, {}, false},
        // Out again: a new one.
        {Vector3f(-100, 0, 16), 5, 3, {0, 1, 2, 2, 1, 3}, false},
    };
    int previous = 0;
    for (const Case& c : cases)
    {
        Traverse(renderer, c.camera, c.meshDistance);
        if (c.cell < 0)
        {
            EXPECT_EQ(0, leaf.batchState);
            EXPECT_TRUE(leaf.batchMeshes.empty());
            EXPECT_EQ(3u, renderer.GetVisibleMeshTrees().size());
            EXPECT_EQ(nullptr, Object::IDToPointer(previous));
            previous = 0;
            continue;
        }
        ASSERT_EQ(1u, leaf.batchMeshes.size());
        EXPECT_EQ(1, leaf.batchState);
        EXPECT_EQ(c.cell, leaf.lastSortDirection);
        EXPECT_EQ(c.sameMesh, leaf.batchMeshes[0]->GetInstanceID() == previous);
        const std::vector<UInt16> indices = Indices(*leaf.batchMeshes[0]);
        ASSERT_EQ(18u, indices.size());
        EXPECT_EQ(c.first, std::vector<UInt16>(indices.begin(), indices.begin() + 6));
        previous = leaf.batchMeshes[0]->GetInstanceID();
        EXPECT_EQ(1u, renderer.GetRenderedBatches().size());
    }
}

TEST_F(TreeBinaryTreeTests, ABatchIsOrderedByKeyWithTiesInSlotOrderAndBoundsAllItsTrees)
{
    // One leaf of 500: a tight cluster with many equal keys (crowded buckets), a spread of
    // distinct ones, and one far outlier that squeezes the rest together.
    std::vector<Vector3f> positions;
    unsigned seed = 5;
    for (size_t i = 0; i < 500; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        const float r = (float)((seed >> 16) & 1023) / 1023.0f;
        if (i % 3 == 0)
            positions.push_back(Vector3f(0.5f, 0, 0.5f + 0.0001f * (float)(i % 4)));
        else if (i == 250)
            positions.push_back(Vector3f(0.95f, 0, 0.9f));
        else
            positions.push_back(Vector3f(0.4f + 0.2f * r, 0, 0.45f + 0.1f * (1.0f - r)));
    }
    TreeDatabase& trees = Trees(positions);
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    ASSERT_TRUE(renderer.GetSpatialTree()->IsLeaf());
    // From -x, -z (cell 6) the key is -x - z of the stored positions, smallest first.
    Traverse(renderer, Vector3f(-100, 0, -100), 5);
    const TreeBinaryTree& leaf = *renderer.GetSpatialTree();
    ASSERT_EQ(6, leaf.lastSortDirection);
    ASSERT_EQ(1u, leaf.batchMeshes.size());
    std::vector<UInt16> slots(500);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = (UInt16)i;
    std::stable_sort(
        slots.begin(), slots.end(),
        [&positions](UInt16 a, UInt16 b)
        { return Dot(positions[a], Vector3f(-1, 0, -1)) < Dot(positions[b], Vector3f(-1, 0, -1)); });
    std::vector<UInt16> expected;
    for (UInt16 k : slots)
        for (int v : {0, 1, 2, 2, 1, 3})
            expected.push_back((UInt16)(k * 4 + v));
    EXPECT_EQ(expected, Indices(*leaf.batchMeshes[0]));

    // Per tree (unit scales) x and z ± 0.475 and y from -0.25 to 1.75 about its world position.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const Vector3f& p : positions)
        for (int a = 0; a < 2; ++a)
        {
            lo[a] = std::min(lo[a], 32.0f * (a == 0 ? p.x : p.z) - 0.475f);
            hi[a] = std::max(hi[a], 32.0f * (a == 0 ? p.x : p.z) + 0.475f);
        }
    const AABB& bounds = leaf.batchMeshes[0]->GetBounds();
    EXPECT_NEAR(lo[0], bounds.CalculateMin().x, 1e-4f);
    EXPECT_NEAR(hi[0], bounds.CalculateMax().x, 1e-4f);
    EXPECT_NEAR(-0.25f, bounds.CalculateMin().y, 1e-4f);
    EXPECT_NEAR(1.75f, bounds.CalculateMax().y, 1e-4f);
    EXPECT_NEAR(lo[1], bounds.CalculateMin().z, 1e-4f);
    EXPECT_NEAR(hi[1], bounds.CalculateMax().z, 1e-4f);
}

TEST_F(TreeBinaryTreeTests, ALeafBeyondSixteenThousandBillboardsTakesSeveralMeshes)
{
    TreeDatabase& trees = Trees(AtOneSpot(20000));
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    Traverse(renderer, Vector3f(100, 0, 16), 5);
    const TreeBinaryTree& leaf = *renderer.GetSpatialTree();
    ASSERT_EQ(2u, leaf.batchMeshes.size());
    EXPECT_EQ(16384u * 4, leaf.batchMeshes[0]->GetVertexCount());
    EXPECT_EQ((20000u - 16384u) * 4, leaf.batchMeshes[1]->GetVertexCount());
    const std::vector<UInt16> last = Indices(*leaf.batchMeshes[0]);
    ASSERT_EQ(16384u * 6, last.size());
    EXPECT_EQ(65535, *std::max_element(last.begin(), last.end()));
}

TEST_F(TreeBinaryTreeTests, NearTreesSplitIntoMeshTreesAndSingleBillboardsSortedFarToNear)
{
    TreeDatabase& trees = Trees(
        {Vector3f(0.5f, 0, 0.5f), Vector3f(0.9f, 0, 0.5f), Vector3f(0.1f, 0, 0.5f), Vector3f(0.6f, 0, 0.5f)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    // Camera at x 16: distances 0, 12.8, 12.8 and 3.2; meshes within 5, trees within 13.
    renderer.SetSquaredDistances(13.0f * 13.0f, 5.0f * 5.0f);
    dynamic_array<UInt32> billboards(kMemTempAlloc);
    trees.GetInstances()[2].position.x = 0.05f; // 14.4 away: beyond the trees
    renderer.TraverseSpatialTree(Everything(), Vector3f(16, 0, 16), billboards);
    EXPECT_EQ((std::vector<UInt32>{0, 3}), std::vector<UInt32>(renderer.GetVisibleMeshTrees().begin(),
                                                               renderer.GetVisibleMeshTrees().end()));
    EXPECT_EQ(std::vector<UInt32>{1}, std::vector<UInt32>(billboards.begin(), billboards.end()));
    EXPECT_FLOAT_EQ(14.4f * 14.4f, renderer.GetTemporaryDistances()[2]);

    dynamic_array<UInt32> list(kMemTempAlloc);
    for (UInt32 i : {3u, 1u, 0u, 2u})
        list.push_back(i);
    renderer.SortBillboards(list);
    EXPECT_EQ((std::vector<UInt32>{2, 1, 3, 0}), std::vector<UInt32>(list.begin(), list.end()));
}
} // namespace
