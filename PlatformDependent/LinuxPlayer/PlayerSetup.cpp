/*
 * Runs the player's start-up as one fixed sequence that batch and windowed runs share. They part
 * in two places: only a windowed run may show the screen selector, and only it stores its screen
 * options and switches to the default screen mode. Four steps can stop the start: the data folder,
 * the engine without graphics, the engine's graphics and the resolution switch. Each is checked on
 * the spot and ends in FailStartup, which does not return, so later steps can rely on the earlier
 * ones.
 */
#include "PlatformDependent/LinuxPlayer/PlayerSetup.h"

#include "PlatformDependent/Common/DisplayManagerOSX.h"
#include "PlatformDependent/Common/PlayerAppDelegate.h"
#include "PlatformDependent/Common/PlayerGraphicsServices.h"
#include "PlatformDependent/Common/ScreenOptions.h"
#include "PlatformDependent/Common/ScreenSelector.h"

#include "Runtime/File/File.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void FailStartup(const char* message)
{
    // Printed through "%s" so that a percent sign in the message is not read as a format.
    printf_console("%s", message);
    // The input back end's hot-plug thread may run already; exit's static destructors must not
    // find its thread object still running.
    GetPlayerInput().InputShutdown();
    fflush(stdout);
    exit(1);
}
} // namespace

void SetupOrvexPlayer(bool batchMode, int argc, const char** argv)
{
    File::SetCurrentDirectory(GetApplicationFolder());
    const std::string dataFolder = SelectDataFolder();
    if (dataFolder.empty())
        FailStartup("Failed to locate data folder\n");

    const std::string applicationPath = GetApplicationPath();
    // A player without the managed runtime goes on without scripts.
    InstallCoreBindingRegistrars();
    InitializeMonoFromMain({AppendPathName(dataFolder, "Managed")},
                           AppendPathName(applicationPath, "Contents/Data/Managed/etc"), argc, argv);
    RegisterManagedObjectSerialization();

    // The screen manager and the real device must exist before the engine's graphics start.
    InstallPlayerGraphicsServices();
    InstallPlayerGUIServices();
    InstallTerrainBindingHooks();
    if (!PlayerInitEngineNoGraphics(dataFolder, AppendPathName(applicationPath, "Contents")))
        FailStartup("Failed to initialize engine\n");
    // Set just while the screen selector may be up; a batch run raises and clears it with nothing
    // in between.
    gIsConfiguring = true;
    if (!batchMode)
        DisplayScreenSelectorIfNecessary();
    gIsConfiguring = false;
    // Comes after the selector, so the graphics start once the user has finished with it.
    if (!PlayerInitEngineGraphics(batchMode))
        FailStartup("Failed to initialize engine graphics\n");
    OrvexDisplayManager_InitScripting();
    if (batchMode)
        SwitchToBatchmode();
    else
    {
        StoreScreenOptionsInPlayerPrefs();
        if (!SwitchToStandaloneDefaultSettings())
            FailStartup("Orvex could not switch resolutions\n");
    }
    GetPlayerDisplay().SetAllowCursorLock(true);
    PlayerLoadFirstLevel();
}
