#include "PlatformDependent/Linux/SubstanceKit/SubstanceHandle.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceNodes.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"

#include <cstdlib>

namespace substancekit
{
KitCounters g_KitCounters;

SubstanceKitCounters KitCounters::Read() const
{
    return SubstanceKitCounters{pushes.load(),       links.load(),   handles.load(),
                                inputPushes.load(),  hintPushes.load(), outputPushes.load(),
                                renders.load(),      outputsRendered.load(), workers.load()};
}

void KitCounters::Reset()
{
    for (std::atomic<unsigned int>* counter :
         {&pushes, &links, &handles, &inputPushes, &hintPushes, &outputPushes, &renders, &outputsRendered, &workers})
        *counter = 0;
}

void* ContextAllocate(SubstanceContext_* context, size_t bytes, size_t alignment)
{
    SubstanceMallocCallback allocate =
        reinterpret_cast<SubstanceMallocCallback>(context->callbacks[kSubstanceCallbackMalloc]);
    if (allocate != nullptr)
        return allocate(bytes, alignment);
    void* memory = nullptr;
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    return posix_memalign(&memory, alignment, bytes) == 0 ? memory : nullptr;
}

void ContextFree(SubstanceContext_* context, void* memory)
{
    SubstanceFreeCallback release = reinterpret_cast<SubstanceFreeCallback>(context->callbacks[kSubstanceCallbackFree]);
    if (release != nullptr)
        release(memory);
    else
        free(memory);
}

const LinkedValue* LinkedData::FindInput(unsigned int index) const
{
    for (const LinkedValue& value : values)
        if (!value.constant && index-- == 0)
            return &value;
    return nullptr;
}

bool ReadLinkedData(const void* data, size_t size, LinkedData& linked)
{
    linked = LinkedData();
    ByteReader in(data, size);
    unsigned int version = 0, count = 0;
    if (!in.Magic("OSBL") || !in.U32(version) || version != 1 || !in.Count(count, 32))
        return false;
    linked.values.resize(count);
    for (LinkedValue& value : linked.values)
    {
        unsigned int kind = 0;
        if (!in.U32(kind) || kind > 1 || !in.U32(value.uid) || !in.U32(value.type) || !in.String(value.name))
            return false;
        value.constant = kind == 1;
        for (float& component : value.values)
            if (!in.F32(component))
                return false;
    }
    if (!in.Count(count, 20))
        return false;
    linked.nodes.resize(count);
    for (size_t n = 0; n < linked.nodes.size(); ++n)
    {
        LinkedNode& node = linked.nodes[n];
        if (!in.U32(node.kind))
            return false;
        for (unsigned int& operand : node.operands)
            if (!in.U32(operand))
                return false;
        if (!NodeOperandsValid(node.kind, node.operands, n, linked.values.size()))
            return false;
    }
    if (!in.Count(count, 80))
        return false;
    linked.outputs.resize(count);
    for (LinkedOutput& output : linked.outputs)
    {
        if (!in.U32(output.uid) || !in.U32(output.format) || !in.U32(output.mipmaps))
            return false;
        for (LinkedChannel& channel : output.channels)
        {
            if (!in.U32(channel.node) || channel.node >= linked.nodes.size() || !in.U32(channel.channel) ||
                channel.channel > 3 || !in.F32(channel.low) || !in.F32(channel.high))
                return false;
        }
        if (!in.U32(output.levels))
            return false;
    }
    return in.AtEnd();
}
} // namespace substancekit
