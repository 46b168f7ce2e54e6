// Per-object light lists of 1,000 visible nodes in a 40-unit cube under 16 lights (8 spot, 8 point,
// each reaching about a fifth of the nodes): CullAllPerObjectLights on W = 7 workers, beside the
// same tests, importances and a std::sort per node in one plain loop writing the same arrays.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Also the divisor of the lightsPerNode counter and the item count, so both report per node rather
// than per light.
const int kLitNodes = 1000;
const int kSpotLights = 8;
const int kPointLights = 8;

class BenchRenderer : public BaseRenderer
{
  public:
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
};

// Holds the inputs (nodes, active) and the outputs (culled, offsets) together. The outputs live as
// long as the scene, so each pass of the job benchmarks writes into the same arrays.
struct LitScene
{
    BenchRenderer renderer;
    dynamic_array<VisibleNode> nodes{kMemDefault};
    ActiveLights active;
    dynamic_array<CulledLight> culled{kMemDefault};
    dynamic_array<UInt32> offsets{kMemDefault};
};

// Fills an active light record by hand from a Light. Fields not set below stay zero from the value
// initialisation. The record keeps a pointer to the light, so the light must outlive it.
ActiveLight MakeActive(Light& light)
{
    ActiveLight entry = {};
    entry.light = &light;
    entry.cullingMask = light.GetCullingMask();
    entry.lightType = light.GetType();
    entry.renderMode = light.GetRenderMode();
    entry.luminance = light.GetIntensity();
    entry.onScreen = true;
    entry.visibilityFade = 1.0f;
    const Vector3f& p = light.GetWorldPosition();
    // A spot cone's rim lies farther from the light than its range measured along the axis, so the
    // box half-size is range over the cosine of the half angle: 24 at 60 degrees gives 24 * 1.155,
    // about 27.7. A point light uses its plain range, 14.
    const float radius =
        light.GetType() == kLightPoint ? light.GetRange() : light.GetRange() * light.GetInvCosHalfSpotAngle();
    // The sphere keeps the unwidened range in w. The plain loop builds its sphere test from this
    // for point lights; spot lights take another path there.
    entry.boundingSphere = Vector4f(p.x, p.y, p.z, light.GetRange());
    entry.bounds = AABB(p, Vector3f(radius, radius, radius));
    return entry;
}

// Builds the scene on the first call and returns the same one afterwards, so all three benchmarks
// cull identical nodes and lights. The scene is kept for the life of the process.
LitScene& Scene()
{
    static LitScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    // Must come before the game objects below are created.
    InitializeCameraBenchmarkEngine();
    scene = new LitScene;
    // The fixed seed repeats the same layout from run to run, which keeps timings comparable.
    std::mt19937 random(1000);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f), size(0.2f, 1.0f);
    scene->nodes.resize_uninitialized(kLitNodes);
    for (VisibleNode& node : scene->nodes)
    {
        node.worldMatrix.SetTranslate(Vector3f(place(random), place(random), place(random)));
        const Vector3f extent(size(random), size(random), size(random));
        node.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), extent);
        // The matrix only translates, so the world box is the local box moved to the node's
        // position with the same extent. A rotation or scale added above would need this box
        // recomputed.
        node.worldAABB = AABB(node.worldMatrix.GetPosition(), extent);
        node.transformType = 0;
        node.renderer = &scene->renderer;
        node.lodFade = 0.0f;
        node.reachedByOffscreenLights = false;
    }
    // Spot lights first, then point lights, in the active lights' kind order.
    for (int i = 0; i < kSpotLights + kPointLights; ++i)
    {
        // Components are indexed in the order they are named here, Transform at 0 and Light at 1.
        // The two casts below rely on that order.
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        // Half the node spread, so lights sit within 10 units of the centre on each axis and more
        // of their reach falls inside the cube.
        transform.SetLocalPosition(
            Vector3f(place(random) * 0.5f, place(random) * 0.5f, place(random) * 0.5f));
        // A quaternion of sin h and cos h turns by 2h about y, so each light is turned 0.8 radians
        // further than the one before. This spreads the spot cones around the cube.
        transform.SetLocalRotation(
            Quaternionf(0.0f, std::sin(0.4f * (float)i), 0.0f, std::cos(0.4f * (float)i)));
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        light.Reset();
        light.SetType(i < kSpotLights ? kLightSpot : kLightPoint);
        light.SetSpotAngle(60.0f);
        light.SetRange(i < kSpotLights ? 24.0f : 14.0f);
        // These two calls follow the setters and precede MakeActive, which reads the light's world
        // position and cone value.
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        light.TransformChanged();
        scene->active.lights.push_back(MakeActive(light));
    }
    // The counts have to match the order of the pushes above: entries 0 to 7 are spots and 8 to 15
    // are points.
    scene->active.numSpotLights = kSpotLights;
    scene->active.numPointLights = kPointLights;
    return *scene;
}

// Times the engine's cull with the given number of workers. The scene and the job queue are set up
// before the timed loop, and the queue is torn down after it.
void RunPerObjectLights(benchmark::State& state, int workers)
{
    LitScene& scene = Scene();
    CreateJobQueue(workers);
    for (auto _ : state)
    {
        JobFence fence;
        CullAllPerObjectLights(fence, 1, scene.nodes, scene.active, scene.culled, scene.offsets);
        // The jobs write culled and offsets, so the wait has to finish before the data is read and
        // before the next pass rewrites it.
        SyncFence(fence);
        benchmark::DoNotOptimize(scene.culled.data());
    }
    DestroyJobQueue();
    // Average list length from the last pass: 3,200 entries over 1,000 nodes would read 3.2.
    state.counters["lightsPerNode"] = (double)scene.culled.size() / kLitNodes;
    state.SetItemsProcessed(state.iterations() * kLitNodes);
}

void BM_PerObjectLightsOrvexJobs(benchmark::State& state)
{
    RunPerObjectLights(state, 7);
}
// Wall time is the measure because the work is spread over worker threads, which the calling
// thread's CPU time would leave out.
BENCHMARK(BM_PerObjectLightsOrvexJobs)
    ->Name("PerObjectLights/OrvexJobs")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The same jobs run inline (W = 0): the kernel's cost beside the plain loop's.
void BM_PerObjectLightsOrvexInline(benchmark::State& state)
{
    RunPerObjectLights(state, 0);
}
BENCHMARK(BM_PerObjectLightsOrvexInline)->Name("PerObjectLights/OrvexInline")->Unit(benchmark::kMicrosecond);

// Builds the same layout serially: every node's lights lie end to end in culled, and offsets[k] to
// offsets[k + 1] bounds node k's part. The vectors are declared outside the timed loop, so their
// capacity is reused after the first pass.
void BM_PerObjectLightsPlainLoop(benchmark::State& state)
{
    LitScene& scene = Scene();
    const ActiveLights& active = scene.active;
    std::vector<CulledLight> culled;
    std::vector<UInt32> offsets(kLitNodes + 1);
    dynamic_array<CulledLight> nodeLights(kMemDefault);
    for (auto _ : state)
    {
        culled.clear();
        for (int k = 0; k < kLitNodes; ++k)
        {
            const VisibleNode& node = scene.nodes[(size_t)k];
            // Taken before the node's lights are appended. Nodes with 3, 0 and 2 lights give
            // offsets 0, 3, 3 and a closing 5, so an empty node has equal bounds.
            offsets[(size_t)k] = (UInt32)culled.size();
            const Vector3f centre = node.worldAABB.GetCenter();
            nodeLights.clear();
            for (int i = 0; i < (int)active.lights.size(); ++i)
            {
                const ActiveLight& light = active.lights[(size_t)i];
                if (light.lightType == kLightSpot)
                {
                    // Spot lights are decided by this test alone; the continue below keeps them
                    // away from the sphere tests.
                    if (!IsSpotLightCulled(light, 1u, false, false, node.worldAABB, node.localAABB,
                                           node.worldMatrix))
                        AddLight(active, centre, i, nodeLights);
                    continue;
                }
                const Sphere sphere(
                    Vector3f(light.boundingSphere.x, light.boundingSphere.y, light.boundingSphere.z),
                    light.boundingSphere.w);
                // The world box test runs first, and the transformed test runs just for the boxes
                // that pass it.
                if (IntersectAABBSphere(node.worldAABB, sphere) &&
                    IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix,
                                                   (TransformType)node.transformType, sphere))
                    AddLight(active, centre, i, nodeLights);
            }
            // Highest importance first. std::sort is not stable, so lights of equal importance may
            // come out in either order.
            std::sort(nodeLights.begin(), nodeLights.end(),
                      [](const CulledLight& a, const CulledLight& b) { return a.importance > b.importance; });
            culled.insert(culled.end(), nodeLights.begin(), nodeLights.end());
        }
        // Closing entry, which gives the last node an end bound; offsets has one more element than
        // there are nodes for it.
        offsets[kLitNodes] = (UInt32)culled.size();
        benchmark::DoNotOptimize(culled.data());
        benchmark::ClobberMemory();
    }
    state.counters["lightsPerNode"] = (double)culled.size() / kLitNodes;
    state.SetItemsProcessed(state.iterations() * kLitNodes);
}
BENCHMARK(BM_PerObjectLightsPlainLoop)->Name("PerObjectLights/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
