/*
 * Checks how a level name or index resolves to files, what survives a load and how a finished load
 * is reported. The first fixture resets the shared gLoadLevel state and counts load callbacks, and
 * tests on it call the loading functions directly. The second adds a data folder, the read and
 * persistent managers and the loading slots, so its tests go through the preload manager. Build
 * settings are installed before levels are looked up by index, because the index is the scene's
 * place in that list. The working directory is process-wide state here, so these tests cannot
 * share a process in parallel.
 */
#include "Runtime/Misc/LevelLoading.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Misc/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
class LevelLoadingTest : public PlayerMessagesFixture
{
  protected:
    void SetUp() override
    {
        PlayerMessagesFixture::SetUp();
        // Starting from level 0 makes a later load of level 1 visible as a change, and shows that
        // a merely queued load has not altered it.
        gLoadLevel.ResetLoadLevel(0);
        // The counter is static and would otherwise carry over from the previous test.
        s_LoadedLevels = 0;
        GlobalCallbacks::Get().didLoadLevel.Register(CountLoad);
    }
    void TearDown() override
    {
        // Pairs with the registration in SetUp, so the callback is not left behind for later
        // tests.
        GlobalCallbacks::Get().didLoadLevel.Unregister(CountLoad);
        gLoadLevel.ResetLoadLevel(-1);
        PlayerMessagesFixture::TearDown();
    }
    static void CountLoad() { ++s_LoadedLevels; }
    static inline int s_LoadedLevels = 0;
};

// A data folder holding "mainData", "level0" to "level2" as the current directory.
class DataFolder
{
  public:
    DataFolder()
        : m_Folder(MakeTemporaryFolder("orvex-levels"))
    {
        char previous[4096];
        // If the current directory cannot be read the string stays empty, and the destructor then
        // skips the change back.
        m_Previous = getcwd(previous, sizeof(previous)) ? previous : "";
        // Remembers whether this object started the file system, so that the destructor shuts down
        // only what was started here.
        m_Mounted = !FileSystemIsMounted();
        if (m_Mounted)
            FileSystem::Start();
        // The engine's current directory and the process's are set separately; the fopen calls
        // below follow the process's.
        File::SetCurrentDirectory(m_Folder);
        m_Changed = !m_Folder.empty() && chdir(m_Folder.c_str()) == 0;
        // The files are written by relative name: only ever into the folder made for them.
        if (!m_Changed)
        {
            ADD_FAILURE() << "no data folder";
            return;
        }
        // Empty files are enough for resolving a level. No "level3" is made, which the
        // missing-file case relies on.
        for (const char* name : {"mainData", "level0", "level1", "level2"})
            if (FILE* file = fopen(name, "w"))
                fclose(file);
    }
    // Leaves the folder before removing it, and undoes only the steps that the constructor managed
    // to take.
    ~DataFolder()
    {
        File::SetCurrentDirectory(m_Previous);
        if (m_Mounted)
            FileSystem::Shutdown();
        if (m_Changed && !m_Previous.empty() && chdir(m_Previous.c_str()) != 0)
            ADD_FAILURE() << "could not return to " << m_Previous;
        RemoveTemporaryFolder(m_Folder);
    }

  private:
    std::string m_Folder;
    std::string m_Previous;
    bool m_Changed = false;
    bool m_Mounted = false;
};

TEST_F(LevelLoadingTest, LevelsResolveToTheirFiles)
{
    InstallBuildSettings(
        {"Assets/Main.scene", "Assets/A.scene", "Assets/B.scene", "Assets/C.scene", "Assets/Unbuilt.scene"});
    DataFolder folder;
    struct Case
    {
        const char* name;
        int index;
        bool found;
        const char* scene;
        const char* shared;
        int outIndex;
    };
    // Index 0 maps to "mainData" and a later index n to "level" plus n - 1, while the shared
    // assets keep n itself: index 3 gives "level2" and "sharedassets3.assets". An empty name
    // selects by index, a name with -1 searches the list, and "b" finds B.scene despite its case.
    const Case cases[] = {
        {"", 0, true, "mainData", "sharedassets0.assets", 0},
        {"", 3, true, "level2", "sharedassets3.assets", 3},
        {"Main", -1, true, "mainData", "sharedassets0.assets", 0},
        {"b", -1, true, "level1", "sharedassets2.assets", 2},
        {"Unbuilt", -1, false, "", "", -1}, // listed, but its file "level3" is missing
        {"Nowhere", -1, false, "", "", -1},
        {"", 9, false, "", "", -1},
    };
    for (const Case& c : cases)
    {
        // The outputs start with values no row expects, so a failed lookup must be seen to
        // overwrite them with empty strings and -1.
        std::string scene = "x", shared = "x";
        int index = 7;
        EXPECT_EQ(c.found, GetLevelAndAssetPath(c.name, c.index, &scene, &shared, &index))
            << c.name << c.index;
        EXPECT_EQ(c.scene, scene);
        EXPECT_EQ(c.shared, shared);
        EXPECT_EQ(c.outIndex, index);
    }
    EXPECT_TRUE(
        LoggedErrorContaining("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to "
                              "the build settings.\nTo add a level to the build settings use the menu "
                              "File->Build Settings..."));
    // The count covers the whole list, including the scene whose file is missing.
    EXPECT_EQ(5, PlayerGetLevelCount());
}

TEST_F(LevelLoadingTest, KeptObjectsSurviveAndLoseTheTemporaryFlag)
{
    InstallBuildSettings({"Assets/Main.scene", "Assets/Second.scene"});
    Orvex::GameObject& kept = MakeGameObject("Kept");
    // Kept as an ID because the lookup after the load yields null if the transform was destroyed,
    // where a stale pointer would tell nothing.
    const int keptTransform = kept.GetComponentAtIndex(0).GetInstanceID();
    Orvex::GameObject& flagged = MakeGameObject("Flagged");
    // Set before the object is kept, so the check after the load shows that its own flags remain
    // at 4 while those of the other kept object return to 0.
    flagged.SetHideFlags(4);
    Orvex::GameObject& destroyed = MakeGameObject("Destroyed");
    const int sceneID = MakeGameObject("Scene").GetInstanceID();
    DontDestroyOnLoad(kept);
    DontDestroyOnLoad(kept); // twice: tolerated
    DontDestroyOnLoad(flagged);
    DontDestroyOnLoad(destroyed);
    // Destroyed while still on the keep list, so the load meets an entry whose object is gone.
    DestroyObjectHighLevel(&destroyed, true);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    PlayerLoadLevelFromThread(1, "level0", queue);

    EXPECT_EQ(nullptr, Object::IDToPointer(sceneID));
    ASSERT_NE(nullptr, Object::IDToPointer(keptTransform));
    EXPECT_EQ(0, kept.GetHideFlags());
    EXPECT_EQ(0, Object::IDToPointer(keptTransform)->GetHideFlags());
    EXPECT_EQ(4, flagged.GetHideFlags());
    // Four requests less the destroyed object leave 3, so the repeated request still has its own
    // entry, although only two objects survive and two messages are expected.
    EXPECT_EQ(3u, gLoadLevel.m_DontDestroyOnLoad.size()); // the destroyed one dropped silently
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(1, PlayerGetLoadedLevel());
    // The name is the scene path at index 1 without its folder and extension.
    EXPECT_EQ("Second", PlayerGetLoadedLevelName());
    EXPECT_EQ(1, s_LoadedLevels);
    // The survivors hear of the load with its index.
    EXPECT_EQ((std::vector<std::string>{"OnLevelWasLoaded 1", "OnLevelWasLoaded 1"}), s_Messages);
}

TEST_F(LevelLoadingTest, ABundleLevelIsNamedByItsPendingName)
{
    // Must be set before the load: index -1 has no build settings entry to take a name from. The
    // load uses the pending name up, leaving it empty.
    gLoadLevel.m_PendingBundleLevelName = "Arena";
    AwakeFromLoadQueue queue(kMemTempAlloc);
    gLoadLevel.LoadLevel(-1, "archive:/BuildPlayer-Arena/BuildPlayer-Arena", queue);
    EXPECT_EQ(-1, PlayerGetLoadedLevel());
    EXPECT_EQ("Arena", PlayerGetLoadedLevelName());
    EXPECT_TRUE(gLoadLevel.m_PendingBundleLevelName.empty());
    EXPECT_FALSE(GetHasLateBoundLevelFromAssetBundle("Arena")); // no persistent manager holds it
}

// Loads through the preload manager in a data folder, with the player's slots installed.
class PipelineLevelLoadingTest : public LevelLoadingTest
{
  protected:
    void SetUp() override
    {
        LevelLoadingTest::SetUp();
        // The loads' console lines stay on standard output.
        PlayerSettings* player = Make<PlayerSettings>();
        player->usePlayerLog = false;
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, player);
        // The read manager comes first, then the persistent manager, then the slots; TearDown
        // releases in the reverse order, beginning with the preload manager.
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        InstallPlayerLoadingSlots();
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        // The slots are process-wide function pointers, cleared so that none stays installed after
        // this fixture.
        LoadLevelOperation::SetLoadLevelFromThreadFunc(nullptr);
        PreloadManager::SetLevelLoadingLoopFunc(nullptr);
        PreloadManager::SetManagedThreadAttachFuncs(nullptr, nullptr, nullptr);
        LevelLoadingTest::TearDown();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the managers start and
    // stop while the folder and the file system are still there.
    DataFolder m_Folder;
};

// A script's request goes through the level operation: queued at once, read on the loading thread,
// and completed (with the unused-asset unload behind it) by the next frame's preloading step.
TEST_F(PipelineLevelLoadingTest, AScriptsLevelLoadCompletesThroughTheOperationInTheNextPreloadingStep)
{
    InstallBuildSettings({"Assets/Main.scene", "Assets/Second.scene"});
    Orvex::GameObject& kept = MakeGameObject("Kept");
    DontDestroyOnLoad(kept);
    const int sceneID = MakeGameObject("Scene").GetInstanceID();

    // As the scripts' level load queues it.
    std::string scenePath, assetsPath;
    int levelIndex = -1;
    // An empty name with index 1 resolves to "level0", "sharedassets1.assets" and index 1.
    ASSERT_TRUE(GetLevelAndAssetPath(std::string(), 1, &scenePath, &assetsPath, &levelIndex));
    // The caller gives up its reference at once, yet the load is still pending on the next line,
    // so the operation does not depend on this reference.
    LoadLevelOperation::LoadLevel(scenePath, assetsPath, levelIndex, LoadLevelOperation::kLoadLevel, true)->Release();
    EXPECT_TRUE(IsLoadingLevel());
    EXPECT_EQ(0, PlayerGetLoadedLevel()); // nothing completes before the frame's step
    EXPECT_NE(nullptr, Object::IDToPointer(sceneID));

    // A single call has to finish the load: the level index, the destroyed scene object, the
    // callback and the message are all checked right after it.
    GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_EQ(1, PlayerGetLoadedLevel());
    EXPECT_EQ(nullptr, Object::IDToPointer(sceneID));
    // Comparing addresses shows that the kept object is the same one, not a copy made anew.
    EXPECT_EQ(&kept, Object::IDToPointer(kept.GetInstanceID()));
    EXPECT_EQ(1, s_LoadedLevels);
    EXPECT_EQ((std::vector<std::string>{"OnLevelWasLoaded 1"}), s_Messages);

    // Index 5 lies outside the two listed scenes. Resolving fails, and a lookup by itself queues
    // no load.
    EXPECT_FALSE(GetLevelAndAssetPath(std::string(), 5, &scenePath, &assetsPath, &levelIndex));
    EXPECT_FALSE(IsLoadingLevel());
}

// Counts the scene-loaded notice and ignores Clear, so the count is the only thing a load changes
// in it.
class LevelLoadingCountingGI : public GISceneManager
{
  public:
    void Clear() override {}
    void SceneLoadedRuntime() override { ++scenesLoaded; }
    int scenesLoaded = 0;
};

// Level 0 is "mainData" loaded as main data on the loading thread; the start-up waits for it, so
// its scene is live and awake when the call returns.
TEST_F(PipelineLevelLoadingTest, TheFirstLevelIsLiveWhenItsLoadReturns)
{
    InstallBuildSettings({"Assets/Main.scene"});
    {
        // A live object serves as the template for the level file. It goes in with its first
        // component under identifiers 1 and 2.
        Orvex::GameObject& written = MakeGameObject("Level0Root");
        SerializedFileBuilder main("mainData", SerializedFileBuildOptions());
        main.AddObject(written, 1);
        main.AddObject(written.GetComponentAtIndex(0), 2);
        // The relative name lands in the fixture's data folder and replaces the empty "mainData"
        // made there.
        ASSERT_TRUE(main.WriteToFile("mainData"));
        // Holds no objects, but the file now exists in serialized form beside the level.
        SerializedFileBuilder shared("sharedassets0.assets", SerializedFileBuildOptions());
        ASSERT_TRUE(shared.WriteToFile("sharedassets0.assets"));
        // Removed so that the single object found after the load can only be the one read from the
        // file.
        DestroyObjectHighLevel(&written, true);
    }
    // Replaces the 0 set by the fixture; otherwise the later check for level 0 would pass without
    // any load.
    gLoadLevel.ResetLoadLevel(-1);
    LevelLoadingCountingGI gi;
    GISceneManager::Set(&gi);

    PlayerLoadFirstLevel();
    // Cleared before any assertion can leave the test, because the manager points at a local
    // object.
    GISceneManager::Set(nullptr);
    EXPECT_EQ(1, gi.scenesLoaded); // the main-data completion told it

    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_EQ(0, PlayerGetLoadedLevel());
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(Orvex::GameObject::GetClassIDStatic(), &gameObjects);
    // Stops the test here unless exactly one object was found, since the next line reads the first
    // element.
    ASSERT_EQ(1u, gameObjects.size());
    Orvex::GameObject& loaded = *static_cast<Orvex::GameObject*>(gameObjects[0]);
    EXPECT_STREQ("Level0Root", loaded.GetName());
    EXPECT_TRUE(loaded.IsActive());
    // The start's pause state reached the loaded scene.
    EXPECT_EQ((std::vector<std::string>{"OnApplicationPause 0"}), s_Messages);
}
} // namespace
