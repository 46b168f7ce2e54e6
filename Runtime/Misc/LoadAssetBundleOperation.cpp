/*
 * Loads assets of an asset bundle in the background or, through PreloadBundleSync, on the spot.
 * Both routes start with CalculatePreloadAssetsAndObjectToLoad, which separates the assets asked
 * for from the objects that must be read for them. A queued operation then goes through Perform,
 * which reads into its awake queue, IntegrateTimeSliced, which drains that queue within a time
 * budget, and IntegrateMainThread, which finishes it. With nothing to read, the operation is
 * marked integrated at creation and is not queued.
 */
#include "Runtime/Misc/LoadAssetBundleOperation.h"

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleManager.h"
#include "Runtime/Misc/LevelLoadingStandIns.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const float kProgressWhenRead = 0.9f;

bool IsLoaded(int instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

void AddAsset(AssetBundle& bundle, const AssetBundle::AssetInfo& info, dynamic_array<int>& preloadAssets,
              dynamic_array<int>& objectsToLoad)
{
    // The asset is listed even when it is already loaded, because the caller needs its ID either
    // way. Just its preload slice is left out, so a request for loaded assets ends with an empty
    // preload list.
    const int instanceID = info.asset.GetInstanceID();
    objectsToLoad.push_back(instanceID);
    if (!IsLoaded(instanceID))
        bundle.AppendPreloadSlice(info, preloadAssets);
}
} // namespace

void CalculatePreloadAssetsAndObjectToLoad(AssetBundle& bundle, const std::string& name, bool withSubAssets,
                                           dynamic_array<int>& preloadAssets, dynamic_array<int>& objectsToLoad)
{
    preloadAssets.clear_dealloc();
    bool sort = false;
    if (name.empty() && !withSubAssets)
        AddAsset(bundle, bundle.m_MainAsset, preloadAssets, objectsToLoad);
    else
    {
        const AssetBundle::range found = name.empty() ? bundle.GetAll() : bundle.GetPathRange(name);
        for (AssetBundle::AssetMap::const_iterator it = found.first; it != found.second; ++it)
        {
            AddAsset(bundle, it->second, preloadAssets, objectsToLoad);
            // Without sub-assets the first match is enough: three entries under one name give one
            // requested ID, with sub-assets they give three.
            if (!withSubAssets)
                break;
        }
        sort = withSubAssets;
    }
    // The dependencies matter only for objects that are actually read.
    if (!preloadAssets.empty())
        GetAssetBundleManager().CollectPreloadData(bundle.m_Dependencies, preloadAssets, false, sort);
}

LoadAssetBundleOperation::LoadAssetBundleOperation()
    : m_ObjectsToLoad(kMemDynamicArray)
    , m_PreloadAssets(kMemDynamicArray)
    , m_AwakeQueue(kMemSerialization)
{
}

LoadAssetBundleOperation::~LoadAssetBundleOperation()
{
    m_AwakeQueue.Clear();
}

LoadAssetBundleOperation* LoadAssetBundleOperation::LoadAssetBundle(AssetBundle& bundle, const std::string& name,
                                                                    bool withSubAssets)
{
    dynamic_array<int> preloadAssets(kMemDynamicArray);
    dynamic_array<int> objectsToLoad(kMemDynamicArray);
    CalculatePreloadAssetsAndObjectToLoad(bundle, name, withSubAssets, preloadAssets, objectsToLoad);

    LoadAssetBundleOperation* operation = ORVEX_NEW(LoadAssetBundleOperation, kMemDefault)();
    if (operation == nullptr)
        return nullptr;
    operation->m_PreloadAssets = std::move(preloadAssets);
    for (int instanceID : objectsToLoad)
        operation->m_ObjectsToLoad.push_back(instanceID);

    if (!operation->m_PreloadAssets.empty())
        GetPreloadManager().AddToQueue(operation);
    else
    {
        operation->SetProgress(1.0f);
        operation->SetStatus(kStatusPerformed);
        operation->SetStatus(kStatusIntegrated);
    }
    return operation;
}

void LoadAssetBundleOperation::Perform()
{
    IncrementProceduralMaterialLoadCounter();

    LoadProgress progress;
    progress.progress = GetProgressPtr();
    // Reading moves the progress up to 0.9. The step to 1.0 comes after the extraction, when the
    // read objects are already in m_AwakeQueue.
    progress.totalProgress = kProgressWhenRead;
    progress.totalItems = (float)m_PreloadAssets.size();
    progress.userData = &m_AwakeQueue;
    progress.itemLoaded = &AddToTimeSliceAwakeFromLoadQueueProgressCallback;

    PersistentManager& manager = GetPersistentManager();
    // The lock covers both the read and the extraction, so no other holder of the lock can come
    // between them.
    manager.Lock();
    manager.LoadObjectsThreaded(m_PreloadAssets.data(), (int)m_PreloadAssets.size(), progress);
    manager.ExtractTimeSliceAwakeFromLoadQueue(m_AwakeQueue);
    manager.Unlock();

    m_PreloadAssets.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadAssetBundleOperation::IntegrateTimeSliced(int milliseconds)
{
    // False asks for another slice later. The materials are asked about only once the queue has
    // drained.
    if (!m_AwakeQueue.IntegrateTimeSliced(milliseconds))
        return false;
    return AreProceduralMaterialsIntegrated();
}

void LoadAssetBundleOperation::IntegrateMainThread()
{
    IntegrateLoadedTexturesImmediately();
    m_AwakeQueue.Clear();
}

int LoadAssetBundleOperation::PreloadBundleSync(AssetBundle& bundle, const std::string& name)
{
    dynamic_array<int> preloadAssets(kMemTempAlloc);
    dynamic_array<int> objectsToLoad(kMemDynamicArray);
    CalculatePreloadAssetsAndObjectToLoad(bundle, name, false, preloadAssets, objectsToLoad);
    const int first = objectsToLoad.empty() ? 0 : objectsToLoad[0];
    if (first != 0)
    {
        // The list can name objects that are loaded by now, so each ID is checked again right
        // before its read; zero IDs are skipped.
        for (int instanceID : preloadAssets)
            if (instanceID != 0 && !IsLoaded(instanceID))
                ReadObjectFromPersistentManager(instanceID);
    }
    return first;
}
