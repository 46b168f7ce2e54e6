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
    int cpus[CPU_SETSIZE]; // the allowed processors, in order
    int count;
};

// Taken before main, so that the main thread pinning itself later does not narrow what other
// threads may use (Linux threads inherit their creator's mask; Mach tags are not inherited).
StartupAffinity ReadStartupAffinity()
{
    StartupAffinity affinity;
    CPU_ZERO(&affinity.set);
    affinity.count = 0;
    if (sched_getaffinity(0, sizeof(affinity.set), &affinity.set) == 0)
    {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &affinity.set))
                affinity.cpus[affinity.count++] = cpu;
    }
    if (affinity.count == 0)
    {
        affinity.cpus[0] = 0;
        affinity.count = 1;
        CPU_SET(0, &affinity.set);
    }
    return affinity;
}

const StartupAffinity& GetStartupAffinity()
{
    static const StartupAffinity s_Affinity = ReadStartupAffinity();
    return s_Affinity;
}

// Reads the mask during static initialisation, on the thread that starts the process.
const StartupAffinity& s_StartupAffinityAtLoad = GetStartupAffinity();

typedef int (*SetNameFunction)(pthread_t, const char*);
typedef int (*GetNameFunction)(pthread_t, char*, size_t);
} // namespace

namespace threadpolicy
{
bool SetCurrentThreadAffinityTag(int tag)
{
    const StartupAffinity& affinity = GetStartupAffinity();
    if (tag < 0)
        return false;
    if (tag == 0)
        return pthread_setaffinity_np(pthread_self(), sizeof(affinity.set), &affinity.set) == 0;

    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(affinity.cpus[(tag - 1) % affinity.count], &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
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
    buffer[0] = '\0';
    if (s_GetName == nullptr)
        return false;
    return s_GetName(pthread_self(), buffer, (size_t)bufferSize) == 0;
}
} // namespace threadpolicy
