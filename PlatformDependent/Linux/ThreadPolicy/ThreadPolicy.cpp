/*
 * Keeps an affinity tag per thread, counts the processors the process may use, and sets or reads
 * the calling thread's system name. The count is read once, through a function-local static that a
 * namespace-scope reference touches at load, so later changes of the mask do not alter it. The tag
 * is only stored and returned.
 */
#include "PlatformDependent/Linux/ThreadPolicy/ThreadPolicy.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <cstring>

namespace
{
struct StartupAffinity
{
    cpu_set_t set;
    int count;
};

// Taken before main: the processors the process may use.
StartupAffinity ReadStartupAffinity()
{
    StartupAffinity affinity;
    CPU_ZERO(&affinity.set);
    affinity.count = 0;
    if (sched_getaffinity(0, sizeof(affinity.set), &affinity.set) == 0)
    {
        affinity.count = CPU_COUNT(&affinity.set);
    }
    // A failed read or an empty mask becomes processor 0 alone, so the count is at least 1.
    if (affinity.count == 0)
    {
        affinity.count = 1;
        CPU_SET(0, &affinity.set);
    }
    return affinity;
}

// The local static is built on first use, so static initialisers that run before the reference
// below may call this too.
const StartupAffinity& GetStartupAffinity()
{
    static const StartupAffinity s_Affinity = ReadStartupAffinity();
    return s_Affinity;
}

// Reads the mask during static initialisation, on the thread that starts the process.
const StartupAffinity& s_StartupAffinityAtLoad = GetStartupAffinity();

thread_local int t_AffinityTag = 0;

typedef int (*SetNameFunction)(pthread_t, const char*);
typedef int (*GetNameFunction)(pthread_t, char*, size_t);
} // namespace

namespace threadpolicy
{
bool SetCurrentThreadAffinityTag(int tag)
{
    if (tag < 0)
        return false;
    t_AffinityTag = tag;
    return true;
}

int GetCurrentThreadAffinityTag()
{
    return t_AffinityTag;
}

int GetStartupProcessorCount()
{
    return GetStartupAffinity().count;
}

void SetCurrentThreadName(const char* name)
{
    static SetNameFunction s_SetName =
        reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    if (s_SetName == nullptr || name == nullptr)
        return;
    char shortName[kMaxSystemThreadNameLength + 1];
    // strncpy writes no terminator when the name fills all 15 bytes, hence the next line.
    strncpy(shortName, name, kMaxSystemThreadNameLength);
    shortName[kMaxSystemThreadNameLength] = '\0';
    s_SetName(pthread_self(), shortName);
}

bool GetCurrentThreadName(char* buffer, int bufferSize)
{
    static GetNameFunction s_GetName =
        reinterpret_cast<GetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_getname_np"));
    if (buffer == nullptr || bufferSize <= 0)
        return false;
    // Emptied first, so a missing system function leaves an empty string.
    buffer[0] = '\0';
    if (s_GetName == nullptr)
        return false;
    return s_GetName(pthread_self(), buffer, (size_t)bufferSize) == 0;
}
} // namespace threadpolicy
