#pragma once

// Reads fields in declaration order from a cached reader, in the layout StreamedBinaryWrite
// wrote; kSwap reads every 2-, 4- and 8-byte value byte-reversed. No names, no types: data is
// read only by the same Transfer functions that wrote it. Corrupt data (a read outside the range,
// a count the bytes left cannot hold) sets the reader's sticky out-of-bounds flag once, with the
// corruption message; from then on values read as zeros and containers stay as they are.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// The instance ID a stored reference stands for: with local file references the pair goes
// through the persistent manager, otherwise the file-ID slot holds the instance ID itself.
inline int ResolvePPtr(SInt32 fileID, SInt64 pathID, int flags)
{
    if ((flags & kTransferLocalFileReferences) == 0)
        return fileID;
    LocalSerializedObjectIdentifier identifier;
    identifier.localSerializedFileIndex = fileID;
    identifier.localIdentifierInFile = pathID;
    int instanceID = 0;
    LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
    return instanceID;
}

template <bool kSwap> class StreamedBinaryRead : public TransferFunctionBase
{
  public:
    StreamedBinaryRead()
        : TransferFunctionBase(kNoTransferInstructionFlags)
        , m_MemLabel(kMemDefault)
    {
    }
    StreamedBinaryRead(const StreamedBinaryRead&) = delete;
    StreamedBinaryRead& operator=(const StreamedBinaryRead&) = delete;

    // Sets the record; the caller attaches the returned reader (InitRead) and ends it.
    CachedReader& Init(int flags, void* userData, MemLabelId label)
    {
        m_Flags = flags;
        m_UserData = userData;
        m_MemLabel = label;
        return m_Cache;
    }
    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    bool ConvertEndianess() const { return kSwap; }
    bool HasFailed() const { return m_Cache.IsOutOfBounds(); }

    template <class T> void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, int = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
        if (kSwap)
            SwapEndianBytes(&data, sizeof(T));
    }
    // A stored byte other than 0 or 1 is still a bool: any non-zero byte reads as true.
    void TransferBasicData(bool& data)
    {
        UInt8 byte = 0;
        m_Cache.Read(byte);
        data = byte != 0;
    }

    template <class Container> void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        typedef typename Container::value_type T;
        if (m_Cache.GetActiveResourceImage() != nullptr)
        {
            ReadFromResourceImage(data);
            return;
        }
        SInt32 count = 0;
        const size_t elementSize =
            IsContiguousBasicArray<Container>::value ? sizeof(T) : StoredElementMinimumSize<T>::value;
        if (!ReadCount(count, elementSize))
            return;
        if constexpr (IsContiguousBasicArray<Container>::value)
        {
            ResizeForOverwrite(data, (size_t)count);
            if (count == 0)
                return;
            if (data.size() != (size_t)count)
            {
                // The allocation failed: nothing can be read into it.
                m_Cache.SetCorrupted();
                return;
            }
            ReadDirect(&data[0], (size_t)count * sizeof(T));
            if (kSwap && sizeof(T) > 1)
            {
                for (SInt32 i = 0; i < count; ++i)
                    SwapEndianBytes(&data[(size_t)i], sizeof(T));
            }
        }
        else
        {
            data.resize((size_t)count);
            if (data.size() != (size_t)count)
            {
                // The allocation failed: the elements cannot be read.
                m_Cache.SetCorrupted();
                return;
            }
            for (typename Container::iterator it = data.begin(); it != data.end() && !HasFailed(); ++it)
                Transfer(*it, "data");
        }
    }

    // Unique keys: a later duplicate is dropped.
    template <class Container> void TransferSTLStyleMap(Container& data, int /*metaFlags*/ = 0)
    {
        SInt32 count = 0;
        if (!ReadCount(count, 1))
            return;
        data.clear();
        for (SInt32 i = 0; i < count && !HasFailed(); ++i)
        {
            typename ContainerElement<Container>::Type element;
            Transfer(element, "data");
            data.insert(element);
        }
    }

    void TransferString(std::string& text)
    {
        SInt32 count = 0;
        if (!ReadCount(count, 1))
            return;
        // Reading over a string of the same length (a re-read, a revert) needs no library call.
        if (text.size() != (size_t)count)
            text.resize((size_t)count);
        if (count > 0)
            ReadDirect(&text[0], (size_t)count);
        Align();
    }

    template <class T> void TransferPPtr(PPtr<T>& data)
    {
        SInt32 fileID = 0;
        SInt64 pathID = 0;
        TransferBasicData(fileID); // "m_FileID"
        TransferBasicData(pathID); // "m_PathID"
        if (HasFailed())
            return;
        data.SetInstanceID(ResolvePPtr(fileID, pathID, m_Flags));
    }

    void TransferTypeless(SInt32* byteSize, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        SInt32 count = 0;
        TransferBasicData(count);
        *byteSize = count;
    }
    // Reads size bytes into data, or skips them when data is null, then aligns.
    void TransferTypelessData(SInt32 byteSize, void* data, int /*metaFlags*/ = 0)
    {
        if (byteSize <= 0)
            return;
        if (data != nullptr)
            ReadDirect(data, (size_t)byteSize);
        else
            m_Cache.Skip((size_t)byteSize);
        Align();
    }

    void ReadDirect(void* data, size_t size) { m_Cache.Read(data, size); }
    void Align() { m_Cache.Align4Read(); }

  private:
    // The stream holds the count and the data's offset in the active image; a dynamic_array then
    // refers to the image's memory without owning it, other containers stay as they are.
    template <class Container> void ReadFromResourceImage(Container& data)
    {
        SInt32 count = 0;
        UInt32 offset = 0;
        TransferBasicData(count);
        TransferBasicData(offset);
        const size_t elementSize = sizeof(typename Container::value_type);
        UInt8* fetched = nullptr;
        if (!HasFailed() && count >= 0 && (UInt64)count * elementSize <= 0xFFFFFFFFu)
            fetched = m_Cache.FetchResourceImageData(offset, (UInt32)(count * elementSize));
        else if (!HasFailed())
            m_Cache.SetCorrupted();
        m_Cache.SetActiveResourceImage(nullptr);
        if constexpr (IsDynamicArray<Container>::value)
        {
            typedef typename Container::value_type T;
            // Misaligned elements would not be values.
            if (fetched != nullptr && ((uintptr_t)fetched % alignof(T)) != 0)
                m_Cache.SetCorrupted();
            else if (fetched != nullptr)
                data.assign_external((T*)fetched, (T*)fetched + count);
        }
    }

    // A negative count, or one the bytes left cannot hold, is corrupt data: refused before any
    // container is resized.
    __attribute__((always_inline)) bool ReadCount(SInt32& count, size_t elementSize)
    {
        TransferBasicData(count);
        // Elements the locked block still holds fit the range. That block serves nothing once the
        // reader has failed, so a failed reader never passes here.
        const size_t inBlock = m_Cache.GetBytesLeftInBlock();
        if (count >= 0 && (UInt64)count * elementSize <= inBlock && inBlock != 0)
            return true;
        return CheckCountPastBlock(count, elementSize);
    }
    // The rest of the check, out of the way of the common case.
    __attribute__((noinline)) bool CheckCountPastBlock(SInt32 count, size_t elementSize)
    {
        if (HasFailed())
            return false;
        if (count < 0 || (UInt64)count * elementSize > m_Cache.GetBytesLeft())
        {
            m_Cache.SetCorrupted();
            return false;
        }
        return true;
    }

    MemLabelId m_MemLabel;
    CachedReader m_Cache;
};
