#pragma once

// Writes fields in declaration order through a cached writer: plain values at their natural
// width with no padding, containers as an int32 count and the elements, strings as an int32
// length, the characters and alignment to 4. kSwap writes every 2-, 4- and 8-byte value
// byte-reversed.

#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// Maps the references of the file being written (a file builder's own table); without one they go
// through the persistent manager's write name space.
class WriteReferenceMap
{
  public:
    virtual ~WriteReferenceMap() {}
    // {0, 0} for a reference that does not lead into a written file.
    virtual LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int instanceID) = 0;
};

template <bool kSwap> class StreamedBinaryWrite : public TransferFunctionBase
{
  public:
    StreamedBinaryWrite()
        : TransferFunctionBase(kNoTransferInstructionFlags)
        , m_Target(BuildTargetSelection::NoTarget())
        , m_ReferenceMap(nullptr)
    {
    }
    StreamedBinaryWrite(const StreamedBinaryWrite&) = delete;
    StreamedBinaryWrite& operator=(const StreamedBinaryWrite&) = delete;

    // Sets the flags and the build target; the caller attaches the returned writer to its sink
    // (InitWrite) and completes it after the transfer.
    CachedWriter& Init(int flags, BuildTargetSelection target)
    {
        m_Flags = flags;
        m_Target = target;
        m_UserData = nullptr;
        return m_Cache;
    }
    CachedWriter& GetCachedWriter() { return m_Cache; }
    BuildTargetSelection GetBuildTarget() const { return m_Target; }
    // Not owned; null restores the persistent manager's mapping.
    void SetReferenceMap(WriteReferenceMap* map) { m_ReferenceMap = map; }

    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsReadingPPtr() const { return false; }
    bool ConvertEndianess() const { return kSwap; }

    template <class T> void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, int = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(const T& data)
    {
        if (kSwap)
        {
            T value = data;
            SwapEndianBytes(&value, sizeof(T));
            m_Cache.Write(value);
        }
        else
            m_Cache.Write(data);
    }

    template <class Container> void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        const SInt32 count = (SInt32)data.size();
        TransferBasicData(count);
        if constexpr (IsContiguousBasicArray<Container>::value)
        {
            if (!kSwap || sizeof(typename Container::value_type) == 1)
            {
                if (count > 0)
                    m_Cache.Write(&data[0], (size_t)count * sizeof(typename Container::value_type));
                return;
            }
        }
        for (typename Container::iterator it = data.begin(); it != data.end(); ++it)
            Transfer(*it, "data");
    }
    template <class Container> void TransferSTLStyleMap(Container& data, int /*metaFlags*/ = 0)
    {
        const SInt32 count = (SInt32)data.size();
        TransferBasicData(count);
        for (typename Container::iterator it = data.begin(); it != data.end(); ++it)
        {
            typename ContainerElement<Container>::Type element = *it;
            Transfer(element, "data");
        }
    }

    void TransferString(const std::string& text) { TransferString(text.data(), text.size()); }
    void TransferString(const char* text, size_t length)
    {
        const SInt32 count = (SInt32)length;
        TransferBasicData(count);
        if (length > 0)
            m_Cache.Write(text, length);
        Align();
    }

    template <class T> void TransferPPtr(PPtr<T>& data)
    {
        LocalSerializedObjectIdentifier identifier;
        if (NeedsInstanceIDRemapping() && m_ReferenceMap != nullptr)
            identifier = m_ReferenceMap->InstanceIDToLocalSerializedObjectIdentifier(data.GetInstanceID());
        else if (NeedsInstanceIDRemapping())
            InstanceIDToLocalSerializedObjectIdentifier(data.GetInstanceID(), identifier);
        else
            identifier.localSerializedFileIndex = data.GetInstanceID();
        TransferBasicData((SInt32)identifier.localSerializedFileIndex); // "m_FileID"
        TransferBasicData((SInt64)identifier.localIdentifierInFile);    // "m_PathID"
    }

    void TransferTypeless(SInt32* byteSize, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        TransferBasicData(*byteSize);
    }
    void TransferTypelessData(SInt32 byteSize, void* data, int /*metaFlags*/ = 0)
    {
        if (byteSize > 0 && data != nullptr)
            m_Cache.Write(data, (size_t)byteSize);
        Align();
    }

    // Pads with zeros to a multiple of 4 bytes from the start of the sink.
    void Align() { m_Cache.Align4Write(); }
    void WriteDirect(const void* data, size_t size)
    {
        if (size > 0)
            m_Cache.Write(data, size);
    }
    // True when the sink could not take every byte.
    bool HasFailed() const { return m_Cache.HasFailed(); }

  private:
    BuildTargetSelection m_Target;
    WriteReferenceMap* m_ReferenceMap;
    CachedWriter m_Cache;
};
