/*
 * Tests how the renderer list is split into ranges and which nodes the culling jobs let through.
 * Random scenes and cameras are judged twice: by a reference in double precision, and by running
 * the three filters one after another on the same data. The views hold pointers into the fixture's
 * arrays, so a scene has to be built before its views and must not be resized while they are used.
 * Results may be read only after the scene fence has been waited for. A last test has a callback
 * empty one range and checks that the other results close up.
 */
#include "Runtime/Camera/SceneCulling.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Common/ScopedJobQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Small lists and a queue without workers stay in one range, while larger lists are split further
// the more workers there are. However it is split, the ranges must cover the list from 0 without a
// gap or an overlap.
TEST(SceneCullingTest, RangesFollowTheListSizeAndTheWorkerCount)
{
    struct Case
    {
        int count;    // renderers in the list
        int workers;  // W
        int expected; // ranges
    };
    const Case cases[] = {{300, 2, 2}, {300, 0, 1}, {10000, 8, 16}, {255, 7, 1}, {10000, 1, 4}};
    for (const Case& c : cases)
    {
        // A new queue for each row, since the worker count is taken from the queue in place and
        // not from an argument.
        ScopedJobQueue queue(c.workers);
        // Sixteen is also the largest count expected in the table, for 10000 renderers and 8
        // workers.
        BlockRange ranges[16];
        EXPECT_EQ(c.expected, CalculateSceneCullingRanges(ranges, c.count, false))
            << c.count << " " << c.workers;
        // Each range must start where the one before ended. For 300 renderers and 2 workers, two
        // ranges have to add up to 300, with the second starting at the size of the first.
        int covered = 0;
        for (int r = 0; r < c.expected; ++r)
        {
            EXPECT_EQ(covered, ranges[r].startIndex);
            covered += ranges[r].rangeSize;
        }
        EXPECT_EQ(c.count, covered);
        // The occlusion query's list is one range.
        EXPECT_EQ(1, CalculateSceneCullingRanges(ranges, c.count, true));
    }
}

// Random scenes judged by a double-precision reference of every test.
class SceneCullingReferenceTest : public ::testing::TestWithParam<int>
{
  protected:
    enum Verdict
    {
        kOut,
        kIn,
        kEither, // within rounding of a plane: float and double may disagree
    };

    // The parameters hold the floats given to the culling code, while the planes here keep the
    // doubles they were rounded from. The reference judges with the doubles and so does not share
    // the rounding of the tested code.
    struct View
    {
        SceneCullingParameters parameters;
        double planes[kMaxCullingPlanes][4];
        double layerPlane[kNumLayers][4]; // planar mode: the far plane moved to each layer
    };

    // Fills the scene with random boxes and nodes. Small shares are made undrawable, 2 percent
    // without a renderer and 5 percent waiting for removal, so every reason for rejection occurs
    // among 10000 nodes.
    void MakeScene(std::mt19937& random, int count)
    {
        std::uniform_real_distribution<float> place(-100.0f, 100.0f), size(0.0f, 5.0f), unit(0.0f, 1.0f);
        m_Nodes.resize(count);
        m_Bounds.resize(count);
        for (int i = 0; i < count; ++i)
        {
            Orvex::SceneNode& node = m_Nodes[i];
            node = Orvex::SceneNode();
            // Only whether the pointer is null matters here, so the node's own address serves; it
            // must never be followed as a renderer.
            node.renderer = unit(random) < 0.02f ? nullptr : reinterpret_cast<BaseRenderer*>(&m_Nodes[i]);
            node.layer = (int)(random() % 32);
            node.occlusionObjectIndex = -1;
            node.pendingRemoval = unit(random) < 0.05f;
            // About one node in ten belongs to an LOD group. The others keep a level mask of 0,
            // which the reference takes as not subject to LOD.
            if (unit(random) < 0.1f)
            {
                node.lodDataIndex = (UInt16)(random() % 2);
                node.lodGroupIndex = (UInt16)(random() % 4);
                node.lodLevelMask = 1u << (random() % 3);
            }
            m_Bounds[i] = AABB(Vector3f(place(random), place(random), place(random)),
                               Vector3f(size(random), size(random), size(random)));
        }
        for (int i = 0; i < 4; ++i)
        {
            // Three bits, one for each LOD level that is active. With a mask of 5 a node of level
            // bit 2 is culled and one of level bit 4 is kept.
            m_LODMasks[0][i] = (UInt8)(random() % 8);
            m_LODMasks[1][i] = (UInt8)(random() % 8);
        }
        m_LOD[0] = {m_LODMasks[0], m_LODFades, 4};
        m_LOD[1] = {m_LODMasks[1], m_LODFades, 3}; // group 3 has no record here: never LOD-culled
    }

    // Divides all four numbers by the length of the normal, so that the plane gives distances in
    // world units and one tolerance fits every plane. The normal must not be zero.
    static void Normalise(double* p)
    {
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int k = 0; k < 4; ++k)
            p[k] /= length;
    }

    // Builds one camera in double precision and stores the rounded form in the parameters. The
    // index decides the layer mode, the extra planes and the missing layer, so fifty cameras go
    // through the combinations in a fixed pattern.
    void MakeView(std::mt19937& random, int index, View& view)
    {
        std::uniform_real_distribution<float> place(-100.0f, 100.0f), unit(0.0f, 1.0f);
        SceneCullingParameters& p = view.parameters;
        // Fields not set below must read as zero, such as the callback and the other renderer
        // lists.
        std::memset(static_cast<void*>(&p), 0, sizeof(p));
        // Perspective clip matrices from random eyes towards random targets.
        const Vector3f eye(place(random), place(random), place(random));
        Vector3f forward = Normalize(Vector3f(place(random), place(random), place(random)) - eye);
        // Looking almost straight up or down, the usual up vector would be nearly parallel to
        // forward and their cross product close to zero, so the X axis is used there.
        const Vector3f up = std::fabs(forward.y) < 0.9f ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        const Vector3f right = Normalize(Cross(up, forward));
        const Vector3f trueUp = Cross(forward, right);
        const double farDistance = 50.0 + 250.0 * unit(random);
        const double nearDistance = 0.3;
        // The random part is half the field of view, from 20 to 60 degrees, which the tangent
        // takes directly.
        const double f = 1.0 / std::tan((20.0 + 40.0 * unit(random)) * 3.14159265358979 / 180.0);
        const double aspect = 0.5 + unit(random);
        // Rows of the world-to-clip matrix in double: x, y, z, w of clip space.
        double view4[3][4] = {{right.x, right.y, right.z, -Dot(right, eye)},
                              {trueUp.x, trueUp.y, trueUp.z, -Dot(trueUp, eye)},
                              {forward.x, forward.y, forward.z, -Dot(forward, eye)}};
        double rows[4][4];
        // The depth row sends the near distance to -w and the far distance to w, so the volume is
        // the same from -w to w on all three axes and one rule yields all six planes.
        for (int k = 0; k < 4; ++k)
        {
            rows[0][k] = f / aspect * view4[0][k];
            rows[1][k] = f * view4[1][k];
            rows[2][k] = (farDistance + nearDistance) / (farDistance - nearDistance) * view4[2][k] -
                         (k == 3 ? 2.0 * farDistance * nearDistance / (farDistance - nearDistance) : 0.0);
            rows[3][k] = view4[2][k];
        }
        // Left, right, bottom, top, near, far: w +- x, w +- y, w +- z.
        const int axis[6] = {0, 0, 1, 1, 2, 2};
        // Even planes add the axis row to w and odd ones subtract it. Plane 5 is w minus z, the
        // far plane, which the layer distances below depend on.
        for (int i = 0; i < 6; ++i)
        {
            const double sign = i % 2 == 0 ? 1.0 : -1.0;
            for (int k = 0; k < 4; ++k)
                view.planes[i][k] = rows[3][k] + sign * rows[axis[i]][k];
            Normalise(view.planes[i]);
        }
        // Some views add clip planes, up to ten.
        int count = 6 + (index % 5 == 0 ? (int)(random() % 5) : 0);
        for (int i = 6; i < count; ++i)
        {
            const Vector3f n = Normalize(Vector3f(place(random), place(random), place(random)));
            // Places the eye 40 units on the inner side of the plane, so an extra plane cuts into
            // the view but never leaves the camera itself outside.
            const double d[4] = {n.x, n.y, n.z, 40.0 - Dot(n, eye)};
            std::memcpy(view.planes[i], d, sizeof(d));
        }
        Plane planes[kMaxCullingPlanes];
        for (int i = 0; i < count; ++i)
            planes[i] = Plane((float)view.planes[i][0], (float)view.planes[i][1], (float)view.planes[i][2],
                              (float)view.planes[i][3]);
        SetCullingPlanes(p, planes, count);
        p.position = eye;
        // Masks with holes.
        p.cullingMask = (UInt32)random() | (UInt32)random() << 16;
        // Clears at least one layer per camera, for example layer 1 for cameras 1 and 33, so that
        // the mask test always has something to reject.
        p.cullingMask &= ~(1u << (index % 32));
        // Every third camera has no layer culling. Of the others, the even ones measure a sphere
        // and the odd ones a plane.
        p.layerCullMode =
            index % 3 == 2 ? kLayerCullNone : (index % 2 == 0 ? kLayerCullSpherical : kLayerCullPlanar);
        for (int layer = 0; layer < kNumLayers; ++layer)
        {
            // Every fourth layer gets 0. In spherical mode that means no limit, and in planar mode
            // the camera's own far distance.
            const float distance = layer % 4 == 0 ? 0.0f : 20.0f + 150.0f * unit(random);
            if (p.layerCullMode == kLayerCullSpherical)
                p.layerCullDistances[layer] = distance;
            else
            {
                // The far plane moved to the layer's distance (the far clip for a 0).
                const double reach = distance == 0.0f ? farDistance : distance;
                // The far plane's normal points back at the eye, so this constant makes the plane
                // value equal to reach minus the depth ahead of the eye. With a reach of 100, a
                // point 90 ahead gives 10 and one 110 ahead gives -10.
                p.layerCullDistances[layer] = (float)(Dot(forward, eye) + reach);
                // The moved plane keeps the far plane's normal.
                for (int k = 0; k < 3; ++k)
                    view.layerPlane[layer][k] = view.planes[5][k];
            }
        }
        // These point at the fixture's own arrays and copy nothing.
        p.lodData = m_LOD;
        p.lodDataCount = 2;
        p.renderers[kDynamicRenderers] = {m_Bounds.data(), m_Nodes.data(), (UInt32)m_Nodes.size()};
    }

    // Measures the corner of the box that lies farthest along the plane's normal; if even that is
    // behind the plane, the whole box is. For the plane x = 0 facing +X, a centre at -3 with
    // extent 5 gives 2 and is in, while extent 2 gives -1 and is out.
    static Verdict Plane4(const double* plane, const AABB& box)
    {
        const double d = plane[0] * box.m_Center.x + plane[1] * box.m_Center.y + plane[2] * box.m_Center.z +
                         plane[3] + std::fabs(plane[0]) * box.m_Extent.x +
                         std::fabs(plane[1]) * box.m_Extent.y + std::fabs(plane[2]) * box.m_Extent.z;
        if (std::fabs(d) < 1e-3)
            return kEither;
        return d >= 0.0 ? kIn : kOut;
    }

    // Gives the verdict a node should get. A clear rejection by any one test outweighs a doubtful
    // result from another, so a doubt about a plane is remembered and the remaining tests still
    // run.
    Verdict Reference(const View& view, int i) const
    {
        const SceneCullingParameters& p = view.parameters;
        const Orvex::SceneNode& node = m_Nodes[i];
        if ((p.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.pendingRemoval)
            return kOut;
        // A group index at or past the record count skips the LOD test and keeps the node, which
        // is what happens to group 3 of the second record set.
        if (node.lodLevelMask != 0 && node.lodGroupIndex < m_LOD[node.lodDataIndex].count &&
            (m_LOD[node.lodDataIndex].lodMasks[node.lodGroupIndex] & node.lodLevelMask) == 0)
            return kOut;
        Verdict verdict = kIn;
        const AABB& box = m_Bounds[i];
        for (int plane = 0; plane < p.cullingPlaneCount; ++plane)
        {
            const Verdict v = Plane4(view.planes[plane], box);
            if (v == kOut)
                return kOut;
            if (v == kEither)
                verdict = kEither;
        }
        // Measured from the camera to the centre of the box, without its extent, and in squares.
        // With a distance of 20 the limit is 400, so a centre 21 away, giving 441, is out however
        // large the box.
        if (p.layerCullMode == kLayerCullSpherical && p.layerCullDistances[node.layer] != 0.0f)
        {
            const double dx = box.m_Center.x - p.position.x, dy = box.m_Center.y - p.position.y,
                         dz = box.m_Center.z - p.position.z;
            const double limit = (double)p.layerCullDistances[node.layer] * p.layerCullDistances[node.layer];
            const double squared = dx * dx + dy * dy + dz * dz;
            // Returning at once loses nothing: the planes have all been tested by now, and the
            // planar test below belongs to another mode.
            if (std::fabs(squared - limit) < 1e-2)
                return kEither;
            if (squared > limit)
                return kOut;
        }
        if (p.layerCullMode == kLayerCullPlanar)
        {
            double plane[4];
            std::memcpy(plane, view.layerPlane[node.layer], sizeof(plane));
            // MakeView fills only the normal of a layer plane; the constant comes from the
            // parameters, so the reference uses the same rounded value as the culling.
            plane[3] = p.layerCullDistances[node.layer];
            const Verdict v = Plane4(plane, box);
            if (v == kOut)
                return kOut;
            if (v == kEither)
                verdict = kEither;
        }
        return verdict;
    }

    std::vector<Orvex::SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    UInt8 m_LODMasks[2][4];
    float m_LODFades[4] = {};
    LODCullArrays m_LOD[2];
};

// Runs the same scene and cameras for each worker count, so a difference between the runs comes
// from the way the work is split. Every node is judged in every view, half a million verdicts in a
// run.
TEST_P(SceneCullingReferenceTest, TenThousandBoxesAndFiftyCamerasMatchTheReference)
{
    ScopedJobQueue queue(GetParam());
    // A fixed seed repeats the same numbers, so a camera and node named in a failure can be found
    // again.
    std::mt19937 random(84);
    MakeScene(random, 10000);
    int visibleTotal = 0, undecided = 0;
    for (int camera = 0; camera < 50; ++camera)
    {
        View view;
        MakeView(random, camera, view);
        CullingOutput output;
        std::memset(&output, 0, sizeof(output));
        CreateCullingOutput(view.parameters.renderers, output);
        JobFence occlusion, scene;
        CullScene(occlusion, scene, view.parameters, output);
        // The jobs write to the output until this returns, so the visible list must not be read
        // earlier.
        SyncFence(scene);

        const IndexList& list = output.visible[kDynamicRenderers];
        // Walks the nodes and the list side by side, moving on in the list when its next entry is
        // the current node. A duplicate or an index out of order would hold it back for good, and
        // the size check after the loop would then fail.
        size_t next = 0;
        for (int i = 0; i < (int)m_Nodes.size(); ++i)
        {
            const Verdict expected = Reference(view, i);
            const bool listed = next < (size_t)list.size && list.indices[next] == i;
            if (listed)
                ++next;
            // Either answer is accepted within rounding of a limit, but such nodes are counted so
            // that the tolerance cannot hide a real difference.
            if (expected == kEither)
                ++undecided;
            else
                ASSERT_EQ(expected == kIn, listed) << "camera " << camera << " node " << i;
        }
        // Every listed index was met in ascending order.
        ASSERT_EQ((size_t)list.size, next) << "camera " << camera;
        // The three filters one after another keep exactly what the fused job walk kept.
        std::vector<int> stepwise(m_Nodes.size());
        IndexList steps = {stepwise.data(), 0, (int)stepwise.size()};
        // The first step fills the empty list from the node range, and the next two thin it out in
        // place, so they have to run in this order. Doubtful boxes get no allowance in the
        // comparison that follows.
        ProcessIndexListIsNodeVisibleStep1(view.parameters, m_Nodes.data(), 0, (int)m_Nodes.size(), steps);
        CullObjectsWithoutUmbra(view.parameters, m_Bounds.data(), steps);
        ProcessIndexListIsNodeVisibleStep2(view.parameters, m_Nodes.data(), m_Bounds.data(), steps);
        ASSERT_EQ(std::vector<int>(list.indices, list.indices + list.size),
                  std::vector<int>(steps.indices, steps.indices + steps.size))
            << "camera " << camera;
        visibleTotal += list.size;
        // Frees the lists created for this camera; the list taken from the output is not valid
        // afterwards.
        DestroyCullingOutput(output);
    }
    // Guards against a test that passes because nothing was visible: the views must average more
    // than 20 nodes each.
    EXPECT_GT(visibleTotal, 50 * 20) << "the views see something";
    EXPECT_LT(undecided, 20);
}

// No worker, a single one and several, so the joined lists are checked both with and without jobs
// running side by side.
INSTANTIATE_TEST_SUITE_P(Workers, SceneCullingReferenceTest, ::testing::Values(0, 1, 7));

// A custom callback that empties one job's list: the other jobs' survivors still join up.
void SceneCullingTestDropFirstRange(const Orvex::SceneNode*, const AABB*, IndexList& list, void*)
{
    // The range is recognised by its first surviving index, so this works only if node 0 has
    // passed the earlier tests. The size is checked first, as an empty list has no entry to read.
    if (list.size > 0 && list.indices[0] == 0)
        list.size = 0;
}

TEST(SceneCullingTest, ACallbackThatEmptiesOneRangeLeavesTheOthersJoined)
{
    ScopedJobQueue queue(2); // 1000 nodes: 4 ranges of 250
    std::vector<Orvex::SceneNode> nodes(1000);
    std::vector<AABB> bounds(1000, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    // Every node is given a renderer, and with all layers enabled and no culling planes all of
    // them pass. What is missing at the end was therefore removed by the callback.
    for (Orvex::SceneNode& node : nodes)
    {
        node = Orvex::SceneNode();
        node.renderer = reinterpret_cast<BaseRenderer*>(&node);
    }
    SceneCullingParameters p;
    std::memset(static_cast<void*>(&p), 0, sizeof(p));
    p.cullingMask = ~0u;
    p.customCullCallback = SceneCullingTestDropFirstRange;
    p.renderers[kDynamicRenderers] = {bounds.data(), nodes.data(), 1000};
    CullingOutput output;
    std::memset(&output, 0, sizeof(output));
    CreateCullingOutput(p.renderers, output);
    JobFence occlusion, scene;
    CullScene(occlusion, scene, p, output);
    SyncFence(scene);
    const IndexList& list = output.visible[kDynamicRenderers];
    // 1000 minus the 250 of the first range. The survivors have to start at position 0 with index
    // 250, so the gap left by the emptied range must be closed when the lists are joined.
    ASSERT_EQ(750, list.size);
    for (int i = 0; i < list.size; ++i)
        ASSERT_EQ(250 + i, list.indices[i]);
    DestroyCullingOutput(output);
}
} // namespace
