#pragma once

// The object targets' one reading step, and their seeds: the first byte picks the streamed reader (native or
// byte-swapped) or the type-tree reader over the object's own tree (native or swapped), the rest
// is the record, seen in place as the shared blocks.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <string>
#include "Tests/Fuzz/FuzzSupport.h"

enum FuzzReadMode
{
    kStreamedNative = 0,
    kStreamedSwapped = 1,
    kTreeNative = 2,
    kTreeSwapped = 3,
};

template <bool kSwap> void FuzzReadStreamed(Object& object, const UInt8* data, size_t size)
{
    InPlaceBlocks blocks(data, size);
    MemoryCacherReadBlocks source(blocks.blocks.empty() ? nullptr : blocks.blocks.data(), size,
                                  InPlaceBlocks::kBlockSize);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kTransferFromSerializedFile, nullptr, kMemBaseObject).InitRead(source, 0, size);
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

inline void FuzzReadTree(Object& object, const TypeTree& tree, const UInt8* data, size_t size, int flags)
{
    InPlaceBlocks blocks(data, size);
    MemoryCacherReadBlocks source(blocks.blocks.empty() ? nullptr : blocks.blocks.data(), size,
                                  InPlaceBlocks::kBlockSize);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, (SInt64)size, flags, kMemBaseObject).InitRead(source, 0, size);
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
}

// Reads the fuzzer's input into the object: data[0] & 3 is the mode; size must not be 0.
inline void FuzzReadObject(Object& object, const TypeTree& tree, const UInt8* data, size_t size)
{
    const UInt8 mode = data[0] & 3;
    if (mode == kStreamedNative)
        FuzzReadStreamed<false>(object, data + 1, size - 1);
    else if (mode == kStreamedSwapped)
        FuzzReadStreamed<true>(object, data + 1, size - 1);
    else
        FuzzReadTree(object, tree, data + 1, size - 1, mode == kTreeSwapped ? kTransferSwapBytes : 0);
}

// The four seeds of an object, written by the engine's own writers: "streamed" and "tree" in native
// byte order, "streamed-swapped" and "tree-swapped" swapped.
inline void FuzzWriteObjectSeeds(Object& object, const std::string& folder)
{
    dynamic_array<UInt8, 16> native(kMemTempAlloc);
    WriteObjectToVector(object, &native);
    WriteFuzzSeed(folder, "streamed", kStreamedNative, native);
    WriteFuzzSeed(folder, "tree", kTreeNative, native);
    dynamic_array<UInt8> swapped(kMemTempAlloc);
    MemoryCacheWriter sink(swapped);
    StreamedBinaryWrite<true> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    object.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    WriteFuzzSeed(folder, "streamed-swapped", kStreamedSwapped, swapped);
    WriteFuzzSeed(folder, "tree-swapped", kTreeSwapped, swapped);
}
