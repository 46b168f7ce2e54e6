/*
 * Keeps vertex channels packed in up to four interleaved streams inside one block, and converts,
 * resizes, remaps and serializes them. UpdateStreams is the centre: it turns channel masks and
 * formats into offsets, strides and a total size, and does not touch the data pointer.
 * Constructors, Resize and the reading side of Transfer run it first, then allocate, then fill the
 * block. CopyChannels moves data between two layouts channel by channel, converting formats where
 * they differ. Sizes are computed again in 64 bits before a layout is trusted, because the stored
 * size has only 32.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Innermost owner scope of this thread, so meshes read on different threads do not mix up their
// error messages.
thread_local const VertexDataReadOwner* t_ReadOwner = nullptr;
}

// Scopes nest as a stack: each remembers the one it replaces and puts it back when destroyed. They
// must therefore end in reverse order, on the thread that opened them. The name is kept as a
// pointer, not copied, and has to outlive the scope.
VertexDataReadOwner::VertexDataReadOwner(int instanceID, const char* name)
    : m_Previous(t_ReadOwner)
    , m_InstanceID(instanceID)
    , m_Name(name != nullptr ? name : "")
{
    t_ReadOwner = this;
}

VertexDataReadOwner::~VertexDataReadOwner()
{
    t_ReadOwner = m_Previous;
}

void VertexDataReadOwner::LogError(const char* message)
{
    const VertexDataReadOwner* owner = t_ReadOwner;
    // Vertex data may be read outside any mesh scope; the message then goes out without a name or
    // instance ID.
    if (owner == nullptr)
    {
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    char text[512];
    // A long mesh name is cut to fit the buffer; snprintf still terminates the text.
    snprintf(text, sizeof(text), "%s in mesh '%s'", message, owner->m_Name);
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, owner->m_InstanceID);
}

// Indexed by shader channel number, so the order must follow the channel constants.
const char* const kShaderChannelNames[kShaderChannelCount] = {
    "vertex", "normal", "color", "texcoord", "texcoord1", "texcoord2", "texcoord3", "tangent"};

namespace
{
// Stream starts are aligned with this: a stream ending at byte 36 is followed by one at 48, and 48
// itself stays 48. The sum is made in 64 bits and narrowed at the end.
inline UInt32 RoundUp16(UInt64 value)
{
    return (UInt32)((value + 15) & ~(UInt64)15);
}

// Moves the exponent from the half bias of 15 to the float bias of 127 by adding 112, and widens
// the mantissa by 13 bits. 0x3C00 has exponent 15, which becomes 127, and mantissa 0, giving 1.0.
// The smallest subnormal, 0x0001, becomes 2^-24.
inline float HalfToFloat(UInt16 h)
{
    const UInt32 sign = (UInt32)(h & 0x8000) << 16;
    const UInt32 exponent = (h >> 10) & 0x1F;
    const UInt32 mantissa = h & 0x3FF;
    UInt32 bits;
    if (exponent == 0)
    {
        // Zero or subnormal: the mantissa scaled by 2^-24.
        float value = (float)mantissa * (1.0f / 16777216.0f);
        memcpy(&bits, &value, sizeof(bits));
        bits |= sign;
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13); // infinities keep a zero mantissa, NaNs not
    else
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    float result;
    memcpy(&result, &bits, sizeof(result));
    return result;
}

// v < lo ? lo : (v > hi ? hi : v), NaN kept. minss and maxss give their second operand when the
// first comparison fails, which is that expression without a branch.
inline float Clamp(float v, float lo, float hi)
{
#if defined(__SSE2__)
    // v must stay the second operand of both operations; as the first, a NaN would come out as the
    // bound.
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(lo), _mm_min_ss(_mm_set_ss(hi), _mm_set_ss(v))));
#else
    return v < lo ? lo : (v > hi ? hi : v);
#endif
}

// The conversion operators go through memcpy because a component need not be aligned for its type
// inside a packed vertex.
struct HalfToFloatOp
{
    static const int kSrcSize = 2, kDstSize = 4;
    void operator()(const UInt8* s, UInt8* d) const
    {
        UInt16 h;
        memcpy(&h, s, 2);
        const float f = HalfToFloat(h);
        memcpy(d, &f, 4);
    }
};
// 0 becomes 0.0, 51 becomes 0.2 and 255 becomes 1.0.
struct ColorToFloatOp
{
    static const int kSrcSize = 1, kDstSize = 4;
    void operator()(const UInt8* s, UInt8* d) const
    {
        const float f = (float)*s / 255.0f;
        memcpy(d, &f, 4);
    }
};
// The byte is taken as signed: 127 gives about 1 and -127 about -1, while -128 lands slightly
// below -1, at about -1.008.
struct ByteToFloatOp
{
    static const int kSrcSize = 1, kDstSize = 4;
    void operator()(const UInt8* s, UInt8* d) const
    {
        const float f = (float)(SInt8)*s * 0.007874016f;
        memcpy(d, &f, 4);
    }
};
// Rounds to the nearest step after clamping: 0.5 gives 127.5, plus 0.5 is 128. Without the clamp,
// values outside 0 to 1 would wrap in the narrowing to a byte.
struct FloatToColorOp
{
    static const int kSrcSize = 4, kDstSize = 1;
    void operator()(const UInt8* s, UInt8* d) const
    {
        float f;
        memcpy(&f, s, 4);
        *d = (UInt8)(int)(Clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
};
// Uses floor because a plain cast rounds towards zero: for -1.0 the sum is -126.5, which floor
// turns into -127 and a cast would turn into -126.
struct FloatToByteOp
{
    static const int kSrcSize = 4, kDstSize = 1;
    void operator()(const UInt8* s, UInt8* d) const
    {
        float f;
        memcpy(&f, s, 4);
        *d = (UInt8)(SInt8)(int)std::floor(Clamp(f, -1.0f, 1.0f) * 127.0f + 0.5f);
    }
};

#if defined(__SSE2__)
// HalfToFloat of four halves in 32-bit lanes: the normal result (em << 13) + (112 << 23), 112 more
// in the exponent for infinities and NaNs, and for zeros and subnormals the mantissa times 2^-24
// (exact), each with the sign; the same bits as the scalar conversion.
inline __m128 HalvesToFloats(__m128i halves)
{
    const __m128i h = _mm_unpacklo_epi16(halves, _mm_setzero_si128());
    const __m128i sign = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x8000)), 16);
    const __m128i em = _mm_and_si128(h, _mm_set1_epi32(0x7FFF));
    const __m128i bias = _mm_set1_epi32(112 << 23);
    // For infinity em is 0x7C00: shifted it is 0x0F800000, and adding the bias twice gives
    // 0x7F800000. The largest finite half, 0x7BFF, gets the bias once.
    const __m128i infinite = _mm_cmpgt_epi32(em, _mm_set1_epi32(0x7BFF));
    const __m128i normal =
        _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(em, 13), bias), _mm_and_si128(infinite, bias));
    const __m128i small = _mm_cmplt_epi32(em, _mm_set1_epi32(0x0400));
    const __m128i subnormal =
        _mm_castps_si128(_mm_mul_ps(_mm_cvtepi32_ps(em), _mm_set1_ps(1.0f / 16777216.0f)));
    // Both results are computed for the four lanes and chosen by mask, so no lane needs a branch.
    // The sign was taken off before and is put back last.
    const __m128i bits = _mm_or_si128(_mm_and_si128(small, subnormal), _mm_andnot_si128(small, normal));
    return _mm_castsi128_ps(_mm_or_si128(bits, sign));
}
#endif

// k converted components per vertex, the destination's remaining ones zeroed. K is k when it
// is known at compile time (0 otherwise): the components of the usual dimensions are then
// converted in straight-line code instead of a loop per vertex.
template <class Op, int K>
void ConvertLoopOf(unsigned vertexCount, const UInt8* src, int srcStride, UInt8* dst, int dstStride, int k,
                   int dstDim)
{
    const Op op;
    const int count = K != 0 ? K : k;
    // Relies on count not exceeding dstDim, which holds because k is the smaller of the two
    // dimensions; otherwise the size would wrap to a huge number.
    const size_t zeroBytes = (size_t)(dstDim - count) * Op::kDstSize;
    unsigned i = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same<Op, HalfToFloatOp>::value && (K == 3 || K == 4))
    {
        // Four halves read at once: for three, two bytes beyond the channel, which belong to the
        // following vertex at the latest, so the last vertex is left to the scalar loop.
        const unsigned wide = K == 4 ? vertexCount : (vertexCount > 0 ? vertexCount - 1 : 0);
        for (; i < wide; ++i, src += srcStride, dst += dstStride)
        {
            const __m128 f = HalvesToFloats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)));
            if constexpr (K == 4)
                _mm_storeu_ps(reinterpret_cast<float*>(dst), f);
            else
            {
                // Writes exactly 12 bytes, two floats and then the third. A 16-byte store would
                // run over whatever channel follows in the destination vertex.
                _mm_storel_pi(reinterpret_cast<__m64*>(dst), f);
                const float z = _mm_cvtss_f32(_mm_movehl_ps(f, f));
                memcpy(dst + 8, &z, sizeof(z));
            }
            if (zeroBytes > 0)
                memset(dst + count * Op::kDstSize, 0, zeroBytes);
        }
    }
#endif
    // Converts what the wide loop left, continuing from its i, src and dst, or all vertices when
    // no wide loop ran.
    for (; i < vertexCount; ++i, src += srcStride, dst += dstStride)
    {
#pragma GCC unroll 4
        for (int v = 0; v < count; ++v)
            op(src + v * Op::kSrcSize, dst + v * Op::kDstSize);
        if (zeroBytes > 0)
            memset(dst + count * Op::kDstSize, 0, zeroBytes);
    }
}

// Turns the run-time component count into a template argument. Counts outside 1 to 4, including 0,
// take the general loop; with 0 the destination channel is only zeroed.
template <class Op>
void ConvertLoop(unsigned vertexCount, const UInt8* src, int srcStride, UInt8* dst, int dstStride, int k,
                 int dstDim)
{
    switch (k)
    {
    case 1:
        ConvertLoopOf<Op, 1>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        break;
    case 2:
        ConvertLoopOf<Op, 2>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        break;
    case 3:
        ConvertLoopOf<Op, 3>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        break;
    case 4:
        ConvertLoopOf<Op, 4>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        break;
    default:
        ConvertLoopOf<Op, 0>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        break;
    }
}

// One channel from one format into another; false for a pair that has no conversion.
bool ConvertChannel(unsigned vertexCount, const UInt8* src, int srcStride, int srcFormat, int srcDim,
                    UInt8* dst, int dstStride, int dstFormat, int dstDim)
{
    // Extra source components are dropped and missing ones become zeros: two components into three
    // give x, y, 0.
    const int k = srcDim < dstDim ? srcDim : dstDim;
    // Packs the pair into one switch value, which is unique as long as format numbers stay below
    // 4. A new format needs a larger factor here and in the case labels.
    switch (srcFormat * 4 + dstFormat)
    {
    case kChannelFormatFloat16 * 4 + kChannelFormatFloat:
        ConvertLoop<HalfToFloatOp>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        return true;
    case kChannelFormatColor * 4 + kChannelFormatFloat:
        ConvertLoop<ColorToFloatOp>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        return true;
    case kChannelFormatByte * 4 + kChannelFormatFloat:
        ConvertLoop<ByteToFloatOp>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        return true;
    case kChannelFormatFloat * 4 + kChannelFormatColor:
        ConvertLoop<FloatToColorOp>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        return true;
    case kChannelFormatFloat * 4 + kChannelFormatByte:
        ConvertLoop<FloatToByteOp>(vertexCount, src, srcStride, dst, dstStride, k, dstDim);
        return true;
    default:
        // Nothing has been written in this case. Pairs of equal formats also end here, so the
        // caller handles those itself beforehand.
        return false;
    }
}

// The destination gets min(source, destination) bytes of each vertex and zeros after them.
void CopySameFormat(unsigned vertexCount, const UInt8* src, int srcStride, int srcBytes, UInt8* dst,
                    int dstStride, int dstBytes)
{
    const int copied = srcBytes < dstBytes ? srcBytes : dstBytes;
    // The loops stop when src reaches this exact address, which works because src advances by
    // whole strides.
    const UInt8* end = src + (size_t)vertexCount * srcStride;
    // Common sizes of one, two or three 32-bit words with nothing to zero are copied by fixed
    // 4-byte moves instead of memcpy calls of variable length.
    if (copied == dstBytes && (copied == 4 || copied == 8 || copied == 12))
    {
        const int words = copied / 4;
        for (; src != end; src += srcStride, dst += dstStride)
            for (int w = 0; w < words; ++w)
                memcpy(dst + w * 4, src + w * 4, 4);
        return;
    }
    for (; src != end; src += srcStride, dst += dstStride)
    {
        memcpy(dst, src, (size_t)copied);
        memset(dst + copied, 0, (size_t)(dstBytes - copied));
    }
}

// Bytes the streamed reader has left; other readers bound their reads themselves.
template <class TransferFunction> UInt64 TypelessBytesLeft(TransferFunction&)
{
    // The largest value, so the size checks in Transfer pass for readers that do not report what
    // they have left.
    return ~(UInt64)0;
}
template <> UInt64 TypelessBytesLeft(StreamedBinaryRead<false>& transfer)
{
    return transfer.GetCachedReader().GetBytesLeft();
}
template <> UInt64 TypelessBytesLeft(StreamedBinaryRead<true>& transfer)
{
    return transfer.GetCachedReader().GetBytesLeft();
}
} // namespace

// Both layouts must hold at least vertexCount vertices, and the two blocks must not overlap. Bytes
// of destination channels outside the mask are left untouched.
void CopyChannels(unsigned vertexCount, UInt32 channelMask, const StreamInfo* srcStreams,
                  const ChannelInfo* srcChannels, const UInt8* srcData, const StreamInfo* dstStreams,
                  const ChannelInfo* dstChannels, UInt8* dstData)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& s = srcChannels[c];
        const ChannelInfo& d = dstChannels[c];
        // The mask keeps the index within the four stream entries whatever number the channel
        // holds.
        const StreamInfo& ss = srcStreams[s.stream & 3];
        const StreamInfo& ds = dstStreams[d.stream & 3];
        // An empty source stream has nothing to copy; the destination channel keeps its bytes.
        if (ss.stride == 0)
            continue;
        const UInt8* src = srcData + ss.offset + s.offset;
        UInt8* dst = dstData + ds.offset + d.offset;
        // Equal formats may still differ in dimension, so the byte sizes are passed separately. A
        // pair without a conversion is reported and the remaining channels are still copied.
        if (s.format == d.format)
            CopySameFormat(vertexCount, src, ss.stride, s.GetSize(), dst, ds.stride, d.GetSize());
        else if (!ConvertChannel(vertexCount, src, ss.stride, s.format, s.dimension, dst, ds.stride, d.format,
                                 d.dimension))
            ErrorString("Unsupported conversion of vertex formats");
    }
}

// Rebuilds the layout from the masks. Channels in addChannels take their format from the given
// layout, while kept ones retain their own. Float channels of three components for position and
// normal in one stream get offsets 0 and 12 and stride 24. A wanted channel that no stream mask
// contains is dropped, and a channel should be in one mask only, since a later stream would
// overwrite its entry.
void VertexDataInfo::UpdateStreams(unsigned vertexCount, UInt32 addChannels, UInt32 removeChannels,
                                   const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    const UInt32 old = m_CurrentChannels;
    m_VertexCount = vertexCount;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    // Adding wins over removing: a channel in both masks stays and takes the new format.
    const UInt32 wanted = addChannels | (old & ~removeChannels);
    UInt64 end = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        memset(&stream, 0, sizeof(stream));
        const UInt32 mask = streams.channelMasks[s] & wanted & kShaderChannelsAll;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        UInt8 stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = (UInt8)s;
            info.offset = stride;
            if (addChannels & (1u << c))
            {
                info.format = channels.channels[c].format;
                info.dimension = channels.channels[c].dimension;
            }
            // Eight channels of four 4-byte components make 128 bytes, so the stride fits its byte
            // while dimensions stay at 4 or less.
            stride = (UInt8)(stride + GetChannelFormatSize(info.format) * info.dimension);
        }
        stream.channelMask = mask;
        // With 3 vertices of stride 12 the first stream ends at 36, so the next begins at 48.
        stream.offset = RoundUp16(end);
        stream.stride = stride;
        m_VertexSize += stride;
        end = (UInt64)stream.offset + (UInt64)vertexCount * stride;
    }
    // Absent channels are zeroed so that dimension 0 marks them and equal layouts compare equal
    // byte for byte, which Resize and the converting constructor depend on.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            memset(&m_Channels[c], 0, sizeof(ChannelInfo));
    // Narrowed to 32 bits and possibly wrapped, so LayoutFits has to be asked before this size is
    // used to allocate.
    m_DataSize = (UInt32)end;
}

// Describes memory of the caller without copying it; that memory must outlive the use. Three
// floats for 100 vertices give stride 12 and 1200 bytes. It expects a freshly constructed info, as
// the other streams and channels and the first stream's offset are not reset.
void VertexDataInfo::SetAsSingleChannel(void* data, unsigned vertexCount, ShaderChannel channel,
                                        const ChannelFormatDimension& fd)
{
    const UInt32 stride = (UInt32)GetChannelFormatSize(fd.format) * fd.dimension;
    m_Data = static_cast<UInt8*>(data);
    m_VertexCount = vertexCount;
    m_VertexSize = stride;
    m_DataSize = vertexCount * stride;
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = (UInt8)stride;
    m_Channels[channel].stream = 0;
    m_Channels[channel].offset = 0;
    m_Channels[channel].format = fd.format;
    m_Channels[channel].dimension = fd.dimension;
}

// A layout whose bytes do not fit the 32-bit size describes no buffer we can hold.
bool VertexData::LayoutFits() const
{
    // Repeats the size calculation of UpdateStreams in 64 bits, where it cannot wrap.
    UInt64 end = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask != 0)
            end = ((end + 15) & ~(UInt64)15) + (UInt64)m_VertexCount * m_Streams[s].stride;
    // The padding is subtracted from the limit so that size plus padding also stays within 32
    // bits.
    return end <= 0xFFFFFFFFull - kVertexDataPadding;
}

// Overwrites m_Data without freeing it, so the caller must have released or saved an earlier
// block. The new block is not cleared.
void VertexData::Allocate()
{
    if (!LayoutFits())
    {
        AssertString("Vertex data layout exceeds the largest buffer");
        // The layout becomes empty, so no stream describes bytes that the small block below does
        // not have.
        static_cast<VertexDataInfo&>(*this) = VertexDataInfo();
    }
    m_Data = static_cast<UInt8*>(
        ORVEX_MALLOC_ALIGNED(kMemVertexData, (size_t)m_DataSize + kVertexDataPadding, kVertexDataAlign));
}

VertexData::VertexData(const VertexData& src, UInt32 copyChannels)
{
    // Channels are taken from the source's own streams, so a requested channel that the source
    // lacks is left out.
    UpdateStreams(src.m_VertexCount, copyChannels, 0, src.GetStreamsLayout(), src.GetChannelsLayout());
    Allocate();
    if (m_DataSize == src.m_DataSize)
    {
        if (m_DataSize > 0)
            memcpy(m_Data, src.m_Data, m_DataSize);
    }
    else
        CopyChannels(m_VertexCount, m_CurrentChannels, src.m_Streams, src.m_Channels, src.m_Data, m_Streams,
                     m_Channels, m_Data);
}

VertexData::VertexData(const VertexData& src, UInt32 copyChannels, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels)
{
    UpdateStreams(src.m_VertexCount, copyChannels, 0, streams, channels);
    Allocate();
    // When channels and streams match exactly, gaps between streams included, one block copy
    // replaces the copy by channel.
    if (m_DataSize == src.m_DataSize && copyChannels == src.m_CurrentChannels &&
        memcmp(m_Channels, src.m_Channels, sizeof(m_Channels)) == 0 &&
        memcmp(m_Streams, src.m_Streams, sizeof(m_Streams)) == 0)
    {
        if (m_DataSize > 0)
            memcpy(m_Data, src.m_Data, m_DataSize);
    }
    else if (src.m_Data != nullptr)
        CopyChannels(m_VertexCount, copyChannels & m_CurrentChannels, src.m_Streams, src.m_Channels,
                     src.m_Data, m_Streams, m_Channels, m_Data);
}

// Changes count, channels and formats while keeping the data that both layouts share. It writes
// nothing into added channels or added vertices, so the caller has to fill them.
void VertexData::Resize(unsigned vertexCount, UInt32 addChannels, UInt32 removeChannels,
                        const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    // UpdateStreams overwrites the layout in place, but the old bytes can be read only through the
    // old offsets and strides.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    UInt8* oldData = m_Data;
    const unsigned oldCount = m_VertexCount;
    const UInt32 oldMask = m_CurrentChannels;
    UpdateStreams(vertexCount, addChannels, removeChannels, streams, channels);
    // A count of 0 frees the block but keeps the channel layout. A layout too large to hold loses
    // its channels as well.
    if (vertexCount == 0 || !LayoutFits())
    {
        if (vertexCount != 0)
        {
            AssertString("Vertex data layout exceeds the largest buffer");
            static_cast<VertexDataInfo&>(*this) = VertexDataInfo();
        }
        // Freed through the saved pointer, because resetting the info has already overwritten
        // m_Data.
        if (oldData != nullptr)
            ORVEX_FREE(kMemVertexData, oldData);
        m_Data = nullptr;
        return;
    }
    if (oldData != nullptr && memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        // The same layout and count (a channel set in place): the block stays as it is, where a
        // reallocation of a large block would copy it whole.
        if (vertexCount == oldCount)
        {
            m_Data = oldData;
            return;
        }
        // Old vertices stay where they are, since no offset or stride changed. This is typical of
        // a single stream, whose offset remains 0; with several streams a new count usually moves
        // the later ones and leads to the copy below.
        m_Data = static_cast<UInt8*>(ORVEX_REALLOC_ALIGNED(
            kMemVertexData, oldData, (size_t)m_DataSize + kVertexDataPadding, kVertexDataAlign));
        return;
    }
    Allocate();
    if (oldData != nullptr)
    {
        // Limited to the smaller count and to channels present on both sides, so neither block is
        // read or written past its vertices.
        CopyChannels(oldCount < vertexCount ? oldCount : vertexCount, oldMask & m_CurrentChannels, oldStreams,
                     oldChannels, oldData, m_Streams, m_Channels, m_Data);
        ORVEX_FREE(kMemVertexData, oldData);
    }
}

// Reverses the bytes of multi-byte components in place; running it twice restores the data.
void VertexData::SwapEndianess()
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0 || m_VertexCount == 0 || m_Data == nullptr)
            continue;
        for (unsigned i = 0; i < m_VertexCount; ++i)
        {
            UInt8* vertex = m_Data + stream.offset + (size_t)i * stream.stride;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(stream.channelMask & (1u << c)))
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const int size = GetChannelFormatSize(info.format);
                // Texture coordinate sets 2 and 3 swap like the other sets: whatever their format,
                // a multi-byte component is in the other byte order. Colour is multi-byte only as float.
                const bool swapped = c != kShaderChannelColor || info.format == kChannelFormatFloat;
                if (!swapped || size < 2)
                    continue;
                UInt8* component = vertex + info.offset;
                // A 2-byte component needs one exchange and a 4-byte one two: bytes 0 and 3, then
                // 1 and 2.
                for (int v = 0; v < info.dimension; ++v, component += size)
                    for (int b = 0; b < size / 2; ++b)
                    {
                        const UInt8 t = component[b];
                        component[b] = component[size - 1 - b];
                        component[size - 1 - b] = t;
                    }
            }
        }
    }
}

// Spreads an older, shorter channel table over the current one. records holds count + 1 entries,
// with the tangent last: for count 5, records 0 to 4 keep their places, channels 5 and 6 become
// absent and record 5 goes to the tangent's place.
void VertexData::ConvertLegacyShaderChannels(const ChannelInfo* records, int count)
{
    for (int c = 0; c < count && c < kShaderChannelCount - 1; ++c)
        m_Channels[c] = records[c];
    for (int c = count; c < kShaderChannelTangent; ++c)
        memset(&m_Channels[c], 0, sizeof(ChannelInfo));
    m_Channels[kShaderChannelTangent] = records[count];
    // The stride is computed from the dimension, so a packed colour recorded with dimension 1
    // would otherwise take one byte instead of four and shift the channels after it.
    if (m_Channels[kShaderChannelColor].format == kChannelFormatColor)
        m_Channels[kShaderChannelColor].dimension = 4;
}

// The stored size must be exactly what the layout needs. Two streams of strides 12 and 8 with 3
// vertices take 36 bytes, rounded to 48, plus 24, so 72. It must also not exceed what the reader
// has left, so a bad count cannot cause a huge allocation.
bool VertexData::ValidateReadLayout(UInt64 storedSize, UInt64 bytesLeft)
{
    UInt64 end = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask != 0)
            end = ((end + 15) & ~(UInt64)15) + (UInt64)m_VertexCount * m_Streams[s].stride;
    return end == storedSize && storedSize <= bytesLeft;
}

// Mask, vertex count, channel table, size and bytes go through in this order for writing and
// reading alike. Stream offsets and strides are not stored; reading derives them again with
// UpdateStreams.
template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHideInEditorMask);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kHideInEditorMask);
    dynamic_array<ChannelInfo> records(kMemTempAlloc);
    if (!transfer.IsReading())
        records.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(records, "m_Channels", kHideInEditorMask);

    if (!transfer.IsReading())
    {
        SInt32 size = (SInt32)m_DataSize;
        transfer.TransferTypeless(&size, "m_DataSize", kHideInEditorMask);
        transfer.TransferTypelessData(size, m_Data);
        return;
    }

    bool corrupt = false;
    bool layoutKnown = true;
    // Cleared first, so entries of the mesh's former layout do not survive a table that is missing
    // or shorter.
    memset(m_Channels, 0, sizeof(m_Channels));
    if (records.size() == 0)
        m_CurrentChannels = ConvertLegacyShaderChannelMask(m_CurrentChannels);
    else if (records.size() == 6)
        ConvertLegacyShaderChannels(records.data(), 5);
    else if (records.size() == kShaderChannelCount)
        memcpy(m_Channels, records.data(), sizeof(m_Channels));
    else
    {
        VertexDataReadOwner::LogError("Unknown shader channel count");
        m_CurrentChannels = 0;
        // The size cannot be checked against an unknown layout, but the bytes still have to be
        // consumed to keep the reader in step.
        layoutKnown = false;
    }

    // Stream numbers, formats and dimensions come from outside: checked before they size anything.
    VertexStreamsLayout streams = {{0, 0, 0, 0}};
    UInt32 stored = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.dimension == 0)
            continue;
        // Bad entries stay out of the masks, so they do not take part in the sizes computed below;
        // the flag rejects the whole data later. Dimension 0 is no error, it marks an absent
        // channel.
        if (info.stream >= kMaxVertexStreams || info.format >= kChannelFormatCount || info.dimension > 4)
            corrupt = true;
        else
        {
            streams.channelMasks[info.stream] |= 1u << c;
            stored |= 1u << c;
        }
    }
    const UInt32 vertexCount = m_VertexCount;
    const UInt32 mask = m_CurrentChannels;
    // A copy, because UpdateStreams rewrites m_Channels while it reads the formats from here.
    const VertexChannelsLayout layout = GetChannelsLayout();
    memset(m_Streams, 0, sizeof(m_Streams));
    m_CurrentChannels = 0;
    // No usable channel table: the mask alone selects channels, laid out with the default streams
    // and formats.
    if (stored == 0)
        UpdateStreams(vertexCount, mask, ~mask, VertexLayouts::kVertexStreamsDefault,
                      VertexLayouts::kVertexChannelsDefault);
    else
        UpdateStreams(vertexCount, stored, ~stored, streams, layout);

    SInt32 size = 0;
    transfer.TransferTypeless(&size, "m_DataSize", kHideInEditorMask);
    const UInt64 bytesLeft = TypelessBytesLeft(transfer);
    // Checked first, since a negative size would turn into a huge one in the unsigned comparisons.
    if (size < 0)
        corrupt = true;
    else if (layoutKnown && !corrupt)
        corrupt = !ValidateReadLayout((UInt64)size, bytesLeft);
    else if ((UInt64)size > bytesLeft)
        corrupt = true;

    // The previous block is still attached, as UpdateStreams leaves m_Data alone. It has to go
    // before Allocate replaces the pointer.
    Deallocate();
    if (corrupt)
    {
        VertexDataReadOwner::LogError("Corrupt vertex data");
        if (size > 0 && (UInt64)size <= bytesLeft)
            transfer.TransferTypelessData(size, nullptr);
        // Leaves an empty info, so later users find no channels and no vertices.
        static_cast<VertexDataInfo&>(*this) = VertexDataInfo();
        return;
    }
    m_DataSize = (UInt32)size;
    Allocate();
    transfer.TransferTypelessData(size, m_Data);
}

// Vertex data holds no object references, so there is nothing to remap and the bytes are not
// visited.
template <> void VertexData::Transfer(RemapPPtrTransfer&) {}

template void VertexData::Transfer(StreamedBinaryWrite<false>&);
template void VertexData::Transfer(StreamedBinaryWrite<true>&);
template void VertexData::Transfer(StreamedBinaryRead<false>&);
template void VertexData::Transfer(StreamedBinaryRead<true>&);
template void VertexData::Transfer(SafeBinaryRead&);
template void VertexData::Transfer(ProxyTransfer&);

// Both infos must hold at least vertexCount vertices, and dst must already have its block; nothing
// is allocated here.
void CopyVertexDataChannels(unsigned vertexCount, UInt32 channelMask, const VertexDataInfo& src,
                            VertexDataInfo& dst)
{
    CopyChannels(vertexCount, channelMask, src.GetStreams(), src.GetChannels(), src.GetDataPtr(),
                 dst.GetStreams(), dst.GetChannels(), dst.GetDataPtr());
}

// Fills a range of vertices with defaults, for example after Resize has added channels. Channels
// that the data lacks are ignored. The range is not checked, so firstVertex + vertexCount must
// stay within the vertex count.
void ClearVertexDataChannels(unsigned firstVertex, unsigned vertexCount, UInt32 channelMask,
                             VertexDataInfo& data)
{
    if (data.GetDataPtr() == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & data.GetChannelMask() & (1u << c)))
            continue;
        const int stride = data.GetChannelStride(c);
        const int size = data.GetChannel(c).GetSize();
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        UInt8* p = data.GetChannelDataPtr(c) + (size_t)firstVertex * stride;
        for (unsigned i = 0; i < vertexCount; ++i, p += stride)
            memset(p, value, (size_t)size);
    }
}

// remap needs newVertexCount entries, each giving the old vertex for a new one. {2, 0, 2} makes
// three vertices from old 2, 0 and 2, so vertices may be repeated, reordered or left out.
void RemapVertexDataChannels(const unsigned* remap, unsigned newVertexCount, VertexData& data)
{
    // Built in a second buffer, because in place an early write could destroy a vertex that a
    // later entry still reads.
    VertexData remapped;
    remapped.Resize(newVertexCount, data.GetChannelMask(), 0, data.GetStreamsLayout(),
                    data.GetChannelsLayout());
    const unsigned oldCount = data.GetVertexCount();
    for (unsigned i = 0; i < newVertexCount; ++i)
    {
        if (remap[i] >= oldCount)
        {
            ErrorString("Index out of range in RemapVertexDataChannels()");
            continue;
        }
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!data.HasChannel((ShaderChannel)c))
                continue;
            memcpy(remapped.GetChannelDataPtr(c) + (size_t)i * remapped.GetChannelStride(c),
                   data.GetChannelDataPtr(c) + (size_t)remap[i] * data.GetChannelStride(c),
                   (size_t)data.GetChannel(c).GetSize());
        }
    }
    // The old block moves into the local object and is released with it.
    data.Swap(remapped);
}

// Exchanges the first and third colour bytes in place, so a second call undoes the first.
void SwapVertexColorRedBlue(VertexData& data)
{
    const ChannelInfo& color = data.GetChannel(kShaderChannelColor);
    // Handles byte colours of four components only. An absent colour channel has dimension 0 and
    // returns here too.
    if (data.GetDataPtr() == nullptr || color.format != kChannelFormatColor || color.dimension < 4)
        return;
    UInt8* bytes = data.GetChannelDataPtr(kShaderChannelColor);
    const int stride = data.GetChannelStride(kShaderChannelColor);
    for (unsigned i = 0; i < data.GetVertexCount(); ++i, bytes += stride)
    {
        const UInt8 red = bytes[0];
        bytes[0] = bytes[2];
        bytes[2] = red;
    }
}
