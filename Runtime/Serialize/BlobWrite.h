#pragma once

// The transfer kind that lays out a tree of plain structures linked by OffsetPtr members as one
// position-independent block: every structure goes into one growing buffer at naturally aligned
// offsets, every OffsetPtr holds the distance to where its target is placed, and each target is
// placed behind everything written so far. It writes for another byte order and for targets with
// 8-byte pointer slots, and can share identical sub-blocks.
//
// Pointer slots: 4 bytes on 32-bit targets, 8 on the 64-bit ones (19, 24, 25); on target -2 (the
// player's own memory) the x86_64 form of OffsetPtr.h: one 8-byte distance. Plain values: bool and
// UInt8 1 byte, other plain values their size, aligned to at most 4. A structure is aligned to 16 when its in-memory type is (it holds four-float
// vectors), else to 4; a block it opens is its in-memory size, which holds what any target writes
// for it.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <type_traits>

// The instruction bit of a build whose target reads blobs.
const int kTransferBlobification = 0x4000000;

class BlobWrite : public TransferFunctionBase
{
  public:
    typedef dynamic_array<UInt8> container;

    // One open block: where it starts, where its next member goes, the structure it holds and its
    // size.
    struct TypeContext
    {
        UInt32 offset;
        UInt32 runningOffset;
        const void* source;
        UInt32 size;
    };
    // Where a pointer's target was placed: the slot, the target, the buffer size before it; all
    // 0xfffff for a null pointer.
    struct ReduceCopyData
    {
        UInt32 ptrPosition;
        UInt32 dataStart;
        UInt32 blobSize;
    };

    // The buffer is the caller's; what is written is appended to it.
    BlobWrite(container& blob, int flags, int platform);

    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool ConvertEndianess() const { return m_SwapEndianess; }
    int GetBuildTargetPlatform() const { return m_TargetPlatform; }

    // Shares identical blocks when set (a quadratic byte comparison per pointer).
    void SetReduceCopy(bool reduce) { m_ReduceCopy = reduce; }

    template <class T> void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        const bool pushed = m_NextIsNewBlock;
        if (pushed)
            Push(BlockSizeOf<T>(), &data, AlignOf<T>());
        AlignRunning(AlignOf<T>());
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            WritePlain(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
        if (pushed)
            Pop();
    }

    template <class T> void Transfer(OffsetPtr<T>& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        const bool pushed = OpenSlot(&data);
        ReduceCopyData reduceCopy;
        T* target = data.Get();
        TransferPtrImpl(target != nullptr, &reduceCopy, AlignOf<T>());
        if (target != nullptr)
            Transfer(*target, "data"); // the next value: its own block behind everything so far
        ReduceCopyImpl(reduceCopy, AlignOf<T>());
        if (pushed)
            Pop();
    }

    template <class T> void Transfer(OffsetPtrArrayTransfer<T>& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        const bool pushed = OpenSlot(&data.m_Data);
        ReduceCopyData reduceCopy;
        // An empty array is a null link, whatever its source link holds.
        T* elements = data.m_Count != 0 ? data.m_Data.Get() : nullptr;
        TransferPtrImpl(elements != nullptr, &reduceCopy, AlignOf<T>());
        if (elements != nullptr)
        {
            Push((size_t)data.m_Count * BlockSizeOf<T>(), elements, AlignOf<T>());
            for (UInt32 i = 0; i < data.m_Count; ++i)
                Transfer(elements[i], "data");
            Pop();
        }
        ReduceCopyImpl(reduceCopy, AlignOf<T>());
        if (pushed)
            Pop();
    }

    template <class T, size_t N> void Transfer(StaticArrayTransfer<T, N>& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        const bool pushed = m_NextIsNewBlock;
        if (pushed)
            Push(N * BlockSizeOf<T>(), data.m_Data, AlignOf<T>() > 4 ? AlignOf<T>() : 4);
        AlignRunning(4);
        for (size_t i = 0; i < N; ++i)
            Transfer(data.m_Data[i], "data");
        if (pushed)
            Pop();
    }

    // Opens a block: at the buffer's end rounded up to align (a power of 2), size bytes of zeros.
    void Push(size_t size, const void* source, size_t align);
    // Writes the pointer slot at the running offset and steps over it; the next value opens a new
    // block when the pointer is not null.
    void TransferPtrImpl(bool nonNull, ReduceCopyData* reduceCopy, size_t align);
    // With sharing on: when the bytes written for the pointer's target already occur earlier in
    // the buffer, points the slot there and cuts the copy off.
    void ReduceCopyImpl(const ReduceCopyData& reduceCopy, size_t align);
    // A pointer value at a buffer offset, in the target's slot width and byte order.
    void WritePtrValueAtLocation(size_t location, SInt64 value);

    // The player's own pointers carry no cached address word: their 8 bytes are the distance.
    bool HasOffsetPtrWithDebugPtr() const { return false; }
    bool AllowDataLayoutValidation() const
    {
        return m_Use64Ptr == (m_TargetPlatform != BuildTargetSelection::kNoTargetPlatform);
    }
    // Bytes of a pointer slot: 8 on 64-bit targets and in the player's own form, else 4.
    static size_t PointerSlotSize(int platform)
    {
        return IsBuildTarget64BitBlob(platform) || platform == BuildTargetSelection::kNoTargetPlatform ? 8 : 4;
    }
    void ValidateSerializedLayout(const void* /*data*/, size_t /*size*/) {}

    static bool IsBuildTarget64BitBlob(int platform) { return platform == 19 || platform == 24 || platform == 25; }
    static bool DoesBuildTargetSupportBlobification(int /*platform*/, int flags)
    {
        return (flags & kTransferBlobification) != 0;
    }

  private:
    template <class T> static size_t AlignOf()
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            return sizeof(T) < 4 ? sizeof(T) : 4;
        else
            return alignof(T) >= 16 ? 16 : 4;
    }
    template <class T> static size_t BlockSizeOf()
    {
        const size_t align = AlignOf<T>();
        return (sizeof(T) + align - 1) & ~(align - 1);
    }

    // Steps 1 and 2 for a pointer slot: a block when the slot is the next value, then alignment 4.
    bool OpenSlot(const void* slot)
    {
        const bool pushed = m_NextIsNewBlock;
        if (pushed)
            Push(sizeof(OffsetPtr<int>), slot, 4);
        AlignRunning(4);
        return pushed;
    }
    void Pop() { m_Context.pop_back(); }
    // Block offset + running offset becomes a multiple of align.
    void AlignRunning(size_t align);
    // Bytes of the distance in a pointer slot: 8 on 64-bit targets and in the player's own form.
    size_t DistanceSize() const;
    // Writes size bytes at the running offset (reversed when swapping) and steps over them.
    void WriteBytes(const void* data, size_t size);
    template <class T> void WritePlain(const T& data)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            const UInt8 byte = data ? 1 : 0;
            WriteBytes(&byte, 1);
        }
        else
            WriteBytes(&data, sizeof(T));
    }

    container& m_Blob;
    int m_TargetPlatform;
    bool m_NextIsNewBlock;
    bool m_ReduceCopy;
    bool m_Use64Ptr;
    bool m_SwapEndianess;
    dynamic_array<TypeContext> m_Context; // the open blocks, innermost last
};

template <> struct IsBlobLayoutTransfer<BlobWrite>
{
    static const bool value = true;
};

// Deep-copies a constant tree into one allocation of label, 16-byte aligned, in the player's own
// form (no sharing); size gets the bytes. Free it with ORVEX_FREE(label, ...).
template <class T> T* CopyBlob(T& root, MemLabelId label, size_t& size);
// The allocation behind CopyBlob.
void* CopyBlobBytes(const BlobWrite::container& blob, MemLabelId label);

template <class T> T* CopyBlob(T& root, MemLabelId label, size_t& size)
{
    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, BuildTargetSelection::kNoTargetPlatform);
    writer.Transfer(root, "Base");
    size = blob.size();
    return (T*)CopyBlobBytes(blob, label);
}
