/*
 * Serves a file as fixed-size blocks from two buffers filled by asynchronous reads. LockCacheBlock
 * has RequestBlock find or choose a buffer, starts the following block in the other one if that is
 * free, and then waits only for its own. Each buffer is paired with the command of the same index,
 * whose status tells whether a read is still under way. DirectRead goes around the buffers with a
 * command of its own.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

FileCacherRead::FileCacherRead(const std::string& path, size_t cacheSize, size_t)
    : m_CacheSize(cacheSize)
    , m_FileSize(0)
    , m_Path(PathToAbsolutePath(path))
{
    // A length of zero or below becomes size 0; BlockLength then answers 0 for every block and
    // each lock comes back empty.
    const int length = ::GetFileLength(m_Path);
    m_FileSize = length > 0 ? (size_t)length : 0;
    for (int i = 0; i < kCacheCount; ++i)
    {
        AllocateBlock(i);
        m_Commands[i].semaphore.Create();
    }
    m_DirectCommand.semaphore.Create();
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < kCacheCount; ++i)
    {
        // A read under way may still write into the buffer, so it has to end before the buffer and
        // the semaphore are released.
        AsyncReadWaitDone(&m_Commands[i]);
        DeallocateBlock(i);
        m_Commands[i].semaphore.Destroy();
    }
    m_DirectCommand.semaphore.Destroy();
    AsyncReadForceCloseFile(m_Path);
}

void FileCacherRead::AllocateBlock(int cacheBlock)
{
    m_Blocks[cacheBlock].data = (UInt8*)ORVEX_MALLOC_ALIGNED(kMemFile, m_CacheSize, 16);
    m_Blocks[cacheBlock].block = (size_t)-1;
    m_Blocks[cacheBlock].locked = false;
}

void FileCacherRead::DeallocateBlock(int cacheBlock)
{
    ORVEX_FREE(kMemFile, m_Blocks[cacheBlock].data);
    m_Blocks[cacheBlock].data = nullptr;
}

size_t FileCacherRead::BlockLength(size_t block) const
{
    // A file of 100 bytes in blocks of 40 gives lengths 40, 40, 20 and then 0.
    const size_t offset = block * m_CacheSize;
    if (m_CacheSize == 0 || offset >= m_FileSize)
        return 0;
    return m_FileSize - offset < m_CacheSize ? m_FileSize - offset : m_CacheSize;
}

bool FileCacherRead::Request(size_t block, AsyncReadCommand& command, int cacheBlock)
{
    const size_t length = BlockLength(block);
    // The command takes a signed 32-bit offset, so a block starting beyond 0x7FFFFFFF is refused.
    // The callers have set the buffer's block to -1 by then, and it stays so.
    if (length == 0 || m_Blocks[cacheBlock].data == nullptr || block * m_CacheSize > 0x7FFFFFFF)
        return false;
    command.path = m_Path;
    command.buffer = m_Blocks[cacheBlock].data;
    command.size = (SInt32)length;
    command.offset = (SInt32)(block * m_CacheSize);
    command.request = AsyncReadCommand::kReadFile;
    m_Blocks[cacheBlock].block = block;
    AsyncReadRequest(&command);
    return true;
}

int FileCacherRead::RequestBlock(size_t block)
{
    for (int i = 0; i < kCacheCount; ++i)
    {
        if (m_Blocks[i].block == block)
            return i;
    }
    int chosen;
    if (m_Commands[1].GetStatus() != AsyncReadCommand::kStarted && !m_Blocks[1].locked)
        chosen = 1;
    else if (m_Commands[0].GetStatus() != AsyncReadCommand::kStarted && !m_Blocks[0].locked)
        chosen = 0;
    else
    {
        AsyncReadWaitDone(&m_Commands[0]);
        chosen = 0;
    }
    // A buffer that was refilled no longer holds its old block.
    m_Blocks[chosen].block = (size_t)-1;
    Request(block, m_Commands[chosen], chosen);
    return chosen;
}

void FileCacherRead::LockCacheBlock(size_t block, UInt8** start, UInt8** end)
{
    const int current = RequestBlock(block);
    const int other = 1 - current;
    // The read-ahead is issued before the wait below, so both reads are queued together. With both
    // buffers idle, block 0 goes into buffer 1 and block 1 into buffer 0; locking block 1 after
    // block 0 is unlocked finds it there and sends block 2 to buffer 1.
    if (m_Commands[other].GetStatus() != AsyncReadCommand::kStarted && !m_Blocks[other].locked &&
        m_Blocks[other].block != block + 1 && BlockLength(block + 1) > 0)
    {
        m_Blocks[other].block = (size_t)-1;
        Request(block + 1, m_Commands[other], other);
    }

    AsyncReadWaitDone(&m_Commands[current]);
    m_Blocks[current].locked = true;
    UInt8* data = m_Blocks[current].data;
    // A failed read, or a block past the end, is not data.
    if (m_Blocks[current].block != block || m_Commands[current].GetStatus() != AsyncReadCommand::kCompleted ||
        data == nullptr)
    {
        *start = *end = data;
        return;
    }
    *start = data;
    *end = data + m_Commands[current].size;
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    for (int i = 0; i < kCacheCount; ++i)
    {
        if (m_Blocks[i].block == block && m_Blocks[i].locked)
        {
            m_Blocks[i].locked = false;
            return;
        }
    }
    // A block that came back empty was not recorded; free whichever buffer is locked.
    for (int i = 0; i < kCacheCount; ++i)
        m_Blocks[i].locked = false;
}

void FileCacherRead::DirectRead(void* data, size_t position, size_t size)
{
    // Testing position first keeps the unsigned subtraction from wrapping: in a file of 100 bytes,
    // position 120 would otherwise leave a huge remainder.
    if (position > m_FileSize || m_FileSize - position < size)
        ErrorString("m_FileSize - position < size");
    if (size == 0)
        return;
    if (position > 0x7FFFFFFF || size > 0x7FFFFFFF)
    {
        memset(data, 0, size);
        return;
    }
    // One command serves all direct reads, so two calls must not overlap.
    m_DirectCommand.path = m_Path;
    m_DirectCommand.buffer = data;
    m_DirectCommand.size = (SInt32)size;
    m_DirectCommand.offset = (SInt32)position;
    m_DirectCommand.request = AsyncReadCommand::kReadFile;
    AsyncReadRequest(&m_DirectCommand);
    AsyncReadWaitDone(&m_DirectCommand);
    // A failed read is not data.
    if (m_DirectCommand.GetStatus() != AsyncReadCommand::kCompleted)
        memset(data, 0, size);
}
