#include "PlatformDependent/Linux/Bundle/BundleIdentifier.h"

#include <unistd.h>

std::string GetMainBundleIdentifier()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    const std::string full(path, size_t(length));
    const size_t slash = full.rfind('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}
