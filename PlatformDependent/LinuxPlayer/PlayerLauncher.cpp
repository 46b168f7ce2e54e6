// The executable a player is started as: blocks SIGTERM and SIGINT and hands over to the engine's
// image beside its own file. The block is kept across the exec, so a quit signal that arrives
// while the loader maps the image's shared libraries (tens of milliseconds, far more under the
// sanitizers) waits for the player's signal descriptor instead of ending the process. Linked
// statically against the C library alone; on x86-64 the block is the file's first instructions,
// elsewhere main's, after the C library's start.
#include "PlatformDependent/LinuxPlayer/PlayerLauncher.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern "C" __attribute__((used)) const unsigned long kLauncherQuitSignals =
    (1ul << (SIGTERM - 1)) | (1ul << (SIGINT - 1));

#if defined(__x86_64__)
// The entry (the link names it): the C library's start of a static file touches enough pages to
// take milliseconds on a loaded machine, so the signals are blocked before it, with
// rt_sigprocmask(SIG_BLOCK, &kLauncherQuitSignals, nullptr, 8); then on to the C library's entry
// with the registers the kernel set (rdx: the loader's exit function, none for a static file).
asm(R"(
    .text
    .globl OrvexLauncherEntry
    .type OrvexLauncherEntry, @function
OrvexLauncherEntry:
    mov %rdx, %r12
    mov $14, %eax
    xor %edi, %edi
    lea kLauncherQuitSignals(%rip), %rsi
    xor %edx, %edx
    mov $8, %r10d
    syscall
    mov %r12, %rdx
    jmp _start
)");
#endif

int main(int argc, char** argv)
{
    // Done by the entry already on x86-64.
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
