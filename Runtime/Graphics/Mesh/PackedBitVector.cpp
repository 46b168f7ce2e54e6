/*
 * Packs floats, unsigned integers and quaternions into bit streams and unpacks the floats and
 * quaternions. Each pack method settles its bit width, sizes a zero-filled buffer and appends
 * codes through PackedBitWriter; unpacking reads them back with PackedBitReader, which must use
 * the same widths in the same order. Reading does no bounds checks, so data from outside has to
 * pass IsConsistent first.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends items to a zero-filled stream, low bits first.
class PackedBitWriter
{
  public:
    explicit PackedBitWriter(UInt8* data)
        : m_Data(data)
    {
    }
    // The value must fit in the given bits, since higher ones would be ORed into the next item's
    // space. An item may straddle bytes: 9 bits of 0x155 written at m_Bit 3 put the low five
    // (0x15) in the top of this byte and the other four (0xA) in the bottom of the next.
    void Write(UInt32 value, int bits)
    {
        int written = 0;
        while (written < bits)
        {
            m_Data[m_Index] |= (UInt8)((value >> written) << m_Bit);
            const int taken = 8 - m_Bit < bits - written ? 8 - m_Bit : bits - written;
            written += taken;
            m_Bit += taken;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Index;
            }
        }
    }

  private:
    UInt8* m_Data;
    size_t m_Index = 0;
    int m_Bit = 0;
};

// 2^bits - 1 in 64 bits, so that 32 bits do not overflow the shift.
inline UInt64 MaxCode(int bits)
{
    return (1ull << bits) - 1;
}

// The stride is in bytes, which lets floats be picked out of interleaved vertices: with stride 32,
// chunk 2, item 1 is at byte 68.
inline const float& FloatAt(const float* data, int chunkStride, int chunk, int item)
{
    return *reinterpret_cast<const float*>(reinterpret_cast<const UInt8*>(data) + (size_t)chunk * chunkStride +
                                           (size_t)item * sizeof(float));
}

// A largest value of 5 needs 3 bits, so ten items take 30 bits, or 4 bytes. Empty or all-zero
// input gets 0 bits and no data, and Get then returns 0 without touching the stream.
template <class T> void PackIntsImpl(PackedIntVector& vector, const T* data, int count)
{
    UInt32 largest = 0;
    for (int i = 0; i < count; ++i)
        largest = data[i] > largest ? data[i] : largest;
    int bits = 0;
    // The limit is tested first because shifting a 32-bit value by 32 is undefined.
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    vector.m_NumItems = (UInt32)count;
    vector.m_BitSize = (UInt8)bits;
    vector.m_Data.clear();
    vector.m_Data.resize_initialized((size_t)PackedBitBytes((UInt64)count, (UInt64)bits), 0);
    if (bits == 0)
        return;
    PackedBitWriter writer(vector.m_Data.data());
    for (int i = 0; i < count; ++i)
        writer.Write((UInt32)data[i], bits);
}
} // namespace

// With adjustBitSize, bitSize means bits per unit rather than per item: for 10 bits and a range of
// 10, log2 rounds up to 4, giving 14 bits and a step of 10 / 16383, finer than 1 / 1024.
void PackedFloatVector::PackFloats(const float* data, int itemCountInChunk, int chunkStride, int numChunks,
                                   int bitSize, bool adjustBitSize)
{
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < numChunks; ++c)
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            const float x = FloatAt(data, chunkStride, c, i);
            // A NaN fails both comparisons and so leaves the range alone.
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
        }
    m_Range = hi - lo;
    m_Start = lo;
    m_NumItems = (UInt32)(itemCountInChunk * numChunks);
    // An infinite range has no bit count to add.
    if (m_Range > 0.0f && adjustBitSize && std::isfinite(m_Range))
        bitSize += (int)ceilf(log2f(m_Range));
    // A range below the requested precision adjusts below 0 bits: every value then decodes as the
    // start, which is within that precision.
    if (bitSize < 0)
        bitSize = 0;
    // Equal values need no bits, as m_Start alone restores them.
    m_BitSize = lo == hi ? 0 : (UInt8)(bitSize < 32 ? bitSize : 32);
    m_Data.clear();
    m_Data.resize_initialized((size_t)PackedBitBytes(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    // Above 24 bits the single-precision code can round up past the top code: it is saturated.
    const UInt64 top = MaxCode(m_BitSize);
    const float codes = (float)top;
    PackedBitWriter writer(m_Data.data());
    for (int c = 0; c < numChunks; ++c)
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            float t = (FloatAt(data, chunkStride, c, i) - m_Start) * scale;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // NaN gives 0
            UInt64 code = (UInt64)(codes * t + 0.5f);
            // At 32 bits codes rounds to 4294967296, so t = 1 would become 0 in the cast below
            // without this limit.
            code = code > top ? top : code;
            writer.Write((UInt32)code, m_BitSize);
        }
}

void PackedFloatVector::UnpackFloats(float* data, int itemCountInChunk, int chunkStride, int start,
                                     int numChunks) const
{
    if (itemCountInChunk <= 0)
        return;
    // The default count spans the whole array from item 0, so it belongs with a start of 0.
    if (numChunks == -1)
        numChunks = (int)(m_NumItems / (UInt32)itemCountInChunk);
    // At 0 bits MaxCode is 0, hence the separate case. Doubles hold a 32-bit code exactly, which a
    // float cannot.
    const double step = m_BitSize == 0 ? (double)m_Range : (double)m_Range / (double)MaxCode(m_BitSize);
    PackedBitReader reader(m_Data.data(), (UInt64)start * m_BitSize);
    UInt8* out = reinterpret_cast<UInt8*>(data);
    for (int c = 0; c < numChunks; ++c)
    {
        float* chunk = reinterpret_cast<float*>(out + (size_t)c * chunkStride);
        for (int i = 0; i < itemCountInChunk; ++i)
        {
            if (m_BitSize == 0)
                chunk[i] = m_Start;
            else
                chunk[i] = (float)((double)m_Start + (double)reader.Read(m_BitSize) * step);
        }
    }
}

// Widths above 32 would not fit the reader's result. Ten items of 14 bits are 140 bits and need 18
// bytes; a longer buffer also passes.
bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= 32 && (UInt64)m_Data.size() >= PackedBitBytes(m_NumItems, m_BitSize);
}

void PackedIntVector::PackInts(const UInt32* data, int count)
{
    PackIntsImpl(*this, data, count);
}

void PackedIntVector::PackInts(const UInt16* data, int count)
{
    PackIntsImpl(*this, data, count);
}

bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= 32 && (UInt64)m_Data.size() >= PackedBitBytes(m_NumItems, m_BitSize);
}

// Each quaternion takes 32 bits: 3 for the index and sign of its largest component, then 9 + 10 +
// 10 for the others. The largest is not stored, so the input must be of unit length.
void PackedQuatVector::PackQuats(const Quaternionf* data, int count)
{
    m_NumItems = (UInt32)count;
    m_Data.clear();
    m_Data.resize_initialized((size_t)count * 4, 0);
    PackedBitWriter writer(m_Data.data());
    for (int q = 0; q < count; ++q)
    {
        const float c[4] = {data[q].x, data[q].y, data[q].z, data[q].w};
        int largest = 0;
        for (int k = 1; k < 4; ++k)
            if (fabsf(c[k]) > fabsf(c[largest]))
                largest = k;
        writer.Write((UInt32)largest | (c[largest] < 0.0f ? 4u : 0u), 3);
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            // The component after the largest, wrapping round, gets the 9 bits: when w is largest,
            // that is x. UnpackQuats repeats this test and must stay in step.
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            float t = (c[k] + 1.0f) * 0.5f;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // NaN gives 0
            // The code is truncated, not rounded: 0 maps to 511.5, is stored as 511 in 10 bits and
            // decodes to about -0.001.
            writer.Write((UInt32)((float)MaxCode(bits) * t), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* data) const
{
    PackedBitReader reader(m_Data.data(), 0);
    for (UInt32 q = 0; q < m_NumItems; ++q)
    {
        const UInt32 flags = reader.Read(3);
        const int largest = (int)(flags & 3);
        float c[4];
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            c[k] = (float)((double)reader.Read(bits) / ((double)MaxCode(bits) * 0.5) - 1.0);
            sum += c[k] * c[k];
        }
        // In a unit quaternion the largest component is at least 0.5, so 1 - sum stays well above
        // 0 despite quantising. The root is positive; bit 2 of the flags restores the sign.
        c[largest] = sqrtf(1.0f - sum);
        if (flags & 4)
            c[largest] = -c[largest];
        data[q] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}
