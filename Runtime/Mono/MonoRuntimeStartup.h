#pragma once

// Starting the managed runtime once per process and stopping it at the full shutdown.

#include <string>
#include <vector>

// The folders the assembly look-up searches, as start-up was given them.
class MonoPathContainer
{
  public:
    static const std::vector<std::string>& GetMonoPaths();
    static void SetMonoPaths(const std::vector<std::string>& paths);
    static void Clear();
};

// Starts the runtime with its root domain, crash handlers and internal calls; false only when the
// root domain cannot be created (then nothing is registered). argv may be null.
bool InitializeMonoFromMain(const std::vector<std::string>& monoPaths, const std::string& monoConfigPath,
                            int argc, const char** argv);
// Once, after a successful start; later calls do nothing. With leaveRuntimeToExit (a player that
// exits right after) the runtime's own clean-up is left to the process's end: in the Boehm build
// it waits 2 s for threads that never park, and nothing of it outlives the process.
void CleanupMono(bool leaveRuntimeToExit = false);

void SetupSignalHandlers();
void PrintStackTraceOSX(void* context);

// The native-library fall-back's folder, taken when the scripting manager is built.
void SetNativeLibsPath(const std::string& path);
// The runtime's native-library fall-back; absolute names are declined.
void* mono_fallback_dlopen(const char* name, int flags, char** error, void* userData);
void* mono_fallback_lookup_symbol(void* handle, const char* name, char** error, void* userData);
void* mono_fallback_close(void* handle, void* userData);
// Whether an assembly path lies in one of the managed search folders.
bool isPlatformCodeCallback(const char* imageName);

// "Orvex Root Domain" asks for this runtime version; the runtime may choose another.
const char* const kMonoRuntimeVersion = "v2.0.50727";
