#include "PlatformDependent/LinuxPlayer/PlayerSetup.h"

#include "Runtime/File/File.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
bool s_MonoStarted = false;
}

bool SetupOrvexPlayer(int argc, const char** argv)
{
    const std::string applicationFolder = GetApplicationFolder();
    File::SetCurrentDirectory(applicationFolder);
    // The data folder beside the player, recognised by its "mainData".
    const std::string dataFolder = GetApplicationContentsPath();
    if (!IsFileCreated(AppendPathName(dataFolder, "mainData")))
    {
        ErrorString("Failed to locate data folder");
        return false;
    }
    File::SetCurrentDirectory(dataFolder);
    // The result is not needed: a player without the runtime goes on without scripts.
    s_MonoStarted =
        InitializeMonoFromMain({AppendPathName(dataFolder, "Managed")},
                               AppendPathName(applicationFolder, "Contents/Data/Managed/etc"), argc, argv);
    RegisterManagedObjectSerialization();
    return true;
}

void CleanupOrvexPlayer()
{
    if (s_MonoStarted)
        CleanupMono();
    s_MonoStarted = false;
}
