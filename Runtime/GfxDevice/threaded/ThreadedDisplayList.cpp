/*
 * Records and replays blocks of device commands whose property-driven bytes can change at each
 * call. A DisplayListContext gathers one recording's patches, nested lists and state, and the
 * ThreadedDisplayList constructor copies them together with the recorded bytes. Call then takes
 * one of two routes: a serialising client writes the list pointer and the current values into its
 * command queue, for Patch to read back on the render thread; otherwise the bytes are patched and
 * replayed at once. Either way UpdateClientDevice then brings the client's own state in line with
 * the replay.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <cstring>

using namespace Glintwork;

namespace
{
const size_t kValueSizes[GfxPatchInfo::kTypeCount] = {sizeof(float), sizeof(Vector4f), sizeof(Matrix4x4f),
                                                      sizeof(ComputeBufferID)};
// The order values follow one another in the stream: floats, vectors, matrices, then the
// texture environments, then buffers.
const GfxPatchInfo::PatchType kValueOrderBeforeTexEnvs[] = {
    GfxPatchInfo::kTypeFloat, GfxPatchInfo::kTypeVector, GfxPatchInfo::kTypeMatrix};

// The current value of one patch: from where it was found, else looked up again by name.
const void* PatchValue(GfxPatchInfo::PatchType type, const GfxPatchInfo::ValuePatch& patch,
                       const ShaderPassContext& context)
{
    // Reading through the pointer at call time gives the present value without a name lookup, so
    // the memory behind source must stay valid for as long as the list can be called.
    if (patch.source != nullptr)
        return patch.source;
    PropertyLocation location;
    switch (type)
    {
    case GfxPatchInfo::kTypeFloat:
        return GetGfxDeviceServiceHooks().getFloat(nullptr, context, patch.name.index, location);
    case GfxPatchInfo::kTypeVector:
        return GetGfxDeviceServiceHooks().getVector(nullptr, context, patch.name.index, location);
    case GfxPatchInfo::kTypeMatrix:
        return GetGfxDeviceServiceHooks().getMatrix(nullptr, context, patch.name.index, location);
    default:
        return GetGfxDeviceServiceHooks().getComputeBuffer(nullptr, context, patch.name.index, location);
    }
}

void PrepareTexEnv(const GfxPatchInfo::TexEnvPatch& patch, TexEnvData& out)
{
    // A patch without a texture environment still yields a default record, so the number of
    // records in the stream depends on the patch list alone.
    out = TexEnvData();
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    if (patch.texEnv != nullptr && hooks.prepareTexEnvData != nullptr)
        hooks.prepareTexEnvData(*patch.texEnv, &out);
}
} // namespace

DisplayListContext::DisplayListContext()
    : queue(ORVEX_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)())
    , calledLists(kMemDynamicArray)
{
    ClearState();
}

DisplayListContext::~DisplayListContext()
{
    ORVEX_DELETE(queue, kMemGfxThread);
}

void DisplayListContext::ClearState()
{
    recordFailed = false;
    hasSetShaders = false;
    for (int i = 0; i < kShaderTypeCount; ++i)
        shadersActive[i] = false;
    fogParamsOffset = -1;
    stencilRef = 0;
}

void DisplayListContext::Reset()
{
    ClearState();
    queue->ResetGrowable();
    patchInfo.Reset();
    // References not taken over by a list (a recording that made none) are dropped here.
    for (ThreadedDisplayList* list : calledLists)
        list->Release();
    // Without this a second Reset would release the same references again.
    calledLists.clear();
}

ThreadedDisplayList::PatchableData::PatchableData(const void* data, size_t size, const GfxPatchInfo& patches)
    : m_PatchInfo(patches)
{
    m_Buffer.resize_uninitialized(size);
    memcpy(m_Buffer.data(), data, size);
}

// Returns the offset where the new bytes begin. Growing the buffer may move it, so data must not
// point into this same buffer, and callers keep offsets rather than pointers.
int ThreadedDisplayList::PatchableData::AppendData(const void* data, int size)
{
    const int start = (int)m_Buffer.size();
    m_Buffer.resize_uninitialized((size_t)start + (size_t)size);
    memcpy(m_Buffer.data() + start, data, (size_t)size);
    return start;
}

// Writes bare values, with no offsets or counts: Patch walks the same patch list to know what
// comes next. Both must use the same order, sizes and alignment; changing one alone would make the
// worker read later values and commands from the wrong place.
void ThreadedDisplayList::PatchableData::WriteParameters(ThreadedStreamBuffer& stream,
                                                         const ShaderPassContext& context) const
{
    for (GfxPatchInfo::PatchType type : kValueOrderBeforeTexEnvs)
        for (const GfxPatchInfo::ValuePatch& patch : m_PatchInfo.GetPatches(type))
            if (void* destination = stream.GetWriteDataPointer((UInt32)kValueSizes[type], 4))
                memcpy(destination, PatchValue(type, patch, context), kValueSizes[type]);
    for (const GfxPatchInfo::TexEnvPatch& patch : m_PatchInfo.GetTexEnvPatches())
    {
        TexEnvData data;
        PrepareTexEnv(patch, data);
        stream.WriteValueType(data, 4);
    }
    for (const GfxPatchInfo::ValuePatch& patch : m_PatchInfo.GetPatches(GfxPatchInfo::kTypeBuffer))
        stream.WriteValueType(
            *static_cast<const ComputeBufferID*>(PatchValue(GfxPatchInfo::kTypeBuffer, patch, context)), 4);
}

// Overwrites the recorded bytes in place. Each patch carries its own offset, so the order of types
// is free here, unlike in the stream.
void ThreadedDisplayList::PatchableData::PatchImmediate(const ShaderPassContext& context)
{
    for (int type = 0; type < GfxPatchInfo::kTypeCount; ++type)
        for (const GfxPatchInfo::ValuePatch& patch : m_PatchInfo.GetPatches((GfxPatchInfo::PatchType)type))
            memcpy(m_Buffer.data() + patch.patchOffset,
                   PatchValue((GfxPatchInfo::PatchType)type, patch, context), kValueSizes[type]);
    for (const GfxPatchInfo::TexEnvPatch& patch : m_PatchInfo.GetTexEnvPatches())
    {
        TexEnvData data;
        PrepareTexEnv(patch, data);
        memcpy(m_Buffer.data() + patch.patchOffset, &data, 9);
    }
}

void ThreadedDisplayList::PatchableData::Patch(ThreadedStreamBuffer& stream)
{
    for (GfxPatchInfo::PatchType type : kValueOrderBeforeTexEnvs)
        for (const GfxPatchInfo::ValuePatch& patch : m_PatchInfo.GetPatches(type))
            memcpy(m_Buffer.data() + patch.patchOffset,
                   stream.GetReadDataPointer((UInt32)kValueSizes[type], 4), kValueSizes[type]);
    for (const GfxPatchInfo::TexEnvPatch& patch : m_PatchInfo.GetTexEnvPatches())
        memcpy(m_Buffer.data() + patch.patchOffset, stream.GetReadDataPointer(sizeof(TexEnvData), 4), 9);
    for (const GfxPatchInfo::ValuePatch& patch : m_PatchInfo.GetPatches(GfxPatchInfo::kTypeBuffer))
        memcpy(m_Buffer.data() + patch.patchOffset, stream.GetReadDataPointer(sizeof(ComputeBufferID), 4),
               sizeof(ComputeBufferID));
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* data, size_t size,
                                         const DisplayListContext& context)
    : m_Client(client)
    , m_CommandData(data, size, context.patchInfo)
    , m_HasSetShaders(context.hasSetShaders)
    , m_FogParamsOffset(context.fogParamsOffset)
    , m_StencilRef(context.stencilRef)
    , m_CalledLists(kMemDynamicArray)
{
    memcpy(m_ShadersActive, context.shadersActive, sizeof(m_ShadersActive));
    // The recorded calls are replayed with every replay of this list: it keeps them alive.
    for (ThreadedDisplayList* list : context.calledLists)
    {
        // This reference is the list's own; DisplayListContext::Reset releases the one the context
        // holds.
        list->AddRef();
        m_CalledLists.push_back(list);
    }
    // From here on the offset counts into m_ClientData, no longer into the recorded commands. The
    // markers -1 and -2 pass through unchanged.
    if (m_FogParamsOffset >= 0)
        m_FogParamsOffset = CopyClientData(m_FogParamsOffset, (int)sizeof(GfxFogParams));
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_CalledLists)
        list->Release();
}

// Copies a record out of the commands along with the value patches that begin inside it, rebased
// to the copy. With offset 100, size 32 and an empty client buffer, start is 0: a patch at 108
// moves to 8, and one at 132 is skipped because it lies past the end. Texture environment patches
// are not carried over.
int ThreadedDisplayList::CopyClientData(int offset, int size)
{
    const int start = m_ClientData.AppendData(m_CommandData.m_Buffer.data() + offset, size);
    for (int type = 0; type < GfxPatchInfo::kTypeCount; ++type)
        for (const GfxPatchInfo::ValuePatch& patch :
             m_CommandData.m_PatchInfo.GetPatches((GfxPatchInfo::PatchType)type))
        {
            if (patch.patchOffset < (size_t)offset || patch.patchOffset >= (size_t)(offset + size))
                continue;
            GfxPatchInfo::ValuePatch rebased = patch;
            rebased.patchOffset = (size_t)start + (patch.patchOffset - (size_t)offset);
            m_ClientData.m_PatchInfo.AppendPatch((GfxPatchInfo::PatchType)type, rebased);
        }
    return start;
}

void ThreadedDisplayList::Call(const ShaderPassContext& context)
{
    if (m_Client.IsSerializing())
    {
        // The worker's replay stack owns this reference until the list's end command; a call
        // recorded into another list belongs to that list instead.
        AddRef();
        m_Client.NoteCallWhileRecording(this);
        ThreadedStreamBuffer& stream = *m_Client.GetCommandQueue();
        stream.WriteValueType<UInt32>(kGfxCmd_DisplayListCall, 4);
        ThreadedDisplayList* self = this;
        // The stream is asked for 4-byte alignment only, which can be too little for a pointer, so
        // its bytes are copied.
        if (void* destination = stream.GetWriteDataPointer(sizeof(self), 4))
            memcpy(destination, &self, sizeof(self));
        // m_CommandData is only read here, as the worker may still be replaying an earlier call of
        // this list from those bytes.
        m_CommandData.WriteParameters(stream, context);
    }
    else
    {
        m_CommandData.PatchImmediate(context);
        m_Client.GetWorker()->CallImmediate(this);
    }
    UpdateClientDevice(context);
}

void ThreadedDisplayList::UpdateClientDevice(const ShaderPassContext& context)
{
    // Patches the client's separate copy, so the fog values can be read here without waiting for
    // the render thread to patch the commands.
    if (!m_ClientData.m_Buffer.empty())
        m_ClientData.PatchImmediate(context);
    // With -1 the recording left fog alone: neither branch runs and the client keeps its fog
    // state.
    if (m_FogParamsOffset == -2)
        m_Client.UpdateFogDisabled();
    else if (m_FogParamsOffset >= 0)
    {
        GfxFogParams fog;
        memcpy(&fog, m_ClientData.m_Buffer.data() + m_FogParamsOffset, sizeof(fog));
        m_Client.UpdateFogEnabled(fog);
    }
    if (m_HasSetShaders)
        m_Client.UpdateShadersActive(m_ShadersActive);
    m_Client.SetStencilRefWhenStencilWasSkipped(m_StencilRef);
}
