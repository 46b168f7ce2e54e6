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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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

// The plain loop with the work the engine's loading structure requires besides (the floor under
// the engine's load): the file is read on a loading thread that the caller wakes and then polls,
// giving its core away between polls; each object is made under a lock and entered in a table of
// objects being read, decoded, and marked read under the lock again; its name is a heap copy with
// a reference count. The read objects are taken out of the table and handed to the caller's
// thread, which enters them in an ID map and calls a virtual wake-up on each. They are freed on
// the caller's thread after the timing, so the loading thread's next objects lie in memory another
// processor wrote last.
struct FloorAsset
{
    virtual ~FloorAsset() { std::free(name); }
    virtual void AwakeFromLoad() { awake = true; }
    char* name = nullptr; // a count word, then the characters
    SInt32 count = 0;
    float weight = 0.0f;
    SInt32 flags = 0;
    std::vector<SInt32> values;
    bool awake = false;
};

// Open addressing with linear probing and erasure by shifting back; keys are above 0.
class FloorIDMap
{
  public:
    explicit FloorIDMap(size_t capacity)
    {
        size_t buckets = 64;
        while (buckets < capacity * 2)
            buckets *= 2;
        m_Slots.assign(buckets, Slot());
        m_Mask = buckets - 1;
    }
    void Insert(int key, void* value)
    {
        size_t at = Home(key);
        while (m_Slots[at].key != 0 && m_Slots[at].key != key)
            at = (at + 1) & m_Mask;
        m_Slots[at] = Slot{key, value};
    }
    void* Find(int key) const
    {
        for (size_t at = Home(key); m_Slots[at].key != 0; at = (at + 1) & m_Mask)
            if (m_Slots[at].key == key)
                return m_Slots[at].value;
        return nullptr;
    }
    void Erase(int key)
    {
        size_t at = Home(key);
        while (m_Slots[at].key != key)
        {
            if (m_Slots[at].key == 0)
                return;
            at = (at + 1) & m_Mask;
        }
        // Later entries of the run move back into the hole when their home allows it.
        for (size_t next = (at + 1) & m_Mask; m_Slots[next].key != 0; next = (next + 1) & m_Mask)
        {
            const size_t home = Home(m_Slots[next].key);
            if (((next - home) & m_Mask) >= ((next - at) & m_Mask))
            {
                m_Slots[at] = m_Slots[next];
                at = next;
            }
        }
        m_Slots[at] = Slot();
    }

  private:
    struct Slot
    {
        int key = 0;
        void* value = nullptr;
    };
    size_t Home(int key) const { return ((UInt32)key * 2654435769u >> 7) & m_Mask; }
    std::vector<Slot> m_Slots;
    size_t m_Mask = 0;
};

struct FloorEntry
{
    FloorAsset* object;
    bool completed;
};

bool DecodeFloorAsset(const char* data, size_t size, FloorAsset& out)
{
    PlainAsset plain;
    if (!DecodePlainAsset(data, size, plain))
        return false;
    const UInt32 references = 1;
    out.name = (char*)std::malloc(sizeof(references) + plain.name.size() + 1);
    std::memcpy(out.name, &references, sizeof(references));
    std::memcpy(out.name + sizeof(references), plain.name.c_str(), plain.name.size() + 1);
    out.count = plain.count;
    out.weight = plain.weight;
    out.flags = plain.flags;
    out.values = std::move(plain.values);
    return true;
}

class FloorLoader
{
  public:
    explicit FloorLoader(const LoadingSetUp& setUp)
        : m_SetUp(setUp)
        , m_Queue(setUp.objectSpans.size())
        , m_IDs(setUp.objectSpans.size() * 4)
        , m_Thread([this] { Run(); })
    {
    }
    ~FloorLoader()
    {
        {
            std::lock_guard<std::mutex> lock(m_RequestMutex);
            m_Quit = true;
        }
        m_Request.notify_one();
        m_Thread.join();
    }

    double LoadOnce(bool* ok)
    {
        const auto start = std::chrono::steady_clock::now();
        m_Done.store(false, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_RequestMutex);
            m_Requested = true;
        }
        m_Request.notify_one();
        while (!m_Done.load(std::memory_order_acquire))
            sched_yield();
        for (size_t i = 0; i < m_Awake.size(); ++i)
            m_IDs.Insert(m_Awake[i].first, m_Awake[i].second);
        for (const std::pair<int, FloorAsset*>& loaded : m_Awake)
            loaded.second->AwakeFromLoad();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        *ok = *ok && m_ReadOk && m_Awake.size() == m_SetUp.objectSpans.size();
        for (size_t i = 0; i < m_Awake.size() && *ok; ++i)
        {
            const FloorAsset& asset = *m_Awake[i].second;
            *ok = asset.awake && m_IDs.Find(m_Awake[i].first) == &asset &&
                  std::strcmp(asset.name + sizeof(UInt32), ("asset" + std::to_string(i)).c_str()) == 0 &&
                  asset.count == (SInt32)i && asset.values.size() == 4 && asset.values[3] == (SInt32)i + 3;
        }
        for (const std::pair<int, FloorAsset*>& loaded : m_Awake)
        {
            m_IDs.Erase(loaded.first);
            delete loaded.second;
        }
        m_Awake.clear();
        return seconds;
    }

  private:
    void Run()
    {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(m_RequestMutex);
                m_Request.wait(lock, [this] { return m_Requested || m_Quit; });
                if (m_Quit)
                    return;
                m_Requested = false;
            }
            Load();
            m_Done.store(true, std::memory_order_release);
        }
    }

    void Load()
    {
        m_ReadOk = false;
        std::vector<char> bytes;
        FILE* file = std::fopen(m_SetUp.path.c_str(), "rb");
        if (file == nullptr)
            return;
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        bytes.resize(size > 0 ? (size_t)size : 0);
        bool ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        std::fclose(file);
        // Each load's IDs lie above the last one's, as a fresh block would.
        const int base = m_NextBase;
        m_NextBase += 2 * (int)m_SetUp.objectSpans.size() + 2;
        if (m_NextBase > (1 << 29))
            m_NextBase = 2;
        for (size_t i = 0; i < m_SetUp.objectSpans.size(); ++i)
        {
            const int id = base + 2 * (int)(i + 1);
            FloorAsset* object;
            {
                std::lock_guard<std::mutex> lock(m_Integration);
                if (m_Queue.Find(id) != nullptr)
                    continue;
                object = new FloorAsset();
                m_Entries.push_back(FloorEntry{object, false});
                m_Queue.Insert(id, &m_Entries.back());
            }
            const std::pair<size_t, size_t>& span = m_SetUp.objectSpans[i];
            if (span.first > bytes.size() || span.second > bytes.size() - span.first ||
                !DecodeFloorAsset(bytes.data() + span.first, span.second, *object))
                ok = false;
            std::lock_guard<std::mutex> lock(m_Integration);
            static_cast<FloorEntry*>(m_Queue.Find(id))->completed = true;
        }
        // The read objects leave the table for the caller's thread.
        std::lock_guard<std::mutex> lock(m_Integration);
        m_Awake.reserve(m_SetUp.objectSpans.size());
        for (size_t i = 0; i < m_SetUp.objectSpans.size(); ++i)
        {
            const int id = base + 2 * (int)(i + 1);
            if (FloorEntry* entry = static_cast<FloorEntry*>(m_Queue.Find(id)))
            {
                ok = ok && entry->completed;
                m_Awake.emplace_back(id, entry->object);
                m_Queue.Erase(id);
            }
        }
        m_Entries.clear();
        m_ReadOk = ok;
    }

    const LoadingSetUp& m_SetUp;
    FloorIDMap m_Queue; // objects being read, by ID
    std::deque<FloorEntry> m_Entries;
    FloorIDMap m_IDs; // every woken object, by ID
    std::vector<std::pair<int, FloorAsset*>> m_Awake;
    std::mutex m_Integration;
    std::mutex m_RequestMutex;
    std::condition_variable m_Request;
    bool m_Requested = false;
    bool m_Quit = false;
    bool m_ReadOk = false;
    int m_NextBase = 2;
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};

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

void BM_ReadInThreadedFloor(benchmark::State& state)
{
    LoadingSetUp& setUp = GetLoadingSetUp();
    if (setUp.objectSpans.size() != (size_t)kSceneObjects)
    {
        state.SkipWithError("the objects' bytes were not found in the file");
        return;
    }
    FloorLoader loader(setUp);
    double best = 1e30;
    bool ok = true;
    for (auto _ : state)
    {
        const double seconds = loader.LoadOnce(&ok);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    if (!ok)
        state.SkipWithError("the threaded floor did not read the stored objects");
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
BENCHMARK(BM_ReadInThreadedFloor)
    ->Name("LoadScene10000/PlainThreadedFloor")
    ->UseManualTime()
    ->MinWarmUpTime(0.3)
    ->Unit(benchmark::kMillisecond);
