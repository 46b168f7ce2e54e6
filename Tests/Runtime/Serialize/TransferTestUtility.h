#pragma once

// Streamed round trips of a value or an object through a byte array in memory, on the real
// writer and reader over MemoryCacheWriter and MemoryCacheReader.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <string>
#include <type_traits>
#include <vector>

template <class T, class TransferFunction> void TransferValueOrObject(T& value, TransferFunction& transfer)
{
    if constexpr (std::is_base_of<Object, T>::value)
        value.VirtualRedirectTransfer(transfer);
    else
        value.Transfer(transfer);
}

// The bytes the streamed writer writes for value.
template <bool kSwap, class T> dynamic_array<UInt8> WriteStreamed(T& value, int flags = 0)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> writer;
    writer.Init(flags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    TransferValueOrObject(value, writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

struct StreamedReadResult
{
    size_t end;  // the reader's final position
    bool failed; // the out-of-bounds flag
};

// Reads value from the first size bytes (all by default).
template <bool kSwap, class T>
StreamedReadResult ReadStreamed(T& value, const dynamic_array<UInt8>& bytes, size_t size = (size_t)-1,
                                int flags = 0)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> reader;
    CachedReader& cache = reader.Init(flags, nullptr, kMemTempAlloc);
    cache.InitRead(source, 0, size < bytes.size() ? size : bytes.size());
    TransferValueOrObject(value, reader);
    StreamedReadResult result;
    result.failed = reader.HasFailed();
    result.end = cache.End();
    return result;
}

// Reads value from a copy of [data, data + size).
template <bool kSwap, class T>
StreamedReadResult ReadStreamed(T& value, const UInt8* data, size_t size, int flags = 0)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    return ReadStreamed<kSwap>(value, bytes, size, flags);
}

// The type tree of an object (its class as the root type) or of a value (its type string).
template <class T> void BuildTypeTree(T& value, TypeTree& tree, int flags = 0)
{
    tree = TypeTree();
    ProxyTransfer proxy(tree, flags, &value, (int)sizeof(T));
    if constexpr (std::is_base_of<Object, T>::value)
        value.VirtualRedirectTransfer(proxy);
    else
    {
        proxy.BeginTransfer("Base", T::GetTypeString(), nullptr, kNoTransferMetaFlags);
        value.Transfer(proxy);
        proxy.EndTransfer();
    }
}

// The names of the root's children, in order.
inline std::vector<std::string> TypeTreeChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Reads value through the stored tree from [data, data + size); false when the data was corrupt.
template <class T>
bool ReadSafe(T& value, const TypeTree& tree, const UInt8* data, size_t size, int flags = 0)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, (SInt64)size, flags, kMemTempAlloc).InitRead(source, 0, size);
    if constexpr (std::is_base_of<Object, T>::value)
        value.VirtualRedirectTransfer(reader);
    else
    {
        SafeBinaryRead::ConversionFunction* converter = nullptr;
        if (reader.BeginTransfer("Base", T::GetTypeString(), &converter, true) != SafeBinaryRead::kNotFound)
        {
            value.Transfer(reader);
            reader.EndTransfer();
        }
    }
    const bool failed = reader.HasFailed();
    reader.GetCachedReader().End();
    return !failed;
}

// The message every corrupt read of a memory stream logs once.
inline const char* MemoryStreamCorruptedMessage()
{
    return "The file 'MemoryStream' is corrupted! Remove it and launch orvex again!\n[Position out of "
           "bounds!]";
}
