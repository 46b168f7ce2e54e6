/*
 * Drives a path queue that holds one request at a time through its whole cycle: request, update
 * with an iteration budget, status check and collection. A request hands back a handle; collecting
 * the result, or leaving it uncollected for too many updates, ends that handle and frees the queue
 * for the next request. The fixture supplies a mesh and filter and turns points into polygon
 * references, while the long-path test builds its own winding mesh to push the result past the
 * initial buffer.
 */
#include "External/Recast/DetourCrowd/Source/DetourPathQueue.h"
#include "Tests/External/Recast/DetourCrowd/Source/CrowdFixtures.h"

#include <gtest/gtest.h>

using navtest::QueryMesh;

namespace
{
struct QueueMesh : QueryMesh
{
    QueueMesh() : QueryMesh(2, 1) { EXPECT_TRUE(queue.init(32, 1024, mesh.get())); }

    // Looks up both polygons from the same x and z as the end points, so references and positions
    // agree. A result of 0 means the queue refused the request.
    unsigned int Request(float x0, float z0, float x1, float z1, bool record = false)
    {
        const float s[3] = {x0, 0, z0}, e[3] = {x1, 0, z1};
        return queue.request(mesh.PolyAt(x0, z0), mesh.PolyAt(x1, z1), s, e, &filter, record);
    }

    // The base is constructed before queue and destroyed after it, so the mesh pointer passed to
    // init outlives the queue that was given it.
    dtPathQueue queue;
};

TEST(PathQueueTests, OneRequestAtATimeWithHandlesFromOne)
{
    QueueMesh m;
    dtPolyRef path[64];
    int n = 0;
    for (unsigned int expected = 1; expected <= 3; ++expected)
    {
        const unsigned int h = m.Request(0.5f, 0.5f, 3.5f, 0.5f);
        EXPECT_EQ(expected, h);
        // A refused request uses up no handle number, since the next round still gets exactly the
        // following one.
        EXPECT_EQ(0u, m.Request(0.5f, 0.5f, 2.5f, 0.5f)); // the slot is busy
        EXPECT_EQ(0u, m.queue.getRequestStatus(h));
        EXPECT_EQ(DT_FAILURE, m.queue.getRequestStatus(h + 1));
        EXPECT_EQ(DT_FAILURE, m.queue.getPathResult(h + 1, path, &n, nullptr, nullptr, nullptr, 64));
        m.queue.update(100, nullptr);
        EXPECT_EQ(DT_SUCCESS, m.queue.getRequestStatus(h));
        // From x = 0.5 to 3.5 the path crosses the unit-wide quads 0, 1, 2 and 3, hence four
        // polygons.
        EXPECT_EQ(4, m.queue.getRequestPathSize(h));
        float end[3];
        unsigned int stamp = 0;
        // The next round can only get a handle because this collection empties the slot.
        EXPECT_EQ(DT_SUCCESS, m.queue.getPathResult(h, path, &n, end, &stamp, nullptr, 64));
        EXPECT_EQ(4, n);
        EXPECT_EQ(m.mesh.PolyAt(3.5f, 0.5f), path[3]);
        EXPECT_EQ(3.5f, end[0]);
        EXPECT_EQ((unsigned int)m.mesh->getOffMeshConnectionChangeCount(), stamp);
        EXPECT_EQ(DT_FAILURE, m.queue.getRequestStatus(h)); // collected
    }
}

TEST(PathQueueTests, BudgetKeepAliveAndStaleness)
{
    QueueMesh m;
    // No budget: the search is initialised and not advanced.
    const unsigned int h = m.Request(0.5f, 0.5f, 7.5f, 3.5f);
    int done = -1;
    m.queue.update(0, &done);
    EXPECT_EQ(0, done);
    EXPECT_TRUE(dtStatusInProgress(m.queue.getRequestStatus(h)));
    m.queue.update(2, &done);
    EXPECT_EQ(2, done);
    // Two iterations cannot finish this path, so the mark lands in mid-search. It does not stop
    // the search, which still ends in DT_SUCCESS.
    m.queue.setStaleInProgress(h);
    m.queue.update(10000, &done);
    EXPECT_EQ(DT_SUCCESS, m.queue.getRequestStatus(h));
    unsigned int stamp = 1;
    // Uncollected: kept for two more updates, gone at the third.
    m.queue.update(10, &done);
    // The count is per call, not a running total: it is back to 0 once there is no search to
    // advance.
    EXPECT_EQ(0, done);
    m.queue.update(10, nullptr);
    EXPECT_EQ(DT_SUCCESS, m.queue.getRequestStatus(h));
    m.queue.update(10, nullptr);
    EXPECT_EQ(DT_FAILURE, m.queue.getRequestStatus(h));
    EXPECT_NE(0u, m.Request(0.5f, 0.5f, 1.5f, 0.5f));
    (void)stamp;

    // Marked stale while searching, then collected: stamp 0. A finished one keeps its stamp.
    QueueMesh s;
    const unsigned int a = s.Request(0.5f, 0.5f, 7.5f, 3.5f);
    s.queue.update(1, nullptr);
    s.queue.setStaleInProgress(a);
    s.queue.update(10000, nullptr);
    // The search is finished by now, and this second call leaves the earlier mark in effect.
    s.queue.setStaleInProgress(a);
    dtPolyRef path[64];
    int n = 0;
    // Preset to a nonzero value so that the 0 checked below must have been written by
    // getPathResult.
    stamp = 1;
    s.queue.getPathResult(a, path, &n, nullptr, &stamp, nullptr, 64);
    EXPECT_EQ(0u, stamp);
    const unsigned int b = s.Request(0.5f, 0.5f, 1.5f, 0.5f);
    s.queue.update(100, nullptr);
    s.queue.setStaleInProgress(b);
    s.queue.getPathResult(b, path, &n, nullptr, &stamp, nullptr, 64);
    // The previous collection left 0 here, so a nonzero value shows that b's own stamp was written
    // and that marking after the finish did not clear it.
    EXPECT_NE(0u, stamp);
}

TEST(PathQueueTests, LongResultGrowsTheBufferByBlocks)
{
    // A serpentine through 2 x 2 tiles: walls leave one way of more than 32 polygons.
    QueryMesh m(1, 1, {});
    navtest::TestMesh snake(8);
    navtest::QuadTile t;
    // Blocked quads are given as row * 8 + x. Rows 1 and 5 leave only x = 7 open (15 and 47) and
    // row 3 only x = 0 (24), which forces a full sweep of the free rows between them.
    t.quadsPerSide = 8;
    // Rows 1, 3, 5 blocked except one end, alternating: 8 + 1 + 8 + 1 + 8 + 1 + 8 = 35 polygons.
    for (int row : {1, 3, 5})
        for (int x = 0; x < 8; ++x)
            if ((row == 3) ? x != 0 : x != 7)
                t.blocked.push_back(row * 8 + x);
    ASSERT_EQ(DT_SUCCESS, snake.Add(t));
    dtPathQueue queue;
    ASSERT_TRUE(queue.init(32, 1024, snake.get()));
    ASSERT_EQ(32, queue.getPathCapacity());
    const float s[3] = {0.5f, 0, 0.5f}, e[3] = {0.5f, 0, 6.5f};
    const unsigned int h =
        queue.request(snake.PolyAt(0.5f, 0.5f), snake.PolyAt(0.5f, 6.5f), s, e, &m.filter, true);
    queue.update(100000, nullptr);
    ASSERT_EQ(DT_SUCCESS, queue.getRequestStatus(h));
    // 35 polygons do not fit in 32, and the capacity goes to 64 rather than to the exact length.
    EXPECT_EQ(64, queue.getPathCapacity());
    std::vector<dtPolyRef> path(64);
    int n = 0;
    dtPathQueryInfo* info = dtAllocPathQueryInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(DT_SUCCESS, queue.getPathResult(h, path.data(), &n, nullptr, nullptr, info, 64));
    EXPECT_EQ(8 * 4 + 3, n);
    EXPECT_EQ(snake.PolyAt(0.5f, 6.5f), path[n - 1]);

    // The snapshot holds the search tree: one root, every other parent walked before or after it.
    const dtPathQuerySnapshot* snap = info->getSnapshot();
    ASSERT_NE(nullptr, snap);
    EXPECT_EQ(snake.PolyAt(0.5f, 0.5f), snap->startRef);
    EXPECT_EQ(0, snap->agentIdx);
    // Each polygon on the path is a node of the search tree, so the tree cannot be smaller than
    // the path.
    ASSERT_GE(snap->nodeCount, n);
    int roots = 0;
    for (int i = 0; i < snap->nodeCount; ++i)
    {
        EXPECT_LT(snap->parents[i], snap->nodeCount);
        // A negative parent marks a root; the comparison adds 1 for it and 0 otherwise.
        roots += snap->parents[i] < 0;
    }
    EXPECT_EQ(1, roots);
    dtPathQueryInfo copy;
    copy.copyFrom(*info);
    ASSERT_NE(nullptr, copy.getSnapshot());
    EXPECT_EQ(snap->nodeCount, copy.getSnapshot()->nodeCount);
    info->setAgentIdx(5);
    EXPECT_EQ(5, info->getSnapshot()->agentIdx);
    dtFreePathQueryInfo(info);
    dtFreePathQueryInfo(nullptr);
}
} // namespace
