#pragma once

#include "Runtime/Utilities/Types.h"
#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"

#include <cstring>

// A byte ring through which one writer thread passes values and blocks to one reader thread
// without locks. Positions are absolute byte totals published between barriers; a side that
// finds no room or no data spins, then sleeps on a semaphore the other side signals. The same
// class is a read-only view over finished bytes, and a growable single-thread buffer.
//
// Every item takes a multiple of 4 bytes: n bytes with alignment a start at the position raised
// to a multiple of a (when a > 4) and take n raised to a multiple of max(4, a). Writes become
// visible to the reader at WriteSubmitData; space becomes reusable at ReadReleaseData. A single
// item is at most GetMaxNonStreamSize() bytes; larger data goes through the streaming calls.
class ThreadedStreamBuffer
{
  public:
    enum Mode
    {
        kModeThreaded = 0, // reader and writer on different threads, sleeping on semaphores
        kModeReadOnly = 1, // a view over given bytes
        kModeGrowable = 2, // one thread writes; the buffer grows instead of wrapping
    };

    // Fills up to chunkSize bytes at destination, stores how many in written; true while more follows.
    typedef bool (*WriteCallback)(void* destination, UInt32 chunkSize, UInt32* written, void* userData);
    typedef void (*ReadCallback)(const void* data, UInt32 size, void* userData);
    // Called with true before the writer sleeps for room and with false when it wakes.
    typedef void (*WriterWaitCallback)(bool waiting);

    enum
    {
        kStreamFrameWord = 1234
    };

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, UInt32 size);
    ~ThreadedStreamBuffer();

    void Create(Mode mode, UInt32 size);
    void CreateReadOnly(const void* data, UInt32 size);
    void Destroy();
    // Empties a growable buffer, keeping its storage.
    void ResetGrowable();

    char* GetBuffer() const { return m_Buffer; }
    // The writer position for a growable buffer, the buffer size otherwise.
    UInt32 GetCurrentSize() const { return m_Mode == kModeGrowable ? m_Writer.pos : m_Size; }
    UInt32 GetMaxNonStreamSize() const { return m_Size / 2; }
    int ClampToBufferSize(int n) const { return n < 0 ? 0 : ((UInt32)n > m_Size ? (int)m_Size : n); }

    // Seconds each side has slept waiting for the other; the owners reset them per frame.
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    void ResetWriterWaitTime() { m_WriterWaitTime = 0.0; }
    void ResetReaderWaitTime() { m_ReaderWaitTime = 0.0; }
    void SetWriterWaitCallback(WriterWaitCallback callback) { m_WriterWaitCallback = callback; }

    // Writer side. Null only when a growable buffer could not grow: that write and every later
    // one until ResetGrowable are dropped, and HasWriteFailed tells the owner.
    void* GetWriteDataPointer(UInt32 size, UInt32 alignment)
    {
        UInt32 pos = AlignPosition(m_Writer.pos, alignment);
        UInt32 end = pos + PaddedSize(size, alignment);
        if (end > m_Writer.end)
        {
            HandleWriteOverflow(pos, end);
            if (m_WriteFailed)
                return nullptr;
        }
        m_Writer.pos = end;
        return m_Buffer + pos;
    }
    template <class T> void WriteValueType(const T& value, UInt32 alignment = DefaultAlignment<T>())
    {
        if (void* destination = GetWriteDataPointer(sizeof(T), alignment))
            memcpy(destination, &value, sizeof(T));
    }
    bool HasWriteFailed() const { return m_WriteFailed; }
    void WriteSubmitData();
    void SendWriteSignal();
    void WriteStreamingData(const void* data, UInt32 size, UInt32 alignment = 4, UInt32 chunkSize = 4096);
    void WriteStreamingData(WriteCallback callback, void* userData, UInt32 alignment = 4,
                            UInt32 chunkSize = 4096);
    // pos..end does not fit before the writer's end: wraps, waits for room, or grows.
    void HandleWriteOverflow(UInt32& pos, UInt32& end);

    // Reader side. Pointers stay valid until ReadReleaseData.
    const void* GetReadDataPointer(UInt32 size, UInt32 alignment)
    {
        UInt32 pos = AlignPosition(m_Reader.pos, alignment);
        UInt32 end = pos + PaddedSize(size, alignment);
        if (end > m_Reader.end)
            HandleReadOverflow(pos, end);
        m_Reader.pos = end;
        return m_Buffer + pos;
    }
    template <class T> T ReadValueType(UInt32 alignment = DefaultAlignment<T>())
    {
        T value;
        memcpy(&value, GetReadDataPointer(sizeof(T), alignment), sizeof(T));
        return value;
    }
    void ReadReleaseData();
    void SendReadSignal();
    bool HasDataToRead() const;
    // data may be null to skip the block.
    void ReadStreamingData(void* data, UInt32 size, UInt32 alignment = 4, UInt32 chunkSize = 4096);
    // Returns the total of the chunk sizes the writer stored.
    UInt32 ReadStreamingData(ReadCallback callback, void* userData, UInt32 alignment = 4,
                             UInt32 chunkSize = 4096);
    void HandleReadOverflow(UInt32& pos, UInt32& end);

  private:
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    template <class T> static constexpr UInt32 DefaultAlignment()
    {
        return alignof(T) > 4 ? (UInt32)alignof(T) : 4u;
    }
    // Alignments are powers of two; positions are always multiples of 4.
    static UInt32 AlignPosition(UInt32 pos, UInt32 alignment)
    {
        return alignment > 4 ? (pos + alignment - 1) & ~(alignment - 1) : pos;
    }
    static UInt32 PaddedSize(UInt32 size, UInt32 alignment)
    {
        const UInt32 unit = alignment > 4 ? alignment : 4;
        return (size + unit - 1) & ~(unit - 1);
    }

    void SetDefaults();
    void PublishBarrier() const;
    UInt32 WritableEnd() const;
    UInt32 ReadableEnd() const;
    // The sleeping side's half of the wake-up handshake.
    void Sleep(volatile UInt32* ownFlag, PlatformSemaphore& ownSemaphore, volatile UInt32* otherFlag,
               PlatformSemaphore& otherSemaphore, const volatile UInt64* watched, UInt64 lastSeen);

    // Totals are absolute byte counts, widened to 64 bits so that they never wrap.
    struct SharedState
    {
        alignas(64) volatile UInt64 readerTotal; // written by the reader only: bytes released
        alignas(64) volatile UInt64 writerTotal; // written by the writer only: bytes published
    };
    struct alignas(64) BufferState
    {
        UInt32 pos;  // in the buffer
        UInt32 end;  // of the readable or writable bytes in the buffer
        UInt64 base; // absolute total at the buffer's start for this lap
    };

    // Moves the cursor to the next lap when pos..end runs past the buffer's end.
    void StartNextLapIfPast(BufferState& cursor, UInt32& pos, UInt32& end);
    // Spins, then sleeps, until the other side's published total lets this side reach end, and
    // makes what it allows the cursor's new end. With no other thread nothing can free room, so
    // that case asserts noPeerMessage and leaves the cursor as it was.
    void WaitForOtherSide(bool writer, UInt32 end, const char* noPeerMessage);

    Mode m_Mode;
    char* m_Buffer; // owned unless read-only; 64-byte aligned
    UInt32 m_Size;
    UInt32 m_GrowStep;
    int m_SpinCount;
    // Threaded mode: a side going to sleep puts the barrier on both threads (PublishBarrier).
    bool m_ProcessBarrierOnSleep;
    bool m_WriteFailed;
    WriterWaitCallback m_WriterWaitCallback;
    double m_WriterWaitTime;             // writer thread only
    double m_ReaderWaitTime;             // reader thread only
    PlatformSemaphore m_WriterSemaphore; // threaded mode: the writer sleeps here, the reader signals
    PlatformSemaphore m_ReaderSemaphore; // threaded mode: the reader sleeps here, the writer signals
    volatile UInt32 m_WriterSleeping;    // changed atomically by both sides
    volatile UInt32 m_ReaderSleeping;
    SharedState m_Shared;
    BufferState m_Reader; // reader thread only
    BufferState m_Writer; // writer thread only
};
