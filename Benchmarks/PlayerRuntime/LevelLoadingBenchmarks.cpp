// A level of 10^4 game objects with transforms loaded as a script's level load does: a single-scene
// level operation read on the loading thread and waited for (unloading the previous copy, waking
// the new one through the player's completion, then the unused-asset collection behind it),
// beside reading the same file's bytes with File: the rate in game objects per second and the
// share of the load that reading the bytes takes. A level of twice as many beside it shows whether
// the cost grows with the level.
//
// LevelLoadScaling: levels of mesh renderers (a game object, its transform, a mesh filter and a
// mesh renderer each, sharing two meshes and eight materials of the shared-assets file) loaded the
// same way, wall-clock: 10^5 renderers ("Orvex") against 10^4 ("Tenth") and 10^3 ("Hundredth").
// Goal: Orvex / Tenth at most 11 (no step worse than linear).
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Benchmarks/Serialization/LevelFilePair.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

bool SetUpLevelLoadingBenchmarks();

namespace
{
const int kGameObjects = 10000;
std::string s_Folder;

// A level file of count game objects and their transforms, and its empty shared assets.
bool WriteLevel(int count, const char* level, const char* sharedAssets)
{
    SerializedFileBuildMap map;
    const SerializedFileBuildOptions options;
    SInt64 localID = 0;
    std::vector<Object*> written;
    for (int i = 0; i < count; ++i)
    {
        Orvex::GameObject& go = CreateGameObject("Object", "Transform", nullptr);
        for (Object* object : {(Object*)&go, (Object*)&go.GetComponentAtIndex(0)})
        {
            map.Add(object->GetInstanceID(), level, ++localID);
            written.push_back(object);
        }
    }
    // The builder takes the whole map, so it comes after every object is placed.
    SerializedFileBuilder file(level, options, &map);
    localID = 0;
    for (Object* object : written)
        file.AddObject(*object, ++localID);
    SerializedFileBuilder shared(sharedAssets, options, &map);
    const bool ok = file.WriteToFile(AppendPathName(s_Folder, level)) &&
                    shared.WriteToFile(AppendPathName(s_Folder, sharedAssets));
    for (Object* object : written)
        if (object->GetClassID() == Orvex::GameObject::GetClassIDStatic())
            DestroyObjectHighLevel(object, true);
    return ok;
}

// The renderer levels: level kFirstRendererLevel + i is "level<kFirstRendererLevel + i - 1>" with
// kRendererCounts[i] renderers, written when a benchmark first asks for it.
const int kFirstRendererLevel = 3;
const int kRendererCounts[3] = {1000, 10000, 100000};
bool s_RendererLevelWritten[3] = {};

// A small box of 24 vertices.
Mesh& NewBoxMesh(const char* name)
{
    std::vector<Vector3f> positions;
    std::vector<UInt16> indices;
    for (int face = 0; face < 6; ++face)
    {
        const int axis = face / 2;
        const float side = face % 2 == 0 ? 0.5f : -0.5f;
        const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        const UInt16 first = (UInt16)positions.size();
        for (const float* c : corners)
        {
            float p[3];
            p[axis] = side;
            p[(axis + 1) % 3] = c[0];
            p[(axis + 2) % 3] = c[1];
            positions.push_back(Vector3f(p[0], p[1], p[2]));
        }
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back((UInt16)(first + k));
    }
    Mesh& mesh = *static_cast<Mesh*>(
        Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    mesh.SetName(name);
    mesh.SetVertices(positions.data(), (int)positions.size());
    mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
    return mesh;
}

// A level file of count mesh renderers over the meshes and materials of its shared-assets file.
bool WriteRendererLevel(int count, const std::string& level, const std::string& sharedAssets)
{
    std::vector<Object*> assets, scene;
    Mesh* meshes[2] = {&NewBoxMesh("Box"), &NewBoxMesh("Crate")};
    assets = {meshes[0], meshes[1]};
    const int kMaterials = 8;
    Orvex::Material* materials[kMaterials];
    for (int m = 0; m < kMaterials; ++m)
    {
        materials[m] = static_cast<Orvex::Material*>(
            Object::Produce(Orvex::Material::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        assets.push_back(materials[m]);
    }
    for (int i = 0; i < count; ++i)
    {
        Orvex::GameObject& go =
            CreateGameObject("Renderer", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0))
            .SetLocalPosition(Vector3f((float)(i % 100), (float)(i / 100 % 100), (float)(i / 10000)));
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(meshes[i % 2]));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(materials[i % kMaterials]), 0);
        for (int c = -1; c < 3; ++c)
            scene.push_back(c < 0 ? (Object*)&go : (Object*)&go.GetComponentAtIndex(c));
    }

    const bool ok = WriteLevelFilePair(s_Folder, level, sharedAssets, assets, scene);
    for (Object* object : scene)
        if (object->GetClassID() == Orvex::GameObject::GetClassIDStatic())
            DestroyObjectHighLevel(object, true);
    for (Object* object : assets)
        DestroySingleObject(object);
    return ok;
}

// "level0" (level 1) with 10^4 game objects, "level1" (level 2) with twice as many.
bool WriteLevels()
{
    s_Folder = MakeTemporaryFolder("orvex-level-bench");
    if (s_Folder.empty())
        return false;
    const bool ok = WriteLevel(kGameObjects, "level0", "sharedassets1.assets") &&
                    WriteLevel(2 * kGameObjects, "level1", "sharedassets2.assets");
    File::SetCurrentDirectory(s_Folder);
    BuildSettings* settings = static_cast<BuildSettings*>(
        Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    settings->levels = {"Assets/Main.scene",           "Assets/Big.scene",
                        "Assets/Bigger.scene",         "Assets/Renderers1000.scene",
                        "Assets/Renderers10000.scene", "Assets/Renderers100000.scene"};
    settings->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    // The loads' console lines stay on standard output rather than in a player log.
    PlayerSettings* player = static_cast<PlayerSettings*>(
        Object::Produce(PlayerSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    player->usePlayerLog = false;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, player);
    return ok;
}

void LoadLevelAndWait(int level = 1)
{
    const std::string file = "level" + std::to_string(level - 1);
    const std::string sharedAssets = "sharedassets" + std::to_string(level) + ".assets";
    LoadLevelOperation* operation =
        LoadLevelOperation::LoadLevel(file, sharedAssets, level, LoadLevelOperation::kLoadLevel, true);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
}

void BM_LoadLevel(benchmark::State& state)
{
    for (auto _ : state)
        LoadLevelAndWait();
    state.SetItemsProcessed(state.iterations() * kGameObjects);
}
// Wall-clock time: the reading happens on the loading thread.
BENCHMARK(BM_LoadLevel)->Name("LevelLoad10kGameObjects/Orvex")->Unit(benchmark::kMillisecond)->UseRealTime();

// The doubled level against the single one, in the same process: a ratio of 2 is linear growth.
void BM_LoadLevelOfSize(benchmark::State& state)
{
    const int level = (int)state.range(0);
    for (auto _ : state)
        LoadLevelAndWait(level);
    state.SetItemsProcessed(state.iterations() * kGameObjects * level);
}
BENCHMARK(BM_LoadLevelOfSize)->Name("LevelLoadDoubled/Orvex")->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadLevelOfSize)->Name("LevelLoadDoubled/Single")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same loads timed by the main thread's processor time alone (the unload, the waking and the
// collection; the loading thread's reading is left out, and so are the main thread's sleeps while
// it waits).
void BM_LoadLevelOfSizeMainThread(benchmark::State& state)
{
    const int level = (int)state.range(0);
    for (auto _ : state)
    {
        timespec start, end;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        LoadLevelAndWait(level);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        state.SetIterationTime((double)(end.tv_sec - start.tv_sec) +
                               (double)(end.tv_nsec - start.tv_nsec) * 1e-9);
    }
    state.SetItemsProcessed(state.iterations() * kGameObjects * level);
}
BENCHMARK(BM_LoadLevelOfSizeMainThread)
    ->Name("LevelLoadDoubledMainThread/Orvex")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_LoadLevelOfSizeMainThread)
    ->Name("LevelLoadDoubledMainThread/Single")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_ReadFileBytes(benchmark::State& state)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    const std::string path = AppendPathName(s_Folder, "level0");
    for (auto _ : state)
    {
        if (!ReadBufferFromFile(bytes, path) || bytes.empty())
            state.SkipWithError("the level file could not be read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kGameObjects);
}
BENCHMARK(BM_ReadFileBytes)->Name("LevelLoad10kGameObjects/FileRead")->Unit(benchmark::kMillisecond);

void BM_LoadRendererLevel(benchmark::State& state)
{
    const int size = (int)state.range(0);
    const int index = size == kRendererCounts[0] ? 0 : size == kRendererCounts[1] ? 1 : 2;
    const int level = kFirstRendererLevel + index;
    if (!s_RendererLevelWritten[index])
    {
        const std::string file = "level" + std::to_string(level - 1);
        const std::string sharedAssets = "sharedassets" + std::to_string(level) + ".assets";
        if (!WriteRendererLevel(size, file, sharedAssets))
        {
            state.SkipWithError("the level could not be written");
            return;
        }
        s_RendererLevelWritten[index] = true;
    }
    // Every timed load then unloads a copy of the same level first.
    LoadLevelAndWait(level);
    for (auto _ : state)
        LoadLevelAndWait(level);
    if (Object::FindAllDerivedObjects(MeshRenderer::GetClassIDStatic(), nullptr) != size)
        state.SkipWithError("the level did not hold its renderers");
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(BM_LoadRendererLevel)
    ->Name("LevelLoadScaling/Orvex")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadRendererLevel)
    ->Name("LevelLoadScaling/Tenth")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadRendererLevel)
    ->Name("LevelLoadScaling/Hundredth")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

// Called by the benchmarks' main once the runtime and the classes are up; the folder goes at exit.
bool SetUpLevelLoadingBenchmarks()
{
    InitPathNamePersistentManager();
    InitializeAsyncReadManager();
    InstallPlayerLoadingSlots();
    // Game objects the runtime made for itself stay through level loads.
    const int kept = Object::FindAllDerivedObjects(Orvex::GameObject::GetClassIDStatic(), nullptr);
    bool ok = WriteLevels();
    // One load up front: the level must really hold its game objects.
    LoadLevelAndWait();
    const int loaded = Object::FindAllDerivedObjects(Orvex::GameObject::GetClassIDStatic(), nullptr);
    ok = ok && loaded == kGameObjects + kept;
    std::atexit([] { RemoveTemporaryFolder(s_Folder); });
    return ok;
}
