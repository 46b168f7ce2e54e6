/*
 * Draws a run of mesh instances in input order with as few device calls as their data allows.
 * RenderMultipleMeshes looks up each instance's mesh once, then walks the run: the instance at the
 * front becomes the head, and one of the Extend functions counts how many direct followers can
 * share its draw. Static runs go out as index ranges over shared buffers; dynamic runs have their
 * vertices transformed into one temporary batch. What cannot be batched is drawn singly. The draw
 * functions rely on the checks made while extending, so a condition dropped there breaks the
 * drawing here.
 */
#include "Runtime/GfxDevice/BatchRendering.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
// Colour and the four texture coordinates: the channels a pass's mask is widened over.
const UInt32 kWidenedChannels = (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTexCoord2) |
                                (1u << kShaderChannelTexCoord3);

// Fills the gap between the lowest and highest requested channel of the group: if bits n and n + 3
// are set, n + 1 and n + 2 are added. Bits outside the group are kept as they are.
UInt32 WidenChannelMask(UInt32 mask)
{
    const UInt32 inRange = mask & kWidenedChannels;
    // The bit scans below are undefined for 0.
    if (inRange == 0)
        return mask;
    const int low = __builtin_ctz(inRange);
    const int high = 31 - __builtin_clz(inRange);
    for (int c = low; c <= high; ++c)
        mask |= 1u << c;
    return mask;
}

// What the batching decisions need from one renderer. Long runs keep these in raw memory that is
// assigned to and freed without running destructors, so members must stay trivial and own nothing.
struct InstanceMesh
{
    // Null when the instance has nothing to draw; such an instance is skipped and ends a batch
    // that reaches it.
    Mesh* mesh = nullptr;
    // Extra vertex streams, filled in for mesh renderers only. An instance that has them is kept
    // out of dynamic batches and drawn singly with them, unless it is in a static batch.
    Mesh* streams = nullptr;
    // 0 means not part of a static batch.
    int staticBatchIndex = 0;
    int instanceID = 0; // the mesh renderer's; 0 for other renderers
    bool meshRenderer = false;
    bool custom = false; // a renderer of a custom type
};

// Renderers that are neither mesh renderers nor of a custom type keep a null mesh, as does a null
// renderer. A custom renderer reports just its mesh, so its static batch index stays 0 and it can
// only join dynamic batches.
InstanceMesh GetInstanceMesh(const BatchInstanceData& instance)
{
    InstanceMesh result;
    const BaseRenderer* renderer = instance.renderer;
    if (renderer == nullptr)
        return result;
    if (renderer->GetRendererType() == kRendererMesh)
    {
        result.mesh = renderer->GetMeshForRendering();
        result.streams = renderer->GetAdditionalVertexStreamsForRendering();
        result.staticBatchIndex = renderer->GetStaticBatchIndex();
        result.instanceID = renderer->m_InstanceID;
        result.meshRenderer = true;
    }
    else if (renderer->GetRendererType() >= BaseRenderer::kRendererFirstCustom)
    {
        result.mesh = renderer->GetMeshForRendering();
        result.custom = true;
    }
    // A mesh without sub-meshes has no range to draw.
    if (result.mesh != nullptr && result.mesh->GetSubMeshCount() == 0)
        result.mesh = nullptr;
    return result;
}

// Needs a mesh with at least one sub-mesh, which GetInstanceMesh ensures by nulling the others.
const SubMesh& GetClampedSubMesh(const Mesh& mesh, SInt32 index)
{
    return mesh.GetSubMesh(ClampSubMeshIndex(mesh, index));
}

// A mesh whose bytes or indices were freed after upload can only be drawn from its buffers.
bool HasCpuGeometry(const Mesh& mesh, SInt32 subsetIndex)
{
    return mesh.HasVertexData() && mesh.GetSubMeshBuffer16(ClampSubMeshIndex(mesh, subsetIndex)) != nullptr;
}

// A strip of 10 indices counts as 11 here, as 14 in the static batch budget, which adds 3 more,
// and as 13 in BatchIndexCount.
UInt32 GetIndexCount(const SubMesh& subMesh)
{
    return subMesh.indexCount + (subMesh.topology == kPrimitiveTriangleStrip ? 1 : 0);
}

// channelCount counts the widened mask, so a pass that leaves gaps between its channels lowers the
// vertex limit as well: 100 vertices with 5 channels are 500 components.
bool FitsDynamicBatch(const SubMesh& subMesh, int channelCount)
{
    return subMesh.vertexCount <= kDynamicBatchingMaxVertices &&
           subMesh.vertexCount * (UInt32)channelCount <= kDynamicBatchingMaxVertexComponents;
}

// Read from the meshes' own vertex layouts: Mesh::GetVertexBufferData copies the whole layout.
bool SameTexCoordFormats(const ChannelInfo* a, const ChannelInfo* b, UInt32 widened)
{
    // DrawDynamicBatch builds a single vertex layout from the head's mesh, so a member storing a
    // texture coordinate in another format would have its bytes misread. Channels outside the
    // widened mask may differ.
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
    {
        if (!(widened & (1u << c)))
            continue;
        if (a[c].format != b[c].format || a[c].dimension != b[c].dimension)
            return false;
    }
    return true;
}

void ApplyProperties(GfxDevice& device, const MaterialPropertyBlock* properties)
{
    if (properties != nullptr)
        device.SetMaterialProperties(*properties);
}

void DrawOneByOne(GfxDevice& device, const BatchInstanceData* instances, const InstanceMesh* meshes,
                  int count, UInt32 usedChannels, const ChannelAssigns& channels,
                  const MaterialPropertyBlock* properties)
{
    for (int i = 0; i < count; ++i)
    {
        const BatchInstanceData& instance = instances[i];
        const InstanceMesh& found = meshes[i];
        if (found.mesh == nullptr)
            continue;
        MeshBuffers buffers;
        found.mesh->GetMeshBuffers(buffers, usedChannels, found.streams);
        // Only this instance is dropped; the rest of the run is still drawn.
        if (buffers.vertexBuffer == nullptr)
            continue;
        ApplyProperties(device, properties);
        SetupObjectMatrix(instance.xform, instance.xformType);
        DrawUtil::DrawMeshBuffersRaw(buffers, *found.mesh, channels, instance.subsetIndex, found.instanceID);
    }
}

// The instances after first that join its static batch; returns the run's end.
int ExtendStaticBatch(GfxDevice& device, const BatchInstanceData* instances, const InstanceMesh* meshes,
                      int first, int count, const InstanceMesh& head, const SubMesh& headSubMesh,
                      const MeshBuffers& headBuffers, UInt32 usedChannels)
{
    const UInt32 maxIndices = (UInt32)device.GetMaxStaticBatchIndices();
    const bool strip = headSubMesh.topology == kPrimitiveTriangleStrip;
    const UInt32 headChannels = head.mesh->GetAvailableChannels() & usedChannels;
    // The head is counted without a check, so a run holds at least one instance even when the head
    // alone exceeds the limit.
    UInt32 indices = GetIndexCount(headSubMesh) + (strip ? 3 : 0);
    int end = first + 1;
    for (; end < count; ++end)
    {
        const InstanceMesh& next = meshes[end];
        // The scan stops at the first misfit instead of skipping it, which keeps the draw order.
        // That instance becomes the next head.
        if (!next.meshRenderer || next.staticBatchIndex != head.staticBatchIndex || next.mesh == nullptr)
            break;
        const SubMesh& subMesh = GetClampedSubMesh(*next.mesh, instances[end].subsetIndex);
        if (subMesh.topology != headSubMesh.topology)
            break;
        MeshBuffers buffers;
        next.mesh->GetMeshBuffers(buffers, usedChannels);
        // The whole run is drawn with the head's buffers and vertex declaration, so each member
        // must live in the same vertex buffer and offer the same channels to the pass.
        if (buffers.vertexBuffer != headBuffers.vertexBuffer ||
            (next.mesh->GetAvailableChannels() & usedChannels) != headChannels)
            break;
        const UInt32 added = GetIndexCount(subMesh) + (strip ? 3 : 0);
        if (indices + added > maxIndices)
            break;
        indices += added;
    }
    return end;
}

// The batch copies each member's vertices and indices right after the scan that admits it:
// asking for them during the scan overlaps their cache misses instead of stalling the copy on
// each mesh in turn. Bounded per mesh, as only a hint.
void PrefetchBatchSource(const Mesh& mesh, const SubMesh& subMesh, SInt32 subsetIndex)
{
    const size_t kMaxLines = 16;
    // Reads the mesh's CPU copy, so HasCpuGeometry must have passed first.
    const VertexData& data = mesh.GetVertexData();
    const int stride = data.GetChannelStride(kShaderChannelVertex);
    const UInt8* vertices =
        data.GetChannelDataPtr(kShaderChannelVertex) + (size_t)subMesh.firstVertex * stride;
    // Rounds up to 64-byte lines: 20 vertices of 24 bytes are 480 bytes, or 8 lines. The cap of 16
    // stops at 1024 bytes.
    const size_t vertexLines = std::min(((size_t)subMesh.vertexCount * stride + 63) / 64, kMaxLines);
    for (size_t line = 0; line < vertexLines; ++line)
        __builtin_prefetch(vertices + line * 64);
    const UInt16* indices = mesh.GetSubMeshBuffer16(ClampSubMeshIndex(mesh, subsetIndex));
    const size_t indexLines = std::min(((size_t)subMesh.indexCount * 2 + 63) / 64, kMaxLines);
    for (size_t line = 0; line < indexLines; ++line)
        __builtin_prefetch(reinterpret_cast<const UInt8*>(indices) + line * 64);
}

// Passed to BeginDynamicBatching as the size of the batch. The index total includes 3 extra per
// triangle strip, beyond the indices the members themselves hold.
struct DynamicBatchTotals
{
    UInt32 vertices;
    UInt32 indices;
};

UInt32 BatchIndexCount(const SubMesh& subMesh)
{
    return subMesh.topology == kPrimitiveTriangleStrip ? subMesh.indexCount + 3 : subMesh.indexCount;
}

// The instances after first that join its dynamic batch; returns the run's end.
int ExtendDynamicBatch(const BatchInstanceData* instances, const InstanceMesh* meshes, int first, int count,
                       const InstanceMesh& head, const SubMesh& headSubMesh, UInt32 usedChannels,
                       UInt32 widened, int channelCount, DynamicBatchTotals& totals)
{
    const UInt32 headChannels = head.mesh->GetAvailableChannels() & widened;
    const ChannelInfo* headChannelInfo = head.mesh->GetVertexData().GetChannels();
    totals.vertices = headSubMesh.vertexCount;
    totals.indices = BatchIndexCount(headSubMesh);
    int end = first + 1;
    for (; end < count; ++end)
    {
        const BatchInstanceData& instance = instances[end];
        // Mirroring reverses triangle winding, and the batch ends with one transform type for all
        // its members.
        if (instance.xformType & kTransformTypeMirrored)
            break;
        const InstanceMesh& next = meshes[end];
        const bool plainMeshRenderer =
            next.meshRenderer && next.staticBatchIndex == 0 && next.streams == nullptr;
        // Custom renderers may join too. The head needs no such test: it has a mesh, no static
        // batch index and no extra streams by the time it gets here.
        if ((!plainMeshRenderer && !next.custom) || next.mesh == nullptr)
            break;
        const SubMesh& subMesh = GetClampedSubMesh(*next.mesh, instance.subsetIndex);
        // The batch is filled from CPU memory, so a mesh that kept only its GPU buffers cannot
        // join. This also has to come before the vertex data is read below.
        if (subMesh.topology != headSubMesh.topology || !HasCpuGeometry(*next.mesh, instance.subsetIndex) ||
            !FitsDynamicBatch(subMesh, channelCount))
            break;
        // Checked before adding, so the totals describe only admitted members and stay within both
        // limits.
        if (totals.vertices + subMesh.vertexCount > kDynamicBatchMaxVertices ||
            totals.indices + BatchIndexCount(subMesh) > kDynamicBatchMaxIndices)
            break;
        if (!next.mesh->HasVertexBufferForRendering() ||
            !SameTexCoordFormats(headChannelInfo, next.mesh->GetVertexData().GetChannels(), widened) ||
            (next.mesh->GetAvailableChannels() & widened) != headChannels)
            break;
        totals.vertices += subMesh.vertexCount;
        totals.indices += BatchIndexCount(subMesh);
        PrefetchBatchSource(*next.mesh, subMesh, instance.subsetIndex);
    }
    return end;
}

// False when the device could not open the batch; nothing was drawn then.
bool DrawDynamicBatch(GfxDevice& device, const BatchInstanceData* instances, const InstanceMesh* meshes,
                      int count, const InstanceMesh& head, const SubMesh& headSubMesh, UInt32 usedChannels,
                      UInt32 widened, const DynamicBatchTotals& totals, const ChannelAssigns& channels)
{
    const UInt32 headAvailable = head.mesh->GetAvailableChannels();
    const UInt32 batchChannels = headAvailable & widened;
    UInt32 flags = 0;
    UInt32 defaultChannels = 0;
    // The pass reads colour but the mesh has none, so white is written in its place and colour
    // enters the layout as a default channel. One decision serves the whole batch because the
    // members share the head's channel set.
    if (!(headAvailable & kColorBit) && (usedChannels & kColorBit) &&
        (gGraphicsCaps.vertexStreamCapsMask & kColorBit))
    {
        flags |= kGfxTransformVerticesWhiteColor;
        defaultChannels = kColorBit;
    }
    const VertexChannelsLayout sourceLayout = GetChannelsLayout(head.mesh->GetVertexBufferData().channels);
    VertexChannelsInfo layout{};
    const int stride =
        BuildSingleStreamChannelInfo(batchChannels & ~defaultChannels, sourceLayout, defaultChannels,
                                     VertexLayouts::kVertexChannelsDefault, layout.channels);
    Assert(stride == GetBatchedVertexStride(head.mesh->GetVertexBufferData(), batchChannels, flags));
    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetMeshVertexFormat(layout)->GetVertexDeclaration(device, usedChannels);
    // Opening comes before the first mesh is submitted, so on failure the caller can draw the same
    // instances singly without drawing one twice.
    if (!device.BeginDynamicBatching(channels, batchChannels, (unsigned)stride, declaration, totals.vertices,
                                     totals.indices, headSubMesh.topology))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const BatchInstanceData& instance = instances[i];
        // Every instance here passed ExtendDynamicBatch, so it has its mesh.
        Mesh& mesh = *meshes[i].mesh;
        const int index = ClampSubMeshIndex(mesh, instance.subsetIndex);
        const SubMesh& subMesh = mesh.GetSubMesh(index);
        // Starts again from the shared flags for each instance, so one member's normal handling
        // does not carry over to the next.
        UInt32 instanceFlags = flags;
        // Under uneven scale a normal must go through the inverse transpose to stay perpendicular.
        // Scaling x by 2 turns the plane x + y = 0 into x / 2 + y = 0, whose normal is (0.5, 1,
        // 0), not (2, 1, 0).
        if ((instance.xformType & kTransformTypeNonUniformScale) && (usedChannels & kNormalBit))
            instanceFlags |= kGfxTransformVerticesNormalInverseTranspose;
        // A copy on the stack rather than into the mesh's cached one: the mesh stays unwritten.
        const VertexBufferData vertices = mesh.GetVertexData().GetVertexBufferData();
        device.DynamicBatchMesh(instance.xform, vertices, subMesh.firstVertex, subMesh.vertexCount,
                                mesh.GetSubMeshBuffer16(index), subMesh.indexCount,
                                (GfxTransformVerticesFlags)instanceFlags);
        device.ReleaseSharedMeshData(mesh.AcquireSharedMeshData());
    }
    // Each instance's matrix was already handed over with its vertices, so the batch as a whole is
    // drawn as unscaled.
    device.EndDynamicBatching(kTransformTypeNoScale);
    return true;
}
} // namespace

void RenderMultipleMeshes(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    if (data.count <= 0 || data.instances == nullptr)
        return;
    // The first instance's property block serves the whole call, so callers must group instances
    // that share one.
    const MaterialPropertyBlock* properties =
        data.instances[0].renderer != nullptr ? data.instances[0].renderer->GetCustomProperties() : nullptr;
    ApplyProperties(device, properties);

    const UInt32 usedChannels = channels.GetSourceMap();
    const UInt32 widened = WidenChannelMask(usedChannels);
    const int channelCount = __builtin_popcount(widened);

    // Every instance's mesh first, while the renderers are still in the cache from being added to
    // the run: the draws below run the driver, whose work pushes them out again, so reading each one
    // between draws misses for every instance of a long run.
    const int kStackMeshes = 64;
    InstanceMesh stackMeshes[kStackMeshes];
    InstanceMesh* meshes = stackMeshes;
    if (data.count > kStackMeshes)
    {
        meshes = static_cast<InstanceMesh*>(ORVEX_MALLOC_ALIGNED(
            kMemTempAlloc, sizeof(InstanceMesh) * (size_t)data.count, alignof(InstanceMesh)));
        // Without room for the lookup nothing is drawn.
        if (meshes == nullptr)
            return;
    }
    for (int k = 0; k < data.count; ++k)
        meshes[k] = GetInstanceMesh(data.instances[k]);

    int i = 0;
    // Each pass moves i forward by at least one, since both Extend functions start their end at
    // first + 1.
    while (i < data.count)
    {
        const BatchInstanceData& instance = data.instances[i];
        const InstanceMesh& head = meshes[i];
        if (head.mesh == nullptr)
        {
            ++i;
            continue;
        }
        if (!head.mesh->HasVertexBufferForRendering())
        {
            ++i;
            continue;
        }
        const SubMesh& subMesh = GetClampedSubMesh(*head.mesh, instance.subsetIndex);

        // Static batching takes precedence: an instance with a static index does not reach the
        // dynamic path, even when its run is just itself.
        if (head.staticBatchIndex != 0)
        {
            MeshBuffers buffers;
            head.mesh->GetMeshBuffers(buffers, usedChannels);
            const int end = ExtendStaticBatch(device, data.instances, meshes, i, data.count, head, subMesh,
                                              buffers, usedChannels);
            RenderStaticBatchDrawRanges(*head.mesh, buffers, data.instances + i, end - i, channels);
            i = end;
            continue;
        }

        // The head must meet the same limits as the members it will be compared with. Line strips
        // are left out because joining two in one index list would draw a line between them; the
        // members inherit this through the topology check.
        const bool startsBatch =
            data.allowDynamicBatching && GetTransformVerticesStridedFunction() != nullptr &&
            HasCpuGeometry(*head.mesh, instance.subsetIndex) && FitsDynamicBatch(subMesh, channelCount) &&
            head.streams == nullptr && GetIndexCount(subMesh) < kDynamicBatchMaxIndices &&
            !(instance.xformType & kTransformTypeMirrored) && subMesh.topology != kPrimitiveLineStrip;
        int end = i + 1;
        bool drawn = false;
        if (startsBatch)
        {
            DynamicBatchTotals totals;
            end = ExtendDynamicBatch(data.instances, meshes, i, data.count, head, subMesh, usedChannels,
                                     widened, channelCount, totals);
            // A run of one gains nothing from the copy, and empty sub-meshes can leave a total at
            // zero.
            if (end - i >= 2 && totals.vertices > 0 && totals.indices > 0)
                drawn = DrawDynamicBatch(device, data.instances + i, meshes + i, end - i, head, subMesh,
                                         usedChannels, widened, totals, channels);
        }
        // Covers the whole run up to end, so a batch the device refused loses no instances.
        if (!drawn)
            DrawOneByOne(device, data.instances + i, meshes + i, end - i, usedChannels, channels, properties);
        i = end;
    }
    if (meshes != stackMeshes)
        ORVEX_FREE(kMemTempAlloc, meshes);
}

// Submits the run in a single DrawBuffers call under the first instance's matrix, so the instances
// must share one transform. Sub-mesh indices are looked up in the one mesh passed in.
void RenderStaticBatchDrawRanges(Mesh& mesh, const MeshBuffers& buffers, const BatchInstanceData* instances,
                                 int count, const ChannelAssigns& channels)
{
    if (count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(instances[0].xform, kTransformTypeNoScale);
    // With a hull or domain shader active the ranges are requested as patches.
    const bool asPatches = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);

    const size_t bytes = (size_t)count * sizeof(DrawBuffersRange);
    // Up to 1984 bytes of ranges stay on the stack. Were a range 32 bytes, 62 would fit (1984 + 15
    // = 1999) and 63 would be allocated.
    const bool onStack = bytes + 15 < 2000;
    alignas(16) UInt8 stackRanges[2000];
    DrawBuffersRange* ranges =
        onStack ? reinterpret_cast<DrawBuffersRange*>(stackRanges)
                : static_cast<DrawBuffersRange*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    // Can only happen on the allocated path; the run is then not drawn and not counted in the
    // statistics.
    if (ranges == nullptr)
        return;
    UInt32 primitives = 0;
    UInt32 vertices = 0;
    for (int i = 0; i < count; ++i)
    {
        ranges[i] =
            mesh.GetSubMeshDrawBuffersRange(ClampSubMeshIndex(mesh, instances[i].subsetIndex), asPatches);
        primitives += (UInt32)CountPrimitives(ranges[i].topology, (int)ranges[i].indexCount);
        vertices += ranges[i].vertexCount;
    }
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, ranges, count,
                       buffers.vertexDecl, channels);
    device.AddStaticBatchStats(primitives, vertices, (unsigned)count);
    // The ranges must outlive DrawBuffers, which reads them, and only an allocated array may be
    // freed.
    if (!onStack)
        ORVEX_FREE(kMemTempAlloc, ranges);
}
