/*
 * Looks up requested fields in a stored type tree and works out where their bytes lie. A lookup
 * starts at BeginTransferRecorded, which hands the search to BeginTransferSearch; that steps over
 * unwanted siblings with Walk and pushes a level for the match. The value is then read or
 * converted at that level's position, and EndTransfer pops it, so levels must be closed in reverse
 * order of opening. Arrays also keep an element counter on a second stack, and fixed-size elements
 * can replay the first element's lookups. The converter table is shared by all readers, while
 * failure is a state of the reader's own cache that later lookups check first.
 */
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

using namespace Orvex::CommonString;

namespace
{
enum
{
    // Reserved up front so that ordinary nesting does not reallocate. It is not a limit: the
    // stacks grow past it, and the position stack stops at kMaxStackDepth.
    kInitialStackDepth = 32,
};

// The key is (stored type, requested type), so a conversion is one-way: an entry for int to float
// says nothing about float to int.
typedef std::map<std::pair<std::string, std::string>, SafeBinaryRead::ConversionFunction*> ConverterTable;
ConverterTable* s_Converters = nullptr;

RegisterRuntimeInitializeAndCleanup s_SafeBinaryReadManagerCallbacks(SafeBinaryReadManager::StaticInitialize,
                                                                     SafeBinaryReadManager::StaticDestroy, 0);

// Common strings are equal exactly when they are the same pointer.
inline bool NamesEqual(const char* a, const char* b)
{
    // Handles the equal-pointer case before any character is read; past this point both names must
    // be non-null.
    if (a == b)
        return true;
    // Two common strings with different pointers are known to differ, so strcmp runs only when at
    // least one name is not common and the first characters agree.
    if (a[0] != b[0] || (IsCommonString(a) && IsCommonString(b)))
        return false;
    return strcmp(a, b) == 0;
}

// True when count times m_ByteSize cannot give an element's position. A 5-byte element with
// kMetaAlignBytes starting at 0 ends at 8, not 5, so such elements have to be walked one by one.
inline bool AlignsOrVaries(const TypeTreeNode& node)
{
    return node.m_ByteSize == -1 || (node.m_MetaFlag & (kMetaAlignBytes | kMetaAnyChildAligns)) != 0;
}
} // namespace

namespace SafeBinaryReadManager
{
void StaticInitialize()
{
    // The null test makes repeated calls harmless, which matters because RegisterConverter calls
    // this too.
    if (s_Converters == nullptr)
        s_Converters = ORVEX_NEW(ConverterTable, kMemSerialization)();
}

void StaticDestroy()
{
    if (s_Converters != nullptr)
        ORVEX_DELETE(s_Converters, kMemSerialization);
}
} // namespace SafeBinaryReadManager

SafeBinaryRead::SafeBinaryRead()
    : TransferFunctionBase(kNoTransferInstructionFlags)
    , m_MemLabel(kMemDefault)
    , m_BaseBytePosition(0)
    , m_BaseByteSize(0)
    , m_CurrentStackInfo(nullptr)
    , m_CurrentArrayPosition(nullptr)
    , m_PositionStack(kMemTempAlloc)
    , m_ArrayPositionStack(kMemTempAlloc)
    , m_TypelessDataPosition(0)
    , m_DidReadLastProperty(false)
    , m_ReplayMode(kReplayOff)
    , m_ReplayDepth(0)
    , m_ReplayIndex(0)
    , m_ReplayElementStart(0)
    , m_Replay(kMemTempAlloc)
{
}

// Resets the reader so one instance can serve several objects. Positions are absolute in the
// source, not relative to bytePosition, and the valid range is bytePosition up to bytePosition +
// byteSize.
CachedReader& SafeBinaryRead::Init(const TypeTreeIterator& oldBase, SInt64 bytePosition, SInt64 byteSize,
                                   int flags, MemLabelId label)
{
    m_OldBaseType = oldBase;
    m_BaseBytePosition = bytePosition;
    m_BaseByteSize = byteSize;
    m_Flags = flags;
    m_UserData = nullptr;
    m_MemLabel = label;
    m_DidReadLastProperty = false;
    m_PositionStack.clear();
    m_ArrayPositionStack.clear();
    m_PositionStack.reserve(kInitialStackDepth);
    m_ReplayMode = kReplayOff;
    m_ArrayPositionStack.reserve(kInitialStackDepth);
    // A null current level is what marks the next request as the one for the object itself.
    m_CurrentStackInfo = nullptr;
    m_CurrentArrayPosition = nullptr;
    return m_Cache;
}

CachedReader& SafeBinaryRead::Init(SafeBinaryRead& parent)
{
    // The parent must have a field open here, since its current level is dereferenced.
    const StackedInfo& field = *parent.m_CurrentStackInfo;
    // The field's own length is not known without walking it, so the range runs to the end of the
    // parent's. With a parent at 100 of 60 bytes and a field at 130, the new range is 130 to 160,
    // or 30 bytes.
    const SInt64 end = parent.m_BaseBytePosition + parent.m_BaseByteSize;
    Init(field.type, field.bytePosition, end - field.bytePosition, parent.m_Flags, parent.m_MemLabel);
    m_Cache.InitRead(*parent.m_Cache.GetCacheReader(), (size_t)field.bytePosition,
                     (size_t)(end - field.bytePosition));
    return m_Cache;
}

// Changes the requested type name of the level that is open now, which selects the former names
// allowed for its children. Only the pointer is kept, so the string must outlive that level.
void SafeBinaryRead::OverrideRootTypeName(const char* typeName)
{
    if (m_CurrentStackInfo != nullptr)
        m_CurrentStackInfo->currentTypeName = typeName;
}

// Leaves both stacks as they are, so callers still have to close the levels they opened.
void SafeBinaryRead::Stop()
{
    m_Cache.SetCorrupted();
}

int SafeBinaryRead::BeginReplay()
{
    // Fixed-size elements hold no arrays, so replays never nest; an inner request keeps the outer.
    if (m_ReplayMode != kReplayOff)
        return -1;
    m_ReplayMode = kReplayRecording;
    // The element's level must already be on top: its index is m_ReplayDepth - 1, and requests
    // made at this depth or deeper belong to the element.
    m_ReplayDepth = m_PositionStack.size();
    m_Replay.clear();
    return kReplayOff;
}

void SafeBinaryRead::EndReplay(int previousMode)
{
    // -1 means an outer replay was already running, and that one has to stay in force.
    if (previousMode != -1)
        m_ReplayMode = kReplayOff;
}

int SafeBinaryRead::BeginTransferRecorded(const char* name, const char* typeName,
                                          ConversionFunction** converter, bool ignoreTypeMismatch)
{
    // Cleared before any early return, so a caller cannot pick up a converter from an earlier
    // field.
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastProperty = false;
    if (HasFailed())
        return kNotFound;
    // Taken before the search, which pushes a level on success and would make the depth one too
    // large.
    const size_t depth = m_PositionStack.size();
    // Another sequence of fields than the first element's: searched from here on.
    if (m_ReplayMode == kReplayPlaying && depth >= m_ReplayDepth)
        m_ReplayMode = kReplayOff;
    const int result = BeginTransferSearch(name, typeName, converter, ignoreTypeMismatch);
    if (m_ReplayMode == kReplayRecording && depth >= m_ReplayDepth)
    {
        // Misses are recorded as well, so later elements skip the full search for a field the data
        // lacks.
        ReplayEntry entry = {name, typeName, 0, ~0u, 0, result, converter != nullptr ? *converter : nullptr};
        if (result != kNotFound)
        {
            entry.matchIndex = m_CurrentStackInfo->type.GetNodeIndex();
            const TypeTreeIterator child = m_CurrentStackInfo->type.Children();
            if (!child.IsNull())
                entry.childIndex = child.GetNodeIndex();
            // Kept relative to the element so it fits every later one. A field at 108 in an
            // element at 100 gives 8; for the element at 132 the replay reads at 140.
            entry.offset = m_CurrentStackInfo->bytePosition - m_PositionStack[m_ReplayDepth - 1].bytePosition;
        }
        m_Replay.push_back(entry);
    }
    return result;
}

int SafeBinaryRead::BeginTransferSearch(const char* name, const char* typeName,
                                        ConversionFunction** converter, bool ignoreTypeMismatch)
{

    // The object itself.
    if (m_CurrentStackInfo == nullptr)
    {
        // A tree with no nodes describes nothing.
        if (m_OldBaseType.IsNull() || m_OldBaseType.GetTypeTree()->IsEmpty())
            return kNotFound;
        // A different root name is only reported; the read goes on with the stored root.
        if (!AreStringsEqual(name, m_OldBaseType.Name()))
            AssertString("name != m_OldBaseType.Name ()");
        PushStack(m_OldBaseType, typeName, m_BaseBytePosition);
        return HasFailed() ? kNotFound : kMatchesType;
    }

    StackedInfo& parent = *m_CurrentStackInfo;
    TypeTreeIterator match;
    SInt64 position = parent.cachedBytePosition;
    // Resumes after the last field found. With 4-byte fields a, b, c, asking for a and then c
    // walks over b alone and finds c at offset 8.
    for (TypeTreeIterator it = parent.cachedIterator; !it.IsNull(); it = it.Next())
    {
        if (NamesEqual(it.Name(), name))
        {
            match = it;
            break;
        }
        if (!Walk(it, position))
            return kNotFound;
    }
    if (match.IsNull())
    {
        // From the first child again, with the allowed former names.
        const OldNames* oldNames =
            GetAllowNameConversions(GetGlobalAllowNameConversions(), parent.currentTypeName, name);
        // Position and iterator must go back to the first child together, or the walked sizes
        // would be added to the wrong start.
        position = parent.bytePosition;
        for (TypeTreeIterator it = parent.type.Children(); !it.IsNull(); it = it.Next())
        {
            const char* storedName = it.Name();
            if (NamesEqual(storedName, name) || (oldNames != nullptr && oldNames->count(storedName) != 0))
            {
                match = it;
                break;
            }
            if (!Walk(it, position))
                return kNotFound;
        }
        if (match.IsNull())
            return kNotFound;
    }
    parent.cachedIterator = match;
    parent.cachedBytePosition = position;
    // Fields are asked for in stored order: outside arrays (whose elements are all "data") the
    // next search starts after this field.
    if (!parent.type->m_IsArray)
    {
        // Walks a copy, because position must stay at the start of the matched field. The walk
        // also proves that the whole field lies inside the range before it is opened.
        SInt64 after = position;
        if (!Walk(match, after))
            return kNotFound;
        parent.cachedIterator = match.Next();
        parent.cachedBytePosition = after;
    }

    const TypeTreeNode& node = match.GetNode();
    // The first child of an array is its count, which has no index. Any other child is the
    // element, and position is then the start of element 0.
    if (parent.type->m_IsArray && match != parent.type.Children())
    {
        ArrayPositionInfo* array = m_CurrentArrayPosition;
        if (array == nullptr)
        {
            Stop();
            return kNotFound;
        }
        const SInt64 index = array->arrayPosition;
        if (AlignsOrVaries(node))
        {
            SInt64 at = position;
            SInt64 from = 0;
            // Continues from the last element found, so reading in order costs one walk per
            // element. The initial cached index 2147483647 is above any earlier index, which
            // forces a start from element 0.
            if (index >= array->cachedArrayPosition)
            {
                at = array->cachedBytePosition;
                from = array->cachedArrayPosition;
            }
            for (; from < index; ++from)
            {
                if (!Walk(match, at))
                    return kNotFound;
            }
            array->cachedArrayPosition = index;
            array->cachedBytePosition = at;
            position = at;
        }
        else
            position += index * (SInt64)node.m_ByteSize;
        // Each element lookup moves the counter on, so asking for the same name again yields the
        // next element.
        ++array->arrayPosition;
    }

    // "Stops when a position leaves its range."
    if (position < m_BaseBytePosition || position > m_BaseBytePosition + m_BaseByteSize)
    {
        Stop();
        return kNotFound;
    }
    // The push may move the stack's entries, so parent must not be used after it; its search cache
    // is updated above for that reason.
    PushStack(match, typeName, position);
    if (HasFailed())
        return kNotFound;

    // The fast result promises a constant stride, which lets callers step through elements by
    // m_ByteSize without further lookups.
    if (ignoreTypeMismatch || NamesEqual(match.Type(), typeName))
        return AlignsOrVaries(node) ? kMatchesType : kFastPathMatchesType;
    if (converter != nullptr)
        *converter = FindConverter(match.Type(), typeName);
    // The level is open even if no converter was found, so the caller must still call EndTransfer.
    // After kNotFound there is no level to close.
    return kNeedConversion;
}

// On true the caller must finish with EndArrayTransfer; on false nothing is left open. If the
// array is not found, size is not touched.
bool SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, SInt32& size)
{
    if (BeginTransfer(name, typeName, nullptr, true) == kNotFound)
        return false;
    size = 0;
    SInt32 count = 0;
    Transfer(count, gLiteral_size);
    // The count must fit in the bytes left, at least one byte or the fixed element size each.
    const TypeTreeIterator sizeNode = m_CurrentStackInfo->type.Children();
    const TypeTreeIterator element = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
    SInt64 elementSize = 1;
    if (!element.IsNull() && element->m_ByteSize > 1)
        elementSize = element->m_ByteSize;
    const SInt64 bytesLeft = m_BaseBytePosition + m_BaseByteSize - (m_CurrentStackInfo->bytePosition + 4);
    // Checked before any container is resized to the count. With 10 bytes left and 4-byte
    // elements, 2 passes and 3 fails, as 12 > 10. The 64-bit product keeps a huge count from
    // wrapping.
    if (!HasFailed() && (count < 0 || bytesLeft < 0 || (SInt64)count * elementSize > bytesLeft))
        Stop();
    if (HasFailed())
    {
        EndTransfer();
        return false;
    }
    size = count;
    // Element 0 comes next and no walked element is cached yet.
    ArrayPositionInfo info = {0, -1, 2147483647};
    m_ArrayPositionStack.push_back(info);
    m_CurrentArrayPosition = &m_ArrayPositionStack.back();
    return true;
}

void SafeBinaryRead::EndArrayTransfer()
{
    if (!m_ArrayPositionStack.empty())
        m_ArrayPositionStack.pop_back();
    // Fetched again so that an enclosing array carries on with its own counter.
    m_CurrentArrayPosition = m_ArrayPositionStack.empty() ? nullptr : &m_ArrayPositionStack.back();
    EndTransfer();
}

void SafeBinaryRead::ReadBasicArray(void* data, size_t elementSize, size_t count, SInt64 position)
{
    m_Cache.SetPosition((size_t)position);
    m_Cache.Read(data, elementSize * count);
    // Single bytes have no order to reverse, so they stay as read.
    if ((m_Flags & kTransferSwapBytes) && elementSize > 1)
    {
        UInt8* bytes = (UInt8*)data;
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytes(bytes + i * elementSize, elementSize);
    }
}

// Moves position past one node's data, reading just the array counts on the way. On false the read
// has been stopped and position is not meaningful.
bool SafeBinaryRead::Walk(const TypeTreeIterator& node, SInt64& position)
{
    const TypeTreeNode& record = node.GetNode();
    const SInt64 end = m_BaseBytePosition + m_BaseByteSize;
    // A known size is enough only if nothing inside aligns; otherwise padding depends on where the
    // data starts and the children must be walked.
    if (record.m_ByteSize != -1 && (record.m_MetaFlag & kMetaAnyChildAligns) == 0)
        position += record.m_ByteSize;
    else if (record.m_IsArray)
    {
        const TypeTreeIterator sizeNode = node.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
        if (element.IsNull() || position < m_BaseBytePosition || position + 4 > end)
        {
            Stop();
            return false;
        }
        SInt32 count = 0;
        m_Cache.SetPosition((size_t)position);
        m_Cache.Read(&count, sizeof(count));
        if (m_Flags & kTransferSwapBytes)
            SwapEndianBytes(&count, sizeof(count));
        position += 4;
        const TypeTreeNode& elementRecord = element.GetNode();
        const SInt64 minimum = elementRecord.m_ByteSize > 1 ? elementRecord.m_ByteSize : 1;
        // Asking for at least one byte per element also bounds the loop below: a corrupt count
        // cannot exceed the bytes that are left.
        if (count < 0 || (SInt64)count * minimum > end - position)
        {
            Stop();
            return false;
        }
        if (!AlignsOrVaries(elementRecord))
            position += (SInt64)count * elementRecord.m_ByteSize;
        else
        {
            for (SInt32 i = 0; i < count; ++i)
            {
                if (!Walk(element, position))
                    return false;
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            if (!Walk(child, position))
                return false;
        }
    }
    // Padding follows the node's data and is based on the absolute position: 29 becomes 32, while
    // 32 stays. A 5-character aligned array at 20 has its count up to 24, its characters up to 29,
    // and the next field at 32.
    if (record.m_MetaFlag & kMetaAlignBytes)
        position = (position + 3) & ~(SInt64)3;
    // Being exactly at the end is valid, as it is where the last field finishes.
    if (position > end || HasFailed())
    {
        Stop();
        return false;
    }
    return true;
}

// A missing array leaves text as it was, while a stored empty one clears it.
void SafeBinaryRead::TransferString(std::string& text)
{
    SInt32 size = 0;
    if (!BeginArrayTransfer(gLiteral_Array, gLiteral_Array, size))
        return;
    text.resize((size_t)size);
    if (size != 0)
    {
        const int result = BeginTransfer(gLiteral_data, gLiteral_char, nullptr, false);
        // The lookup above was only to learn the element's type and position, but it advanced the
        // counter to 1. Without this reset the loop below would begin at the second character.
        RestartArray();
        if (result == kFastPathMatchesType && m_CurrentStackInfo->type->m_ByteSize == 1)
        {
            ReadBasicArray(&text[0], 1, (size_t)size, m_CurrentStackInfo->bytePosition);
            EndTransfer();
        }
        else if (result != kNotFound)
        {
            // The probing level is closed first, because the per-character requests must be made
            // from the array's level.
            EndTransfer();
            for (SInt32 i = 0; i < size && !HasFailed(); ++i)
                Transfer(text[(size_t)i], gLiteral_data);
        }
    }
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypeless(SInt32* byteSize, const char* name, int)
{
    SInt32 size = 0;
    if (!BeginArrayTransfer(name, gLiteral_TypelessData, size))
    {
        *byteSize = 0;
        return;
    }
    *byteSize = size;
    // Remembers where the bytes start, just past the 4-byte count, since the array is closed
    // before they are read. The next TransferTypeless overwrites it, so the data must be fetched
    // before then.
    m_TypelessDataPosition = m_CurrentStackInfo->bytePosition + 4;
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypelessData(SInt32 byteSize, void* data, int)
{
    // A missing field reports size 0, and returning here keeps the position of an earlier field
    // from being used.
    if (byteSize <= 0 || data == nullptr)
        return;
    m_Cache.SetPosition((size_t)m_TypelessDataPosition);
    // The bytes are copied as stored, with no swapping, because their layout is unknown here.
    m_Cache.Read(data, (size_t)byteSize);
}

// ---------------------------------------------------------------------------------------------
// Converters

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* requestedType,
                                       ConversionFunction* converter)
{
    // Lets converters be registered before the startup callback has run. Registering the same pair
    // again replaces the earlier function.
    SafeBinaryReadManager::StaticInitialize();
    (*s_Converters)[std::make_pair(std::string(storedType), std::string(requestedType))] = converter;
}

SafeBinaryRead::ConversionFunction* SafeBinaryRead::FindConverter(const char* storedType,
                                                                  const char* requestedType)
{
    // Null means no conversion exists; TransferField then leaves the field's value alone.
    if (s_Converters == nullptr)
        return nullptr;
    ConverterTable::const_iterator it =
        s_Converters->find(std::make_pair(std::string(storedType), std::string(requestedType)));
    return it != s_Converters->end() ? it->second : nullptr;
}

void SafeBinaryRead::CleanupConverterTable()
{
    // Empties the table but keeps it allocated, so converters can be registered again;
    // StaticDestroy frees it.
    if (s_Converters != nullptr)
        s_Converters->clear();
}

namespace
{
// Reads the stored value at the field's position and stores it converted by value.
template <class Stored, class Requested>
bool StdTemplateConversionFunction(void* data, SafeBinaryRead& transfer)
{
    // data must point to a Requested, as the table erases the type. Values out of range are not
    // clamped: a stored int of 300 read as UInt8 gives 44.
    Stored value;
    transfer.ReadBasicData(&value, sizeof(value));
    if constexpr (std::is_same<Requested, bool>::value)
        *(Requested*)data = value != 0;
    else
        *(Requested*)data = (Requested)value;
    return true;
}

template <class Stored> void RegisterIntegerConversions(const char* storedName)
{
    struct Target
    {
        const char* name;
        SafeBinaryRead::ConversionFunction* function;
    };
    const Target targets[] = {
        {gLiteral_UInt64, &StdTemplateConversionFunction<Stored, UInt64>},
        {gLiteral_SInt64, &StdTemplateConversionFunction<Stored, SInt64>},
        {gLiteral_int, &StdTemplateConversionFunction<Stored, SInt32>},
        {gLiteral_unsigned_int, &StdTemplateConversionFunction<Stored, UInt32>},
        {gLiteral_UInt16, &StdTemplateConversionFunction<Stored, UInt16>},
        {gLiteral_SInt16, &StdTemplateConversionFunction<Stored, SInt16>},
        {gLiteral_UInt8, &StdTemplateConversionFunction<Stored, UInt8>},
        {gLiteral_SInt8, &StdTemplateConversionFunction<Stored, SInt8>},
        {gLiteral_bool, &StdTemplateConversionFunction<Stored, bool>},
    };
    for (const Target& target : targets)
    {
        // A pair of equal names is left out because the search reports it as a match and does not
        // ask for a converter.
        if (strcmp(target.name, storedName) != 0)
            SafeBinaryRead::RegisterConverter(storedName, target.name, target.function);
    }
}
} // namespace

void InitializeStdConverters()
{
    SafeBinaryRead::RegisterConverter(gLiteral_float, gLiteral_double,
                                      &StdTemplateConversionFunction<float, double>);
    SafeBinaryRead::RegisterConverter(gLiteral_double, gLiteral_float,
                                      &StdTemplateConversionFunction<double, float>);
    SafeBinaryRead::RegisterConverter(gLiteral_int, gLiteral_float,
                                      &StdTemplateConversionFunction<SInt32, float>);
    RegisterIntegerConversions<UInt64>(gLiteral_UInt64);
    RegisterIntegerConversions<SInt32>(gLiteral_int);
    RegisterIntegerConversions<UInt32>(gLiteral_unsigned_int);
    RegisterIntegerConversions<UInt16>(gLiteral_UInt16);
    RegisterIntegerConversions<SInt16>(gLiteral_SInt16);
    RegisterIntegerConversions<UInt8>(gLiteral_UInt8);
    RegisterIntegerConversions<SInt8>(gLiteral_SInt8);
    // Stored is UInt8 while the name is bool, so the pair bool to UInt8 is still registered and
    // only bool to bool is skipped.
    RegisterIntegerConversions<UInt8>(gLiteral_bool); // a stored bool is read as its byte
}

void CleanupStdConverters()
{
    // Removes every registered converter, not just the standard ones.
    SafeBinaryRead::CleanupConverterTable();
}
