/*
 * Packs the vertices and indices of small meshes and sprites into memory the caller provides, so
 * that several of them can share one draw. GetBatchedVertexStride gives the vertex size for
 * TransformVertices and GetSpriteVertexStride the one for TransformSprite, so each pair has to
 * agree on the channels and their order. The index routines write 16-bit indices and join strips
 * with repeated ones. No routine checks the room left in its destination, so the caller must
 * reserve enough. The only shared state is the installed vertex transform, without which
 * TransformVertices writes nothing.
 */
#include "Runtime/GfxDevice/BatchTransforms.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>
#include <emmintrin.h>

namespace
{
const UInt32 kTexCoordBits = (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1) |
                             (1u << kShaderChannelTexCoord2) | (1u << kShaderChannelTexCoord3);

// The mask's colour and texture-coordinate channels: they lie together in one stream and are
// copied unchanged as one block.
UInt32 CopiedChannels(UInt32 channelMask, UInt32 flags)
{
    // With the white-colour flag the mesh's own colour leaves the block, because
    // GetBatchedVertexStride then counts a separate 4-byte colour; keeping the bit would count
    // colour twice.
    UInt32 copied = channelMask & (kColorBit | kTexCoordBits);
    if (flags & kGfxTransformVerticesWhiteColor)
        copied &= ~kColorBit;
    return copied;
}

// Adds the sizes of the wanted channels that the mesh really has and reports the first of them,
// where the copy starts. Two texture coordinates of 8 bytes each and no colour give 16. The
// channels must lie back to back from there, since the sum is used as one run of bytes. With
// nothing to copy the result is 0 and firstChannel stays -1.
int CopyBlockBytes(const VertexBufferData& source, UInt32 copied, int& firstChannel)
{
    firstChannel = -1;
    int bytes = 0;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if (!(copied & (1u << c)) || !source.channels[c].IsValid())
            continue;
        if (firstChannel < 0)
            firstChannel = c;
        bytes += GetChannelFormatSize(source.channels[c].format) * source.channels[c].dimension;
    }
    return bytes;
}

// With a stream offset of 64, a stride of 24 and a channel offset of 12, vertex 10 starts at 64 +
// 240 + 12 = 316 bytes into the buffer.
const UInt8* ChannelStart(const VertexBufferData& source, int channel, unsigned firstVertex, int& stride)
{
    const ChannelInfo& info = source.channels[channel];
    const StreamInfo& stream = source.streams[info.stream];
    stride = stream.stride;
    return source.buffer + stream.offset + (size_t)firstVertex * stream.stride + info.offset;
}
} // namespace

int TransformIndices(UInt16* dest, const void* sourceIndices, unsigned byteOffset, unsigned count,
                     unsigned firstVertex, unsigned batchVertexPosition, bool strip)
{
    const UInt16* source =
        reinterpret_cast<const UInt16*>(static_cast<const UInt8*>(sourceIndices) + byteOffset);
    // The difference may be negative and then relies on 16-bit wrap-around: firstVertex 100 moved
    // to batch position 40 gives 65476, and source index 102 becomes 65578 - 65536 = 42.
    const UInt16 offset = (UInt16)(batchVertexPosition - firstVertex);
    UInt16* out = dest;
    // The bridge reads dest[-1], so for a strip at a non-zero batch position the previous mesh's
    // indices must lie directly before dest. Repeating that index and the new strip's first one
    // yields only zero-area triangles between the two.
    if (batchVertexPosition != 0 && strip && count > 0)
    {
        out[0] = dest[-1];
        out[1] = (UInt16)(source[0] + offset);
        out += 2;
    }
    // Eight indices at a time; 16-bit lanes wrap around as the scalar sum does.
    const __m128i add = _mm_set1_epi16((short)offset);
    // Unaligned loads and stores are needed because the source may start at any index and the
    // bridge shifts out by two. For 19 indices, two rounds handle 16 and the scalar loop the last
    // 3.
    unsigned i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), add));
    for (; i < count; ++i)
        out[i] = (UInt16)(source[i] + offset);
    out += count;
    // Padding keeps the number written even, so the next strip starts at an even position and its
    // triangles keep their winding. Indices 0, 1, 2 at batch position 8 after a last index of 7
    // become 7, 8, 8, 9, 10, 10, and 6 is returned; a strip can thus need count + 3 places.
    if (strip && (count & 1u) && out != dest)
    {
        *out = out[-1];
        ++out;
    }
    return (int)(out - dest);
}

int GetBatchedVertexStride(const VertexBufferData& source, UInt32 channelMask, UInt32 flags)
{
    int firstChannel;
    int stride = (int)sizeof(Vector3f);
    if ((channelMask & kNormalBit) && source.channels[kShaderChannelNormal].IsValid())
        stride += (int)sizeof(Vector3f);
    if (flags & kGfxTransformVerticesWhiteColor)
        stride += 4;
    stride += CopyBlockBytes(source, CopiedChannels(channelMask, flags), firstChannel);
    if ((channelMask & kTangentBit) && source.channels[kShaderChannelTangent].IsValid())
        stride += (int)sizeof(Vector4f);
    return stride;
}

namespace
{
TransformVerticesStridedFunction s_TransformVerticesStrided = nullptr; // set at start-up, main thread
} // namespace

void SetTransformVerticesStridedFunction(TransformVerticesStridedFunction function)
{
    s_TransformVerticesStrided = function;
}

TransformVerticesStridedFunction GetTransformVerticesStridedFunction()
{
    return s_TransformVerticesStrided;
}

int TransformVertices(UInt8* dest, const Matrix4x4f& matrix, const VertexBufferData& source,
                      unsigned firstVertex, unsigned count, UInt32 channelMask, UInt32 flags)
{
    if (s_TransformVerticesStrided == nullptr)
        return 0;
    int stride = 0;
    const UInt8* positions = ChannelStart(source, kShaderChannelVertex, firstVertex, stride);
    // Normals and tangents are read from the position's stream, where every layout puts them.
    const UInt8 positionStream = source.channels[kShaderChannelVertex].stream;
    // Both offsets are relative to the position, as the transform gets a single source pointer for
    // all three channels. They stay -1 when the channel is not asked for or the mesh lacks it.
    int normalOffset = -1, tangentOffset = -1;
    if ((channelMask & kNormalBit) && source.channels[kShaderChannelNormal].IsValid() &&
        source.channels[kShaderChannelNormal].stream == positionStream)
        normalOffset = (int)source.channels[kShaderChannelNormal].offset -
                       (int)source.channels[kShaderChannelVertex].offset;
    if ((channelMask & kTangentBit) && source.channels[kShaderChannelTangent].IsValid() &&
        source.channels[kShaderChannelTangent].stream == positionStream)
        tangentOffset = (int)source.channels[kShaderChannelTangent].offset -
                        (int)source.channels[kShaderChannelVertex].offset;
    int firstCopied;
    const int copyBytes = CopyBlockBytes(source, CopiedChannels(channelMask, flags), firstCopied);
    const UInt8* copySource = nullptr;
    int copyStride = 0;
    if (copyBytes > 0)
        copySource = ChannelStart(source, firstCopied, firstVertex, copyStride);
    s_TransformVerticesStrided(dest, matrix, (int)count, positions, normalOffset, tangentOffset, stride,
                               copySource, copyStride, copyBytes, flags);
    return (int)count;
}

// 24 bytes for position, colour and texture coordinate, 36 with a normal, and 52 with a tangent as
// well. A change here needs the same change in TransformSprite's writes.
int GetSpriteVertexStride(UInt32 channelMask)
{
    int stride = (int)(sizeof(Vector3f) + sizeof(ColorRGBA32) + sizeof(Vector2f));
    if (channelMask & kNormalBit)
        stride += (int)sizeof(Vector3f);
    if (channelMask & kTangentBit)
        stride += (int)sizeof(Vector4f);
    return stride;
}

void TransformSprite(UInt8* destVertices, UInt16* destIndices, UInt32 channelMask, const Matrix4x4f* matrix,
                     const SpriteVertex* vertices, unsigned vertexCount, const UInt16* indices,
                     unsigned indexCount, ColorRGBA32 color, unsigned indexOffset)
{
    const Vector3f normal(0.0f, 0.0f, -1.0f);
    const Vector4f tangent(1.0f, 0.0f, 0.0f, -1.0f);
    UInt8* out = destVertices;
    for (unsigned i = 0; i < vertexCount; ++i)
    {
        // The matrix moves positions only; the normal and tangent are the same constants for every
        // vertex.
        const Vector3f position =
            matrix != nullptr ? matrix->MultiplyPoint3(vertices[i].pos) : vertices[i].pos;
        memcpy(out, &position, sizeof(position));
        out += sizeof(position);
        if (channelMask & kNormalBit)
        {
            memcpy(out, &normal, sizeof(normal));
            out += sizeof(normal);
        }
        memcpy(out, &color, sizeof(color));
        out += sizeof(color);
        memcpy(out, &vertices[i].uv, sizeof(vertices[i].uv));
        out += sizeof(vertices[i].uv);
        if (channelMask & kTangentBit)
        {
            memcpy(out, &tangent, sizeof(tangent));
            out += sizeof(tangent);
        }
    }
    if (indexOffset == 0)
    {
        memcpy(destIndices, indices, indexCount * sizeof(UInt16));
        return;
    }
    // Index 3 of a sprite placed after 40 vertices becomes 43.
    for (unsigned i = 0; i < indexCount; ++i)
        destIndices[i] = (UInt16)(indices[i] + indexOffset);
}

// Works like the strip joining of TransformIndices but does not rebase, and decides on the bridge
// by destCount instead of the vertex position. A strip 5, 6, 7 appended to four indices ending in
// 3 adds 3, 5, 5, 6, 7, 7 and leaves destCount at 10. A count of 0 changes nothing.
void AppendMeshIndices(UInt16* dest, unsigned& destCount, const UInt16* source, unsigned count, bool strip)
{
    UInt16* out = dest + destCount;
    if (strip && destCount > 0 && count > 0)
    {
        out[0] = out[-1];
        out[1] = source[0];
        out += 2;
    }
    memcpy(out, source, count * sizeof(UInt16));
    out += count;
    if (strip && (count & 1u))
    {
        *out = out[-1];
        ++out;
    }
    destCount = (unsigned)(out - dest);
}
