#include "Runtime/Utilities/GrowableBuffer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kGrowableBufferAlignment = 64;
}

GrowableBuffer::GrowableBuffer(unsigned long initialSize, unsigned long growSize)
    : m_Buffer(nullptr)
    , m_BufferSize(0)
    , m_Size(0)
    , m_GrowSize(growSize)
{
    m_Buffer = (char*)ORVEX_MALLOC_ALIGNED(kMemUtility, initialSize, kGrowableBufferAlignment);
    if (m_Buffer != nullptr)
        m_BufferSize = initialSize;
}

GrowableBuffer::~GrowableBuffer()
{
    ORVEX_FREE(kMemUtility, m_Buffer);
}

bool GrowableBuffer::EnlargeBuffer(unsigned long position, unsigned long requiredEnd)
{
    // Smaller positions could leave the new end short of requiredEnd.
    Assert(position <= m_BufferSize && requiredEnd >= position);
    if (position > m_BufferSize)
        position = m_BufferSize;
    const unsigned long needed = requiredEnd > position ? requiredEnd - position : 0;
    const unsigned long newSize = m_BufferSize + (needed > m_GrowSize ? needed : m_GrowSize);
    char* grown = (char*)ORVEX_REALLOC_ALIGNED(kMemUtility, m_Buffer, newSize, kGrowableBufferAlignment);
    if (grown == nullptr)
        return false;
    m_Buffer = grown;
    m_BufferSize = newSize;
    return true;
}
