#pragma once

// Objects a load has finished reading, integrated on the main thread a time budget at a time
// while the loading thread goes on. The loading thread writes instance IDs into a growing ring
// buffer; the main thread reads them. One writer, one reader.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/Types.h"

#include <cstddef>

class Object;

// A chain of blocks of 32-bit values without an upper bound unless one is set: the writer links
// a new block, twice the total capacity so far, when the tail fills; the reader frees the blocks
// it has exhausted.
class GrowingRingbuffer
{
  public:
    GrowingRingbuffer(MemLabelId label, size_t firstBlockBytes, size_t maxBytes = 0);
    ~GrowingRingbuffer();

    // Writer side. False only when the maximum size (0: none) is reached.
    bool Write(UInt32 value);
    // Reader side: the oldest value; false when empty.
    bool Read(UInt32& value);
    // Bytes written and not read yet.
    size_t GetStoredBytes() const
    {
        const size_t read = __atomic_load_n(&m_ReadBytes, __ATOMIC_ACQUIRE);
        return __atomic_load_n(&m_WrittenBytes, __ATOMIC_ACQUIRE) - read;
    }
    // Frees every block; neither side may be running.
    void Clear();

  private:
    struct Block
    {
        Block* next;  // set by the writer, published before the stored count grows
        size_t size;  // bytes of data
        size_t write; // writer's position
        size_t read;  // reader's position
        UInt8* Data() { return reinterpret_cast<UInt8*>(this + 1); }
    };
    Block* NewBlock(size_t size);

    GrowingRingbuffer(const GrowingRingbuffer&) = delete;
    GrowingRingbuffer& operator=(const GrowingRingbuffer&) = delete;

    MemLabelId m_Label;
    size_t m_FirstBlockBytes;
    size_t m_MaxBytes;
    Block* m_Head;          // reader's block
    Block* m_Tail;          // writer's block
    size_t m_TotalCapacity; // writer only
    // Each side advances only its own count (a store with release), so neither reads nor writes
    // with a locked read-modify-write; their difference is what is stored.
    size_t m_WrittenBytes;
    size_t m_ReadBytes;
};

namespace RingbufferTemplates
{
bool ReadFromRingBuffer(GrowingRingbuffer& buffer, int& value);
bool WriteToRingBuffer(GrowingRingbuffer& buffer, int value);
} // namespace RingbufferTemplates

class TimeSliceAwakeFromLoadQueue
{
  public:
    explicit TimeSliceAwakeFromLoadQueue(MemLabelId label);

    // Loading thread.
    void Add(int instanceID) { RingbufferTemplates::WriteToRingBuffer(m_Buffer, instanceID); }
    // Main thread: true at once when nothing is queued. Otherwise integrates queued objects one per
    // try-lock of the persistent manager's integration mutex until the budget is spent, the
    // buffer is empty or the lock is busy, and returns false.
    bool IntegrateTimeSliced(int milliseconds);
    bool IsEmpty() const { return m_Buffer.GetStoredBytes() == 0; }
    void Clear() { m_Buffer.Clear(); }

  private:
    GrowingRingbuffer m_Buffer;
};

// A loading progress callback: queues animation clips, textures and meshes (and what derives from
// them) for waking as soon as they are read. userData is the TimeSliceAwakeFromLoadQueue.
void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object* object, void* userData);
