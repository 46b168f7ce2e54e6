// A level of 10^4 game objects with transforms loaded as a script's level load does: a single-scene
// level operation read on the loading thread and waited for (unloading the previous copy, waking
// the new one through the player's completion, then the unused-asset collection behind it),
// beside reading the same file's bytes with File: the rate in game objects per second and the
// share of the load that reading the bytes takes. A level of twice as many beside it shows whether
// the cost grows with the level.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/TemporaryFolder.h"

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
    settings->levels = {"Assets/Main.scene", "Assets/Big.scene", "Assets/Bigger.scene"};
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
} // namespace

// Called by the benchmarks' main once the runtime and the classes are up; the folder goes at exit.
bool SetUpLevelLoadingBenchmarks()
{
    InitPathNamePersistentManager();
    InitializeAsyncReadManager();
    InstallPlayerLoadingSlots();
    bool ok = WriteLevels();
    // One load up front: the level must really hold its game objects.
    LoadLevelAndWait();
    const int loaded = Object::FindAllDerivedObjects(Orvex::GameObject::GetClassIDStatic(), nullptr);
    ok = ok && loaded == kGameObjects;
    std::atexit([] { RemoveTemporaryFolder(s_Folder); });
    return ok;
}
