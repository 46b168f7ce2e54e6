#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/ProcessMemoryBarrier.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"

namespace
{
const UInt32 kBufferAlignment = 64; // whole cache lines: the two threads share none in steady state
const UInt32 kDefaultGrowStep = 8192;
const int kDefaultSpinCount = 10000;
// A side that has just caught up with the other waits this many pauses (about 10 us here)
// before its first re-check. Re-reading the other side's total at once pulls that line, and the
// item lines next to it, away from the other side while it is still filling them: every batch
// then costs the writer a transfer, and the ring goes at the speed of those transfers instead of
// the writer's. After the wait the other side is a stretch ahead, and the re-checks that follow
// are one pause apart as before. Half as long a wait left the two threads trading lines on the
// pairs of processors furthest apart (a third slower there).
const int kFirstCheckPauses = 512;
// Positions and padded items stay below 2^32 while the buffer stays below 2^31.
const UInt64 kMaxBufferSize = 0x7FFFFFFFu;

inline UInt64 LoadTotal(const volatile UInt64* total)
{
    return __atomic_load_n(total, __ATOMIC_SEQ_CST);
}

// Between two full barriers: the store needs no ordering of its own.
inline void StoreTotal(volatile UInt64* total, UInt64 value)
{
    __atomic_store_n(total, value, __ATOMIC_RELEASE);
}

// Reads the flag first: a sleeping side is rare, and the swap would take the cache line from the
// other side every time.
inline bool ClearFlag(volatile UInt32* flag)
{
    return __atomic_load_n(flag, __ATOMIC_ACQUIRE) == 1u && AtomicCompareAndSwap<UInt32>(flag, 1u, 0u);
}

// min(size, max(0, value)) for a difference of absolute totals.
inline UInt32 ClampEnd(SInt64 value, UInt32 size)
{
    if (value <= 0)
        return 0;
    return (UInt64)value < size ? (UInt32)value : size;
}
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    SetDefaults();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, UInt32 size)
{
    SetDefaults();
    Create(mode, size);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

void ThreadedStreamBuffer::SetDefaults()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowStep = kDefaultGrowStep;
    m_SpinCount = kDefaultSpinCount;
    m_ProcessBarrierOnSleep = false;
    m_WriteFailed = false;
    m_WriterWaitCallback = nullptr;
    m_WriterWaitTime = 0.0;
    m_ReaderWaitTime = 0.0;
    m_WriterSleeping = 0;
    m_ReaderSleeping = 0;
    m_Shared.readerTotal = 0;
    m_Shared.writerTotal = 0;
    m_Reader.pos = m_Reader.end = 0;
    m_Reader.base = 0;
    m_Writer.pos = m_Writer.end = 0;
    m_Writer.base = 0;
}

void ThreadedStreamBuffer::Create(Mode mode, UInt32 size)
{
    Destroy();
    if (size > kMaxBufferSize)
    {
        ErrorString("ThreadedStreamBuffer: the buffer size must be below 2 GiB");
        size = 0;
    }
    m_Mode = mode;
    if (size != 0)
    {
        m_Buffer = static_cast<char*>(ORVEX_MALLOC_ALIGNED(kMemUtility, size, kBufferAlignment));
        m_Size = m_Buffer != nullptr ? size : 0;
    }
    m_Shared.readerTotal = 0;
    m_Shared.writerTotal = 0;
    m_Reader.pos = m_Reader.end = 0;
    m_Reader.base = 0;
    m_Writer.pos = 0;
    m_Writer.end = m_Size;
    m_Writer.base = 0;
    if (mode == kModeThreaded)
    {
        m_ProcessBarrierOnSleep = EnableProcessMemoryBarrier();
        m_WriterSemaphore.Create();
        m_ReaderSemaphore.Create();
    }
}

void ThreadedStreamBuffer::CreateReadOnly(const void* data, UInt32 size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<char*>(const_cast<void*>(data));
    m_Size = size;
    m_Shared.writerTotal = size;
    m_Shared.readerTotal = 0;
    m_Reader.pos = 0;
    m_Reader.end = size;
    m_Reader.base = 0;
    m_Writer.pos = m_Writer.end = 0;
    m_Writer.base = 0;
}

void ThreadedStreamBuffer::Destroy()
{
    if (m_Buffer != nullptr && m_Mode != kModeReadOnly)
        ORVEX_FREE(kMemUtility, m_Buffer);
    if (m_Mode == kModeThreaded)
    {
        m_WriterSemaphore.Destroy();
        m_ReaderSemaphore.Destroy();
    }
    SetDefaults();
}

void ThreadedStreamBuffer::ResetGrowable()
{
    m_WriteFailed = false;
    // The totals go too, so that an emptied buffer has nothing to read.
    m_Shared.readerTotal = 0;
    m_Shared.writerTotal = 0;
    m_Reader.pos = m_Reader.end = 0;
    m_Reader.base = 0;
    m_Writer.pos = 0;
    m_Writer.end = m_Size;
    m_Writer.base = 0;
}

// ---------------------------------------------------------------------------------------------
// Publishing and waking

void ThreadedStreamBuffer::WriteSubmitData()
{
    // The first barrier only has to keep the items' bytes ahead of the total; the second pairs
    // with the reader's sleeping-flag handshake.
    AtomicReleaseBarrier();
    StoreTotal(&m_Shared.writerTotal, m_Writer.base + m_Writer.pos);
    PublishBarrier();
    SendWriteSignal();
}

// Orders a side's new total before its read of the other side's sleeping flag. A full barrier
// here waits for the side's pending stores, whose lines the other side keeps taking, on every
// publish; where the system lets a thread that goes to sleep put a barrier on every thread of
// the process, the sleeper does that instead (Sleep) and the publishing side only keeps the
// compiler from moving the read.
void ThreadedStreamBuffer::PublishBarrier() const
{
    if (m_ProcessBarrierOnSleep)
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
    else
        AtomicMemoryBarrier();
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    if (ClearFlag(&m_ReaderSleeping))
        m_ReaderSemaphore.Signal();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    // Reads of the released bytes before the total; the second barrier as in WriteSubmitData.
    AtomicReleaseBarrier();
    StoreTotal(&m_Shared.readerTotal, m_Reader.base + m_Reader.pos);
    PublishBarrier();
    SendReadSignal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    if (ClearFlag(&m_WriterSleeping))
        m_WriterSemaphore.Signal();
}

bool ThreadedStreamBuffer::HasDataToRead() const
{
    AtomicMemoryBarrier();
    return (SInt64)(LoadTotal(&m_Shared.writerTotal) - (m_Reader.base + m_Reader.pos)) > 0;
}

UInt32 ThreadedStreamBuffer::WritableEnd() const
{
    return ClampEnd((SInt64)(LoadTotal(&m_Shared.readerTotal) + m_Size - m_Writer.base), m_Size);
}

UInt32 ThreadedStreamBuffer::ReadableEnd() const
{
    return ClampEnd((SInt64)(LoadTotal(&m_Shared.writerTotal) - m_Reader.base), m_Size);
}

void ThreadedStreamBuffer::Sleep(volatile UInt32* ownFlag, PlatformSemaphore& ownSemaphore,
                                 volatile UInt32* otherFlag, PlatformSemaphore& otherSemaphore,
                                 const volatile UInt64* watched, UInt64 lastSeen)
{
    // The other side signals only when it can clear our flag itself, after publishing; so either
    // it sees the flag and signals, or we see its new total here and do not wait.
    AtomicAdd(ownFlag, 1u);
    // With the publishing side's barrier left to us: after this, its last total is visible
    // here, or its next read of our flag comes after our add.
    if (m_ProcessBarrierOnSleep)
        ProcessMemoryBarrier();
    else
        AtomicMemoryBarrier();
    if (LoadTotal(watched) != lastSeen && ClearFlag(ownFlag))
        ownSemaphore.Signal();
    // Never sleep while the other side sleeps.
    if (ClearFlag(otherFlag))
        otherSemaphore.Signal();
    ownSemaphore.WaitForSignal();
}

// ---------------------------------------------------------------------------------------------
// Overflow

void ThreadedStreamBuffer::StartNextLapIfPast(BufferState& cursor, UInt32& pos, UInt32& end)
{
    if (end > m_Size)
    {
        // The rest of this lap is abandoned; the other side skips it the same way.
        end -= pos;
        pos = 0;
        cursor.pos = 0;
        cursor.base += m_Size;
    }
}

void ThreadedStreamBuffer::WaitForOtherSide(bool writer, UInt32 end, const char* noPeerMessage)
{
    BufferState& cursor = writer ? m_Writer : m_Reader;
    const volatile UInt64* watched = writer ? &m_Shared.readerTotal : &m_Shared.writerTotal;
    UInt64 seen = LoadTotal(watched);
    UInt32 limit = writer ? WritableEnd() : ReadableEnd();
    if (end > limit && m_Mode != kModeThreaded)
    {
        AssertString(noPeerMessage);
        return;
    }
    int checks = 0;
    bool slept = false;
    while (end > limit)
    {
        if (!slept && checks < m_SpinCount)
        {
            // Paced, so that the spin outlasts the other side's usual reply (a frame's first
            // commands after a present) and does not flood the shared line with reads.
            for (int pause = checks == 0 ? kFirstCheckPauses : 1; pause > 0; --pause)
                AtomicPause();
            ++checks;
        }
        else
        {
            const double start = GetTimeSinceStartup();
            if (writer)
            {
                if (m_WriterWaitCallback != nullptr)
                    m_WriterWaitCallback(true);
                Sleep(&m_WriterSleeping, m_WriterSemaphore, &m_ReaderSleeping, m_ReaderSemaphore, watched,
                      seen);
                m_WriterWaitTime += GetTimeSinceStartup() - start;
                if (m_WriterWaitCallback != nullptr)
                    m_WriterWaitCallback(false);
            }
            else
            {
                Sleep(&m_ReaderSleeping, m_ReaderSemaphore, &m_WriterSleeping, m_WriterSemaphore, watched,
                      seen);
                m_ReaderWaitTime += GetTimeSinceStartup() - start;
            }
            slept = true;
        }
        seen = LoadTotal(watched);
        limit = writer ? WritableEnd() : ReadableEnd();
    }
    cursor.end = limit;
}

void ThreadedStreamBuffer::HandleWriteOverflow(UInt32& pos, UInt32& end)
{
    if (m_Mode == kModeGrowable)
    {
        if (m_WriteFailed)
            return;
        const UInt32 item = end - pos;
        UInt64 newSize = (UInt64)m_Size + (item > m_GrowStep ? item : m_GrowStep);
        // An aligned item can start past the old end; the new size must still reach its end.
        if (newSize < end)
            newSize = end;
        char* buffer = nullptr;
        if (newSize > kMaxBufferSize)
            ErrorString("ThreadedStreamBuffer: a growable buffer cannot grow beyond 2 GiB");
        else
            buffer = static_cast<char*>(
                ORVEX_REALLOC_ALIGNED(kMemUtility, m_Buffer, (size_t)newSize, kBufferAlignment));
        if (buffer == nullptr)
        {
            // Nothing more is taken until the owner resets: a later small write must not land
            // after a lost one. What was written stays as it is.
            m_WriteFailed = true;
            m_Writer.end = 0;
            return;
        }
        m_Buffer = buffer;
        m_Size = (UInt32)newSize;
        m_Writer.end = m_Size;
        return;
    }

    StartNextLapIfPast(m_Writer, pos, end);
    AssertMsg(end <= m_Size, "ThreadedStreamBuffer: an item larger than the buffer never fits");
    // A reader waiting for data that was written but not yet published would never free the
    // room this writer waits for: publish first. Every earlier item is complete by now.
    if (m_Mode == kModeThreaded && end > WritableEnd())
        WriteSubmitData();
    WaitForOtherSide(true, end, "ThreadedStreamBuffer: no room to write, and no reader to wait for");
}

void ThreadedStreamBuffer::HandleReadOverflow(UInt32& pos, UInt32& end)
{
    StartNextLapIfPast(m_Reader, pos, end);
    WaitForOtherSide(false, end, "ThreadedStreamBuffer: reading past the end, and no writer to wait for");
}

// ---------------------------------------------------------------------------------------------
// Streaming blocks

namespace
{
// Both sides must split alike; a chunk size of 0 would never advance.
inline UInt32 UsableChunkSize(UInt32 chunkSize)
{
    AssertMsg(chunkSize != 0, "ThreadedStreamBuffer: streaming needs a chunk size above 0");
    return chunkSize != 0 ? chunkSize : 4096;
}
} // namespace

void ThreadedStreamBuffer::WriteStreamingData(const void* data, UInt32 size, UInt32 alignment,
                                              UInt32 chunkSize)
{
    chunkSize = UsableChunkSize(chunkSize);
    const char* source = static_cast<const char*>(data);
    WriteValueType<UInt32>(size);
    for (UInt32 done = 0; done < size;)
    {
        const UInt32 chunk = size - done < chunkSize ? size - done : chunkSize;
        void* destination = GetWriteDataPointer(chunk, alignment);
        if (destination == nullptr)
            return;
        memcpy(destination, source + done, chunk);
        WriteValueType<UInt32>(kStreamFrameWord);
        WriteSubmitData(); // the reader may start on this chunk while the next is written
        done += chunk;
    }
    WriteSubmitData();
}

void ThreadedStreamBuffer::ReadStreamingData(void* data, UInt32 size, UInt32 alignment, UInt32 chunkSize)
{
    chunkSize = UsableChunkSize(chunkSize);
    char* destination = static_cast<char*>(data);
    ReadValueType<UInt32>(); // the size word
    for (UInt32 done = 0; done < size;)
    {
        const UInt32 chunk = size - done < chunkSize ? size - done : chunkSize;
        const void* source = GetReadDataPointer(chunk, alignment);
        if (destination != nullptr)
            memcpy(destination + done, source, chunk);
        ReadValueType<UInt32>(); // the frame word
        ReadReleaseData();
        done += chunk;
    }
}

void ThreadedStreamBuffer::WriteStreamingData(WriteCallback callback, void* userData, UInt32 alignment,
                                              UInt32 chunkSize)
{
    chunkSize = UsableChunkSize(chunkSize);
    bool more = true;
    while (more)
    {
        char* start = static_cast<char*>(GetWriteDataPointer(chunkSize + 4, alignment));
        if (start == nullptr)
            return;
        UInt32 written = 0;
        more = callback(start + 4, chunkSize, &written, userData);
        if (written > chunkSize)
        {
            AssertString("ThreadedStreamBuffer: a streaming callback wrote more than its chunk");
            written = chunkSize;
        }
        memcpy(start, &written, sizeof(written));
        WriteValueType<UInt32>(kStreamFrameWord);
        WriteValueType<UInt8>(more ? 1 : 0);
        WriteSubmitData();
    }
    WriteSubmitData();
}

UInt32 ThreadedStreamBuffer::ReadStreamingData(ReadCallback callback, void* userData, UInt32 alignment,
                                               UInt32 chunkSize)
{
    chunkSize = UsableChunkSize(chunkSize);
    UInt32 total = 0;
    bool more = true;
    while (more)
    {
        const char* start = static_cast<const char*>(GetReadDataPointer(chunkSize + 4, alignment));
        UInt32 written = 0;
        memcpy(&written, start, sizeof(written));
        if (written > chunkSize)
            written = chunkSize; // the count cannot reach past its chunk
        callback(start + 4, written, userData);
        ReadValueType<UInt32>(); // the frame word
        more = ReadValueType<UInt8>() != 0;
        ReadReleaseData();
        total += written;
    }
    return total;
}
