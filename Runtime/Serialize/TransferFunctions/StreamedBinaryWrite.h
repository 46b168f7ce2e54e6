#pragma once

// Stand-in for the streamed writer; the serialization layer's writer replaces it here.

#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>

// The sink a writer uses until Init attaches its cached writer elsewhere: one growing byte
// array, so that GetData() hands the bytes over in one piece.
class StreamedBinaryWriteArraySink : public CacheWriterBase
{
  public:
    enum
    {
        kBlockSize = 256
    };
    explicit StreamedBinaryWriteArraySink(dynamic_array<UInt8>& data)
        : m_Data(data)
    {
    }
    bool CompleteWriting(size_t length) override
    {
        m_Data.resize_uninitialized(length);
        return true;
    }
    // Only one block is locked at a time, so growing the array moves no block in use.
    void LockCacheBlock(size_t block, UInt8** start, UInt8** end) override
    {
        const size_t needed = (block + 1) * kBlockSize;
        if (m_Data.size() < needed && !GrowTo(needed))
        {
            *start = *end = nullptr;
            return;
        }
        *start = m_Data.data() + block * kBlockSize;
        *end = *start + kBlockSize;
    }
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data.size(); }

  private:
    bool GrowTo(size_t size)
    {
        if (size > m_Data.capacity() && !m_Data.reserve(size > 2 * m_Data.capacity() ? size : 2 * m_Data.capacity()))
            return false;
        m_Data.resize_uninitialized(size);
        return true;
    }
    dynamic_array<UInt8>& m_Data;
};

// Writes raw values in declaration order through a cached writer; kSwap writes 16-, 32- and
// 64-bit values byte-swapped. Until Init attaches the cached writer to another sink, the bytes
// go into the writer's own array (GetData()).
template <bool kSwap> class StreamedBinaryWrite : public TransferFunctionBase
{
  public:
    explicit StreamedBinaryWrite(int flags = kNoTransferInstructionFlags)
        : TransferFunctionBase(flags)
        , m_Target(BuildTargetSelection::NoTarget())
        , m_Data(kMemSerialization)
        , m_ArraySink(m_Data)
    {
        m_Cache.InitWrite(m_ArraySink);
    }
    StreamedBinaryWrite(const StreamedBinaryWrite&) = delete;
    StreamedBinaryWrite& operator=(const StreamedBinaryWrite&) = delete;

    // Sets the flags and the build target; the caller attaches the returned writer to its sink
    // (InitWrite) and completes it after the transfer.
    CachedWriter& Init(int flags, BuildTargetSelection target)
    {
        m_Flags = flags;
        m_Target = target;
        return m_Cache;
    }
    CachedWriter& GetCachedWriter() { return m_Cache; }
    BuildTargetSelection GetBuildTarget() const { return m_Target; }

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
        const size_t pad = (4 - (m_Cache.GetPosition() & 3)) & 3;
        WriteDirect(kZeros, pad);
    }

    void WriteDirect(const void* data, size_t size) { m_Cache.Write(data, size); }

    // True when the sink could not take every byte.
    bool HasFailed() const { return m_Cache.HasFailed(); }
    size_t GetPosition() const { return m_Cache.GetPosition(); }
    // The bytes written into the writer's own array so far (empty once Init attached it
    // elsewhere); writing may go on afterwards.
    const dynamic_array<UInt8>& GetData()
    {
        if (m_Cache.GetCacheWriter() == &m_ArraySink)
            m_Cache.CompleteWriting();
        return m_Data;
    }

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
    BuildTargetSelection m_Target;
    dynamic_array<UInt8> m_Data;
    StreamedBinaryWriteArraySink m_ArraySink;
    CachedWriter m_Cache;
};
