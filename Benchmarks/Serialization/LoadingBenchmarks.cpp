// Loading a 10,000-object scene file through the preload manager (the read on the loading thread,
// registration and wake-up on the main thread), beside reading the same objects from memory with
// ReadObjectFromVector into freshly produced objects, and beside a plain loop outside the engine
// ("PlainLoop"): the file's bytes read with stdio, each object's fields decoded from its place in
// them (bounds checked) into a plain struct made with new. Both run in one process; the load
// reports objects/s, MB/s of the file and "ratio": its time over the in-memory read's in the same
// run. Times are wall-clock (two threads share the load), best of the iterations.
// Waking 100,000 objects read on the loading thread through the time-sliced wake-up queue with an
// ample budget, beside integrating the same objects in a plain loop under the same mutex.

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
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::vector<std::pair<size_t, size_t>> objectSpans; // each object's offset and size in the file
    std::string path;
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

// The object model, a path-name persistent manager and a folder for the files, once.
const std::string& GetBenchFolder()
{
    static std::string* s_Folder = nullptr;
    if (s_Folder != nullptr)
        return *s_Folder;
    BaseObjectManager::StaticInitialize();
    RegisterInitializeClassCallback(287, BenchAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    FileSystem::Start();
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
    s_Folder = new std::string(MakeTemporaryFolder("orvex-loading-bench"));
    if (s_Folder->empty())
        abort();
    atexit([] { RemoveTemporaryFolder(*s_Folder); });
    return *s_Folder;
}

// The scene file, once.
LoadingSetUp& GetLoadingSetUp()
{
    static LoadingSetUp* s_SetUp = nullptr;
    if (s_SetUp != nullptr)
        return *s_SetUp;
    s_SetUp = new LoadingSetUp();
    const std::string path = GetBenchFolder() + "/" + kScenePath;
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
    s_SetUp->path = path;
    // Where each object's bytes lie: the file keeps them in the order they were added.
    const UInt8* cursor = file.data();
    const UInt8* end = file.data() + file.size();
    for (const dynamic_array<UInt8>& bytes : s_SetUp->objectBytes)
    {
        const UInt8* at = std::search(cursor, end, bytes.begin(), bytes.end());
        if (at == end)
            break;
        s_SetUp->objectSpans.emplace_back((size_t)(at - file.data()), bytes.size());
        cursor = at + bytes.size();
    }
    UnloadAllOfClass(287);
    return *s_SetUp;
}

// The plain loop's object: what BenchAsset stores.
struct PlainAsset
{
    std::string name;
    SInt32 count;
    float weight;
    SInt32 flags;
    std::vector<SInt32> values;
};

// Reads one object's fields as they are stored: a length-prefixed name padded to 4 bytes, three
// 4-byte numbers and a counted list. False when a length runs past the object's bytes.
bool DecodePlainAsset(const char* data, size_t size, PlainAsset& out)
{
    size_t at = 0;
    const auto read32 = [&](void* value)
    {
        if (size - at < 4)
            return false;
        std::memcpy(value, data + at, 4);
        at += 4;
        return true;
    };
    SInt32 length = 0;
    if (!read32(&length) || length < 0 || (size_t)length > size - at)
        return false;
    out.name.assign(data + at, (size_t)length);
    at = (at + (size_t)length + 3) & ~(size_t)3;
    SInt32 values = 0;
    if (at > size || !read32(&out.count) || !read32(&out.weight) || !read32(&out.flags) || !read32(&values) ||
        values < 0 || (size_t)values > (size - at) / 4)
        return false;
    out.values.resize((size_t)values);
    std::memcpy(out.values.data(), data + at, (size_t)values * 4);
    return true;
}

// The file read and every object made, timed; the objects are freed after the timing, as the
// engine's are unloaded after theirs.
double ReadInPlainLoopOnce(const LoadingSetUp& setUp, bool* ok)
{
    std::vector<PlainAsset*> assets;
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> bytes;
    if (FILE* file = std::fopen(setUp.path.c_str(), "rb"))
    {
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        bytes.resize(size > 0 ? (size_t)size : 0);
        *ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        std::fclose(file);
    }
    else
        *ok = false;
    assets.reserve(setUp.objectSpans.size());
    for (const std::pair<size_t, size_t>& span : setUp.objectSpans)
    {
        PlainAsset* asset = new PlainAsset();
        if (span.first > bytes.size() || span.second > bytes.size() - span.first ||
            !DecodePlainAsset(bytes.data() + span.first, span.second, *asset))
            *ok = false;
        assets.push_back(asset);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The plain reader must see what the engine stores.
    for (size_t i = 0; i < assets.size() && *ok; ++i)
        *ok = assets[i]->name == "asset" + std::to_string(i) && assets[i]->count == (SInt32)i &&
              assets[i]->values.size() == 4 && assets[i]->values[3] == (SInt32)i + 3;
    for (PlainAsset* asset : assets)
        delete asset;
    return seconds;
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
void BM_ReadInPlainLoop(benchmark::State& state)
{
    LoadingSetUp& setUp = GetLoadingSetUp();
    if (setUp.objectSpans.size() != (size_t)kSceneObjects)
    {
        state.SkipWithError("the objects' bytes were not found in the file");
        return;
    }
    double best = 1e30;
    bool ok = true;
    for (auto _ : state)
    {
        const double seconds = ReadInPlainLoopOnce(setUp, &ok);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    if (!ok)
        state.SkipWithError("the plain loop did not read the stored objects");
    state.counters["objects_per_s"] = kSceneObjects / best;
    state.counters["ratio"] = 1.0;
}

const int kWakeObjects = 100000;
const char* const kWakePath = "benchwake";

// The instance IDs of a file of kWakeObjects assets, none loaded.
const std::vector<int>& GetWakeIDs()
{
    static std::vector<int>* s_IDs = nullptr;
    if (s_IDs != nullptr)
        return *s_IDs;
    const std::string path = GetBenchFolder() + "/" + kWakePath;
    SerializedFileBuilder builder(kWakePath, SerializedFileBuildOptions());
    for (int i = 0; i < kWakeObjects; ++i)
        builder.AddObject(*NewBenchAsset(i), i + 1);
    builder.WriteToFile(path);
    GetPersistentManager().SetPathRemap(kWakePath, path);
    UnloadAllOfClass(287);
    s_IDs = new std::vector<int>();
    for (int i = 0; i < kWakeObjects; ++i)
        s_IDs->push_back(GetPersistentManager().GetInstanceIDFromPathAndFileID(kWakePath, i + 1));
    return *s_IDs;
}

// Reads every object as the loading thread would, leaving all of them waiting for integration.
void ReadForWaking(const std::vector<int>& ids, TimeSliceAwakeFromLoadQueue* queue)
{
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    progress.totalItems = (float)ids.size();
    manager.Lock();
    manager.LoadObjectsThreaded(ids.data(), (int)ids.size(), progress);
    if (queue != nullptr)
        manager.ExtractTimeSliceAwakeFromLoadQueue(*queue);
    manager.Unlock();
}

double WakeThroughQueueOnce(const std::vector<int>& ids)
{
    TimeSliceAwakeFromLoadQueue queue(kMemSerialization);
    ReadForWaking(ids, &queue);
    const auto start = std::chrono::steady_clock::now();
    while (!queue.IntegrateTimeSliced(1000000))
    {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    UnloadAllOfClass(287);
    return seconds;
}

double WakeInPlainLoopOnce(const std::vector<int>& ids)
{
    ReadForWaking(ids, nullptr);
    PersistentManager& manager = GetPersistentManager();
    Mutex& integration = manager.GetIntegrationMutex();
    const auto start = std::chrono::steady_clock::now();
    for (int id : ids)
    {
        integration.Lock();
        manager.IntegrateObjectAndUnlockIntegrationMutexInternal(id);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    UnloadAllOfClass(287);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each iteration also runs the plain loop once, so that the ratio compares passes made side by
// side on a machine whose load changes.
void BM_WakeThroughQueue(benchmark::State& state)
{
    const std::vector<int>& ids = GetWakeIDs();
    std::vector<double> ours, peers;
    for (auto _ : state)
    {
        const double seconds = WakeThroughQueueOnce(ids);
        ours.push_back(seconds);
        state.SetIterationTime(seconds);
        peers.push_back(WakeInPlainLoopOnce(ids));
    }
    state.counters["objects_per_s"] = kWakeObjects / Median(ours);
    state.counters["ratio"] = Median(ours) / Median(peers);
}

void BM_WakeInPlainLoop(benchmark::State& state)
{
    const std::vector<int>& ids = GetWakeIDs();
    double best = 1e30;
    for (auto _ : state)
    {
        const double seconds = WakeInPlainLoopOnce(ids);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["objects_per_s"] = kWakeObjects / best;
    state.counters["ratio"] = 1.0;
}
} // namespace

BENCHMARK(BM_WakeThroughQueue)->Name("WakeObjects100000/Orvex")->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeInPlainLoop)->Name("WakeObjects100000/PlainLoop")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReadInPlainLoop)
    ->Name("LoadScene10000/PlainLoop")
    ->UseManualTime()
    ->MinWarmUpTime(0.3)
    ->Unit(benchmark::kMillisecond);
