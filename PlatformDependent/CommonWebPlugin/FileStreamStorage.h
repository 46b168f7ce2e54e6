#pragma once

// Storage of the in-memory output files of file streams. A file of 2 MiB or more gets a mapping on
// a 2 MiB boundary with huge pages asked for, because faulting fresh storage in 4 KiB pages costs
// more than decoding the bytes that fill it; when its file goes, the mapping is kept idle (the
// kernel may reclaim its pages) for the next stream's files, as the LZMA dictionary is. Smaller
// files take their storage from the memory manager (kMemFile).

#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

#include <cstddef>

// Null when the storage cannot be had.
UInt8* AllocateFileStreamStorage(size_t size);
// For storage that was never handed to a memory file.
void FreeFileStreamStorage(UInt8* data, size_t size);
// What the memory file that takes the storage over gives it back with; null means kMemFile.
MemoryFileDataRelease GetFileStreamStorageRelease(size_t size);
// Unmaps the idle mappings; registered for runtime clean-up.
void CleanupFileStreamStorage();
// Tests: the idle mappings kept.
size_t GetIdleFileStreamStorageBytes();
