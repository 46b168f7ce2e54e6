#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <cstring>

GrowingRingbuffer::GrowingRingbuffer(MemLabelId label, size_t firstBlockBytes, size_t maxBytes)
    : m_Label(label)
    , m_FirstBlockBytes(firstBlockBytes < 4 ? 4 : firstBlockBytes & ~(size_t)3)
    , m_MaxBytes(maxBytes)
    , m_Head(nullptr)
    , m_Tail(nullptr)
    , m_TotalCapacity(0)
    , m_WrittenBytes(0)
    , m_ReadBytes(0)
{
}

GrowingRingbuffer::~GrowingRingbuffer()
{
    Clear();
}

GrowingRingbuffer::Block* GrowingRingbuffer::NewBlock(size_t size)
{
    void* memory = ORVEX_MALLOC_ALIGNED(m_Label, sizeof(Block) + size, 16);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->size = size;
    block->write = 0;
    block->read = 0;
    return block;
}

void GrowingRingbuffer::Clear()
{
    for (Block* block = m_Head; block != nullptr;)
    {
        Block* next = block->next;
        ORVEX_FREE(m_Label, block);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_TotalCapacity = 0;
    __atomic_store_n(&m_WrittenBytes, (size_t)0, __ATOMIC_RELEASE);
    __atomic_store_n(&m_ReadBytes, (size_t)0, __ATOMIC_RELEASE);
}

bool GrowingRingbuffer::Write(UInt32 value)
{
    if (m_Tail == nullptr)
    {
        // The first write makes the first block; the reader sees it once the count grows.
        m_Tail = m_Head = NewBlock(m_FirstBlockBytes);
        if (m_Tail == nullptr)
            return false;
        m_TotalCapacity = m_FirstBlockBytes;
    }
    if (m_Tail->write + 4 > m_Tail->size)
        return false;
    memcpy(m_Tail->Data() + m_Tail->write, &value, 4);
    __atomic_add_fetch(&m_Tail->write, (size_t)4, __ATOMIC_RELEASE);
    if (m_Tail->write == m_Tail->size)
    {
        // The largest power of two not above twice the capacity minus one: the capacity doubles.
        size_t size = 1;
        while (size * 2 <= 2 * m_TotalCapacity - 1)
            size *= 2;
        if (m_MaxBytes != 0 && m_TotalCapacity + size > m_MaxBytes)
        {
            __atomic_store_n(&m_WrittenBytes, m_WrittenBytes + 4, __ATOMIC_RELEASE);
            return true; // the next write fails
        }
        Block* block = NewBlock(size);
        if (block != nullptr)
        {
            __atomic_store_n(&m_Tail->next, block, __ATOMIC_RELEASE);
            m_Tail = block;
            m_TotalCapacity += size;
        }
    }
    __atomic_store_n(&m_WrittenBytes, m_WrittenBytes + 4, __ATOMIC_RELEASE);
    return true;
}

bool GrowingRingbuffer::Read(UInt32& value)
{
    if (__atomic_load_n(&m_WrittenBytes, __ATOMIC_ACQUIRE) == m_ReadBytes)
        return false;
    // A stored value past an exhausted block lives in a block linked before the count grew.
    while (m_Head->read == m_Head->size)
    {
        Block* next = __atomic_load_n(&m_Head->next, __ATOMIC_ACQUIRE);
        if (next == nullptr)
            return false;
        ORVEX_FREE(m_Label, m_Head);
        m_Head = next;
    }
    memcpy(&value, m_Head->Data() + m_Head->read, 4);
    m_Head->read += 4;
    __atomic_store_n(&m_ReadBytes, m_ReadBytes + 4, __ATOMIC_RELEASE);
    return true;
}

namespace RingbufferTemplates
{
bool ReadFromRingBuffer(GrowingRingbuffer& buffer, int& value)
{
    UInt32 stored = 0;
    if (!buffer.Read(stored))
        return false;
    value = (int)stored;
    return true;
}

bool WriteToRingBuffer(GrowingRingbuffer& buffer, int value)
{
    return buffer.Write((UInt32)value);
}
} // namespace RingbufferTemplates

void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object* object, void* userData)
{
    const int kAnimationClip = 74, kTexture = 27, kMesh = 43;
    if (object == nullptr)
        return;
    const int classID = object->GetClassID();
    for (int base : {kAnimationClip, kTexture, kMesh})
    {
        if (classID == base || Object::IsDerivedFromClassID(classID, base))
        {
            static_cast<TimeSliceAwakeFromLoadQueue*>(userData)->Add(object->GetInstanceID());
            return;
        }
    }
}

TimeSliceAwakeFromLoadQueue::TimeSliceAwakeFromLoadQueue(MemLabelId label)
    : m_Buffer(label, 4096)
{
}

bool TimeSliceAwakeFromLoadQueue::IntegrateTimeSliced(int milliseconds)
{
    if (m_Buffer.GetStoredBytes() == 0)
        return true;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return false;
    Mutex& integration = manager->GetIntegrationMutex();
    if (!integration.TryLock())
        return false;
    // The budget is tested before the first object, so a budget of 0 wakes nothing. Whole elapsed
    // milliseconds reach the budget exactly when the elapsed ticks reach the budget's ticks, so the
    // conversion is done once. Reading the clock costs as much as waking a small object, so far
    // from the budget it is read again only after as many objects as, at the pace so far, take
    // half of what is left (at most kMaxUnchecked); near the budget it is read before each one.
    const int kMaxUnchecked = 16;
    const UInt64 budgetTicks = milliseconds > 0 ? ProfileTimeToAbsoluteTime((UInt64)milliseconds * 1000000u) : 0;
    const UInt64 start = machtime::GetAbsoluteTime();
    UInt64 woken = 0;
    int unchecked = 0;
    for (;;)
    {
        if (unchecked == 0)
        {
            const UInt64 elapsed = machtime::GetAbsoluteTime() - start;
            if (elapsed >= budgetTicks)
            {
                integration.Unlock();
                return false;
            }
            const UInt64 pace = woken > 0 ? elapsed / woken : budgetTicks;
            const UInt64 affordable = pace > 0 ? (budgetTicks - elapsed) / (2 * pace) : kMaxUnchecked;
            unchecked = (int)std::max<UInt64>(1, std::min<UInt64>(kMaxUnchecked, affordable));
        }
        --unchecked;
        int instanceID = 0;
        if (!RingbufferTemplates::ReadFromRingBuffer(m_Buffer, instanceID))
        {
            integration.Unlock();
            return false;
        }
        manager->IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
        ++woken;
        if (!integration.TryLock())
            return false;
    }
}
