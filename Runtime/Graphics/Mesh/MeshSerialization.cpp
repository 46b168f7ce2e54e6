// The mesh's stored record: fields, sub-records, the raw and the compressed form, older layouts,
// and the check of what a read left before the mesh is woken.

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
// Passed to SetVersion by Mesh::Transfer. Records of version 5 or lower kept each vertex attribute
// in an array of its own, which LoadOldVertexArrays reads.
const UInt32 kMeshVersion = 8;
// Vector nodes carry this meta flag in the type tree.
const int kVector3MetaFlag = 0x200000;

// The native reader takes the bone weights as one block.
template <class TransferFunction>
void TransferBoneWeights(TransferFunction& transfer, dynamic_array<BoneInfluence>& skin)
{
    if constexpr (std::is_same<TransferFunction, StreamedBinaryRead<false>>::value)
    {
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        CachedReader& cache = transfer.GetCachedReader();
        // The count means nothing after a failed read, so it is not used and the weights stay as
        // they were.
        if (transfer.HasFailed())
            return;
        // The count is checked against the bytes left before anything is allocated, so a damaged
        // count cannot ask for a huge array. The negative test comes first because the cast would
        // turn -1 into an enormous number, and the product is taken in 64 bits so that it cannot
        // wrap.
        if (count < 0 || (UInt64)count * sizeof(BoneInfluence) > cache.GetBytesLeft())
        {
            cache.SetCorrupted();
            return;
        }
        // Left uninitialised because the block read below overwrites every element.
        skin.resize_uninitialized((size_t)count);
        if (count > 0)
            transfer.ReadDirect(skin.data(), (size_t)count * sizeof(BoneInfluence));
    }
    else
        transfer.Transfer(skin, "m_Skin", kHideInEditorMask);
}

// True only when reading data of the other byte order. Byte arrays pass through a transfer
// unswapped, so their callers use this to decide whether to swap the contents afterwards.
template <class TransferFunction> bool IsSwappedRead(TransferFunction& transfer)
{
    return transfer.IsReading() && transfer.ConvertEndianess();
}

// Every stream's vertices lie inside the data, and some channel is there.
bool VertexBytesHoldVertices(const VertexData& data)
{
    if (data.GetDataPtr() == nullptr || data.GetChannelMask() == 0)
        return false;
    // Streams without channels are skipped, as their offset and stride describe nothing. With 100
    // vertices, a stream at offset 2400 with stride 8 needs 3200 bytes of data; 3199 would be
    // refused. The sum is in 64 bits so that large stored values cannot wrap round and pass.
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = data.GetStream(s);
        if (stream.channelMask != 0 &&
            (UInt64)stream.offset + (UInt64)stream.stride * data.GetVertexCount() > data.GetDataSize())
            return false;
    }
    return true;
}

// Spreads a tightly packed array over one channel of the interleaved vertex data, stepping by the
// channel's stride. It copies the smaller of the array's length and n: 60 normals for 100 vertices
// fill the first 60 and leave the other 40 untouched. T must be exactly as large as the given
// components in the given format.
template <class T>
void CopyOldArray(const std::vector<T>& source, VertexData& data, ShaderChannel channel, UInt8 format,
                  int components, unsigned n)
{
    // A channel that is stored in another format, or with fewer components, is left alone, since a
    // plain byte copy would write wrong values or run into the next channel.
    const ChannelInfo& info = data.GetChannel(channel);
    if (source.empty() || info.format != format || info.dimension < components ||
        data.GetDataPtr() == nullptr)
        return;
    UInt8* out = data.GetChannelDataPtr(channel);
    const int stride = data.GetChannelStride(channel);
    const size_t count = source.size() < n ? source.size() : n;
    for (size_t i = 0; i < count; ++i, out += stride)
        memcpy(out, &source[i], sizeof(T));
}
} // namespace

template <class TransferFunction> void SubMesh::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the stored layout, so fields cannot be reordered without changing
    // the version. The trianglesFirstByte and trianglesIndexCount members are not stored.
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
    // Version 1 had a strip flag in place of the topology, so the topology is derived from it:
    // non-zero gives a triangle strip, zero a triangle list.
    if (transfer.IsOldVersion(1))
    {
        UInt32 isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
    }
}

template <class TransferFunction> void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex", kVector3MetaFlag);
    transfer.Transfer(normal, "normal", kVector3MetaFlag);
    transfer.Transfer(tangent, "tangent", kVector3MetaFlag);
    transfer.Transfer(index, "index");
}

template <class TransferFunction> void BlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // The padding after the two flags is part of the stored layout.
    transfer.Align();
}

template <class TransferFunction> void BlendShapeChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(nameHash, "nameHash");
    // frameIndex and frameCount select a run of entries in the shapes array and the same run in
    // fullWeights; ValidateLoadedData checks both.
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

// The arrays refer to one another by index: channels name ranges of shapes, and each shape names a
// range of vertices. The ranges can be checked only once all four have been read.
template <class TransferFunction> void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

template <class TransferFunction> void CollisionMeshData::Transfer(TransferFunction& transfer, Mesh& /*mesh*/)
{
    // The baked bytes pass through temporary arrays. When writing, these are empty, so the record
    // keeps both fields but with no data in them.
    dynamic_array<UInt8> convex(kMemTempAlloc);
    dynamic_array<UInt8> triangles(kMemTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", kHideInEditorMask);
    transfer.Align();
    if (transfer.IsReading())
        SetBakedMeshes(convex.data(), convex.size(), triangles.data(), triangles.size());
}

void CollisionMeshData::SetBakedMeshes(const void* convex, size_t convexSize, const void* triangles,
                                       size_t trianglesSize)
{
    // Without a physics module the baked bytes are dropped and the handles stay as they are.
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // An empty stream leaves the existing convex mesh in place; a non-empty one releases the old
    // handle before the new one takes its place. The bytes belong to the caller and, when called
    // from Transfer, are freed soon after this returns.
    if (convexSize != 0)
    {
        if (m_SharedPxConvexMesh != nullptr)
            physics->ReleaseNxConvexMesh(m_SharedPxConvexMesh);
        m_SharedPxConvexMesh =
            physics->CreateNxMeshFromNxStream(true, convex, (unsigned long)convexSize);
    }
    if (trianglesSize != 0)
    {
        if (m_SharedPxMesh != nullptr)
            physics->ReleaseNxTriangleMesh(m_SharedPxMesh);
        m_SharedPxMesh =
            physics->CreateNxMeshFromNxStream(false, triangles, (unsigned long)trianglesSize);
    }
}

template <class TransferFunction> void Mesh::TransferRawForm(TransferFunction& transfer)
{
    transfer.Transfer(m_SharedData->m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
    transfer.Align();
    // The index buffer is transferred as bytes, so 16-bit indices from the other byte order are
    // still reversed here: index 5 would read as 1280 until swapped.
    if (IsSwappedRead(transfer))
        ByteSwapIndices();
    TransferBoneWeights(transfer, m_SharedData->m_Skin.m_Skin);
    bool oldArrays = false;
    // The branch is chosen at compile time because LoadOldVertexArrays accepts only a
    // SafeBinaryRead. The weights have to be read before it, since it picks the stream layout by
    // whether there are any.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            LoadOldVertexArrays(transfer);
            oldArrays = true;
        }
    }
    if (!oldArrays)
    {
        // Holds the mesh's ID and name for the length of the vertex read, so it must be created
        // before the transfer and live until the block ends.
        const VertexDataReadOwner owner(GetInstanceID(), GetName());
        transfer.Transfer(m_SharedData->m_VertexData, "m_VertexData", kHideInEditorMask);
        if (IsSwappedRead(transfer))
            m_SharedData->m_VertexData.SwapEndianess();
    }
    transfer.Align();
    // An empty compressed mesh still takes its place in the record, so the raw and the compressed
    // form have the same sequence of fields.
    CompressedMesh empty;
    transfer.Transfer(empty, "m_CompressedMesh", kHideInEditorMask);
}

template <class TransferFunction> void Mesh::TransferCompressedForm(TransferFunction& transfer)
{
    // These locals stand in for the raw fields: they are written empty, and whatever is read into
    // them is discarded. The real contents travel in the compressed mesh that follows.
    dynamic_array<UInt8> indexBuffer(kMemTempAlloc);
    dynamic_array<BoneInfluence> skin(kMemTempAlloc);
    VertexData vertexData;
    transfer.Transfer(indexBuffer, "m_IndexBuffer", kHideInEditorMask);
    transfer.Align();
    TransferBoneWeights(transfer, skin);
    {
        const VertexDataReadOwner owner(GetInstanceID(), GetName());
        transfer.Transfer(vertexData, "m_VertexData", kHideInEditorMask);
    }
    transfer.Align();
    CompressedMesh compressed;
    if (transfer.IsWriting())
        compressed.Compress(*this, CompressedMesh::GetQuality(m_MeshCompression));
    transfer.Transfer(compressed, "m_CompressedMesh", kHideInEditorMask);
    // Decompressing replaces the mesh's contents, so it happens only when the compressed field was
    // really read. After a failure or with the field absent, the mesh keeps what it had.
    if (transfer.IsReading() && !transfer.HasFailed() && transfer.DidReadLastProperty())
        compressed.Decompress(*this);
}

void Mesh::LoadOldVertexArrays(SafeBinaryRead& transfer)
{
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv, uv1;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");

    // The position count sets the vertex count; longer arrays are cut to it by CopyOldArray. A
    // channel gets its mask bit only when its array holds something, so a file with positions and
    // normals alone gets two bits.
    const unsigned n = (unsigned)vertices.size();
    UInt32 mask = 0;
    if (!vertices.empty())
        mask |= 1u << kShaderChannelVertex;
    if (!normals.empty())
        mask |= 1u << kShaderChannelNormal;
    if (!colors.empty())
        mask |= 1u << kShaderChannelColor;
    if (!uv.empty())
        mask |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty())
        mask |= 1u << kShaderChannelTexCoord1;
    if (!tangents.empty())
        mask |= 1u << kShaderChannelTangent;

    VertexData& data = m_SharedData->m_VertexData;
    // The storage is laid out anew only when the vertex count or the set of channels differs from
    // what is already there.
    if (data.GetVertexCount() != n || data.GetChannelMask() != mask)
    {
        VertexStreamsLayout streams = VertexLayouts::kVertexStreamsSkinnedHotColdSplit;
        // A mesh with bone weights or blend shapes takes the split skinned layout. Both have
        // already been read by now, which this choice depends on.
        if (m_SharedData->m_Skin.m_Skin.empty() && m_Shapes.channels.empty())
        {
            streams = data.GetStreamsLayout();
            // For other meshes, streams 1 to 3 keep the channels they have and stream 0 takes all
            // the rest, so no channel is left without a stream.
            UInt32 placed = streams.channelMasks[1] | streams.channelMasks[2] | streams.channelMasks[3];
            streams.channelMasks[0] = kShaderChannelsAll & ~placed;
        }
        ResizeVertices(n, mask, 0, VertexLayouts::kVertexChannelsDefault, streams);
        // Old files may hold shorter arrays than positions: what they leave unwritten is zero, not
        // whatever the heap held before.
        if (data.GetDataPtr() != nullptr)
            memset(data.GetDataPtr(), 0, data.GetDataSize());
    }
    // The format and component count given with each array describe its element type; CopyOldArray
    // skips a channel that does not match them.
    CopyOldArray(vertices, data, kShaderChannelVertex, kChannelFormatFloat, 3, n);
    CopyOldArray(normals, data, kShaderChannelNormal, kChannelFormatFloat, 3, n);
    CopyOldArray(uv, data, kShaderChannelTexCoord0, kChannelFormatFloat, 2, n);
    CopyOldArray(uv1, data, kShaderChannelTexCoord1, kChannelFormatFloat, 2, n);
    CopyOldArray(tangents, data, kShaderChannelTangent, kChannelFormatFloat, 4, n);
    CopyOldArray(colors, data, kShaderChannelColor, kChannelFormatColor, 4, n);
}

// Moves the whole record in either direction, in a fixed order. The same code reads and writes, so
// a field added or moved here changes both and needs the version to be considered.
template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // No references: only the vertex data is visited.
        transfer.Transfer(m_SharedData->m_VertexData, "m_VertexData", kHideInEditorMask);
        return;
    }
    else
    {
        transfer.SetVersion(kMeshVersion);
        // This comes before anything else because the steps below write into m_SharedData: vertex
        // colours are swapped in place and a read replaces its arrays.
        UnshareMeshData();
        // The flag is remembered before the colours are put in their stored order, since it is
        // needed at the end to return the mesh to the order it had.
        const bool swizzled = m_VertexColorsSwizzled;
        UnswizzleVertexColors(true);

        transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHideInEditorMask);
        transfer.Transfer(m_Shapes, "m_Shapes", kHideInEditorMask);
        transfer.Transfer(m_SharedData->m_Skin.m_BindPose, "m_BindPose", kHideInEditorMask);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
        // The compression setting has to pass before the vertex and index data: on a read, its new
        // value decides which form is expected next.
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHideInEditorMask);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kHideInEditorMask);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHideInEditorMask);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHideInEditorMask);
        transfer.Align();

        // Clones copy the raw data, never the quantised form.
        const bool compressed =
            m_MeshCompression != 0 && (transfer.GetFlags() & kTransferSkipObjectLinks) == 0;
        if (compressed)
            TransferCompressedForm(transfer);
        else
            TransferRawForm(transfer);

        // After a read, the colours just loaded are in stored order, so swapping them gives the
        // mesh the same order it had before. After a write, it undoes the change made above.
        if (swizzled)
        {
            SwapVertexColorRedBlue(m_SharedData->m_VertexData);
            m_VertexColorsSwizzled = true;
        }

        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);
        m_CollisionMesh.Transfer(transfer, *this);

        // Runs last because the checks compare parts with one another: submeshes, weights and
        // blend shapes against the vertex and index data.
        if (transfer.IsReading())
            ValidateLoadedData();
    }
}

// Drops each inconsistent part and reports it, instead of rejecting the mesh, so that the
// remaining code can index without checking again. Buffers are settled first, because the counts
// used for everything else are taken from them.
void Mesh::ValidateLoadedData()
{
    char message[512];
    auto report = [&](const char* what)
    {
        // snprintf cuts the text to the buffer, so a very long mesh name shortens the message but
        // cannot overrun it.
        snprintf(message, sizeof(message), "Corrupt mesh '%s': %s", GetName(), what);
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    };

    dynamic_array<UInt8>& indexBuffer = m_SharedData->m_IndexBuffer;
    // Indices are two bytes each, so an odd last byte belongs to none: 7 bytes become 6, which is
    // three indices.
    if (indexBuffer.size() & 1)
    {
        indexBuffer.resize_uninitialized(indexBuffer.size() - 1);
        report("the index buffer has an odd byte count");
    }
    if (GetVertexCount() != 0 && !VertexBytesHoldVertices(GetVertexData()))
    {
        // A count without bytes (no channels, or a layout the reader refused) names no vertex.
        VertexData empty;
        m_SharedData->m_VertexData.Swap(empty);
        report("the vertex data holds no bytes for its vertices");
    }
    // With no vertex bytes the count is taken as 0, so any submesh with indices fails below. Both
    // counts are 64-bit to keep the sums from wrapping: a first vertex of 0xFFFFFFFF plus 2 would
    // be 1 in 32 bits and pass.
    const UInt64 vertexCount = GetVertexData().GetDataPtr() != nullptr ? GetVertexCount() : 0;
    const UInt64 indexCount = indexBuffer.size() / 2;
    const UInt16* indices = GetIndexBuffer16();
    for (SubMesh& sub : m_SubMeshes)
    {
        // The tests run from cheap to costly, and the first that fails names the fault. With 12
        // index bytes there are 6 indices: a submesh at byte 6 with 3 indices ends at 6 and fits,
        // while one with 4 ends at 7 and does not.
        const char* fault = nullptr;
        // The stored number as it is: the compiler may assume an enumeration holds an enumerator.
        UInt32 kind;
        memcpy(&kind, &sub.topology, sizeof(kind));
        if (kind > (UInt32)kPrimitivePoints)
        {
            fault = "a submesh has an unknown topology";
            // The submesh stays in the list after it is emptied, so its topology must still be a
            // known one.
            sub.topology = kPrimitiveTriangles;
        }
        else if ((sub.firstByte & 1) != 0 || (UInt64)sub.firstByte / 2 + sub.indexCount > indexCount)
            fault = "a submesh leaves the index buffer";
        else if (sub.indexCount != 0 && (UInt64)sub.firstVertex + sub.vertexCount > vertexCount)
            fault = "a submesh names a vertex past the vertex count";
        else
        {
            UInt16 lo, hi;
            // The indices themselves are read only now that the range is known to lie inside the
            // buffer. With 100 vertices, a highest index of 99 passes and 100 fails.
            GetIndexRange16(indices + sub.firstByte / 2, sub.indexCount, lo, hi);
            if (sub.indexCount != 0 && hi >= vertexCount)
                fault = "a submesh names a vertex past the vertex count";
        }
        if (fault == nullptr)
            continue;
        report(fault);
        // The submesh is emptied, not removed, so the numbers of those after it do not shift under
        // the material slots that refer to them.
        sub.firstByte = sub.indexCount = sub.firstVertex = sub.vertexCount = 0;
        sub.trianglesFirstByte = sub.trianglesIndexCount = 0;
    }

    dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skin.m_Skin;
    // Weights are looked up by vertex index, so a count that differs in either direction drops
    // them all. An empty array simply means the mesh is not skinned.
    if (!skin.empty() && skin.size() != vertexCount)
    {
        skin.clear_dealloc();
        report("the bone weights are not one per vertex");
    }

    const BlendShapeData& shapes = m_Shapes;
    // One fault anywhere drops all blend shapes, since channels, frames and deltas depend on one
    // another. When several are found, the last one is reported.
    const char* shapeFault = nullptr;
    for (const BlendShape& frame : shapes.shapes)
        if ((UInt64)frame.firstVertex + frame.vertexCount > shapes.vertices.size())
            shapeFault = "a blend-shape frame leaves the blend-shape vertices";
    // Negative values are tested before the casts, which would make them huge. With three frames,
    // a channel starting at frame 2 with two frames ends at 4 and fails; the same run must also
    // have its weights.
    for (const BlendShapeChannel& channel : shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            (UInt64)channel.frameIndex + (UInt64)channel.frameCount > shapes.shapes.size() ||
            (UInt64)channel.frameIndex + (UInt64)channel.frameCount > shapes.fullWeights.size())
            shapeFault = "a blend-shape channel leaves the frames";
    for (const BlendShapeVertex& delta : shapes.vertices)
        if (delta.index >= vertexCount)
            shapeFault = "a blend-shape delta names a vertex past the vertex count";
    if (shapeFault != nullptr)
    {
        ClearBlendShapes(m_Shapes);
        report(shapeFault);
    }

    // The skin cache and the buffers made from the earlier contents no longer match, so the cache
    // is cleared and both vertices and indices are marked as changed.
    ClearSkinCache();
    m_VerticesDirty = true;
    m_IndicesDirty = true;
}

// Defines the virtual entry for one transfer type and instantiates Mesh::Transfer for it, as the
// template's body exists only in this file.
#define ORVEX_MESH_REDIRECT(TransferType)                                                                    \
    void Mesh::VirtualRedirectTransfer(TransferType& transfer)                                               \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Mesh::Transfer<TransferType>(TransferType&);

ORVEX_MESH_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MESH_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MESH_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MESH_REDIRECT(SafeBinaryRead)
ORVEX_MESH_REDIRECT(ProxyTransfer)
ORVEX_MESH_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_MESH_REDIRECT

// Not reached through the object: tests write byte-swapped fixtures with it.
template void Mesh::Transfer<StreamedBinaryWrite<true>>(StreamedBinaryWrite<true>&);
