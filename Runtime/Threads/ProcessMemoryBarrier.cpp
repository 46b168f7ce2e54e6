#include "Runtime/Threads/ProcessMemoryBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
long Membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

bool Register()
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer models fences on each thread, not one thread's barrier on another's
    // behalf: keep the plain full barriers where it watches.
    return false;
#else
    const long supported = Membarrier(MEMBARRIER_CMD_QUERY);
    if (supported < 0 || (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return false;
    return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
#endif
}
} // namespace

bool EnableProcessMemoryBarrier()
{
    static const bool s_Enabled = Register();
    return s_Enabled;
}

void ProcessMemoryBarrier()
{
    // Registered, the call cannot fail. The kernel puts a full barrier around it on the calling
    // thread as well.
    Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}
