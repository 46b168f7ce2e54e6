#pragma once

// Stands for the C library's whole-file advisory locks (flock). They conflict between open file
// descriptions, also within one process, which is what a lock test on a fresh descriptor needs.

// mode is a FileLockMode (shared 1 or exclusive 2); the call never blocks. True when locked.
bool TryLockFileDescriptor(int fd, int mode);
void UnlockFileDescriptor(int fd);
