// The per-renderer reflection query: 10,000 renderer boxes against 64 cube probes, beside a plain
// loop over the same overlap volumes that keeps the best two with a partial sort.

#include "Runtime/GI/ReflectionProbes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Measures how long it takes to find the reflection probes that matter for each renderer box and
// the blend weight between them. A shared scene is built on the first call and only read
// afterwards. In each iteration both benchmarks go through all the renderers and add up the
// weights, so the work has a result the compiler must keep.
const int kProbes = 64;
const int kRenderers = 10000;

struct SampleScene
{
    // Parallel to records: index i in both is the same probe, and the query receives the two
    // arrays with a single count.
    std::vector<AABB> probes;
    std::vector<ReflectionProbes::CubeRecord> records;
    std::vector<AABB> renderers;
};

// An 8 x 8 grid of probe boxes of 12 m over a 64 m square; renderers of 0.5 to 3 m anywhere in it.
const SampleScene& Scene()
{
    static SampleScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    scene = new SampleScene();
    for (int i = 0; i < kProbes; ++i)
    {
        // Centres lie 8 m apart and boxes reach 6 m each way, so neighbours share 4 m: the first
        // two span -2 to 10 and 6 to 18 along x. Many renderers therefore touch several probes.
        const Vector3f centre(4.0f + 8.0f * (float)(i % 8), 2.0f, 4.0f + 8.0f * (float)(i / 8));
        scene->probes.push_back(AABB(centre, Vector3f(6.0f, 6.0f, 6.0f)));
        ReflectionProbes::CubeRecord record = {};
        record.position = centre;
        scene->records.push_back(record);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0.0f, 64.0f);
    // Half sizes, since AABB takes a centre and an extent.
    std::uniform_real_distribution<float> size(0.25f, 1.5f);
    for (int i = 0; i < kRenderers; ++i)
        scene->renderers.push_back(
            AABB(Vector3f(position(random), size(random), position(random)),
                 Vector3f(size(random), size(random), size(random))));
    return *scene;
}

void BM_ReflectionSampleOrvex(benchmark::State& state)
{
    const SampleScene& scene = Scene();
    const ReflectionSample defaultSample;
    ReflectionSample out;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (const AABB& bounds : scene.renderers)
        {
            SampleReflectionProbes(scene.probes.data(), scene.records.data(), scene.probes.size(), defaultSample,
                                   bounds, kProbeUsageBlend, out);
            sum += out.blendFactor;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_ReflectionSampleOrvex)->Name("ReflectionSample/Orvex")->Unit(benchmark::kMicrosecond);

// The peer: every overlap volume into a list, the best two by std::partial_sort, the same weight.
void BM_ReflectionSamplePlainLoop(benchmark::State& state)
{
    const SampleScene& scene = Scene();
    std::vector<std::pair<float, int>> overlaps;
    // A renderer can overlap at most all the probes, so the list never grows inside the timed
    // loop; clear keeps the capacity.
    overlaps.reserve(kProbes);
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (const AABB& bounds : scene.renderers)
        {
            overlaps.clear();
            const Vector3f bMin = bounds.GetCenter() - bounds.GetExtent();
            const Vector3f bMax = bounds.GetCenter() + bounds.GetExtent();
            for (int i = 0; i < kProbes; ++i)
            {
                const AABB& probe = scene.probes[(size_t)i];
                const Vector3f aMin = probe.GetCenter() - probe.GetExtent();
                const Vector3f aMax = probe.GetCenter() + probe.GetExtent();
                float volume = 1.0f;
                bool apart = false;
                for (int k = 0; k < 3 && !apart; ++k)
                {
                    // The comparisons are strict, so boxes that merely touch still count as
                    // overlapping. The first separated axis ends the loop, and the unfinished
                    // volume is dropped.
                    apart = aMin[k] > bMax[k] || bMin[k] > aMax[k];
                    // The floor keeps a flat overlap from zeroing the volume: 2 by 3 by 0 gives
                    // 0.00006.
                    volume *= std::max(std::min(aMax[k], bMax[k]) - std::max(aMin[k], bMin[k]), 0.00001f);
                }
                if (!apart)
                    overlaps.push_back(std::make_pair(volume, i));
            }
            // With no overlap or just one, the sort has nothing to choose between and the weight
            // stays 1.
            const size_t keep = std::min<size_t>(2, overlaps.size());
            std::partial_sort(overlaps.begin(), overlaps.begin() + keep, overlaps.end(),
                              [](const std::pair<float, int>& a, const std::pair<float, int>& b)
                              { return a.first > b.first; });
            float weight = 1.0f;
            if (keep == 2 && overlaps[1].first > 0.0f)
                weight = overlaps[0].first / (overlaps[0].first + overlaps[1].first);
            // With two overlaps the larger volume comes first, so the weight runs from 0.5 to 1:
            // volumes 6 and 2 give 0.75.
            sum += weight;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
BENCHMARK(BM_ReflectionSamplePlainLoop)->Name("ReflectionSample/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
