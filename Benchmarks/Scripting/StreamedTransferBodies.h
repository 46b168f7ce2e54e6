#pragma once

// A streamed write or read over memory around a body that transfers through the given writer or
// reader; shared by the scripting benchmarks.

#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/dynamic_array.h"

// Returns the bytes written.
template <class Body> size_t WriteStreamedBody(dynamic_array<UInt8>& bytes, Body body)
{
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    body(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes.size();
}

template <bool kSwap, class Body> void ReadStreamedBody(const dynamic_array<UInt8>& bytes, Body body)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(0, nullptr, kMemTempAlloc).InitRead(source, 0, bytes.size());
    body(reader);
    reader.GetCachedReader().End();
}
