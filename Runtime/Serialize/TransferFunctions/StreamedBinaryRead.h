#pragma once

// Stand-in for the streamed reader (in memory only); the serialization layer's reader with its
// cached block reader replaces it here.

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

// Reads raw values in declaration order from a byte range; kSwap reads 16-, 32- and 64-bit
// values byte-swapped. A read past the end, or a count larger than the bytes left, fails the
// whole read: it is logged once, the value keeps its contents and HasFailed() answers true.
template <bool kSwap> class StreamedBinaryRead : public TransferFunctionBase
{
  public:
    StreamedBinaryRead(const void* data, size_t size, int flags = kNoTransferInstructionFlags)
        : TransferFunctionBase(flags)
        , m_Begin((const UInt8*)data)
        , m_Cursor((const UInt8*)data)
        , m_End((const UInt8*)data + size)
        , m_Failed(false)
    {
    }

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
        text.assign((const char*)m_Cursor, (size_t)count);
        m_Cursor += count;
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
        const size_t pad = (4 - ((size_t)(m_Cursor - m_Begin) & 3)) & 3;
        UInt8 skipped[3];
        ReadDirect(skipped, pad);
    }

    bool ReadDirect(void* data, size_t size)
    {
        if (m_Failed)
            return false;
        if ((size_t)(m_End - m_Cursor) < size)
        {
            Fail("The serialized data ends before the object was read completely.");
            return false;
        }
        memcpy(data, m_Cursor, size);
        m_Cursor += size;
        return true;
    }

    bool HasFailed() const { return m_Failed; }
    size_t GetPosition() const { return (size_t)(m_Cursor - m_Begin); }
    bool IsAtEnd() const { return m_Cursor == m_End; }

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
        if (count < 0 || (size_t)count > (size_t)(m_End - m_Cursor))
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

    const UInt8* m_Begin;
    const UInt8* m_Cursor;
    const UInt8* m_End;
    bool m_Failed;
};
