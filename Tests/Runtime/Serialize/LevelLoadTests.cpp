// Scene loads through the preload manager and the loading thread, over files written by the
// project's file builder: the start-up load of "mainData", single-scene loads that replace the
// scene, the threaded whole-file reads they are made of, and a dereference inside a threaded read.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"
#include "Tests/Runtime/Serialize/ManagerClassIDs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Orvex::GameObject;

namespace
{
// Who woke, in order: instance ID and mode.
struct Wake
{
    int instanceID;
    int mode;
};
std::vector<Wake> s_Wakes;

class TracedAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TracedAsset, NamedObject, 287)
    TracedAsset(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { s_Wakes.push_back({GetInstanceID(), mode}); }
};
ORVEX_IMPLEMENT_OBJECT_CLASS(TracedAsset, "TracedAsset", false)

class TracedComponent : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(TracedComponent, Orvex::Component, 288)
    TracedComponent(MemLabelId label, ObjectCreationMode mode)
        : Orvex::Component(label, mode)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Orvex::Component::AwakeFromLoad(mode);
        s_Wakes.push_back({GetInstanceID(), mode});
    }
};
ORVEX_IMPLEMENT_OBJECT_CLASS(TracedComponent, "TracedComponent", false)

class TracedManager : public GameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TracedManager, GameManager, 289)
    TracedManager(MemLabelId label, ObjectCreationMode mode)
        : GameManager(label, mode)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { s_Wakes.push_back({GetInstanceID(), mode}); }
};
ORVEX_IMPLEMENT_OBJECT_CLASS(TracedManager, "TracedManager", false)

const int kLevelManagerClassIDs[] = {29, 104, 127, 157, 196};

class LevelLoadTest : public SerializedFileTest
{
  protected:
    void RecordExtraClasses() override
    {
        SerializedFileTest::RecordExtraClasses();
        RegisterInitializeClassCallback(287, TracedAsset::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(288, TracedComponent::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(289, TracedManager::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        s_Wakes.clear();
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        GetLevelCompletionHooks() = LevelCompletionHooks();
        StoredAsset::s_FollowReferenceWhileLoading = false;
        SerializedFileTest::TearDown();
    }

    // A game object with a transform and, when given, one more component; the transform is a
    // child of parent when given.
    GameObject& AddGameObject(SerializedFileBuilder& builder, SInt64 localID, Transform* parent = nullptr,
                              Object* component = nullptr, SInt64 componentID = 0)
    {
        GameObject& gameObject = *static_cast<GameObject*>(ProduceNew(1));
        Transform& transform = *static_cast<Transform*>(ProduceNew(4));
        GameObject::AddComponentInternal(gameObject, transform);
        if (parent != nullptr)
            transform.SetParentInternal(parent);
        builder.AddObject(gameObject, localID);
        builder.AddObject(transform, localID + 1);
        if (component != nullptr)
        {
            GameObject::AddComponentInternal(gameObject, *static_cast<Orvex::Component*>(component));
            builder.AddObject(*component, componentID);
        }
        return gameObject;
    }

    Object* AddTraced(SerializedFileBuilder& builder, int classID, SInt64 localID)
    {
        Object* object = ProduceNew(classID);
        builder.AddObject(*object, localID);
        return object;
    }

    // "mainData": the global managers (local IDs 100 up), the level managers (200 up), a traced
    // manager at 9, traced assets at 2 and 5, traced components at 3 and 4 on game objects at 10
    // and 12 (the second a child of the first). "sharedassets0.assets": its PreloadData at 1
    // listing the traced asset at 3, traced assets at 2 and 3, and a game object (persistent).
    void WriteMainData()
    {
        SerializedFileBuilder main("mainData", SerializedFileBuildOptions());
        SInt64 localID = 100;
        for (int classID : kGlobalManagerClassIDs)
            main.AddObject(*ProduceNew(classID), localID++);
        localID = 200;
        for (int classID : kLevelManagerClassIDs)
            main.AddObject(*ProduceNew(classID), localID++);
        AddTraced(main, 289, 9);
        AddTraced(main, 287, 5);
        AddTraced(main, 287, 2);
        GameObject& root = AddGameObject(main, 10, nullptr, ProduceNew(288), 3);
        AddGameObject(main, 12, root.QueryComponentTransform(), ProduceNew(288), 4);
        Write("mainData", main);

        SerializedFileBuilder shared("sharedassets0.assets", SerializedFileBuildOptions());
        PreloadData& preload = *static_cast<PreloadData*>(ProduceNew(150));
        AddTraced(shared, 287, 2);
        Object* listed = AddTraced(shared, 287, 3);
        preload.m_Assets.push_back(PPtr<Object>(listed->GetInstanceID()));
        preload.m_Assets.push_back(PPtr<Object>()); // a null entry loads nothing
        shared.AddObject(preload, 1);
        AddGameObject(shared, 20);
        Write("sharedassets0.assets", shared);
        UnloadAll();
    }

    // The player's start-up: the global managers, then the first load, waited for.
    void LoadMainData()
    {
        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
        s_Wakes.clear();
        LoadLevelOperation* operation = LoadLevelOperation::LoadLevel(
            "mainData", "sharedassets0.assets", 0, LoadLevelOperation::kLoadMainData, true);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        operation->Release();
    }

    // Frames of the player loop until the operation is done; false after the bound.
    static bool RunFramesUntilDone(AsyncOperation& operation)
    {
        for (int frame = 0; frame < 1000 && !operation.IsDone(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.002);
        }
        return operation.IsDone();
    }

    int IDOf(const std::string& path, SInt64 localID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localID);
    }
};

TEST_F(LevelLoadTest, MainDataFillsTheManagerSlotsAndWakesByQueueThenInstanceID)
{
    WriteMainData();
    LoadMainData();
    ASSERT_TRUE(s_Errors.empty()) << s_Errors.front();

    // The level slots hold the file's managers, read with the scene (not created from code).
    for (int slot = ManagerContext::kGlobalManagerCount; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_GT(manager->GetInstanceID(), 10000) << slot;
    }
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        EXPECT_NE(GetManagerPtrFromContext(slot), nullptr) << slot;

    // The shared assets were mapped first; the scene took one block above them: base + 2 x local ID.
    const int sharedHighest = std::max(IDOf("sharedassets0.assets", 3), IDOf("sharedassets0.assets", 21));
    ASSERT_EQ(s_Wakes.size(), 7u);
    // The shared assets wake one at a time in slices while loading (in no defined order).
    const std::set<int> sliced = {s_Wakes[0].instanceID, s_Wakes[1].instanceID};
    EXPECT_EQ(sliced, (std::set<int>{IDOf("sharedassets0.assets", 2), IDOf("sharedassets0.assets", 3)}));
    // Then the scene: managers, assets, components; each list by instance ID.
    const int base = s_Wakes[2].instanceID - 2 * 9;
    EXPECT_EQ(base, sharedHighest + 2);
    const SInt64 sceneOrder[] = {9, 2, 5, 3, 4};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(s_Wakes[2 + i].instanceID, base + 2 * (int)sceneOrder[i]) << i;
    for (const Wake& wake : s_Wakes)
        EXPECT_EQ(wake.mode, kAwakeFromLoadManagersLoaded);
    // Scene objects belong to no file once loaded; shared assets do.
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(GetPersistentManager().InstanceIDToSerializedObjectIdentifier(base + 2 * 9, identifier));
    EXPECT_FALSE(Object::IDToPointer(base + 2 * 9)->IsPersistent());
    EXPECT_TRUE(Object::IDToPointer(IDOf("sharedassets0.assets", 2))->IsPersistent());
    EXPECT_FALSE(GetPersistentManager().HasThreadedObjectsToIntegrate());
}

// A reference naming a local ID the file does not hold is dropped from its list when read, with
// one error naming the file; the game object loads with what remains.
TEST_F(LevelLoadTest, ReferencesNamingNoObjectAreDroppedFromTheListsTheyWereIn)
{
    struct Case
    {
        const char* file;    // written and read under this name
        bool brokenChild;    // the transform's child is missing (else a listed component is)
        const char* message; // part of the one error expected
    };
    const Case cases[] = {
        {"unresolved-component", false, "component reference(s) name no object"},
        {"unresolved-child", true, "child reference(s) name no transform"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.file);
        GameObject& gameObject = *static_cast<GameObject*>(ProduceNew(1));
        gameObject.SetName("Probe");
        Transform& transform = *static_cast<Transform*>(ProduceNew(4));
        GameObject::AddComponentInternal(gameObject, transform);
        // Listed, mapped to a local ID of this file, but never written into it.
        Object* missing = nullptr;
        if (row.brokenChild)
        {
            Transform* child = static_cast<Transform*>(ProduceNew(4));
            child->SetParentInternal(&transform);
            missing = child;
        }
        else
        {
            missing = ProduceNew(288);
            GameObject::AddComponentInternal(gameObject, *static_cast<Orvex::Component*>(missing));
        }
        SerializedFileBuildMap map;
        map.Add(gameObject.GetInstanceID(), row.file, 10);
        map.Add(transform.GetInstanceID(), row.file, 11);
        map.Add(missing->GetInstanceID(), row.file, 999);
        SerializedFileBuilder builder(row.file, SerializedFileBuildOptions(), &map);
        builder.AddObject(gameObject, 10);
        builder.AddObject(transform, 11);
        Write(row.file, builder);
        UnloadAll();
        s_Errors.clear();

        GameObject* loaded =
            dynamic_cast<GameObject*>(static_cast<Object*>(PPtr<Object>(IDOf(row.file, 10))));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetComponentCount(), 1);
        Transform* loadedTransform = dynamic_cast<Transform*>(loaded->GetComponentPtrAtIndex(0));
        ASSERT_NE(loadedTransform, nullptr);
        EXPECT_EQ(loadedTransform->GetChildrenCount(), 0);
        ASSERT_EQ(s_Errors.size(), 1u);
        EXPECT_NE(s_Errors[0].find(row.message), std::string::npos) << s_Errors[0];
        EXPECT_NE(s_Errors[0].find(row.file), std::string::npos) << s_Errors[0];
        UnloadAll();
    }
}

int s_CompletedLevelIndex = -1;
int s_WatchedID = 0;
bool s_WatchedAliveAfterUnload = false;
void RecordLevelThenReplaceScene(int index, const std::string& path, AwakeFromLoadQueue& queue)
{
    s_CompletedLevelIndex = index;
    UnloadGameScene();
    s_WatchedAliveAfterUnload = Object::IDToPointer(s_WatchedID) != nullptr;
    CompletePreloadManagerLoadLevel(path, queue);
}

TEST_F(LevelLoadTest, ASingleSceneLoadReplacesTheSceneKeepingSurvivorsAndUnloadsAfterwards)
{
    LoadLevelOperation::SetLoadLevelFromThreadFunc(RecordLevelThenReplaceScene);
    s_CompletedLevelIndex = -1;
    WriteMainData();
    {
        SerializedFileBuilder level("level1", SerializedFileBuildOptions());
        AddGameObject(level, 1, nullptr, ProduceNew(288), 3);
        Write("level1", level);
        SerializedFileBuilder shared("sharedassets1.assets", SerializedFileBuildOptions());
        AddTraced(shared, 287, 2);
        Write("sharedassets1.assets", shared);
        UnloadAll();
    }
    LoadMainData();
    const int base = s_Wakes[2].instanceID - 2 * 9;
    const int oldRoot = base + 2 * 10;
    const int oldChild = base + 2 * 12;
    const int oldRenderSettings = GetManagerPtrFromContext(ManagerContext::kRenderSettings)->GetInstanceID();
    ASSERT_NE(Object::IDToPointer(oldChild), nullptr);
    const int assetGameObject = IDOf("sharedassets0.assets", 20);
    ASSERT_NE(Object::IDToPointer(assetGameObject), nullptr);
    s_WatchedID = assetGameObject;
    GameObject& kept = CreateGameObjectWithHideFlags("kept", true, 4, "Transform", nullptr);
    // Not kept itself: the unload's second pass finds it, its root being a survivor.
    GameObject& underKept = CreateGameObject("underKept", "Transform", nullptr);
    underKept.QueryComponentTransform()->SetParent(kept.QueryComponentTransform());
    const int underKeptID = underKept.GetInstanceID();
    s_Console.clear();
    s_Wakes.clear();

    LoadLevelOperation* operation = LoadLevelOperation::LoadLevel("level1", "sharedassets1.assets", 1,
                                                                  LoadLevelOperation::kLoadLevel, false);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    // Frames until the queued unload has run on the loading thread too: bounded by time, since a
    // loaded machine can take that thread away for longer than any count of quick frames.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetPreloadManager().IsLoadingOrQueued() && std::chrono::steady_clock::now() < giveUp)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued()); // the unload queued behind it ran too
    operation->Release();
    LoadLevelOperation::SetLoadLevelFromThreadFunc(nullptr);
    ASSERT_TRUE(s_Errors.empty()) << s_Errors.front();
    EXPECT_EQ(s_CompletedLevelIndex, 1);

    // The old scene and its managers are gone; survivors and asset objects stay.
    EXPECT_EQ(Object::IDToPointer(oldRoot), nullptr);
    EXPECT_EQ(Object::IDToPointer(oldChild), nullptr);
    EXPECT_EQ(Object::IDToPointer(oldRenderSettings), nullptr);
    EXPECT_EQ(Object::IDToPointer(kept.GetInstanceID()), &kept);
    EXPECT_EQ(Object::IDToPointer(underKeptID), nullptr);
    EXPECT_EQ(kept.QueryComponentTransform()->GetChildrenCount(), 0);
    // The asset file's game object outlives the scene, then the collection behind the load finds
    // nothing referring to it.
    EXPECT_TRUE(s_WatchedAliveAfterUnload);
    EXPECT_EQ(Object::IDToPointer(assetGameObject), nullptr);
    ASSERT_NE(GetManagerPtrFromContext(ManagerContext::kRenderSettings), nullptr); // created from code

    bool unloadTime = false;
    bool unusedFiles = false;
    for (const std::string& line : s_Console)
    {
        unloadTime = unloadTime || line.rfind("UnloadTime: ", 0) == 0;
        unusedFiles = unusedFiles || (line.rfind("Unloading ", 0) == 0 &&
                                      line.find(" Unused Serialized files (Serialized files now loaded: ") !=
                                          std::string::npos);
    }
    EXPECT_TRUE(unloadTime);
    EXPECT_TRUE(unusedFiles);
    // The new scene woke: the shared asset in a slice, then the scene's component.
    ASSERT_EQ(s_Wakes.size(), 2u);
    EXPECT_EQ(s_Wakes[0].instanceID, IDOf("sharedassets1.assets", 2));
    EXPECT_NE(Object::IDToPointer(s_Wakes[1].instanceID), nullptr);
}

// Lightmap state of the fakes: lightmap count and mode per settings object, the two stored
// indices per renderer (static 1 and realtime 254 until set), and what was appended.
std::map<Object*, int> s_LightmapCount;
std::map<Object*, int> s_LightmapMode;
std::map<Object*, std::pair<int, int>> s_LightmapIndex;
std::vector<std::pair<Object*, Object*>> s_Appended;

void InstallLightmapFakes()
{
    LevelCompletionHooks& hooks = GetLevelCompletionHooks();
    hooks.getLightmapCount = [](Object& settings) { return s_LightmapCount[&settings]; };
    hooks.getLightmapsMode = [](Object& settings) { return s_LightmapMode[&settings]; };
    hooks.appendLightmaps = [](Object& current, Object& loaded) {
        s_Appended.push_back({&current, &loaded});
    };
    hooks.getLightmapIndex = [](Object& renderer, int type)
    {
        if (!s_LightmapIndex.count(&renderer))
            s_LightmapIndex[&renderer] = {1, 254};
        return type == 0 ? s_LightmapIndex[&renderer].first : s_LightmapIndex[&renderer].second;
    };
    hooks.setLightmapIndex = [](Object& renderer, int type, int index)
    { (type == 0 ? s_LightmapIndex[&renderer].first : s_LightmapIndex[&renderer].second) = index; };
}

TEST_F(LevelLoadTest, AnAdditiveLoadReadsOnlyItsLightmapAndNavMeshSettingsAndMergesItsLightmaps)
{
    WriteMainData();
    {
        SerializedFileBuilder additive("additive", SerializedFileBuildOptions());
        additive.AddObject(*ProduceNew(5), 1);                    // TimeManager, a global manager
        additive.AddObject(*ProduceNew(104), 2);                  // RenderSettings
        additive.AddObject(*ProduceNew(157), 3);                  // LightmapSettings
        additive.AddObject(*ProduceNew(196), 4);                  // NavMeshSettings
        AddGameObject(additive, 10, nullptr, ProduceNew(23), 12); // with a MeshRenderer
        Write("additive", additive);
        UnloadAll();
    }
    LoadMainData();
    Object* current = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    ASSERT_NE(current, nullptr);
    const int renderSettings = GetManagerPtrFromContext(ManagerContext::kRenderSettings)->GetInstanceID();
    InstallLightmapFakes();
    s_LightmapCount[current] = 2;
    // The loaded settings are told apart by not being the current ones.
    GetLevelCompletionHooks().getLightmapCount = [](Object& settings)
    { return s_LightmapCount.count(&settings) ? s_LightmapCount[&settings] : 3; };

    LoadLevelOperation* operation =
        LoadLevelOperation::LoadLevel("additive", "", 2, LoadLevelOperation::kLoadAdditiveLevel, false);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    operation->Release();
    ASSERT_TRUE(s_Errors.empty()) << s_Errors.front();

    std::vector<Object*> found;
    EXPECT_EQ(Object::FindObjectsOfType(5, &found), 1);   // only the global one
    EXPECT_EQ(Object::FindObjectsOfType(104, &found), 1); // only the current scene's
    EXPECT_EQ(Object::FindObjectsOfType(196, &found), 2); // the loaded one joins
    EXPECT_EQ(Object::FindObjectsOfType(157, &found), 1); // the loaded one is merged, then destroyed
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kLightmapSettings), current);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kRenderSettings)->GetInstanceID(), renderSettings);
    ASSERT_EQ(s_Appended.size(), 1u);
    EXPECT_EQ(s_Appended[0].first, current);
    // The loaded renderer's static index moved past the current lightmaps; 254 stays.
    std::vector<Object*> renderers;
    ASSERT_EQ(Object::FindObjectsOfType(23, &renderers), 1);
    EXPECT_EQ(s_LightmapIndex[renderers[0]], std::make_pair(3, 254));
}

TEST_F(LevelLoadTest, APPtrDereferencedDuringAThreadedReadIsRefusedAndTheLoadFinishes)
{
    {
        SerializedFileBuilder shared("sharedassets0.assets", SerializedFileBuildOptions());
        StoredAsset* target = NewAsset("target", 1);
        StoredAsset* follower = NewAsset("follower", 2);
        follower->m_Reference = PPtr<Object>(target->GetInstanceID());
        shared.AddObject(*follower, 2);
        shared.AddObject(*target, 3);
        Write("sharedassets0.assets", shared);
        UnloadAll();
    }
    StoredAsset::s_FollowReferenceWhileLoading = true;
    StoredAsset::s_Followed = reinterpret_cast<Object*>(1);
    LoadLevelOperation* operation = LoadLevelOperation::LoadLevel(
        "", "sharedassets0.assets", 0, LoadLevelOperation::kLoadAdditiveLevel, false);
    EXPECT_TRUE(RunFramesUntilDone(*operation)); // bounded: a deadlock fails here
    operation->Release();

    EXPECT_EQ(StoredAsset::s_Followed, nullptr);
    EXPECT_TRUE(
        LoggedErrorContaining("Recursive Serialization is not supported. You can't dereference a PPtr "
                              "while loading. (Constructors of C# classes may not load objects either eg. "
                              "EditorGUIUtility.TextContent should be moved to OnEnable. See stacktrace.)"));
    // Both objects were read and integrated anyway.
    StoredAsset* follower = static_cast<StoredAsset*>(Object::IDToPointer(IDOf("sharedassets0.assets", 2)));
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->lastAwakeMode, kAwakeFromLoadManagersLoaded);
    EXPECT_NE(Object::IDToPointer(IDOf("sharedassets0.assets", 3)), nullptr);
}

TEST_F(LevelLoadTest, WholeFileReadsReportProgressAndSkipWhatIsLoaded)
{
    {
        SerializedFileBuilder shared("assets", SerializedFileBuildOptions());
        for (SInt64 localID = 1; localID <= 4; ++localID)
            AddTraced(shared, 287, localID);
        Write("assets", shared);
        UnloadAll();
    }
    PersistentManager& manager = GetPersistentManager();
    // A listed object already live is skipped but still advances the progress.
    Object* live = ReadObjectFromPersistentManager(IDOf("assets", 2));
    ASSERT_NE(live, nullptr);
    float value = -1.0f;
    LoadProgress progress;
    progress.progress = &value;
    progress.totalProgress = 0.5f;
    int read = 0;
    progress.userData = &read;
    progress.itemLoaded = [](Object*, void* userData) { ++*static_cast<int*>(userData); };
    const int ids[] = {IDOf("assets", 1), IDOf("assets", 2), 0};
    progress.totalItems = 3;
    manager.LoadObjectsThreaded(ids, 3, progress);
    EXPECT_EQ(read, 1);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(manager.LoadFileCompletelyThreaded("assets", nullptr, nullptr, -1, false, progress), 0);
    EXPECT_EQ(read, 3); // 3 and 4; 1 was queued and 2 live
    EXPECT_EQ(progress.totalItems, 7.0f);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(manager.LoadFileCompletelyThreaded("no such file", nullptr, nullptr, -1, false, progress), 1);

    // A record with nothing to do reports 1.0; a count of 0 reads nothing.
    LoadProgress empty;
    empty.progress = &value;
    manager.LoadObjectsThreaded(ids, 0, empty);
    empty.ItemProcessed();
    EXPECT_EQ(value, 1.0f);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    manager.ExtractAwakeFromLoadQueue(queue);
    EXPECT_EQ(queue.GetItemCount(), 3u);
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
    ASSERT_EQ(s_Wakes.size(), 4u); // the on-demand read, then 1, 3, 4 by instance ID
    EXPECT_EQ(s_Wakes[1].instanceID, IDOf("assets", 1));
    EXPECT_EQ(s_Wakes[3].instanceID, IDOf("assets", 4));
}
} // namespace
