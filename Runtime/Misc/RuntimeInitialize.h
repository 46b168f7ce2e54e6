#pragma once

// Process-wide start and stop of the runtime, run by the player's main function: first thing
// after the open-file limit is raised, and last thing before the process ends. Everything they
// start belongs to the foundation, so they need nothing above it. Main thread only.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

// Set by RuntimeInitialize, cleared by RuntimeCleanup.
inline bool g_RuntimeInitialized = false;

// Once per process: records the main thread, starts the memory manager and the file system,
// then runs the registered start-up functions (order 0 before order 1).
inline void RuntimeInitialize()
{
    if (g_RuntimeInitialized)
        return;
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    g_RuntimeInitialized = true;
    MemoryManager::StaticInitialize();
    FileSystem::Start();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}

// The reverse: the registered clean-up functions last-first, the file system's shut-down and the
// current folder's reset, then the memory manager's final maintenance and its destruction.
inline void RuntimeCleanup()
{
    if (!g_RuntimeInitialized)
        return;
    g_RuntimeInitialized = false;
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    FileSystem::Shutdown();
    File::CleanupClass();
    GetMemoryManager().FrameMaintenance(true);
    MemoryManager::StaticDestroy();
}
