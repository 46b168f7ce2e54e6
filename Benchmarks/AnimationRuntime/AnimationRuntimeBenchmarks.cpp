// The runtime's per-frame pose conversion beside the same transform composition written with glm,
// and its value blending beside a hand loop over plain arrays.
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace
{
using namespace kinetra;
using math::float4;

const int kNodes = 128;

// Node i has children 2i + 1 and 2i + 2, so node 5 hangs below 2 and node 127 below 63. A parent's
// index is lower than its child's, which lets one forward loop find the parent's global transform
// ready.
int ParentOf(int i)
{
    return i == 0 ? -1 : (i - 1) / 2;
}

float4 RotationOf(int i)
{
    return math::quatNormalize(float4(0.01f * i, 0.3f, -0.02f * i, 1));
}

// Local to global over a 128-node binary tree.
void BM_KinetraPoseGlobal(benchmark::State& state)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    skeleton::Skeleton* tree = skeleton::CreateSkeleton(kNodes, 0, allocator);
    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(tree, allocator);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(tree, allocator);
    for (int i = 0; i < kNodes; ++i)
    {
        tree->m_Node[i].m_ParentId = ParentOf(i);
        local->m_X[i] = math::xform(float4(0.1f * i, 1, 0, 0), RotationOf(i), float4(1, 1, 1, 1));
    }
    for (auto _ : state)
    {
        skeleton::SkeletonPoseComputeGlobal(tree, local, global);
        // The pointer escapes and memory is clobbered, so the compiler has to perform the pose
        // writes in each iteration.
        benchmark::DoNotOptimize(global->m_X.Get());
        benchmark::ClobberMemory();
    }
    // The poses were created from the skeleton, so they go first and the tree last.
    skeleton::DestroySkeletonPose(global, allocator);
    skeleton::DestroySkeletonPose(local, allocator);
    skeleton::DestroySkeleton(tree, allocator);
}

struct GlmTransform
{
    glm::vec3 t;
    glm::quat q;
    glm::vec3 s;
};

void BM_GlmPoseGlobal(benchmark::State& state)
{
    std::vector<GlmTransform> local(kNodes), global(kNodes);
    std::vector<int> parents(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        parents[i] = ParentOf(i);
        const float4 q = RotationOf(i);
        // glm's quaternion constructor takes w first, while float4 keeps it last.
        local[i] = {glm::vec3(0.1f * i, 1, 0), glm::quat(q.w, q.x, q.y, q.z), glm::vec3(1)};
    }
    for (auto _ : state)
    {
        global[0] = local[0];
        for (int i = 1; i < kNodes; ++i)
        {
            const GlmTransform& p = global[parents[i]];
            // The local offset is scaled by the parent, then rotated, then moved. The product of
            // rotations is normalised at each node, so length errors do not grow down the seven
            // levels of the tree.
            global[i].t = p.t + p.q * (p.s * local[i].t);
            global[i].q = glm::normalize(p.q * local[i].q);
            global[i].s = p.s * local[i].s;
        }
        benchmark::DoNotOptimize(global.data());
        benchmark::ClobberMemory();
    }
}

const UInt32 kValues = 256;

// Two inputs of 256 positions and 256 floats blended over a default.
void BM_KinetraBlend(benchmark::State& state)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    // The first 256 entries are positions and the next 256 floats. BM_HandBlend lays out its mask
    // the same way, with float i at kValues + i.
    std::vector<UInt32> types(2 * kValues, kPositionType);
    for (UInt32 i = kValues; i < 2 * kValues; ++i)
        types[i] = kFloatType;
    ValueArrayConstant* layout = CreateValueArrayConstant(types.data(), (UInt32)types.size(), allocator);
    // Element 0 holds the defaults, 1 and 2 are the inputs and 3 receives the result.
    ValueArray* arrays[4];
    for (ValueArray*& values : arrays)
        values = CreateValueArray(layout, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
    SetValueMask(mask, true);
    for (UInt32 i = 0; i < kValues; ++i)
    {
        arrays[1]->m_PositionValues[i] = float4(1, 0, (float)i, 0);
        arrays[2]->m_PositionValues[i] = float4(0, 1, (float)i, 0);
        arrays[1]->m_FloatValues[i] = (float)i;
    }
    const ValueArray* inputs[2] = {arrays[1], arrays[2]};
    // The weights add up to 0.6, so the defaults take part with the remaining 0.4. Weights adding
    // up to 1 would leave them no share.
    const float weights[2] = {0.3f, 0.3f};
    for (auto _ : state)
    {
        ValueArrayBlend(arrays[0], arrays[3], inputs, weights, 2, mask);
        benchmark::DoNotOptimize(arrays[3]->m_PositionValues.Get());
        benchmark::ClobberMemory();
    }
    // The mask and the arrays were made from the layout, so the layout is destroyed after them.
    DestroyValueArrayMask(mask, allocator);
    for (ValueArray* values : arrays)
        DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(layout, allocator);
}

void BM_HandBlend(benchmark::State& state)
{
    std::vector<float4> defaults(kValues), a(kValues), b(kValues), out(kValues);
    std::vector<float> defaultFloats(kValues), af(kValues), bf(kValues), outFloats(kValues);
    std::vector<bool> mask(2 * kValues, true);
    for (UInt32 i = 0; i < kValues; ++i)
    {
        a[i] = float4(1, 0, (float)i, 0);
        b[i] = float4(0, 1, (float)i, 0);
        af[i] = (float)i;
    }
    // The share of the defaults is worked out once, 1 - 0.3 - 0.3 = 0.4. Float 10 comes out as 0.3
    // * 10 + 0.3 * 0 + 0.4 * 0 = 3.
    const float wa = 0.3f, wb = 0.3f, rest = 1 - wa - wb;
    for (auto _ : state)
    {
        for (UInt32 i = 0; i < kValues; ++i)
            if (mask[i])
                out[i] = wa * a[i] + wb * b[i] + rest * defaults[i];
        for (UInt32 i = 0; i < kValues; ++i)
            if (mask[kValues + i])
                outFloats[i] = wa * af[i] + wb * bf[i] + rest * defaultFloats[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(outFloats.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_KinetraPoseGlobal)->Name("SkeletonPoseGlobal/OrvexKinetra")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlmPoseGlobal)->Name("SkeletonPoseGlobal/Glm")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KinetraBlend)->Name("ValueArrayBlend/OrvexKinetra")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandBlend)->Name("ValueArrayBlend/HandLoop")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Has to run before the benchmarks, which create their skeletons and value arrays through
    // engine allocators.
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
