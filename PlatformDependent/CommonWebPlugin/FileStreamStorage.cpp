/*
 * Hands out storage by size and takes it back: requests below 2 MiB go to kMemFile, larger ones
 * are served from a short list of idle mappings or, failing that, freshly mapped. A released
 * mapping returns to that list, which one mutex guards and which is held to 16 entries and 64 MiB
 * in total. Allocation, freeing and the release callback each choose their path from the size
 * alone, so storage has to come back with the size it was asked for.
 */
#include "PlatformDependent/CommonWebPlugin/FileStreamStorage.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <sys/mman.h>
#include <unistd.h>

namespace
{
const size_t kHugePageSize = 2u << 20;
const size_t kMaxIdleBytes = 64u << 20;
const int kMaxIdleMappings = 16;

struct IdleMapping
{
    UInt8* data;
    size_t length;
};

Mutex s_IdleLock; // guards the idle mappings
IdleMapping s_Idle[kMaxIdleMappings];
int s_IdleCount = 0;
size_t s_IdleBytes = 0;

RegisterRuntimeInitializeAndCleanup s_FileStreamStorageCallbacks(nullptr, CleanupFileStreamStorage, 0);

size_t MappedLength(UInt64 size)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages: with 4096-byte pages, 2097153 becomes 2101248. Release rounds the
    // same way, so the idle list holds the true mapped length.
    return ((size_t)size + page - 1) & ~(page - 1);
}

// The smallest idle mapping that holds length bytes, cut down to length; null when none does.
UInt8* TakeIdle(size_t length)
{
    AutoLock lock(s_IdleLock);
    int best = -1;
    for (int i = 0; i < s_IdleCount; ++i)
        if (s_Idle[i].length >= length && (best < 0 || s_Idle[i].length < s_Idle[best].length))
            best = i;
    if (best < 0)
        return nullptr;
    const IdleMapping mapping = s_Idle[best];
    // The last entry fills the gap, so the order that ReleaseMapping takes for age is only
    // approximate after a take.
    s_Idle[best] = s_Idle[--s_IdleCount];
    s_IdleBytes -= mapping.length;
    if (mapping.length > length)
        munmap(mapping.data + length, mapping.length - length);
    // The bytes are not cleared: a reused mapping can still hold an earlier file's data.
    return mapping.data;
}

UInt8* MapAligned(size_t length)
{
    // The extra 2 MiB guarantee a 2 MiB boundary with length bytes after it wherever the kernel
    // places the block; the surplus on either side is unmapped again.
    const size_t span = length + kHugePageSize;
    void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const uintptr_t begin = (uintptr_t)mapping;
    const uintptr_t aligned = (begin + kHugePageSize - 1) & ~(uintptr_t)(kHugePageSize - 1);
    if (aligned > begin)
        munmap(mapping, aligned - begin);
    if (begin + span > aligned + length)
        munmap((void*)(aligned + length), begin + span - (aligned + length));
#ifdef MADV_HUGEPAGE
    madvise((void*)aligned, length, MADV_HUGEPAGE); // only advice: without it the pages are small
#endif
    return (UInt8*)aligned;
}

// Keeps the mapping idle, dropping the oldest ones beyond the limits, or unmaps it.
void ReleaseMapping(void* data, UInt64 size)
{
    const size_t length = MappedLength(size);
    if (length > kMaxIdleBytes)
    {
        munmap(data, length);
        return;
    }
#ifdef MADV_FREE
    madvise(data, length, MADV_FREE); // the kernel may take the pages back while they are idle
#endif
    AutoLock lock(s_IdleLock);
    // Room is made before the entry goes in; as length is at most 64 MiB here, the loop ends with
    // an empty list at the latest.
    while (s_IdleCount > 0 && (s_IdleCount == kMaxIdleMappings || s_IdleBytes + length > kMaxIdleBytes))
    {
        munmap(s_Idle[0].data, s_Idle[0].length);
        s_IdleBytes -= s_Idle[0].length;
        for (int i = 1; i < s_IdleCount; ++i)
            s_Idle[i - 1] = s_Idle[i];
        --s_IdleCount;
    }
    s_Idle[s_IdleCount++] = IdleMapping{(UInt8*)data, length};
    s_IdleBytes += length;
}
} // namespace

UInt8* AllocateFileStreamStorage(size_t size)
{
    if (size < kHugePageSize)
        return (UInt8*)ORVEX_MALLOC_NULL(kMemFile, size);
    const size_t length = MappedLength(size);
    UInt8* data = TakeIdle(length);
    return data != nullptr ? data : MapAligned(length);
}

void FreeFileStreamStorage(UInt8* data, size_t size)
{
    if (data == nullptr)
        return;
    if (size < kHugePageSize)
        ORVEX_FREE(kMemFile, data);
    else
        ReleaseMapping(data, size);
}

MemoryFileDataRelease GetFileStreamStorageRelease(size_t size)
{
    return size < kHugePageSize ? nullptr : ReleaseMapping;
}

void CleanupFileStreamStorage()
{
    AutoLock lock(s_IdleLock);
    for (int i = 0; i < s_IdleCount; ++i)
        munmap(s_Idle[i].data, s_Idle[i].length);
    s_IdleCount = 0;
    s_IdleBytes = 0;
}

size_t GetIdleFileStreamStorageBytes()
{
    AutoLock lock(s_IdleLock);
    return s_IdleBytes;
}
