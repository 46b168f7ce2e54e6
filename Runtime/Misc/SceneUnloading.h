#pragma once

// The main-thread end of a scene load: the single-scene, additive and main-data completions,
// the destruction of the current scene and the lightmap merge of an additive load.

#include <cstddef>
#include <string>
#include <vector>

class ArchiveFileSystemStorage;
class AssetBundle;
class AwakeFromLoadQueue;
class Object;
template <class T, size_t Align> class dynamic_array;

// Completes a single-scene load (the previous scene is already destroyed): registers, loads the
// scene's managers, wakes the queue between the scene callbacks, then CleanupAfterLoad.
void CompletePreloadManagerLoadLevel(const std::string& path, AwakeFromLoadQueue& queue);
// Completes an additive load: the current managers stay; lightmaps are merged.
void PostLoadLevelAdditive(const std::string& path, AwakeFromLoadQueue& queue, int mode);
// Completes the start-up load of "mainData": the level managers are replaced by the file's.
void CompletePreloadMainData(AwakeFromLoadQueue& queue);
void CleanupAfterLoad();

// Destroys the current scene's game objects and level managers, then prints the time taken.
void UnloadGameScene();
// The scene's game objects: neither kept across loads (hide flag 4) nor from an asset file.
void CollectSceneGameObjects(std::vector<int>& ids);
// Roots first (taking their children along), then whatever is left; then didUnloadScene.
void DestroyWorldObjects(std::vector<int>& ids);
void CollectWorldObjects(std::vector<int>& ids);
void DestroyWorld();
// Destroys every live object of the file at once and forgets the file's objects.
void DestroyAllAtPath(const std::string& path);

// A bundle's files as the asset bundle code holds them: the table of its in-memory web stream,
// the file list of its cache record, or the archive it was mounted from.
struct AssetBundleFiles
{
    enum Form
    {
        kNoFiles,
        kStreamTable,
        kFileList,
        kArchive
    };
    struct File
    {
        std::string path; // the "archive:/" path the file is registered under
        bool serialized;  // false for raw resource data, which is never registered
    };
    int bundleInstanceID = 0;
    Form form = kNoFiles;
    std::vector<File> files;
    ArchiveFileSystemStorage* archive = nullptr; // form kArchive: unmounted and released by the unload
};
// What unloading a bundle needs of the asset bundle code, which sits above this library.
struct AssetBundleUnloadHooks
{
    void (*unregisterBundle)(AssetBundle& bundle) = nullptr;
    void (*describeBundle)(AssetBundle& bundle, AssetBundleFiles& out) = nullptr;
};
AssetBundleUnloadHooks& GetAssetBundleUnloadHooks();
// Takes the bundle out of the registry, detaches the objects of its files (destroys them with
// unloadAllLoadedObjects), destroys the bundle object and closes its files. Main thread.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);

void MergeLightmapData(AwakeFromLoadQueue& queue);
void PatchRendererLightmapIndices(AwakeFromLoadQueue& queue);

// Hooks into the subsystems a completion touches that are not built under this one: each is
// called when set and skipped otherwise.
struct LevelCompletionHooks
{
    void (*resetInput)() = nullptr;
    void (*collectRenderBuffers)(int frames) = nullptr;
    void (*invalidateDeviceState)() = nullptr;
    void (*collectManagedHeap)() = nullptr;
    void (*updateAllRenderers)() = nullptr;
    void (*applyQualitySettings)(int index, bool applyExpensive) = nullptr;
    // Lightmaps: the number of lightmaps and the mode of a lightmap settings object, appending a
    // loaded scene's lightmaps to the current settings, and a renderer's stored 16-bit lightmap
    // index of type 0 (static) or 1 (realtime).
    int (*getLightmapCount)(Object& settings) = nullptr;
    int (*getLightmapsMode)(Object& settings) = nullptr;
    void (*appendLightmaps)(Object& current, Object& loaded) = nullptr;
    int (*getLightmapIndex)(Object& renderer, int type) = nullptr;
    void (*setLightmapIndex)(Object& renderer, int type, int index) = nullptr;
};
LevelCompletionHooks& GetLevelCompletionHooks();
