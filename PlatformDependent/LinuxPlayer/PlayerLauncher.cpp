// The executable a player is started as: blocks SIGTERM and SIGINT and hands over to the engine's
// image beside its own file. The block is kept across the exec, so a quit signal that arrives
// while the loader maps the image's shared libraries (tens of milliseconds, far more under the
// sanitizers) waits for the player's signal descriptor instead of ending the process. Linked
// statically against the C library alone: only the kernel's exec of this small file and the C
// library's start come before the block.
#include "PlatformDependent/LinuxPlayer/PlayerLauncher.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigprocmask(SIG_BLOCK, &quit, nullptr);

    // The file itself, links resolved: a bundle's executable may be a link to the built player.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
    {
        fprintf(stderr, "Could not find the player's executable: %s\n", strerror(errno));
        return 1;
    }
    self[length] = '\0';
    const char* slash = strrchr(self, '/');
    char image[PATH_MAX];
    const int written = snprintf(image, sizeof(image), "%.*s/%s", slash != nullptr ? (int)(slash - self) : 0,
                                 self, ORVEX_PLAYER_IMAGE_NAME);
    if (written < 0 || written >= (int)sizeof(image))
    {
        fprintf(stderr, "The player's image path is too long\n");
        return 1;
    }
    setenv(kPlayerExecutableVariable, self, 1);
    // The arguments as given: argv[0] still names the bundle the player was started from.
    char* fallback[] = {self, nullptr};
    execv(image, argc > 0 ? argv : fallback);
    fprintf(stderr, "Could not start the player's image %s: %s\n", image, strerror(errno));
    return 1;
}
