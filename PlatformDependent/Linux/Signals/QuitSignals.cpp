#include "PlatformDependent/Linux/Signals/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace
{
bool s_Blocked = false;
int s_Descriptor = -1;
} // namespace

bool BlockQuitSignals()
{
    if (s_Blocked)
        return s_Descriptor >= 0;
    s_Blocked = true;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    s_Descriptor = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    return s_Descriptor >= 0;
}

int QuitSignalDescriptor()
{
    return s_Descriptor;
}

bool TakeQuitSignals()
{
    if (s_Descriptor < 0)
        return false;
    bool any = false;
    signalfd_siginfo info;
    for (;;)
    {
        const ssize_t got = read(s_Descriptor, &info, sizeof(info));
        if (got == (ssize_t)sizeof(info))
            any = true;
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return any;
}
