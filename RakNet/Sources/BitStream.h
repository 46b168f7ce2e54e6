#pragma once

// The buffer every transport message is built and parsed in: bits most significant first, the
// unused tail of the last byte kept zero, multi-byte values big-endian on the wire. Reads return
// false at the end and never read past it.
#include <cstddef>
#include <cstdint>

namespace RakNet
{
struct uint24_t;
struct SystemAddress;
struct RakNetGUID;
struct NetworkID;

typedef uint32_t BitSize_t;

#define BITS_TO_BYTES(x) (((x) + 7) >> 3)
#define BYTES_TO_BITS(x) ((x) << 3)

class BitStream
{
  public:
    enum
    {
        BITSTREAM_STACK_ALLOCATION_SIZE = 256
    };

    BitStream();
    explicit BitStream(unsigned int initialBytesToAllocate);
    // With copyData false the stream reads the caller's bytes in place and refuses to write past them.
    BitStream(unsigned char* data, unsigned int lengthInBytes, bool copyData);
    ~BitStream();

    void Reset();
    void ResetReadPointer() { readOffset = 0; }
    void ResetWritePointer() { numberOfBitsUsed = 0; }
    void SetData(unsigned char* input);
    void AssertCopyData();
    BitSize_t CopyData(unsigned char** outData) const;
    void SetNumberOfBitsAllocated(BitSize_t lengthInBits) { numberOfBitsAllocated = lengthInBits; }
    BitSize_t GetNumberOfBitsAllocated() const { return numberOfBitsAllocated; }
    void AssertStreamEmpty() {}

    BitSize_t GetNumberOfBitsUsed() const { return numberOfBitsUsed; }
    BitSize_t GetWriteOffset() const { return numberOfBitsUsed; }
    void SetWriteOffset(BitSize_t offset) { numberOfBitsUsed = offset; }
    BitSize_t GetNumberOfBytesUsed() const { return (BitSize_t)(((uint64_t)numberOfBitsUsed + 7) >> 3); }
    BitSize_t GetReadOffset() const { return readOffset; }
    void SetReadOffset(BitSize_t offset) { readOffset = offset; }
    BitSize_t GetNumberOfUnreadBits() const
    {
        return numberOfBitsUsed > readOffset ? numberOfBitsUsed - readOffset : 0;
    }
    unsigned char* GetData() const { return data; }
    // Both stop at the end of the used bits.
    void IgnoreBits(BitSize_t numberOfBits);
    void IgnoreBytes(unsigned int numberOfBytes);
    void AlignWriteToByteBoundary() { numberOfBitsUsed += 8 - (((numberOfBitsUsed - 1) & 7) + 1); }
    void AlignReadToByteBoundary() { readOffset += 8 - (((readOffset - 1) & 7) + 1); }

    void Write0();
    void Write1();
    // The bit at the read position; false, without moving, at the end.
    bool ReadBit();
    void WriteBits(const unsigned char* inByteArray, BitSize_t numberOfBitsToWrite,
                   bool rightAlignedBits = true);
    bool ReadBits(unsigned char* inOutByteArray, BitSize_t numberOfBitsToRead, bool alignBitsToRight = true);
    void Write(const char* inputByteArray, unsigned int numberOfBytes);
    bool Read(char* output, unsigned int numberOfBytes);
    void WriteAlignedBytes(const unsigned char* inByteArray, unsigned int numberOfBytesToWrite);
    bool ReadAlignedBytes(unsigned char* inOutByteArray, unsigned int numberOfBytesToRead);
    void WriteAlignedBytesSafe(const char* inByteArray, unsigned int inputLength,
                               unsigned int maxBytesToWrite);
    bool ReadAlignedBytesSafe(char* inOutByteArray, unsigned int& inputLength, unsigned int maxBytesToRead);
    bool ReadAlignedBytesSafe(char* inOutByteArray, int& inputLength, unsigned int maxBytesToRead);
    bool ReadAlignedBytesSafeAlloc(char** outByteArray, unsigned int& inputLength,
                                   unsigned int maxBytesToRead);
    bool ReadAlignedBytesSafeAlloc(char** outByteArray, int& inputLength, unsigned int maxBytesToRead);
    void WriteAlignedVar8(const char* inByteArray);
    bool ReadAlignedVar8(char* inOutByteArray);
    void WriteAlignedVar16(const char* inByteArray);
    bool ReadAlignedVar16(char* inOutByteArray);
    void WriteAlignedVar32(const char* inByteArray);
    bool ReadAlignedVar32(char* inOutByteArray);
    void PadWithZeroToByteLength(unsigned int bytes);
    void EndianSwapBytes(int byteOffset, int length);
    static void ReverseBytes(const unsigned char* inByteArray, unsigned char* inOutByteArray,
                             unsigned int length);
    static void ReverseBytesInPlace(unsigned char* inOutData, unsigned int length);

    // Stream to stream: bits taken from the source's read position.
    void Write(BitStream* bitStream, BitSize_t numberOfBits);
    void Write(BitStream& bitStream, BitSize_t numberOfBits) { Write(&bitStream, numberOfBits); }
    void Write(BitStream* bitStream);
    void Write(BitStream& bitStream) { Write(&bitStream); }
    bool Read(BitStream* bitStream, BitSize_t numberOfBits);
    bool Read(BitStream& bitStream, BitSize_t numberOfBits) { return Read(&bitStream, numberOfBits); }
    bool Read(BitStream* bitStream);
    bool Read(BitStream& bitStream) { return Read(&bitStream); }

    // Typed values. long and unsigned long travel as 32 bits, as on every peer; a pointer never
    // travels.
    void Write(bool value);
    void Write(unsigned char value);
    void Write(char value);
    void Write(signed char value) { Write((unsigned char)value); }
    void Write(short value);
    void Write(unsigned short value);
    void Write(int value);
    void Write(unsigned int value);
    void Write(long value) { Write((int)value); }
    void Write(unsigned long value) { Write((unsigned int)value); }
    void Write(long long value);
    void Write(unsigned long long value);
    void Write(float value);
    void Write(double value);
    void Write(const uint24_t& value);
    void Write(const SystemAddress& value);
    void Write(const RakNetGUID& value);
    void Write(const NetworkID& value);
    void Write(const void* value) = delete;
    template <class T> void WriteRef(const T& value) { Write(value); }

    bool Read(bool& value);
    bool Read(unsigned char& value);
    bool Read(char& value);
    bool Read(signed char& value) { return Read((unsigned char&)value); }
    bool Read(short& value);
    bool Read(unsigned short& value);
    bool Read(int& value);
    bool Read(unsigned int& value);
    bool Read(long& value);
    bool Read(unsigned long& value);
    bool Read(long long& value);
    bool Read(unsigned long long& value);
    bool Read(float& value);
    bool Read(double& value);
    bool Read(uint24_t& value);
    bool Read(SystemAddress& value);
    bool Read(RakNetGUID& value);
    bool Read(NetworkID& value);
    // The counted string form; a length that does not fit the array is refused (false, empty).
    template <size_t N> bool Read(char (&output)[N]) { return ReadCountedString(output, N); }
    template <size_t N> bool Read(unsigned char (&output)[N]) { return ReadCountedString((char*)output, N); }
    bool ReadCountedString(char* output, size_t capacity);

    void WriteCompressed(const unsigned char* inByteArray, unsigned int size, bool unsignedData);
    bool ReadCompressed(unsigned char* inOutByteArray, unsigned int size, bool unsignedData);
    void WriteCompressed(unsigned char value);
    void WriteCompressed(unsigned short value);
    void WriteCompressed(unsigned int value);
    void WriteCompressed(int value) { WriteCompressed((unsigned int)value); }
    bool ReadCompressed(unsigned char& value);
    bool ReadCompressed(unsigned short& value);
    bool ReadCompressed(unsigned int& value);
    bool ReadCompressed(int& value) { return ReadCompressed((unsigned int&)value); }

    void WriteFloat16(float x, float floatMin, float floatMax);
    bool ReadFloat16(float& x, float floatMin, float floatMax);
    bool SerializeFloat16(bool writeToBitstream, float& x, float floatMin, float floatMax);

    void PrintBits(char* out, size_t outLength) const;
    void PrintBits() const;
    void PrintHex(char* out, size_t outLength) const;
    void PrintHex() const;

    static bool DoEndianSwap() { return !IsNetworkOrder(); }
    static bool IsBigEndian() { return IsNetworkOrder(); }
    static bool IsNetworkOrder();
    static bool IsNetworkOrderInternal();

  private:
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Makes room for the bits; false (nothing written) when the total would pass 2^32 - 1 bits or
    // the stream reads caller memory it cannot grow.
    bool AddBitsAndReallocate(BitSize_t numberOfBitsToWrite);
    void WriteNetworkOrder(const void* value, unsigned int bytes);
    bool ReadNetworkOrder(void* value, unsigned int bytes);
    bool HasUnread(uint64_t numberOfBits) const
    {
        return (uint64_t)readOffset + numberOfBits <= numberOfBitsUsed;
    }

    BitSize_t numberOfBitsUsed;
    BitSize_t numberOfBitsAllocated;
    BitSize_t readOffset;
    unsigned char* data;
    bool copyData;
    unsigned char stackData[BITSTREAM_STACK_ALLOCATION_SIZE];
};
} // namespace RakNet
