#pragma once

// A block of structured data in graphics memory that compute kernels read and write: count
// elements of a fixed stride with type flags the device interprets. Created and disposed of by
// scripts; every live buffer sits in one list so a device reset can drop and re-create the device
// buffers. Nothing of the contents is kept in main memory.

#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Types.h"

class ComputeBuffer
{
  public:
    // A count or stride above 32 bits is refused with an error: the buffer then holds none.
    ComputeBuffer(unsigned long count, unsigned long stride, unsigned int flags);
    ~ComputeBuffer();

    // Whole elements from the first one, at most the buffer's size; null data, 0 bytes or no
    // device buffer do nothing.
    void SetData(const void* data, unsigned long byteCount);
    void GetData(void* data, unsigned long byteCount);

    // Copies source's count when both have device buffers and source's flags hold 2 or 4.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, unsigned int destinationOffset);

    // The contents are not restored by a reload.
    void UnloadFromGfxDevice();
    void ReloadToGfxDevice();
    static void UnloadAllFromGfxDevice();
    static void ReloadAllToGfxDevice();

    UInt32 GetElementCount() const { return m_ElementCount; }
    UInt32 GetElementStride() const { return m_ElementStride; }
    UInt32 GetTypeFlags() const { return m_TypeFlags; }
    ComputeBufferID GetBufferHandle() const { return m_BufferHandle; }

  private:
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // The bytes a transfer of byteCount moves: whole elements within the buffer.
    unsigned long ClampByteCount(unsigned long byteCount) const;

    UInt32 m_ElementCount;
    UInt32 m_ElementStride;
    UInt32 m_TypeFlags;
    ComputeBufferID m_BufferHandle;
    ListNode<ComputeBuffer> m_ListNode;
};
