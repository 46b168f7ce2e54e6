#include "PlatformDependent/Linux/OpenWith/OpenWith.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

bool OpenWithPreferredApplication(const std::string& path)
{
    if (path.empty())
        return false;
    // "--" is not understood by every opener; a path that begins with "-" is made explicit instead.
    const std::string argument = path[0] == '-' ? "./" + path : path;
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // The opener hands the file on and exits at once; reap it so no zombie stays behind.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}
