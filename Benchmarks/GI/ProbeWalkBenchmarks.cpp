// 10,000 jittered probes tetrahedralised by CGAL's Delaunay triangulation, its finite cells taken
// as inner cells. 10^6 queries inside the hull, coherent (a smooth path, each query starting from
// the last cell) and random (uniform, each starting from the last cell), located by the probe walk
// beside CGAL's locate from the same kind of hint plus the four barycentric weights. The mean
// number of moves per query is reported.

#include "Runtime/Camera/LightProbes.h"

#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_cell_base_with_info_3.h>
#include <CGAL/Triangulation_vertex_base_with_info_3.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
typedef CGAL::Triangulation_vertex_base_with_info_3<int, Kernel> VertexBase;
typedef CGAL::Triangulation_cell_base_with_info_3<int, Kernel> CellBase;
typedef CGAL::Triangulation_data_structure_3<VertexBase, CellBase> DataStructure;
typedef CGAL::Delaunay_triangulation_3<Kernel, DataStructure> Delaunay;
typedef Kernel::Point_3 Point;

const int kQueries = 1000000;
const int kSide[3] = {20, 20, 25}; // 10,000 probes

struct ProbeWalkScene
{
    Delaunay delaunay;
    LightProbes::LightProbeData data;
    std::vector<Vector3f> coherent;
    std::vector<Vector3f> random;
};

// Inverse of the 3x3 matrix with columns a, b, c, into the cell's matrix.
void SetInverse(Tetrahedron& cell, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const double m[3][3] = {{a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
        {
            // inverse[r][col] = cofactor[col][r] / det
            const int r1 = (col + 1) % 3, r2 = (col + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            cell.matrix.Get(r, col) = (float)((m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det);
        }
}

ProbeWalkScene& Scene()
{
    static ProbeWalkScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    scene = new ProbeWalkScene;
    std::mt19937 random(10000);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    std::vector<std::pair<Point, int>> points;
    for (int x = 0; x < kSide[0]; ++x)
        for (int y = 0; y < kSide[1]; ++y)
            for (int z = 0; z < kSide[2]; ++z)
            {
                const Vector3f p(x + jitter(random), y + jitter(random), z + jitter(random));
                points.push_back(std::make_pair(Point(p.x, p.y, p.z), (int)scene->data.m_Positions.size()));
                scene->data.m_Positions.push_back(p);
            }
    scene->delaunay.insert(points.begin(), points.end());

    int index = 0;
    for (auto cell = scene->delaunay.finite_cells_begin(); cell != scene->delaunay.finite_cells_end(); ++cell)
        cell->info() = index++;
    dynamic_array<Tetrahedron>& cells = scene->data.m_Tetrahedralization.m_Tetrahedra;
    cells.resize_initialized((size_t)index);
    for (auto cell = scene->delaunay.finite_cells_begin(); cell != scene->delaunay.finite_cells_end(); ++cell)
    {
        Tetrahedron& t = cells[(size_t)cell->info()];
        for (int k = 0; k < 4; ++k)
        {
            t.indices[k] = cell->vertex(k)->info();
            // Hull faces keep to their own cell: a query inside the hull never crosses them.
            t.neighbors[k] =
                scene->delaunay.is_infinite(cell->neighbor(k)) ? cell->info() : cell->neighbor(k)->info();
        }
        const dynamic_array<Vector3f>& p = scene->data.m_Positions;
        const Vector3f& p3 = p[(size_t)t.indices[3]];
        SetInverse(t, p[(size_t)t.indices[0]] - p3, p[(size_t)t.indices[1]] - p3,
                   p[(size_t)t.indices[2]] - p3);
    }

    // Inside the hull: the grid's inner box less the jitter.
    std::uniform_real_distribution<float> ux(0.5f, kSide[0] - 1.5f), uy(0.5f, kSide[1] - 1.5f),
        uz(0.5f, kSide[2] - 1.5f);
    for (int i = 0; i < kQueries; ++i)
        scene->random.push_back(Vector3f(ux(random), uy(random), uz(random)));
    // A smooth path through the box, 0.01 to 0.05 units a step.
    for (int i = 0; i < kQueries; ++i)
    {
        const float s = i * 1e-3f;
        scene->coherent.push_back(Vector3f(9.5f + 8.5f * std::sin(s * 3.1f),
                                           9.5f + 8.5f * std::sin(s * 2.3f + 1.0f),
                                           12.0f + 11.0f * std::sin(s * 1.7f + 2.0f)));
    }
    return *scene;
}

void RunOrvex(benchmark::State& state, const std::vector<Vector3f>& queries)
{
    const LightProbes::LightProbeData& data = Scene().data;
    long long moves = 0;
    for (auto _ : state)
    {
        int hint = -1;
        float sum = 0.0f;
        for (const Vector3f& q : queries)
        {
            Vector4f weights;
            float t = 0.0f;
            int steps = 0;
            data.GetLightProbeInterpolationWeights(q, hint, weights, t, steps);
            moves += steps;
            sum += weights.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["meanSteps"] = (double)moves / ((double)state.iterations() * (double)queries.size());
    state.SetItemsProcessed(state.iterations() * (SInt64)queries.size());
}

void RunCgal(benchmark::State& state, const std::vector<Vector3f>& queries)
{
    const Delaunay& delaunay = Scene().delaunay;
    for (auto _ : state)
    {
        Delaunay::Cell_handle hint;
        double sum = 0.0;
        for (const Vector3f& q : queries)
        {
            const Point p(q.x, q.y, q.z);
            hint = delaunay.locate(p, hint);
            // The barycentric weights of the point in the cell, as volume ratios.
            const Point& a = hint->vertex(0)->point();
            const Point& b = hint->vertex(1)->point();
            const Point& c = hint->vertex(2)->point();
            const Point& d = hint->vertex(3)->point();
            const double total = CGAL::volume(a, b, c, d);
            const double w0 = CGAL::volume(p, b, c, d) / total;
            const double w1 = CGAL::volume(a, p, c, d) / total;
            const double w2 = CGAL::volume(a, b, p, d) / total;
            sum += w0 + w1 + w2 + (1.0 - w0 - w1 - w2);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (SInt64)queries.size());
}

void BM_ProbeWalkOrvexCoherent(benchmark::State& state)
{
    RunOrvex(state, Scene().coherent);
}
BENCHMARK(BM_ProbeWalkOrvexCoherent)->Name("ProbeWalk10k/OrvexCoherent")->Unit(benchmark::kMillisecond);

void BM_ProbeWalkCgalCoherent(benchmark::State& state)
{
    RunCgal(state, Scene().coherent);
}
BENCHMARK(BM_ProbeWalkCgalCoherent)->Name("ProbeWalk10k/CgalCoherent")->Unit(benchmark::kMillisecond);

void BM_ProbeWalkOrvexRandom(benchmark::State& state)
{
    RunOrvex(state, Scene().random);
}
BENCHMARK(BM_ProbeWalkOrvexRandom)->Name("ProbeWalk10k/OrvexRandom")->Unit(benchmark::kMillisecond);

void BM_ProbeWalkCgalRandom(benchmark::State& state)
{
    RunCgal(state, Scene().random);
}
BENCHMARK(BM_ProbeWalkCgalRandom)->Name("ProbeWalk10k/CgalRandom")->Unit(benchmark::kMillisecond);
} // namespace

// The family's main, which starts the memory manager, is the bake-job benchmarks'.
