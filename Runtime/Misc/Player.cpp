/*
 * Brings the player from a bare process to its first loaded level. The start runs in two phases:
 * the phase without graphics sets up files, hooks, classes and input, and the graphics phase adds
 * the device, the job queue, the resources and a GPU check. The standalone entries also test for
 * the main data file and load settings and global managers, while the web entries leave those
 * steps out. Each phase reports failure by returning false after a console line, and
 * PlayerLoadFirstLevel relies on both phases having run. The chosen data folder and the
 * graphics-ready flag are kept in file-level state.
 */
#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatExceptions.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleManager.h"
#include "Runtime/Misc/AssetBundleManifest.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/GiveDebuggerChanceToAttachIfRequired.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Runtime/Utilities/ReportHardware.h"

const char* const kMainData = "mainData";
const char* const kEngineVersion = "5.0.0b18 (4f6e03cdd363)";
const char* const kEngineVersionNumber = "5.0.0b18";
int gPluginVersion = 0;

namespace
{
// Kept apart from the string because an empty folder is also a remembered answer, namely that no
// candidate matched.
bool s_DataFolderChosen = false;
std::string s_DataFolder;
// Covers the graphics phase only; it turns true once that phase has run to its end.
bool isInitialized = false;

// The cast is unchecked, so the pointer must really be a WWW; the coroutine side sees it only as
// void*.
void WaitForDownloadFromCoroutine(void* download, void (*callback)(Object*, void*), Object* owner,
                                  void* userData, void (*cleanup)(void*))
{
    static_cast<WWW*>(download)->CallWhenDone(callback, owner, userData, cleanup);
}

void StopPreloadingForReload()
{
    // The wait comes first so that no queued operation is still pending when the preload manager
    // is stopped.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    StopPreloadManager();
}

void ResetInputAfterLoad()
{
    GetPlayerInput().ResetInput();
}

void InvalidateDeviceStateAfterLoad()
{
    GetPlayerGfxDevice().InvalidateState();
}

void CollectManagedHeapAfterLoad()
{
    // Asks for the highest generation, which makes this a full collection rather than a quick one
    // of young objects.
    scripting_gc_collect(scripting_gc_maxgeneration());
}
} // namespace

void InstallPlayerScriptingHooks()
{
    PersistentManager::SetBindScriptComponentFunc(VudiDoverezor::BindProducedComponentToScript);
    SetCoroutineDownloadWait({WaitForDownloadFromCoroutine, WWWDelayCall::Callback});
    MonoManager::SetStopPreloadingFunc(StopPreloadingForReload);
    // Taken by reference: the three assignments below write into the shared hook table, not into a
    // copy.
    LevelCompletionHooks& hooks = GetLevelCompletionHooks();
    hooks.resetInput = ResetInputAfterLoad;
    hooks.invalidateDeviceState = InvalidateDeviceStateAfterLoad;
    hooks.collectManagedHeap = CollectManagedHeapAfterLoad;
}

// For "/Apps/Game.app" the candidates are "/Apps/Game.app/Contents/Resources/Data",
// "/Apps/Game.app/Contents/Data" and "/Apps/Data".
std::string FindDataFolder(const std::string& bundlePath)
{
    const std::string candidates[] = {
        AppendPathName(bundlePath, "Contents/Resources/Data"),
        AppendPathName(bundlePath, "Contents/Data"),
        AppendPathName(DeleteLastPathNameComponent(bundlePath), "Data"),
    };
    // Array order is priority: the first folder with the main data file wins, even if a later one
    // has it too.
    for (const std::string& folder : candidates)
        if (IsFileCreated(AppendPathName(folder, kMainData)))
            return folder;
    return std::string();
}

std::string SelectDataFolder()
{
    if (!s_DataFolderChosen)
    {
        // Set before the search, so a search that finds nothing is not repeated on later calls.
        s_DataFolderChosen = true;
        s_DataFolder = FindDataFolder(GetApplicationPath());
        // The streaming-assets path is read below the player runtime.
        if (!s_DataFolder.empty())
            SetDataFolder(s_DataFolder);
    }
    return s_DataFolder;
}

// Strips three components and checks each by name: "/Apps/Game.app/Contents/MacOS/Game" gives
// "/Apps/Game.app", while "/usr/bin/Game" fails the "MacOS" test and gives an empty string.
std::string BundlePathAroundExecutable(const std::string& executable)
{
    // ".../X.app/Contents/MacOS/executable"
    const std::string macOS = DeleteLastPathNameComponent(executable);
    const std::string contents = DeleteLastPathNameComponent(macOS);
    const std::string bundle = DeleteLastPathNameComponent(contents);
    if (GetLastPathNameComponent(macOS) != "MacOS" || GetLastPathNameComponent(contents) != "Contents")
        return std::string();
    const std::string name = GetLastPathNameComponent(bundle);
    // The length test refuses a bundle called just ".app" and also keeps size() - 4 from wrapping
    // on shorter names.
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".app") != 0)
        return std::string();
    return bundle;
}

bool InitializeEngineNoGraphics()
{
    // Recorded before anything else, so the thread that calls this becomes the main thread for the
    // code that follows.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    InitializeBatchDelete();
    // These slots and the hooks installed after them are filled before RegisterAllClasses, so
    // registration and class initialization already find them set.
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    g_RegisterClassAssetBundle = RegisterClass_AssetBundleCallbacks;
    g_RegisterClassAssetBundleManifest = RegisterClass_AssetBundleManifestCallbacks;
    InstallPlayerLoadingSlots();
    InstallPlayerScriptingHooks();
    // The web streams' files reach the download cache, and the cache's entries and the bundle
    // utility reach the bundle registry, through slots that sit below them.
    InstallFileStreamCacheHooks();
    InstallAssetBundleHooks();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    InitializeAsyncReadManager();
    Orvex::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    ModuleManager::Get().m_ModuleInitialize.Invoke();
    // The render-buffer and GUI services are optional; a build that leaves a slot null simply
    // skips that step.
    if (GetPlayerRenderBufferServices().init != nullptr)
        GetPlayerRenderBufferServices().init();
    GetPlayerInput().InitializeDisplays();
    if (GetPlayerGUIServices().init != nullptr)
        GetPlayerGUIServices().init();
    InitFloatExceptions();
    GetPlayerInput().InputInit();
    Object::CallInitializeClass();
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsFolder)
{
    GiveDebuggerChanceToAttachIfRequired();
    const std::string mainData = AppendPathName(dataFolder, kMainData);
    // Tested before any engine state is created, so a wrong folder ends the start with nothing set
    // up.
    if (!IsFileCreated(mainData))
    {
        printf_console("No mainData file was found, quitting player!\n");
        return false;
    }
    InitPathNamePersistentManager();
    // From here relative paths resolve against the data folder, which is why the settings load
    // below passes the bare file name.
    File::SetCurrentDirectory(dataFolder);
    AddPathRemapsForBuiltinResources(contentsFolder);
    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // The loader reports through its text: an empty string means success, anything else is the
    // reason that is printed.
    const std::string error = PlayerLoadSettingsAndInput(kMainData);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // Reached only when settings and input have loaded, so listeners are not called on a failed
    // start.
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    return true;
}

// Safe to repeat after success: later calls return true at once and ignore their batchMode. If the
// device fails, the flag stays false and the next call tries again.
bool InitializeEngineGraphics(bool batchMode)
{
    if (isInitialized)
        return true;
    printf_console("Initialize engine version: %s\n", kEngineVersion);
    if (!GetPlayerGfxDevice().Initialize(batchMode))
        return false;
    // Only created once the device is up, so a failed device start leaves no job queue behind.
    CreateJobQueue();
    if (GetPlayerShaderServices().initGlintwork != nullptr)
        GetPlayerShaderServices().initGlintwork();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    InitializeAllResources();
    if (GetPlayerShaderServices().loadDefaultShaders != nullptr)
        GetPlayerShaderServices().loadDefaultShaders();
    if (GetPlayerShaderServices().warmupPreloadedShaders != nullptr)
        GetPlayerShaderServices().warmupPreloadedShaders();
    // Set before the callbacks run, so a listener that calls this function again returns at once
    // instead of starting a second initialization.
    isInitialized = true;
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

namespace
{
// The graphics start both entries share: the device, then whether its GPU can run the player.
bool InitializeGraphicsAndCheckGPU(bool batchMode)
{
    if (!InitializeEngineGraphics(batchMode))
    {
        printf_console("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    if (GetPlayerShaderServices().updateGlobalShaderProperties != nullptr)
        GetPlayerShaderServices().updateGlobalShaderProperties(-1.0f);
    // Null and the empty string both mean the GPU is accepted; any other text is the reason for
    // refusal.
    const char* reason = GetPlayerGfxDevice().CheckGPUSupported();
    if (reason != nullptr && reason[0] != '\0')
    {
        printf_console("PlayerInitEngineGraphics: GPU not supported; %s\n", reason);
        return false;
    }
    return true;
}
} // namespace

bool PlayerInitEngineGraphics(bool batchMode)
{
    if (!InitializeGraphicsAndCheckGPU(batchMode))
        return false;
    GetHardwareInfoReporter().ReportHardwareInfo();
    // The global managers are read after the device, default shaders and built-in resources are
    // ready, unlike the settings, which the first phase loads.
    const std::string error = PlayerLoadGlobalManagers(kMainData);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineWebNoGraphics(const std::string& dataFolder, int hostVersion)
{
    // Stored before the engine starts, so code run during initialization already sees the host's
    // version.
    gPluginVersion = hostVersion;
    InitPathNamePersistentManager();
    File::SetCurrentDirectory(dataFolder);
    // The host's data folder stands in for the bundle's contents folder.
    AddPathRemapsForBuiltinResources(dataFolder);
    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    return true;
}

bool PlayerInitEngineWebGraphics()
{
    return InitializeGraphicsAndCheckGPU(false);
}

bool PlayerInitEngineWeb(const std::string& dataFolder, int hostVersion)
{
    // The && stops at the first failure, so the graphics phase never runs on a half-started
    // engine.
    return PlayerInitEngineWebNoGraphics(dataFolder, hostVersion) && PlayerInitEngineWebGraphics();
}

bool SwitchToStandaloneDefaultSettings()
{
    return GetPlayerDisplay().SwitchToStandaloneDefaultSettings();
}

bool SwitchToBatchmode()
{
    return GetPlayerDisplay().SwitchToBatchmode();
}

void PlayerLoadFirstLevel()
{
    // The per-scene managers first: each one no file holds is created from code.
    {
        // The inner scope destroys this queue before the level load below begins.
        AwakeFromLoadQueue managers(kMemTempAlloc);
        LoadManagers(managers);
    }
    // The main-data completion runs instead of the level loader's, hence the reset to level 0
    // first. Level 0's scene lives in "mainData", its shared assets in "sharedassets0.assets".
    gLoadLevel.ResetLoadLevel(0);
    LoadLevelOperation* operation = LoadLevelOperation::LoadLevel(
        kMainData, "sharedassets0.assets", 0, LoadLevelOperation::kLoadMainData, true);
    // Turns the asynchronous load into a blocking one: the level must be complete before
    // PlayerInitState runs.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // Drops this function's hold on the operation only after the wait, so the pointer is not given
    // up while the load is in progress.
    operation->Release();
    PlayerInitState();
}
