#include "PlatformDependent/Linux/Signals/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
bool s_Blocked = false;
int s_Descriptor = -1;
pid_t s_BlockingThread = 0;
int s_TakenAside = 0; // set by the handler on the blocking thread itself, cleared by TakeQuitSignals

// A thread that waits with a mask of its own (the managed runtime's threads stopped for a
// collection wait in sigsuspend with the quit signals open, so that a stopped process can still be
// ended) can take a quit signal despite the block. The default action would end the player there
// and then; instead the signal goes on to the thread that blocked it, where it waits for the
// descriptor like any other. Taken by that thread itself, it is kept aside: sent back, it would be
// taken again at once, for as long as the signals are open there.
void ForwardQuitSignal(int signal)
{
    const int saved = errno;
    if ((pid_t)syscall(SYS_gettid) == s_BlockingThread)
        __atomic_store_n(&s_TakenAside, 1, __ATOMIC_RELAXED);
    else
        syscall(SYS_tgkill, getpid(), s_BlockingThread, signal);
    errno = saved;
}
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
    s_BlockingThread = (pid_t)syscall(SYS_gettid);
    struct sigaction forward = {};
    forward.sa_handler = ForwardQuitSignal;
    forward.sa_flags = SA_RESTART;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGTERM, &forward, nullptr);
    sigaction(SIGINT, &forward, nullptr);
    s_Descriptor = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    return s_Descriptor >= 0;
}

int QuitSignalDescriptor()
{
    return s_Descriptor;
}

bool TakeQuitSignals()
{
    bool any = __atomic_exchange_n(&s_TakenAside, 0, __ATOMIC_RELAXED) != 0;
    if (s_Descriptor < 0)
        return any;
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
