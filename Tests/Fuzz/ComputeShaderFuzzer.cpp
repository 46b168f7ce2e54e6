// libFuzzer target over the compute shader's outside data: compiled program blocks
// (LoadGpuProgramFromData) and the compute shader asset's variants through the streamed reader in
// both byte orders and the type-tree-driven reader over the records' own tree. The first byte
// chooses; the rest is the input, read in place so any read past it is the sanitizer's to see.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// A subprogram with the parsed one's operations that keeps what it is given.
struct FuzzChannels
{
    // An entry means something only once its bit in m_ComponentMask is set; the array itself
    // starts uninitialised.
    int m_ChannelOfComponent[28];
    UInt32 m_ComponentMask = 0;
    UInt32 m_ChannelMask = 0;
    void Bind(int channel, int component, bool, ShaderErrors*)
    {
        // A component of -1 stores no mapping, yet the channel is still marked below.
        if (component != -1)
        {
            m_ChannelOfComponent[component] = channel;
            m_ComponentMask |= 1u << component;
        }
        // Masking to five bits keeps the shift defined for any channel: 33 sets bit 1, and -1 sets
        // bit 31.
        m_ChannelMask |= 1u << ((unsigned)channel & 31);
    }
};
struct FuzzSubProgram
{
    std::string m_ProgramText;
    FuzzChannels m_BindChannels;
    ShaderKeywordSet m_Keywords;
    // Each setter below copies its name here, which reads the whole string; the numbers passed
    // with it are dropped.
    std::vector<std::string> names;
    void SetConstBuffer(const std::string& name, int) { names.push_back(name); }
    void BindCB(const std::string& name, int) { names.push_back(name); }
    void AddVectorParam(ShaderParamType, int, int, const std::string& name) { names.push_back(name); }
    void AddMatrixParam(ShaderParamType, int, const std::string& name, int) { names.push_back(name); }
    void AddTextureParam(int, const std::string& name, TextureDimension, int) { names.push_back(name); }
    void AddBufferParam(int, const std::string& name) { names.push_back(name); }
};

// The asset after its named part.
struct FuzzVariants
{
    std::vector<ComputeShaderVariant> variants;
    static const char* GetTypeString() { return "ComputeShader"; }
    // The readers and the tree builder all go through this one function, so the tree's layout
    // follows that of the records.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(variants); }
};

template <bool kSwap> void ReadStreamed(const UInt8* data, size_t size)
{
    // Holds pointers into data, not copies: 600 bytes give blocks at 0, 256 and 512, the last with
    // only 88 valid bytes. The size passed on below is what marks the true end.
    InPlaceBlocks blocks(data, size);
    MemoryCacherReadBlocks source(blocks.blocks.empty() ? nullptr : blocks.blocks.data(), size,
                                  InPlaceBlocks::kBlockSize);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(0, nullptr, kMemTempAlloc).InitRead(source, 0, size);
    FuzzVariants asset;
    asset.Transfer(reader);
    reader.GetCachedReader().End();
}

const TypeTree& VariantsTree()
{
    // Built on the first call and kept for the life of the process, so later inputs don't pay for
    // it again.
    static TypeTree* s_Tree = nullptr;
    if (s_Tree == nullptr)
    {
        s_Tree = new TypeTree();
        FuzzVariants asset;
        ProxyTransfer proxy(*s_Tree, 0, &asset, (int)sizeof(asset));
        // ReadSafe opens its root with the same name and type string; change them together.
        proxy.BeginTransfer("Base", FuzzVariants::GetTypeString(), nullptr, 0);
        asset.Transfer(proxy);
        proxy.EndTransfer();
    }
    return *s_Tree;
}

void ReadSafe(const UInt8* data, size_t size)
{
    InPlaceBlocks blocks(data, size);
    MemoryCacherReadBlocks source(blocks.blocks.empty() ? nullptr : blocks.blocks.data(), size,
                                  InPlaceBlocks::kBlockSize);
    SafeBinaryRead reader;
    // The flags are 0, so the tree reader sees native byte order only; swapped input is covered by
    // ReadStreamed<true>.
    reader.Init(VariantsTree().Root(), 0, (SInt64)size, 0, kMemTempAlloc).InitRead(source, 0, size);
    FuzzVariants asset;
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    // EndTransfer pairs only with a BeginTransfer that found the root; otherwise the variants stay
    // empty.
    if (reader.BeginTransfer("Base", FuzzVariants::GetTypeString(), &converter, true) != SafeBinaryRead::kNotFound)
    {
        asset.Transfer(reader);
        reader.EndTransfer();
    }
    reader.GetCachedReader().End();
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
    // One byte is enough to go on: the payload is then empty, the block list too, and the readers
    // get a null block pointer with size 0.
    if (size < 1)
        return 0;
    const UInt8* payload = data + 1;
    const size_t payloadSize = size - 1;
    // Only the low two bits count, so 0x05 picks case 1 and 0x07 the tree reader.
    switch (data[0] & 3)
    {
    case 0:
        // Deleting null does nothing, so the result needs no check.
        delete LoadGpuProgramFromData<FuzzSubProgram>(payload, payload + payloadSize);
        break;
    case 1:
        ReadStreamed<false>(payload, payloadSize);
        break;
    case 2:
        ReadStreamed<true>(payload, payloadSize);
        break;
    default:
        ReadSafe(payload, payloadSize);
        break;
    }
    return 0;
}
