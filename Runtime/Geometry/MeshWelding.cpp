/*
 * Merges equal vertices of a mesh in one pass and renumbers its indices to match. The input is
 * checked before anything is written; then each vertex is looked up, by a hash of its position,
 * among the vertices already kept. A match is recorded in remap, and a new vertex moves down to
 * the next free slot. Because the arrays shrink in place, the hash chains hold output indices and
 * the comparisons read the compacted front part. The indices are rewritten last, through the
 * finished remap.
 */
#include "Runtime/Geometry/MeshWelding.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstring>

namespace
{
enum
{
    kMaxWeldVertices = 65536, // the most a 16-bit index can address
};

const float kWeightTolerance = 0.000001f;

inline UInt32 FloatBits(float value)
{
    UInt32 bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sign bit of each coordinate falls away under the final mask, so 0.0 and -0.0 share a bucket.
inline UInt32 HashPosition(const Vector3f& v, UInt32 bucketMask)
{
    // The multipliers are odd, so a flipped sign bit changes nothing but bit 31 of the sum, which
    // the mask drops.
    const UInt32 h = (FloatBits(v.x) + 11u * FloatBits(v.y) - 17u * FloatBits(v.z)) & 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & bucketMask;
}

inline bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z; // NaN never matches
}

inline bool SameInfluence(const BoneInfluence& a, const BoneInfluence& b)
{
    // The test is negated so that a NaN weight counts as different. Closeness is measured against
    // the kept vertex, not along a chain: weights 0, 0.0000008 and 0.0000016 give two vertices,
    // not one.
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(a.weight[k] - b.weight[k]) <= kWeightTolerance) || a.boneIndex[k] != b.boneIndex[k])
            return false;
    return true;
}
} // namespace

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& bones,
                     dynamic_array<unsigned short>& indices, dynamic_array<unsigned short>& remap)
{
    const size_t count = vertices.size();
    const bool skinned = !bones.empty();
    if (count > (size_t)kMaxWeldVertices)
    {
        ErrorString(Format("Cannot weld %u vertices: 16-bit indices address at most %d", (unsigned)count,
                           (int)kMaxWeldVertices));
        return false;
    }
    if (skinned && bones.size() != count)
    {
        ErrorString(Format("Cannot weld vertices: %u bone influences for %u vertices", (unsigned)bones.size(),
                           (unsigned)count));
        return false;
    }
    for (size_t k = 0; k < indices.size(); ++k)
        if (indices[k] >= count)
        {
            ErrorString(Format("Cannot weld vertices: index %u is out of range for %u vertices",
                               (unsigned)indices[k], (unsigned)count));
            return false;
        }

    remap.resize_uninitialized(count);
    if (remap.size() != count)
        return false;

    // A power of two lets bucketCount - 1 serve as the mask: 5 vertices get 8 buckets and mask 7,
    // and an empty array still gets one bucket.
    size_t bucketCount = 1;
    while (bucketCount < count)
        bucketCount *= 2;
    SInt32* work = static_cast<SInt32*>(ORVEX_MALLOC(kMemTempAlloc, (bucketCount + count) * sizeof(SInt32)));
    if (work == nullptr)
        return false;
    SInt32* bucketHead = work;              // newest output vertex of each bucket, -1 for none
    SInt32* chainNext = work + bucketCount; // per output vertex: the previous one of its bucket
    for (size_t b = 0; b < bucketCount; ++b)
        bucketHead[b] = -1;
    const UInt32 bucketMask = (UInt32)(bucketCount - 1);

    size_t outputCount = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f position = vertices[j];
        const UInt32 bucket = HashPosition(position, bucketMask);
        SInt32 match = -1;
        for (SInt32 candidate = bucketHead[bucket]; candidate != -1; candidate = chainNext[candidate])
        {
            if (SamePosition(vertices[candidate], position) &&
                (!skinned || SameInfluence(bones[candidate], bones[j])))
            {
                match = candidate;
                break;
            }
        }
        if (match != -1)
        {
            remap[j] = (unsigned short)match;
            continue;
        }
        // In place: the output slot never lies after the vertex being read.
        vertices[outputCount] = position;
        if (skinned)
            bones[outputCount] = bones[j];
        remap[j] = (unsigned short)outputCount;
        chainNext[outputCount] = bucketHead[bucket];
        bucketHead[bucket] = (SInt32)outputCount;
        ++outputCount;
    }
    ORVEX_FREE(kMemTempAlloc, work);

    // Without a merge, the writes above put each vertex back into its own slot and remap is the
    // identity, so nothing needs rewriting.
    if (outputCount == count)
        return false;

    vertices.resize_uninitialized(outputCount);
    if (skinned)
        bones.resize_uninitialized(outputCount);
    // Positions A, B, A, C give remap 0, 1, 0, 2, so index 3 becomes 2. The range check at the top
    // keeps each lookup inside remap.
    for (size_t k = 0; k < indices.size(); ++k)
        indices[k] = remap[indices[k]];
    return true;
}

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<unsigned short>& indices,
                     dynamic_array<unsigned short>& remap)
{
    dynamic_array<BoneInfluence> noBones(kMemDynamicArray);
    return WeldVertexArray(vertices, noBones, indices, remap);
}
