// The player's entry: prepares the process, reads the options needed before anything else and
// runs the engine headless (-batchmode), one frame after the other until told to quit, or starts
// the application, whose delegate brings the engine up and runs frames from its timer.
#include "External/GameKit/GameCenter.h"
#include "PlatformDependent/Common/CopyPaste.h"
#include "PlatformDependent/Common/PlayerAppDelegate.h"
#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "PlatformDependent/Linux/Executable/Executable.h"
#include "PlatformDependent/Linux/Signals/QuitSignals.h"
#include "PlatformDependent/Linux/ThreadPolicy/ThreadPolicy.h"
#include "PlatformDependent/LinuxPlayer/PlayerLauncher.h"
#include "PlatformDependent/LinuxPlayer/PlayerSetup.h"
#include "artifacts/generated/common/modules/AudioModuleBindings.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"
#include "artifacts/generated/common/modules/TextRenderingModuleBindings.h"
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"
#include "artifacts/generated/common/modules/TerrainModuleBindings.h"
#include "artifacts/generated/common/modules/PhysicsModuleBindings.h"
#include "artifacts/generated/common/modules/ProceduralMaterialBindings.h"
#include "artifacts/generated/common/modules/UIModuleBindings.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/NavMesh/NavMeshData.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/File/File.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/NScreen/NScreenModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// A failed start-up exits 1 with the managed runtime still up: ending it would cost the installed
// runtime's two-second wait for its finalizer thread, which never reports itself parked. What the
// runtime holds is reachable only through its collector's heap, which the leak checker cannot scan.
// The X connection's library also keeps a few replies the OpenGL driver never frees, for requests
// on a window another client destroyed (that window's quit). The message-bus library the audio
// library opens for a windowed run keeps a buffer of its own to the end of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\nleak:libxcb.so\nleak:libdbus-1.so\n";
}
#endif

namespace
{
// Before the shared libraries' constructors, the program's own and main: a quit signal that
// arrives while the process starts waits in the descriptor instead of ending the player by its
// default action. The launcher blocked the signals before the dynamic loader's work; started
// without it, only that work comes earlier.
void BlockQuitSignalsFirst(int, char**, char**)
{
    BlockQuitSignals();
}
__attribute__((section(".preinit_array"),
               used)) void (*const s_BlockQuitSignalsFirst)(int, char**, char**) = BlockQuitSignalsFirst;

// The launcher names the executable the user started: it stands for the application, and its name
// is the process's (as the system lists and finds it). Not passed on to the processes the player
// starts.
void TakeLauncherHandOver()
{
    const char* launcher = getenv(kPlayerExecutableVariable);
    if (launcher == nullptr || launcher[0] == '\0')
        return;
    SetApplicationExecutablePath(launcher);
    threadpolicy::SetCurrentThreadName(GetLastPathNameComponent(launcher).c_str());
    unsetenv(kPlayerExecutableVariable);
}

int s_ArgC = 0;
const char** s_ArgV = nullptr;

// The "X.app" around the executable as it was started. Only its folder is resolved, not the file
// itself, so a bundle holding a link to the player is the application; otherwise the file
// system's own answer stays.
void SetApplicationPathFromArgv0(const char* argv0)
{
    if (argv0 == nullptr || argv0[0] == '\0')
        return;
    const std::string path = argv0;
    if (path.find('/') == std::string::npos)
        return; // found on the search path: no bundle to see
    char folder[PATH_MAX];
    if (realpath(DeleteLastPathNameComponent(path).c_str(), folder) == nullptr)
        return;
    const std::string bundle =
        BundlePathAroundExecutable(AppendPathName(folder, GetLastPathNameComponent(path)));
    if (!bundle.empty())
        SetApplicationPath(bundle);
}

[[noreturn]] void RunBatchMode(int argc, const char** argv)
{
    SetupOrvexPlayer(true, argc, argv);
    for (;;)
    {
        PlayerLoop(true, true, nullptr);
        InputManager* input = GetInputManagerPtr();
        const bool terminate = TakeQuitSignals();
        if (terminate && input != nullptr)
            input->m_ShouldQuit = true;
        // Without an input manager the terminate request is the quit request itself.
        const bool quit = input != nullptr ? input->m_ShouldQuit : terminate;
        if (quit && PlayerCleanup(true, false))
            break;
    }
    ExitPlayerAfterCleanup();
    _exit(0); // not reached: the exit above ends the process
}

void SetupWindowedPlayer()
{
    SetupOrvexPlayer(false, s_ArgC, s_ArgV);
}

NSApplication* MakePlayerApplication(AppKitBackEnd& backEnd)
{
    return new PlayerApplication(backEnd);
}

NSApplicationDelegate* MakePlayerAppDelegate()
{
    return new PlayerAppDelegate;
}

// A device reset drops the meshes' buffers and the declarations the formats cached.
void InstallMeshRecreationHooks()
{
    GfxDeviceRecreationHooks hooks = GetGfxDeviceRecreationHooks();
    hooks.unloadMesh = [](Object* mesh) { static_cast<Mesh*>(mesh)->UnloadFromGfxDevice(); };
    hooks.reloadMesh = [](Object* mesh) { static_cast<Mesh*>(mesh)->ReloadToGfxDevice(); };
    g_PlayerSettingsGPUSkinning = []
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->gpuSkinning;
    };
    hooks.unloadSkin = [](Object* renderer)
    { static_cast<SkinnedMeshRenderer*>(renderer)->UnloadFromGfxDevice(); };
    hooks.reloadSkin = [](Object* renderer)
    { static_cast<SkinnedMeshRenderer*>(renderer)->ReloadToGfxDevice(); };
    hooks.releaseAllVertexFormats = [] { GetMeshVertexFormatManager().ReleaseAll(); };
    hooks.releaseSkyboxVertexBuffers = SkyboxGenerator::ReleaseSkyboxVertexBuffers;
    // The render settings rebuild the global shader state from their fields.
    hooks.awakeRenderSettings = []
    {
        if (RenderSettings* settings = GetRenderSettingsPtr())
            settings->AwakeFromLoad(kAwakeFromLoadDefault);
    };
    SetGfxDeviceRecreationHooks(&hooks);
}

// The renderer update the frame loop and the loader run.
void InstallRendererUpdate()
{
    GetLevelCompletionHooks().updateAllRenderers = RenderManager::UpdateAllRenderers;
}
} // namespace

int PlayerMain(int argc, const char** argv)
{
    // Done at load already (above); before any thread exists, so that every later thread inherits
    // the block.
    BlockQuitSignals();
    TakeLauncherHandOver();
    // The platform library's parts that lower libraries reach through slots; before anything
    // loads the module manager.
    InstallModule_NScreen();
    g_ExecuteGameCenterCallbacks = GameCenter::ExecuteGameCenterCallbacks;
    InstallTexture2DClass();
    InstallBuiltinTextures();
    InstallSparseTextureClass();
    InstallMeshClass();
    InstallCameraClass();
    InstallRenderLoops();
    InstallFontClass();
    InstallUIModuleBindings();
    InstallProceduralMaterialBindings();
    InstallPhysics2DModule();
    InstallGIClasses();
    InstallPhysicsModuleBindings();
    InstallTerrainClasses();
    InstallTerrainModuleBindings();
    InstallNavigationClasses();
    InstallNavMeshModuleBindings();
    InstallAudioModuleBindings();
    InstallAnimationClipClasses();
    InstallAnimationModule();
    InstallNetworkClasses();
    // The address the multiplayer peer binds, where a test keeps it to the loopback.
    if (const char* bind = getenv("ORVEX_NETWORK_BIND_ADDRESS"))
        SetNetworkBindAddress(bind);
    InstallParticleSystemModuleBindings();
    InstallTextRenderingModuleBindings();
    InstallComputeShaderClass();
    InstallShaderClasses();
    InstallProceduralMaterialClasses();
    InstallRenderTextureClass();
    InstallMeshRecreationHooks();
    InstallRendererUpdate();
    InstallVertexUtilities();
    InstallSystemCopyBufferHooks();
    SetupFileLimits();
    RuntimeInitialize();
    s_ArgC = argc;
    s_ArgV = argv;
    SetupArgv(argc, argv);
    SetApplicationPathFromArgv0(argc > 0 ? argv[0] : nullptr);
    ParseGfxDeviceArgs();
    if (HasARGV("force-gl-ref"))
        g_ForceGLRefDevice = true;
    if (HasARGV("popupwindow"))
        g_PopUpWindow = true;
    const bool batchMode = IsBatchmode();
    if (HasARGV("logfile"))
        LogOutputToSpecificFile(GetFirstValueForARGV("logfile").c_str());
    if (HasARGV("cleanedLogFile"))
        InitializeCleanedLogFile(fopen(GetFirstValueForARGV("cleanedLogFile").c_str(), "w"));
    if (batchMode)
        RunBatchMode(argc, argv);
    SetPlayerSetupFunction(SetupWindowedPlayer);
    NSSetApplicationClasses(MakePlayerApplication, MakePlayerAppDelegate);
    // Returns only when the run loop ends without DoQuit, or at once without a display (1).
    const int result = NSApplicationMain(argc, argv);
    RuntimeCleanup();
    return result;
}

int main(int argc, char** argv)
{
    return PlayerMain(argc, (const char**)argv);
}
