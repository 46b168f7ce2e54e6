/*
 * Turns a mesh into packed bit streams and back. Compress pulls the channels out through the
 * mesh's Extract methods, leaves out what can be rebuilt (the size of z in normals and tangents,
 * the fourth bone weight) and packs the rest at the widths of the chosen quality. Decompress first
 * runs Validate over the record, because its own loops index vertices and bones without further
 * checks, then sizes the mesh's channels and writes into the vertex bytes. Compress, Validate and
 * Decompress share one stream layout, so a change to it has to reach all three.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
// The row is the compression level. normalBits serves tangents too, so level 1 spends 20 bits on a
// position component and 8 on a normal or tangent component.
const CompressedMeshQuality s_CompressedMeshQualities[4] = {
    {-1, -1, -1, -1},
    {20, 8, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

// Larger meshes cannot be addressed by 16-bit indices, and a 0-bit stream has no bytes to bound
// its count.
const UInt64 kMaxCompressedVertices = 65535;
// 67,108,864 indices, which decode to 128 MiB at two bytes each.
const UInt64 kMaxCompressedIndices = 1u << 26;

// The texture coordinate sets a record holds: dimension per set, 0 when absent.
void GetUVSets(const CompressedMesh& record, UInt64 n, int dimensions[4])
{
    for (int s = 0; s < 4; ++s)
        dimensions[s] = 0;
    if (record.m_UVInfo != 0)
    {
        for (int s = 0; s < 4; ++s)
        {
            // Four bits per set: bit 2 says the set is present, the low two bits hold its
            // dimension less one. 0x75 is a two-float set 0 (5 = 4 + 1) and a four-float set 1 (7
            // = 4 + 3).
            const UInt32 info = (record.m_UVInfo >> (4 * s)) & 0xF;
            if (info & 4)
                dimensions[s] = (int)(info & 3) + 1;
        }
        return;
    }
    // Older records: one two-float set, or two.
    if (record.m_UV.m_NumItems != 0)
        dimensions[0] = 2;
    // With 100 vertices, 200 items are one set and 400 are two; 300 would count as one set and
    // then fail Validate's total.
    if (n != 0 && record.m_UV.m_NumItems == 4 * n)
        dimensions[1] = 2;
}

// Rebuilds the missing component of a unit vector. Quantised x and y can land just outside the
// unit circle, where the root would be NaN: 0.8 and 0.61 give -0.0121, so they are scaled to about
// 0.795 and 0.606 and z becomes 0. The caller applies the stored sign.
float DecodeZ(float& x, float& y)
{
    const float zz = 1.0f - x * x - y * y;
    if (zz >= 0.0f)
        return sqrtf(zz);
    const float l = sqrtf(x * x + y * y);
    x /= l;
    y /= l;
    return 0.0f;
}
} // namespace

const CompressedMeshQuality& CompressedMesh::GetQuality(int level)
{
    // A level outside the table falls back to row 0.
    return s_CompressedMeshQualities[level >= 0 && level < 4 ? level : 0];
}

void CompressedMesh::Compress(const Mesh& mesh, const CompressedMeshQuality& quality)
{
    // A mesh whose vertex bytes were freed counts as having no vertices, so no channel below reads
    // through a null pointer.
    const VertexData& data = mesh.GetVertexData();
    const int n = (int)(data.GetDataPtr() != nullptr ? data.GetVertexCount() : 0);

    dynamic_array<Vector3f> positions(kMemTempAlloc);
    if (data.GetChannel(kShaderChannelVertex).IsValid() && n > 0)
    {
        positions.resize_uninitialized((size_t)n);
        mesh.ExtractVertexArray(positions.data());
    }
    m_Vertices.PackFloats(positions.empty() ? nullptr : &positions[0].x, 3, (int)sizeof(Vector3f),
                          (int)positions.size(), quality.vertexBits, false);

    m_Triangles.PackInts(mesh.GetIndexBuffer16(), (int)mesh.GetTotalIndexCount());

    m_UVInfo = 0;
    int total = 0;
    for (int s = 0; s < 4; ++s)
    {
        const int d = data.GetChannel(kShaderChannelTexCoord0 + s).dimension;
        if (d == 0)
            continue;
        // Writes the nibble that GetUVSets reads; an absent set leaves its four bits 0.
        m_UVInfo |= (UInt32)((d - 1) | 4) << (4 * s);
        total += d;
    }
    if (total * n != 0)
    {
        dynamic_array<float> uv(kMemTempAlloc);
        uv.resize_uninitialized((size_t)total * n);
        float* out = uv.data();
        for (int s = 0; s < 4; ++s)
        {
            const int d = data.GetChannel(kShaderChannelTexCoord0 + s).dimension;
            if (d == 0)
                continue;
            // Sets are laid one after the other, not interleaved: with 100 vertices, a two-float
            // set 0 and a three-float set 1, set 1 starts at item 200. Decompress walks the same
            // offsets.
            mesh.ExtractUvArray(s, out, d);
            out += (size_t)d * n;
        }
        m_UV.PackFloats(uv.data(), total * n, 1, 1, quality.uvBits, true);
    }

    if (data.GetChannel(kShaderChannelNormal).IsValid() && n > 0)
    {
        dynamic_array<Vector3f> normals((size_t)n, kMemTempAlloc);
        mesh.ExtractNormalArray(normals.data());
        dynamic_array<float> xy((size_t)n * 2, kMemTempAlloc);
        dynamic_array<UInt32> signs((size_t)n, kMemTempAlloc);
        for (int v = 0; v < n; ++v)
        {
            xy[2 * v] = normals[v].x;
            xy[2 * v + 1] = normals[v].y;
            // One bit is enough for z, as its size follows from x and y. A z of exactly 0 is
            // stored as negative.
            signs[v] = normals[v].z > 0.0f ? 1 : 0;
        }
        m_Normals.PackFloats(xy.data(), 2, 8, n, quality.normalBits, false);
        m_NormalSigns.PackInts(signs.data(), n);
    }

    if (data.GetChannel(kShaderChannelTangent).IsValid() && n > 0)
    {
        dynamic_array<Vector4f> tangents((size_t)n, kMemTempAlloc);
        mesh.ExtractTangentArray(tangents.data());
        dynamic_array<float> xy((size_t)n * 2, kMemTempAlloc);
        dynamic_array<UInt32> signs((size_t)n * 2, kMemTempAlloc);
        for (int v = 0; v < n; ++v)
        {
            xy[2 * v] = tangents[v].x;
            xy[2 * v + 1] = tangents[v].y;
            signs[2 * v] = tangents[v].z > 0.0f ? 1 : 0;
            // Two sign bits per vertex, z first and then w; Decompress reads them in that order.
            signs[2 * v + 1] = tangents[v].w > 0.0f ? 1 : 0;
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, n, quality.normalBits, false);
        m_TangentSigns.PackInts(signs.data(), n * 2);
    }

    if (data.GetChannel(kShaderChannelColor).IsValid() && n > 0)
    {
        dynamic_array<ColorRGBAf> colors((size_t)n, kMemTempAlloc);
        mesh.ExtractColorArray(colors.data());
        m_FloatColors.PackFloats(&colors[0].r, 4, 16, n, quality.colorBits, false);
    }

    // Each vertex becomes a run of one to three weights in 31sts. A run ends when its sum reaches
    // 31 or after the third weight, so no lengths are stored, and both Validate and Decompress
    // find the vertex borders from the sums alone.
    const dynamic_array<BoneInfluence>& skin = mesh.m_SharedData->m_Skin.m_Skin;
    if (!skin.empty())
    {
        dynamic_array<UInt32> weights(kMemTempAlloc);
        dynamic_array<UInt32> bones(kMemTempAlloc);
        weights.reserve(skin.size() * 3);
        bones.reserve(skin.size() * 4);
        for (const BoneInfluence& influence : skin)
        {
            // The last influence that has weight; the slots behind it are not stored. When the
            // weights are all zero it stays 0, and the vertex ends up wholly on its first bone.
            int last = 0;
            for (int k = 3; k >= 1; --k)
                if (influence.weight[k] != 0.0f)
                {
                    last = k;
                    break;
                }
            UInt32 sum = 0;
            for (int j = 0;; ++j)
            {
                // Weights outside 0 to 1 (or NaN) from stored data would not convert.
                const float w = influence.weight[j] > 0.0f ? (influence.weight[j] < 1.0f ? influence.weight[j] : 1.0f) : 0.0f;
                // Rounds down, so the sum of weights that add up to 1 tends to fall short of 31;
                // the remainder is dealt with after the loop.
                const UInt32 q = (UInt32)(w * 31.0f);
                weights.push_back(q);
                bones.push_back((UInt32)influence.boneIndex[j]);
                sum += q;
                if (j == last || j == 2 || sum >= 31)
                    break;
            }
            // A fourth influence stores its bone alone, its weight being what is left: four times
            // 0.25 gives 7, 7, 7 and an implied 10. With fewer influences the last one takes the
            // remainder, so 0.5 and 0.5 become 15 and 16. Without this the run would not reach 31
            // and the next vertex's weights would be read into it.
            if (last == 3 && sum <= 30)
                bones.push_back((UInt32)influence.boneIndex[3]);
            else if (sum <= 30)
                weights.back() += 31 - sum;
        }
        m_Weights.PackInts(weights.data(), (int)weights.size());
        m_BoneIndices.PackInts(bones.data(), (int)bones.size());
    }
}

bool CompressedMesh::Validate() const
{
    if (!m_Vertices.IsConsistent() || !m_UV.IsConsistent() || !m_Normals.IsConsistent() ||
        !m_NormalSigns.IsConsistent() || !m_Tangents.IsConsistent() || !m_TangentSigns.IsConsistent() ||
        !m_FloatColors.IsConsistent() || !m_Weights.IsConsistent() || !m_BoneIndices.IsConsistent() ||
        !m_Triangles.IsConsistent())
        return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    // Divided after the test for whole positions; the counts below are measured against this n, in
    // 64 bits so that the products cannot wrap.
    const UInt64 n = m_Vertices.m_NumItems / 3;
    if (n > kMaxCompressedVertices)
        return false;
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 &&
        (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != m_Tangents.m_NumItems))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;

    int dimensions[4];
    GetUVSets(*this, n, dimensions);
    UInt64 uvItems = 0;
    for (int s = 0; s < 4; ++s)
        uvItems += (UInt64)dimensions[s] * n;
    if (m_UV.m_NumItems != uvItems)
        return false;

    if (m_Triangles.m_NumItems > kMaxCompressedIndices)
        return false;
    // Indices of zero bits stand for vertex 0, which exists as soon as n is above 0, so the walk
    // is left out just then.
    if (m_Triangles.m_BitSize != 0 || n == 0)
    {
        PackedBitReader reader(m_Triangles.m_Data.data(), 0);
        for (UInt32 i = 0; i < m_Triangles.m_NumItems; ++i)
            if (reader.Read(m_Triangles.m_BitSize) >= n)
                return false;
    }

    if (m_Weights.m_NumItems != 0)
    {
        // The decoder's walk: every weight lands in a vertex below n, every bone it takes exists,
        // and the last vertex is complete.
        PackedBitReader reader(m_Weights.m_Data.data(), 0);
        UInt64 v = 0, bone = 0, sum = 0;
        int j = 0;
        for (UInt32 i = 0; i < m_Weights.m_NumItems; ++i)
        {
            if (v >= n || bone >= m_BoneIndices.m_NumItems)
                return false;
            sum += reader.Read(m_Weights.m_BitSize);
            if (sum >= 31)
            {
                ++v;
                ++bone;
                j = 0;
                sum = 0;
            }
            else if (j == 2)
            {
                // The third weight without a full sum implies a fourth influence, which takes one
                // more bone than was tested at the top of the loop.
                if (bone + 1 >= m_BoneIndices.m_NumItems)
                    return false;
                ++v;
                bone += 2;
                j = 0;
                sum = 0;
            }
            else
            {
                ++j;
                ++bone;
            }
        }
        // A leftover j means that the stream stopped in the middle of a vertex.
        if (v != n || j != 0)
            return false;
    }
    return true;
}

void CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!Validate())
    {
        ErrorString("Corrupt compressed mesh");
        return;
    }
    const unsigned n = m_Vertices.m_NumItems / 3;
    // Has to come before the references into m_SharedData below, which a private copy would leave
    // pointing at the old data.
    mesh.UnshareMeshData();

    dynamic_array<UInt8>& indexBuffer = mesh.m_SharedData->m_IndexBuffer;
    indexBuffer.clear();
    indexBuffer.resize_uninitialized((size_t)m_Triangles.m_NumItems * 2);
    {
        UInt16* indices = reinterpret_cast<UInt16*>(indexBuffer.data());
        PackedBitReader reader(m_Triangles.m_Data.data(), 0);
        for (UInt32 i = 0; i < m_Triangles.m_NumItems; ++i)
            indices[i] = (UInt16)reader.Read(m_Triangles.m_BitSize);
    }

    int dimensions[4];
    GetUVSets(*this, n, dimensions);
    UInt32 mask = 0;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    if (m_Vertices.m_NumItems != 0)
        mask |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems != 0)
        mask |= 1u << kShaderChannelNormal;
    if (m_Tangents.m_NumItems != 0)
        mask |= 1u << kShaderChannelTangent;
    if (m_FloatColors.m_NumItems != 0)
    {
        mask |= 1u << kShaderChannelColor;
        // Byte colours hold 0 to 1 only, so a stored range reaching beyond that keeps floats, and
        // the loop further down copies them unclamped.
        if (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f)
            layout.channels[kShaderChannelColor].format = kChannelFormatFloat;
    }
    for (int s = 0; s < 4; ++s)
        if (dimensions[s] != 0)
        {
            mask |= 1u << (kShaderChannelTexCoord0 + s);
            layout.channels[kShaderChannelTexCoord0 + s].dimension = (UInt8)dimensions[s];
        }
    // The mask goes in twice, as the wanted channels and as those to lay out anew, so a channel
    // the mesh already has also takes the record's format and dimension.
    mesh.ResizeVertices(n, mask, mask, layout);
    // Just drops the flag: the colour bytes are about to be overwritten in red, green, blue order,
    // and the swap for the device follows once they are written.
    mesh.UnswizzleVertexColors(false);
    VertexData& data = mesh.GetVertexDataForEdit();
    // The new indices are already in place, so they are marked even when there are no vertices to
    // fill.
    if (n == 0 || data.GetDataPtr() == nullptr)
    {
        mesh.m_IndicesDirty = true;
        return;
    }

    if (mask & (1u << kShaderChannelVertex))
        m_Vertices.UnpackFloats(reinterpret_cast<float*>(data.GetChannelDataPtr(kShaderChannelVertex)), 3,
                                data.GetChannelStride(kShaderChannelVertex), 0, -1);

    int start = 0;
    for (int s = 0; s < 4; ++s)
    {
        const int channel = kShaderChannelTexCoord0 + s;
        if (dimensions[s] == 0)
            continue;
        m_UV.UnpackFloats(reinterpret_cast<float*>(data.GetChannelDataPtr(channel)), dimensions[s],
                          data.GetChannelStride(channel), start, (int)n);
        start += dimensions[s] * (int)n;
    }

    if (m_Normals.m_NumItems != 0)
    {
        dynamic_array<float> xy((size_t)n * 2, kMemTempAlloc);
        m_Normals.UnpackFloats(xy.data(), 2, 8, 0, -1);
        UInt8* out = data.GetChannelDataPtr(kShaderChannelNormal);
        const int stride = data.GetChannelStride(kShaderChannelNormal);
        PackedBitReader signs(m_NormalSigns.m_Data.data(), 0);
        for (unsigned v = 0; v < n; ++v, out += stride)
        {
            float x = xy[2 * v], y = xy[2 * v + 1];
            float z = DecodeZ(x, y);
            if (signs.Read(m_NormalSigns.m_BitSize) == 0)
                z = -z;
            const float normal[3] = {x, y, z};
            memcpy(out, normal, sizeof(normal));
        }
    }

    if (m_Tangents.m_NumItems != 0)
    {
        dynamic_array<float> xy((size_t)n * 2, kMemTempAlloc);
        m_Tangents.UnpackFloats(xy.data(), 2, 8, 0, -1);
        UInt8* out = data.GetChannelDataPtr(kShaderChannelTangent);
        const int stride = data.GetChannelStride(kShaderChannelTangent);
        PackedBitReader signs(m_TangentSigns.m_Data.data(), 0);
        for (unsigned v = 0; v < n; ++v, out += stride)
        {
            float x = xy[2 * v], y = xy[2 * v + 1];
            float z = DecodeZ(x, y);
            if (signs.Read(m_TangentSigns.m_BitSize) == 0)
                z = -z;
            const float w = signs.Read(m_TangentSigns.m_BitSize) == 1 ? 1.0f : -1.0f;
            const float tangent[4] = {x, y, z, w};
            memcpy(out, tangent, sizeof(tangent));
        }
    }

    if (m_FloatColors.m_NumItems != 0)
    {
        dynamic_array<float> colors((size_t)n * 4, kMemTempAlloc);
        m_FloatColors.UnpackFloats(colors.data(), 4, 16, 0, -1);
        UInt8* out = data.GetChannelDataPtr(kShaderChannelColor);
        const int stride = data.GetChannelStride(kShaderChannelColor);
        const bool bytes = data.GetChannel(kShaderChannelColor).format == kChannelFormatColor;
        for (unsigned v = 0; v < n; ++v, out += stride)
        {
            if (!bytes)
            {
                memcpy(out, &colors[4 * v], 16);
                continue;
            }
            for (int k = 0; k < 4; ++k)
            {
                float c = colors[4 * v + k];
                c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f; // NaN from a stored range gives 0
                // Rounds to nearest: 0.5 gives 127.5 + 0.5, which is 128.
                out[k] = (UInt8)(int)(255.0f * c + 0.5f);
            }
        }
        if (bytes)
            mesh.SwizzleVertexColorsIfNeeded(true);
    }

    if (m_Weights.m_NumItems != 0)
    {
        dynamic_array<BoneInfluence>& skin = mesh.m_SharedData->m_Skin.m_Skin;
        BoneInfluence zero;
        memset(&zero, 0, sizeof(zero));
        skin.clear();
        // One influence per vertex, cleared first because the loop fills just the slots that the
        // stream names.
        skin.resize_initialized(n, zero);
        PackedBitReader weights(m_Weights.m_Data.data(), 0);
        unsigned v = 0;
        int j = 0;
        UInt64 bone = 0;
        UInt32 sum = 0;
        for (UInt32 i = 0; i < m_Weights.m_NumItems; ++i)
        {
            const UInt32 q = weights.Read(m_Weights.m_BitSize);
            BoneInfluence& influence = skin[v];
            influence.weight[j] = (float)q / 31.0f;
            influence.boneIndex[j] = (SInt32)m_BoneIndices.Get(bone);
            // Added in 64 bits and held at 31, so a large stored value cannot wrap round to a
            // small sum and make this walk part from Validate's.
            sum = (UInt64)sum + q >= 31 ? 31 : sum + q;
            if (sum >= 31)
            {
                for (int k = j + 1; k < 4; ++k)
                {
                    influence.weight[k] = 0.0f;
                    influence.boneIndex[k] = 0;
                }
                ++v;
                j = 0;
                sum = 0;
                ++bone;
            }
            else if (j == 2)
            {
                // The implied fourth weight: after 7, 7 and 7 it is 10/31. Its bone is the one
                // after the third's, hence the step of two.
                influence.weight[3] = (float)(31 - sum) / 31.0f;
                influence.boneIndex[3] = (SInt32)m_BoneIndices.Get(bone + 1);
                ++v;
                j = 0;
                sum = 0;
                bone += 2;
            }
            else
            {
                ++j;
                ++bone;
            }
        }
    }
    mesh.m_IndicesDirty = true;
}
