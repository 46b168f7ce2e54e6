// One carving pass over a 10 x 10-tile mesh under 100 seeded, yawed box obstacles: every tile they
// touch rebuilt from its source block (PrepareCarving, Carve on the job queue, ApplyCarveResults),
// beside the bare polygon difference of the same tiles' polygons minus the same hulls' footprints
// with Clipper on the weld grid's integers (no detail meshes, merging, portals or block writing).
// The scaling family compares eight workers with one. Beside them, the pass's two halves alone:
// OrvexCutOnly the tiles' cuts on the calling thread (what the jobs do), OrvexTileSwapOnly the
// carved blocks taken out of the mesh and put back in (what the main thread does after the jobs,
// and what no worker can share).
#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMeshCarving.h"
#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/NavMeshTileCarving.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/External/Recast/Detour/Source/NavMeshQuadTiles.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <math.h>
#include <string.h>
#include <random>
#include <vector>

namespace
{
const int kTiles = 10;
const int kObstacles = 100;
// The carver's weld grid: a tile's size over 16384.
const double kWeldScale = 16384.0 / 4.0;

class World
{
  public:
    World()
    {
        BaseObjectManager::StaticInitialize();
        InstallNavigationClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        if (!GetNavMeshManager())
            InitializeNavMeshManager();
        SetIsWorldPlaying(true);

        NavMeshData& asset = *static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        const float tileSize = navtest::TileSize(4); // 4, as kWeldScale takes it
        asset.m_NavMeshParams = NavMeshParams{tileSize, 2.0f, 0.5f, 0.4f, navtest::kCellSize};
        for (int y = 0; y < kTiles; ++y)
            for (int x = 0; x < kTiles; ++x)
            {
                navtest::QuadTile t;
                t.tx = x;
                t.ty = y;
                int size = 0;
                unsigned char* data = navtest::BuildQuadTile(t, &size);
                asset.m_NavMeshTiles.emplace_back();
                asset.m_NavMeshTiles.back().m_MeshData.assign(data, data + size);
                dtFree(data);
            }
        m_Surface = GetNavMeshManager()->LoadData(&asset);

        std::mt19937 random(214);
        std::uniform_real_distribution<float> place(1.0f, kTiles * tileSize - 1.0f), half(0.2f, 0.8f),
            yaw(0.0f, 3.1415927f);
        for (int i = 0; i < kObstacles; ++i)
        {
            Orvex::GameObject& go = CreateGameObject("Obstacle", "Transform", nullptr);
            Transform& transform = *go.QueryComponentTransform();
            transform.SetPosition(Vector3f(place(random), 0.5f, place(random)));
            transform.SetRotation(AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), yaw(random)));
            AddComponent(go, "NavMeshObstacle", nullptr);
            NavMeshObstacle& obstacle = *go.QueryComponent<NavMeshObstacle>();
            obstacle.SetExtents(Vector3f(half(random), 0.5f, half(random)));
            obstacle.SetCarveOnlyStationary(false);
            obstacle.SetCarving(true);
        }
        // Registered and carved once; every pass after this re-cuts the whole layer.
        CreateJobQueue(0);
        GetNavMeshManager()->UpdatePostScript();
        GetNavMeshManager()->Update();
        BuildClipperInput();
        DestroyJobQueue();
    }

    void Pass()
    {
        NavMeshCarving& carving = *GetNavMeshManager()->GetCarving();
        carving.SetDirtyLayer(m_Surface);
        carving.PrepareCarving();
        carving.Carve();
        carving.ApplyCarveResults();
    }

    // Per affected tile: its source polygons and the footprints of the shapes that reach it.
    struct ClipTile
    {
        ClipperLib::Paths polygons;
        ClipperLib::Paths footprints;
    };
    std::vector<ClipTile> m_ClipTiles;

    // Per affected tile: its shapes in the order the job sorts them, and the carved block.
    struct CutTile
    {
        int surfaceId, x, y;
        std::vector<NavMeshCarveData> shapes;
        std::vector<unsigned char> carved;
    };
    std::vector<CutTile> m_CutTiles;

    void CutOnly() const
    {
        const NavMeshManager& manager = *GetNavMeshManager();
        const NavMeshParams& params = manager.GetNavMeshParams();
        for (const CutTile& tile : m_CutTiles)
        {
            const NavMeshTileData* source = manager.GetSourceTileDataAt(tile.surfaceId, tile.x, tile.y);
            unsigned char* data = nullptr;
            int size = 0;
            CarveNavMeshTile(&data, &size, source->m_MeshData.data(), (int)source->m_MeshData.size(),
                             tile.shapes.size(), tile.shapes.data(), params.walkableHeight, params.walkableRadius,
                             params.tileSize);
            dtFree(data);
        }
    }

    void TileSwapOnly() const
    {
        NavMeshManager& manager = *GetNavMeshManager();
        for (const CutTile& tile : m_CutTiles)
        {
            // The mesh frees what it is given, as it frees a carving job's block.
            unsigned char* data = (unsigned char*)dtAlloc((int)tile.carved.size());
            memcpy(data, tile.carved.data(), tile.carved.size());
            manager.RemoveTileAt(tile.surfaceId, tile.x, tile.y);
            manager.AddTile(data, (int)tile.carved.size(), tile.surfaceId);
        }
    }

  private:
    static ClipperLib::IntPoint Weld(float x, float z)
    {
        return ClipperLib::IntPoint((ClipperLib::cInt)llround(x * kWeldScale),
                                    (ClipperLib::cInt)llround(z * kWeldScale));
    }

    // The tiles and shapes one pass takes, read back from a pass prepared and then dropped.
    void BuildClipperInput()
    {
        NavMeshManager& manager = *GetNavMeshManager();
        NavMeshCarving& carving = *manager.GetCarving();
        const float radius = manager.GetNavMeshParams().walkableRadius;
        carving.SetDirtyLayer(m_Surface);
        carving.PrepareCarving();
        for (const NavMeshCarving::CarveDataArrays& tile : carving.GetCarveTiles())
        {
            ClipTile out;
            const NavMeshTileData* source =
                manager.GetSourceTileDataAt(tile.surfaceId, tile.tileX, tile.tileY);
            const unsigned char* block = source->m_MeshData.data();
            const dtMeshHeader* header = reinterpret_cast<const dtMeshHeader*>(block);
            const float* verts = reinterpret_cast<const float*>(block + sizeof(dtMeshHeader));
            const dtPoly* polys = reinterpret_cast<const dtPoly*>(verts + 3 * header->vertCount);
            for (int p = 0; p < header->polyCount; ++p)
            {
                ClipperLib::Path path;
                for (int k = 0; k < polys[p].vertCount; ++k)
                {
                    const float* v = &verts[polys[p].verts[k] * 3];
                    path.push_back(Weld(v[0], v[2]));
                }
                out.polygons.push_back(path);
            }
            for (const NavMeshCarveData& shape : tile.carveData)
            {
                // The box's corners on the ground, clockwise, grown by the agent radius as the hull is.
                dynamic_array<Vector2f> outline(kMemTempAlloc), grown(kMemTempAlloc);
                const Vector3f x = shape.xAxis * shape.extents.x, z = shape.zAxis * shape.extents.z;
                const float sx[4] = {-1, -1, 1, 1}, sz[4] = {-1, 1, 1, -1};
                for (int c = 0; c < 4; ++c)
                {
                    const Vector3f p = shape.position + x * sx[c] + z * sz[c];
                    outline.push_back(Vector2f(p.x, p.z));
                }
                const Vector2f e1 = outline[1] - outline[0], e2 = outline[2] - outline[1];
                if (e1.x * e2.y - e1.y * e2.x > 0) // counter-clockwise: turn it round
                    std::swap(outline[1], outline[3]);
                OffsetPolygon(grown, outline, radius);
                ClipperLib::Path path;
                for (const Vector2f& g : grown)
                    path.push_back(Weld(g.x, g.y));
                out.footprints.push_back(path);
            }
            m_ClipTiles.push_back(out);
            CutTile cut;
            cut.surfaceId = tile.surfaceId;
            cut.x = tile.tileX;
            cut.y = tile.tileY;
            cut.shapes.assign(tile.carveData.begin(), tile.carveData.end());
            std::sort(cut.shapes.begin(), cut.shapes.end(), NavMeshCarving::CompareCarveData);
            m_CutTiles.push_back(cut);
        }
        carving.Carve();
        carving.ApplyCarveResults();
        for (CutTile& cut : m_CutTiles)
        {
            const dtMeshTile* carved = manager.GetInternalNavMesh()->getTileAt(cut.surfaceId, cut.x, cut.y);
            cut.carved.assign(carved->data, carved->data + carved->dataSize);
        }
    }

    int m_Surface;
};

World& GetWorld()
{
    static World world;
    return world;
}

// kThreads doing the jobs: the calling thread, which runs them while it waits on the fence, and
// kThreads - 1 workers.
template <int kThreads> void BM_NavMeshCarve(benchmark::State& state)
{
    World& world = GetWorld();
    CreateJobQueue(kThreads - 1);
    benchsupport::WaitForIdleWorkers();
    for (auto _ : state)
        world.Pass();
    state.counters["tiles"] = (double)world.m_ClipTiles.size();
    state.counters["workers"] = GetJobQueueThreadCount() + 1;
    DestroyJobQueue();
}

void BM_NavMeshCarveClipper(benchmark::State& state)
{
    World& world = GetWorld();
    size_t pieces = 0;
    for (auto _ : state)
    {
        pieces = 0;
        for (const World::ClipTile& tile : world.m_ClipTiles)
        {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(tile.polygons, ClipperLib::ptSubject, true);
            clipper.AddPaths(tile.footprints, ClipperLib::ptClip, true);
            ClipperLib::Paths left;
            clipper.Execute(ClipperLib::ctDifference, left, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            pieces += left.size();
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["tiles"] = (double)world.m_ClipTiles.size();
    state.counters["pieces"] = (double)pieces;
}

void BM_NavMeshCarveCutOnly(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        world.CutOnly();
    state.counters["tiles"] = (double)world.m_CutTiles.size();
}

void BM_NavMeshCarveTileSwapOnly(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        world.TileSwapOnly();
    state.counters["tiles"] = (double)world.m_CutTiles.size();
}

BENCHMARK(BM_NavMeshCarve<1>)->Name("NavMeshCarve100/Orvex")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarveCutOnly)
    ->Name("NavMeshCarve100/OrvexCutOnly")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarveClipper)
    ->Name("NavMeshCarve100/Clipper")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarve<8>)
    ->Name("NavMeshCarve100Scaling/Orvex8Workers")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarveTileSwapOnly)
    ->Name("NavMeshCarve100Scaling/OrvexTileSwapOnly")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavMeshCarve<1>)
    ->Name("NavMeshCarve100Scaling/OneWorker")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace
