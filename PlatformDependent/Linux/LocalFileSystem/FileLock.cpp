#include "PlatformDependent/Linux/LocalFileSystem/FileLock.h"

#include <sys/file.h>

bool TryLockFileDescriptor(int fd, int mode)
{
    const int operation = (mode & LOCK_SH) ? LOCK_SH : LOCK_EX;
    return flock(fd, operation | LOCK_NB) == 0;
}

void UnlockFileDescriptor(int fd)
{
    flock(fd, LOCK_UN | LOCK_NB);
}
