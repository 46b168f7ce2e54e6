#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceHandle.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstanceNodes.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

using namespace substancekit;

namespace
{
} // namespace

struct SubstanceLinkerContext_
{
    SubstanceLinkerUIDCollisionCallback collision = nullptr;
};

namespace
{
struct LinkerInputState
{
    bool constant = false;
    int values[4] = {0, 0, 0, 0};
};

struct LinkerGraph
{
    PackageGraph graph; // UIDs as renumbered on the push
    std::vector<LinkerInputState> inputs;
};

struct DerivedOutput
{
    unsigned int uid;
    unsigned int format;
    unsigned int mipmaps;
    SubstanceLinkerOutputDesc_ desc;
};

// Where a UID names an output or input of the pushed graphs.
struct GraphItem
{
    size_t graph = 0;
    size_t index = 0;
};
} // namespace

struct SubstanceLinkerHandle_
{
    SubstanceLinkerContext_* context = nullptr;
    std::vector<LinkerGraph> graphs;
    std::set<unsigned int> outputUIDs, inputUIDs;
    std::vector<DerivedOutput> derived;
    std::vector<unsigned int> selected;
    std::vector<unsigned char> linked;

    bool FindOutput(unsigned int uid, GraphItem& item) const { return Find(&PackageGraph::outputs, uid, item); }
    bool FindInput(unsigned int uid, GraphItem& item) const { return Find(&PackageGraph::inputs, uid, item); }
    template <class Item> bool Find(std::vector<Item> PackageGraph::*list, unsigned int uid, GraphItem& item) const
    {
        for (size_t g = 0; g < graphs.size(); ++g)
            for (size_t i = 0; i < (graphs[g].graph.*list).size(); ++i)
                if ((graphs[g].graph.*list)[i].uid == uid)
                {
                    item = GraphItem{g, i};
                    return true;
                }
        return false;
    }
    const DerivedOutput* FindDerived(unsigned int uid) const
    {
        for (const DerivedOutput& output : derived)
            if (output.uid == uid)
                return &output;
        return nullptr;
    }
};

namespace
{
// The next UID above taken that no one holds; the set gains it.
unsigned int TakeFreeUID(std::set<unsigned int>& taken, unsigned int from)
{
    unsigned int uid = from;
    while (taken.count(uid) != 0)
        ++uid;
    taken.insert(uid);
    return uid;
}

void RenumberOnPush(SubstanceLinkerHandle_& handle, std::set<unsigned int>& taken, unsigned int& uid,
                    unsigned int kind)
{
    if (taken.insert(uid).second)
        return;
    const unsigned int old = uid;
    uid = TakeFreeUID(taken, old + 1);
    if (handle.context->collision != nullptr)
        handle.context->collision(&handle, kind, old, uid);
}

template <class T> unsigned int DeleteKitObject(T* object)
{
    if (object == nullptr)
        return kSubstanceErrorBadArgument;
    delete object;
    return 0;
}

} // namespace

extern "C" {

unsigned int substanceContextInitImpl(SubstanceContext_** context, SubstanceDevice_*, unsigned int apiVersion,
                                      void* reserved)
{
    if (context == nullptr || apiVersion != kSubstanceApiVersion || reserved != nullptr)
        return kSubstanceErrorBadArgument;
    *context = new (std::nothrow) SubstanceContext_();
    return *context != nullptr ? 0 : kSubstanceErrorOutOfMemory;
}

unsigned int substanceContextSetCallback(SubstanceContext_* context, unsigned int slot, void* function)
{
    if (context == nullptr || slot >= kContextSlots)
        return kSubstanceErrorBadArgument;
    context->callbacks[slot] = function;
    return 0;
}

unsigned int substanceContextRelease(SubstanceContext_* context)
{
    return DeleteKitObject(context);
}

unsigned int substanceHandleInit(SubstanceHandle_** handle, SubstanceContext_* context, const void* data,
                                 size_t size, void* reserved)
{
    if (handle == nullptr || context == nullptr || reserved != nullptr)
        return kSubstanceErrorBadArgument;
    *handle = nullptr;
    LinkedData parsed;
    if (!ReadLinkedData(data, size, parsed))
        return kSubstanceErrorBadData;
    void* memory = ContextAllocate(context, sizeof(SubstanceHandle_));
    if (memory == nullptr)
        return kSubstanceErrorOutOfMemory;
    SubstanceHandle_* made = new (memory) SubstanceHandle_();
    made->context = context;
    made->data = std::move(parsed);
    made->images.assign(made->data.values.size(), nullptr);
    *handle = made;
    ++g_KitCounters.handles;
    return 0;
}

unsigned int substanceHandleRelease(SubstanceHandle_* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    SubstanceContext_* context = handle->context;
    // Rendered outputs nobody fetched go with the handle.
    for (std::pair<unsigned int, SubstanceTexture_>& result : handle->rendered)
        ContextFree(context, result.second.buffer);
    handle->~SubstanceHandle_();
    ContextFree(context, handle);
    return 0;
}

unsigned int substanceHandleGetInputDesc(SubstanceHandle_* handle, unsigned int index, SubstanceInputDesc_* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrorBadArgument;
    const LinkedValue* value = handle->data.FindInput(index);
    if (value == nullptr)
        return kSubstanceErrorNoSuchIndex;
    desc->inputId = value->uid;
    desc->inputType = value->type;
    desc->identifier = value->name.c_str();
    std::copy(value->values, value->values + 4, desc->defaultValue);
    return 0;
}

unsigned int substanceHandleGetOutputDesc(SubstanceHandle_* handle, unsigned int index,
                                          SubstanceOutputDesc_* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrorBadArgument;
    if (index >= handle->data.outputs.size())
        return kSubstanceErrorNoSuchIndex;
    const LinkedOutput& output = handle->data.outputs[index];
    desc->outputId = output.uid;
    desc->format = output.format;
    desc->mipmaps = output.mipmaps;
    return 0;
}

unsigned int substanceLinkerContextInit(SubstanceLinkerContext_** context, unsigned int apiVersion,
                                        unsigned int target)
{
    if (context == nullptr || apiVersion != kSubstanceLinkerApiVersion || target != kSubstanceLinkerTarget)
        return kSubstanceErrorBadArgument;
    *context = new (std::nothrow) SubstanceLinkerContext_();
    return *context != nullptr ? 0 : kSubstanceErrorOutOfMemory;
}

unsigned int substanceLinkerContextSetCallback(SubstanceLinkerContext_* context, unsigned int slot,
                                               void* function)
{
    if (context == nullptr || slot != kSubstanceLinkerCallbackUIDCollision)
        return kSubstanceErrorBadArgument;
    context->collision = reinterpret_cast<SubstanceLinkerUIDCollisionCallback>(function);
    return 0;
}

unsigned int substanceLinkerContextRelease(SubstanceLinkerContext_* context)
{
    return DeleteKitObject(context);
}

unsigned int substanceLinkerHandleInit(SubstanceLinkerHandle_** handle, SubstanceLinkerContext_* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceErrorBadArgument;
    *handle = new (std::nothrow) SubstanceLinkerHandle_();
    if (*handle == nullptr)
        return kSubstanceErrorOutOfMemory;
    (*handle)->context = context;
    return 0;
}

unsigned int substanceLinkerHandleRelease(SubstanceLinkerHandle_* handle)
{
    return DeleteKitObject(handle);
}

unsigned int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle_* handle, const void* data, size_t size)
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    std::vector<PackageGraph> graphs;
    // A bad package adds nothing: no UID is taken and no collision reported.
    if (!ReadPackage(data, size, graphs))
        return kSubstanceErrorBadData;
    ++g_KitCounters.pushes;
    for (PackageGraph& graph : graphs)
    {
        for (PackageInput& input : graph.inputs)
            RenumberOnPush(*handle, handle->inputUIDs, input.uid, 1);
        for (PackageOutput& output : graph.outputs)
            RenumberOnPush(*handle, handle->outputUIDs, output.uid, 0);
        LinkerGraph pushed;
        pushed.inputs.resize(graph.inputs.size());
        pushed.graph = std::move(graph);
        handle->graphs.push_back(std::move(pushed));
    }
    return 0;
}

unsigned int substanceLinkerConstifyInput(SubstanceLinkerHandle_* handle, unsigned int inputUID, const int* values)
{
    if (handle == nullptr || values == nullptr)
        return kSubstanceErrorBadArgument;
    GraphItem item;
    if (!handle->FindInput(inputUID, item))
        return kSubstanceErrorUnknownUID;
    LinkerInputState& state = handle->graphs[item.graph].inputs[item.index];
    state.constant = true;
    std::copy(values, values + 4, state.values);
    return 0;
}

unsigned int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle_* handle, unsigned int* outputUID,
                                               unsigned int format, unsigned int mipmaps, unsigned int descKind,
                                               const SubstanceLinkerOutputDesc_* desc)
{
    if (handle == nullptr || outputUID == nullptr || desc == nullptr || descKind != kSubstanceOutputDescChannels)
        return kSubstanceErrorBadArgument;
    // Our kit encodes RGBA8, DXT1 and DXT5 only.
    if (format != kSubstanceOutputRGBA8 && format != kSubstanceOutputDXT1 && format != kSubstanceOutputDXT5)
        return kSubstanceErrorBadArgument;
    for (const SubstanceLinkerChannel_& channel : desc->channels)
    {
        GraphItem item;
        if (channel.channel > 3)
            return kSubstanceErrorBadArgument;
        if (!handle->FindOutput(channel.outputUID, item))
            return kSubstanceErrorUnknownUID;
    }
    const unsigned int from = handle->outputUIDs.empty() ? 1u : *handle->outputUIDs.rbegin() + 1u;
    DerivedOutput output;
    output.uid = TakeFreeUID(handle->outputUIDs, from);
    output.format = format;
    output.mipmaps = mipmaps;
    output.desc = *desc;
    handle->derived.push_back(output);
    *outputUID = output.uid;
    return 0;
}

unsigned int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle_* handle, unsigned int mode,
                                                unsigned int outputUID)
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    if (mode == kSubstanceSelectClear)
    {
        handle->selected.clear();
        return 0;
    }
    if (mode != kSubstanceSelectOne)
        return kSubstanceErrorBadArgument;
    GraphItem item;
    std::vector<unsigned int> uids;
    if (handle->FindDerived(outputUID) != nullptr)
        uids.push_back(outputUID);
    else if (handle->FindOutput(outputUID, item))
    {
        // A package output stands for the derived outputs made from it, when there are any.
        for (const DerivedOutput& derived : handle->derived)
            for (const SubstanceLinkerChannel_& channel : derived.desc.channels)
                if (channel.outputUID == outputUID)
                {
                    uids.push_back(derived.uid);
                    break;
                }
        if (uids.empty())
            uids.push_back(outputUID);
    }
    else
        return kSubstanceErrorUnknownUID;
    for (unsigned int uid : uids)
        if (std::find(handle->selected.begin(), handle->selected.end(), uid) == handle->selected.end())
            handle->selected.push_back(uid);
    return 0;
}

unsigned int substanceLinkerHandleLink(SubstanceLinkerHandle_* handle, const void** data, size_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kSubstanceErrorBadArgument;
    // Nothing selected: every output of every pushed graph.
    std::vector<unsigned int> chosen = handle->selected;
    if (chosen.empty())
        for (const LinkerGraph& graph : handle->graphs)
            for (const PackageOutput& output : graph.graph.outputs)
                chosen.push_back(output.uid);
    if (chosen.empty())
        return kSubstanceErrorNothingSelected;

    // Each selected output as four (graph, node, channel, levels) sources.
    struct Source
    {
        size_t graph, node;
        unsigned int channel;
        float low, high;
    };
    struct Selected
    {
        unsigned int uid, format, mipmaps, levels;
        Source channels[4];
    };
    std::vector<Selected> outputs;
    std::set<size_t> graphsUsed;
    for (unsigned int uid : chosen)
    {
        Selected selected{uid, kSubstanceOutputRGBA8, 0, 0, {}};
        GraphItem item;
        if (const DerivedOutput* derived = handle->FindDerived(uid))
        {
            selected.format = derived->format;
            selected.mipmaps = derived->mipmaps;
            selected.levels = derived->desc.levels;
            for (int c = 0; c < 4; ++c)
            {
                const SubstanceLinkerChannel_& channel = derived->desc.channels[c];
                handle->FindOutput(channel.outputUID, item); // checked when the output was made
                selected.channels[c] = Source{item.graph, handle->graphs[item.graph].graph.outputs[item.index].node,
                                              channel.channel, channel.levelMin, channel.levelMax};
            }
        }
        else
        {
            handle->FindOutput(uid, item);
            for (int c = 0; c < 4; ++c)
                selected.channels[c] =
                    Source{item.graph, handle->graphs[item.graph].graph.outputs[item.index].node, (unsigned)c, 0, 1};
        }
        for (const Source& source : selected.channels)
            graphsUsed.insert(source.graph);
        outputs.push_back(selected);
    }

    // Nodes the outputs reach, in each graph's own (dependency) order.
    std::map<std::pair<size_t, size_t>, unsigned int> nodeIndex;
    std::map<std::pair<size_t, size_t>, unsigned int> valueIndex;
    std::vector<std::pair<size_t, size_t>> nodes;
    for (size_t g : graphsUsed)
    {
        const PackageGraph& graph = handle->graphs[g].graph;
        std::vector<bool> reached(graph.nodes.size(), false);
        for (const Selected& selected : outputs)
            for (const Source& source : selected.channels)
                if (source.graph == g)
                    reached[source.node] = true;
        for (size_t n = graph.nodes.size(); n-- > 0;)
            if (reached[n])
                for (int i = 0; i < 4; ++i)
                    if (GetOperandRole(graph.nodes[n].kind, i) == kOperandNode)
                        reached[graph.nodes[n].operands[i]] = true;
        for (size_t n = 0; n < graph.nodes.size(); ++n)
            if (reached[n])
            {
                nodeIndex[{g, n}] = (unsigned int)nodes.size();
                nodes.push_back({g, n});
            }
    }

    ByteWriter out;
    out.Raw("OSBL", 4);
    out.U32(1);
    // Every input of a graph with a selected output: the size, seed and time drive the whole graph,
    // and a material may set inputs none of its chosen outputs reads.
    unsigned int valueCount = 0;
    for (size_t g : graphsUsed)
        valueCount += (unsigned int)handle->graphs[g].graph.inputs.size();
    out.U32(valueCount);
    for (size_t g : graphsUsed)
    {
        const LinkerGraph& graph = handle->graphs[g];
        for (size_t i = 0; i < graph.graph.inputs.size(); ++i)
        {
            const PackageInput& input = graph.graph.inputs[i];
            const LinkerInputState& state = graph.inputs[i];
            valueIndex[{g, i}] = (unsigned int)valueIndex.size();
            out.U32(state.constant ? 1 : 0);
            out.U32(input.uid);
            out.U32(input.type);
            out.String(input.name);
            for (int c = 0; c < 4; ++c)
                out.F32(state.constant ? (float)state.values[c] : input.defaults[c]);
        }
    }
    out.U32((unsigned int)nodes.size());
    for (const std::pair<size_t, size_t>& at : nodes)
    {
        const PackageNode& node = handle->graphs[at.first].graph.nodes[at.second];
        out.U32(node.kind);
        for (int i = 0; i < 4; ++i)
        {
            switch (GetOperandRole(node.kind, i))
            {
            case kOperandValue: out.U32(valueIndex[{at.first, node.operands[i]}]); break;
            case kOperandNode: out.U32(nodeIndex[{at.first, node.operands[i]}]); break;
            default: out.U32(node.operands[i]); break;
            }
        }
    }
    out.U32((unsigned int)outputs.size());
    for (const Selected& selected : outputs)
    {
        out.U32(selected.uid);
        out.U32(selected.format);
        out.U32(selected.mipmaps);
        for (const Source& source : selected.channels)
        {
            out.U32(nodeIndex[{source.graph, source.node}]);
            out.U32(source.channel);
            out.F32(source.low);
            out.F32(source.high);
        }
        out.U32(selected.levels);
    }
    handle->linked = std::move(out.bytes);
    *data = handle->linked.data();
    *size = handle->linked.size();
    ++g_KitCounters.links;
    return 0;
}

SubstanceKitCounters substanceKitGetCounters()
{
    return g_KitCounters.Read();
}

void substanceKitResetCounters()
{
    g_KitCounters.Reset();
}
}
