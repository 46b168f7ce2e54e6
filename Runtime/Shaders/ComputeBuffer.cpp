/*
 * Ties a script-visible buffer to a device buffer through an ID that can be dropped and made anew.
 * Construction links the object into a shared list and creates the device side, and transfers pass
 * through to the device while the ID is valid. On a device reset the static unload must run before
 * the static reload; both walk that same list, and the new buffers are built from the stored
 * count, stride and flags.
 */
#include "Runtime/Shaders/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <limits>

namespace
{
typedef List<ListNode<ComputeBuffer>> ComputeBufferList;

// Main thread only, so no lock. Built on first use: buffers may be made before any other static.
ComputeBufferList& ComputeBuffers()
{
    static ComputeBufferList s_ComputeBuffers;
    return s_ComputeBuffers;
}

// Leaves fits alone on success, so one flag can gather the result of several calls; the caller
// sets it to true first.
UInt32 CheckedField(unsigned long value, bool& fits)
{
    if (value > std::numeric_limits<UInt32>::max())
    {
        fits = false;
        return 0;
    }
    return (UInt32)value;
}
} // namespace

ComputeBuffer::ComputeBuffer(unsigned long count, unsigned long stride, unsigned int flags)
    : m_ElementCount(0)
    , m_ElementStride(0)
    , m_TypeFlags(flags)
    , m_BufferHandle()
    , m_ListNode(this)
{
    bool fits = true;
    const UInt32 count32 = CheckedField(count, fits);
    const UInt32 stride32 = CheckedField(stride, fits);
    if (fits)
    {
        m_ElementCount = count32;
        m_ElementStride = stride32;
    }
    else
        ErrorString("ComputeBuffer count or stride is too large");
    ComputeBuffers().push_back(m_ListNode);
    ReloadToGfxDevice();
}

ComputeBuffer::~ComputeBuffer()
{
    UnloadFromGfxDevice();
    m_ListNode.RemoveFromList();
}

unsigned long ComputeBuffer::ClampByteCount(unsigned long byteCount) const
{
    if (m_ElementStride == 0)
        return 0;
    // In 64 bits: the product of two 32-bit fields cannot wrap.
    const UInt64 size = (UInt64)m_ElementCount * m_ElementStride;
    // With 10 elements of 12 bytes the size is 120; a request for 50 bytes becomes 50 - 50 % 12 =
    // 48. The result is at most byteCount, so the cast back cannot lose bits even where unsigned
    // long has 32.
    const UInt64 bytes = byteCount < size ? (UInt64)byteCount : size;
    return (unsigned long)(bytes - bytes % m_ElementStride);
}

void ComputeBuffer::SetData(const void* data, unsigned long byteCount)
{
    if (data == nullptr || byteCount == 0 || !m_BufferHandle.IsValid())
        return;
    GetGfxDevice().SetComputeBufferData(m_BufferHandle, data, ClampByteCount(byteCount));
}

void ComputeBuffer::GetData(void* data, unsigned long byteCount)
{
    if (data == nullptr || byteCount == 0 || !m_BufferHandle.IsValid())
        return;
    GetGfxDevice().GetComputeBufferData(m_BufferHandle, data, ClampByteCount(byteCount));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, unsigned int destinationOffset)
{
    if (source == nullptr || !source->m_BufferHandle.IsValid() || destination == nullptr ||
        !destination->m_BufferHandle.IsValid())
        return;
    if ((source->m_TypeFlags & (2u | 4u)) == 0)
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_BufferHandle, destination->m_BufferHandle, destinationOffset);
}

void ComputeBuffer::UnloadFromGfxDevice()
{
    GfxDevice& device = GetGfxDevice();
    device.DestroyComputeBuffer(m_BufferHandle);
    device.FreeComputeBufferID(m_BufferHandle);
    // An invalid handle is what makes SetData, GetData and CopyCount return early until the next
    // reload.
    m_BufferHandle = ComputeBufferID();
}

void ComputeBuffer::ReloadToGfxDevice()
{
    GfxDevice& device = GetGfxDevice();
    // Takes a new ID without releasing the old one, so an unload has to come first.
    m_BufferHandle = device.CreateComputeBufferID();
    device.CreateComputeBuffer(m_BufferHandle, m_ElementCount, m_ElementStride, m_TypeFlags);
}

void ComputeBuffer::UnloadAllFromGfxDevice()
{
    ComputeBufferList& buffers = ComputeBuffers();
    // Unloading changes the handle but not the list, so the walk stays valid and the reload finds
    // the same buffers.
    for (ListNode<ComputeBuffer>* node = buffers.begin_node(); node != buffers.end_node(); node = node->GetNext())
        node->GetData()->UnloadFromGfxDevice();
}

void ComputeBuffer::ReloadAllToGfxDevice()
{
    ComputeBufferList& buffers = ComputeBuffers();
    for (ListNode<ComputeBuffer>* node = buffers.begin_node(); node != buffers.end_node(); node = node->GetNext())
        node->GetData()->ReloadToGfxDevice();
}
