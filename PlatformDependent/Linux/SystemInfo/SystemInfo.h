#pragma once

// Stands for the system queries of the platform layer, here from sysfs and the scheduler.
namespace systeminfo
{
// The number of physical processor cores ("hw.physicalcpu"): the distinct (package, core) pairs
// in /sys/devices/system/cpu among the processors the process may run on; the online processor
// count when the topology cannot be read; 1 when that fails too. Read once, at first call.
int GetNumberOfCores();

// Tests: a count > 0 replaces the answer of GetNumberOfCores; 0 removes the override.
void OverrideNumberOfCores(int count);

// The logical processors the process may run on ("hw.logicalcpu"); at least 1.
int GetProcessorCount();

// Tests: a count > 0 replaces the answer of GetProcessorCount; 0 removes the override.
void OverrideProcessorCount(int count);

// The physical memory in megabytes (the total of /proc/meminfo's "MemTotal"); 0 when unknown.
int GetPhysicalMemoryMB();

// Tests: a value of 0 or more replaces the answer of GetPhysicalMemoryMB; below 0 removes it.
void OverridePhysicalMemoryMB(int megabytes);

// The counting behind GetNumberOfCores: cpus lists processor numbers; cpuRoot is the folder that
// holds "cpu<N>/topology/physical_package_id" and "core_id". 0 when a file is missing or bad.
int CountPhysicalCores(const char* cpuRoot, const int* cpus, int cpuCount);
} // namespace systeminfo
