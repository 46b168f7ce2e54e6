/*
 * Keeps the loaded asset bundles in a name-sorted list and turns lists of instance IDs into
 * complete, ordered preload lists. A load hands in IDs and dependency names; the walk looks every
 * new ID up in the named bundles, appends the matching preload slice and follows that slice
 * through the dependencies of the bundle that supplied it. The singleton is made on first use, and
 * scene loading, unloading, the cache and the bundle utility reach it through function slots
 * filled here. Searches, changes and walks of the list share one mutex.
 */
#include "Runtime/Misc/AssetBundleManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/LevelLoadingStandIns.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/AssetBundleFileSystem/AssetBundleFileSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
AssetBundleManager* gSingletonABManager = nullptr;

// Asks the persistent manager and not the object, so the ID need not belong to a loaded object. 0
// is the answer when there is no manager.
int StoredClassID(int instanceID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr ? manager->GetSerializedClassID(instanceID) : 0;
}

// strcmp needs a real string, so a name without characters behind it compares as "".
const char* NameOf(const ConstantString& name)
{
    return name.c_str() != nullptr ? name.c_str() : "";
}

// What a scene load from a bundle asks of the registry.
void CollectForSceneLoad(const std::vector<ConstantString>& names, dynamic_array<int>& ids)
{
    GetAssetBundleManager().CollectPreloadData(names, ids, false, false);
}

void UnregisterForUnload(AssetBundle& bundle)
{
    GetAssetBundleManager().UnloadAssetBundle(bundle);
}

void RegisterWithRegistry(AssetBundle& bundle)
{
    GetAssetBundleManager().RegisterAssetBundle(bundle);
}

void CollectForUtility(const std::vector<ConstantString>& names, dynamic_array<int>& ids, bool scriptsOnly,
                       bool sortWithoutNames)
{
    GetAssetBundleManager().CollectPreloadData(names, ids, scriptsOnly, sortWithoutNames);
}

void MountFiles(const std::string& prefixSource, const std::vector<std::string>& names,
                const std::vector<std::string>& targets)
{
    if (names.empty())
        return;
    // One prefix, derived from a single file name, serves the whole list. With prefixSource
    // "CAB-1", the file "CAB-1.resource" is mounted at "archive:/CAB-1/CAB-1.resource".
    const std::string prefix = GetAbsoluteAssetBundlePrefix(prefixSource);
    AssetBundleFileSystem* files = GetAssetBundleFileSystem();
    for (size_t i = 0; i < names.size() && i < targets.size(); ++i)
        files->AddPath(prefix + names[i], targets[i]);
}
} // namespace

void InstallAssetBundleHooks()
{
    AssetBundleUtilityHooks& utility = GetAssetBundleUtilityHooks();
    utility.registerBundle = RegisterWithRegistry;
    utility.collectPreloadData = CollectForUtility;
    CachedBundleHooks& cached = GetCachedBundleHooks();
    cached.getBundlePrefix = GetAbsoluteAssetBundlePrefix;
    cached.isBinaryBlobPath = IsBinaryBlobResourceFilePath;
    cached.testCompatibility = TestAssetBundleCompatibility;
    cached.unloadFileStreams = UnloadAssetBundleFileStreams;
    cached.resolveBundle = ResolveAssetBundle;
    cached.registerBundle = RegisterWithRegistry;
}

static RegisterRuntimeInitializeAndCleanup s_AssetBundleManager(AssetBundleManager::StaticInitialize,
                                                                AssetBundleManager::StaticDestroy, 1);

void AssetBundleManager::StaticInitialize()
{
    if (gSingletonABManager == nullptr)
    {
        gSingletonABManager = ORVEX_NEW(AssetBundleManager, kMemManager)();
        // Tools and tests that skip the player's start-up.
        InstallAssetBundleHooks();
    }
    // Set on each call and not just at creation, so GetAssetBundleManager also puts these slots
    // back after StaticDestroy has cleared them.
    SetCollectAssetBundlePreloadDataFunc(&CollectForSceneLoad);
    AssetBundleUnloadHooks& unload = GetAssetBundleUnloadHooks();
    unload.unregisterBundle = &UnregisterForUnload;
    unload.describeBundle = &DescribeAssetBundleFiles;
}

void AssetBundleManager::StaticDestroy()
{
    if (gSingletonABManager != nullptr)
        ORVEX_DELETE(gSingletonABManager, kMemManager);
    // Scene loading and unloading keep their own pointers to functions of this file; they are
    // cleared along with the registry.
    SetCollectAssetBundlePreloadDataFunc(nullptr);
    GetAssetBundleUnloadHooks() = AssetBundleUnloadHooks();
}

// Unlike GetAssetBundleManager this creates nothing, so the result is null until the registry has
// first been made.
AssetBundleManager* GetAssetBundleManagerPtr()
{
    return gSingletonABManager;
}

AssetBundleManager& GetAssetBundleManager()
{
    // Made on first use when the start-up table has not run (tools, tests).
    AssetBundleManager::StaticInitialize();
    return *gSingletonABManager;
}

// A strict ordering, as std::sort demands. The script key outweighs the file: a script at file 5,
// local ID 9 (key -1) comes before a texture at file 1, local ID 2 (key 0).
bool AssetBundleManager::SortPreloadDataByIdentifier::operator()(const PreloadData& a, const PreloadData& b) const
{
    if (a.scriptKey != b.scriptKey)
        return a.scriptKey < b.scriptKey;
    if (a.identifier.serializedFileIndex != b.identifier.serializedFileIndex)
        return a.identifier.serializedFileIndex < b.identifier.serializedFileIndex;
    return a.identifier.localIdentifierInFile < b.identifier.localIdentifierInFile;
}

// Takes no lock itself: the caller holds m_Mutex. The binary search depends on m_Registry staying
// sorted by the same strcmp order that registration uses for inserting.
AssetBundle* AssetBundleManager::FindLocked(const char* name)
{
    auto it = std::lower_bound(m_Registry.begin(), m_Registry.end(), name,
                               [](const Entry& entry, const char* key) { return strcmp(NameOf(entry.first), key) < 0; });
    return it != m_Registry.end() && strcmp(NameOf(it->first), name) == 0 ? it->second : nullptr;
}

// The lock covers the search alone. Keeping the bundle loaded while the returned pointer is in use
// is up to the caller.
AssetBundle* AssetBundleManager::FindAssetBundle(const char* name)
{
    m_Mutex.Lock();
    AssetBundle* bundle = FindLocked(name);
    m_Mutex.Unlock();
    return bundle;
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle& bundle)
{
    // A bundle without a name gets no registry entry, but its files are still mounted below.
    if (!bundle.m_AssetBundleName.empty())
    {
        const char* name = bundle.m_AssetBundleName.c_str();
        m_Mutex.Lock();
        auto it = std::lower_bound(m_Registry.begin(), m_Registry.end(), name,
                                   [](const Entry& entry, const char* key) { return strcmp(NameOf(entry.first), key) < 0; });
        // lower_bound gives either the equal name or the place where the new one belongs, so
        // replacing or inserting there keeps the list sorted with one pair per name.
        if (it != m_Registry.end() && strcmp(NameOf(it->first), name) == 0)
            it->second = &bundle;
        else
            m_Registry.insert(it, Entry(bundle.m_AssetBundleName, &bundle));
        m_Mutex.Unlock();
    }

    // A bundle read from an archive is mounted by the code that opened the archive.
    std::vector<std::string> names;
    std::vector<std::string> targets;
    // Files held in memory by the stream take precedence over the cache record, the same order in
    // which DescribeAssetBundleFiles looks for them when the bundle goes.
    const FileStream* files = bundle.m_WebStream != nullptr ? bundle.m_WebStream->GetFileStream() : nullptr;
    if (files != nullptr && files->HoldsFilesInMemory())
    {
        for (const FileStream::Data& entry : files->GetDirectory())
        {
            names.push_back(entry.name);
            targets.push_back(entry.path);
        }
        if (!names.empty())
            MountFiles(names.front(), names, targets);
    }
    else if (bundle.m_CachedWebStream != nullptr)
    {
        // The cached files stay in their folder on disk and are mapped by name: "CAB-1" under the
        // bundle prefix leads to "CAB-1" inside m_CachePath.
        const CachedOrvexWebStream& record = *bundle.m_CachedWebStream;
        for (const std::string& file : record.m_FileNames)
            targets.push_back(AppendPathName(record.m_CachePath, file));
        if (!record.m_FileNames.empty())
            MountFiles(record.m_FileNames.front(), record.m_FileNames, targets);
    }
}

void AssetBundleManager::UnloadAssetBundle(AssetBundle& bundle)
{
    if (bundle.m_AssetBundleName.empty())
        return;
    const char* name = bundle.m_AssetBundleName.c_str();
    m_Mutex.Lock();
    auto it = std::lower_bound(m_Registry.begin(), m_Registry.end(), name,
                               [](const Entry& entry, const char* key) { return strcmp(NameOf(entry.first), key) < 0; });
    // Another bundle registered later under the same name keeps its pair.
    if (it != m_Registry.end() && strcmp(NameOf(it->first), name) == 0 && it->second == &bundle)
        m_Registry.erase(it);
    m_Mutex.Unlock();
}

// The order of names decides: the search stops at the first bundle that knows the ID, and later
// bundles listing it too add nothing. Slices are appended to out, which is not cleared here.
AssetBundle* AssetBundleManager::CollectPreloadData(int instanceID, const std::vector<ConstantString>& names,
                                                    dynamic_array<int>& out)
{
    m_Mutex.Lock();
    AssetBundle* provider = nullptr;
    for (const ConstantString& name : names)
    {
        AssetBundle* bundle = FindLocked(NameOf(name));
        if (bundle != nullptr && bundle->GetPreloadData(instanceID, out))
        {
            provider = bundle;
            break;
        }
    }
    m_Mutex.Unlock();
    return provider;
}

void AssetBundleManager::CollectPreloadDataRecursively(const std::vector<ConstantString>& names,
                                                       const dynamic_array<int>& ids, std::set<int>& visited)
{
    dynamic_array<int> slices(kMemTempAlloc);
    for (int instanceID : ids)
    {
        // Marking the ID before going deeper is what ends the walk when assets refer to each other
        // in a circle, and it also skips duplicates in ids.
        if (!visited.insert(instanceID).second)
            continue;
        AssetBundle* provider = CollectPreloadData(instanceID, names, slices);
        if (provider == nullptr)
            continue;
        // The next level is searched in the provider's own dependencies and not in the names given
        // by the caller, because the slice was written against that bundle.
        CollectPreloadDataRecursively(provider->m_Dependencies, slices, visited);
        // The buffer is reused for the next ID; leftovers would be walked again with another
        // bundle's dependencies.
        slices.resize_uninitialized(0);
    }
}

void AssetBundleManager::AddPreloadData(int instanceID, dynamic_array<PreloadData>& records, bool scriptsOnly)
{
    const int classID = StoredClassID(instanceID);
    if (scriptsOnly && classID != kMonoScriptClassID)
        return;
    PreloadData record;
    record.instanceID = instanceID;
    // Preset because the lookup is skipped without a persistent manager; the record then sorts as
    // file 0, local ID 0.
    record.identifier.serializedFileIndex = 0;
    record.identifier.localIdentifierInFile = 0;
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->InstanceIDToSerializedObjectIdentifier(instanceID, record.identifier);
    record.scriptKey = classID == kMonoScriptClassID ? -1 : 0;
    records.push_back(record);
}

void AssetBundleManager::SortPreloadDataArray(dynamic_array<PreloadData>& records, dynamic_array<int>& ids)
{
    std::sort(records.begin(), records.end(), SortPreloadDataByIdentifier());
    // Sized to the records, so ids may grow or shrink here; earlier contents are overwritten.
    ids.resize_uninitialized(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        ids[i] = records[i].instanceID;
}

void AssetBundleManager::CollectPreloadData(const std::vector<ConstantString>& names, dynamic_array<int>& ids,
                                            bool scriptsOnly, bool sortWithoutNames)
{
    if (ids.empty())
        return;
    dynamic_array<PreloadData> records(kMemTempAlloc);
    // Without dependency names there is nothing to walk: the list is filtered and sorted on
    // request, and duplicates stay in it.
    if (names.empty())
    {
        if (scriptsOnly)
        {
            // Filters in place. kept never passes i, so no unread ID is overwritten: {5, 8, 9}
            // with scripts 8 and 9 becomes {8, 9} and keeps its order.
            size_t kept = 0;
            for (size_t i = 0; i < ids.size(); ++i)
                if (StoredClassID(ids[i]) == kMonoScriptClassID)
                    ids[kept++] = ids[i];
            ids.resize_uninitialized(kept);
        }
        if (!sortWithoutNames)
            return;
        records.reserve(ids.size());
        for (int instanceID : ids)
            AddPreloadData(instanceID, records, scriptsOnly);
        SortPreloadDataArray(records, ids);
        return;
    }

    // Held for the whole walk so that no bundle leaves the registry half-way.
    m_Mutex.Lock();
    // The per-ID overload locks m_Mutex again on this same thread during the walk, so Mutex has to
    // allow re-entry by its owner.
    std::set<int> visited;
    CollectPreloadDataRecursively(names, ids, visited);
    // Rebuilt whenever the walk reached an ID that the input does not hold (the input may hold
    // duplicates, so its size says nothing).
    const std::set<int> input(ids.begin(), ids.end());
    // visited contains all input IDs, so it is larger exactly when the walk found something new.
    // For ids {7, 7, 9} and visited {7, 9, 12} the sets compare 3 > 2 and the list is rebuilt,
    // although ids also has 3 elements. Otherwise ids keeps its order and duplicates.
    if (visited.size() > input.size())
    {
        records.reserve(visited.size());
        for (int instanceID : visited)
            AddPreloadData(instanceID, records, scriptsOnly);
        SortPreloadDataArray(records, ids);
    }
    m_Mutex.Unlock();
}
