/*
 * Appends structures to a byte buffer as blocks linked by relative distances, so the result can be
 * moved as a whole. The templates in the header drive it: Push opens a block, AlignRunning and
 * WriteBytes fill it at the innermost context's running offset, and TransferPtrImpl writes a link
 * before its target exists. The target must therefore be the next block pushed, with the same
 * alignment; ReduceCopyImpl may drop it again once it is complete.
 */
#include "Runtime/Serialize/BlobWrite.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Cannot collide with a real slot: slots are aligned to 4 and this value is odd.
const UInt32 kNoPointer = 0xfffff;

// align must be a power of 2: 20 with align 16 gives 32, and 32 stays 32.
size_t AlignUp(size_t value, size_t align)
{
    return (value + align - 1) & ~(align - 1);
}
} // namespace

// The new-block flag starts true, so the first value transferred opens the root block.
BlobWrite::BlobWrite(container& blob, int flags, int platform)
    : TransferFunctionBase(flags)
    , m_Blob(blob)
    , m_TargetPlatform(platform)
    , m_NextIsNewBlock(true)
    , m_ReduceCopy(false)
    , m_Use64Ptr(IsBuildTarget64BitBlob(platform))
    , m_SwapEndianess((flags & kTransferSwapBytes) != 0)
    , m_Context(kMemTempAlloc)
{
}

void BlobWrite::Push(size_t size, const void* source, size_t align)
{
    const size_t offset = AlignUp(m_Blob.size(), align);
    TypeContext context = {(UInt32)offset, 0, source, (UInt32)size};
    m_Context.push_back(context);
    m_Blob.resize_initialized(offset + size, 0);
    m_NextIsNewBlock = false;
}

void BlobWrite::AlignRunning(size_t align)
{
    Assert(!m_Context.empty());
    TypeContext& top = m_Context.back();
    // Aligns the position in the buffer, not the offset within the block: block 20 with running
    // offset 5 is at 25, goes to 28 and leaves 8.
    top.runningOffset = (UInt32)(AlignUp(top.offset + top.runningOffset, align) - top.offset);
}

size_t BlobWrite::DistanceSize() const
{
    return PointerSlotSize(m_TargetPlatform);
}

void BlobWrite::WriteBytes(const void* data, size_t size)
{
    TypeContext& top = m_Context.back();
    const size_t at = (size_t)top.offset + top.runningOffset;
    // A block sized too small for its structure would overwrite the blocks behind it.
    Assert(top.runningOffset + size <= top.size);
    if (at + size > m_Blob.size())
        m_Blob.resize_initialized(at + size, 0);
    UInt8* out = m_Blob.data() + at;
    memcpy(out, data, size);
    // Reverses the whole range, so each call must carry a single value.
    if (m_SwapEndianess)
        SwapEndianBytes(out, size);
    top.runningOffset += (UInt32)size;
}

void BlobWrite::WritePtrValueAtLocation(size_t location, SInt64 value)
{
    // A shared block before the slot gives a negative distance: the 8-byte form keeps the sign.
    UInt8* slot = m_Blob.data() + location;
    if (DistanceSize() == 8)
    {
        memcpy(slot, &value, 8);
        if (m_SwapEndianess)
            SwapEndianBytes(slot, 8);
    }
    else
    {
        const SInt32 distance = (SInt32)value;
        memcpy(slot, &distance, 4);
        if (m_SwapEndianess)
            SwapEndianBytes(slot, 4);
    }
}

void BlobWrite::TransferPtrImpl(bool nonNull, ReduceCopyData* reduceCopy, size_t align)
{
    TypeContext& top = m_Context.back();
    // Predicts where the next Push will land: with 20 bytes written, align 16 and the slot at 8,
    // the target is 32 and the distance 24.
    const size_t target = AlignUp(m_Blob.size(), align);
    const size_t slot = (size_t)top.offset + top.runningOffset;
    Assert(top.runningOffset + DistanceSize() <= top.size);
    if (slot + DistanceSize() > m_Blob.size())
        m_Blob.resize_initialized(slot + DistanceSize(), 0);
    WritePtrValueAtLocation(slot, nonNull ? (SInt64)(target - slot) : 0);
    if (reduceCopy != nullptr)
    {
        if (nonNull)
            *reduceCopy = {(UInt32)slot, (UInt32)target, (UInt32)m_Blob.size()};
        else
            *reduceCopy = {kNoPointer, kNoPointer, kNoPointer};
    }
    top.runningOffset += (UInt32)DistanceSize();
    m_NextIsNewBlock = nonNull;
}

void BlobWrite::ReduceCopyImpl(const ReduceCopyData& reduceCopy, size_t align)
{
    if (!m_ReduceCopy || reduceCopy.ptrPosition == kNoPointer)
        return;
    const size_t target = reduceCopy.dataStart;
    // Runs to the buffer's end, so blocks placed for the target's own pointers are compared and
    // cut along with it.
    const size_t length = m_Blob.size() - target;
    const size_t slot = reduceCopy.ptrPosition;
    const size_t slotEnd = slot + DistanceSize();
    const UInt8* bytes = m_Blob.data();
    for (size_t p = 0; p < target; p += align)
    {
        // The shared bytes must survive the cut and must not include the slot being rewritten.
        if (p + length > reduceCopy.blobSize)
            break;
        if (p < slotEnd && slot < p + length)
            continue;
        if (memcmp(bytes + p, bytes + target, length) == 0)
        {
            // A match at 16 for a slot at 40 stores -24.
            WritePtrValueAtLocation(slot, (SInt64)p - (SInt64)slot);
            m_Blob.resize_uninitialized(reduceCopy.blobSize);
            return;
        }
    }
}

void* CopyBlobBytes(const BlobWrite::container& blob, MemLabelId label)
{
    // 16 is the largest alignment the header requests, so aligned offsets become aligned
    // addresses.
    void* copy = ORVEX_MALLOC_ALIGNED(label, blob.size() > 0 ? blob.size() : 16, 16);
    if (copy != nullptr && blob.size() > 0)
        memcpy(copy, blob.data(), blob.size());
    return copy;
}
