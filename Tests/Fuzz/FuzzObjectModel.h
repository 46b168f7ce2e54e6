#pragma once

// Shared by the fuzz targets that make objects: the object model started as they need it, and the
// seeds written on request.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

// Memory, quiet logs, the classes that install registers (with every class they need), and the
// managers' slots.
inline void StartFuzzObjectModel(void (*install)())
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(SilenceFuzzLogs);
    BaseObjectManager::StaticInitialize();
    install();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
}

// With the environment variable set to a folder, the seeds are written there and the process ends.
inline void WriteFuzzSeedsWhenAsked(const char* variable, void (*write)(const std::string& folder))
{
    if (const char* folder = getenv(variable))
    {
        write(folder);
        exit(0);
    }
}
