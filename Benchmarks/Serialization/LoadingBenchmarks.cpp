// Loading a 10,000-object scene file through the preload manager (the read on the loading thread,
// registration and wake-up on the main thread), beside reading the same objects from memory with
// ReadObjectFromVector into freshly produced objects. Both run in one process; the load reports
// objects/s, MB/s of the file and "ratio": its time over the in-memory read's in the same run.
// Times are wall-clock (two threads share the load), best of the iterations.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const int kSceneObjects = 10000;
const char* const kScenePath = "benchscene";

// A small asset: its name, three numbers and a short list.
class BenchAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(BenchAsset, NamedObject, 287)
    BenchAsset(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
    {
    }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override
    {
        ORVEX_TRANSFER_OBJECT(transfer)
    }
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override
    {
        ORVEX_TRANSFER_OBJECT(transfer)
    }
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override
    {
        ORVEX_TRANSFER_OBJECT(transfer)
    }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override { ORVEX_TRANSFER_OBJECT(transfer) }
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override { ORVEX_TRANSFER_OBJECT(transfer) }
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override
    {
        ORVEX_TRANSFER_OBJECT(transfer)
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TRANSFER(m_Count);
        TRANSFER(m_Weight);
        TRANSFER(m_Flags);
        TRANSFER(m_Values);
    }

    SInt32 m_Count = 0;
    float m_Weight = 0.0f;
    SInt32 m_Flags = 0;
    std::vector<SInt32> m_Values;
};
ORVEX_IMPLEMENT_OBJECT_CLASS(BenchAsset, "BenchAsset", false)

struct LoadingSetUp
{
    std::vector<dynamic_array<UInt8>> objectBytes; // each object's streamed form
    size_t fileBytes = 0;
};

BenchAsset* NewBenchAsset(int i)
{
    BenchAsset* asset =
        static_cast<BenchAsset*>(Object::Produce(287, 0, kMemBaseObject, kObjectCreationNormal));
    asset->SetName(("asset" + std::to_string(i)).c_str());
    asset->m_Count = i;
    asset->m_Weight = 0.5f * (float)i;
    asset->m_Flags = i & 7;
    asset->m_Values = {i, i + 1, i + 2, i + 3};
    return asset;
}

void UnloadAllOfClass(int classID)
{
    std::vector<Object*> alive;
    Object::FindObjectsOfType(classID, &alive);
    for (Object* object : alive)
        UnloadObject(object);
}

// The object model, a path-name persistent manager and the scene file, once.
LoadingSetUp& GetLoadingSetUp()
{
    static LoadingSetUp* s_SetUp = nullptr;
    if (s_SetUp != nullptr)
        return *s_SetUp;
    s_SetUp = new LoadingSetUp();
    BaseObjectManager::StaticInitialize();
    RegisterInitializeClassCallback(287, BenchAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    FileSystem::Start();
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();

    char pattern[] = "/tmp/orvex-loading-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    const std::string path = folder + "/" + kScenePath;
    SerializedFileBuilder builder(kScenePath, SerializedFileBuildOptions());
    std::vector<BenchAsset*> assets;
    for (int i = 0; i < kSceneObjects; ++i)
    {
        assets.push_back(NewBenchAsset(i));
        builder.AddObject(*assets.back(), i + 1);
        s_SetUp->objectBytes.emplace_back(kMemTempAlloc);
        WriteObjectToVector(*assets.back(), &s_SetUp->objectBytes.back());
    }
    builder.WriteToFile(path);
    GetPersistentManager().SetPathRemap(kScenePath, path);
    dynamic_array<UInt8> file(kMemTempAlloc);
    builder.Build(file);
    s_SetUp->fileBytes = file.size();
    UnloadAllOfClass(287);
    return *s_SetUp;
}

double ReadFromVectorsOnce(const LoadingSetUp& setUp)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSceneObjects; ++i)
    {
        Object* object = Object::Produce(287, 0, kMemBaseObject, kObjectCreationNormal);
        ReadObjectFromVector(object, setUp.objectBytes[(size_t)i]);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    UnloadAllOfClass(287);
    return seconds;
}

double LoadSceneOnce()
{
    const auto start = std::chrono::steady_clock::now();
    LoadLevelOperation* operation =
        new LoadLevelOperation(kScenePath, std::string(), -1, LoadLevelOperation::kLoadAdditiveLevel, false);
    PreloadManager& manager = GetPreloadManager();
    manager.AddToQueue(operation);
    // The main thread gives its core away between steps, as a frame would.
    while (!operation->IsDone())
    {
        manager.UpdatePreloadingSingleStep(false);
        sched_yield();
    }
    operation->Release();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    UnloadAllOfClass(287);
    return seconds;
}

void BM_LoadSceneThreaded(benchmark::State& state)
{
    LoadingSetUp& setUp = GetLoadingSetUp();
    double best = 1e30;
    for (auto _ : state)
    {
        const double seconds = LoadSceneOnce();
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    double peerBest = 1e30;
    for (int i = 0; i < 5; ++i)
        peerBest = std::min(peerBest, ReadFromVectorsOnce(setUp));
    state.SetBytesProcessed((int64_t)(state.iterations() * setUp.fileBytes));
    state.counters["objects_per_s"] = kSceneObjects / best;
    state.counters["ratio"] = best / peerBest;
}

void BM_ReadObjectFromVector(benchmark::State& state)
{
    LoadingSetUp& setUp = GetLoadingSetUp();
    double best = 1e30;
    for (auto _ : state)
    {
        const double seconds = ReadFromVectorsOnce(setUp);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["objects_per_s"] = kSceneObjects / best;
    state.counters["ratio"] = 1.0;
}
} // namespace

// Both warm up first: the first loads fault in the allocators' pages and the loading thread starts.
BENCHMARK(BM_LoadSceneThreaded)
    ->Name("LoadScene10000/Orvex")
    ->UseManualTime()
    ->MinWarmUpTime(0.3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjectFromVector)
    ->Name("LoadScene10000/ReadObjectFromVector")
    ->UseManualTime()
    ->MinWarmUpTime(0.3)
    ->Unit(benchmark::kMillisecond);
