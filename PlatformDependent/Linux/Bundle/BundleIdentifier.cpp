/*
 * Names the application after its executable: a path /opt/game/Player gives Player, and one
 * without a slash is returned whole.
 */
#include "PlatformDependent/Linux/Bundle/BundleIdentifier.h"

#include "PlatformDependent/Linux/Executable/Executable.h"

std::string GetMainBundleIdentifier()
{
    const std::string path = GetApplicationExecutablePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
