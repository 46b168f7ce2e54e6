#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include <sched.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace
{
int s_CoreCountOverride = 0;
int s_PhysicalMemoryOverride = -1; // below 0: none

bool ReadTopologyValue(const char* cpuRoot, int cpu, const char* name, long& value)
{
    char path[512];
    const int length = snprintf(path, sizeof(path), "%s/cpu%d/topology/%s", cpuRoot, cpu, name);
    if (length <= 0 || length >= (int)sizeof(path))
        return false;
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return false;
    char text[32];
    const bool read = fgets(text, sizeof(text), file) != nullptr;
    fclose(file);
    if (!read)
        return false;
    char* end = nullptr;
    value = strtol(text, &end, 10);
    return end != text && (*end == '\n' || *end == '\0');
}

int ReadNumberOfCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus[CPU_SETSIZE];
    int cpuCount = 0;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus[cpuCount++] = cpu;
    }
    const int cores = systeminfo::CountPhysicalCores("/sys/devices/system/cpu", cpus, cpuCount);
    if (cores > 0)
        return cores;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

// Read during static initialisation, before any thread narrows its own affinity.
const int s_NumberOfCores = ReadNumberOfCores();
} // namespace

namespace systeminfo
{
int CountPhysicalCores(const char* cpuRoot, const int* cpus, int cpuCount)
{
    if (cpuCount < 0 || cpuCount > CPU_SETSIZE)
        return 0;
    // Small and fixed: no allocation, as this runs before the memory manager is up.
    long packages[CPU_SETSIZE], coreIds[CPU_SETSIZE];
    int distinct = 0;
    for (int i = 0; i < cpuCount; ++i)
    {
        long package = 0, core = 0;
        if (!ReadTopologyValue(cpuRoot, cpus[i], "physical_package_id", package) ||
            !ReadTopologyValue(cpuRoot, cpus[i], "core_id", core))
            return 0;
        int j = 0;
        while (j < distinct && (packages[j] != package || coreIds[j] != core))
            ++j;
        if (j == distinct)
        {
            packages[distinct] = package;
            coreIds[distinct] = core;
            ++distinct;
        }
    }
    return distinct;
}

int GetNumberOfCores()
{
    if (s_CoreCountOverride > 0)
        return s_CoreCountOverride;
    return s_NumberOfCores;
}

void OverrideNumberOfCores(int count)
{
    s_CoreCountOverride = count > 0 ? count : 0;
}

namespace
{
int s_ProcessorCountOverride = 0;
}

int GetProcessorCount()
{
    if (s_ProcessorCountOverride > 0)
        return s_ProcessorCountOverride;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

void OverrideProcessorCount(int count)
{
    s_ProcessorCountOverride = count > 0 ? count : 0;
}

int GetPhysicalMemoryMB()
{
    if (s_PhysicalMemoryOverride >= 0)
        return s_PhysicalMemoryOverride;
    FILE* file = fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return 0;
    long long kilobytes = 0;
    char line[256];
    while (fgets(line, sizeof(line), file) != nullptr)
        if (sscanf(line, "MemTotal: %lld kB", &kilobytes) == 1)
            break;
    fclose(file);
    return kilobytes > 0 ? (int)(kilobytes / 1024) : 0;
}

void OverridePhysicalMemoryMB(int megabytes)
{
    s_PhysicalMemoryOverride = megabytes >= 0 ? megabytes : -1;
}
} // namespace systeminfo
