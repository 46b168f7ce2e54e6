/*
 * Builds per-user folder paths from environment variables read afresh on every call: two getters
 * hang a fixed subfolder under HOME through one shared helper, while the temporary path is TMPDIR
 * as it stands, with no fallback.
 */
#include "PlatformDependent/Linux/SystemFolders/SystemFolders.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdlib>

std::string PathUnderHomeFolder(const char* folder)
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return AppendPathName(home, folder);
}

namespace systeminfo
{
std::string GetPersistentDataPath()
{
    return PathUnderHomeFolder("Library/Application Support");
}

std::string GetUserCachesPath()
{
    return PathUnderHomeFolder("Library/Caches");
}

std::string GetTemporaryCachePath()
{
    const char* tmp = getenv("TMPDIR");
    return tmp != nullptr ? std::string(tmp) : std::string();
}
} // namespace systeminfo
