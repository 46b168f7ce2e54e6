/*
 * Deforms a skinned mesh on the CPU, driven by one SkinMeshInfo that holds both inputs and
 * destination. DeformSkinnedMeshJob points the record at mapped memory, calls DeformSkinnedMesh
 * and then frees the record. DeformSkinnedMesh waits for the matrices, checks the buffer sizes,
 * blends shapes into a scratch copy and hands that copy to the bone step as its source. The bone
 * step tries the SSE2 loops first and falls back to SkinMesh, which picks a SkinGeneric
 * instantiation for the bone count and channels.
 */
#include "Runtime/Graphics/Mesh/MeshSkinning.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// Rounded up to a multiple of 64 so that the matrices placed after the record start on a 64-byte
// boundary: 200 bytes would become 256. The SSE2 loops read them with aligned loads.
const size_t kSkinRecordBytes = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);
const float kSkinBlendShapeEpsilon = 0.0001f;

// A result of 0 marks an unsupported bone count. SkinSpansFit then skips the influence check, and
// DeformSkinnedMesh copies the source instead of skinning.
size_t InfluenceRecordSize(int bonesPerVertex)
{
    switch (bonesPerVertex)
    {
    case 1:
        return 4;
    case 2:
        return sizeof(BoneInfluence2);
    case 4:
        return sizeof(BoneInfluence);
    default:
        return 0;
    }
}

// The bytes one vertex's channels occupy: the layout must fit the stride.
int ChannelBytes(const SkinMeshInfo& record)
{
    // The position takes the first 12 bytes. With normals at 12 and tangents at 24 the result is
    // max(12, 24, 40) = 40.
    int bytes = 12;
    if (record.skinNormals)
        bytes = std::max(bytes, record.normalOffset + 12);
    if (record.skinTangents)
        bytes = std::max(bytes, record.tangentOffset + 16);
    return bytes;
}

// Every pointer is checked against the size it came with once, before anything moves.
bool SkinSpansFit(const SkinMeshInfo& record)
{
    const size_t count = (size_t)record.vertexCount;
    if (record.vertexCount < 0 || record.sourceStride < 0 || record.destStride < 0)
        return false;
    // An empty mesh passes before its pointers are looked at, so they may be null.
    if (count == 0)
        return true;
    if (record.normalOffset < 0 || record.tangentOffset < 0)
        return false;
    const int channels = ChannelBytes(record);
    if (record.sourceStride < channels || record.destStride < channels)
        return false;
    // The destination is sized for the larger stride because the plain copies write vertexCount *
    // sourceStride bytes into it, while skinning steps by destStride. With 100 vertices and
    // strides of 48 and 40, it must hold 4800 bytes.
    const size_t copyStride = (size_t)std::max(record.sourceStride, record.destStride);
    if (record.sourceVertices == nullptr || count * (size_t)record.sourceStride > record.sourceBytes)
        return false;
    if (record.destVertices == nullptr || count * copyStride > record.destBytes)
        return false;
    if (record.boneCount > 0)
    {
        const size_t recordSize = InfluenceRecordSize(record.bonesPerVertex);
        if (recordSize != 0 &&
            (record.boneInfluences == nullptr || count * recordSize > record.influenceBytes))
            return false;
    }
    return true;
}

void ReportShortBuffer()
{
    // The atomic exchange lets one caller through, so jobs failing together on several threads, or
    // on every frame, log a single message.
    static std::atomic<bool> s_Reported(false);
    if (!s_Reported.exchange(true))
        ErrorString("Skinning buffer too small");
}

inline void AddScaled(float* to, const Vector3f& delta, float weight)
{
    to[0] += delta.x * weight;
    to[1] += delta.y * weight;
    to[2] += delta.z * weight;
}

// A delta naming a vertex past vertexCount is skipped: SetVertices may shrink a mesh below the
// vertices its blend shapes name.
template <bool normals, bool tangents>
void ApplyBlendShapeTmpl(const BlendShapeVertex* deltas, UInt32 count, float weight, int normalOffset,
                         int tangentOffset, int stride, UInt32 vertexCount, UInt8* buffer)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        const BlendShapeVertex& delta = deltas[i];
        if (delta.index >= vertexCount)
            continue;
        // Both factors are widened first, so the offset of a late vertex does not wrap at 32 bits.
        UInt8* vertex = buffer + (size_t)delta.index * (size_t)stride;
        float value[4];
        // Copying through a local avoids any demand on the alignment of the vertex, whatever the
        // stride.
        memcpy(value, vertex, 12);
        AddScaled(value, delta.vertex, weight);
        memcpy(vertex, value, 12);
        if (normals)
        {
            memcpy(value, vertex + normalOffset, 12);
            AddScaled(value, delta.normal, weight);
            memcpy(vertex + normalOffset, value, 12);
        }
        if (tangents)
        {
            // Only x, y and z move. The tangent's fourth float keeps the value copied from the
            // source.
            memcpy(value, vertex + tangentOffset, 12);
            AddScaled(value, delta.tangent, weight);
            memcpy(vertex + tangentOffset, value, 12);
        }
    }
}

// Column-major: element 4c + r.
inline void BlendMatrices(const float* a, float wa, const float* b, float wb, float* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] * wa + b[i] * wb;
}

// Builds the matrix for one vertex. A single-bone influence is a bare index without a weight; the
// wider ones carry weights that are applied as stored, not normalised, so weights summing to less
// than 1 shrink the result. Indices are used directly and have to name matrices the record holds.
template <int bones> inline void FormMatrix(const Matrix4x4f* matrices, const UInt8* influence, float* m)
{
    if (bones == 1)
    {
        SInt32 index;
        memcpy(&index, influence, 4);
        memcpy(m, matrices[index].m_Data, 64);
    }
    else if (bones == 2)
    {
        BoneInfluence2 in;
        memcpy(&in, influence, sizeof in);
        BlendMatrices(matrices[in.boneIndex[0]].m_Data, in.weight[0], matrices[in.boneIndex[1]].m_Data,
                      in.weight[1], m);
    }
    else
    {
        BoneInfluence in;
        memcpy(&in, influence, sizeof in);
        // The four products are summed in pairs, whereas the SSE2 version adds them one after
        // another, so the two paths can differ in the last bits.
        float low[16], high[16];
        BlendMatrices(matrices[in.boneIndex[0]].m_Data, in.weight[0], matrices[in.boneIndex[1]].m_Data,
                      in.weight[1], low);
        BlendMatrices(matrices[in.boneIndex[2]].m_Data, in.weight[2], matrices[in.boneIndex[3]].m_Data,
                      in.weight[3], high);
        for (int i = 0; i < 16; ++i)
            m[i] = low[i] + high[i];
    }
}
} // namespace

SkinMeshInfo::SkinMeshInfo()
{
    memset(static_cast<void*>(this), 0, sizeof *this);
}

SkinMeshInfo* SkinMeshInfo::Allocate(int boneCount, int blendShapeWeightCount)
{
    // With neither bones nor weights, room is still made for one matrix, which DeformSkinnedMesh
    // applies to the copied positions.
    const size_t matrices = boneCount == 0 && blendShapeWeightCount == 0 ? 1 : (size_t)std::max(boneCount, 0);
    const size_t weights = (size_t)std::max(blendShapeWeightCount, 0);
    // For 2 bones and 3 weights, with 64-byte matrices, this is the rounded record plus 128 plus
    // 12 bytes.
    const size_t bytes = kSkinRecordBytes + matrices * sizeof(Matrix4x4f) + weights * sizeof(float);
    UInt8* block = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 64));
    SkinMeshInfo* record = new (block) SkinMeshInfo();
    if (matrices != 0)
        record->boneMatrices = reinterpret_cast<Matrix4x4f*>(block + kSkinRecordBytes);
    if (weights != 0)
        record->blendShapeWeights =
            reinterpret_cast<float*>(block + kSkinRecordBytes + matrices * sizeof(Matrix4x4f));
    return record;
}

void SkinMeshInfo::Deallocate(SkinMeshInfo* record)
{
    if (record == nullptr)
        return;
    // The matrices live inside this block, so work behind the fence must end before the block is
    // freed. DeformSkinnedMeshJob reaches this without an earlier wait when there is no mapped
    // memory.
    SyncFence(record->matricesFence);
    if (record->sharedMeshData != nullptr)
        record->sharedMeshData->Release();
    ORVEX_FREE(kMemTempJobAlloc, record);
}

void ApplyBlendShape(const BlendShape& frame, const BlendShapeVertex* vertices, float weight,
                     const SkinMeshInfo& record, UInt8* buffer)
{
    // Written as a negation so that a NaN weight is rejected along with small and negative ones.
    if (!(weight > kSkinBlendShapeEpsilon))
        return;
    // ApplyBlendShapes relies on this clamp for weights past a channel's last frame.
    weight = std::min(weight, 1.0f);
    const BlendShapeVertex* deltas = vertices + frame.firstVertex;
    // Normals and tangents are moved only where the record skins them and the frame has deltas for
    // them. The stride is the source's, because the buffer is a copy of the source stream.
    if (record.skinNormals && record.skinTangents && frame.hasNormals && frame.hasTangents)
        ApplyBlendShapeTmpl<true, true>(deltas, frame.vertexCount, weight, record.normalOffset,
                                        record.tangentOffset, record.sourceStride, (UInt32)record.vertexCount,
                                        buffer);
    else if (record.skinNormals && frame.hasNormals)
        ApplyBlendShapeTmpl<true, false>(deltas, frame.vertexCount, weight, record.normalOffset,
                                         record.tangentOffset, record.sourceStride,
                                         (UInt32)record.vertexCount, buffer);
    else
        ApplyBlendShapeTmpl<false, false>(deltas, frame.vertexCount, weight, record.normalOffset,
                                          record.tangentOffset, record.sourceStride,
                                          (UInt32)record.vertexCount, buffer);
}

void ApplyBlendShapes(SkinMeshInfo& record, UInt8* buffer)
{
    memcpy(buffer, record.sourceVertices, (size_t)record.vertexCount * (size_t)record.sourceStride);
    const BlendShapeData& data = *record.blendShapes;
    // The record and the blend shape data may disagree on the channel count; the smaller one keeps
    // both arrays in range.
    const int channels = std::min(record.blendShapeWeightCount, (int)data.channels.size());
    for (int i = 0; i < channels; ++i)
    {
        const float w = record.blendShapeWeights[i];
        if (!(w > kSkinBlendShapeEpsilon))
            continue;
        const BlendShapeChannel& channel = data.channels[(size_t)i];
        if (channel.frameCount <= 0)
            continue;
        const int first = channel.frameIndex;
        const float* full = data.fullWeights.data() + first;
        const BlendShape* frames = data.shapes.data() + first;
        // Below the first frame the shape fades in from the undeformed mesh: weight 25 against a
        // full weight of 50 applies half of it. A lone frame also takes this path at any weight,
        // so no second frame is read.
        if (w < full[0] || channel.frameCount == 1)
        {
            ApplyBlendShape(frames[0], data.vertices.data(), w / full[0], record, buffer);
            continue;
        }
        // Finds the pair of frames around w, stopping early enough that k + 1 is still a frame.
        // For full weights 20, 60, 100 and w = 80, k ends at 1, the span from 60 to 100.
        int k = 0;
        while (k < channel.frameCount - 2 && !(w <= full[k + 1]))
            ++k;
        // With frames at 50 and 100, w = 75 gives t = 0.5 and half of each. At w = 120, t is 1.4:
        // the first frame's weight of -0.4 is dropped and the second's is clamped to 1, so the
        // last frame holds.
        const float t = (w - full[k]) / (full[k + 1] - full[k]);
        ApplyBlendShape(frames[k], data.vertices.data(), 1.0f - t, record, buffer);
        ApplyBlendShape(frames[k + 1], data.vertices.data(), t, record, buffer);
    }
}

// Forms one matrix per vertex and applies it to each enabled channel. Bytes outside those channels
// are left as they were in the destination.
template <int bonesPerVertex, bool skinNormals, bool skinTangents> void SkinGeneric(SkinMeshInfo& record)
{
    const UInt8* source = static_cast<const UInt8*>(record.sourceVertices);
    UInt8* dest = static_cast<UInt8*>(record.destVertices);
    const UInt8* influence = static_cast<const UInt8*>(record.boneInfluences);
    const size_t influenceSize = InfluenceRecordSize(bonesPerVertex);
    const Matrix4x4f* matrices = record.boneMatrices;
    for (int v = 0; v < record.vertexCount; ++v)
    {
        float m[16];
        FormMatrix<bonesPerVertex>(matrices, influence, m);
        float in[4], out[4];
        memcpy(in, source, 12);
        // Row r of a column-major matrix is m[r], m[4 + r], m[8 + r], and m[12 + r] is the
        // translation.
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
        memcpy(dest, out, 12);
        if (skinNormals)
        {
            // Directions take no translation. The result is not renormalised, so a scaling matrix
            // changes its length.
            memcpy(in, source + record.normalOffset, 12);
            for (int r = 0; r < 3; ++r)
                out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2];
            memcpy(dest + record.normalOffset, out, 12);
        }
        if (skinTangents)
        {
            memcpy(in, source + record.tangentOffset, 16);
            for (int r = 0; r < 3; ++r)
                out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2];
            // The fourth component is carried over unrotated.
            out[3] = in[3];
            memcpy(dest + record.tangentOffset, out, 16);
        }
        source += record.sourceStride;
        dest += record.destStride;
        influence += influenceSize;
    }
}

// The header only declares the template, so these twelve instantiations are the ones other source
// files can link against.
#define ORVEX_SKIN_GENERIC_INSTANCES(bones)                                                                  \
    template void SkinGeneric<bones, true, true>(SkinMeshInfo&);                                             \
    template void SkinGeneric<bones, true, false>(SkinMeshInfo&);                                            \
    template void SkinGeneric<bones, false, true>(SkinMeshInfo&);                                            \
    template void SkinGeneric<bones, false, false>(SkinMeshInfo&);
ORVEX_SKIN_GENERIC_INSTANCES(1)
ORVEX_SKIN_GENERIC_INSTANCES(2)
ORVEX_SKIN_GENERIC_INSTANCES(4)
#undef ORVEX_SKIN_GENERIC_INSTANCES

namespace
{
// Turns the run-time channel flags into template arguments, as SkinMesh does for the bone count,
// so the vertex loop does not test them.
template <int bones> void SkinGenericForChannels(SkinMeshInfo& record)
{
    if (record.skinNormals && record.skinTangents)
        SkinGeneric<bones, true, true>(record);
    else if (record.skinNormals)
        SkinGeneric<bones, true, false>(record);
    else if (record.skinTangents)
        // Tangent bytes are drawn: leaving them unwritten would show whatever the device held.
        SkinGeneric<bones, false, true>(record);
    else
        SkinGeneric<bones, false, false>(record);
}
} // namespace

void SkinMesh(SkinMeshInfo& record)
{
    switch (record.bonesPerVertex)
    {
    case 1:
        SkinGenericForChannels<1>(record);
        break;
    case 2:
        SkinGenericForChannels<2>(record);
        break;
    case 4:
        SkinGenericForChannels<4>(record);
        break;
    default:
        break;
    }
}

// Declines every record without writing, so its caller still has to run another bone step.
bool SkinMeshOptimizedMobile(SkinMeshInfo&)
{
    return false;
}

void DeformSkinnedMesh(SkinMeshInfo& record)
{
    SyncFence(record.matricesFence);
    // On failure the destination is left untouched.
    if (!SkinSpansFit(record))
    {
        ReportShortBuffer();
        return;
    }
    const size_t sourceBytes = (size_t)record.vertexCount * (size_t)record.sourceStride;
    if (record.boneCount == 0 && record.blendShapeWeightCount == 0)
    {
        memcpy(record.destVertices, record.sourceVertices, sourceBytes);
        if (record.boneMatrices != nullptr && record.vertexCount > 0)
            TransformPoints3x3(record.boneMatrices[0], static_cast<const Vector3f*>(record.sourceVertices),
                               (size_t)record.sourceStride, static_cast<Vector3f*>(record.destVertices),
                               (size_t)record.destStride, record.vertexCount);
        return;
    }

    UInt8* scratch = nullptr;
    // Kept because sourceVertices is pointed at the scratch copy during the bone step.
    const void* originalSource = record.sourceVertices;
    if (record.blendShapeWeightCount > 0 && record.blendShapes != nullptr)
    {
        // The minimum of 16 keeps the request above zero bytes for an empty mesh.
        scratch =
            static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, std::max<size_t>(sourceBytes, 16), 16));
        ApplyBlendShapes(record, scratch);
        if (record.boneCount == 0)
        {
            memcpy(record.destVertices, scratch, sourceBytes);
            // A cloth's scale matrix applies to blended vertices as to plain ones.
            if (record.boneMatrices != nullptr && record.vertexCount > 0)
                TransformPoints3x3(record.boneMatrices[0], reinterpret_cast<const Vector3f*>(scratch),
                                   (size_t)record.sourceStride, static_cast<Vector3f*>(record.destVertices),
                                   (size_t)record.destStride, record.vertexCount);
            ORVEX_FREE(kMemTempAlloc, scratch);
            return;
        }
        // The scratch copy has the source's layout and stride, so the bone step needs no knowledge
        // of blending.
        record.sourceVertices = scratch;
    }

    // SkinMesh can take over the whole mesh after a refusal because the SSE2 step has then written
    // nothing. The final branch serves records that have weights but neither bones nor blend shape
    // data.
    if (record.boneCount > 0)
    {
        // A bone count the mesh offers no influences for keeps its stored value; the source is
        // copied so that the destination never shows undefined device memory.
        if (InfluenceRecordSize(record.bonesPerVertex) == 0)
            memcpy(record.destVertices, record.sourceVertices, sourceBytes);
        else if (!SkinMeshOptimizedSSE2(record))
            SkinMesh(record);
    }
    else if (scratch == nullptr)
        memcpy(record.destVertices, record.sourceVertices, sourceBytes);

    // The caller keeps the record, so its pointer is restored before the scratch memory goes away.
    record.sourceVertices = originalSource;
    if (scratch != nullptr)
        ORVEX_FREE(kMemTempAlloc, scratch);
}

void DeformSkinnedMeshJob(void* data)
{
    SkinMeshInfo* record = static_cast<SkinMeshInfo*>(data);
    if (record->mappedVertices != nullptr)
    {
        // The size check in DeformSkinnedMesh now applies to this memory, so destBytes must
        // describe the mapped range.
        record->destVertices = record->mappedVertices;
        DeformSkinnedMesh(*record);
    }
    // Runs whether or not anything was deformed; the record must not be used after the job.
    SkinMeshInfo::Deallocate(record);
}
