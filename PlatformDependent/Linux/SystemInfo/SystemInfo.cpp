/*
 * Answers queries about the host by reading procfs, sysfs, small system files and libc calls, with
 * a neutral result such as 0, an empty string or "Unknown" when a source fails. Core count, device
 * identifiers and language are read once and kept; processor count, memory and kernel version are
 * read again on each call. Overrides for counts, memory and kernel release live in plain
 * file-level variables without locking, and the getters look at them before the real source. The
 * path-taking functions hold the parsing, so they can be run on other files than the system's.
 */
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include "PlatformDependent/Linux/Executable/Executable.h"
#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/Word.h"

#include <cctype>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>
#include <cstdio>
#include <cstdlib>

namespace
{
int s_CoreCountOverride = 0;
int s_PhysicalMemoryOverride = -1; // below 0: none

// Reads one decimal number from a CPU's topology folder. True only if the whole first line is a
// number, so "12\n" passes and "12x" fails; value may have been written even when the result is
// false.
bool ReadTopologyValue(const char* cpuRoot, int cpu, const char* name, long& value)
{
    char path[512];
    const int length = snprintf(path, sizeof(path), "%s/cpu%d/topology/%s", cpuRoot, cpu, name);
    // A path that did not fit is refused, since a truncated one could name a different file.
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

// Counts the physical cores behind the CPUs this thread may run on. If the affinity call fails,
// cpuCount stays 0, CountPhysicalCores then returns 0, and the number of online logical CPUs is
// used instead, with 1 as the floor.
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
// Counts distinct (package, core) pairs, so hardware threads of one core count once: four CPUs
// with the pairs (0,0), (0,1), (0,0), (0,1) give 2. One unreadable CPU makes the whole result 0,
// which the caller takes as "unknown", rather than a count that is too low.
int CountPhysicalCores(const char* cpuRoot, const int* cpus, int cpuCount)
{
    // Bounds distinct as well, which keeps the writes to the two fixed arrays below in range.
    if (cpuCount < 0 || cpuCount > CPU_SETSIZE)
        return 0;
    // Small and fixed: no allocation, as this runs before the memory manager is up.
    long packages[CPU_SETSIZE], coreIds[CPU_SETSIZE];
    int distinct = 0;
    for (int i = 0; i < cpuCount; ++i)
    {
        long package = 0, core = 0;
        // Both ids are needed because core ids may repeat from one package to the next.
        if (!ReadTopologyValue(cpuRoot, cpus[i], "physical_package_id", package) ||
            !ReadTopologyValue(cpuRoot, cpus[i], "core_id", core))
            return 0;
        // Linear search over the pairs found so far; j ends equal to distinct only when the pair
        // is new.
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

// Zero or a negative count removes the override and brings the measured value back.
void OverrideNumberOfCores(int count)
{
    s_CoreCountOverride = count > 0 ? count : 0;
}

namespace
{
int s_ProcessorCountOverride = 0;
}

// Counts logical CPUs, not cores: with 4 cores of 2 threads each and no restriction this gives 8
// where GetNumberOfCores gives 4. The mask is that of the calling thread at the time of the call,
// so the result can differ between threads.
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
    // The file counts in units of 1024 bytes, so 16384000 becomes 16000.
    return kilobytes > 0 ? (int)(kilobytes / 1024) : 0;
}

// Unlike the two count overrides, 0 is a value to report here; only a negative number clears the
// override.
void OverridePhysicalMemoryMB(int megabytes)
{
    s_PhysicalMemoryOverride = megabytes >= 0 ? megabytes : -1;
}
} // namespace systeminfo

namespace
{
const char* s_KernelReleaseOverride = nullptr;

// At most size - 1 bytes of a file, stopped at the first line break when firstLine is set; false
// when it cannot be opened or holds nothing.
bool ReadSmallFile(const char* path, char* buffer, size_t size, bool firstLine)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return false;
    // One byte is held back for the terminator written below, so size must be at least 1.
    const size_t length = fread(buffer, 1, size - 1, file);
    fclose(file);
    buffer[length] = '\0';
    if (firstLine)
        buffer[strcspn(buffer, "\n")] = '\0';
    return buffer[0] != '\0';
}

struct SystemVersion
{
    int major, minor, revision;
};

// The 'sysv' value: one decimal digit per 4 bits while every part fits, else at least 0x1040 so
// that the parts are taken whole, as the 'sys1', 'sys2' and 'sys3' selectors give them.
SystemVersion ReadSystemVersion()
{
    std::string release;
    if (s_KernelReleaseOverride != nullptr)
        release = s_KernelReleaseOverride;
    else
    {
        struct utsname name;
        if (uname(&name) == 0)
            release = name.release;
    }
    int parts[3] = {0, 0, 0};
    // Parsing stops at the first character that does not fit, so "5.15.0-91-generic" gives 5, 15,
    // 0. Parts that are missing, or an empty release after a failed uname, stay 0.
    sscanf(release.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
    for (int& part : parts)
        part = part < 0 ? 0 : (part > 99999 ? 99999 : part);
    const bool fitsDigits = parts[0] < 100 && parts[1] < 10 && parts[2] < 10;
    // 10.3.9 packs to 0x1039, below the limit, and unpacks to the same three numbers. 5.15.0 has a
    // minor part above 9, so it becomes 0xFFFF and takes the other branch.
    const int sysv =
        fitsDigits ? ((parts[0] / 10) << 12 | (parts[0] % 10) << 8 | parts[1] << 4 | parts[2]) : 0xFFFF;
    SystemVersion version;
    if (sysv < 0x1040)
    {
        version.major = (sysv >> 12) * 10 + ((sysv >> 8) & 0xF);
        version.minor = (sysv >> 4) & 0xF;
        version.revision = sysv & 0xF;
    }
    else
    {
        version.major = parts[0];
        version.minor = parts[1];
        version.revision = parts[2];
    }
    return version;
}

// Tried in this order; the first prefix that begins the language wins ("hr" right after "zh").
struct LanguagePrefix
{
    const char* prefix;
    int code;
};
const LanguagePrefix kLanguagePrefixes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31},
    {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
    {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
    {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28},
    {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
    {"tr", 37}, {"uk", 38}, {"vi", 39},
};
const int kUnknownLanguage = 42;

std::string ReadDeviceUniqueIdentifier()
{
    char id[128];
    // The second path is tried when the first is missing, unreadable or has an empty first line.
    if (!ReadSmallFile("/etc/machine-id", id, sizeof(id), true) &&
        !ReadSmallFile("/var/lib/dbus/machine-id", id, sizeof(id), true))
        return std::string();
    // Hash128 takes the seeds in these variables and leaves the result in them. Changing a seed,
    // or the bytes hashed, changes the identifier of every machine.
    UInt64 hash1 = 0x4f7276657844ull, hash2 = 0x6576696365ull; // seeds: this use only
    SpookyHash::Hash128(id, strlen(id), &hash1, &hash2);
    // Spreads all 128 bits over groups of 8, 4, 4, 4 and 12 hex digits: hash1 fills the first
    // three, the top 16 bits of hash2 the fourth and its low 48 bits the last.
    return Format("%08X-%04X-%04X-%04X-%012llX", (unsigned)(hash1 >> 32), (unsigned)(hash1 >> 16) & 0xFFFF,
                  (unsigned)hash1 & 0xFFFF, (unsigned)(hash2 >> 48),
                  (unsigned long long)(hash2 & 0xFFFFFFFFFFFFull));
}

std::string ReadDeviceName()
{
    char name[256];
    if (gethostname(name, sizeof(name)) != 0)
        return std::string();
    // gethostname need not terminate a name that it had to cut short.
    name[sizeof(name) - 1] = '\0';
    return name;
}

std::string ReadDeviceModel()
{
    char model[256];
    return ReadSmallFile("/sys/class/dmi/id/product_name", model, sizeof(model), true) ? std::string(model)
                                                                                       : std::string();
}

// The three identifiers, each computed on first use and kept for the run.
struct DeviceSettings
{
    std::string uniqueIdentifier = ReadDeviceUniqueIdentifier();
    std::string name = ReadDeviceName();
    std::string model = ReadDeviceModel();
};

DeviceSettings& GetDeviceSettings()
{
    // The first call from any of the three getters reads all three values, so a host name changed
    // later is not seen. The object is never deleted, which keeps it usable while other statics
    // are being destroyed at exit.
    static DeviceSettings* gDeviceSettings = new DeviceSettings();
    return *gDeviceSettings;
}
} // namespace

namespace systeminfo
{
// Keeps the pointer, not a copy: the string must stay alive until another call replaces it. Null
// returns to the release given by uname.
void OverrideKernelRelease(const char* release)
{
    s_KernelReleaseOverride = release;
}

int GetOperatingSystemNumeric()
{
    const SystemVersion version = ReadSystemVersion();
    // Parts above 9 carry into the next place: 5.4.2 gives 542, and 5.15.0 gives 500 + 150 + 0 =
    // 650.
    return version.major * 100 + version.minor * 10 + version.revision;
}

std::string GetOperatingSystem()
{
    const SystemVersion version = ReadSystemVersion();
    return Format("Mac OS X %i.%i.%i", version.major, version.minor, version.revision);
}

const char* GetDeviceSystemName()
{
    return "Mac OS X";
}

std::string GetDeviceSystemVersion()
{
    return GetOperatingSystem();
}

// Takes the first "model name" entry that has a non-empty value, and squeezes its runs of white
// space.
std::string ReadProcessorType(const char* cpuinfoPath)
{
    FILE* file = fopen(cpuinfoPath, "r");
    if (file == nullptr)
        return "Unknown";
    char brand[999]; // the brand buffer of the original query
    bool found = false;
    char line[1024];
    while (!found && fgets(line, sizeof(line), file) != nullptr)
    {
        if (strncmp(line, "model name", 10) != 0)
            continue;
        const char* colon = strchr(line, ':');
        if (colon == nullptr)
            continue;
        const char* value = colon + 1;
        while (*value == ' ' || *value == '\t')
            ++value;
        snprintf(brand, sizeof(brand), "%s", value);
        brand[strcspn(brand, "\n")] = '\0';
        found = brand[0] != '\0';
    }
    fclose(file);
    if (!found)
        return "Unknown";
    // A blank followed by another blank is dropped: a run keeps its last blank.
    std::string collapsed;
    // Reading i + 1 stays inside the string, as it is at worst the terminator, which is not a
    // space. "A   B" comes out as "A B". The casts are needed because isspace is undefined for
    // negative char values.
    for (size_t i = 0; brand[i] != '\0'; ++i)
        if (!(isspace((unsigned char)brand[i]) && isspace((unsigned char)brand[i + 1])))
            collapsed += brand[i];
    return collapsed;
}

std::string GetProcessorType()
{
    return ReadProcessorType("/proc/cpuinfo");
}

// In MHz: the maximum frequency of cpu0 when cpufreq offers it (3600000 kHz gives 3600), else the
// first "cpu MHz" entry, which is a current reading and may vary between calls.
int GetProcessorSpeed()
{
    char text[64];
    if (ReadSmallFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", text, sizeof(text), true))
    {
        const long long kilohertz = atoll(text);
        if (kilohertz > 0)
            return (int)(kilohertz * 1000 / 1000000);
    }
    FILE* file = fopen("/proc/cpuinfo", "r");
    if (file == nullptr)
        return 0;
    double megahertz = 0.0;
    char line[1024];
    while (fgets(line, sizeof(line), file) != nullptr)
        if (sscanf(line, "cpu MHz : %lf", &megahertz) == 1)
            break;
    fclose(file);
    // The upper bound keeps the conversion to int in range; a NaN fails both comparisons and gives
    // 0.
    return megahertz > 0.0 && megahertz < 1e6 ? (int)megahertz : 0;
}

int GetUsedVirtualMemoryMB()
{
    return 0;
}

int ComputeExecutableSizeMB(SInt64 executableBytes, SInt64 libraryBytes)
{
    // A negative size counts as 0 instead of reducing the other. The sum is taken before dividing,
    // so two parts of 700000 bytes give 1 and not 0.
    const SInt64 total = (executableBytes > 0 ? executableBytes : 0) + (libraryBytes > 0 ? libraryBytes : 0);
    return (int)(total / 1048576);
}

int GetExecutableSizeMB()
{
    return ComputeExecutableSizeMB(GetApplicationExecutableFileSize(), GetLoadedDylibFileSize());
}

// Matches prefixes, case-sensitively, so a region suffix is ignored: "en-US" gives 10. Null or no
// match gives 42.
int GetSystemLanguageCode(const char* language)
{
    if (language == nullptr)
        return kUnknownLanguage;
    for (const LanguagePrefix& entry : kLanguagePrefixes)
        if (strncmp(language, entry.prefix, strlen(entry.prefix)) == 0)
            return entry.code;
    return kUnknownLanguage;
}

int GetSystemLanguage()
{
    // Worked out on the first call and then fixed for the run; only the first preferred language
    // counts.
    static const int s_SystemLanguage = []
    {
        const std::vector<std::string> languages = CopyGlobalPreferredLanguages();
        return languages.empty() ? kUnknownLanguage : GetSystemLanguageCode(languages[0].c_str());
    }();
    return s_SystemLanguage;
}

std::string GetDeviceUniqueIdentifier()
{
    return GetDeviceSettings().uniqueIdentifier;
}

std::string GetDeviceName()
{
    return GetDeviceSettings().name;
}

std::string GetDeviceModel()
{
    return GetDeviceSettings().model;
}

// Formats the hardware address of the first running, non-loopback interface in the order
// getifaddrs lists them; empty when none qualifies.
std::string GetMacAddress()
{
    struct ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return std::string();
    std::string result;
    for (struct ifaddrs* i = interfaces; i != nullptr && result.empty(); i = i->ifa_next)
    {
        // ifa_addr can be null, so that test must come before the family is read. Only AF_PACKET
        // entries may be viewed as sockaddr_ll below.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK) ||
            !(i->ifa_flags & IFF_RUNNING))
            continue;
        const struct sockaddr_ll* link = (const struct sockaddr_ll*)i->ifa_addr;
        // The format below reads exactly six bytes, so other address lengths are passed over.
        if (link->sll_halen != 6)
            continue;
        const unsigned char* a = link->sll_addr;
        result = Format("%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    }
    // Frees the whole list from its head, which is why the loop walks with a separate pointer.
    freeifaddrs(interfaces);
    return result;
}
} // namespace systeminfo
