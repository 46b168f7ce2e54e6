#pragma once

// Stand-in for the streamed writer (in memory only); the serialization layer's writer with its
// cached block writer replaces it here.

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>

// Writes raw values in declaration order into a growing byte array; kSwap writes 16-, 32- and
// 64-bit values byte-swapped.
template <bool kSwap> class StreamedBinaryWrite : public TransferFunctionBase
{
  public:
    explicit StreamedBinaryWrite(int flags = kNoTransferInstructionFlags)
        : TransferFunctionBase(flags)
        , m_Data(kMemSerialization)
    {
    }

    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsReadingPPtr() const { return false; }
    bool ConvertEndianess() const { return kSwap; }

    template <class T> void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferBasicData(const T& data)
    {
        T value = data;
        if (kSwap)
            SwapBytes(&value, sizeof(T));
        WriteDirect(&value, sizeof(T));
    }

    template <class Container> void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        const SInt32 count = (SInt32)data.size();
        TransferBasicData(count);
        for (typename Container::iterator it = data.begin(); it != data.end(); ++it)
            Transfer(*it, "data");
    }

    void TransferString(const std::string& text) { TransferString(text.c_str(), text.size()); }
    void TransferString(const char* text, size_t length)
    {
        const SInt32 count = (SInt32)length;
        TransferBasicData(count);
        WriteDirect(text, length);
        Align();
    }

    template <class T> void TransferPPtr(PPtr<T>& data)
    {
        LocalSerializedObjectIdentifier identifier;
        if (NeedsInstanceIDRemapping())
            InstanceIDToLocalSerializedObjectIdentifier(data.GetInstanceID(), identifier);
        else
            identifier.localSerializedFileIndex = data.GetInstanceID();
        TransferBasicData((SInt32)identifier.localSerializedFileIndex); // "m_FileID"
        TransferBasicData((SInt64)identifier.localIdentifierInFile);    // "m_PathID"
    }

    // Pads with zeros to a multiple of 4 bytes.
    void Align()
    {
        static const UInt8 kZeros[3] = {0, 0, 0};
        const size_t pad = (4 - (m_Data.size() & 3)) & 3;
        WriteDirect(kZeros, pad);
    }

    void WriteDirect(const void* data, size_t size)
    {
        const UInt8* bytes = (const UInt8*)data;
        for (size_t i = 0; i < size; ++i)
            m_Data.push_back(bytes[i]);
    }

    // Writing into memory does not fail; present so that transfers can ask either direction.
    bool HasFailed() const { return false; }
    size_t GetPosition() const { return m_Data.size(); }
    const dynamic_array<UInt8>& GetData() const { return m_Data; }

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
    dynamic_array<UInt8> m_Data;
};
