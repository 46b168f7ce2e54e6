#pragma once

// Reads an object whose stored layout differs from the running code's: the stored type tree is
// walked to find each requested field by name (or an allowed former name), its data is read in
// place, converted from the stored plain type, or left alone when the data has no such field;
// stored fields nobody asks for are skipped. Corrupt data (a position outside the range, a count
// the bytes left cannot hold) logs the corruption message once and stops the read: every later
// field keeps its value.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

class SafeBinaryRead : public TransferFunctionBase
{
  public:
    typedef bool ConversionFunction(void* data, SafeBinaryRead& transfer);

    // BeginTransfer results.
    enum
    {
        kMaxStackDepth = 257,
    };
    enum
    {
        kNeedConversion = -1,
        kNotFound = 0,
        kMatchesType = 1,
        kFastPathMatchesType = 2,
    };

    struct StackedInfo
    {
        TypeTreeIterator type;       // the stored node of this field
        const char* currentTypeName; // the type name the running code asked with
        SInt64 bytePosition;         // absolute position of the field's data
        int version;                 // what the running class declared with SetVersion
        SInt64 cachedBytePosition;   // where the next search among the children starts
        TypeTreeIterator cachedIterator;
    };
    struct ArrayPositionInfo
    {
        SInt64 arrayPosition;       // index of the next element
        SInt64 cachedBytePosition;  // of the last element found by walking, -1 none
        SInt64 cachedArrayPosition; // its index, 2147483647 none
    };

    SafeBinaryRead();
    SafeBinaryRead(const SafeBinaryRead&) = delete;
    SafeBinaryRead& operator=(const SafeBinaryRead&) = delete;

    // The caller attaches the returned reader with InitRead(source, bytePosition, byteSize).
    CachedReader& Init(const TypeTreeIterator& oldBase, SInt64 bytePosition, SInt64 byteSize, int flags,
                       MemLabelId label);
    // A reader for the parent's current field alone, over the parent's source.
    CachedReader& Init(SafeBinaryRead& parent);
    void OverrideRootTypeName(const char* typeName);
    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapBytes) != 0; }
    bool HasFailed() const { return m_Cache.IsOutOfBounds(); }
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    bool BeginObjectTransfer(const Object& object)
    {
        ConversionFunction* converter = nullptr;
        return BeginTransfer("Base", object.GetClassName().c_str(), &converter, true) != kNotFound;
    }
    void EndObjectTransfer() { EndTransfer(); }

    // A plain field is mostly a replayed lookup and one read, about as costly as a call: it is
    // transferred inline.
    template <class T> __attribute__((always_inline)) void Transfer(T& data, const char* name, int /*metaFlags*/ = 0)
    {
        if constexpr (SerializeTraits<T>::kIsBasicType)
            TransferField(data, name, SerializeTraits<T>::GetTypeString());
        else
            TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString());
    }
    template <class T> void TransferWithTypeString(T& data, const char* name, const char* typeName, int = 0)
    {
        TransferField(data, name, typeName);
    }

  private:
    template <class T> __attribute__((always_inline)) void TransferField(T& data, const char* name, const char* typeName)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (std::is_arithmetic<T>::value)
        {
            // A replayed plain field of the stored type is read in place: its level would only
            // hold the position.
            const ReplayEntry* entry = FindReplayed(name, typeName);
            if (entry != nullptr && (entry->result == kMatchesType || entry->result == kFastPathMatchesType))
            {
                ++m_ReplayIndex;
                ReadBasicDataAt(data, m_ReplayElementStart + entry->offset);
                m_DidReadLastProperty = true;
                return;
            }
        }
        ConversionFunction* converter = nullptr;
        const int result = BeginTransfer(name, typeName, &converter, !Traits::kIsBasicType);
        if (result == kNotFound)
            return;
        if (result == kNeedConversion)
        {
            if (converter != nullptr)
                converter(&data, *this);
        }
        else
            Traits::Transfer(data, *this);
        EndTransfer();
    }

  public:

    // A plain value at the current field's position.
    template <class T> void TransferBasicData(T& data) { ReadBasicData(&data, sizeof(T)); }
    // Any non-zero stored byte reads as true.
    void TransferBasicData(bool& data)
    {
        UInt8 byte = 0;
        ReadBasicData(&byte, 1);
        data = byte != 0;
    }

    template <class Container> void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        typedef typename Container::value_type T;
        typedef SerializeTraits<T> Traits;
        SInt32 size = 0;
        if (!BeginArrayTransfer(Orvex::CommonString::gLiteral_Array, Orvex::CommonString::gLiteral_Array,
                                size))
            return;
        data.resize((size_t)size);
        if (size != 0)
        {
            const int result = BeginTransfer(Orvex::CommonString::gLiteral_data, Traits::GetTypeString(),
                                             nullptr, !Traits::kIsBasicType);
            RestartArray();
            if (result == kFastPathMatchesType)
            {
                const SInt64 start = m_CurrentStackInfo->bytePosition;
                const SInt64 elementSize = m_CurrentStackInfo->type->m_ByteSize;
                bool bulk = false;
                if constexpr (IsContiguousBasicArray<Container>::value)
                    bulk = elementSize == (SInt64)sizeof(T);
                // A container may hold fewer elements than stored (a fixed array, a failed
                // allocation): only those are read.
                if (bulk)
                {
                    if (data.size() > 0)
                        ReadBasicArray(&data[0], sizeof(T), data.size(), start);
                }
                else
                {
                    const int replay = BeginReplay();
                    SInt64 i = 0;
                    for (typename Container::iterator it = data.begin(); it != data.end() && !HasFailed();
                         ++it, ++i)
                    {
                        SetFastPathElement(start + i * elementSize, i + 1);
                        Traits::Transfer(*it, *this);
                    }
                    EndReplay(replay);
                }
                EndTransfer();
            }
            else if (result != kNotFound)
            {
                EndTransfer();
                for (typename Container::iterator it = data.begin(); it != data.end() && !HasFailed(); ++it)
                    Transfer(*it, Orvex::CommonString::gLiteral_data);
            }
        }
        EndArrayTransfer();
    }

    template <class Container> void TransferSTLStyleMap(Container& data, int /*metaFlags*/ = 0)
    {
        SInt32 size = 0;
        if (!BeginArrayTransfer(Orvex::CommonString::gLiteral_Array, Orvex::CommonString::gLiteral_Array,
                                size))
            return;
        data.clear();
        for (SInt32 i = 0; i < size && !HasFailed(); ++i)
        {
            typename ContainerElement<Container>::Type element = typename ContainerElement<Container>::Type();
            Transfer(element, Orvex::CommonString::gLiteral_data);
            data.insert(element);
        }
        EndArrayTransfer();
    }

    void TransferString(std::string& text);

    template <class T> void TransferPPtr(PPtr<T>& data)
    {
        SInt32 fileID = 0;
        SInt64 pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        if (!HasFailed())
            data.SetInstanceID(ResolvePPtr(fileID, pathID, m_Flags));
    }

    void TransferTypeless(SInt32* byteSize, const char* name, int metaFlags = 0);
    void TransferTypelessData(SInt32 byteSize, void* data, int metaFlags = 0);

    // The field protocol.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter,
                      bool ignoreTypeMismatch)
    {
        // The replay of a fixed-size array element, inline.
        if (const ReplayEntry* replayed = FindReplayed(name, typeName))
        {
            const ReplayEntry& entry = *replayed;
            ++m_ReplayIndex;
            m_DidReadLastProperty = false;
            if (converter != nullptr)
                *converter = entry.converter;
            if (entry.result != kNotFound)
                PushReplayed(entry, typeName);
            return entry.result;
        }
        return BeginTransferRecorded(name, typeName, converter, ignoreTypeMismatch);
    }
    void EndTransfer()
    {
        if (!m_PositionStack.empty())
            m_PositionStack.pop_back();
        m_CurrentStackInfo = m_PositionStack.empty() ? nullptr : &m_PositionStack.back();
        m_DidReadLastProperty = true;
    }
    bool BeginArrayTransfer(const char* name, const char* typeName, SInt32& size);
    void EndArrayTransfer();
    // Advances position over the stored data of one node; false on corrupt data.
    bool Walk(const TypeTreeIterator& node, SInt64& position);

    // Stored positions come from walking the tree, which knows where the data aligns.
    void Align() {}
    void SetVersion(int version) { m_CurrentStackInfo->version = version; }
    bool IsCurrentVersion() const
    {
        return m_CurrentStackInfo->version == m_CurrentStackInfo->type->m_Version;
    }
    bool IsOldVersion(int version) const { return m_CurrentStackInfo->type->m_Version == version; }
    bool IsVersionSmallerOrEqual(int version) const { return m_CurrentStackInfo->type->m_Version <= version; }

    StackedInfo* GetCurrentStackInfo() { return m_CurrentStackInfo; }
    // Reads size bytes at the current field's position, byte-reversed when the file asks.
    void ReadBasicData(void* data, size_t size)
    {
        ReadBasicDataAt(data, m_CurrentStackInfo->bytePosition, size);
    }

    // Registries.
    static void RegisterConverter(const char* storedType, const char* requestedType,
                                  ConversionFunction* converter);
    static ConversionFunction* FindConverter(const char* storedType, const char* requestedType);
    static void CleanupConverterTable();

  private:
    // Elements of a fixed-size array share one layout: the field requests of the first element
    // are recorded and the later elements replay them by position, without searching, for as
    // long as they ask for the same fields.
    struct ReplayEntry
    {
        const char* name;
        const char* typeName;
        UInt32 matchIndex;
        UInt32 childIndex; // the match's first child, ~0 when it has none
        SInt64 offset;     // from the element's start
        int result;
        ConversionFunction* converter;
    };
    enum
    {
        kReplayOff,
        kReplayRecording,
        kReplayPlaying
    };
    int BeginReplay();
    void EndReplay(int previousMode);
    int BeginTransferSearch(const char* name, const char* typeName, ConversionFunction** converter,
                            bool ignoreTypeMismatch);

    // After the element lookup: the elements are requested from the first again.
    void RestartArray()
    {
        if (m_CurrentArrayPosition != nullptr)
            m_CurrentArrayPosition->arrayPosition = 0;
    }
    void ReadBasicArray(void* data, size_t elementSize, size_t count, SInt64 position);
    // Inline: once per element of a fixed-size array.
    void SetFastPathElement(SInt64 position, SInt64 arrayPosition)
    {
        StackedInfo& info = *m_CurrentStackInfo;
        info.bytePosition = position;
        info.cachedBytePosition = position;
        info.cachedIterator = info.type.Children();
        m_CurrentArrayPosition->arrayPosition = arrayPosition;
        // From the second element on, the first element's requests are replayed.
        if (m_ReplayMode == kReplayRecording && arrayPosition > 1)
            m_ReplayMode = kReplayPlaying;
        m_ReplayIndex = 0;
        m_ReplayElementStart = position;
    }
    // The entry the next request replays, when it asks for the recorded field; null otherwise.
    const ReplayEntry* FindReplayed(const char* name, const char* typeName) const
    {
        if (m_ReplayMode == kReplayPlaying && m_ReplayIndex < m_Replay.size() &&
            m_PositionStack.size() >= m_ReplayDepth && !HasFailed())
        {
            const ReplayEntry& entry = m_Replay[m_ReplayIndex];
            if (entry.name == name && entry.typeName == typeName)
                return &entry;
        }
        return nullptr;
    }
    void ReadBasicDataAt(void* data, SInt64 position, size_t size)
    {
        m_Cache.ReadAt(data, (size_t)position, size);
        if ((m_Flags & kTransferSwapBytes) && size > 1)
            SwapEndianBytes(data, size);
    }
    template <class T> void ReadBasicDataAt(T& data, SInt64 position) { ReadBasicDataAt(&data, position, sizeof(T)); }
    // Any non-zero stored byte reads as true.
    void ReadBasicDataAt(bool& data, SInt64 position)
    {
        UInt8 byte = 0;
        ReadBasicDataAt(&byte, position, 1);
        data = byte != 0;
    }
    // The current entry is found again after every push: growing the stack moves its entries.
    // Levels are one byte, so no valid tree nests deeper than kMaxStackDepth.
    void PushStack(const TypeTreeIterator& type, const char* typeName, SInt64 position)
    {
        if (m_PositionStack.size() >= (size_t)kMaxStackDepth)
        {
            Stop();
            return;
        }
        const size_t depth = m_PositionStack.size();
        m_PositionStack.resize_uninitialized(depth + 1);
        if (m_PositionStack.size() != depth + 1)
        {
            Stop();
            return;
        }
        StackedInfo& info = m_PositionStack.back();
        info.type = type;
        info.currentTypeName = typeName;
        info.bytePosition = position;
        info.version = 1;
        info.cachedBytePosition = position;
        info.cachedIterator = type.Children();
        m_CurrentStackInfo = &info;
    }
    __attribute__((always_inline)) void PushReplayed(const ReplayEntry& entry, const char* typeName)
    {
        const size_t depth = m_PositionStack.size();
        if (depth >= (size_t)kMaxStackDepth)
        {
            Stop();
            return;
        }
        m_PositionStack.resize_uninitialized(depth + 1);
        if (m_PositionStack.size() != depth + 1)
        {
            Stop();
            return;
        }
        const TypeTree* tree = m_OldBaseType.GetTypeTree();
        StackedInfo& info = m_PositionStack.back();
        info.type = TypeTreeIterator(tree, entry.matchIndex);
        info.currentTypeName = typeName;
        info.bytePosition = m_ReplayElementStart + entry.offset;
        info.version = 1;
        info.cachedBytePosition = info.bytePosition;
        info.cachedIterator =
            entry.childIndex != ~0u ? TypeTreeIterator(tree, entry.childIndex) : TypeTreeIterator();
        m_CurrentStackInfo = &info;
    }
    int BeginTransferRecorded(const char* name, const char* typeName, ConversionFunction** converter,
                              bool ignoreTypeMismatch);
    // Corrupt data: the message once, then nothing more is read.
    void Stop();

    MemLabelId m_MemLabel;
    CachedReader m_Cache;
    SInt64 m_BaseBytePosition;
    SInt64 m_BaseByteSize;
    TypeTreeIterator m_OldBaseType;
    StackedInfo* m_CurrentStackInfo;
    ArrayPositionInfo* m_CurrentArrayPosition;
    dynamic_array<StackedInfo> m_PositionStack;
    dynamic_array<ArrayPositionInfo> m_ArrayPositionStack;
    SInt64 m_TypelessDataPosition;
    bool m_DidReadLastProperty;
    int m_ReplayMode;
    size_t m_ReplayDepth; // stack size of the element entry
    size_t m_ReplayIndex; // next entry to replay
    SInt64 m_ReplayElementStart;
    dynamic_array<ReplayEntry> m_Replay;
};

// Standard conversions between plain types; called when the persistent manager is created.
void InitializeStdConverters();
void CleanupStdConverters();

namespace SafeBinaryReadManager
{
void StaticInitialize();
void StaticDestroy();
} // namespace SafeBinaryReadManager
