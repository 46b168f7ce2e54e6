/*
 * Passes variable-length byte payloads from several threads to one reader through a ring buffer
 * without a lock. Three offsets chase each other round the ring: writers move the reserved offset
 * to claim space, then the committed offset to publish it, and the reader moves the read offset to
 * give the space back. A writer reserves, copies its bytes in one or more pieces and commits; the
 * reader looks no further than the committed offset. A reservation that is never committed holds
 * up each writer that reserved after it.
 */
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstring>

namespace
{
// Rounds up to a multiple of 4, so 9 becomes 12. Offsets therefore stay multiples of 4 and a
// length word is never split at the buffer end.
inline unsigned int PaddedLength(unsigned int length)
{
    return (length + 3u) & ~3u;
}

inline unsigned int LoadOffset(const unsigned int* offset)
{
    return __atomic_load_n(offset, __ATOMIC_ACQUIRE);
}

inline uint32_t ReadLengthWord(const char* at)
{
    uint32_t length;
    memcpy(&length, at, sizeof(length));
    return length;
}
} // namespace

MultiWriterSingleReaderAtomicCircularBuffer::MultiWriterSingleReaderAtomicCircularBuffer(unsigned int size)
    : m_BufferStart(nullptr)
    , m_BufferEnd(nullptr)
    , m_Size(0)
    , m_ReadOffset(0)
    , m_CommittedOffset(0)
    , m_ReservedOffset(0)
{
    // A power of two, so offsets wrap with a mask; at most 2 GiB, so offset sums stay in 32 bits.
    Assert(size >= 8 && size <= 0x80000000u && (size & (size - 1)) == 0);
    // Returning early leaves the start null and the size 0; reserving then yields null and reading
    // finds nothing.
    if (size < 8 || size > 0x80000000u || (size & (size - 1)) != 0)
        return;
    m_BufferStart = static_cast<char*>(ORVEX_MALLOC_ALIGNED(kMemThread, size, 16));
    if (m_BufferStart == nullptr)
        return;
    m_BufferEnd = m_BufferStart + size;
    m_Size = size;
}

MultiWriterSingleReaderAtomicCircularBuffer::~MultiWriterSingleReaderAtomicCircularBuffer()
{
    ORVEX_FREE(kMemThread, m_BufferStart);
}

// The null test must come first: with a size of 0, m_Size - 4 would wrap to a huge limit.
void* MultiWriterSingleReaderAtomicCircularBuffer::ReserveSpaceForData(unsigned int size)
{
    // Larger payloads never fit (and would overflow the sums below).
    if (m_BufferStart == nullptr || size > m_Size - 4)
        return nullptr;
    const unsigned int need = PaddedLength(size + 4);
    const unsigned int mask = m_Size - 1;

    unsigned int reserved = LoadOffset(&m_ReservedOffset);
    for (;;)
    {
        const unsigned int read = LoadOffset(&m_ReadOffset);
        const unsigned int end = reserved + need;
        // The reserved offset may never reach the read offset: equal offsets mean empty. That
        // includes an end exactly at the buffer end when the reader is at the start.
        if (reserved < read)
        {
            // With read at 12 and reserved at 4, a need of 8 ends exactly at 12 and is refused.
            if (end >= read)
                return nullptr;
        }
        else if (end >= m_Size && (end & mask) >= read)
            return nullptr;

        // A failed swap puts the current offset into reserved, so the room test is repeated from
        // there with a fresh read offset.
        if (__atomic_compare_exchange_n(&m_ReservedOffset, &reserved, end & mask, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            break;
    }

    char* handle = m_BufferStart + reserved;
    const uint32_t length = size;
    memcpy(handle, &length, sizeof(length));
    return handle;
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyIn(unsigned int position, const void* source,
                                                         unsigned int size)
{
    // Callers add to an offset without wrapping it: in a 16-byte buffer, a handle at 12 has its
    // data at 16, which becomes 0.
    position &= m_Size - 1;
    // The part up to the buffer end; the rest continues at the start. In 16 bytes, 7 bytes at
    // position 12 split into 4 and 3.
    const unsigned int first = size < m_Size - position ? size : m_Size - position;
    memcpy(m_BufferStart + position, source, first);
    memcpy(m_BufferStart, static_cast<const char*>(source) + first, size - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyOut(unsigned int position, void* destination,
                                                          unsigned int size) const
{
    position &= m_Size - 1;
    const unsigned int first = size < m_Size - position ? size : m_Size - position;
    memcpy(destination, m_BufferStart + position, first);
    memcpy(static_cast<char*>(destination) + first, m_BufferStart, size - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataToBuffer(void* handle, const void* source,
                                                                   unsigned int offset, unsigned int size)
{
    const char* at = static_cast<const char*>(handle);
    Assert(at >= m_BufferStart && at < m_BufferEnd);
    // The length stored by the reservation bounds the copy, so the handle must come from a
    // successful reserve.
    const uint32_t length = ReadLengthWord(at);
    // Writing past the payload would overwrite the next one.
    Assert(offset <= length && size <= length - offset);
    if (offset > length || size > length - offset)
        return;
    CopyIn((unsigned int)(at - m_BufferStart) + 4 + offset, source, size);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataAndMakeAvailableForRead(void* handle,
                                                                                  const void* source,
                                                                                  unsigned int offset,
                                                                                  unsigned int size)
{
    // A writer that has already copied its pieces passes a null source and just commits.
    if (source != nullptr && size > 0)
        CopyDataToBuffer(handle, source, offset, size);

    const unsigned int position = (unsigned int)(static_cast<const char*>(handle) - m_BufferStart);
    const unsigned int need = PaddedLength(ReadLengthWord(static_cast<const char*>(handle)) + 4);
    // Commits go in reservation order: wait for the writers that reserved before us.
    while (LoadOffset(&m_CommittedOffset) != position)
        Thread::Sleep(0.000001);
    // Only the writer whose position equals the committed offset gets here, and the swap lets the
    // next one proceed.
    unsigned int expected = position;
    __atomic_compare_exchange_n(&m_CommittedOffset, &expected, (position + need) & (m_Size - 1), false,
                                __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

unsigned int MultiWriterSingleReaderAtomicCircularBuffer::GetNextPayloadSize()
{
    // A plain read is enough, as only the reader's own thread changes this offset.
    const unsigned int read = m_ReadOffset;
    // The acquire load comes before the length is read, so the committing writer's bytes are
    // visible.
    if (m_BufferStart == nullptr || read == LoadOffset(&m_CommittedOffset))
        return 0;
    // An empty payload also gives 0; ReadNextPayload still returns true for it and moves on by 4.
    return ReadLengthWord(m_BufferStart + read);
}

bool MultiWriterSingleReaderAtomicCircularBuffer::ReadNextPayload(void* destination)
{
    const unsigned int read = m_ReadOffset;
    if (m_BufferStart == nullptr || read == LoadOffset(&m_CommittedOffset))
        return false;
    const unsigned int padded = PaddedLength(ReadLengthWord(m_BufferStart + read));
    // The copy must finish before the read offset moves, since writers may then overwrite these
    // bytes. Padding is copied too, with whatever the buffer held there.
    CopyOut(read + 4, destination, padded);
    // Hands the space back to the writers.
    __atomic_store_n(&m_ReadOffset, (read + 4 + padded) & (m_Size - 1), __ATOMIC_SEQ_CST);
    return true;
}
