// The player's entry: prepares the process, reads the options needed before anything else and
// runs the engine headless (-batchmode), one frame after the other until told to quit.
#include "PlatformDependent/LinuxPlayer/PlayerSetup.h"
#include "Runtime/File/File.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Set by SIGTERM and SIGINT; the batch loop turns it into the quit request.
std::atomic<bool> s_TerminateRequested(false);
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void RequestTerminate(int)
{
    s_TerminateRequested.store(true, std::memory_order_relaxed);
}

void InstallTerminateHandlers()
{
    struct sigaction action = {};
    action.sa_handler = RequestTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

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
    const std::string bundle = BundlePathAroundExecutable(AppendPathName(folder, GetLastPathNameComponent(path)));
    if (!bundle.empty())
        SetApplicationPath(bundle);
}

int RunBatchMode(int argc, const char** argv)
{
    InstallTerminateHandlers();
    SetupOrvexPlayer(true, argc, argv);
    for (;;)
    {
        PlayerLoop(true, true, nullptr);
        InputManager* input = GetInputManagerPtr();
        const bool terminate = s_TerminateRequested.exchange(false);
        if (terminate && input != nullptr)
            input->m_ShouldQuit = true;
        // Without an input manager the terminate request is the quit request itself.
        const bool quit = input != nullptr ? input->m_ShouldQuit : terminate;
        if (quit && PlayerCleanup(true, false))
            break;
    }
    CleanupOrvexPlayer();
    RuntimeCleanup();
    fflush(stdout);
    return 0;
}
} // namespace

int PlayerMain(int argc, const char** argv)
{
    SetupFileLimits();
    RuntimeInitialize();
    SetupArgv(argc, argv);
    SetApplicationPathFromArgv0(argc > 0 ? argv[0] : nullptr);
    const bool batchMode = IsBatchmode();
    if (HasARGV("logfile"))
        LogOutputToSpecificFile(GetFirstValueForARGV("logfile").c_str());
    if (HasARGV("cleanedLogFile"))
        InitializeCleanedLogFile(fopen(GetFirstValueForARGV("cleanedLogFile").c_str(), "w"));
    if (batchMode)
        _exit(RunBatchMode(argc, argv));
    // The windowed player runs on the application delegate, which this executable does not start yet.
    printf_console("Only -batchmode is supported by this player\n");
    RuntimeCleanup();
    return 1;
}

int main(int argc, char** argv)
{
    return PlayerMain(argc, (const char**)argv);
}
