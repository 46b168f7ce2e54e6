/*
 * Maps a named POSIX shared memory block and guards it with a mutex that lives inside the block
 * itself. The constructor only records what is wanted; Init opens, checks and maps, and the
 * destructor undoes whatever Init reached. Lock and Unlock must surround the Read, Write and
 * picture accesses, since another process uses the same bytes.
 */
#include "Runtime/NScreen/NScreenSharedMem.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Host and player share this ABI: the lock must fit between its offset and the picture.
static_assert(sizeof(pthread_mutex_t) <= kNScreenHeaderSize - kNScreenLock, "the lock overlaps the picture");

namespace
{
pthread_mutex_t* LockOf(UInt8* base)
{
    return reinterpret_cast<pthread_mutex_t*>(base + kNScreenLock);
}
} // namespace

// The length covers header and picture: 3686400 + 336 = 3686736 bytes for the standard picture
// size.
NScreenSharedMem::NScreenSharedMem(int pictureSize, bool owner, const std::string& name)
    : m_Descriptor(0)
    , m_Length((size_t)pictureSize + kNScreenHeaderSize)
    , m_Name(name)
    , m_Owner(owner)
    , m_Attempted(false)
    , m_Base(nullptr)
    , m_Picture(nullptr)
{
}

NScreenSharedMem::~NScreenSharedMem()
{
    // The descriptor starts as 0, which is a valid descriptor of the process. Without this test an
    // object whose Init never ran would close it.
    if (!m_Attempted)
        return;
    // The mutex lies in the mapping, so it is destroyed before the unmapping below.
    if (m_Owner && m_Base != nullptr)
        ShutdownMutex();
    if (m_Descriptor >= 0)
        close(m_Descriptor);
    if (m_Base != nullptr)
        munmap(m_Base, m_Length);
    if (m_Owner)
        shm_unlink(m_Name.c_str());
}

bool NScreenSharedMem::Init()
{
    m_Attempted = true;
    // Changes the stored name, which the destructor later unlinks, so Init may run only once per
    // object.
    m_Name = "/" + m_Name;
    // Only the owner creates; the player must never make a block another user could then own.
    m_Descriptor = shm_open(m_Name.c_str(), m_Owner ? (O_RDWR | O_CREAT) : O_RDWR, 0600);
    if (m_Descriptor < 0)
    {
        printf_console("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", m_Descriptor,
                       strerror(errno));
        return false;
    }
    if (m_Owner)
    {
        // A newly created block has length zero and must be sized before it is mapped.
        if (ftruncate(m_Descriptor, (off_t)m_Length) != 0)
        {
            printf_console("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", m_Descriptor,
                           strerror(errno));
            return false;
        }
    }
    else
    {
        // A block that is short (reads past its end would fault), foreign, or writable by others
        // is not the host's.
        struct stat info;
        if (fstat(m_Descriptor, &info) != 0 || (size_t)info.st_size < m_Length || info.st_uid != geteuid() ||
            (info.st_mode & 077) != 0)
        {
            printf_console("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", m_Descriptor,
                           "the block's size, owner or permissions are wrong");
            return false;
        }
    }
    void* base = mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Descriptor, 0);
    if (base == MAP_FAILED)
    {
        printf_console("NScreenSharedMem: Unable to map shared memory: %d, errno: %s\n", m_Descriptor,
                       strerror(errno));
        return false;
    }
    m_Base = static_cast<UInt8*>(base);
    m_Picture = m_Base + kNScreenHeaderSize;
    if (m_Owner)
        return InitializeMutex();
    return true;
}

bool NScreenSharedMem::InitializeMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Process-shared lets both processes use the mutex, and robust makes the next locker learn of
    // a holder that died instead of waiting for good.
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int result = pthread_mutex_init(LockOf(m_Base), &attributes);
    pthread_mutexattr_destroy(&attributes);
    return result == 0;
}

void NScreenSharedMem::ShutdownMutex()
{
    pthread_mutex_destroy(LockOf(m_Base));
}

bool NScreenSharedMem::Lock(int timeoutMs)
{
    if (m_Base == nullptr)
        return false;
    timespec deadline;
    // pthread_mutex_timedlock takes an absolute time on the realtime clock, not a duration.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (long)(timeoutMs % 1000) * 1000000L;
    // Nanoseconds must stay below one second. At 10.98 s with a timeout of 50 ms the sum is
    // 1030000000, which becomes 11 s and 30000000 ns.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    const int result = pthread_mutex_timedlock(LockOf(m_Base), &deadline);
    // The lock is held in this case, but it must be marked consistent before it is unlocked or
    // nobody can take it again. The block's contents may be half written by the dead holder.
    if (result == EOWNERDEAD)
        return pthread_mutex_consistent(LockOf(m_Base)) == 0;
    return result == 0;
}

void NScreenSharedMem::Unlock()
{
    pthread_mutex_unlock(LockOf(m_Base));
}

SInt32 NScreenSharedMem::Read(int offset) const
{
    SInt32 value;
    // Copied bytewise, so the offset needs no alignment. The offset is not checked, and the block
    // must be mapped.
    memcpy(&value, m_Base + offset, sizeof(value));
    return value;
}

void NScreenSharedMem::Write(int offset, SInt32 value)
{
    memcpy(m_Base + offset, &value, sizeof(value));
}
