#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

#include <cstring>

namespace
{
// size clamped to what is left after position; 0 at or beyond the end.
UInt64 ClampToEnd(UInt64 position, UInt64 size, UInt64 end)
{
    if (position >= end)
        return 0;
    return size < end - position ? size : end - position;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* data, UInt64 size, bool owned,
                                                     MemoryFileDataRelease release)
    : MemoryFileData(label)
    , m_Data(label)
    , m_HandedOver(nullptr)
    , m_HandedOverSize(0)
    , m_Release(release)
{
    if (data != nullptr && owned)
    {
        m_HandedOver = data;
        m_HandedOverSize = size;
    }
    if (data != nullptr && size != 0)
    {
        UInt8* bytes = static_cast<UInt8*>(data);
        m_Data.assign_external(bytes, bytes + size);
    }
    else
    {
        // Ownership of an empty block was handed over all the same.
        ReleaseHandedOver();
        if (data == nullptr && size != 0)
            m_Data.reserve(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    m_Data.clear_dealloc();
    ReleaseHandedOver();
}

void SingleBlockMemoryFileData::ReleaseHandedOver()
{
    if (m_HandedOver == nullptr)
        return;
    if (m_Release != nullptr)
        m_Release(m_HandedOver, m_HandedOverSize);
    else
        ORVEX_FREE(kMemFile, m_HandedOver);
    m_HandedOver = nullptr;
}

bool SingleBlockMemoryFileData::ReplaceStorage(size_t capacity)
{
    dynamic_array<UInt8> storage(m_Data.get_memory_label());
    if (!storage.reserve(capacity))
        return false;
    storage.resize_uninitialized(m_Data.size());
    if (!m_Data.empty())
        memcpy(storage.data(), m_Data.data(), m_Data.size());
    m_Data.swap(storage);
    storage.clear_dealloc();
    ReleaseHandedOver();
    return true;
}

bool SingleBlockMemoryFileData::Lock(void** data)
{
    m_Mutex.Lock();
    *data = m_Data.empty() ? nullptr : m_Data.data();
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

UInt64 SingleBlockMemoryFileData::Read(UInt64 position, UInt64 size, void* destination)
{
    AutoLock lock(m_Mutex);
    UInt64 count = ClampToEnd(position, size, m_Data.size());
    if (count != 0)
        memcpy(destination, m_Data.data() + position, count);
    return count;
}

UInt64 SingleBlockMemoryFileData::Write(UInt64 position, UInt64 size, const void* source)
{
    AutoLock lock(m_Mutex);
    UInt64 count = size;
    UInt64 end;
    if (!m_Data.owns_data())
    {
        count = ClampToEnd(position, size, m_Data.capacity());
        if (count == 0)
            return 0;
        end = position + count;
    }
    else
    {
        if (__builtin_add_overflow(position, size, &end))
            return 0;
        if (end > m_Data.capacity())
        {
            size_t doubled = m_Data.capacity() * 2;
            if (!ReplaceStorage(end > doubled ? end : doubled))
                return 0;
        }
    }
    UInt64 oldSize = m_Data.size();
    if (end > oldSize)
    {
        m_Data.resize_uninitialized(end);
        // A write that starts past the end leaves a gap; it reads as zeros.
        if (position > oldSize)
            memset(m_Data.data() + oldSize, 0, position - oldSize);
    }
    if (count != 0)
        memcpy(m_Data.data() + position, source, count);
    return count;
}

bool SingleBlockMemoryFileData::SetLength(UInt64 length)
{
    AutoLock lock(m_Mutex);
    UInt64 oldSize = m_Data.size();
    if (length > m_Data.capacity() && !ReplaceStorage(length))
        return false;
    m_Data.resize_uninitialized(length);
    if (length > oldSize)
        memset(m_Data.data() + oldSize, 0, length - oldSize);
    return true;
}

UInt64 SingleBlockMemoryFileData::Size()
{
    AutoLock lock(m_Mutex);
    return m_Data.size();
}

// ---------------------------------------------------------------------------------------------
// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, UInt32 blockSize)
    : MemoryFileData(label)
    , m_BlockLabel(label)
    , m_BlockSize(blockSize != 0 ? blockSize : (UInt32)kDefaultBlockSize)
    , m_Blocks(label)
    , m_Size(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    AdjustBlocksCount(0);
    m_Blocks.clear_dealloc();
}

bool MultiBlocksMemoryFileData::AdjustBlocksCount(size_t count)
{
    size_t oldCount = m_Blocks.size();
    for (size_t i = count; i < oldCount; ++i)
    {
        if (m_Blocks[i] != nullptr)
            ORVEX_FREE(m_BlockLabel, m_Blocks[i]);
    }
    if (count <= oldCount)
    {
        m_Blocks.resize_uninitialized(count);
        return true;
    }
    if (count > m_Blocks.capacity())
    {
        size_t doubled = m_Blocks.capacity() * 2;
        if (!m_Blocks.reserve(count > doubled ? count : doubled))
            return false;
    }
    m_Blocks.resize_uninitialized(count);
    for (size_t i = oldCount; i < count; ++i)
        m_Blocks[i] = nullptr;
    return true;
}

UInt64 MultiBlocksMemoryFileData::Read(UInt64 position, UInt64 size, void* destination)
{
    AutoLock lock(m_Mutex);
    UInt64 count = ClampToEnd(position, size, m_Size);
    UInt8* out = static_cast<UInt8*>(destination);
    UInt64 done = 0;
    while (done < count)
    {
        UInt64 at = position + done;
        size_t block = (size_t)(at / m_BlockSize);
        UInt32 offset = (UInt32)(at % m_BlockSize);
        UInt64 chunk = m_BlockSize - offset;
        if (chunk > count - done)
            chunk = count - done;
        if (m_Blocks[block] != nullptr)
            memcpy(out + done, m_Blocks[block] + offset, chunk);
        else
            memset(out + done, 0, chunk);
        done += chunk;
    }
    return count;
}

UInt64 MultiBlocksMemoryFileData::Write(UInt64 position, UInt64 size, const void* source)
{
    AutoLock lock(m_Mutex);
    UInt64 end;
    if (__builtin_add_overflow(position, size, &end))
        return 0;
    UInt64 neededBlocks = end / m_BlockSize + 1;
    if (neededBlocks > (UInt64)SIZE_MAX / sizeof(UInt8*))
        return 0;
    if (m_Blocks.size() < neededBlocks && !AdjustBlocksCount((size_t)neededBlocks))
        return 0;

    const UInt8* in = static_cast<const UInt8*>(source);
    UInt64 done = 0;
    while (done < size)
    {
        UInt64 at = position + done;
        size_t block = (size_t)(at / m_BlockSize);
        UInt32 offset = (UInt32)(at % m_BlockSize);
        UInt64 chunk = m_BlockSize - offset;
        if (chunk > size - done)
            chunk = size - done;
        if (m_Blocks[block] == nullptr)
        {
            UInt8* memory = static_cast<UInt8*>(ORVEX_MALLOC_NULL(m_BlockLabel, m_BlockSize));
            if (memory == nullptr)
                break;
            // Bytes of a new block that this write does not cover must read as zeros.
            memset(memory, 0, m_BlockSize);
            m_Blocks[block] = memory;
        }
        memcpy(m_Blocks[block] + offset, in + done, chunk);
        done += chunk;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

bool MultiBlocksMemoryFileData::SetLength(UInt64 length)
{
    AutoLock lock(m_Mutex);
    UInt64 keep = length / m_BlockSize + (length % m_BlockSize != 0 ? 1 : 0);
    if (keep > (UInt64)SIZE_MAX / sizeof(UInt8*) || !AdjustBlocksCount((size_t)keep))
        return false;
    // Bytes cut off a kept block would come back when the file grows again: clear them.
    UInt32 tail = (UInt32)(length % m_BlockSize);
    if (length < m_Size && tail != 0 && m_Blocks[keep - 1] != nullptr)
        memset(m_Blocks[keep - 1] + tail, 0, m_BlockSize - tail);
    m_Size = length;
    return true;
}

UInt64 MultiBlocksMemoryFileData::Size()
{
    AutoLock lock(m_Mutex);
    return m_Size;
}

bool MultiBlocksMemoryFileData::Lock(void** data)
{
    m_Mutex.Lock();
    if (m_Size == 0)
    {
        *data = nullptr;
        return true;
    }
    if (m_Size > m_BlockSize)
    {
        void* buffer = ORVEX_MALLOC_NULL(m_BlockLabel, (size_t)m_Size);
        if (buffer == nullptr)
        {
            *data = nullptr;
            m_Mutex.Unlock();
            return false;
        }
        Read(0, m_Size, buffer);
        *data = buffer;
        return true;
    }
    if (m_Blocks[0] == nullptr)
    {
        // A single block never written: hand out a zeroed one and keep it.
        m_Blocks[0] = static_cast<UInt8*>(ORVEX_MALLOC_NULL(m_BlockLabel, m_BlockSize));
        if (m_Blocks[0] == nullptr)
        {
            *data = nullptr;
            m_Mutex.Unlock();
            return false;
        }
        memset(m_Blocks[0], 0, m_BlockSize);
    }
    *data = m_Blocks[0];
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* data)
{
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        ORVEX_FREE(m_BlockLabel, data);
    m_Mutex.Unlock();
}

size_t MultiBlocksMemoryFileData::GetAllocatedBlockCount()
{
    AutoLock lock(m_Mutex);
    size_t count = 0;
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        count += m_Blocks[i] != nullptr ? 1 : 0;
    return count;
}
