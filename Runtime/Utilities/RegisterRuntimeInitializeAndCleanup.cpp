#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/Linux/Debugger/Debugger.h"

#include <algorithm>
#include <cstdlib>

// Zero-initialised storage: valid before any static constructor runs.
OrderedCallback gCallbacks[kMaxRuntimeInitializeCallbacks];
int gNumRegisteredCallbacks = 0;

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(CallbackFunction initialise,
                                                                         CallbackFunction cleanup, int order)
{
    if (gNumRegisteredCallbacks >= kMaxRuntimeInitializeCallbacks)
    {
        // The capacity is fixed; nothing can be logged this early, so stop where it is visible.
        if (IsDebuggerPresent())
            PlatformDebuggerBreak();
        exit(-1);
    }
    OrderedCallback& entry = gCallbacks[gNumRegisteredCallbacks];
    entry.order = order;
    entry.initialise = initialise;
    entry.cleanup = cleanup;
    entry.initialised = false;
    ++gNumRegisteredCallbacks;
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations()
{
    if (gNumRegisteredCallbacks == 0)
        return;
    std::sort(gCallbacks, gCallbacks + gNumRegisteredCallbacks);
    // The count is read again after every call: an initialise function may register more.
    for (int i = 0; i < gNumRegisteredCallbacks; ++i)
    {
        OrderedCallback& entry = gCallbacks[i];
        if (entry.initialise != nullptr && !entry.initialised)
        {
            entry.initialise();
            entry.initialised = true;
        }
    }
}

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup()
{
    for (int i = gNumRegisteredCallbacks - 1; i >= 0; --i)
    {
        if (gCallbacks[i].cleanup != nullptr)
            gCallbacks[i].cleanup();
    }
}
