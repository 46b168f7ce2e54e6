#pragma once

#include "PlatformDependent/Linux/SystemFolders/SystemFolders.h"
#include "Runtime/Utilities/Types.h"

#include <string>

// Stands for the system queries of the platform layer: the system version from uname, the
// processor from /proc/cpuinfo and sysfs, the machine from /etc/machine-id, the host name and
// /sys/class/dmi, the network interfaces, the preferred languages of the user defaults layer.
// Every query has a fixed fallback and none logs. The persistent-data and temporary-cache folders
// are in SystemFolders.h.
namespace systeminfo
{
// The system version as major * 100 + minor * 10 + revision (10.6.8 gives 1068).
int GetOperatingSystemNumeric();
// "Mac OS X %i.%i.%i" with major, minor and revision.
std::string GetOperatingSystem();
// "Mac OS X".
const char* GetDeviceSystemName();
// The same text as GetOperatingSystem.
std::string GetDeviceSystemVersion();
// Tests: the kernel release text ("6.1.0-18-amd64") read in place of uname's; null removes it.
void OverrideKernelRelease(const char* release);

// The processor's brand name with runs of white space collapsed to their last character;
// "Unknown" when it cannot be read.
std::string GetProcessorType();
// The same, from a cpuinfo file of the given path (its "model name" line).
std::string ReadProcessorType(const char* cpuinfoPath);
// The processor's frequency in MHz; 0 when unknown.
int GetProcessorSpeed();
// 0: not measured on this platform.
int GetUsedVirtualMemoryMB();
// (executable bytes, negative taken as 0, plus loaded library bytes) in MB of 1,048,576 bytes.
int GetExecutableSizeMB();
int ComputeExecutableSizeMB(SInt64 executableBytes, SInt64 libraryBytes);

// The language code of the user's first preferred language (42 when there is none or it is not
// known); computed once.
int GetSystemLanguage();
// The code for one language text, matched by prefix ("pt-BR" gives 28); 42 for null or no match.
int GetSystemLanguageCode(const char* language);

// A stable identifier of the machine (a hash of its machine-id, formatted like a UUID; the id
// itself never leaves the process); empty when there is none. Computed once.
std::string GetDeviceUniqueIdentifier();
// The machine's host name; computed once; empty when unknown.
std::string GetDeviceName();
// The machine's product name from the firmware tables; computed once; empty when unknown.
std::string GetDeviceModel();
// "%02x:%02x:%02x:%02x:%02x:%02x" of the first running interface that is not the loop-back one;
// empty when there is none.
std::string GetMacAddress();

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
