// The GI scene manager's per-frame light diff over 1,000 unchanged lights, beside XXH3 hashing
// each light's same bytes in one call, sorting the hashes and comparing them with last frame's;
// and the chart downsampling of a 256 x 256 RGBA8 image beside OpenCV's area resize.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GI/GIAlbedoRendering.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Measures a light diff that finds nothing new, and an image halving, each beside a library doing
// comparable work. The scene of lights is built once, on first use, and its client is shown all
// the lights before any timing. From then on each engine iteration should leave the client's
// update count at one, which is checked after the loop. The hashing peer walks the same lights
// through the light manager and keeps its own copy of the previous frame's hashes. The two image
// benchmarks start from copies of one random image.
const int kLights = 1000;

class DiffClient : public GISceneManagerClient
{
  public:
    bool IsDone() const override { return true; }
    // This must agree with the mode given to the lights in Scene() and with the mask in the
    // hashing peer, or the two sides would gather different lights.
    int GetLightsTypeFilter() const override { return 4; }
    int updates = 0;
    void UpdateLights(const JobArray<LightData, LightData>& jobs, int count) override
    {
        // Counts the reports and still forwards them to the base class, whose record of known
        // lights the benchmark checks.
        ++updates;
        GISceneManagerClient::UpdateLights(jobs, count);
    }
};

struct LightScene
{
    std::vector<Light*> lights;
    DiffClient client;
};

LightScene& Scene()
{
    // The scene is never deleted, so the light pointers and the client stay usable for every
    // benchmark run in the process.
    static LightScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    InitializeCameraBenchmarkEngine();
    scene = new LightScene;
    std::mt19937 random(97);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    for (int i = 0; i < kLights; ++i)
    {
        // The components are fetched by position below: Transform is 0 and Light is 1, in the
        // order of the names here. The static casts depend on that order.
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        transform.SetLocalPosition(Vector3f(place(random), place(random), place(random)));
        // A quaternion of this form has unit length and turns by twice the angle about the y axis:
        // light 100 has sin(1) and cos(1), a turn of 2 radians.
        transform.SetLocalRotation(
            Quaternionf(0.0f, std::sin(0.01f * (float)i), 0.0f, std::cos(0.01f * (float)i)));
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        light.Reset();
        // Every third light is a spot, which makes 334 spots and 666 point lights; the ranges run
        // from 5 to 21.
        light.SetType(i % 3 == 0 ? kLightSpot : kLightPoint);
        light.SetRange(5.0f + (float)(i % 17));
        light.SetLightmapping(4);
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        light.TransformChanged();
        scene->lights.push_back(&light);
    }
    // This first call brings the update count to one, the value the check after the timed loop
    // expects.
    gi::UpdateLights(scene->client); // the client has seen them all
    return *scene;
}

void BM_GILightDiffOrvex(benchmark::State& state)
{
    LightScene& scene = Scene();
    for (auto _ : state)
        gi::UpdateLights(scene.client);
    // The library may call this function several times with different iteration counts. The scene
    // persists between the calls, so the count must still be one after each of them.
    if (scene.client.updates != 1 || scene.client.GetKnownLights().size() != (size_t)kLights)
        state.SkipWithError("the unchanged lights were reported again");
    state.SetItemsProcessed(state.iterations() * kLights);
}
BENCHMARK(BM_GILightDiffOrvex)->Name("GILightDiff1000/Orvex")->Unit(benchmark::kMicrosecond);

// The peer: the same gathering and the bytes the light hash reads, one XXH3 call a light, then
// the sorted hashes compared with the previous frame's.
struct LightBytes
{
    SInt32 type;
    SInt32 matrix[16];
    float range, spotAngle;
    ColorRGBAf colour;
    float intensity, bounce;
    SInt32 shadows;
    // Nothing assigns these words; the memset in the loop keeps them zero.
    SInt32 zeros[4];
    UInt32 version;
};

bool XXHLess(const XXH128_hash_t& a, const XXH128_hash_t& b)
{
    // Any strict order would do, as long as equal hashes end up side by side and both frames are
    // sorted alike.
    return a.high64 != b.high64 ? a.high64 < b.high64 : a.low64 < b.low64;
}

void BM_GILightDiffXXH3(benchmark::State& state)
{
    LightScene& scene = Scene();
    std::vector<XXH128_hash_t> previous, current;
    bool same = true;
    for (auto _ : state)
    {
        current.clear();
        LightManager& manager = GetLightManager();
        for (Light* light = manager.GetFirstLight(); light != nullptr; light = manager.GetNextLight(light))
        {
            if (light->IsPersistent() || !light->GetEnabled() || !light->GetGameObject().IsActive())
                continue;
            const int mode = light->GetLightmappingForBake();
            // Passes only modes with no bit outside 4: mode 4 gives 4 and is kept, mode 6 also
            // gives 4 and is skipped, and mode 2 gives 0 and is skipped.
            if ((mode & 4) != mode)
                continue;
            LightBytes bytes;
            // The hash covers the raw bytes of the structure, so unset fields and any padding must
            // be zero, or equal lights could hash differently.
            memset(&bytes, 0, sizeof(bytes));
            bytes.type = light->GetType();
            const Matrix4x4f& m = light->GetWorldToLocalMatrix();
            // The matrix is hashed as whole thousandths, so tiny differences can vanish: 0.25
            // becomes 250.5 and is cut to 250, while 0.0001 becomes 0.6 and is cut to 0.
            for (int k = 0; k < 16; ++k)
                bytes.matrix[k] = (SInt32)(m.m_Data[k] * 1000.0f + 0.5f);
            bytes.range = light->GetRange();
            bytes.spotAngle = light->GetSpotAngle();
            bytes.colour = light->GetColor();
            bytes.intensity = light->GetIntensity();
            bytes.bounce = light->GetBounceIntensity();
            bytes.shadows = light->GetShadows();
            bytes.version = kGIHashVersion;
            current.push_back(XXH3_128bits(&bytes, sizeof(bytes)));
        }
        std::sort(current.begin(), current.end(), XXHLess);
        // std::unique removes only neighbouring duplicates, so it has to follow the sort. Lights
        // with identical bytes count once.
        current.erase(std::unique(current.begin(), current.end(),
                                  [](const XXH128_hash_t& a, const XXH128_hash_t& b)
                                  { return XXH128_isEqual(a, b); }),
                      current.end());
        // The sizes are compared first because this form of std::equal reads as many elements from
        // the second range as the first one has. In the first iteration the previous list is
        // empty, so the result is false.
        same =
            previous.size() == current.size() && std::equal(previous.begin(), previous.end(), current.begin(),
                                                            [](const XXH128_hash_t& a, const XXH128_hash_t& b)
                                                            { return XXH128_isEqual(a, b) != 0; });
        // The swap hands this frame's hashes to the next iteration and keeps both allocations;
        // clear() then empties the older list without freeing it.
        previous.swap(current);
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(state.iterations() * kLights);
}
BENCHMARK(BM_GILightDiffXXH3)->Name("GILightDiff1000/XXH3OneCall")->Unit(benchmark::kMicrosecond);

const int kSide = 256;

std::vector<ColorRGBA32>& Image()
{
    static std::vector<ColorRGBA32> s_Image = []
    {
        std::vector<ColorRGBA32> image((size_t)kSide * kSide);
        std::mt19937 random(4920);
        for (ColorRGBA32& c : image)
        {
            // One 32-bit draw fills all four channels. The fixed seed gives both image benchmarks
            // the same pixels.
            const UInt32 v = random();
            memcpy(&c, &v, 4);
        }
        return image;
    }();
    return s_Image;
}

// In place, as the charts run it; the pixels it leaves behind are as good to time as any.
void BM_GIDownsampleOrvex(benchmark::State& state)
{
    // The downsampling writes into its input, so it gets a copy and the shared image stays
    // unchanged for the other benchmark.
    std::vector<ColorRGBA32> work = Image();
    for (auto _ : state)
    {
        Downsample(work.data(), kSide, kSide, kSide);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GIDownsampleOrvex)->Name("GIDownsample256/Orvex")->Unit(benchmark::kMicrosecond);

void BM_GIDownsampleOpenCV(benchmark::State& state)
{
    std::vector<ColorRGBA32> work = Image();
    // The Mat only wraps the vector's memory without copying it, so the vector must outlive it and
    // must not be resized.
    const cv::Mat source(kSide, kSide, CV_8UC4, work.data());
    // The target already has the final size and type, so cv::resize writes into it without
    // allocating in the loop.
    cv::Mat target(kSide / 2, kSide / 2, CV_8UC4);
    for (auto _ : state)
    {
        // With both scale factors at 0 the scale follows from the sizes. Halving by area averages
        // each 2 x 2 block into one pixel.
        cv::resize(source, target, cv::Size(kSide / 2, kSide / 2), 0.0, 0.0, cv::INTER_AREA);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    // Items are source pixels, 65536 an iteration, as in the engine's row, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GIDownsampleOpenCV)->Name("GIDownsample256/OpenCVInterArea")->Unit(benchmark::kMicrosecond);
} // namespace
