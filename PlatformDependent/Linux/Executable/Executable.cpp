/*
 * Finds the program's own path and the shared libraries loaded with it, and measures their files.
 * A path set by the player's entry takes precedence over the kernel's link, and the library list
 * uses the same path to leave the program itself out.
 */
#include "PlatformDependent/Linux/Executable/Executable.h"

#include <climits>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Called by dl_iterate_phdr for each loaded object; returning 0 continues the walk. Only absolute
// names are kept, which drops the main program's usual empty name and the kernel's vdso, which has
// no file.
int CollectImage(struct dl_phdr_info* info, size_t, void* data)
{
    if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    return 0;
}

// Written once by the player's entry before any other thread exists; read-only afterwards.
std::string& NamedExecutablePath()
{
    // Never deleted, so the path stays usable while other statics are being destroyed at exit.
    static std::string* s_Path = new std::string();
    return *s_Path;
}
} // namespace

void SetApplicationExecutablePath(const std::string& path)
{
    NamedExecutablePath() = path;
}

std::string GetApplicationExecutablePath()
{
    if (!NamedExecutablePath().empty())
        return NamedExecutablePath();
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return length > 0 ? std::string(buffer, (size_t)length) : std::string();
}

SInt64 GetApplicationExecutableFileSize()
{
    return GetFileSize(GetApplicationExecutablePath());
}

SInt64 GetFileSize(const std::string& path)
{
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0)
        return -1;
    return (SInt64)status.st_size;
}

std::vector<std::string> GetLoadedDylibs()
{
    std::vector<std::string> images;
    dl_iterate_phdr(CollectImage, &images);
    const std::string executable = GetApplicationExecutablePath();
    std::vector<std::string> result;
    result.reserve(images.size());
    // The comparison is textual: another spelling of the executable's path would not match.
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i] != executable)
            result.push_back(images[i]);
    return result;
}

SInt64 GetLoadedDylibFileSize()
{
    const std::vector<std::string> images = GetLoadedDylibs();
    SInt64 total = 0;
    for (size_t i = 0; i < images.size(); ++i)
    {
        const SInt64 size = GetFileSize(images[i]);
        // A file that cannot be read gives -1 and is left out rather than lowering the total.
        if (size > 0)
            total += size;
    }
    return total;
}
