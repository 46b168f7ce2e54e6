/*
 * Takes and drops whole-file flock locks without waiting; a refused lock and a failed call both
 * answer false.
 */
#include "PlatformDependent/Linux/LocalFileSystem/FileLock.h"

#include <sys/file.h>

bool TryLockFileDescriptor(int fd, int mode)
{
    int operation;
    // Exclusive is tested first, so it wins when both bits are set.
    if (mode & LOCK_EX)
        operation = LOCK_EX;
    else if (mode & LOCK_SH)
        operation = LOCK_SH;
    else
        return false; // no lock kind asked for
    return flock(fd, operation | LOCK_NB) == 0;
}

void UnlockFileDescriptor(int fd)
{
    flock(fd, LOCK_UN | LOCK_NB);
}
