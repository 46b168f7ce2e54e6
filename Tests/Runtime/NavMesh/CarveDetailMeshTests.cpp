#include "Runtime/NavMesh/NavMeshTileCarving.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One polygon of n triangles in a strip: triangle t spans x = t ... t + 1 at height 0.
struct StripMesh
{
    explicit StripMesh(int n)
    {
        for (int i = 0; i <= n; ++i)
        {
            mesh.vertices.push_back(Vector3f((float)i, 0, 0));
            mesh.vertices.push_back(Vector3f((float)i, 0, 1));
        }
        for (int t = 0; t < n; ++t)
        {
            const uint16_t a = (uint16_t)(2 * t), b = (uint16_t)(2 * t + 1), c = (uint16_t)(2 * t + 2);
            const uint16_t tri[4] = {a, b, c, 0};
            mesh.triangles.insert(mesh.triangles.end(), tri, tri + 4);
        }
        DetailMeshPoly p = {0, (int)mesh.vertices.size(), 0, n, 0, 0};
        if (n > 6)
        {
            dynamic_array<DetailMeshBVNode> items;
            for (int t = 0; t < n; ++t)
            {
                DetailMeshBVNode it = {{(float)t, 0, 0}, {(float)t + 1, 0, 1}, t};
                items.push_back(it);
            }
            Subdivide(items, mesh.nodes, 0, n);
            p.nodeCount = (int)mesh.nodes.size();
        }
        mesh.polys.push_back(p);
    }
    DetailMesh mesh;
};

struct Recorder : QueryDetailBVTreeCallback
{
    void process(const DetailMesh&, const DetailMeshPoly&, const int* triangles, int count) override
    {
        calls.push_back(count);
        seen.insert(seen.end(), triangles, triangles + count);
    }
    std::vector<int> calls;
    std::vector<int> seen;
};

Recorder Query(const StripMesh& s, Vector3f bmin, Vector3f bmax)
{
    Recorder r;
    QueryDetailBVTree(s.mesh, s.mesh.polys[0], bmin, bmax, &r);
    return r;
}
} // namespace

TEST(CarveDetailMeshTests, TreesAreBuiltDepthFirstWithSubtreeSkips)
{
    const StripMesh seven(7);
    ASSERT_EQ(13u, seven.mesh.nodes.size());
    EXPECT_EQ(-12, seven.mesh.nodes[0].i);
    // Every inner node's skip lands on the last node of its subtree, a leaf.
    for (size_t d = 0; d < seven.mesh.nodes.size(); ++d)
    {
        if (seven.mesh.nodes[d].i < 0)
        {
            EXPECT_GE(seven.mesh.nodes[d - seven.mesh.nodes[d].i].i, 0) << d;
        }
    }
    int leaves = 0;
    for (const DetailMeshBVNode& n : seven.mesh.nodes)
        leaves += n.i >= 0;
    EXPECT_EQ(7, leaves);
}

TEST(CarveDetailMeshTests, QueriesReportOverlapsInXAndZInBatches)
{
    struct Case
    {
        int triangles; // strip length
        Vector3f bmin, bmax; // query box
        std::vector<int> calls; // batch sizes expected
    } cases[] = {
        {6, {50, 0, 50}, {60, 0, 60}, {6}}, // no tree: the box is not looked at
        {7, {20, 0, 0}, {30, 0, 1}, {}}, // away in x
        {7, {0, 0, 5}, {7, 0, 6}, {}}, // away in z
        {7, {3.5f, 0, 0.5f}, {3.6f, 0, 0.6f}, {1}},
        {7, {7, 0, 0}, {8, 0, 1}, {1}}, // touching the last triangle's edge counts
        {7, {0, 100, 0}, {7, 101, 1}, {7}}, // heights ignored
        {40, {0, 0, 0}, {40, 0, 1}, {32, 8}},
    };
    for (const Case& c : cases)
    {
        const StripMesh s(c.triangles);
        const Recorder r = Query(s, c.bmin, c.bmax);
        EXPECT_EQ(c.calls, r.calls) << c.triangles << " " << c.bmin.x;
    }
    const Recorder r = Query(StripMesh(7), Vector3f(3.5f, 0, 0), Vector3f(3.6f, 0, 1));
    ASSERT_EQ(1u, r.seen.size());
    EXPECT_EQ(3, r.seen[0]);
}
