// One kit update of a system of 64 × 64 output texels gathering from 1,024 input points, 16
// points per texel, lit by one directional light, on the calling thread; beside Eigen's row-major
// sparse matrix of the same 65,536 weights times the points' 4-channel lighting. The update also
// lights the points and encodes the texels (RGBM and direction), which the peer does not.

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/UpdateManager.h"

#include <Eigen/Sparse>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Times the gathering of light from points to texels, once through the kit's update manager and
// once as a sparse matrix product. Both read one system, built on first use and static, so the
// core and workspace whose addresses the manager receives outlive it. The Eigen side rebuilds the
// same weights as triplets before its timed loop.
const int kSolveSide = 64;
const int kSolvePoints = 1024;
const int kSolveEntries = 16;

struct SolveBenchSystem
{
    Enlighten::RadSystemCore core;
    Enlighten::InputWorkspace workspace;

    SolveBenchSystem()
    {
        // The fixed seed gives the same wiring on every run of one build.
        std::mt19937 random(7);
        // Both ends are inclusive, hence the minus one.
        std::uniform_int_distribution<int> pick(0, kSolvePoints - 1);
        std::uniform_real_distribution<float> weight(0.01f, 0.1f);
        core.guid.bytes[0] = 1;
        core.environmentResolution = 8;
        core.pointCount = kSolvePoints;
        core.outputWidth = core.outputHeight = kSolveSide;
        // 32 × 32 albedo texels give each of the 1,024 points its own: point 40 takes texel (8,
        // 1).
        core.albedoWidth = core.albedoHeight = 32;
        workspace.guid = core.guid;
        for (int i = 0; i < kSolvePoints; ++i)
        {
            Enlighten::InputPoint point;
            point.position.x = (float)(i % 32);
            point.position.y = (float)(i / 32);
            point.normal.z = 1.0f;
            point.albedoTexel.x = (UInt16)(i % 32);
            point.albedoTexel.y = (UInt16)(i / 32);
            workspace.points.push_back(point);
        }
        // The leading 0 lets texel t own the entries from offsets[t] up to offsets[t + 1]; texel 1
        // owns 16 to 31. There is therefore one more offset than texels.
        core.texelTransport.offsets.push_back(0);
        for (int t = 0; t < kSolveSide * kSolveSide; ++t)
        {
            Enlighten::RadTexel texel;
            // Half-unit steps spread 64 texels over 0 to 31.5, matching the points' 0 to 31.
            texel.position.x = 0.5f * (float)(t % kSolveSide);
            texel.position.y = 0.5f * (float)(t / kSolveSide);
            texel.position.z = -0.25f;
            texel.normal.z = 1.0f;
            core.texels.push_back(texel);
            for (int k = 0; k < kSolveEntries; ++k)
            {
                core.texelTransport.sources.push_back((UInt32)pick(random));
                core.texelTransport.weights.push_back(weight(random));
            }
            core.texelTransport.offsets.push_back((UInt32)core.texelTransport.sources.size());
        }
    }
};

SolveBenchSystem& GetSolveBenchSystem()
{
    static SolveBenchSystem system;
    return system;
}

void BM_GISolveOrvex(benchmark::State& state)
{
    SolveBenchSystem& data = GetSolveBenchSystem();
    Enlighten::UpdateManagerProperties properties;
    Enlighten::MultithreadCpuUpdateManager* manager = Enlighten::MultithreadCpuUpdateManager::Create(properties);
    Enlighten::BaseSystem* system = manager->AllocateSystem(&data.core, &data.workspace, nullptr, 1);
    manager->EnqueueAddSystem(system);
    Enlighten::InputLight light;
    light.m_Type = Enlighten::LIGHT_TYPE_DIRECTIONAL_LIGHT;
    light.m_Direction = Geo::v128{0.3f, 0.2f, -0.9f, 0.0f};
    light.m_Colour = Geo::v128{1.0f, 0.9f, 0.8f, 1.0f};
    Geo::GeoGuid lightId;
    lightId.bytes[0] = 2;
    manager->EnqueueUpdateLight(lightId, light, true, false, 0, 1);
    // Runs untimed after the system and the light are queued, so the first update stays out of the
    // measurement.
    manager->Update();
    for (auto _ : state)
    {
        // Set before every update so that each iteration starts from the same counter value.
        system->SetUpdateCounter(1);
        benchmark::DoNotOptimize(manager->Update());
        benchmark::ClobberMemory();
    }
    manager->Release();
}

void BM_GISolveEigen(benchmark::State& state)
{
    SolveBenchSystem& data = GetSolveBenchSystem();
    const Enlighten::Transport& transport = data.core.texelTransport;
    typedef Eigen::SparseMatrix<float, Eigen::RowMajor> Sparse;
    typedef Eigen::Matrix<float, Eigen::Dynamic, 4, Eigen::RowMajor> Channels;
    std::vector<Eigen::Triplet<float>> triplets;
    for (UInt32 row = 0; row < transport.GetRowCount(); ++row)
        for (UInt32 k = transport.RowBegin(row); k < transport.RowEnd(row); ++k)
            triplets.emplace_back((int)row, (int)transport.sources[k], transport.weights[k]);
    Sparse gather(kSolveSide * kSolveSide, kSolvePoints);
    // Eigen adds up triplets with the same row and column. A texel may draw one point twice, so
    // the matrix can hold slightly fewer than 65,536 entries while the sums stay the same.
    gather.setFromTriplets(triplets.begin(), triplets.end());
    Channels lighting = Channels::Constant(kSolvePoints, 4, 0.5f);
    Channels texels(kSolveSide * kSolveSide, 4);
    for (auto _ : state)
    {
        // noalias writes straight into texels without a temporary, which is valid because texels
        // is not an operand of the product.
        texels.noalias() = gather * lighting;
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_GISolveOrvex)->Name("GISolve64/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GISolveEigen)->Name("GISolve64/EigenSparse")->Unit(benchmark::kMicrosecond);
