#pragma once

// Streamed round trips of a value or an object through a byte array in memory, on the real
// writer and reader over MemoryCacheWriter and MemoryCacheReader.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <type_traits>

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
StreamedReadResult ReadStreamed(T& value, const dynamic_array<UInt8>& bytes, size_t size = (size_t)-1, int flags = 0)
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
