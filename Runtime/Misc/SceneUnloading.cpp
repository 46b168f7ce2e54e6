/*
 * Finishes scene loads on the main thread and takes scenes and asset bundles down again. A
 * completion registers the queue's instance IDs, wakes the queue between two scene callbacks and
 * then does the follow-up its kind of load needs, such as a lightmap merge for an additive one.
 * Scene unloading collects instance IDs first and destroys by ID afterwards, so an object that
 * went along with its parent is simply not found again. Other subsystems are reached through two
 * shared hook tables: the level-completion hooks are optional, while UnloadAssetBundle needs both
 * of its own.
 */
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GISceneEvents.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"

#include <algorithm>
#include <set>

namespace
{
enum
{
    kHideFlagDontDestroyOnLoad = 4,
    // A renderer index with one of these two values is not shifted when lightmaps are merged.
    kLightmapIndexReservedLow = 254,
    kLightmapIndexReservedHigh = 255,
    kDelayedCallAfterLoadMask = 16,
};
const char* const kLightmapsModeNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps",
                                           "RNM"};

LevelCompletionHooks s_Hooks;
AssetBundleUnloadHooks s_AssetBundleUnloadHooks; // set on the main thread at start-up

// Gives an empty name for a mode outside the table: 1 is "Dual Lightmaps", 4 is "".
const char* LightmapsModeName(int mode)
{
    return mode >= 0 && mode < 4 ? kLightmapsModeNames[mode] : "";
}

// The mode is 0 from the single-scene completion, 2 from the main-data one and the caller's own
// for an additive load.
void InvokeSceneCallbacks(CallbackArrayBase<GlobalCallbacks::LoadCallback>& callbacks,
                          const std::string& path, AwakeFromLoadQueue& queue, int mode)
{
    callbacks.Invoke(path, queue, (LoadLevelOperation::LoadingMode)mode);
}

void AwakePhysicsManagerAfterLoad()
{
    if (Object* physics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(kAwakeFromLoadDefault);
}

void RunDelayedCallsAfterLoad()
{
    // The cast relies on the slot holding a manager of the slot's class, so the slots must be
    // filled before this runs.
    if (Object* manager = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager))
        static_cast<DelayedCallManager*>(manager)->Update(kDelayedCallAfterLoadMask);
}

void ApplyQualitySettings()
{
    if (s_Hooks.applyQualitySettings != nullptr)
        s_Hooks.applyQualitySettings(-1, false);
}

void UpdateAllRenderers()
{
    if (s_Hooks.updateAllRenderers != nullptr)
        s_Hooks.updateAllRenderers();
}

void ResetInputForLoad()
{
    if (s_Hooks.resetInput != nullptr)
        s_Hooks.resetInput();
}

// Pass 1 destroys hierarchy roots with their children, pass 2 what is left of the list.
void DestroyObjectsByRootsFirst(const std::vector<int>& ids)
{
    // What pass 1 destroyed itself is not looked up again: the look-up of an erased ID probes past
    // its slot for nothing.
    std::vector<bool> destroyed(ids.size(), false);
    // A game object without a transform, or whose transform has no parent, counts as a root. With
    // IDs 10 (root), 12 (its child) and 14 (a manager), this pass destroys 10 together with 12 but
    // marks only 10. The second pass then looks up 12, which is gone, and destroys 14.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        PrefetchGameObjectAhead(ids.data(), ids.size(), i);
        Object* object = Object::IDToPointer(ids[i]);
        if (object == nullptr || object->GetClassID() != Orvex::GameObject::GetClassIDStatic())
            continue;
        Transform* transform = static_cast<Orvex::GameObject*>(object)->QueryComponentTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
        {
            DestroyObjectHighLevel(object, false);
            destroyed[i] = true;
        }
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (destroyed[i])
            continue;
        Object::PrefetchInstanceIDMapSlotAhead(ids.data(), ids.size(), i);
        DestroyObjectHighLevel(Object::IDToPointer(ids[i]), false);
    }
}
} // namespace

LevelCompletionHooks& GetLevelCompletionHooks()
{
    return s_Hooks;
}

void CompletePreloadManagerLoadLevel(const std::string& path, AwakeFromLoadQueue& queue)
{
    ResetInputForLoad();
    queue.RegisterObjectInstanceIDs();
    // Managers come before game objects: they are awake and in their slots when the later
    // PersistentManagerAwakeFromLoad wakes components that may ask the context for them.
    LoadManagers(queue);
    InvokeSceneCallbacks(GlobalCallbacks::Get().afterLoadBeforeAwake, path, queue, 0);
    queue.PersistentManagerAwakeFromLoad();
    InvokeSceneCallbacks(GlobalCallbacks::Get().afterLoadAfterAwake, path, queue, 0);
    CleanupAfterLoad();
}

// An unset hook drops only its own step; the rest still runs. CompletePreloadMainData does not
// come through here but repeats the last four steps itself, updating the renderers after the
// quality settings instead of before, so a change to these steps has to be considered in both
// places.
void CleanupAfterLoad()
{
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    if (s_Hooks.collectRenderBuffers != nullptr)
        s_Hooks.collectRenderBuffers(0);
    if (s_Hooks.invalidateDeviceState != nullptr)
        s_Hooks.invalidateDeviceState();
    ClearRepeatingLogMessageState();
    if (s_Hooks.collectManagedHeap != nullptr)
        s_Hooks.collectManagedHeap();
    UpdateAllRenderers();
    AwakePhysicsManagerAfterLoad();
    RunDelayedCallsAfterLoad();
    ApplyQualitySettings();
}

void CompletePreloadMainData(AwakeFromLoadQueue& queue)
{
    ResetInputForLoad();
    // Has to precede LoadManagers, which searches all live managers: an old level manager still
    // alive would count as a second one of its class, log an error and might be the one put in the
    // slot.
    DestroyLevelManagers();
    queue.RegisterObjectInstanceIDs();
    LoadManagers(queue);
    InvokeSceneCallbacks(GlobalCallbacks::Get().afterLoadBeforeAwake, "mainData", queue, 2);
    queue.PersistentManagerAwakeFromLoad();
    InvokeSceneCallbacks(GlobalCallbacks::Get().afterLoadAfterAwake, "mainData", queue, 2);
    AwakePhysicsManagerAfterLoad();
    RunDelayedCallsAfterLoad();
    ApplyQualitySettings();
    UpdateAllRenderers();
    if (GISceneEvents* gi = GISceneEvents::Get())
        gi->SceneLoadedRuntime();
}

// LoadManagers is left out on purpose of the slots: they keep the current scene's managers, and
// the loaded lightmap settings stay outside them until the merge takes their data.
void PostLoadLevelAdditive(const std::string& path, AwakeFromLoadQueue& queue, int mode)
{
    queue.RegisterObjectInstanceIDs();
    InvokeSceneCallbacks(GlobalCallbacks::Get().afterLoadBeforeAwake, path, queue, mode);
    queue.PersistentManagerAwakeFromLoad();
    InvokeSceneCallbacks(GlobalCallbacks::Get().afterLoadAfterAwake, path, queue, mode);
    MergeLightmapData(queue);
}

void MergeLightmapData(AwakeFromLoadQueue& queue)
{
    Object* loaded = queue.GetManagerFromQueue(kLightmapSettingsClassID);
    if (loaded == nullptr)
        return;
    Object* current = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    const int loadedCount = s_Hooks.getLightmapCount != nullptr ? s_Hooks.getLightmapCount(*loaded) : 0;
    // Merging needs two different settings objects and at least one loaded lightmap. Otherwise the
    // renderers' indices stay as they are.
    if (current != nullptr && current != loaded && loadedCount > 0)
    {
        if (s_Hooks.getLightmapsMode != nullptr)
        {
            const int currentMode = s_Hooks.getLightmapsMode(*current);
            const int loadedMode = s_Hooks.getLightmapsMode(*loaded);
            if (currentMode != loadedMode)
                WarningString(Format("The loaded level has a different lightmaps mode than the current one. "
                                     "Current: %s. Loaded: %s. Will use: %s.",
                                     LightmapsModeName(currentMode), LightmapsModeName(loadedMode),
                                     LightmapsModeName(currentMode)));
        }
        // Before appending: the offset is the current count.
        PatchRendererLightmapIndices(queue);
        if (s_Hooks.appendLightmaps != nullptr)
            s_Hooks.appendLightmaps(*current, *loaded);
    }
    // Runs even when nothing was merged, so the loaded settings do not remain as a second live
    // manager. When they already are the current ones they must survive, hence the test.
    if (current != loaded)
        DestroyObjectHighLevel(loaded, false);
}

void PatchRendererLightmapIndices(AwakeFromLoadQueue& queue)
{
    Object* current = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    if (current == nullptr || s_Hooks.getLightmapCount == nullptr || s_Hooks.getLightmapIndex == nullptr ||
        s_Hooks.setLightmapIndex == nullptr)
        return;
    // The loaded lightmaps will be appended behind the current ones, so each index moves up by the
    // current count. With 3 current lightmaps, a loaded renderer's index 1 becomes 4, the place
    // its lightmap takes after the append. A count of 0 needs no change.
    const int offset = s_Hooks.getLightmapCount(*current);
    const AwakeFromLoadQueue::ItemArray& items =
        queue.GetItems(AwakeFromLoadQueue::kGameObjectAndComponentQueue);
    if (offset == 0 || items.empty())
        return;
    for (size_t i = 0; i < items.size(); ++i)
    {
        Object* renderer = Object::IDToPointer(items[i].instanceID);
        // The queue holds game objects and components of many kinds, and an item may have been
        // destroyed while the queue was woken; only live renderers are patched.
        if (renderer == nullptr || !Object::IsDerivedFromClassID(renderer->GetClassID(), kRendererClassID))
            continue;
        for (int type = 0; type < 2; ++type)
        {
            const int index = s_Hooks.getLightmapIndex(*renderer, type);
            if (index != kLightmapIndexReservedLow && index != kLightmapIndexReservedHigh)
                s_Hooks.setLightmapIndex(*renderer, type, index + offset);
        }
    }
}

void CollectSceneGameObjects(std::vector<int>& ids)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(Orvex::GameObject::GetClassIDStatic(), &gameObjects);
    for (Object* object : gameObjects)
    {
        // Tests the single bit, so other flags do not matter: flags 5 contain 4 and keep the
        // object, flags 3 do not and it is collected.
        if ((object->GetHideFlags() & kHideFlagDontDestroyOnLoad) == 0 && !object->IsPersistent())
            ids.push_back(object->GetInstanceID());
    }
    // In ascending ID order rather than the map's: objects made one after the other lie near each
    // other, so the unload walks and frees them in about the order of their addresses.
    std::sort(ids.begin(), ids.end());
}

// Appends the level managers behind the sorted game objects, so the list as a whole is not in ID
// order. DestroyWorldObjects does not need it to be: managers are not game objects and wait for
// its second pass.
void CollectWorldObjects(std::vector<int>& ids)
{
    CollectSceneGameObjects(ids);
    dynamic_array<int> managers(kMemTempAlloc);
    CollectLevelGameManagers(managers, false);
    ids.insert(ids.end(), managers.begin(), managers.end());
}

// Takes a list collected beforehand; IDs whose objects have died since then resolve to null. The
// callback fires once, after everything is gone.
void DestroyWorldObjects(std::vector<int>& ids)
{
    DestroyObjectsByRootsFirst(ids);
    GlobalCallbacks::Get().didUnloadScene.Invoke();
}

void DestroyWorld()
{
    std::vector<int> ids;
    CollectWorldObjects(ids);
    DestroyWorldObjects(ids);
}

void UnloadGameScene()
{
    const UInt64 start = machtime::GetAbsoluteTime();
    std::vector<int> ids;
    CollectSceneGameObjects(ids);
    DestroyObjectsByRootsFirst(ids);

    // Collected only after the game objects are destroyed, so the managers are still alive while
    // those objects go down.
    dynamic_array<int> managers(kMemTempAlloc);
    CollectLevelGameManagers(managers, false);
    for (int id : managers)
        DestroyObjectHighLevel(Object::IDToPointer(id), false);

    GlobalCallbacks::Get().didUnloadScene.Invoke();
    // The division by 1000000 turns the profiler's nanoseconds into milliseconds: 2500000 prints
    // as 2.5. The time includes the didUnloadScene callbacks.
    const double elapsed = (double)GetProfileTime(machtime::GetAbsoluteTime() - start) / 1000000.0;
    printf_console("UnloadTime: %f ms\n", elapsed);
}

AssetBundleUnloadHooks& GetAssetBundleUnloadHooks()
{
    return s_AssetBundleUnloadHooks;
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    const AssetBundleUnloadHooks& hooks = s_AssetBundleUnloadHooks;
    Assert(hooks.unregisterBundle != nullptr && hooks.describeBundle != nullptr);
    if (hooks.unregisterBundle == nullptr || hooks.describeBundle == nullptr)
        return;
    // Happens before the form is known, so a bundle without files leaves the registry too, even
    // though the function then ends with an error.
    hooks.unregisterBundle(bundle);
    // Everything is read from the bundle now: it may be destroyed with its file's objects.
    AssetBundleFiles description;
    hooks.describeBundle(bundle, description);
    if (description.form == AssetBundleFiles::kNoFiles)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }

    PersistentManager& manager = GetPersistentManager();
    AssetBundleFileSystem* fileSystem = GetAssetBundleFileSystem();
    const bool redirected =
        description.form == AssetBundleFiles::kStreamTable || description.form == AssetBundleFiles::kFileList;
    for (const AssetBundleFiles::File& file : description.files)
    {
        // Without unloadAllLoadedObjects the objects stay alive and only their tie to the file is
        // removed.
        if (unloadAllLoadedObjects)
            DestroyAllAtPath(file.path);
        else
            manager.RemoveObjectsFromPath(file.path);
        // These two forms have a path entry per file to remove; an archive is taken out as a whole
        // further down.
        if (redirected)
            fileSystem->RemovePath(file.path);
    }
    // The bundle reference must not be used from here on; what follows works from the copied
    // description.
    DestroyWithoutLoadingButDontDestroyFromFile(description.bundleInstanceID);
    // Streams are closed after the objects are detached or destroyed. Raw resource files have no
    // stream here and are skipped.
    for (const AssetBundleFiles::File& file : description.files)
        if (file.serialized)
            manager.UnloadStream(file.path, true);
    if (description.form == AssetBundleFiles::kArchive && description.archive != nullptr)
    {
        // Comes last, once the streams that read from the archive are closed. The mount is removed
        // before the reference is released, so the file system does not keep an archive that may
        // be gone.
        fileSystem->RemoveArchive(description.archive);
        description.archive->Release();
    }
}

void DestroyAllAtPath(const std::string& path)
{
    PersistentManager& manager = GetPersistentManager();
    // A separate set of IDs, so deleting objects does not disturb the list being walked.
    std::set<int> ids;
    manager.GetLoadedInstanceIDsAtPath(path, ids);
    // One lock spans all deletions, and nothing may leave the loop early without unlocking. The
    // file's objects are forgotten only afterwards, because the list of what to delete comes from
    // that same record.
    LockObjectCreation();
    for (int id : ids)
        delete_object_internal(Object::IDToPointer(id));
    UnlockObjectCreation();
    manager.RemoveObjectsFromPath(path);
}
