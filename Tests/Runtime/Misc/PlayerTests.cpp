/*
 * Covers the player's start: locating the app bundle, starting without graphics, the web start,
 * the hooks handed to scripting and level loading, and the preloading of plug-ins. The hook tests
 * run on a real managed runtime: they write small serialized files, queue a level load, let the
 * loading thread read it, and then check what the main thread's completion or an assembly reload
 * does with the result. The fixtures build on each other, from script components to hooks to
 * loading slots, and each TearDown withdraws what its own level installed before calling the one
 * below. That order matters because hooks, slots and managers are process-wide pointers.
 */
#include "Runtime/Misc/Player.h"

#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

namespace
{
TEST(PlayerStartupPathsTest, TheBundleIsTheAppFolderTwoLevelsAboveTheExecutable)
{
    struct Case
    {
        const char* executable;
        const char* bundle;
    };
    // The first path loses its file name, "MacOS" and "Contents", which leaves "/games/Game.app"
    // as the bundle. The next four each break one condition of that path, and the last has none of
    // the parts. An empty result means that there is no bundle.
    const Case cases[] = {
        {"/games/Game.app/Contents/MacOS/OrvexPlayer", "/games/Game.app"},
        {"/games/Game/Contents/MacOS/OrvexPlayer", ""},     // not an ".app"
        {"/games/.app/Contents/MacOS/OrvexPlayer", ""},     // no name before ".app"
        {"/games/Game.app/Contents/OrvexPlayer", ""},       // not in "MacOS"
        {"/games/Game.app/Other/MacOS/OrvexPlayer", ""},    // not in "Contents"
        {"/work/build/OrvexPlayer", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BundlePathAroundExecutable(c.executable), c.bundle) << c.executable;
}

// Adds nothing to its base; it only gives the start-up test a suite name of its own.
class PlayerInitEngineTest : public RegisteredClassesTest
{
};

TEST_F(PlayerInitEngineTest, ADataFolderWithoutMainDataCreatesNothing)
{
    EXPECT_FALSE(PlayerInitEngineNoGraphics("/nonexistent-orvex-data", "/nonexistent-orvex-data/Contents"));
    ASSERT_EQ(s_Console.size(), 1u);
    EXPECT_EQ(s_Console[0], "No mainData file was found, quitting player!\n");
    // The missing file is noticed before a persistent manager exists, so the failed start leaves
    // none behind to be released.
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}

// In a child process: the engine start leaves threads and global state behind.
TEST(PlayerWebStartTest, NeedsNoMainDataAndKeepsTheHostVersion)
{
    // Read in the parent, where the web start never runs. The 7 seen in the child can therefore
    // only come from the argument passed there.
    EXPECT_EQ(0, GetPluginVersion());
    const std::string folder = testing::TempDir();
    // Expectations that fail in the child would not reach the parent, so the three conditions are
    // folded into the exit code. Leaving through _exit skips static destructors and exit handlers,
    // which could otherwise run while engine threads are still alive.
    EXPECT_EXIT(
        {
            const bool started = PlayerInitEngineWebNoGraphics(folder, 7);
            _exit(started && GetPluginVersion() == 7 && GetPersistentManagerPtr() != nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace

// What the player start-up hands the scripting host and the loading pipeline, on the real managed
// runtime: the level load, the coroutines' frames and the reload are the engine's own.
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <mono/metadata/mono-gc.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A loopback port that accepts and never answers: its downloads end only when cancelled.
class PlayerHooksSilentPort
{
  public:
    // The calls are chained, so a failure at any step leaves m_Port at 0, and a test checks for
    // that before it relies on the port. No accept call is needed: once the socket listens, the
    // system completes connections into the backlog by itself, and since nobody reads them no
    // answer is ever sent.
    PlayerHooksSilentPort()
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port asks the system for a free one, which getsockname reads back after the
        // bind; a fixed number could collide with another process.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_Socket >= 0 && bind(m_Socket, (sockaddr*)&address, size) == 0 && listen(m_Socket, 4) == 0 &&
            getsockname(m_Socket, (sockaddr*)&address, &size) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~PlayerHooksSilentPort()
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    std::string URL() const { return Format("http://127.0.0.1:%d/", m_Port); }
    int GetPort() const { return m_Port; }

  private:
    // Stays -1 if no socket could be made, and the destructor then closes nothing.
    int m_Socket = -1;
    int m_Port = 0;
};

class PlayerHooksCountingDevice : public PlayerGfxDevice
{
  public:
    void InvalidateState() override { ++invalidations; }
    // Counts from the moment the device is installed and is not reset, so an expected value covers
    // the whole test, the set-up after installation included.
    int invalidations = 0;
};

class PlayerHooksCountingInput : public PlayerInput
{
  public:
    void ResetInput() override { ++inputResets; }
    int inputResets = 0;
};

class PlayerScriptingHooksTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        InstallPlayerScriptingHooks();
    }
    void TearDown() override
    {
        // These hooks are process-wide. They go before the base fixture is torn down, so that
        // nothing it does on its way out runs into one of them.
        PersistentManager::SetBindScriptComponentFunc(nullptr);
        SetCoroutineDownloadWait({nullptr, nullptr});
        MonoManager::SetStopPreloadingFunc(nullptr);
        GetLevelCompletionHooks() = LevelCompletionHooks();
        ScriptComponentTest::TearDown();
    }

    // A managed WWW around the native request.
    static MonoObject* ManagedDownload(WWW* download)
    {
        MonoObject* managed = scripting_object_new(GetScriptingManagerPtr()->GetCommonClasses().www);
        // Writes the pointer itself into the managed object, at the field's offset from the
        // object's start. No reference is added, so the caller keeps its own and must still
        // release it. A null pointer is allowed and gives the state of a disposed download.
        memcpy(reinterpret_cast<char*>(managed) + g_CoroutineFieldOffsets.wwwPtr, &download,
               sizeof(download));
        return managed;
    }
    // The caller gets the request with a reference count of 1 and has to release it.
    static WWW* NeverAnswered(const PlayerHooksSilentPort& port)
    {
        return WWW::Create(port.URL().c_str(), nullptr, -1, WWW::Headers(), true, false, Hash128(), 0);
    }
    // A cancelled download need not be done at once, so it is polled, at most 500 times to keep a
    // failure from hanging the run. The assertion returns only from this helper; the calling test
    // carries on after a failure.
    static void CancelAndWait(WWW& download)
    {
        download.Cancel();
        for (int i = 0; i < 500 && !download.IsDone(); ++i)
            Thread::Sleep(0.01);
        ASSERT_TRUE(download.IsDone());
    }
};

TEST_F(PlayerScriptingHooksTest, ACoroutineWaitsForItsDownloadUntilTheFrameAfterItIsDoneUnlessStopped)
{
    // Declared first and so destroyed last: the port stays open for as long as the downloads of
    // this test may use it.
    PlayerHooksSilentPort port;
    ASSERT_NE(0, port.GetPort());
    VudiDoverezor& waits = AddScript(NewGameObject(), "Waits");
    // One frame passes and its trace is thrown away, so the traces compared below begin with the
    // coroutine.
    RunFrame();
    Take();

    WWW* download = NeverAnswered(port);
    // A coroutine that is still waiting is returned to the caller; one that ends within the call
    // gives null, as the last case shows.
    ASSERT_NE(nullptr, waits.StartCoroutine("YieldDownload", ManagedDownload(download)));
    EXPECT_EQ("begin", Take());
    EXPECT_EQ(2, download->GetRefCount()); // the wait holds it
    RunFrame();
    RunFrame();
    // Two frames, two updates and no "resumed": the wait is looked at without letting the
    // coroutine go on.
    EXPECT_EQ("U U", Take());
    CancelAndWait(*download);
    RunFrame();
    // The update comes first in the frame, then the coroutine steps.
    EXPECT_EQ("U resumed", Take());
    EXPECT_TRUE(waits.GetActiveCoroutines().empty());
    // The wait has dropped its reference, which takes the count from 2 back to the test's own 1.
    EXPECT_EQ(1, download->GetRefCount());
    download->Release();

    // Stopped while it waits: the wait goes with the coroutine, which never steps again.
    WWW* stopped = NeverAnswered(port);
    waits.StartCoroutine("YieldDownload", ManagedDownload(stopped));
    Take();
    waits.StopAllCoroutines();
    // The wait is a delayed call. Stopping the coroutine has to remove it and give back its
    // reference; a call left over would hold the download and could step a coroutine that is gone.
    EXPECT_EQ(0u, m_DelayedCalls->GetCallCount());
    EXPECT_EQ(1, stopped->GetRefCount());
    // Finishing the download after the stop proves the point: the next frame shows the update
    // alone.
    CancelAndWait(*stopped);
    RunFrame();
    EXPECT_EQ("U", Take());
    EXPECT_TRUE(s_Errors.empty());
    stopped->Release();

    // A download the script disposed of ends the coroutine at once.
    EXPECT_EQ(nullptr, waits.StartCoroutine("YieldDownload", ManagedDownload(nullptr)));
    // The body ran as far as its yield before the null request ended it.
    EXPECT_EQ("begin", Take());
}

// A data folder (the process's own) with the player's loading slots, the settings a level load
// reads and a device and display that count what a completion asks of them.
class PlayerLevelHooksTest : public PlayerScriptingHooksTest
{
  protected:
    void RecordExtraClasses() override
    {
        // SetUp makes both settings objects by class ID, so their classes have to be among the
        // registered ones.
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
        g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    }
    void SetUp() override
    {
        PlayerScriptingHooksTest::SetUp();
        char folder[4096];
        ASSERT_NE(nullptr, getcwd(folder, sizeof(folder)));
        // Remembers whether this fixture started the file system, so that TearDown shuts down only
        // what it started itself.
        m_Mounted = !FileSystemIsMounted();
        if (m_Mounted)
            FileSystem::Start();
        // The level files are named by relative paths, so the engine's current directory has to be
        // the process's own, where they are written.
        File::SetCurrentDirectory(folder);
        PlayerSettings* player = static_cast<PlayerSettings*>(ProduceNew(PlayerSettings::GetClassIDStatic()));
        player->usePlayerLog = false;
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, player);
        BuildSettings* build = static_cast<BuildSettings*>(ProduceNew(BuildSettings::GetClassIDStatic()));
        // Two entries because the tests load index 1. The numbering of levels and files differs by
        // one: level 1 is the file "level0".
        build->levels = {"Assets/Main.scene", "Assets/Second.scene"};
        build->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, build);
        // Reading comes first, then the persistent manager, then the loading slots; TearDown
        // releases the managers in the opposite order.
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        InstallPlayerLoadingSlots();
        SetPlayerGfxDevice(&m_Device);
        SetPlayerInput(&m_Input);
        gLoadLevel.ResetLoadLevel(0);
    }
    void TearDown() override
    {
        // The preload manager goes first because its loading thread may still be using the two
        // managers released after it.
        ReleasePreloadManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        LoadLevelOperation::SetLoadLevelFromThreadFunc(nullptr);
        PreloadManager::SetLevelLoadingLoopFunc(nullptr);
        PreloadManager::SetManagedThreadAttachFuncs(nullptr, nullptr, nullptr);
        SetPlayerGfxDevice(nullptr);
        SetPlayerInput(nullptr);
        gLoadLevel.ResetLoadLevel(-1);
        if (m_Mounted)
            FileSystem::Shutdown();
        PlayerScriptingHooksTest::TearDown();
    }

    // Level 1: "level0" holds a game object with a StoredFields component whose count is stored as
    // count; "sharedassets1.assets" holds the component's script. Nothing written stays live.
    void WriteScriptLevel(int count)
    {
        SerializedFileBuildMap map;
        MonoScript& script = *Script("StoredFields");
        // Mapped to the other file before the level is written, so that the level refers to the
        // script as object 1 of "sharedassets1.assets" instead of as an object of its own.
        map.Add(script.GetInstanceID(), "sharedassets1.assets", 1);
        Orvex::GameObject& gameObject = NewGameObject();
        VudiDoverezor& component = AddScript(gameObject, "StoredFields");
        MonoObject* instance = component.GetInstance();
        ASSERT_NE(nullptr, instance);
        // The value is put in the managed instance, since that is where the component's script
        // fields live and are serialized from.
        mono_field_set_value(
            instance, mono_class_get_field_from_name(mono_object_get_class(instance), "count"), &count);
        SerializedFileBuilder level("level0", SerializedFileBuildOptions(), &map);
        Object* objects[] = {&gameObject, &gameObject.GetComponentAtIndex(0), &component};
        // The three objects get local IDs 1, 2 and 3 in array order. All are mapped before the
        // first is added, because the game object and its components refer to each other and a
        // reference may point to one that is added later.
        for (SInt64 i = 0; i < 3; ++i)
            map.Add(objects[i]->GetInstanceID(), "level0", i + 1);
        // As built data names it: the component's type entry refers to its script.
        const int scriptType =
            level.AddScriptType(level.InstanceIDToLocalSerializedObjectIdentifier(script.GetInstanceID()));
        // Only the script component carries the index of the script entry; the other two pass -1
        // for none. The local IDs must repeat those given to the map.
        for (SInt64 i = 0; i < 3; ++i)
            level.AddObject(*objects[i], i + 1, objects[i] == &component ? (SInt16)scriptType : (SInt16)-1);
        ASSERT_TRUE(level.WriteToFile("level0"));
        SerializedFileBuilder assets("sharedassets1.assets", SerializedFileBuildOptions(), &map);
        assets.AddObject(script, 1);
        ASSERT_TRUE(assets.WriteToFile("sharedassets1.assets"));
        // With the originals gone, a component or script found after a load can only have come
        // from the files.
        DestroyObjectHighLevel(&gameObject, true);
        DestroyObjectHighLevel(&script, true);
        // Drops what making and destroying the component left in the trace.
        Take();
    }

    PlayerHooksCountingDevice m_Device;
    PlayerHooksCountingInput m_Input;
    bool m_Mounted = false;
};

// The component is read on the loading thread with its managed instance and stored field; its
// script, still queued there, is registered only by the main thread's completion, which also resets
// input, invalidates the device and collects the managed heap once.
TEST_F(PlayerLevelHooksTest, AScriptLevelReadOnTheLoadingThreadIsBoundAndCompletedByTheMainThread)
{
    WriteScriptLevel(7);
    // Taken after the files are written, so collections caused by writing them do not count. The
    // highest generation is the one a full collection raises.
    const int collections = mono_gc_collection_count(mono_gc_max_generation());
    LoadLevelOperation* operation = LoadLevelOperation::LoadLevel("level0", "sharedassets1.assets", 1,
                                                                  LoadLevelOperation::kLoadLevel, true);
    GetPreloadManager().LaunchLoadingThreadIfNeeded(false);
    // The loading thread alone brings the progress to 0.9; the rest belongs to the main thread.
    // The loop is bounded, and the assertion after it tells a stuck load from a finished one.
    for (int i = 0; i < 1000 && operation->GetProgress() < 0.9f; ++i)
        Thread::Sleep(0.005);
    ASSERT_GE(operation->GetProgress(), 0.9f);
    // Asks for the ID that stands for object 1 of the file. It exists although the script cannot
    // yet be looked up by it, which is the state the next expectation pins down.
    const int scriptID = GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 1);
    ASSERT_NE(0, scriptID);
    EXPECT_EQ(nullptr, Object::IDToPointer(scriptID));

    // The main thread's share of the work. Until this call the component and its script are not
    // available to the rest of the engine.
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(operation->IsDone());
    operation->Release();
    std::vector<Object*> components;
    Object::FindObjectsOfType(VudiDoverezor::GetClassIDStatic(), &components);
    ASSERT_EQ(1u, components.size());
    VudiDoverezor& loaded = *static_cast<VudiDoverezor*>(components[0]);
    EXPECT_EQ(scriptID, loaded.GetScriptPPtr().GetInstanceID());
    ASSERT_NE(nullptr, Object::IDToPointer(scriptID));
    MonoObject* instance = loaded.GetInstance();
    ASSERT_NE(nullptr, instance);
    int count = 0;
    mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "count"),
                         &count);
    // The 7 went from the managed field into the file and back into a new instance made on the
    // loading thread.
    EXPECT_EQ(7, count);
    EXPECT_EQ(1, m_Input.inputResets);
    EXPECT_EQ(1, m_Device.invalidations);
    EXPECT_EQ(collections + 1, mono_gc_collection_count(mono_gc_max_generation()));
    // The streamed text is evaluated only when the check fails, so the list is never indexed while
    // it is empty.
    EXPECT_TRUE(s_Errors.empty()) << s_Errors[0];
}

// The reload waits for the loading thread's pending work and stops it before any assembly loads;
// no script component keeps its managed instance.
TEST_F(PlayerLevelHooksTest, AReloadWithAPendingLoadLeavesTheLoadingThreadStoppedAndNoScriptInstance)
{
    WriteScriptLevel(3);
    // Not part of the level: it stands for a component already in use when the reload begins, and
    // an additive load leaves it alive.
    VudiDoverezor& live = AddScript(NewGameObject(), "Waits");
    ASSERT_NE(nullptr, live.GetInstance());
    LoadLevelOperation* operation = LoadLevelOperation::LoadLevel(
        "level0", "sharedassets1.assets", 1, LoadLevelOperation::kLoadAdditiveLevelAsync, false);
    // Nothing has driven the load yet, so the reload below meets it as pending work.
    EXPECT_FALSE(operation->IsDone());

    CreateMonoManager({kEngineAssemblyName, "", kTestScriptsAssembly}).ReloadAssembly();
    // The operation was finished by the reload itself; no call to UpdatePreloading is made here.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    // Released only after its last use, since the test's reference is what keeps the operation
    // valid after the queue is through with it.
    operation->Release();
    std::vector<Object*> components;
    Object::FindObjectsOfType(VudiDoverezor::GetClassIDStatic(), &components);
    // One live component plus one read from "level0" makes 2, which shows that the pending load
    // was completed and not dropped.
    ASSERT_EQ(2u, components.size()); // the live one and the one loaded
    for (Object* component : components)
        EXPECT_EQ(nullptr, static_cast<VudiDoverezor*>(component)->GetInstance());
}
} // namespace

#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"

#include <filesystem>

namespace
{
// "Game.app" with the recording plug-in as "Contents/Plugins/Gfx.so" and a data folder whose
// "mainData" holds the five settings managers, the build settings naming "Gfx" as preloaded. The
// file is written by a registry of its own; the engine start then registers everything anew.
class PlayerInitPluginsTest : public RegisteredClassesTest
{
  protected:
    void RecordExtraClasses() override
    {
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
        g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    }
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        namespace fs = std::filesystem;
        m_Root = fs::current_path().string();
        const fs::path plugins = fs::path(m_Root) / "Game.app/Contents/Plugins";
        fs::create_directories(plugins);
        fs::create_directories(fs::path(m_Root) / "Game.app/Contents/Data");
        fs::copy_file(ORVEX_TEST_GFX_PLUGIN_PATH, plugins / "Gfx.so", fs::copy_options::overwrite_existing);
        LocalFileSystemHandler::SetApplicationPath(m_Root + "/Game.app");
        m_Mounted = !FileSystemIsMounted();
        if (m_Mounted)
            FileSystem::Start();

        SerializedFileBuilder main("mainData", SerializedFileBuildOptions());
        const int slots[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                             ManagerContext::kBuildSettings, ManagerContext::kGraphicsSettings,
                             ManagerContext::kQualitySettings};
        // Raised before each use, so the managers get local IDs 1 to 5 in the order of the slots;
        // the build settings become object 3.
        SInt64 localID = 0;
        for (int slot : slots)
        {
            // The class is taken from the slot's own entry, so the object written is of the kind
            // the slot expects.
            Object* manager = ProduceNew(GetManagerContext().m_ManagerClassIDs[slot]);
            ASSERT_NE(nullptr, manager) << slot;
            // Puts the defaults in place. The changes below must come after it or they would be
            // overwritten.
            manager->Reset();
            if (slot == ManagerContext::kBuildSettings)
                static_cast<BuildSettings*>(manager)->preloadedPlugins = {"Gfx"};
            if (slot == ManagerContext::kPlayerSettings)
                static_cast<PlayerSettings*>(manager)->usePlayerLog = false;
            main.AddObject(*manager, ++localID);
        }
        ASSERT_TRUE(main.WriteToFile(DataFolder() + "/mainData"));

        // As a process that has only started its runtime.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        // The objects were gathered into a list first, so unloading does not disturb a search in
        // progress.
        for (Object* object : alive)
            UnloadObject(object);
        // The slots still point at unloaded objects, so they are emptied before anything can read
        // them.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        // Classes and the object manager are torn down and only the manager is made again;
        // registering the classes is left to the engine start under test.
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
    }
    void TearDown() override
    {
        UnloadAllPlugins();
        CleanupAsyncReadManager();
        CleanupBatchDelete();
        CleanupPersistentManager();
        // These hooks were installed by the engine start and not by a SetUp, but they outlive the
        // test all the same.
        PersistentManager::SetBindScriptComponentFunc(nullptr);
        SetCoroutineDownloadWait({nullptr, nullptr});
        MonoManager::SetStopPreloadingFunc(nullptr);
        GetLevelCompletionHooks() = LevelCompletionHooks();
        if (m_Mounted)
            FileSystem::Shutdown();
        LocalFileSystemHandler::SetApplicationPath("");
        RegisteredClassesTest::TearDown();
    }
    std::string DataFolder() const { return m_Root + "/Game.app/Contents/Data"; }

    std::string m_Root;
    bool m_Mounted = false;
};

TEST_F(PlayerInitPluginsTest, TheBuildSettingsPreloadedPluginsAreLoadedByTheStartWithoutGraphics)
{
    // The baseline shows that the fixture copied the library without opening it, so the count of 1
    // below is the work of the start.
    EXPECT_EQ(0u, PluginsGetCount());
    ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Root + "/Game.app/Contents"));
    EXPECT_EQ(1u, PluginsGetCount());
    OrvexAudioEffectDefinition** definitions = nullptr;
    // Index 0 is the sole plug-in. Its name came from the build settings inside "mainData", so the
    // file was read before the plug-ins were loaded.
    EXPECT_EQ(2, GetAudioEffectDefinitions(0, &definitions)); // the recording plug-in's
    EXPECT_TRUE(s_Errors.empty()) << s_Errors[0];
}
} // namespace
