/*
 * Checks the vertex cache orderers on plain index lists, then the mesh passes built on them. The
 * first tests compare optimised and worst-case orders with hand-worked lists, with cache miss
 * counts and with a slow reference scan. The later ones run the passes on a Mesh and follow each
 * vertex through the renumbering by values stored in its position, bone index or blend shape
 * delta.
 */
#include "Runtime/Graphics/Mesh/MeshOptimizer.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
typedef std::vector<unsigned> Indices;

Indices Optimized(const Indices& source, unsigned vertexCount)
{
    // The result goes into a separate array of the same size, as the orderer picks triangles from
    // the source in any order while it writes.
    Indices dest(source.size(), 0);
    VertexCacheOptimizer<unsigned int, 16> optimizer;
    optimizer.OptimizeTriangles(dest.data(), vertexCount, source.data(), (unsigned)(source.size() / 3));
    return dest;
}

Indices DeOptimized(const Indices& source, unsigned vertexCount)
{
    Indices dest(source.size(), 0);
    VertexCacheDeOptimizer<unsigned int, 16> deoptimizer;
    deoptimizer.DeOptimizeTriangles(dest.data(), vertexCount, source.data(), (unsigned)(source.size() / 3));
    return dest;
}

// Scores an order by replaying it through the cache model, so lower is better.
unsigned CacheMisses(const Indices& list, unsigned vertexCount)
{
    // The model keeps its cached marks in this array, one per vertex. It belongs to the caller and
    // must outlive the model.
    std::vector<UInt8> flags(vertexCount, 0);
    VertexCacheModel<unsigned int, 16> cache(flags.data());
    for (unsigned v : list)
        cache.Touch(v);
    return cache.GetCacheMisses();
}

TEST(VertexCacheModelTest, FirstInFirstOutOfSixteen)
{
    // Twenty marks cover the highest vertex touched, 16.
    std::vector<UInt8> flags(20, 0);
    VertexCacheModel<unsigned int, 16> cache(flags.data());
    for (unsigned v = 0; v < 16; ++v)
        cache.Touch(v);
    cache.Touch(0); // still cached: touching does not refresh it
    EXPECT_EQ(16u, cache.GetCacheMisses());
    EXPECT_EQ(1u, cache.GetCacheHits());
    cache.Touch(16); // pushes out 0, the oldest
    EXPECT_FALSE(cache.InCache(0));
    EXPECT_TRUE(cache.InCache(1));
    EXPECT_TRUE(cache.InCache(16));
    // Vertex 0 was pushed out, so this is a miss and pushes out 1, now the oldest. Misses are 16
    // for the first round, one for vertex 16 and one here.
    cache.Touch(0);
    EXPECT_FALSE(cache.InCache(1));
    EXPECT_EQ(18u, cache.GetCacheMisses());
    EXPECT_EQ(1u, cache.GetCacheHits());
}

TEST(VertexCacheOrderTest, GreedyChoicesAndTies)
{
    struct Case
    {
        Indices source;    // triangle list
        Indices optimized; // OptimizeTriangles' output
        Indices worst;     // DeOptimizeTriangles' output
    };
    // A triangle scores 1 plus the number of its vertices in the cache, from 1 to 4. The optimiser
    // wants the highest score and the other order the lowest, and an empty cache makes both begin
    // with the first triangle.
    const Case cases[] = {
        {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
        // The third shares two cached vertices after the first; the second shares none.
        {{0, 1, 2, 3, 4, 5, 0, 1, 6}, {0, 1, 2, 0, 1, 6, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 0, 1, 6}},
        // After (0,1,2) the scores are 2, 2, 3: the best is taken, then the earliest of the two;
        // the worst order takes the latest of the two lowest, as none is uncached.
        {{0, 1, 2, 0, 3, 4, 1, 5, 6, 0, 1, 7},
         {0, 1, 2, 0, 1, 7, 0, 3, 4, 1, 5, 6},
         {0, 1, 2, 1, 5, 6, 0, 3, 4, 0, 1, 7}},
        // Winding is kept: each triangle's indices stay in their order.
        {{2, 1, 0, 7, 1, 2}, {2, 1, 0, 7, 1, 2}, {2, 1, 0, 7, 1, 2}},
    };
    for (const Case& c : cases)
    {
        // Index 7 is the highest in the table, so a vertex count of 8 covers each case.
        EXPECT_EQ(c.optimized, Optimized(c.source, 8));
        EXPECT_EQ(c.worst, DeOptimized(c.source, 8));
    }
}

// A shuffled grid: both orders emit each triangle once, as given, and land on either side of the
// shuffled order's misses.
TEST(VertexCacheOrderTest, ShuffledGridIsAPermutationOnEitherSideOfTheInput)
{
    // 24 by 24 cells with two triangles each give 1152 triangles on 625 vertices, far more than
    // the cache of 16 can hold.
    const unsigned side = 24, vertexCount = (side + 1) * (side + 1);
    std::vector<Indices> triangles;
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x)
        {
            // The cell's lower corner. For v = 0 the two triangles are (0,25,1) and (1,25,26),
            // which share the edge from 1 to 25.
            const unsigned v = y * (side + 1) + x;
            triangles.push_back({v, v + side + 1, v + 1});
            triangles.push_back({v + 1, v + side + 1, v + side + 2});
        }
    // The seed is fixed, but std::shuffle may use the numbers differently in each standard
    // library. The miss counts are therefore compared with each other and not with constants.
    std::mt19937 random(7);
    std::shuffle(triangles.begin(), triangles.end(), random);
    Indices source;
    for (const Indices& t : triangles)
        source.insert(source.end(), t.begin(), t.end());

    const Indices best = Optimized(source, vertexCount), worst = DeOptimized(source, vertexCount);
    for (const Indices* order : {&best, &worst})
    {
        std::vector<Indices> emitted;
        for (size_t i = 0; i < order->size(); i += 3)
            emitted.push_back({(*order)[i], (*order)[i + 1], (*order)[i + 2]});
        std::vector<Indices> expected = triangles;
        // Whole triangles are sorted, never the indices inside one, so a changed winding would
        // fail as surely as a lost or doubled triangle.
        std::sort(emitted.begin(), emitted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, emitted);
    }
    const unsigned shuffledMisses = CacheMisses(source, vertexCount);
    // The optimised order has to do better than half the misses, not merely win.
    EXPECT_LT(CacheMisses(best, vertexCount) * 2, shuffledMisses);
    EXPECT_GT(CacheMisses(worst, vertexCount), shuffledMisses);
}

// The greedy choice as a full scan of the untaken triangles per step, against which the orderers'
// incremental scores are checked.
Indices ScannedOrder(const Indices& source, unsigned vertexCount, bool optimize)
{
    const size_t count = source.size() / 3;
    std::vector<UInt8> flags(vertexCount, 0), taken(count, 0);
    VertexCacheModel<unsigned int, 16> cache(flags.data());
    Indices dest;
    for (size_t emitted = 0; emitted < count; ++emitted)
    {
        size_t pick = 0;
        // Both starting values lie outside the scores 1 to 4, so the first untaken triangle is
        // always accepted and pick is never left at a taken one.
        int best = optimize ? 0 : 5;
        for (size_t t = 0; t < count; ++t)
        {
            if (taken[t])
                continue;
            // Reads the marks that the cache below updates. A repeated vertex counts each time:
            // (3,3,5) with only 3 cached scores 3.
            const int score = 1 + flags[source[t * 3]] + flags[source[t * 3 + 1]] + flags[source[t * 3 + 2]];
            // No later triangle can beat a 4 when optimising or a 1 when not, so the scan stops
            // and the earliest such triangle wins.
            if (optimize ? score == 4 : score == 1)
            {
                pick = t;
                break;
            }
            // Ties go different ways: > keeps the earliest of equal scores and <= moves on to the
            // latest. Changing either comparison changes the expected orders.
            if (optimize ? score > best : score <= best)
            {
                best = score;
                pick = t;
            }
        }
        taken[pick] = 1;
        for (int k = 0; k < 3; ++k)
        {
            dest.push_back(source[pick * 3 + k]);
            // Touching comes after the choice, so a triangle is scored against the cache as its
            // predecessors left it.
            cache.Touch(source[pick * 3 + k]);
        }
    }
    return dest;
}

TEST(VertexCacheOrderTest, ChoicesAreThoseOfAFullScan)
{
    // One generator runs through all the cases, so adding or moving a case changes the triangles
    // of those after it.
    std::mt19937 random(11);
    struct Case
    {
        unsigned triangles; // random triangles
        unsigned vertices;  // drawn from this many vertices (few: repeats and degenerate triangles)
    };
    // With 6 vertices everything soon fits in the cache and ties decide nearly every step; with
    // 900 most triangles are uncached.
    const Case cases[] = {{1, 3}, {50, 6}, {300, 40}, {700, 200}, {5000, 900}};
    for (const Case& c : cases)
    {
        Indices source;
        for (unsigned i = 0; i < c.triangles * 3; ++i)
            source.push_back((unsigned)(random() % c.vertices));
        // The lists must match exactly and not just in misses, so tie-breaking is part of what the
        // orderers promise.
        EXPECT_EQ(ScannedOrder(source, c.vertices, true), Optimized(source, c.vertices)) << c.triangles;
        EXPECT_EQ(ScannedOrder(source, c.vertices, false), DeOptimized(source, c.vertices)) << c.triangles;
    }
}

TEST(VertexCacheOrderTest, IndexPastTheVerticesKeepsTheOrder)
{
    ScopedErrorRecorder recorder;
    // Index 9 is past the six vertices, while 5 is still the last valid one. Ordered normally,
    // (0,1,5) would move ahead of (3,4,9), so an unchanged list shows that the optimiser gave up
    // on the whole list.
    const Indices source = {0, 1, 2, 3, 4, 9, 0, 1, 5};
    EXPECT_EQ(source, Optimized(source, 6));
    EXPECT_EQ(source, DeOptimized(source, 6));
}

// Encodes each vertex's old number in its data, so a test can tell after a reorder where every
// vertex came from.
class MeshOptimizerTest : public ErrorRecordingTest
{
  protected:
    // Vertex i sits at (i, 10 + i, 0) and follows bone i.
    void MakeVertices(unsigned count, bool weights)
    {
        std::vector<Vector3f> positions(count);
        for (unsigned i = 0; i < count; ++i)
            positions[i] = Vector3f((float)i, 10.0f + (float)i, 0.0f);
        m_Mesh->SetVertices(positions.data(), count);
        if (!weights)
            return;
        std::vector<BoneInfluence> influences(count);
        for (unsigned i = 0; i < count; ++i)
            influences[i] = BoneInfluence{{1, 0, 0, 0}, {(SInt32)i, 0, 0, 0}};
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(m_Mesh->SetBoneWeights(influences.data(), count));
    }
    // The old vertex each new vertex came from, read back from the positions.
    std::vector<int> Origins() const
    {
        std::vector<Vector3f> positions(m_Mesh->GetVertexCount());
        m_Mesh->ExtractVertexArray(positions.data());
        std::vector<int> origins;
        for (const Vector3f& p : positions)
        {
            // x and y were written together and must still belong together, which catches a vertex
            // that was only partly moved.
            EXPECT_EQ(p.x + 10.0f, p.y);
            origins.push_back((int)p.x);
        }
        return origins;
    }
    std::vector<UInt32> Triangles(unsigned submesh) const
    {
        std::vector<UInt32> list;
        m_Mesh->GetTriangles(list, submesh);
        return list;
    }

    TestMeshPtr m_Mesh = NewTestMesh();
};

TEST_F(MeshOptimizerTest, IndexBuffersAreReorderedPerSubmesh)
{
    MakeVertices(8, false);
    m_Mesh->SetSubMeshCount(3);
    // Submesh 0 is the second case of the table above, so its results are already known.
    const UInt32 list[9] = {0, 1, 2, 3, 4, 5, 0, 1, 6};
    const UInt32 strip[4] = {4, 5, 6, 7};
    const UInt32 lines[4] = {7, 6, 5, 4};
    ASSERT_TRUE(m_Mesh->SetIndices(list, 9, 0, kPrimitiveTriangles));
    ASSERT_TRUE(m_Mesh->SetIndices(strip, 4, 1, kPrimitiveTriangleStrip));
    ASSERT_TRUE(m_Mesh->SetIndices(lines, 4, 2, kPrimitiveLines));

    OptimizeIndexBuffers(*m_Mesh);
    EXPECT_EQ((std::vector<UInt32>{0, 1, 2, 0, 1, 6, 3, 4, 5}), Triangles(0));
    // The strip is turned into a list, as single triangles cannot be reordered inside a strip: 4,
    // 5, 6, 7 gives (4,5,6) and the swapped (6,5,7).
    EXPECT_EQ(kPrimitiveTriangles, m_Mesh->GetSubMesh(1).topology);
    EXPECT_EQ((std::vector<UInt32>{4, 5, 6, 6, 5, 7}), Triangles(1));
    std::vector<UInt32> kept;
    m_Mesh->GetIndices(kept, 2);
    EXPECT_EQ(kPrimitiveLines, m_Mesh->GetSubMesh(2).topology);
    EXPECT_EQ((std::vector<UInt32>{7, 6, 5, 4}), kept);

    // Works on the output of the first pass. After (0,1,2) the uncached (3,4,5) scores lowest, so
    // it goes ahead of (0,1,6).
    DeOptimizeIndexBuffers(*m_Mesh);
    EXPECT_EQ((std::vector<UInt32>{0, 1, 2, 3, 4, 5, 0, 1, 6}), Triangles(0));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MeshOptimizerTest, VerticesAreRenumberedByFirstUseAndUnusedOnesDropped)
{
    MakeVertices(10, true);
    const UInt32 only[3] = {5, 3, 9};
    ASSERT_TRUE(m_Mesh->SetIndices(only, 3, 0, kPrimitiveTriangles));

    OptimizeReorderVertexBuffer(*m_Mesh);
    // Numbers are handed out in the order the indices are read: 5 becomes 0, 3 becomes 1 and 9
    // becomes 2. The other seven vertices are gone.
    EXPECT_EQ((std::vector<int>{5, 3, 9}), Origins());
    EXPECT_EQ((std::vector<UInt32>{0, 1, 2}), Triangles(0));
    const dynamic_array<BoneInfluence>& weights = m_Mesh->GetSharedMeshData().m_Skin.m_Skin;
    ASSERT_EQ(3u, weights.size());
    // Vertex i followed bone i, so the bone indices show that the weights moved with their
    // vertices. The bone numbers themselves are not renumbered.
    EXPECT_EQ(5, weights[0].boneIndex[0]);
    EXPECT_EQ(3, weights[1].boneIndex[0]);
    EXPECT_EQ(9, weights[2].boneIndex[0]);
    // The submesh's bounds are those of its renumbered vertices.
    EXPECT_EQ(Vector3f(6, 16, 0), m_Mesh->GetSubMesh(0).localAABB.GetCenter());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MeshOptimizerTest, FirstSubmeshToUseAVertexNumbersIt)
{
    MakeVertices(8, false);
    m_Mesh->SetSubMeshCount(3);
    const UInt32 first[3] = {6, 2, 4};
    const UInt32 second[6] = {4, 7, 6, 7, 1, 6};
    const UInt32 points[2] = {1, 0};
    ASSERT_TRUE(m_Mesh->SetIndices(first, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(m_Mesh->SetIndices(second, 6, 1, kPrimitiveTriangles));
    ASSERT_TRUE(m_Mesh->SetIndices(points, 2, 2, kPrimitivePoints));

    OptimizeReorderVertexBuffer(*m_Mesh);
    // The first submesh numbers 6, 2 and 4 as 0 to 2. The second meets 4 and 6 again and adds only
    // 7 and 1, and the points add 0. Old vertices 3 and 5 are used nowhere and disappear.
    EXPECT_EQ((std::vector<int>{6, 2, 4, 7, 1, 0}), Origins());
    EXPECT_EQ((std::vector<UInt32>{0, 1, 2}), Triangles(0));
    // 4, 7, 6, 7, 1, 6 read through that numbering: the vertices shared with submesh 0 keep the
    // numbers 2 and 0.
    EXPECT_EQ((std::vector<UInt32>{2, 3, 0, 3, 4, 0}), Triangles(1));
    std::vector<UInt32> kept;
    m_Mesh->GetIndices(kept, 2);
    EXPECT_EQ(kPrimitivePoints, m_Mesh->GetSubMesh(2).topology);
    // Points take part in the numbering as well, and their topology is left as it was.
    EXPECT_EQ((std::vector<UInt32>{4, 5}), kept);
    // A mesh without weights must not gain any from the reorder.
    EXPECT_TRUE(m_Mesh->GetSharedMeshData().m_Skin.m_Skin.empty());
}

TEST_F(MeshOptimizerTest, BlendShapeVerticesFollowAndDroppedOnesLeave)
{
    MakeVertices(10, false);
    const UInt32 only[3] = {5, 3, 9};
    ASSERT_TRUE(m_Mesh->SetIndices(only, 3, 0, kPrimitiveTriangles));
    BlendShapeData data;
    // Shape 0: vertices 9, 0 (unused), 5; shape 1: only unused ones; shape 2: vertex 3.
    for (UInt32 index : {9u, 0u, 5u, 1u, 2u, 3u})
        data.vertices.push_back({Vector3f((float)index, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), index});
    // Pairs of first vertex and count into the one list that the shapes share.
    const UInt32 ranges[3][2] = {{0, 3}, {3, 2}, {5, 1}};
    for (const auto& range : ranges)
    {
        BlendShape shape;
        shape.firstVertex = range[0];
        shape.vertexCount = range[1];
        data.shapes.push_back(shape);
        data.fullWeights.push_back(100.0f);
    }
    m_Mesh->SwapBlendShapeData(data);

    OptimizeReorderVertexBuffer(*m_Mesh);
    const BlendShapeData& shapes = m_Mesh->GetBlendShapeData();
    ASSERT_EQ(3u, shapes.vertices.size());
    struct Expected
    {
        UInt32 index; // new vertex number
        float delta;  // the delta's x: the old vertex number
    };
    // The new numbers are 0 for old vertex 5, 1 for 3 and 2 for 9. Within shape 0 the entries end
    // up sorted by new number, so 5 comes before 9 although it was added later.
    const Expected expected[3] = {{0, 5}, {2, 9}, {1, 3}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i].index, shapes.vertices[i].index);
        EXPECT_EQ(expected[i].delta, shapes.vertices[i].vertex.x);
    }
    // Shape 0 loses one entry, and shape 1 stays in the list with a count of 0, so shape 2 keeps
    // its position. Its first vertex moves from 5 to 2.
    const UInt32 after[3][2] = {{0, 2}, {2, 0}, {2, 1}};
    for (size_t s = 0; s < 3; ++s)
    {
        EXPECT_EQ(after[s][0], shapes.shapes[s].firstVertex) << s;
        EXPECT_EQ(after[s][1], shapes.shapes[s].vertexCount) << s;
    }
}
} // namespace
