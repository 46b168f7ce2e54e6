/*
 * Learns from the proc file system whether a tracer is attached, and raises the trap signal to
 * stop in it.
 */
#include "PlatformDependent/Linux/Debugger/Debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool PlatformIsDebuggerPresent()
{
    // The tracer's process ID is on the "TracerPid:" line; 0 means none.
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    bool traced = false;
    while (fgets(line, sizeof(line), status) != nullptr)
    {
        static const char kTracer[] = "TracerPid:";
        // The length leaves out the terminating zero, so this is a prefix match. For "TracerPid:",
        // a tab and 1234, atol skips the tab and yields 1234, hence traced.
        if (strncmp(line, kTracer, sizeof(kTracer) - 1) == 0)
        {
            traced = atol(line + sizeof(kTracer) - 1) != 0;
            break;
        }
    }
    fclose(status);
    return traced;
}

void PlatformDebuggerBreak()
{
    raise(SIGTRAP);
}
