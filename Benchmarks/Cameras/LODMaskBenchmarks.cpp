// One camera's LOD selection over 10,000 three-level groups spread along 200 units in front of
// it, about a fifth beyond their last level: CalculateLODMasks over the global manager's records
// beside a plain loop over the same groups that compares each group's squared distance with each
// level's squared distance limit, worked out ahead from the group's size and the camera's field of
// view (a level shows while the group's screen height is above the level's).

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kLODGroups = 10000;
const float kHeights[3] = {0.4f, 0.1f, 0.01f};

struct PlainGroup
{
    Vector3f position;
    float distanceSqr[3]; // the squared distance below which each level's height is exceeded
};

const float kFieldOfView = 60.0f;

struct LODScene
{
    std::vector<PlainGroup> plain;
    CullingParameters parameters;
    std::vector<UInt8> masks;
    std::vector<float> fades;
};

LODScene& Scene()
{
    static LODScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    InitializeCameraBenchmarkEngine();
    scene = new LODScene;
    std::mt19937 random(10000);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f), depth(1.0f, 200.0f), size(0.5f, 4.0f);
    LODGroup::LODArray lods(3);
    for (int i = 0; i < 3; ++i)
        lods[(size_t)i].screenRelativeHeight = kHeights[i];
    const float tanHalf = std::tan(kFieldOfView * 0.5f * 3.1415927f / 180.0f);
    for (int i = 0; i < kLODGroups; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("LOD", "Transform", "LODGroup", nullptr);
        const Vector3f position(place(random), place(random), depth(random));
        go.QueryComponentTransform()->SetPosition(position);
        LODGroup& group = *go.QueryComponent<LODGroup>();
        const float groupSize = size(random);
        group.SetLODArray(lods);
        group.SetSize(groupSize);
        // size / (2 d tan(fov / 2)) > height while d < size / (2 tan(fov / 2) height).
        PlainGroup plain = {position, {}};
        for (int k = 0; k < 3; ++k)
        {
            const float limit = groupSize / (2.0f * tanHalf * kHeights[k]);
            plain.distanceSqr[k] = limit * limit;
        }
        scene->plain.push_back(plain);
    }
    std::memset(static_cast<void*>(&scene->parameters), 0, sizeof(scene->parameters));
    scene->parameters.lodFieldOfView = kFieldOfView;
    scene->parameters.lodPosition = Vector3f(0.0f, 0.0f, 0.0f);
    const int count = GetLODGroupManager().GetLODGroupCount();
    scene->masks.assign((size_t)count, 0);
    scene->fades.assign((size_t)count, 0.0f);
    return *scene;
}

void BM_LODMasksOrvex(benchmark::State& state)
{
    LODScene& scene = Scene();
    const LODGroupManager& manager = GetLODGroupManager();
    for (auto _ : state)
    {
        manager.CalculateLODMasks(scene.parameters, scene.masks.data(), scene.fades.data());
        benchmark::DoNotOptimize(scene.masks.data());
        benchmark::ClobberMemory();
    }
    int shown = 0;
    for (size_t i = 1; i < scene.masks.size(); ++i)
        shown += scene.masks[i] != 0;
    state.counters["shown"] = (double)shown / kLODGroups;
    state.SetItemsProcessed(state.iterations() * kLODGroups);
}
BENCHMARK(BM_LODMasksOrvex)->Name("LODMasks10k/Orvex")->Unit(benchmark::kMicrosecond);

void BM_LODMasksPlainLoop(benchmark::State& state)
{
    LODScene& scene = Scene();
    std::vector<UInt8> masks(scene.plain.size());
    const Vector3f eye = scene.parameters.lodPosition;
    for (auto _ : state)
    {
        for (size_t i = 0; i < scene.plain.size(); ++i)
        {
            const PlainGroup& group = scene.plain[i];
            const Vector3f d = group.position - eye;
            const float distanceSqr = d.x * d.x + d.y * d.y + d.z * d.z;
            UInt8 mask = 0;
            for (int k = 0; k < 3; ++k)
            {
                if (distanceSqr < group.distanceSqr[k])
                {
                    mask = (UInt8)(1u << k);
                    break;
                }
            }
            masks[i] = mask;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    }
    int shown = 0;
    for (UInt8 mask : masks)
        shown += mask != 0;
    state.counters["shown"] = (double)shown / kLODGroups;
    state.SetItemsProcessed(state.iterations() * kLODGroups);
}
BENCHMARK(BM_LODMasksPlainLoop)->Name("LODMasks10k/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
