// A sun's shadow-caster cull over 100,000 dynamic nodes in a 200-unit cube, seen by a camera on
// the cube's -z face: the caster planes of the light, the casting flag, a culling mask with holes
// and planar layer distances. CullDirectionalShadowCasters with W = 0 workers (the job kernels
// inline) and W = 7, beside one plain loop over the same arrays (flags, mask, layer distance, the
// caster planes one by one with an early exit) writing the same index list.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Sizes the renderer, node and bounds arrays alike; index i means the same caster in all three.
const int kCasterNodes = 100000;

class BenchRenderer : public BaseRenderer
{
  public:
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
};

// Owns everything the cull reads. Nodes point into renderers, and parameters points into bounds
// and nodes, so none of the three vectors may be resized after setup.
struct CasterScene100k
{
    std::vector<BenchRenderer> renderers;
    std::vector<Orvex::SceneNode> nodes;
    std::vector<AABB> bounds;
    Camera* camera = nullptr;
    Light* light = nullptr;
    SceneCullingParameters parameters;
    ShadowCullData data;
};

// Builds the nodes, the camera, the sun and the shadow cull data on the first call, then hands out
// the same scene. The steps depend on each other: the parameters come from the camera, and the
// shadow data from the camera and the parameters.
CasterScene100k& CasterScene()
{
    static CasterScene100k* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    InitializeCameraBenchmarkEngine();
    scene = new CasterScene100k;
    std::mt19937 random(100000);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f), size(0.1f, 2.0f), unit(0.0f, 1.0f);
    // Full size before the loop, because the loop stores addresses of elements and a later growth
    // would move them.
    scene->renderers.resize(kCasterNodes);
    scene->nodes.resize(kCasterNodes);
    scene->bounds.resize(kCasterNodes);
    for (int i = 0; i < kCasterNodes; ++i)
    {
        Orvex::SceneNode& node = scene->nodes[i];
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.renderer = &scene->renderers[i];
        node.layer = (int)(random() % 32);
        node.occlusionObjectIndex = -1;
        // About nine in ten nodes cast shadows.
        scene->renderers[i].m_CastShadows = unit(random) < 0.9f ? 1 : 0;
        scene->bounds[i] = AABB(Vector3f(place(random), place(random), place(random)),
                                Vector3f(size(random), size(random), size(random)));
    }

    // Transform is component 0 and the camera component 1, following the order of the names; the
    // casts rely on it.
    Orvex::GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    static_cast<Transform&>(cameraObject.GetComponentAtIndex(0)).SetLocalPosition(Vector3f(0.0f, 0.0f, -100.0f));
    scene->camera = &static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    // The shadow distance ratio further down divides by this same 400, so the two must change
    // together.
    scene->camera->SetFar(400.0f);
    Orvex::GameObject& sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
    // A quarter turn about the axis (0.8, 0.6, 0): w is cos 45 degrees and the rest is the axis
    // times sin 45 degrees. It takes +z to (0.6, -0.8, 0), a slanting downward direction.
    static_cast<Transform&>(sun.GetComponentAtIndex(0))
        .SetLocalRotation(Quaternionf(0.5656854f, 0.42426407f, 0.0f, 0.70710677f));
    scene->light = &static_cast<Light&>(sun.GetComponentAtIndex(1));
    // Reset runs ahead of the setters, so the type and shadow settings are applied on top of the
    // reset state.
    scene->light->Reset();
    scene->light->SetType(kLightDirectional);
    scene->light->SetShadows(1);

    SceneCullingParameters& p = scene->parameters;
    std::memset(static_cast<void*>(&p), 0, sizeof(p));
    scene->camera->CalculateCullingParameters(p);
    // Set after the camera has filled the parameters, so this mask is the one that holds. Layers
    // 3, 17 and 30 are left out.
    p.cullingMask = ~((1u << 3) | (1u << 17) | (1u << 30));
    p.renderers[kDynamicRenderers] = {scene->bounds.data(), scene->nodes.data(), (UInt32)kCasterNodes};
    p.renderPath = 1;
    std::memset(static_cast<void*>(&scene->data), 0, sizeof(scene->data));
    const ShaderReplaceData replace = {nullptr, -1};
    // Needs the finished parameters, whose address it is given. The assignments that follow put
    // the benchmark's own distances over what this call set.
    SetupShadowCullData(*scene->camera, scene->camera->GetPosition(), replace, &p, scene->data);
    scene->data.shadowDistance = 150.0f;
    // The shadow distance as a share of the camera's far distance, 0.375.
    scene->data.farPlaneScale = 150.0f / 400.0f;
    float base = 0.0f;
    // The planes are computed for a far distance of 150, matching shadowDistance. The call is
    // given base, which is copied into baseFarDistance only afterwards, so the two steps cannot be
    // swapped.
    scene->camera->CalculateFrustumPlanes(scene->data.cameraCullPlanes, scene->data.cullingClipMatrix, 150.0f, base,
                                          false);
    scene->data.baseFarDistance = base;
    // Zero stands for no limit of its own, as in layers 0, 4, 8 and so on. Others get 62 (layer 1)
    // to 122 (layer 31), all shorter than the 150 shadow distance.
    for (int layer = 0; layer < 32; ++layer)
        scene->data.layerCullDistances[layer] = layer % 4 == 0 ? 0.0f : 60.0f + 2.0f * (float)layer;
    return *scene;
}

// One cull results holding the sun as its one shadowed light.
struct SunResults
{
    CullResults results;
    // Copies the scene's parameters but only points at its shadow data, so the scene must outlive
    // this object. The active light and its shadowed light are then linked.
    explicit SunResults(CasterScene100k& scene)
    {
        results.sceneCullParameters = scene.parameters;
        results.shadowCullData = &scene.data;
        ActiveLight active;
        std::memset(static_cast<void*>(&active), 0, sizeof(active));
        active.light = scene.light;
        active.localLightIndex = -1;
        results.activeLights.lights.push_back(active);
        ShadowedLight shadowed;
        std::memset(static_cast<void*>(&shadowed), 0, sizeof(shadowed));
        // The active light stores the address of this element below, so the array must not regrow
        // once that address is taken.
        results.shadowedLights.reserve(1);
        results.shadowedLights.push_back(shadowed);
        results.activeLights.lights[0].shadowedLight = &results.shadowedLights[0];
    }
    // The shadow data belongs to the scene. The pointer is cleared here because this body runs
    // before the destructor of results does.
    ~SunResults() { results.shadowCullData = nullptr; }
};

// Times the whole cycle of a sun's cull: start, wait, read the count, release the output. The
// count from the last pass feeds the counter.
void RunCasterCull(benchmark::State& state, int workers)
{
    CasterScene100k& scene = CasterScene();
    CreateJobQueue(workers);
    int kept = 0;
    {
        // Lives in an inner block so that the results are destroyed while the job queue still
        // exists.
        SunResults sun(scene);
        for (auto _ : state)
        {
            CullDirectionalShadowCasters(1, scene.parameters, sun.results);
            // The output of the shadowed light may be read only after this wait.
            SyncShadowCasterCulling(sun.results);
            ShadowedLight& shadowed = sun.results.shadowedLights[0];
            kept = shadowed.cullingOutput.visible[kDynamicRenderers].size;
            benchmark::DoNotOptimize(kept);
            // Every pass releases its own output, so memory does not pile up over the iterations.
            // The count was copied to kept beforehand because it is reported after the loop.
            DestroyCullingOutput(shadowed.cullingOutput);
        }
    }
    DestroyJobQueue();
    state.counters["casters"] = (double)kept / kCasterNodes;
    state.SetItemsProcessed(state.iterations() * kCasterNodes);
}

void BM_ShadowCasterCullOrvexInline(benchmark::State& state)
{
    RunCasterCull(state, 0);
}
BENCHMARK(BM_ShadowCasterCullOrvexInline)->Name("ShadowCasterCull100k/OrvexInline")->Unit(benchmark::kMicrosecond);

void BM_ShadowCasterCullOrvexJobs(benchmark::State& state)
{
    RunCasterCull(state, 7);
}
// Wall time again, to take in the part done on the seven workers.
BENCHMARK(BM_ShadowCasterCullOrvexJobs)
    ->Name("ShadowCasterCull100k/OrvexJobs")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Serial counterpart. The caster planes are worked out once before timing, so the loop measures
// the node tests alone.
void BM_ShadowCasterCullScalarLoop(benchmark::State& state)
{
    CasterScene100k& scene = CasterScene();
    // The sun's caster planes, as the light's parameters hold them.
    SunResults sun(scene);
    ShadowedLight& shadowed = sun.results.shadowedLights[0];
    // The copy gives the next call the camera's parameters as its starting point; the scene's own
    // parameters stay unchanged for other benchmarks.
    shadowed.cullingParameters = scene.parameters;
    PrepareParametersCullShadowCasters(sun.results.activeLights.lights[0], scene.data, shadowed.cullingParameters,
                                       shadowed);
    const SceneCullingParameters& p = shadowed.cullingParameters;
    // A node has to be on a layer that both the camera's mask and the light's mask include.
    const UInt32 mask = scene.parameters.cullingMask & scene.light->GetCullingMask();
    const ShadowCullData& data = scene.data;
    const Orvex::SceneNode* nodes = scene.nodes.data();
    const AABB* bounds = scene.bounds.data();
    // Room for every node, so the unchecked writes below stay in bounds even if all of them pass.
    std::vector<int> out(kCasterNodes);
    // Declared outside the loop so the counter can report the last pass; each pass starts again
    // from 0.
    int count = 0;
    for (auto _ : state)
    {
        count = 0;
        for (int i = 0; i < kCasterNodes; ++i)
        {
            const Orvex::SceneNode& node = nodes[i];
            if (node.renderer == nullptr || node.renderer->m_CastShadows == 0 || (mask & (1u << node.layer)) == 0)
                continue;
            const AABB& box = bounds[i];
            const float d = data.layerCullDistances[node.layer];
            // A layer with distance 0 skips this test. Layer 5, for instance, has 70, which is
            // added to baseFarDistance to form the plane distance used with the normal of camera
            // plane 5.
            if (d != 0.0f)
            {
                const Vector3f& n = data.cameraCullPlanes[5].normal;
                if (Dot(n, box.m_Center) + d + data.baseFarDistance + std::fabs(n.x) * box.m_Extent.x +
                        std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z <
                    0.0f)
                    continue;
            }
            bool inside = true;
            // The number of caster planes comes from the prepared parameters, so it is not fixed
            // at six as a camera frustum's is.
            for (int k = 0; k < p.cullingPlaneCount && inside; ++k)
            {
                const Plane& plane = p.cullingPlanes[k];
                const Vector3f& n = plane.normal;
                // Keeps a box that merely touches or straddles the plane: the projected half-size
                // is added before comparing with zero.
                inside = Dot(n, box.m_Center) + plane.distance + std::fabs(n.x) * box.m_Extent.x +
                             std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z >=
                         0.0f;
            }
            if (inside)
                out[count++] = i;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(count);
    }
    DestroyCullingOutput(shadowed.cullingOutput);
    // Share of all nodes kept as casters, the same measure that the job benchmarks report, so the
    // results can be compared.
    state.counters["casters"] = (double)count / kCasterNodes;
    state.SetItemsProcessed(state.iterations() * kCasterNodes);
}
BENCHMARK(BM_ShadowCasterCullScalarLoop)->Name("ShadowCasterCull100k/ScalarLoop")->Unit(benchmark::kMicrosecond);
} // namespace
