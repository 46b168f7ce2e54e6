/*
 * Blocks are allocated one by one and only their pointers sit in the growing list, so a block's
 * address holds while others are added. Locking grows the list on demand and counts the lock;
 * completing records the length and trims the list. Growth and freeing both go through
 * ResizeBlocks.
 */
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label)
    : m_Length(0)
    , m_LockCount(0)
    , m_Label(label)
    , m_Blocks(label)
{
    m_Blocks.reserve(kInitialBlockCapacity);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t length)
{
    m_Length = length;
    // Trims blocks past the end: length 600 keeps 3 blocks, and 512 also keeps 3.
    ResizeBlocks(length / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(size_t block, UInt8** start, UInt8** end)
{
    if (block >= m_Blocks.size() && !ResizeBlocks(block + 1))
    {
        *start = *end = nullptr;
        // A failed lock is not counted, so it must not be matched by an unlock.
        return;
    }
    *start = m_Blocks[block];
    *end = *start + kBlockSize;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::UnlockCacheBlock(size_t)
{
    Assert(m_LockCount > 0);
    --m_LockCount;
}

// False when a new block cannot be allocated; the blocks made until then are kept.
bool BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    // Frees before the shrink below drops the pointers; when growing, the loop does not run.
    for (size_t i = count; i < m_Blocks.size(); ++i)
        ORVEX_FREE(m_Label, m_Blocks[i]);
    if (count <= m_Blocks.size())
    {
        m_Blocks.resize_uninitialized(count);
        return true;
    }

    if (count > m_Blocks.capacity())
    {
        // Doubling keeps pointer moves rare; a jump beyond double asks for count itself.
        size_t capacity = m_Blocks.capacity() * 2;
        if (capacity < count)
            capacity = count;
        if (!m_Blocks.reserve(capacity))
            return false;
    }
    while (m_Blocks.size() < count)
    {
        UInt8* block = (UInt8*)ORVEX_MALLOC_ALIGNED(m_Label, kBlockSize, kBlockAlignment);
        if (block == nullptr)
            return false;
        m_Blocks.push_back(block);
    }
    return true;
}
