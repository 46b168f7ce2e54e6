// One camera's scene cull of 100,000 dynamic nodes in a 200-unit cube, about a third of them
// visible: frustum planes, a culling mask with holes and planar layer distances, no occlusion.
// CullScene with W = 0 workers (the job kernel inline) and with W = 1, 3 and 7, beside one plain
// loop over the same arrays (mask, flags, six planes with an early exit, the layer distance)
// writing the same index list.

#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Also the size of the index range that the plain loop may write, since in the extreme case every
// node is visible.
const int kCulledNodes = 100000;

// Owns the node and bounds arrays, while parameters holds raw pointers into them. Resizing either
// vector after setup would leave those pointers dangling.
struct CullScene100k
{
    std::vector<Orvex::SceneNode> nodes;
    std::vector<AABB> bounds;
    SceneCullingParameters parameters;
    CullingOutput output;
};

// Builds the scene once and shares it between all the benchmarks below. They share the output as
// well, so each run overwrites the index list left by the one before.
CullScene100k& SceneCull()
{
    static CullScene100k* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    scene = new CullScene100k;
    std::mt19937 random(100000);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f), size(0.1f, 2.0f);
    scene->nodes.resize(kCulledNodes);
    scene->bounds.resize(kCulledNodes);
    for (int i = 0; i < kCulledNodes; ++i)
    {
        Orvex::SceneNode& node = scene->nodes[i];
        // Zeroing the whole node leaves pendingRemoval clear, so no node is dropped for that flag.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        // It has to be non-null all the same, because nodes without a renderer are skipped.
        node.renderer = reinterpret_cast<BaseRenderer*>(&node); // never read by the cull
        node.layer = (int)(random() % 32);
        node.occlusionObjectIndex = -1;
        scene->bounds[i] = AABB(Vector3f(place(random), place(random), place(random)),
                                Vector3f(size(random), size(random), size(random)));
    }

    // The eye on the cube's -z face looking in; half-angles of tan 0.5 take in a third of it.
    SceneCullingParameters& p = scene->parameters;
    // Zeroed first, so any parameter not set below is zero.
    std::memset(static_cast<void*>(&p), 0, sizeof(p));
    const Vector3f eye(0.0f, 0.0f, -100.0f);
    // Cosine and sine of the half angle whose tangent is 0.5, about 0.894 and 0.447. Their squares
    // add up to 1, so the side normals are unit length and point into the frustum.
    const float c = 1.0f / std::sqrt(1.25f), s = 0.5f / std::sqrt(1.25f);
    const Vector3f normals[6] = {Vector3f(c, 0, s),  Vector3f(-c, 0, s), Vector3f(0, c, s),
                                 Vector3f(0, -c, s), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    const float nearClip = 0.3f, farClip = 400.0f;
    Plane planes[6];
    // The four side planes pass through the eye: with this distance, Dot(normal, eye) + distance
    // is 0. For the first plane that is -44.7 + 44.7.
    for (int i = 0; i < 4; ++i)
        planes[i] = Plane(normals[i], -Dot(normals[i], eye));
    // The near plane keeps z from -99.7 upwards: its distance is -(-100 + 0.3) = 99.7.
    planes[4] = Plane(normals[4], -(eye.z + nearClip));
    // The far plane keeps z up to 300, beyond the cube's end at 100, so it rejects none of these
    // nodes.
    planes[5] = Plane(normals[5], eye.z + farClip);
    SetCullingPlanes(p, planes, 6);
    p.position = eye;
    // Clears layers 3, 17 and 30, which drops about 3 in 32 of the nodes whatever their position.
    p.cullingMask = ~((1u << 3) | (1u << 17) | (1u << 30));
    p.layerCullMode = kLayerCullPlanar;
    // Stored in the same form as the far plane's distance, eye.z plus a reach, so it can stand in
    // for it with the same normal. Layer 4 gets -100 + 400 = 300 and cuts nothing here; layer 5
    // gets -100 + 170 = 70 and cuts boxes wholly beyond z = 70.
    for (int layer = 0; layer < kNumLayers; ++layer)
        p.layerCullDistances[layer] = eye.z + (layer % 4 == 0 ? farClip : 150.0f + 4.0f * (float)layer);
    p.renderers[kDynamicRenderers] = {scene->bounds.data(), scene->nodes.data(), (UInt32)kCulledNodes};
    std::memset(&scene->output, 0, sizeof(scene->output));
    // Comes after the renderer list is filled in, because the output is created from that list.
    CreateCullingOutput(p.renderers, scene->output);
    return *scene;
}

// Times CullScene with the given number of workers; 0 runs the kernel on the calling thread. Scene
// and queue setup stay outside the timed loop.
void RunCullScene(benchmark::State& state, int workers)
{
    CullScene100k& scene = SceneCull();
    CreateJobQueue(workers);
    for (auto _ : state)
    {
        JobFence occlusion, culling;
        CullScene(occlusion, culling, scene.parameters, scene.output);
        // The visible count and indices are complete only after this wait.
        SyncFence(culling);
        benchmark::DoNotOptimize(scene.output.visible[kDynamicRenderers].size);
    }
    DestroyJobQueue();
    // A fraction from 0 to 1, taken from the last pass. The output belongs to the scene, so it is
    // still readable after the queue is gone.
    state.counters["visible"] = (double)scene.output.visible[kDynamicRenderers].size / kCulledNodes;
    state.SetItemsProcessed(state.iterations() * kCulledNodes);
}

void BM_SceneCullOrvexInline(benchmark::State& state)
{
    RunCullScene(state, 0);
}
BENCHMARK(BM_SceneCullOrvexInline)->Name("SceneCull100k/OrvexInline")->Unit(benchmark::kMicrosecond);

void BM_SceneCullOrvexJobs(benchmark::State& state)
{
    RunCullScene(state, 7);
}
// Measured in wall time, since the workers' share does not show in the calling thread's CPU time.
BENCHMARK(BM_SceneCullOrvexJobs)
    ->Name("SceneCull100k/OrvexJobs")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The scaling with the worker count, reported beside the goal's W = 7.
void BM_SceneCullOrvexJobsW1(benchmark::State& state)
{
    RunCullScene(state, 1);
}
BENCHMARK(BM_SceneCullOrvexJobsW1)
    ->Name("SceneCull100k/OrvexJobsW1")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_SceneCullOrvexJobsW3(benchmark::State& state)
{
    RunCullScene(state, 3);
}
BENCHMARK(BM_SceneCullOrvexJobsW3)
    ->Name("SceneCull100k/OrvexJobsW3")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Serial counterpart that writes into the scene's own index list. Cheap flag tests come first,
// then the frustum planes, then the layer distance, so most rejected nodes skip the later work.
void BM_SceneCullScalarLoop(benchmark::State& state)
{
    CullScene100k& scene = SceneCull();
    const SceneCullingParameters& p = scene.parameters;
    const Orvex::SceneNode* nodes = scene.nodes.data();
    const AABB* bounds = scene.bounds.data();
    int* out = scene.output.visible[kDynamicRenderers].indices;
    for (auto _ : state)
    {
        int count = 0;
        for (int i = 0; i < kCulledNodes; ++i)
        {
            const Orvex::SceneNode& node = nodes[i];
            if ((p.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.pendingRemoval)
                continue;
            const AABB& box = bounds[i];
            bool inside = true;
            // Stops at the first plane that has the whole box behind it.
            for (int k = 0; k < 6 && inside; ++k)
            {
                const Plane& plane = p.cullingPlanes[k];
                const Vector3f& n = plane.normal;
                // Adds the box's half-size projected on the normal to its centre's signed
                // distance, so a box is rejected only when all of it is behind the plane. Against
                // the near plane, a centre at z = -100 with half-size 0.5 gives -100 + 99.7 + 0.5
                // = 0.2 and is kept.
                inside = Dot(n, box.m_Center) + plane.distance + std::fabs(n.x) * box.m_Extent.x +
                             std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z >=
                         0.0f;
            }
            if (!inside)
                continue;
            // The same box test with the far plane's normal and the layer's own distance. On layer
            // 5 (70) with half-size 2, a centre at z = 71 gives 1 and stays, while one at z = 73
            // gives -1 and is dropped.
            const Vector3f& n = p.cullingPlanes[5].normal;
            if (Dot(n, box.m_Center) + p.layerCullDistances[node.layer] + std::fabs(n.x) * box.m_Extent.x +
                    std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z <
                0.0f)
                continue;
            // Indices come out in ascending node order.
            out[count++] = i;
        }
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCulledNodes);
}
BENCHMARK(BM_SceneCullScalarLoop)->Name("SceneCull100k/ScalarLoop")->Unit(benchmark::kMicrosecond);
} // namespace
