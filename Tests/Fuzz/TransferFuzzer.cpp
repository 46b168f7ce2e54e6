// libFuzzer target over the readers of outside data: the streamed reader in both byte orders,
// the type-tree-driven reader over a tree the code builds and over a tree read from the input
// (blob or nested form). The input is read in place through 256-byte blocks that point into the
// fuzzer's own buffer, so any read past it is the sanitizer's to see.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tests/Runtime/Serialize/TransferTestTypes.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
// Every container and value kind the readers know.
struct Record
{
    Mixed mixed;
    std::vector<OldItem> items;
    std::set<SInt32> keys;
    dynamic_array<UInt8> raw;
    SInt64 wide = 0;
    double precise = 0.0;

    static const char* GetTypeString() { return "Record"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(mixed);
        TRANSFER(items);
        TRANSFER(keys);
        TRANSFER(raw);
        transfer.Align();
        TRANSFER(wide);
        TRANSFER(precise);
    }
};

template <bool kSwap> void ReadStreamed(const UInt8* data, size_t size)
{
    InPlaceBlocks blocks(data, size);
    MemoryCacherReadBlocks source(blocks.blocks.empty() ? nullptr : blocks.blocks.data(), size,
                                  InPlaceBlocks::kBlockSize);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(0, nullptr, kMemTempAlloc).InitRead(source, 0, size);
    Record record;
    record.Transfer(reader);
    reader.GetCachedReader().End();
}

void ReadSafe(const TypeTree& tree, const UInt8* data, size_t size, int flags)
{
    if (tree.IsEmpty())
        return;
    InPlaceBlocks blocks(data, size);
    MemoryCacherReadBlocks source(blocks.blocks.empty() ? nullptr : blocks.blocks.data(), size,
                                  InPlaceBlocks::kBlockSize);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, (SInt64)size, flags, kMemTempAlloc).InitRead(source, 0, size);
    Record record;
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    if (reader.BeginTransfer("Base", Record::GetTypeString(), &converter, true) != SafeBinaryRead::kNotFound)
    {
        record.Transfer(reader);
        reader.EndTransfer();
    }
    reader.GetCachedReader().End();
}

const TypeTree& RecordTree()
{
    static TypeTree* s_Tree = nullptr;
    if (s_Tree == nullptr)
    {
        s_Tree = new TypeTree();
        Record record;
        ProxyTransfer proxy(*s_Tree, 0, &record, (int)sizeof(record));
        proxy.BeginTransfer("Base", Record::GetTypeString(), nullptr, 0);
        record.Transfer(proxy);
        proxy.EndTransfer();
    }
    return *s_Tree;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(SilenceFuzzLogs);
    InitializeStdConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const UInt8 mode = data[0];
    const UInt8* payload = data + 1;
    const size_t payloadSize = size - 1;
    const int swapFlag = (mode & 0x10) ? kTransferSwapBytes : 0;
    switch (mode & 3)
    {
    case 0:
        if (mode & 0x10)
            ReadStreamed<true>(payload, payloadSize);
        else
            ReadStreamed<false>(payload, payloadSize);
        break;
    case 1:
        ReadSafe(RecordTree(), payload, payloadSize, swapFlag);
        break;
    default:
    {
        // A stored tree, then the data it describes.
        const int version = (mode & 3) == 2 ? 14 : (int)(((mode >> 5) & 7) + 2);
        TypeTree tree;
        const UInt8* cursor = payload;
        if (!ReadTypeTree(tree, cursor, payload + payloadSize, version, swapFlag != 0))
            break;
        if (!tree.IsEmpty() && !tree.IsValid())
            break;
        ReadSafe(tree, cursor, (size_t)(payload + payloadSize - cursor), swapFlag);
        break;
    }
    }
    return 0;
}
