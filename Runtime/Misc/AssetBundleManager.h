#pragma once

// The registry of loaded asset bundles by name, and the preload lists of loads from bundles:
// from a list of instance IDs it follows the bundles' dependencies by name, gathers the preload
// slices of every dependency asset it reaches, keeps each object once and orders them for loading.

#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <set>
#include <utility>
#include <vector>

class AssetBundle;

class AssetBundleManager
{
  public:
    struct PreloadData
    {
        SInt32 instanceID;
        SerializedObjectIdentifier identifier; // {0, 0} when the persistent manager has none
        SInt32 scriptKey;                      // -1 for a stored MonoScript, else 0
    };
    // Scripts first, then by file index, then by signed local ID.
    struct SortPreloadDataByIdentifier
    {
        bool operator()(const PreloadData& a, const PreloadData& b) const;
    };

    static void StaticInitialize();
    static void StaticDestroy();

    // Registers the bundle under its name (replacing another of that name) and mounts the files
    // of its web stream or cache record under "archive:/". Main thread.
    void RegisterAssetBundle(AssetBundle& bundle);
    // Removes the bundle's pair when the pair still holds this bundle.
    void UnloadAssetBundle(AssetBundle& bundle);
    // Null when no bundle of that exact name is registered.
    AssetBundle* FindAssetBundle(const char* name);

    // Rewrites ids with the preload data of everything they reach through the named bundles.
    void CollectPreloadData(const std::vector<ConstantString>& names, dynamic_array<int>& ids, bool scriptsOnly,
                            bool sortWithoutNames);
    // The first named bundle that lists instanceID as an asset, after its slices were appended.
    AssetBundle* CollectPreloadData(int instanceID, const std::vector<ConstantString>& names,
                                    dynamic_array<int>& out);

    static void AddPreloadData(int instanceID, dynamic_array<PreloadData>& records, bool scriptsOnly);
    static void SortPreloadDataArray(dynamic_array<PreloadData>& records, dynamic_array<int>& ids);

  private:
    typedef std::pair<ConstantString, AssetBundle*> Entry;
    void CollectPreloadDataRecursively(const std::vector<ConstantString>& names, const dynamic_array<int>& ids,
                                       std::set<int>& visited);
    AssetBundle* FindLocked(const char* name);

    // Registration and removal on the main thread may meet a collection on the loading thread.
    Mutex m_Mutex;
    std::vector<Entry> m_Registry; // sorted by strcmp, one pair per name; guarded by m_Mutex
};

AssetBundleManager& GetAssetBundleManager();
AssetBundleManager* GetAssetBundleManagerPtr();

// Puts the registry and the bundle utility into the slots of the bundle utility and of the
// cache's entry loads, which sit below them. The slots reach the registry through
// GetAssetBundleManager, so they stay valid after StaticDestroy. The player's start-up calls it,
// and so does the registry when it is made.
void InstallAssetBundleHooks();
