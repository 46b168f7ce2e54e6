#include "Runtime/Mono/MonoRuntimeStartup.h"

#include "PlatformDependent/Linux/MonoRuntime/MonoLiveness.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingHostSetup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool s_MonoRunning = false;                      // main thread; between a successful start and the clean-up
std::vector<std::string>* s_MonoPaths = nullptr; // main thread; written at start-up and shutdown
std::string s_NativeLibsPath;

const std::vector<std::string> kNoPaths;

// The platform's separators are already '/'.
std::string ConvertSeparators(const std::string& path)
{
    return path;
}

// Seconds the crash report may take before the process is ended regardless: a report that blocks
// on a lock the faulting thread held must not leave the player alive and deaf to SIGTERM.
const unsigned kCrashReportSeconds = 5;

// The signal takes its default action again and is no longer blocked.
void RestoreDefaultAction(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

// Ends the process with the signal's own default action, so the parent sees the real cause.
void RaiseWithDefaultAction(int signal)
{
    RestoreDefaultAction(signal);
    raise(signal);
    _exit(128 + signal);
}

void HandleSignal(int signal, siginfo_t* info, void* context)
{
    RestoreDefaultAction(SIGALRM);
    alarm(kCrashReportSeconds);

    printf_console("Receiving unhandled NULL exception\n");
    PrintStackTraceOSX(context);
    fflush(stdout);
    RaiseWithDefaultAction(signal);
}

// Waits for the person at the machine; the platform has no modal alert in a headless player.
void GiveChanceToAttachDebugger()
{
    printf_console("You can attach a debugger now if you want\n");
    fflush(stdout);
    getchar();
}

// The runtime falls back to the version it has when the requested one is missing.
void LogChosenRuntimeVersion()
{
    MonoClass* environment =
        mono_class_from_name(mono_get_corlib(), "System.Runtime.InteropServices", "RuntimeEnvironment");
    MonoMethod* version =
        environment ? mono_class_get_method_from_name(environment, "GetSystemVersion", 0) : nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = version ? mono_runtime_invoke(version, nullptr, nullptr, &exception) : nullptr;
    const std::string chosen =
        exception == nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : "";
    printf_console("Mono runtime version = '%s' (asked for '%s')\n", chosen.c_str(), kMonoRuntimeVersion);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

const std::vector<std::string>& MonoPathContainer::GetMonoPaths()
{
    return s_MonoPaths ? *s_MonoPaths : kNoPaths;
}
void MonoPathContainer::SetMonoPaths(const std::vector<std::string>& paths)
{
    if (s_MonoPaths == nullptr)
        s_MonoPaths = new std::vector<std::string>();
    *s_MonoPaths = paths;
}
void MonoPathContainer::Clear()
{
    delete s_MonoPaths;
    s_MonoPaths = nullptr;
}

void SetupSignalHandlers()
{
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    for (int signal : signals)
    {
        struct sigaction action = {};
        action.sa_sigaction = HandleSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, nullptr) != 0)
            printf_console("Error setting signal handler for signal %d\n", signal);
    }
    mono_set_signal_chaining(true);
}

void PrintStackTraceOSX(void* context)
{
    void* frames[256];
    const int count = mono_backtrace_from_context(context, frames, 256);
    printf_console("Obtained %zu stack frames.\n", (size_t)count);
    for (int i = 0; i < count; ++i)
    {
        std::string description = "(Unknown)";
        if (char* managed = mono_pmip(frames[i]))
        {
            description = managed;
            mono_free(managed);
        }
        else
        {
            Dl_info symbol = {};
            if (dladdr(frames[i], &symbol) != 0 && symbol.dli_sname != nullptr)
            {
                int status = 0;
                char* demangled = abi::__cxa_demangle(symbol.dli_sname, nullptr, nullptr, &status);
                description = status == 0 && demangled ? demangled : symbol.dli_sname;
                free(demangled);
            }
        }
        printf_console("#%-3d%016llx in %s\n", i, (unsigned long long)(uintptr_t)frames[i],
                       description.c_str());
    }
}

void SetNativeLibsPath(const std::string& path)
{
    s_NativeLibsPath = path;
}

void* mono_fallback_dlopen(const char* name, int flags, char** error, void* userData)
{
    // Absolute paths are the runtime's own business; names that climb out of the folder are refused.
    if (name == nullptr || name[0] == '/' || strstr(name, "..") != nullptr)
        return nullptr;
    const std::string path = AppendPathName(s_NativeLibsPath, name);
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr && error != nullptr)
        printf_console("Fallback handler could not load library %s\n", path.c_str());
    return handle;
}

void* mono_fallback_lookup_symbol(void* handle, const char* name, char** error, void* userData)
{
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr && error != nullptr)
        printf_console("Fallback handler could not load symbol %s\n", name);
    return symbol;
}

void* mono_fallback_close(void* handle, void* userData)
{
    dlclose(handle);
    return nullptr;
}

bool isPlatformCodeCallback(const char* imageName)
{
    std::string path = imageName ? imageName : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const std::string folder = DeleteLastPathNameComponent(path);
    bool platform = false;
    struct stat folderInfo;
    if (stat(folder.c_str(), &folderInfo) == 0)
    {
        for (const std::string& monoPath : MonoPathContainer::GetMonoPaths())
        {
            struct stat info;
            if (stat(monoPath.c_str(), &info) == 0 && SameFile(info, folderInfo))
                platform = true;
        }
    }
    printf_console(platform ? "Platform assembly: %s (this message is harmless)\n"
                            : "Non platform assembly: %s (this message is harmless)\n",
                   imageName ? imageName : "");
    return platform;
}

bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath,
                            int argc, const char** argv)
{
    MonoPathContainer::SetMonoPaths(std::vector<std::string>());

    if (getenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr)
        GiveChanceToAttachDebugger();

    for (size_t i = 0; i < monoPaths.size(); ++i)
        printf_console("Mono path[%d] = '%s'\n", (int)i, monoPaths[i].c_str());
    printf_console("Mono config path = '%s'\n", monoConfigPath.c_str());

    // The runtime's own class library and configuration live in the system's folders; the game's
    // assemblies are found through the assemblies path.
    mono_set_dirs(ORVEX_MONO_ASSEMBLY_ROOT, ORVEX_MONO_CONFIG_ROOT);
    std::string joined;
    for (size_t i = 0; i < monoPaths.size(); ++i)
        joined += (i ? ":" : "") + ConvertSeparators(monoPaths[i]);
    mono_set_assemblies_path(joined.c_str());
    MonoPathContainer::SetMonoPaths(monoPaths);

    mono_config_parse(nullptr);
    SetupSignalHandlers();
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));
    // Script file names and lines in stack traces come from the assemblies' debug information.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    const char* noArguments[] = {""};
    if (argv == nullptr)
    {
        argc = 1;
        argv = noArguments;
    }
    mono_set_commandline_arguments(argc, argv, nullptr);

    // The non-moving collector stops threads by signal; its cooperative mode cannot collect when
    // native code asks for it.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    // The runtime's shared performance area is a file in /dev/shm that outlives a player that is
    // killed or ends by _exit; the player reads no counters from it.
    setenv("MONO_DISABLE_SHARED_AREA", "1", 1);
    // Left alone, the collector starts a marking thread per processor and wakes them all for every
    // collection; on a game's heap of a few megabytes that makes each pause several times longer
    // than marking on the collecting thread alone. A count the user set is kept.
    setenv("GC_MARKERS", "1", 0);
    // Before the first vtable: the unused-asset collection walks the statics of set-up classes only.
    mono_orvex_liveness_install();
    MonoDomain* domain = mono_jit_init_version("Orvex Root Domain", kMonoRuntimeVersion);
    if (domain == nullptr)
        return false;
    MeasureScriptingObjectLayout();
    mono_apply_commandline_arguments();
    LogChosenRuntimeVersion();

    mono_thread_set_main(mono_thread_current());
    mono_orvex_set_embeddinghostname("Orvex");
    mono_runtime_unhandled_exception_policy_set(0);

    InstallScriptingHostHooks();
    RegisterAllInternalCalls();
    s_MonoRunning = true;
    return true;
}

void CleanupMono(bool leaveRuntimeToExit)
{
    // The player's clean-up and the shell may both ask; a runtime that never started has nothing.
    if (!s_MonoRunning)
        return;
    s_MonoRunning = false;
    // The scripts' log callback calls into the runtime: no message may reach it from here on.
    RegisterLogCallback(nullptr, false);
    mono_threads_set_shutting_down();
    mono_runtime_set_shutting_down();
    mono_thread_pool_cleanup();
    mono_thread_suspend_all_other_threads();
    if (!leaveRuntimeToExit)
        mono_jit_cleanup(mono_get_root_domain());
    UninstallScriptingHostHooks();

    const int signals[] = {SIGSEGV, SIGABRT};
    for (int signal : signals)
    {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    MonoPathContainer::Clear();
}
