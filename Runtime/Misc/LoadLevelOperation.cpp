/*
 * Loads a scene file and its shared-assets file as one queued operation. Perform reads on the
 * loading thread and sorts the results into two queues: assets go to the time-sliced queue, scene
 * objects to the awake queue. IntegrateTimeSliced drains the first on the main thread over several
 * calls; IntegrateMainThread then hands the second to the completion step of the loading mode.
 * Single-scene completion goes through a replaceable function shared by all operations.
 */
#include "Runtime/Misc/LoadLevelOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/LevelLoadingStandIns.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
enum
{
    kClassLevelGameManager = 3,
    kClassGlobalGameManager = 6,
    kClassMaterial = 21,
    kClassTexture = 27,
    kClassMesh = 43,
    kClassAnimationClip = 74,
    kClassLightmapSettings = 157,
    kClassNavMeshSettings = 196,
    kClassSprite = 213,
};
const float kProgressWhenRead = 0.9f;

// Without a player (tools, tests) a single-scene load still replaces the scene.
void ReplaceScene(int, const std::string& path, AwakeFromLoadQueue& queue)
{
    UnloadGameScene();
    CompletePreloadManagerLoadLevel(path, queue);
}
// Holds a valid function from the start, and the setter swaps null for ReplaceScene, so
// IntegrateMainThread can call it without a check.
LoadLevelOperation::LoadLevelFromThreadFunc* s_LoadLevelFromThread = &ReplaceScene;

bool IsDerived(int classID, int baseClassID)
{
    // The equality test makes the base class itself count, whatever IsDerivedFromClassID answers
    // for two equal IDs.
    return classID == baseClassID || Object::IsDerivedFromClassID(classID, baseClassID);
}

// Integrated a slice at a time as soon as they are read.
bool IsIntegratedWhileLoading(int classID)
{
    return IsDerived(classID, kClassAnimationClip) || IsDerived(classID, kClassTexture) ||
           IsDerived(classID, kClassMesh);
}

bool IsAdditive(int mode)
{
    return mode == LoadLevelOperation::kLoadAdditiveLevel ||
           mode == LoadLevelOperation::kLoadAdditiveLevelAsync;
}
} // namespace

void LoadLevelOperation::SetLoadLevelFromThreadFunc(LoadLevelFromThreadFunc* func)
{
    s_LoadLevelFromThread = func != nullptr ? func : &ReplaceScene;
}

LoadLevelOperation::LoadLevelOperation(const std::string& levelPath, const std::string& assetPath,
                                       int levelIndex, LoadingMode mode, bool mustCompleteNextFrame)
    : m_AllowSceneActivation(true)
    , m_LevelIndex(levelIndex)
    , m_LevelPath(levelPath)
    , m_AssetPath(assetPath)
    , m_LoadingMode(mode)
    , m_MustCompleteNextFrame(mustCompleteNextFrame)
    , m_TimeSliceQueue(ORVEX_NEW(TimeSliceAwakeFromLoadQueue, kMemSerialization)(kMemSerialization))
    , m_AwakeQueue(ORVEX_NEW(AwakeFromLoadQueue, kMemSerialization)(kMemSerialization))
{
}

LoadLevelOperation::~LoadLevelOperation()
{
    // Both queues belong to the operation and must be freed under the label they were allocated
    // with in the constructor.
    ORVEX_DELETE(m_TimeSliceQueue, kMemSerialization);
    ORVEX_DELETE(m_AwakeQueue, kMemSerialization);
}

LoadLevelOperation* LoadLevelOperation::LoadLevel(const std::string& levelPath, const std::string& assetPath,
                                                  int levelIndex, LoadingMode mode,
                                                  bool mustCompleteNextFrame)
{
    LoadLevelOperation* operation =
        new LoadLevelOperation(levelPath, assetPath, levelIndex, mode, mustCompleteNextFrame);
    GetPreloadManager().AddToQueue(operation);
    // The unload is queued after the load so that it runs behind it. Its returned reference is
    // released at once because nobody here uses the operation again.
    if (mode == kLoadLevel || mode == kLoadAssetsWithUnload)
        CreateUnloadUnusedAssetsOperation(true)->Release();
    return operation;
}

LoadLevelOperation* LoadLevelOperation::CreateDummy()
{
    LoadLevelOperation* operation =
        new LoadLevelOperation(std::string(), std::string(), -1, kLoadLevel, false);
    // The operation is not queued, so the status and progress that the queue's processing would
    // bring about are set by hand.
    operation->SetStatus(kStatusIntegrated);
    operation->SetProgress(1.0f);
    return operation;
}

int LoadLevelOperation::GetTransferInstructionFlags(int mode)
{
    return (mode == 0 || mode == 1 || mode == 2 || mode == 4) ? 0x10000000 : 0;
}

void LoadLevelOperation::ItemLoaded(Object* object, void* userData)
{
    // The userData pointer must be the operation itself, as Perform sets it; the cast relies on
    // that. The object is passed on with the time-sliced queue, so it can be integrated while
    // later objects are still being read.
    AddToTimeSliceAwakeFromLoadQueueProgressCallback(object,
                                                     static_cast<LoadLevelOperation*>(userData)->m_TimeSliceQueue);
}

void LoadLevelOperation::Perform()
{
    IncrementProceduralMaterialLoadCounter();
    PersistentManager& manager = GetPersistentManager();

    if (!m_AssetPath.empty())
    {
        const int preloadID = manager.GetInstanceIDFromPathAndFileID(m_AssetPath, 1);
        Object* preload = nullptr;
        if (preloadID != 0)
        {
            // This runs on the loading thread, so object creation is locked while the ID is looked
            // up. The object is read only if it is not there yet.
            LockObjectCreation();
            preload = Object::IDToPointer(preloadID);
            UnlockObjectCreation();
            if (preload == nullptr)
                preload = manager.ReadObjectThreaded(preloadID);
        }
        // The exact class ID is checked before the static_cast. If file ID 1 gives no object or
        // one of another class, m_PreloadList stays empty and the load goes on with the two files
        // alone.
        if (preload != nullptr && preload->GetClassID() == PreloadData::GetClassIDStatic())
        {
            PreloadData& data = *static_cast<PreloadData*>(preload);
            m_PreloadList.resize(data.m_Assets.size());
            for (size_t i = 0; i < data.m_Assets.size(); ++i)
                m_PreloadList[i] = data.m_Assets[i].GetInstanceID();
            CollectAssetBundlePreloadData(data.m_Dependencies, m_PreloadList);
        }
    }

    // The level file's objects to read, and the positions of those woken at completion.
    dynamic_array<SInt64> loadList(kMemTempAlloc);
    dynamic_array<int> wakePositions(kMemTempAlloc);
    if (!m_LevelPath.empty())
    {
        manager.Lock();
        dynamic_array<SInt64> fileIDs(kMemTempAlloc);
        dynamic_array<int> classIDs(kMemTempAlloc);
        manager.GetAllFileIDsAndClassIDsFromPath(m_LevelPath, fileIDs, classIDs);
        // A file holds runs of one class: each run's class is classified once.
        int lastClassID = 0;
        // Without the classified flag, a first class ID of 0 would match the initial lastClassID
        // and never be classified.
        bool classified = false, skip = false, wake = false;
        for (size_t i = 0; i < fileIDs.size() && i < classIDs.size(); ++i)
        {
            const int classID = classIDs[i];
            if (!classified || classID != lastClassID)
            {
                // Global managers are never read from a level file. Level managers are read in
                // full by a single-scene load; modes 1 and 5 keep just the lightmap and nav mesh
                // settings of them.
                skip = IsDerived(classID, kClassGlobalGameManager) ||
                       (IsDerived(classID, kClassLevelGameManager) && IsAdditive(m_LoadingMode) &&
                        classID != kClassLightmapSettings && classID != kClassNavMeshSettings);
                // Materials and sprites are not handled by IsIntegratedWhileLoading, yet they too
                // stay out of the completion's list. They remain in the manager's queue until the
                // time-sliced extraction after the level read picks them up.
                wake = !IsDerived(classID, kClassMaterial) && !IsDerived(classID, kClassSprite) &&
                       !IsIntegratedWhileLoading(classID);
                lastClassID = classID;
                classified = true;
            }
            if (skip)
                continue;
            // The position counts entries of loadList, not of the file, so it must be taken before
            // the push. For a global manager, a material, a mesh and a scene object, loadList gets
            // three entries and the scene object is recorded as position 2, not 3.
            if (wake)
                wakePositions.push_back((int)loadList.size());
            loadList.push_back(fileIDs[i]);
        }
        manager.Unlock();
    }

    LoadProgress progress;
    progress.progress = GetProgressPtr();
    progress.totalProgress = kProgressWhenRead;
    // The sum is taken once both lists are final, so objects added for bundle dependencies count
    // too: 30 preload entries and 70 level objects make 100 items.
    progress.totalItems = (float)(m_PreloadList.size() + loadList.size());
    progress.userData = this;
    progress.itemLoaded = &ItemLoaded;

    manager.LoadObjectsThreaded(m_PreloadList.data(), (int)m_PreloadList.size(), progress);
    if (!m_AssetPath.empty())
        manager.LoadFileCompletelyThreaded(m_AssetPath, nullptr, nullptr, -1, false, progress);
    // What is still queued (preload list and shared assets) is integrated a slice at a time.
    manager.ExtractTimeSliceAwakeFromLoadQueue(*m_TimeSliceQueue);

    if (!m_LevelPath.empty())
    {
        manager.Lock();
        // Parallel to loadList: the read fills in the instance ID of each entry at the same index,
        // which is what lets wakePositions pick out the IDs to wake.
        dynamic_array<int> instanceIDs(loadList.size(), 0, kMemTempAlloc);
        manager.LoadFileCompletelyThreaded(m_LevelPath, loadList.data(), instanceIDs.data(),
                                           (int)loadList.size(), true, progress);
        dynamic_array<int> wakeIDs(kMemTempAlloc);
        wakeIDs.reserve(wakePositions.size());
        for (int position : wakePositions)
            wakeIDs.push_back(instanceIDs[(size_t)position]);
        // The scene objects must be taken out first, because the next call moves what is left into
        // the time-sliced queue. In the other order they could be woken slice by slice before the
        // scene is completed.
        manager.ExtractAwakeFromLoadQueue(wakeIDs.data(), (int)wakeIDs.size(), *m_AwakeQueue);
        manager.ExtractTimeSliceAwakeFromLoadQueue(*m_TimeSliceQueue);
        UnloadStreams();
        manager.Unlock();
    }
    SetProgress(kProgressWhenRead);
}

void LoadLevelOperation::UnloadStreams()
{
    PersistentManager& manager = GetPersistentManager();
    const std::string* paths[] = {&m_LevelPath, &m_AssetPath};
    for (const std::string* path : paths)
    {
        // Each path is judged on its own, so one file can be closed while the other, held in
        // memory or cached, stays open.
        if (!path->empty() && !manager.HasMemoryOrCachedSerializedFile(*path))
            manager.UnloadStream(*path, true);
    }
}

bool LoadLevelOperation::IntegrateTimeSliced(int milliseconds)
{
    // The level's procedural materials are generated and uploaded before it counts as loaded.
    return m_TimeSliceQueue->IntegrateTimeSliced(milliseconds) && AreProceduralMaterialsIntegrated();
}

void LoadLevelOperation::IntegrateMainThread()
{
    // Textures are integrated before the completion, so that scene objects woken by it find them
    // ready.
    IntegrateLoadedTexturesImmediately();
    switch (m_LoadingMode)
    {
    case kLoadLevel:
        s_LoadLevelFromThread(m_LevelIndex, m_LevelPath, *m_AwakeQueue);
        break;
    case kLoadAdditiveLevel:
    case kLoadAdditiveLevelAsync:
        PostLoadLevelAdditive(m_LevelPath, *m_AwakeQueue, m_LoadingMode);
        break;
    case kLoadMainData:
        CompletePreloadMainData(*m_AwakeQueue);
        break;
    // Modes 3 and 4 need no completion step: their assets were already integrated by the time
    // slices.
    default:
        break;
    }
    // The queues are cleared only after the completion has used them. Progress stays at 0.9 until
    // this point, so 1.0 tells a waiting caller that the completion step has run.
    m_PreloadList.clear_dealloc();
    m_AwakeQueue->Clear();
    m_TimeSliceQueue->Clear();
    SetProgress(1.0f);
}
