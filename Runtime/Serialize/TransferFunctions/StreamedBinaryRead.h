#pragma once

// Stand-in for the streamed reader; the serialization layer's reader replaces it here.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

// Reads raw values in declaration order through a cached reader; kSwap reads 16-, 32- and
// 64-bit values byte-swapped. A read past the end, or a count larger than the bytes left, fails
// the whole read: it is logged once, the value keeps its contents and HasFailed() answers true.
// Besides its flags the reader carries a user word and the memory label for the objects it reads.
template <bool kSwap> class StreamedBinaryRead : public TransferFunctionBase
{
  public:
    // A reader with nothing to read until Init and InitRead on the returned cached reader.
    StreamedBinaryRead()
        : TransferFunctionBase(kNoTransferInstructionFlags)
        , m_UserData(nullptr)
        , m_MemLabel(kMemDefault)
        , m_Failed(false)
        , m_Bytes(nullptr)
        , m_ByteSource(nullptr, 0, 1)
    {
    }
    // Reads size bytes at data, which must outlive the reader.
    StreamedBinaryRead(const void* data, size_t size, int flags = kNoTransferInstructionFlags)
        : TransferFunctionBase(flags)
        , m_UserData(nullptr)
        , m_MemLabel(kMemDefault)
        , m_Failed(false)
        , m_Bytes((UInt8*)data)
        , m_ByteSource(&m_Bytes, size, size == 0 ? 1 : size)
    {
        m_Cache.InitRead(m_ByteSource, 0, size);
    }
    StreamedBinaryRead(const StreamedBinaryRead&) = delete;
    StreamedBinaryRead& operator=(const StreamedBinaryRead&) = delete;

    // Sets the record; the caller gives the returned reader its source (InitRead) and ends it.
    CachedReader& Init(int flags, void* userData, MemLabelId label)
    {
        m_Flags = flags;
        m_UserData = userData;
        m_MemLabel = label;
        m_Failed = false;
        return m_Cache;
    }
    CachedReader& GetCachedReader() { return m_Cache; }
    void* GetUserData() const { return m_UserData; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    bool ConvertEndianess() const { return kSwap; }

    template <class T> void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data)
    {
        T value;
        if (!ReadDirect(&value, sizeof(T)))
            return;
        if (kSwap)
            SwapBytes(&value, sizeof(T));
        data = value;
    }

    template <class Container> void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        SInt32 count = 0;
        if (!ReadCount(count))
            return;
        data.clear();
        data.resize((size_t)count);
        for (typename Container::iterator it = data.begin(); it != data.end() && !m_Failed; ++it)
            Transfer(*it, "data");
    }

    void TransferString(std::string& text)
    {
        SInt32 count = 0;
        if (!ReadCount(count))
            return;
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
        if (m_Failed)
            return;
        int instanceID = fileID;
        if (NeedsInstanceIDRemapping())
        {
            LocalSerializedObjectIdentifier identifier;
            identifier.localSerializedFileIndex = fileID;
            identifier.localIdentifierInFile = pathID;
            LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
        }
        data.SetInstanceID(instanceID);
    }

    // Skips to the next multiple of 4 bytes from the start.
    void Align()
    {
        const size_t pad = (4 - (m_Cache.GetPosition() & 3)) & 3;
        UInt8 skipped[3];
        ReadDirect(skipped, pad);
    }

    bool ReadDirect(void* data, size_t size)
    {
        if (m_Failed)
            return false;
        if (BytesLeft() < size || !m_Cache.Read(data, size))
        {
            Fail("The serialized data ends before the object was read completely.");
            return false;
        }
        return true;
    }

    bool HasFailed() const { return m_Failed; }
    size_t GetPosition() const { return m_Cache.GetPosition(); }
    bool IsAtEnd() const { return BytesLeft() == 0; }

    static void SwapBytes(void* data, size_t size)
    {
        UInt8* bytes = (UInt8*)data;
        for (size_t i = 0; i < size / 2; ++i)
        {
            const UInt8 b = bytes[i];
            bytes[i] = bytes[size - 1 - i];
            bytes[size - 1 - i] = b;
        }
    }

  private:
    // Every element takes at least one byte, so a count beyond the bytes left is corrupt.
    bool ReadCount(SInt32& count)
    {
        TransferBasicData(count);
        if (m_Failed)
            return false;
        if (count < 0 || (size_t)count > BytesLeft())
        {
            Fail("The serialized data holds an array or string size larger than the data left.");
            return false;
        }
        return true;
    }

    void Fail(const char* message)
    {
        m_Failed = true;
        ErrorString(message);
    }

    size_t BytesLeft() const { return m_Cache.GetEnd() - m_Cache.GetPosition(); }

    void* m_UserData;
    MemLabelId m_MemLabel;
    bool m_Failed;
    UInt8* m_Bytes; // the one block of the byte-range form
    MemoryCacherReadBlocks m_ByteSource;
    CachedReader m_Cache;
};
