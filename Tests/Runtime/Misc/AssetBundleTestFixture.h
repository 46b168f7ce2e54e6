#pragma once

// Asset bundles made by their class factory, over the real persistent manager and files written
// by the file builder, with the registry emptied around each test.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleManifest.h"
#include "Runtime/Misc/AssetBundleManager.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"

#include <string>
#include <utility>
#include <vector>

class AssetBundleTestFixture : public SerializedFileTest
{
  protected:
    void RecordExtraClasses() override
    {
        SerializedFileTest::RecordExtraClasses();
        g_RegisterClassAssetBundle = RegisterClass_AssetBundleCallbacks;
        g_RegisterClassAssetBundleManifest = RegisterClass_AssetBundleManifestCallbacks;
    }
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        AssetBundleManager::StaticDestroy();
        AssetBundleManager::StaticInitialize();
    }
    void TearDown() override
    {
        AssetBundleManager::StaticDestroy();
        SerializedFileTest::TearDown();
    }

    struct Entry
    {
        const char* key;
        int asset;
        int preloadIndex;
        int preloadSize;
    };
    // A bundle named name with the preload table and container entries given (in that order).
    static AssetBundle& MakeBundle(const char* name, const std::vector<int>& preloadTable,
                                   const std::vector<Entry>& entries,
                                   const std::vector<const char*>& dependencies = {})
    {
        AssetBundle& bundle = *static_cast<AssetBundle*>(ProduceNew(AssetBundle::GetClassIDStatic()));
        bundle.m_AssetBundleName = name;
        for (int id : preloadTable)
            bundle.m_PreloadTable.push_back(PPtr<Object>(id));
        for (const Entry& entry : entries)
        {
            AssetBundle::AssetInfo info;
            info.asset = PPtr<Object>(entry.asset);
            info.preloadIndex = entry.preloadIndex;
            info.preloadSize = entry.preloadSize;
            bundle.m_Container.insert(AssetBundle::AssetMap::value_type(entry.key, info));
        }
        for (const char* dependency : dependencies)
        {
            bundle.m_Dependencies.emplace_back();
            bundle.m_Dependencies.back() = dependency;
        }
        return bundle;
    }
    // Writes a file of stored assets under the local IDs given (class 115 data where scripts[i] is
    // set), none of them loaded; their instance IDs in the same order.
    std::vector<int> WriteFile(const std::string& name, const std::vector<SInt64>& localIDs,
                               const std::vector<bool>& scripts = {})
    {
        SerializedFileBuildOptions options;
        SerializedFileBuilder builder(name, options);
        std::vector<StoredAsset*> assets;
        for (size_t i = 0; i < localIDs.size(); ++i)
        {
            if (i < scripts.size() && scripts[i])
                builder.AddObjectData(localIDs[i], 115, 115, dynamic_array<UInt8>(kMemTempAlloc));
            else
            {
                assets.push_back(NewAsset("asset", (SInt32)i));
                builder.AddObject(*assets.back(), localIDs[i]);
            }
        }
        Write(name, builder);
        UnloadAll();
        std::vector<int> ids;
        for (SInt64 localID : localIDs)
            ids.push_back(GetPersistentManager().GetInstanceIDFromPathAndFileID(name, localID));
        return ids;
    }
    static std::vector<int> Assets(AssetBundle::range found)
    {
        std::vector<int> ids;
        for (auto it = found.first; it != found.second; ++it)
            ids.push_back(it->second.asset.GetInstanceID());
        return ids;
    }
    static std::vector<int> ToVector(const dynamic_array<int>& ids) { return std::vector<int>(ids.begin(), ids.end()); }
};
