/*
 * Packs vertices for dynamic batching, merges near-equal vertices, and derives normals and surface
 * area from indexed triangles. Welding from vertex data turns the present channels into a channel
 * list for the general weld, which sorts vertices by a projection of their position, compares full
 * channels within a small window of that order and writes the unique vertices and the remap. The
 * strided transform does its arithmetic in SSE registers and is handed to the batcher by the
 * install function; the variant for separate arrays is scalar. Apart from that installed function
 * pointer, nothing is kept between calls.
 */
#include "Runtime/Graphics/Mesh/VertexUtility.h"

#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
// Carries the vertex index along with its projected position, because sorting by the projection
// loses the input order.
struct WeldKey
{
    float key;
    UInt32 vertex;
};

// The converse does not hold: (0.5866002, -0.5546361, 0) projects to about 0, like the origin, yet
// lies about 0.8 away. A close key therefore only nominates a candidate, and ChannelsMatch
// decides.
float WeldSortKey(const Vector3f& p)
{
    // A fixed unit direction: points closer than epsilon have keys closer than epsilon.
    return (p.x * 0.5546361f + p.y * 0.5866002f) + p.z * 0.5901517f;
}

// True when no channel tells the two vertices apart. Both indices must be below the vertex count,
// as nothing is range-checked here.
bool ChannelsMatch(const WeldVerticesInput& input, UInt32 a, UInt32 b)
{
    for (const WeldChannel& channel : input.channels)
    {
        const UInt8* pa = channel.data + (size_t)a * channel.stride;
        const UInt8* pb = channel.data + (size_t)b * channel.stride;
        if (channel.format == kChannelFormatFloat)
        {
            // The tolerance applies to the distance over the whole channel, not to each component.
            // With epsilon 0.01, a difference of (0.006, 0.006, 0) sums to 0.000072 and passes
            // 0.0001, while (0.008, 0.008, 0) sums to 0.000128 and fails. Comparing squares avoids
            // the root.
            float sum = 0.0f;
            for (UInt32 c = 0; c < channel.dimension; ++c)
            {
                float x, y;
                memcpy(&x, pa + c * 4, 4);
                memcpy(&y, pb + c * 4, 4);
                sum += (x - y) * (x - y);
            }
            if (sum > channel.epsilon * channel.epsilon)
                return false;
        }
        else if (channel.format == kChannelFormatColor || channel.format == kChannelFormatByte)
        {
            // These formats must be equal byte for byte, and dimension is used as the byte count.
            if (memcmp(pa, pb, channel.dimension) != 0)
                return false;
        }
        else
            ErrorString("Unsupported channel type in WeldVertices");
    }
    return true;
}
} // namespace

// Groups vertices around seeds taken in key order, then renumbers the groups by their smallest
// vertex, so the welded order follows the input order. If vertices 0 and 2 of four match,
// uniqueVertices becomes {0, 1, 3} and remap {0, 1, 0, 2}.
void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output)
{
    // The sort key reads 12 bytes of floats from channel 0, so another layout is refused. The
    // output keeps its earlier contents in that case.
    if (input.channels.empty() || input.channels[0].format != kChannelFormatFloat ||
        input.channels[0].dimension != 3)
    {
        ErrorString("WeldVertices expects float3 positions as first channel");
        return;
    }
    const UInt32 n = input.vertexCount;
    const WeldChannel& positions = input.channels[0];
    dynamic_array<WeldKey> keys(kMemTempAlloc);
    keys.resize_uninitialized(n);
    for (UInt32 i = 0; i < n; ++i)
    {
        Vector3f p;
        memcpy(&p, positions.data + (size_t)i * positions.stride, sizeof(p));
        keys[i].key = WeldSortKey(p);
        keys[i].vertex = i;
    }
    // Breaking ties by vertex index gives a total order, so the result does not depend on how
    // std::sort arranges equal keys.
    std::sort(keys.begin(), keys.end(),
              [](const WeldKey& a, const WeldKey& b)
              { return a.key < b.key || (a.key == b.key && a.vertex < b.vertex); });
    // Indexed by place in the sorted keys, whereas group is indexed by vertex.
    dynamic_array<UInt8> processed(n, (UInt8)0, kMemTempAlloc);
    dynamic_array<UInt32> group(n, 0u, kMemTempAlloc);
    struct Group
    {
        UInt32 smallest;
        UInt32 number;
    };
    dynamic_array<Group> groups(kMemTempAlloc);
    for (UInt32 k = 0; k < n; ++k)
    {
        if (processed[k])
            continue;
        // The first unprocessed vertex in key order seeds a new group, and candidates are compared
        // with this seed rather than with each other.
        const UInt32 d = keys[k].vertex;
        const UInt32 g = (UInt32)groups.size();
        group[d] = g;
        processed[k] = 1;
        Group entry = {d, g};
        // Keys ascend, so the scan can stop at the first one more than epsilon away. Members of
        // earlier groups are tested again and may change group, but a seed keeps its own, because
        // later seeds look only forward.
        for (UInt32 l = k + 1; l < n && keys[l].key - keys[k].key <= positions.epsilon; ++l)
        {
            const UInt32 f = keys[l].vertex;
            if (!ChannelsMatch(input, f, d))
                continue;
            group[f] = g;
            processed[l] = 1;
            entry.smallest = f < entry.smallest ? f : entry.smallest;
        }
        groups.push_back(entry);
    }
    // A vertex a later group took moves to it: each group's representative is its smallest final
    // member, so no welded vertex names a vertex of another group.
    for (Group& entry : groups)
        entry.smallest = 0xFFFFFFFFu;
    for (UInt32 i = 0; i < n; ++i)
        groups[group[i]].smallest = i < groups[group[i]].smallest ? i : groups[group[i]].smallest;
    dynamic_array<Group> sorted(kMemTempAlloc);
    for (const Group& entry : groups)
        if (entry.smallest != 0xFFFFFFFFu)
            sorted.push_back(entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const Group& a, const Group& b)
              { return a.smallest < b.smallest || (a.smallest == b.smallest && a.number < b.number); });
    // Translates a group's creation number into its place in the sorted output, which remap needs
    // because group still holds creation numbers.
    dynamic_array<UInt32> position(groups.size(), 0u, kMemTempAlloc);
    output.uniqueVertices.clear();
    for (UInt32 j = 0; j < sorted.size(); ++j)
    {
        position[sorted[j].number] = j;
        output.uniqueVertices.push_back(sorted[j].smallest);
    }
    output.remap.resize_uninitialized(n);
    for (UInt32 i = 0; i < n; ++i)
        output.remap[i] = position[group[i]];
}

// Only pointers into the vertex data and extraKeys are stored, so both must stay unchanged during
// the call. The one epsilon serves all float channels, normals and texture coordinates included.
void WeldVertices(const VertexDataInfo& vertexData, const dynamic_array<UInt32>& extraKeys, float epsilon,
                  WeldVerticesOutput& output)
{
    WeldVerticesInput input;
    input.channels.reserve(9);
    input.vertexCount = vertexData.GetVertexCount();
    // Ascending order matters: the first present channel lands in slot 0, where the general weld
    // demands float3 positions.
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = vertexData.GetChannel(c);
        if (info.dimension == 0 || vertexData.GetDataPtr() == nullptr)
            continue;
        WeldChannel channel = {info.format, info.dimension, vertexData.GetChannelDataPtr(c),
                               (UInt32)vertexData.GetChannelStride(c), epsilon};
        input.channels.push_back(channel);
    }
    // Keys of any other length are ignored. Matching ones join as four raw bytes per vertex, so
    // vertices with different keys never match.
    if (extraKeys.size() == input.vertexCount)
    {
        WeldChannel keys = {kChannelFormatByte, 4, reinterpret_cast<const UInt8*>(extraKeys.data()), 4, 0.0f};
        input.channels.push_back(keys);
    }
    WeldVertices(input, output);
}

// Indices must be below vertexCount, and normals must not overlap positions, which are still read
// after normals has been cleared.
void CalculateNormals(const Vector3f* positions, const UInt32* indices, int vertexCount, int triangleCount,
                      Vector3f* normals)
{
    for (int i = 0; i < vertexCount; ++i)
        normals[i] = Vector3f(0.0f, 0.0f, 0.0f);
    for (int t = 0; t < triangleCount; ++t)
    {
        const UInt32 i0 = indices[t * 3], i1 = indices[t * 3 + 1], i2 = indices[t * 3 + 2];
        // The cross product is left unnormalised, so larger triangles weigh more: legs of length 1
        // along x and y give (0, 0, 1), legs of length 2 give (0, 0, 4).
        const Vector3f n = Cross(positions[i1] - positions[i0], positions[i2] - positions[i0]);
        normals[i0] += n;
        normals[i1] += n;
        normals[i2] += n;
    }
    for (int i = 0; i < vertexCount; ++i)
    {
        const float sq = SqrMagnitude(normals[i]);
        // A vertex without triangles, or whose contributions cancel, keeps the zero vector instead
        // of being divided by zero.
        if (sq != 0.0f)
            normals[i] = normals[i] * (1.0f / std::sqrt(sq));
    }
}

float CalculateSurfaceArea(const Matrix4x4f& matrix, const dynamic_array<UInt32>& indices,
                           dynamic_array<Vector3f>& vertices)
{
    // This runs before the index check, so the vertices are transformed even when the area
    // returned is 0.
    for (Vector3f& v : vertices)
        v = matrix.MultiplyPoint3(v);
    if (indices.size() < 3)
        return 0.0f;
    float area = 0.0f;
    // Leftover indices that form no full triple are ignored: seven indices give two triangles.
    // Half the cross product's length is the area, so legs of 2 and 3 at a right angle add 3.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const Vector3f& a = vertices[indices[t]];
        area += 0.5f * Magnitude(Cross(vertices[indices[t + 1]] - a, vertices[indices[t + 2]] - a));
    }
    return area;
}

namespace
{
// A matrix's columns kept in registers: the destination is plain bytes, so with scalar code every
// store would make the compiler reload the matrix.
struct TransformColumns
{
    __m128 c0, c1, c2, c3;
    explicit TransformColumns(const Matrix4x4f& m)
        : c0(_mm_loadu_ps(m.GetPtr()))
        , c1(_mm_loadu_ps(m.GetPtr() + 4))
        , c2(_mm_loadu_ps(m.GetPtr() + 8))
        , c3(_mm_loadu_ps(m.GetPtr() + 12))
    {
    }
};

// The lanes sum in the scalar order, ((m0 x + m4 y) + m8 z) [+ m12], so the results are the same
// bits as Matrix4x4f::MultiplyPoint3 and MultiplyVector3.
// Each component is loaded straight from the source; one 12-byte copy first would go through the
// stack.
inline __m128 TransformMultiply(const TransformColumns& m, const UInt8* source)
{
    float vx, vy, vz;
    memcpy(&vx, source, 4);
    memcpy(&vy, source + 4, 4);
    memcpy(&vz, source + 8, 4);
    const __m128 x = _mm_mul_ps(m.c0, _mm_set1_ps(vx));
    const __m128 y = _mm_mul_ps(m.c1, _mm_set1_ps(vy));
    const __m128 z = _mm_mul_ps(m.c2, _mm_set1_ps(vz));
    return _mm_add_ps(_mm_add_ps(x, y), z);
}

// Copies words 4-byte words; 2 to 4 of them (the usual colour and uvs) as two 8-byte moves that may
// overlap, instead of a loop.
inline void CopyWords(UInt8* dest, const UInt8* source, size_t words)
{
    if (words >= 2 && words <= 4)
    {
        // For three words last is 4, so the moves cover bytes 0 to 7 and 4 to 11. For two words
        // both moves cover the same eight bytes.
        const size_t last = words * 4 - 8;
        UInt64 first, second;
        memcpy(&first, source, sizeof(first));
        memcpy(&second, source + last, sizeof(second));
        memcpy(dest, &first, sizeof(first));
        memcpy(dest + last, &second, sizeof(second));
        return;
    }
    for (size_t w = 0; w < words; ++w)
        memcpy(dest + w * 4, source + w * 4, 4);
}

// Exactly 12 bytes; the destination need not be aligned.
inline void TransformStore3(UInt8* dest, __m128 value)
{
    // Writes the two low lanes as eight bytes; the third is then moved to the bottom lane and
    // written by itself, leaving the bytes after it untouched.
    _mm_storel_pi(reinterpret_cast<__m64*>(dest), value);
    const float z = _mm_cvtss_f32(_mm_movehl_ps(value, value));
    memcpy(dest + 8, &z, sizeof(z));
}
} // namespace

void TransformVerticesStridedREF(UInt8* destination, const Matrix4x4f& matrix, int vertexCount,
                                 const UInt8* source, int normalOffset, int tangentOffset, int sourceStride,
                                 const UInt8* extraSource, int extraStride, int extraBytes, UInt32 flags)
{
    Matrix4x4f normalMatrix = matrix;
    // Keeps normals perpendicular under uneven scale: scaling x by 2 turns the surface direction
    // (1, -1, 0) into (2, -1, 0), and the normal (1, 1, 0) becomes (0.5, 1, 0), whose dot product
    // with it is 0. A matrix that cannot be inverted is used as it stands. Results are not
    // renormalised.
    if (flags & kGfxTransformVerticesNormalInverseTranspose)
    {
        Matrix4x4f inverse;
        if (Matrix4x4f::Invert_General3D(matrix, inverse))
            normalMatrix = inverse.Transpose();
    }
    const TransformColumns m(matrix);
    const TransformColumns n(normalMatrix);
    const bool white = (flags & kGfxTransformVerticesWhiteColor) != 0;
    const UInt32 whiteWord = 0xFFFFFFFFu;
    // Whole words only: 10 extra bytes copy 8, and fewer than 4 copy none. The destination stride
    // follows from these choices; normal, white, 8 extra bytes and tangent make 12 + 12 + 4 + 8 +
    // 16 = 52 bytes.
    const size_t extraWords = extraSource != nullptr && extraBytes > 3 ? (size_t)extraBytes / 4 : 0;
    UInt8* out = destination;
    // The count must be positive because the last vertex is stored unconditionally after the loop.
    // Three vertices write bytes 0 to 15, 12 to 27, then exactly 24 to 35.
    if (normalOffset < 0 && tangentOffset < 0 && !white && extraWords == 0 && vertexCount > 0)
    {
        // Positions alone, packed: each 16-byte store's last word is the next position's first,
        // so only the last vertex needs the exact 12-byte store.
        const UInt8* vertex = source;
        for (int i = 0; i + 1 < vertexCount; ++i, vertex += sourceStride, out += 12)
            _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_add_ps(TransformMultiply(m, vertex), m.c3));
        TransformStore3(out, _mm_add_ps(TransformMultiply(m, vertex), m.c3));
        return;
    }
    for (int i = 0; i < vertexCount; ++i)
    {
        const UInt8* vertex = source + (size_t)i * sourceStride;
        TransformStore3(out, _mm_add_ps(TransformMultiply(m, vertex), m.c3));
        out += 12;
        if (normalOffset >= 0)
        {
            TransformStore3(out, TransformMultiply(n, vertex + normalOffset));
            out += 12;
        }
        if (white)
        {
            memcpy(out, &whiteWord, 4);
            out += 4;
        }
        // Not memcpy: a call to copy a run-time size would cost more than the copy.
        CopyWords(out, extraSource + (size_t)i * extraStride, extraWords);
        out += extraWords * 4;
        if (tangentOffset >= 0)
        {
            // Tangents lie along the surface, so they take the position matrix rather than the
            // normal one.
            TransformStore3(out, TransformMultiply(m, vertex + tangentOffset));
            memcpy(out + 12, vertex + tangentOffset + 12, 4);
            out += 16;
        }
    }
}

void TransformVerticesStridedSeparatePointersREF(UInt8* destination, const Matrix4x4f& matrix,
                                                 int vertexCount, StrideIterator<Vector3f> positions,
                                                 StrideIterator<Vector3f> normals,
                                                 StrideIterator<UInt32> colors, StrideIterator<Vector2f> uv0,
                                                 StrideIterator<Vector2f> uv1,
                                                 StrideIterator<Vector4f> tangents)
{
    // One factor from the first column serves all three axes: a uniform scale of 2 gives 0.5 and
    // directions keep their length. A near-zero column leaves the matrix unscaled, avoiding a huge
    // factor.
    const Vector3f column0(matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0));
    const float length = Magnitude(column0);
    const float scale = length > 0.000001f ? 1.0f / length : 1.0f;
    Matrix4x4f rotation = matrix;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            rotation.Get(r, c) *= scale;
    UInt8* out = destination;
    for (int i = 0; i < vertexCount; ++i)
    {
        // Positions are read without a null test, so that array is required; the others are
        // skipped when null, which also shortens the packed vertex. With all of them present it
        // takes 60 bytes.
        const Vector3f p = matrix.MultiplyPoint3(positions[(size_t)i]);
        memcpy(out, &p, 12);
        out += 12;
        if (normals.data != nullptr)
        {
            const Vector3f nn = rotation.MultiplyVector3(normals[(size_t)i]);
            memcpy(out, &nn, 12);
            out += 12;
        }
        if (colors.data != nullptr)
        {
            memcpy(out, &colors[(size_t)i], 4);
            out += 4;
        }
        if (uv0.data != nullptr)
        {
            memcpy(out, &uv0[(size_t)i], 8);
            out += 8;
        }
        if (uv1.data != nullptr)
        {
            memcpy(out, &uv1[(size_t)i], 8);
            out += 8;
        }
        if (tangents.data != nullptr)
        {
            const Vector4f& t = tangents[(size_t)i];
            const Vector3f tt = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            memcpy(out, &tt, 12);
            memcpy(out + 12, &t.w, 4);
            out += 16;
        }
    }
}

// Until this has run, the batcher has not been given this transform, so call it before batching
// relies on it.
void InstallVertexUtilities()
{
    SetTransformVerticesStridedFunction(TransformVerticesStridedREF);
}
