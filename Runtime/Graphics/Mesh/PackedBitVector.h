#pragma once

// Quantised arrays stored as a bit stream, items back to back from the least significant bit of
// each byte: floats over their own range, unsigned integers in the fewest bits that hold the
// largest, unit quaternions in 32 bits. All three are stored as "PackedBitVector"; the stream is
// the same in both byte orders.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

// Reads items of up to 32 bits from a stream; positions are kept in 64 bits. The caller checks
// that the bytes hold what it reads. Bytes are taken into a 64-bit window one at a time, each only
// once it is needed, so nothing past the last item's byte is read.
class PackedBitReader
{
  public:
    PackedBitReader(const UInt8* data, UInt64 bitPosition)
        : m_Data(data)
        , m_Index((size_t)(bitPosition >> 3))
        , m_Window(0)
        , m_Count(0)
        , m_Skip((int)(bitPosition & 7))
    {
    }
    UInt32 Read(int bits)
    {
        while (m_Count < bits)
        {
            m_Window |= (UInt64)(m_Data[m_Index++] >> m_Skip) << m_Count;
            m_Count += 8 - m_Skip;
            m_Skip = 0;
        }
        const UInt32 value = (UInt32)(m_Window & ((1ull << bits) - 1));
        m_Window >>= bits;
        m_Count -= bits;
        return value;
    }

  private:
    const UInt8* m_Data;
    size_t m_Index;
    UInt64 m_Window; // the next m_Count bits, lowest first
    int m_Count;
    int m_Skip; // bits of the first byte before the start
};

// Bytes a stream of count items of bits each needs, in 64 bits.
inline UInt64 PackedBitBytes(UInt64 count, UInt64 bits)
{
    return (count * bits + 7) / 8;
}

class PackedFloatVector
{
  public:
    void PackFloats(const float* data, int itemCountInChunk, int chunkStride, int numChunks, int bitSize,
                    bool adjustBitSize);
    // numChunks -1: m_NumItems / itemCountInChunk. The caller has validated the stream.
    void UnpackFloats(float* data, int itemCountInChunk, int chunkStride, int start = 0, int numChunks = -1) const;
    // The stream holds m_NumItems items of m_BitSize bits, which is at most 32.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    UInt32 m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data{kMemSerialization};
};

class PackedIntVector
{
  public:
    void PackInts(const UInt32* data, int count);
    void PackInts(const UInt16* data, int count);
    bool IsConsistent() const;
    // Item i, without checks.
    UInt32 Get(UInt64 index) const { return PackedBitReader(m_Data.data(), index * m_BitSize).Read(m_BitSize); }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    UInt32 m_NumItems = 0;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data{kMemSerialization};
};

class PackedQuatVector
{
  public:
    void PackQuats(const Quaternionf* data, int count);
    // data holds m_NumItems quaternions; the caller has validated the stream.
    void UnpackQuats(Quaternionf* data) const;
    bool IsConsistent() const { return (UInt64)m_Data.size() >= (UInt64)m_NumItems * 4; }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }

    UInt32 m_NumItems = 0;
    dynamic_array<UInt8> m_Data{kMemSerialization};
};
