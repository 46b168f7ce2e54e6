// Loading a 10,000-object scene file through the preload manager (the read on the loading thread,
// registration and wake-up on the main thread), beside reading the same objects from memory with
// ReadObjectFromVector into freshly produced objects, and beside a plain loop outside the engine
// ("PlainLoop"): the file's bytes read with stdio, each object's fields decoded from its place in
// them (bounds checked) into a plain struct. The plain peers allocate from the C library's heap
// (malloc and free), never through the global new that the engine's memory manager serves, so
// that the engine's allocator speeds or slows only its own side. All run in one process; the load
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

// The plain peers' heap: the C library's malloc and free, with a count of the blocks taken. The
// count is only ever raised by one thread at a time (the loop's, or the floor's loading thread),
// so a relaxed load and store keep it exact without a locked instruction in the timed code.
std::atomic<size_t> g_SystemHeapAllocations{0};

template <class T> struct SystemHeapAllocator
{
    using value_type = T;
    SystemHeapAllocator() = default;
    template <class U> SystemHeapAllocator(const SystemHeapAllocator<U>&) {}
    T* allocate(size_t count)
    {
        void* block = std::malloc(count * sizeof(T));
        if (block == nullptr)
            abort();
        g_SystemHeapAllocations.store(g_SystemHeapAllocations.load(std::memory_order_relaxed) + 1,
                                      std::memory_order_relaxed);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { std::free(block); }
    template <class U> bool operator==(const SystemHeapAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const SystemHeapAllocator<U>&) const { return false; }
};

template <class T> using SystemVector = std::vector<T, SystemHeapAllocator<T>>;
using SystemString = std::basic_string<char, std::char_traits<char>, SystemHeapAllocator<char>>;

template <class T> T* NewOnSystemHeap()
{
    return new (SystemHeapAllocator<T>().allocate(1)) T();
}

template <class T> void DeleteOnSystemHeap(T* object)
{
    object->~T();
    std::free(object);
}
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
    SystemString name;
    SInt32 count;
    float weight;
    SInt32 flags;
    SystemVector<SInt32> values;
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

// A whole file's bytes read with stdio into one block of the system heap, left unfilled before the read.
class SystemFileBytes
{
  public:
    SystemFileBytes() = default;
    SystemFileBytes(const SystemFileBytes&) = delete;
    SystemFileBytes& operator=(const SystemFileBytes&) = delete;
    ~SystemFileBytes() { std::free(m_Data); }
    bool Read(const char* path)
    {
        FILE* file = std::fopen(path, "rb");
        if (file == nullptr)
            return false;
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        m_Size = size > 0 ? (size_t)size : 0;
        m_Data = SystemHeapAllocator<char>().allocate(std::max<size_t>(m_Size, 1));
        const bool ok = std::fread(m_Data, 1, m_Size, file) == m_Size;
        std::fclose(file);
        return ok;
    }
    const char* data() const { return m_Data; }
    size_t size() const { return m_Size; }

  private:
    char* m_Data = nullptr;
    size_t m_Size = 0;
};

// What a load did, for the counters that show each side made the same objects from the same bytes.
struct LoadCounts
{
    size_t objects = 0;     // objects made and found to hold what was stored
    size_t fileBytes = 0;   // bytes read from the file
    size_t allocations = 0; // blocks a plain peer took from the heap
};

void ReportLoadCounts(benchmark::State& state, const LoadCounts& counts)
{
    state.counters["objects"] = (double)counts.objects;
    state.counters["file_bytes"] = (double)counts.fileBytes;
    if (counts.allocations != 0)
        state.counters["allocs_per_object"] =
            (double)counts.allocations / (double)std::max<size_t>(counts.objects, 1);
}

// The file read and every object made, timed; the objects are freed after the timing, as the
// engine's are unloaded after theirs.
double ReadInPlainLoopOnce(const LoadingSetUp& setUp, bool* ok, LoadCounts* counts)
{
    SystemVector<PlainAsset*> assets;
    const size_t allocationsBefore = g_SystemHeapAllocations.load(std::memory_order_relaxed);
    const auto start = std::chrono::steady_clock::now();
    SystemFileBytes bytes;
    *ok = bytes.Read(setUp.path.c_str());
    assets.reserve(setUp.objectSpans.size());
    for (const std::pair<size_t, size_t>& span : setUp.objectSpans)
    {
        PlainAsset* asset = NewOnSystemHeap<PlainAsset>();
        if (span.first > bytes.size() || span.second > bytes.size() - span.first ||
            !DecodePlainAsset(bytes.data() + span.first, span.second, *asset))
            *ok = false;
        assets.push_back(asset);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counts->allocations = g_SystemHeapAllocations.load(std::memory_order_relaxed) - allocationsBefore;
    counts->fileBytes = bytes.size();
    counts->objects = 0;
    // The plain reader must see what the engine stores.
    for (size_t i = 0; i < assets.size() && *ok; ++i)
    {
        *ok = std::strcmp(assets[i]->name.c_str(), ("asset" + std::to_string(i)).c_str()) == 0 &&
              assets[i]->count == (SInt32)i && assets[i]->weight == 0.5f * (float)i &&
              assets[i]->flags == (SInt32)(i & 7) && assets[i]->values.size() == 4 &&
              assets[i]->values[0] == (SInt32)i && assets[i]->values[3] == (SInt32)i + 3;
        counts->objects += *ok ? 1 : 0;
    }
    for (PlainAsset* asset : assets)
        DeleteOnSystemHeap(asset);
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
    SystemVector<SInt32> values;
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
    SystemVector<Slot> m_Slots;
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
    out.name = SystemHeapAllocator<char>().allocate(sizeof(references) + plain.name.size() + 1);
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

    double LoadOnce(bool* ok, LoadCounts* counts)
    {
        const size_t allocationsBefore = g_SystemHeapAllocations.load(std::memory_order_relaxed);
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
        // Raised only by the loading thread, whose stores the poll above acquired.
        counts->allocations = g_SystemHeapAllocations.load(std::memory_order_relaxed) - allocationsBefore;
        counts->fileBytes = m_FileBytes;
        counts->objects = 0;
        *ok = *ok && m_ReadOk && m_Awake.size() == m_SetUp.objectSpans.size();
        for (size_t i = 0; i < m_Awake.size() && *ok; ++i)
        {
            const FloorAsset& asset = *m_Awake[i].second;
            *ok = asset.awake && m_IDs.Find(m_Awake[i].first) == &asset &&
                  std::strcmp(asset.name + sizeof(UInt32), ("asset" + std::to_string(i)).c_str()) == 0 &&
                  asset.count == (SInt32)i && asset.weight == 0.5f * (float)i &&
                  asset.flags == (SInt32)(i & 7) && asset.values.size() == 4 &&
                  asset.values[0] == (SInt32)i && asset.values[3] == (SInt32)i + 3;
            counts->objects += *ok ? 1 : 0;
        }
        for (const std::pair<int, FloorAsset*>& loaded : m_Awake)
        {
            m_IDs.Erase(loaded.first);
            DeleteOnSystemHeap(loaded.second);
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
        SystemFileBytes bytes;
        bool ok = bytes.Read(m_SetUp.path.c_str());
        m_FileBytes = bytes.size();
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
                object = NewOnSystemHeap<FloorAsset>();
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
    std::deque<FloorEntry, SystemHeapAllocator<FloorEntry>> m_Entries;
    FloorIDMap m_IDs; // every woken object, by ID
    SystemVector<std::pair<int, FloorAsset*>> m_Awake;
    std::mutex m_Integration;
    std::mutex m_RequestMutex;
    std::condition_variable m_Request;
    bool m_Requested = false;
    bool m_Quit = false;
    bool m_ReadOk = false;
    size_t m_FileBytes = 0;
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

double LoadSceneOnce(LoadCounts* counts)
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
    std::vector<Object*> loaded;
    Object::FindObjectsOfType(287, &loaded);
    counts->objects = 0;
    for (Object* object : loaded)
    {
        const BenchAsset& asset = *static_cast<BenchAsset*>(object);
        const int i = asset.m_Count;
        counts->objects += std::strcmp(asset.GetName(), ("asset" + std::to_string(i)).c_str()) == 0 &&
                                   asset.m_Weight == 0.5f * (float)i && asset.m_Flags == (i & 7) &&
                                   asset.m_Values.size() == 4 && asset.m_Values[0] == i &&
                                   asset.m_Values[3] == i + 3
                               ? 1
                               : 0;
    }
    counts->fileBytes = GetLoadingSetUp().fileBytes;
    UnloadAllOfClass(287);
    return seconds;
}

void BM_LoadSceneThreaded(benchmark::State& state)
{
    LoadingSetUp& setUp = GetLoadingSetUp();
    double best = 1e30;
    LoadCounts counts;
    for (auto _ : state)
    {
        const double seconds = LoadSceneOnce(&counts);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    ReportLoadCounts(state, counts);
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
    LoadCounts counts;
    for (auto _ : state)
    {
        const double seconds = ReadInPlainLoopOnce(setUp, &ok, &counts);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    if (!ok)
        state.SkipWithError("the plain loop did not read the stored objects");
    ReportLoadCounts(state, counts);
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
    LoadCounts counts;
    for (auto _ : state)
    {
        const double seconds = loader.LoadOnce(&ok, &counts);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    if (!ok)
        state.SkipWithError("the threaded floor did not read the stored objects");
    ReportLoadCounts(state, counts);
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

BENCHMARK(BM_WakeThroughQueue)
    ->Name("WakeObjects100000/Orvex")
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WakeInPlainLoop)
    ->Name("WakeObjects100000/PlainLoop")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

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
