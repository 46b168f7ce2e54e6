/*
 * Merges mesh instances into one destination mesh with 16-bit indices. A first pass over the list
 * settles the vertex count and layout, a second writes the vertices instance after instance, and
 * the index step then shifts each triangle index by its instance's first vertex. CombineMeshes
 * filters the input and runs both halves in that order; the two static batching functions offer
 * them singly. No table of first vertices is passed between the halves: unless the caller supplies
 * offsets, the index half adds up the vertex counts again, so the order of the list must not
 * change in between.
 */
#include "Runtime/Graphics/Mesh/MeshCombiner.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Indices are stored in 16 bits.
const unsigned kMaxCombinedVertices = 65535;
const int kTexCoordSets = 4;


// Relies on the texture coordinate sets being consecutive channels and on mask bits following the
// channel numbers.
UInt32 TexCoordBit(int set)
{
    return 1u << (kShaderChannelTexCoord0 + set);
}

// Scale is in x and y, offset in z and w. The comparison is exact, so a value even slightly off
// (1, 1, 0, 0) is applied like any other.
bool IsIdentityScaleOffset(const Vector4f& v)
{
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

// Asked again in every pass over the vertices. The passes have to agree on which instances take
// part, or the vertex and bone offsets they add up separately would no longer match.
bool IsUsable(const CombineInstance& in)
{
    if (in.mesh == nullptr || !in.mesh->HasVertexData())
        return false;
    if (in.subMeshIndex < 0 || in.subMeshIndex >= in.mesh->GetSubMeshCount())
        return false;
    // The writers use the mesh's vertex count for whichever source a channel comes from, so the
    // additional streams must hold exactly as many vertices.
    return in.additionalVertexStreams == nullptr ||
           in.additionalVertexStreams->GetVertexCount() == in.mesh->GetVertexCount();
}

// Tells only that a channel exists in one of the two meshes; ChannelSource decides which of them
// it is read from.
UInt32 InstanceChannels(const CombineInstance& in)
{
    UInt32 channels = in.mesh->GetAvailableChannels();
    if (in.additionalVertexStreams != nullptr)
        channels |= in.additionalVertexStreams->GetAvailableChannels();
    return channels;
}

// The mesh a channel of the instance is read from; null when neither has it.
const Mesh* ChannelSource(const CombineInstance& in, int channel)
{
    // The additional streams win over the mesh, but channel by channel: an instance can take its
    // colors from one and its positions from the other.
    const Mesh* extra = in.additionalVertexStreams;
    if (extra != nullptr && extra->HasVertexData() && extra->IsAvailable((ShaderChannel)channel))
        return extra;
    return in.mesh->IsAvailable((ShaderChannel)channel) ? in.mesh : nullptr;
}

// A source channel of float components, at least minDimension of them.
bool IsFloatChannel(const Mesh* source, int channel, int minDimension)
{
    // The writers load 4-byte floats straight from the vertex bytes, so a channel in another
    // format must not reach them. A wider channel passes: 4 components satisfy a minimum of 3.
    const ChannelInfo& info = source->GetVertexData().GetChannel(channel);
    return info.format == kChannelFormatFloat && info.dimension >= minDimension;
}

// Compares addresses. Null additional streams never match, because out is a reference to an
// existing mesh.
bool IsDestination(const CombineInstance& in, const Mesh& out)
{
    return in.mesh == &out || in.additionalVertexStreams == &out;
}

void ReportDestinationInInput(const Mesh& out)
{
    ErrorString(
        Format("Cannot combine into a mesh that is also in the CombineInstances input: %s", out.GetName()));
}

// Where one channel of the destination is written: the first vertex of the current instance.
struct ChannelWriter
{
    UInt8* data;
    int stride;

    // With a stride of 32 bytes and firstVertex 100, writing starts 3200 bytes after the channel's
    // first value.
    ChannelWriter(VertexData& vertices, int channel, unsigned firstVertex)
        : data(vertices.GetChannelDataPtr(channel) + (size_t)firstVertex * vertices.GetChannelStride(channel))
        , stride(vertices.GetChannelStride(channel))
    {
    }
    // Writes sizeof(T) bytes per vertex, so T has to be as wide as the destination channel: a
    // Vector3f for a normal, a Vector4f for a tangent. Anything wider would run into the
    // neighbouring channel.
    template <class T> void Fill(const T& value, unsigned count)
    {
        UInt8* p = data;
        for (unsigned i = 0; i < count; ++i, p += stride)
            memcpy(p, &value, sizeof(T));
    }
};

// The reading side, which starts at vertex 0 because an instance's mesh is copied whole, whichever
// submesh it names. It owns nothing, so the mesh must outlive it with its vertex data in place.
struct SourceChannel
{
    const UInt8* data;
    int stride;

    SourceChannel(const Mesh& mesh, int channel)
        : data(mesh.GetVertexData().GetChannelDataPtr(channel))
        , stride(mesh.GetVertexData().GetChannelStride(channel))
    {
    }
};

// One float of vertex bytes; the channels are 4-byte aligned but go through memcpy all the same.
inline float LoadFloat(const UInt8* p)
{
    float f;
    memcpy(&f, p, 4);
    return f;
}

inline void StoreFloat(UInt8* p, float f)
{
    memcpy(p, &f, 4);
}

// Component by component in registers: a Vector3f through memory stalls on store forwarding. The
// packed form makes the same products, sums and correctly rounded quotients in each lane.
template <bool normalize>
void MultiplyDirections(const Matrix3x3f& m, const UInt8* s, int sourceStride, UInt8* d, int destStride,
                        unsigned count, bool hasW)
{
    // The elements lie column by column: e[0], e[1] and e[2] are the factors of x, e[3] to e[5]
    // those of y, e[6] to e[8] those of z.
    const float* e = m.m_Data;
#if defined(__SSE2__)
    // The fourth lane is 0 in all three columns, so it stays 0 through the sums and takes no part
    // in the result.
    const __m128 c0 = _mm_setr_ps(e[0], e[1], e[2], 0.0f), c1 = _mm_setr_ps(e[3], e[4], e[5], 0.0f);
    const __m128 c2 = _mm_setr_ps(e[6], e[7], e[8], 0.0f);
    for (unsigned i = 0; i < count; ++i, s += sourceStride, d += destStride)
    {
        __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(LoadFloat(s))),
                                         _mm_mul_ps(c1, _mm_set1_ps(LoadFloat(s + 4)))),
                              _mm_mul_ps(c2, _mm_set1_ps(LoadFloat(s + 8))));
        if (normalize)
        {
            // Adds the squares of lanes 0, 1 and 2 in the order the scalar path uses. For (3, 0,
            // 4) they are 9, 0 and 16, the length is 5 and the result (0.6, 0, 0.8). A length not
            // above epsilon gives the zero vector instead of a division by almost nothing.
            const __m128 squares = _mm_mul_ps(r, r);
            const __m128 sum = _mm_add_ss(_mm_add_ss(squares, _mm_shuffle_ps(squares, squares, 1)),
                                          _mm_shuffle_ps(squares, squares, 2));
            const float length = _mm_cvtss_f32(_mm_sqrt_ss(sum));
            r = length > Vector3f::epsilon ? _mm_div_ps(r, _mm_set1_ps(length)) : _mm_setzero_ps();
        }
        // Goes through a local array because storing the whole register at d would write 16 bytes,
        // 4 more than a normal has.
        float out[4];
        _mm_storeu_ps(out, r);
        memcpy(d, out, 12);
        // A tangent's w is carried over as it is; the matrix and the normalisation apply to x, y
        // and z only.
        if (hasW)
            memcpy(d + 12, s + 12, 4);
    }
#else
    for (unsigned i = 0; i < count; ++i, s += sourceStride, d += destStride)
    {
        // All three inputs are loaded before anything is stored, and the sums keep the order of
        // the packed path so that both builds agree.
        const float x = LoadFloat(s), y = LoadFloat(s + 4), z = LoadFloat(s + 8);
        float rx = e[0] * x + e[3] * y + e[6] * z;
        float ry = e[1] * x + e[4] * y + e[7] * z;
        float rz = e[2] * x + e[5] * y + e[8] * z;
        if (normalize)
        {
            const float length = std::sqrt(rx * rx + ry * ry + rz * rz);
            if (length > Vector3f::epsilon)
            {
                rx /= length;
                ry /= length;
                rz /= length;
            }
            else
                rx = ry = rz = 0.0f;
        }
        StoreFloat(d, rx);
        StoreFloat(d + 4, ry);
        StoreFloat(d + 8, rz);
        if (hasW)
            memcpy(d + 12, s + 12, 4);
    }
#endif
}

// The products of TransformPoints3x4, in the same order, with the coordinates kept in registers.
void TransformPoints(const Matrix4x4f& m, const SourceChannel& src, ChannelWriter& dst, unsigned count)
{
    // In locals: the byte stores below may alias anything, the matrix included, so that elements
    // read through m would be read again for every vertex.
    const float* e = m.m_Data;
    // Elements 3, 7, 11 and 15 are left out: the matrix is taken as affine, with no divide by w.
    // Elements 12 to 14 are the translation, so an identity matrix with e12 = 5 moves (1, 2, 3) to
    // (6, 2, 3).
    const float e0 = e[0], e1 = e[1], e2 = e[2], e4 = e[4], e5 = e[5], e6 = e[6];
    const float e8 = e[8], e9 = e[9], e10 = e[10], e12 = e[12], e13 = e[13], e14 = e[14];
    const UInt8* s = src.data;
    UInt8* d = dst.data;
    const int sourceStride = src.stride, destStride = dst.stride;
    for (unsigned i = 0; i < count; ++i, s += sourceStride, d += destStride)
    {
        const float x = LoadFloat(s), y = LoadFloat(s + 4), z = LoadFloat(s + 8);
        StoreFloat(d, e0 * x + e4 * y + e8 * z + e12);
        StoreFloat(d + 4, e1 * x + e5 * y + e9 * z + e13);
        StoreFloat(d + 8, e2 * x + e6 * y + e10 * z + e14);
    }
}

// Normals or tangents through the upper-left 3x3 of the transform. Normals of a non-uniformly scaled
// transform go through the inverse transpose; both are then renormalised (tiny results become 0).
void TransformDirections(const CombineInstance& in, const SourceChannel& src, ChannelWriter& dst,
                         unsigned count, bool invert, bool hasW)
{
    // The translation is dropped here, since directions have no position. The kind of transform
    // then decides how much work each vertex needs.
    Matrix3x3f m(in.transform);
    const TransformType type = ComputeTransformType(in.transform, Vector3f::epsilon);
    if (type == kTransformTypeNonUniformScale)
    {
        // With a scale of (2, 1, 1), a normal along (1, 1, 0) becomes (0.5, 1, 0) before
        // normalising and stays perpendicular to the stretched surface. The plain matrix would
        // give (2, 1, 0). Tangents lie in the surface and do take the plain matrix.
        if (invert)
            m.InvertTranspose(); // the zero matrix when an axis is scaled to 0
        MultiplyDirections<true>(m, src.data, src.stride, dst.data, dst.stride, count, hasW);
        return;
    }
    if (type == kTransformTypeUniformScale)
    {
        // Dividing the scale out once leaves a matrix that keeps lengths, which saves a square
        // root per vertex. A scale of 2 gives a factor of 0.5, and a unit normal comes out as a
        // unit normal.
        const float inverseScale = 1.0f / ComputeUniformScale(in.transform);
        m.Scale(Vector3f(inverseScale, inverseScale, inverseScale));
    }
    // No normalisation on this path: a source vector that was not of unit length keeps its length.
    MultiplyDirections<false>(m, src.data, src.stride, dst.data, dst.stride, count, hasW);
}

// The size is a template argument so that the compiler can turn each memcpy into a few plain
// moves.
template <size_t bytes> void CopyComponents(const SourceChannel& src, ChannelWriter& dst, unsigned count)
{
    const UInt8* s = src.data;
    UInt8* d = dst.data;
    for (unsigned i = 0; i < count; ++i, s += src.stride, d += dst.stride)
        memcpy(d, s, bytes);
}

void WritePositions(const CombineInstance& instance, ChannelWriter dst, unsigned count, bool useTransforms)
{
    // Positions are part of every combined layout, so an instance whose positions are missing or
    // not three floats still has its range written, with zeros.
    const Mesh* source = ChannelSource(instance, kShaderChannelVertex);
    if (source == nullptr || !IsFloatChannel(source, kShaderChannelVertex, 3))
        dst.Fill(Vector3f::zero, count); // no bytes left unset
    else if (useTransforms)
        TransformPoints(instance.transform, SourceChannel(*source, kShaderChannelVertex), dst, count);
    else
        CopyComponents<12>(SourceChannel(*source, kShaderChannelVertex), dst, count);
}

void WriteDirections(const CombineInstance& instance, ChannelWriter dst, unsigned count, bool useTransforms,
                     int channel)
{
    // Serves both channels. Normals ask TransformDirections for the inverse transpose and have
    // three components; tangents do neither and bring a fourth component along.
    const bool tangents = channel == kShaderChannelTangent;
    const Mesh* source = ChannelSource(instance, channel);
    if (source == nullptr)
    {
        // The channel exists because some other instance has it. This one gets a fixed direction,
        // up for normals and +x with w = 1 for tangents, which the instance's transform does not
        // touch.
        if (tangents)
            dst.Fill(Vector4f(1.0f, 0.0f, 0.0f, 1.0f), count);
        else
            dst.Fill(Vector3f(0.0f, 1.0f, 0.0f), count);
    }
    else if (!IsFloatChannel(source, channel, tangents ? 4 : 3))
    {
        // The channel is there but cannot be read as floats, so it is zeroed rather than given the
        // default direction.
        if (tangents)
            dst.Fill(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), count);
        else
            dst.Fill(Vector3f::zero, count);
    }
    else if (useTransforms)
        TransformDirections(instance, SourceChannel(*source, channel), dst, count, !tangents, tangents);
    else if (tangents)
        CopyComponents<16>(SourceChannel(*source, channel), dst, count);
    else
        CopyComponents<12>(SourceChannel(*source, channel), dst, count);
}

void WriteTexCoords(const CombineInstance& instance, ChannelWriter dst, unsigned count, int set,
                    int dimension)
{
    const int channel = kShaderChannelTexCoord0 + set;
    // A missing set is filled from the highest set below it.
    const Mesh* source = nullptr;
    // The decrement still runs after a hit, so the set found is from + 1. If set 3 is wanted and
    // only sets 0 and 1 exist, the loop tries 3, 2 and 1 and ends with from at 0, and
    // sourceChannel is set 1.
    int from = set;
    for (; from >= 0 && source == nullptr; --from)
        source = ChannelSource(instance, kShaderChannelTexCoord0 + from);
    const int sourceChannel = kShaderChannelTexCoord0 + from + 1;
    int copied = 0;
    // Stays at 0 copied components when there is no source or it is not float; the loop below then
    // writes zeros.
    if (source != nullptr && IsFloatChannel(source, sourceChannel, 1))
    {
        // The narrower side decides. Three components into a set of two drop the third; two into a
        // set of four leave the last two at 0.
        copied = source->GetVertexData().GetChannel(sourceChannel).dimension;
        copied = copied < dimension ? copied : dimension;
    }
    // Without a source nothing is loaded through src, because copied is 0; the mesh's own channel
    // only serves to construct it.
    const SourceChannel src =
        source != nullptr ? SourceChannel(*source, sourceChannel) : SourceChannel(*instance.mesh, channel);
    if (copied == 2 && dimension == 2)
        CopyComponents<8>(src, dst, count); // the common case, at a fixed size
    else
    {
        const UInt8* s = src.data;
        UInt8* d = dst.data;
        for (unsigned i = 0; i < count; ++i, s += src.stride, d += dst.stride)
            for (int k = 0; k < dimension; ++k)
                StoreFloat(d + 4 * k, k < copied ? LoadFloat(s + 4 * k) : 0.0f);
    }
    // Only sets 1 and 2 carry lightmap coordinates; sets 0 and 3 are never scaled.
    const Vector4f* scaleOffset = set == 1   ? &instance.lightmapScaleOffset
                                  : set == 2 ? &instance.realtimeLightmapScaleOffset
                                             : nullptr;
    // Works in place on the coordinates just written, so it also covers those filled from a lower
    // set, and the source mesh stays unchanged. Sets of other widths are left alone.
    if (scaleOffset != nullptr && dimension == 2 && !IsIdentityScaleOffset(*scaleOffset))
    {
        UInt8* d = dst.data;
        for (unsigned i = 0; i < count; ++i, d += dst.stride)
        {
            float uv[2];
            memcpy(uv, d, sizeof(uv));
            // Scale first, then offset: with (0.5, 0.5, 0.25, 0) the coordinate (1, 1) becomes
            // (0.75, 0.5).
            uv[0] = uv[0] * scaleOffset->x + scaleOffset->z;
            uv[1] = uv[1] * scaleOffset->y + scaleOffset->w;
            memcpy(d, uv, sizeof(uv));
        }
    }
}

void WriteColors(const CombineInstance& instance, ChannelWriter dst, unsigned count,
                 dynamic_array<ColorRGBA32>& colors)
{
    // An instance without colors turns opaque white when another instance brings the color channel
    // in. The colors buffer belongs to the caller, so its memory can serve one instance after
    // another.
    const Mesh* source = ChannelSource(instance, kShaderChannelColor);
    if (source == nullptr)
        dst.Fill(ColorRGBA32(255, 255, 255, 255), count);
    else
    {
        // Read in the source's own byte order, whichever it is stored in.
        colors.resize_uninitialized(count);
        // Fills one entry per vertex of the source. That fits count, because IsUsable demands
        // equal vertex counts of the mesh and its additional streams.
        source->ExtractColorArray(colors.data());
        UInt8* d = dst.data;
        for (unsigned i = 0; i < count; ++i, d += dst.stride)
            memcpy(d, &colors[i], 4);
    }
}

// Concatenates the bones of all instances without merging equal ones: two meshes on the same
// skeleton bring its bones twice. bindPoseCount must be the sum over the same usable instances, as
// the arrays are sized by it and not checked again.
void WriteSkinning(const CombineInstances& in, Mesh& out, unsigned vertexCount, size_t bindPoseCount)
{
    // Vertices without bone weights keep this all-zero influence.
    BoneInfluence zero;
    memset(&zero, 0, sizeof(zero));
    dynamic_array<BoneInfluence> weights(vertexCount, zero, kMemTempAlloc);
    dynamic_array<Matrix4x4f> bindPoses(kMemTempAlloc);
    bindPoses.resize_uninitialized(bindPoseCount);
    dynamic_array<UInt32> hashes(bindPoseCount, 0u, kMemTempAlloc);
    // base counts the bones and vertex the vertices of the instances before the current one. After
    // a mesh of 100 vertices and 20 bind poses, the next mesh's bone 3 becomes 23 and its vertex 0
    // becomes 100.
    size_t base = 0, vertex = 0;
    const Mesh* first = nullptr;
    for (const CombineInstance& instance : in)
    {
        if (!IsUsable(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        first = first != nullptr ? first : &mesh;
        const unsigned count = mesh.GetVertexCount();
        const MeshSkinningData& skin = mesh.GetSharedMeshData().m_Skin;
        // The weight list may be shorter or longer than the vertex count; only the common part is
        // taken, so that no influence lands in the next instance's range.
        const size_t weighted = skin.m_Skin.size() < count ? skin.m_Skin.size() : count;
        for (size_t i = 0; i < weighted; ++i)
        {
            BoneInfluence influence = skin.m_Skin[i];
            // All four slots are shifted, those with a weight of 0 as well.
            for (int j = 0; j < 4; ++j)
                influence.boneIndex[j] += (SInt32)base;
            weights[vertex + i] = influence;
        }
        const size_t poses = skin.m_BindPose.size();
        // The test matters for the last instance: if it has no bind poses, base equals the array's
        // size and there is no element to take the address of.
        if (poses > 0)
            memcpy(&bindPoses[base], skin.m_BindPose.data(), poses * sizeof(Matrix4x4f));
        // Hashes are taken only if there is exactly one per bind pose. Otherwise the entries stay
        // 0, which keeps the list parallel to the bind poses of the instances that follow.
        if (mesh.m_BoneNameHashes.size() == poses && poses > 0)
            memcpy(&hashes[base], mesh.m_BoneNameHashes.data(), poses * sizeof(UInt32));
        base += poses;
        vertex += count;
    }
    out.SetBoneWeights(weights.data(), vertexCount);
    out.SetBindposes(bindPoses.data(), bindPoseCount);
    out.m_BoneNameHashes.assign(hashes.begin(), hashes.end());
    // The static batching list is not filtered: the first instance that takes part names the root.
    out.m_RootBoneNameHash = first != nullptr ? first->m_RootBoneNameHash : 0;
}
} // namespace

// Both failures, a destination among the inputs and too many vertices, are found before the
// destination is cleared, so false means it was left as it was.
bool CombineMeshVerticesForStaticBatching(const CombineInstances& in, const char* combinedMeshName, Mesh& out,
                                          bool useTransforms)
{
    // Clearing the destination first would pull the data from under an input that is the destination.
    for (const CombineInstance& instance : in)
        if (IsDestination(instance, out))
        {
            ReportDestinationInInput(out);
            return false;
        }

    // Summed in 64 bits so that a long list cannot wrap round to a small count and slip past the
    // limit below.
    UInt64 vertexCount = 0;
    UInt32 channels = kPositionBit;
    // Starts from the default layout, and the loops below only ever widen its texture coordinate
    // sets.
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    bool skinned = false;
    size_t bindPoseCount = 0;
    for (const CombineInstance& instance : in)
    {
        if (!IsUsable(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        vertexCount += mesh.GetVertexCount();
        UInt32 instanceChannels = InstanceChannels(instance);
        int dimensions[kTexCoordSets];
        for (int set = 0; set < kTexCoordSets; ++set)
        {
            const Mesh* source = ChannelSource(instance, kShaderChannelTexCoord0 + set);
            dimensions[set] =
                source != nullptr
                    ? source->GetVertexData().GetChannel(kShaderChannelTexCoord0 + set).dimension
                    : 0;
        }
        // Baked lightmap coordinates need a set of their own when the mesh shares set 0 for them.
        const Vector4f* scaleOffsets[2] = {&instance.lightmapScaleOffset,
                                           &instance.realtimeLightmapScaleOffset};
        for (int set = 1; set <= 2; ++set)
            if ((instanceChannels & TexCoordBit(0)) && !(instanceChannels & TexCoordBit(set)) &&
                !IsIdentityScaleOffset(*scaleOffsets[set - 1]))
            {
                // A mesh with only set 0 and a lightmap scale of 0.5 gets a set 1 here.
                // WriteTexCoords later fills it from set 0 and scales the copy, while set 0 keeps
                // its own coordinates.
                instanceChannels |= TexCoordBit(set);
                dimensions[set] = dimensions[0];
            }
        for (int set = 0; set < kTexCoordSets; ++set)
        {
            // A reference into the layout: each set ends up as wide as the widest instance needs.
            UInt8& dimension = layout.channels[kShaderChannelTexCoord0 + set].dimension;
            dimension = (UInt8)(dimensions[set] > dimension ? dimensions[set] : dimension);
        }
        channels |= instanceChannels;
        const MeshSkinningData& skin = mesh.GetSharedMeshData().m_Skin;
        // Weights and bind poses must come from the same instance to make the result skinned. The
        // bind poses are counted for all usable instances regardless, because WriteSkinning copies
        // them for all.
        skinned |= !skin.m_Skin.empty() && !skin.m_BindPose.empty();
        bindPoseCount += skin.m_BindPose.size();
    }
    // A missing set is filled from a lower one, so no set may be narrower than the one before it,
    // or components would be cut off. Going upwards carries the width along: 3, 2, 2, 2 becomes 3,
    // 3, 3, 3.
    for (int set = 1; set < kTexCoordSets; ++set)
    {
        const UInt8 previous = layout.channels[kShaderChannelTexCoord0 + set - 1].dimension;
        UInt8& dimension = layout.channels[kShaderChannelTexCoord0 + set].dimension;
        dimension = previous > dimension ? previous : dimension;
    }

    // Past 65535 vertices the 16-bit indices would wrap onto other vertices and still pass checks.
    if (vertexCount > kMaxCombinedVertices)
    {
        // The 64-bit count is capped to fit the %u of the message.
        ErrorString(Format("Cannot combine meshes into more than 65535 vertices: %u",
                           vertexCount > 0xFFFFFFFFu ? 0xFFFFFFFFu : (unsigned)vertexCount));
        return false;
    }

    // Copied first, since the pointer may be the destination's own name, which the calls below
    // replace.
    const std::string name = combinedMeshName != nullptr ? combinedMeshName : "";
    out.Clear(true);
    // The destination gets the union of the channels, so an instance that lacks one of them
    // depends on the writers for its values.
    out.ResizeVertices((unsigned)vertexCount, channels, channels, layout,
                       skinned ? VertexLayouts::kVertexStreamsSkinnedHotColdSplit
                               : VertexLayouts::kVertexStreamsDefault);
    out.SetName(name.c_str());

    VertexData& vertices = out.GetVertexDataForEdit();
    if (vertices.GetDataPtr() != nullptr)
    {
        // Instance by instance, all channels of one while its vertices are in the cache.
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        // First vertex of the current instance. Skipped instances do not advance it, so the
        // vertices stay packed without gaps.
        unsigned first = 0;
        for (const CombineInstance& instance : in)
        {
            if (!IsUsable(instance))
                continue;
            const unsigned count = instance.mesh->GetVertexCount();
            WritePositions(instance, ChannelWriter(vertices, kShaderChannelVertex, first), count,
                           useTransforms);
            // Tests the combined mask, not the instance's own: once one instance has normals, all
            // of them must write some.
            if (channels & kNormalBit)
                WriteDirections(instance, ChannelWriter(vertices, kShaderChannelNormal, first), count,
                                useTransforms, kShaderChannelNormal);
            if (channels & kTangentBit)
                WriteDirections(instance, ChannelWriter(vertices, kShaderChannelTangent, first), count,
                                useTransforms, kShaderChannelTangent);
            for (int set = 0; set < kTexCoordSets; ++set)
                if (channels & TexCoordBit(set))
                    WriteTexCoords(instance, ChannelWriter(vertices, kShaderChannelTexCoord0 + set, first),
                                   count, set, vertices.GetChannel(kShaderChannelTexCoord0 + set).dimension);
            if (channels & kColorBit)
                WriteColors(instance, ChannelWriter(vertices, kShaderChannelColor, first), count, colors);
            first += count;
        }
    }
    // The colors were written in the order of ColorRGBA32, so any reordering of the stored bytes
    // has to wait until the last instance is done.
    out.SwizzleVertexColorsIfNeeded(true);

    if (skinned)
        WriteSkinning(in, out, (unsigned)vertexCount, bindPoseCount);
    else
    {
        // Replaced as a whole: the old contents' bones mean nothing for the new vertices.
        const Matrix4x4f none = Matrix4x4f::identity;
        // The count of 0 is what empties the list; the matrix only provides a valid address.
        out.SetBindposes(&none, 0);
        out.m_BoneNameHashes.clear();
    }
    out.SetChannelsDirty(channels, false);
    return true;
}

// Appends one instance's triangles to out and returns how many indices were added. vertexBase
// moves on by the whole mesh's vertex count, not just the submesh's: two instances naming
// submeshes 0 and 1 of the same 100-vertex mesh get bases 0 and 100.
size_t ExtractMeshIndices(std::vector<UInt32>& triangles, const CombineInstance& in, bool useVertexOffsets,
                          SInt32& vertexBase, dynamic_array<UInt16>& out)
{
    triangles.clear();
    // A skipped instance adds no indices and leaves vertexBase where it was.
    if (in.mesh == nullptr || in.subMeshIndex < 0 || in.subMeshIndex >= in.mesh->GetSubMeshCount())
        return 0;
    const SInt32 base = useVertexOffsets ? in.vertexOffset : vertexBase;
    vertexBase += (SInt32)in.mesh->GetVertexCount();
    in.mesh->GetTriangles(triangles, (unsigned)in.subMeshIndex);

    // The new elements are uninitialised, and exactly one of the two loops below fills them all.
    const size_t count = triangles.size(), first = out.size();
    out.resize_uninitialized(first + count);
    UInt16* dst = out.data() + first;
    // A mirroring transform turns every triangle inside out; so does one that cannot be judged (NaN).
    const float determinant = Matrix3x3f(in.transform).GetDeterminant();
    // Reading the list backwards reverses the corners of each triangle and the order of the
    // triangles: 0 1 2 3 4 5 becomes 5 4 3 2 1 0. Corners stay together because the count is a
    // multiple of three. A determinant of 0, a flattened instance, keeps the order.
    if (determinant >= 0.0f)
        for (size_t i = 0; i < count; ++i)
            dst[i] = (UInt16)(base + (SInt32)triangles[i]);
    else
        for (size_t i = 0; i < count; ++i)
            dst[i] = (UInt16)(base + (SInt32)triangles[count - 1 - i]);
    return count;
}

namespace
{
// indexMode kMeshIndicesDontBound leaves every bound to the caller.
bool CombineIndices(const CombineInstances& in, Mesh& out, bool mergeSubMeshes, bool useVertexOffsets,
                    int indexMode)
{
    const bool bound = !(indexMode & kMeshIndicesDontBound);
    // Every base plus every index has to fit 16 bits, or indices would wrap onto other vertices.
    SInt64 running = 0, highest = 0;
    for (const CombineInstance& instance : in)
    {
        if (instance.mesh == nullptr || instance.subMeshIndex < 0 ||
            instance.subMeshIndex >= instance.mesh->GetSubMeshCount())
            continue;
        const SInt64 count = instance.mesh->GetVertexCount();
        // The same choice of base as in ExtractMeshIndices, made here in 64 bits ahead of any
        // change to the submeshes.
        const SInt64 base = useVertexOffsets ? instance.vertexOffset : running;
        running += count;
        // A negative offset cannot be stored in an unsigned index, so it is given an end of 65536,
        // one past the limit, to make the check fail. A base of 65000 passes with 500 vertices
        // (65500) and fails with 600 (65600).
        const SInt64 end = base < 0 ? (SInt64)kMaxCombinedVertices + 1 : base + count;
        highest = end > highest ? end : highest;
    }
    if (highest > kMaxCombinedVertices)
    {
        ErrorString(Format("Cannot combine meshes into more than 65535 vertices: %u",
                           highest > 0xFFFFFFFF ? 0xFFFFFFFFu : (unsigned)highest));
        return false;
    }

    std::vector<UInt32> triangles;
    dynamic_array<UInt16> indices(kMemTempAlloc);
    SInt32 vertexBase = 0;
    if (mergeSubMeshes)
    {
        out.SetSubMeshCount(1, bound);
        // Both indices and vertexBase carry over from call to call, which is what joins the
        // instances into a single list.
        for (const CombineInstance& instance : in)
            ExtractMeshIndices(triangles, instance, useVertexOffsets, vertexBase, indices);
        out.SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles,
                              kMeshIndices16);
        return true;
    }
    // One submesh per list entry, skipped ones included, so that submesh i always belongs to
    // in[i].
    out.SetSubMeshCount((unsigned)in.size(), bound);
    for (size_t i = 0; i < in.size(); ++i)
    {
        // Also for instances without a mesh, so that nothing of the old contents stays behind.
        indices.clear();
        ExtractMeshIndices(triangles, in[i], useVertexOffsets, vertexBase, indices);
        out.SetIndicesComplex(indices.data(), (unsigned)indices.size(), (unsigned)i, kPrimitiveTriangles,
                              indexMode);
    }
    return true;
}
} // namespace

// Without kMeshIndicesDontBound the submesh bounds are not left to the caller, so the combined
// vertices should already be in the destination.
bool CombineMeshIndicesForStaticBatching(const CombineInstances& in, Mesh& out, bool mergeSubMeshes,
                                         bool useVertexOffsets)
{
    return CombineIndices(in, out, mergeSubMeshes, useVertexOffsets, kMeshIndices16);
}

// An unsuitable instance is left out, mostly with a warning, and the rest are still combined. A
// destination that is inaccessible or among the inputs ends the call before anything is changed.
void CombineMeshes(const CombineInstances& in, Mesh& out, bool mergeSubMeshes, bool useMatrices)
{
    if (!out.CanAccessFromScript())
    {
        ErrorString(Format("Cannot combine into mesh that does not allow access: %s", out.GetName()));
        return;
    }
    // A filtered copy, which also allows the transforms to be replaced without touching the
    // caller's list.
    CombineInstances usable;
    usable.reserve(in.size());
    for (size_t c = 0; c < in.size(); ++c)
    {
        const CombineInstance& instance = in[c];
        if (instance.mesh == nullptr)
        {
            WarningString(Format("Combine mesh instance %zu is null.", c));
            continue;
        }
        if (IsDestination(instance, out))
        {
            ReportDestinationInInput(out);
            return;
        }
        Mesh& mesh = *instance.mesh;
        if (instance.subMeshIndex < 0 || instance.subMeshIndex >= mesh.GetSubMeshCount())
        {
            WarningString(Format("Submesh index %d is invalid for mesh %s.", (int)instance.subMeshIndex,
                                 mesh.GetName()));
            continue;
        }
        if (!mesh.CanAccessFromScript())
        {
            WarningString(Format("Cannot combine mesh that does not allow access: %s", mesh.GetName()));
            continue;
        }
        // An empty mesh is dropped without a warning.
        if (mesh.GetVertexCount() == 0)
            continue;
        // By now this can only mean missing vertex data or additional streams with a different
        // vertex count.
        if (!IsUsable(instance))
        {
            WarningString(Format("Cannot combine mesh: %s", mesh.GetName()));
            continue;
        }
        // Submeshes are numbered by this list, not by the input: if the second of three instances
        // is dropped and submeshes are not merged, the third becomes submesh 1.
        usable.push_back(instance);
        // Untransformed vertices keep their winding: a mirroring matrix must not flip the triangles.
        if (!useMatrices)
            usable.back().transform = Matrix4x4f::identity;
    }
    const std::string name = out.GetName();
    // Vertices go first. Every entry of usable passes IsUsable, so the index step arrives at the
    // same first vertices by counting; it is told to ignore the instances' vertexOffset.
    if (!CombineMeshVerticesForStaticBatching(usable, name.c_str(), out, useMatrices))
        return;
    // The submeshes' bounds are left to RecalculateBounds, which computes them all again anyway.
    CombineIndices(usable, out, mergeSubMeshes, false, kMeshIndices16 | kMeshIndicesDontBound);
    // Has to follow both steps, since the bounds depend on the new positions and on the indices of
    // each submesh.
    out.RecalculateBounds();
    out.UpdateVertexFormat();
}
