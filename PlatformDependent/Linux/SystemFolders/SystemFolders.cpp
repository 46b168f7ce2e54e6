#include "PlatformDependent/Linux/SystemFolders/SystemFolders.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdlib>

namespace
{
std::string UnderHome(const char* folder)
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return AppendPathName(home, folder);
}
} // namespace

namespace systeminfo
{
std::string GetPersistentDataPath()
{
    return UnderHome("Library/Application Support");
}

std::string GetUserCachesPath()
{
    return UnderHome("Library/Caches");
}

std::string GetTemporaryCachePath()
{
    const char* tmp = getenv("TMPDIR");
    return tmp != nullptr ? std::string(tmp) : std::string();
}
} // namespace systeminfo
