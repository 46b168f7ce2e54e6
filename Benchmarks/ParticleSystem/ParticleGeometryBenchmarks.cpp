// Billboard geometry of 100,000 particles (random rotations, sizes and colours) into a mapped
// buffer beside a loop writing the same vertices with the same arithmetic; the sort of 50,000
// particles by depth beside std::sort of the same keys and a gather of the arrays.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemSorting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Two pairs of benchmarks run over random particle stores that are filled once and then shared.
// The billboard pair reads the same store and an identical BillboardSetup, and each writes four
// vertices per particle into its mapped buffer. The sorting pair copies the store into a work set
// outside the timed part and reorders that copy. The shared stores must therefore stay unmodified,
// or one benchmark would change the input of the next.
const size_t kBillboards = 100000;
const size_t kSorted = 50000;

// Returns the cached store for a size, filling it on the first request. Slot 0 is for kBillboards
// and slot 1 for any other n; a filled slot is returned without checking n, so a third size would
// need its own slot.
ParticleSystemParticles& RandomStore(size_t n)
{
    static ParticleSystemParticles* stores[2] = {nullptr, nullptr};
    ParticleSystemParticles*& store = stores[n == kBillboards ? 0 : 1];
    if (store != nullptr)
        return *store;
    store = new ParticleSystemParticles;
    // A fixed seed gives the same particles on each run of the same build.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    store->array_resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // x and y span -10 to 10 and z runs from -5 down to -55, so the particles lie in front of
        // a camera looking along negative z.
        store->position[i] = Vector3f(unit(random) * 20.0f - 10.0f, unit(random) * 20.0f - 10.0f, -5.0f - unit(random) * 50.0f);
        store->velocity[i] = store->animatedVelocity[i] = Vector3f::zero;
        store->rotation[i] = unit(random) * 6.2831853f;
        store->size[i] = 0.1f + unit(random);
        store->color[i] = ColorRGBA32((UInt8)(random() & 255), (UInt8)(random() & 255), (UInt8)(random() & 255), 255);
        store->randomSeed[i] = (UInt32)random();
        store->lifetime[i] = store->startLifetime[i] = 5.0f;
    }
    return *store;
}

// The temp pointers refer to this object's own colors and sizes vectors, so a copied setup would
// still point into the original, and the vectors must not be resized after construction.
struct BillboardSetup
{
    ParticleSystemGeomConstInputData input = {};
    ParticleSystemRendererData settings = {};
    ParticleSystemParticlesTempData temp;
    Matrix4x4f toView;
    Matrix4x4f viewToWorld;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    std::vector<ParticleSystemVertex> mapped;

    BillboardSetup()
    {
        ParticleSystemParticles& p = RandomStore(kBillboards);
        // Colours and sizes are separate per-draw copies; the geometry reads these and not the
        // store's own arrays.
        colors.assign(p.color.begin(), p.color.end());
        sizes.assign(p.size.begin(), p.size.end());
        temp.color = colors.data();
        temp.size = sizes.data();
        temp.allocatedCount = kBillboards;
        // 0.0998334 and 0.9950042 are the sine and cosine of 0.1, which makes a turn of 0.2
        // radians about y.
        toView.SetTR(Vector3f(0.5f, -1.0f, -2.0f), Quaternionf(0.0f, 0.0998334f, 0.0f, 0.9950042f));
        Matrix4x4f::Invert_General3D(toView, viewToWorld);
        // The translation is cleared after inverting, since the matrix is used to turn corner
        // normals, which are directions.
        viewToWorld.SetPosition(Vector3f::zero);
        input.m_ViewMatrix = toView;
        input.m_TilesX = input.m_TilesY = 1;
        input.m_TileCount = input.m_TileWidth = input.m_TileHeight = 1.0f;
        // The limit is -0.5 times view z. The nearest possible particle is about 4.9 ahead, giving
        // roughly 2.45, while sizes stay below about 1.1, so the test runs but no size is cut.
        input.m_DepthSizeLimitScale = -0.5f;
        input.m_FixedSizeLimit = 0.0f;
        input.m_FlatNormal = Vector3f::zero;
        // This is 1 / sqrt(2). The corner vectors have length sqrt(2), so with a zero flat normal
        // the resulting normals have unit length.
        input.m_CornerNormalWeight = 0.70710677f;
        mapped.resize(4 * kBillboards);
    }
};

void BM_ParticleBillboards(benchmark::State& state)
{
    BillboardSetup setup;
    const ParticleSystemParticles& p = RandomStore(kBillboards);
    for (auto _ : state)
    {
        GenerateParticleGeometry<kParticleRenderBillboard>(setup.mapped.data(), setup.input, setup.settings, p,
                                                           setup.temp, 0, kBillboards, setup.toView,
                                                           setup.viewToWorld);
        benchmark::DoNotOptimize(setup.mapped.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kBillboards);
}
BENCHMARK(BM_ParticleBillboards)->Name("ParticleBillboards/Orvex")->Unit(benchmark::kMicrosecond);

void BM_ParticleBillboardsPlainLoop(benchmark::State& state)
{
    BillboardSetup setup;
    const ParticleSystemParticles& p = RandomStore(kBillboards);
    const ParticleSystemGeomConstInputData& in = setup.input;
    for (auto _ : state)
    {
        ParticleSystemVertex* out = setup.mapped.data();
        for (size_t i = 0; i < kBillboards; ++i, out += 4)
        {
            const Vector3f c = setup.toView.MultiplyPoint3(p.position[i]);
            const float limit = in.m_DepthSizeLimitScale * c.z + in.m_FixedSizeLimit;
            // A negative limit, as for a point behind the camera, leaves the size uncapped.
            const float size = limit >= 0.0f && setup.sizes[i] > limit ? limit : setup.sizes[i];
            const float h = 0.5f * size;
            const float rc = std::cos(p.rotation[i]);
            const float rs = std::sin(p.rotation[i]);
            // The corners of a square from -1 to 1, turned by the particle's rotation. At rotation
            // 0 they are (-1, 1), (1, 1), (1, -1) and (-1, -1), matching the order of us and vs; a
            // quarter turn moves the first corner to (1, 1).
            const Vector3f e[4] = {Vector3f(rs - rc, rs + rc, 0.0f), Vector3f(rs + rc, rc - rs, 0.0f),
                                   Vector3f(rc - rs, -rs - rc, 0.0f), Vector3f(-rs - rc, rs - rc, 0.0f)};
            const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
            const float vs[4] = {1.0f, 1.0f, 0.0f, 0.0f};
            for (int j = 0; j < 4; ++j)
            {
                out[j].position = c + e[j] * h;
                out[j].normal = in.m_FlatNormal + setup.viewToWorld.MultiplyVector3(e[j]) * in.m_CornerNormalWeight;
                out[j].color = setup.colors[i];
                out[j].uv = Vector2f(us[j], vs[j]);
                out[j].tangent = Vector4f(us[j], vs[j], 0.0f, 0.0f);
            }
        }
        benchmark::DoNotOptimize(setup.mapped.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kBillboards);
}
BENCHMARK(BM_ParticleBillboardsPlainLoop)->Name("ParticleBillboards/PlainLoop")->Unit(benchmark::kMicrosecond);

void BM_ParticleSort(benchmark::State& state)
{
    const ParticleSystemParticles& original = RandomStore(kSorted);
    ParticleSystemParticles work;
    // With an identity view, depth is the particle's own z, which lets the std::sort version build
    // its keys straight from position.
    const Matrix4x4f view = Matrix4x4f::CreateIdentity();
    for (auto _ : state)
    {
        // Restoring the unsorted order is kept off the clock. Without the restore, later
        // iterations would sort data already in order.
        state.PauseTiming();
        work.array_assign(original);
        state.ResumeTiming();
        Sort(view, work, 1, nullptr, false);
        benchmark::DoNotOptimize(work.position.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kSorted);
}
BENCHMARK(BM_ParticleSort)->Name("ParticleSort/Orvex")->Unit(benchmark::kMicrosecond);

// The same keys by std::sort, then every array gathered into its sorted order and copied back.
template <class T> void Gather(dynamic_array<T>& array, const std::vector<ParticleSort>& order, std::vector<T>& scratch)
{
    // The order's indices refer to the array before sorting, so it must stay intact until every
    // element has been read. The scratch vector keeps its capacity between arrays and iterations.
    scratch.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        scratch[i] = array[order[i].index];
    std::copy(scratch.begin(), scratch.end(), array.begin());
}

void BM_ParticleSortStdSort(benchmark::State& state)
{
    const ParticleSystemParticles& original = RandomStore(kSorted);
    ParticleSystemParticles work;
    std::vector<ParticleSort> keys(kSorted);
    std::vector<Vector3f> v3;
    std::vector<float> f;
    std::vector<ColorRGBA32> c;
    std::vector<UInt32> u;
    for (auto _ : state)
    {
        state.PauseTiming();
        work.array_assign(original);
        state.ResumeTiming();
        for (size_t i = 0; i < kSorted; ++i)
        {
            // Records where the particle came from, because std::sort moves the keys and Gather
            // needs the old position.
            keys[i].index = (UInt32)i;
            keys[i].key = ParticleSortKey(work.position[i].z);
        }
        // std::sort is not stable, so particles with equal keys may end up in either order.
        std::sort(keys.begin(), keys.end(), [](const ParticleSort& a, const ParticleSort& b) { return a.key < b.key; });
        // All nine arrays must be gathered with the same order, or the fields of different
        // particles would be mixed. An array added to the copied store needs a line here too.
        Gather(work.position, keys, v3);
        Gather(work.velocity, keys, v3);
        Gather(work.animatedVelocity, keys, v3);
        Gather(work.rotation, keys, f);
        Gather(work.size, keys, f);
        Gather(work.color, keys, c);
        Gather(work.randomSeed, keys, u);
        Gather(work.lifetime, keys, f);
        Gather(work.startLifetime, keys, f);
        benchmark::DoNotOptimize(work.position.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kSorted);
}
BENCHMARK(BM_ParticleSortStdSort)->Name("ParticleSort/StdSort")->Unit(benchmark::kMicrosecond);
} // namespace
