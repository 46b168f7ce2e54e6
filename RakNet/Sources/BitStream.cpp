/*
 * Packs values into a byte buffer at bit granularity and reads them back, filling each byte from
 * its highest bit. numberOfBitsUsed is the write position and readOffset the read position, both
 * in bits. Most typed writes turn the value into wire bytes and pass them to WriteBits, which asks
 * AddBitsAndReallocate for room; a write that gets none is dropped. Fields carry no tags, so a
 * reader must make the matching calls in the same order. The buffer is stackData, a heap block or,
 * while copyData is false, memory of the caller.
 */
#include "RakNet/Sources/BitStream.h"

#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "RakNet/Sources/RakString.h"

#include <cstdio>
#include <cstring>

namespace RakNet
{
namespace
{
const char kBitStreamFile[] = "RakNet/Sources/BitStream";
// Caller memory read in place is at most this long, so that its length in bits fits the counters.
const unsigned int kMaxBytes = 0x1FFFFFFFu;
} // namespace

BitStream::BitStream()
    : numberOfBitsUsed(0)
    , numberOfBitsAllocated(BITSTREAM_STACK_ALLOCATION_SIZE * 8)
    , readOffset(0)
    , data(stackData)
    , copyData(true)
{
}

BitStream::BitStream(unsigned int initialBytesToAllocate)
    : numberOfBitsUsed(0)
    , readOffset(0)
    , copyData(true)
{
    // 0x1FFFFFFF << 3 is 0xFFFFFFF8, the largest whole-byte bit count that fits 32 bits. One byte
    // more would shift to 0.
    if (initialBytesToAllocate > kMaxBytes)
        initialBytesToAllocate = kMaxBytes;
    if (initialBytesToAllocate <= BITSTREAM_STACK_ALLOCATION_SIZE)
    {
        data = stackData;
        numberOfBitsAllocated = BITSTREAM_STACK_ALLOCATION_SIZE * 8;
    }
    else
    {
        data = (unsigned char*)rakMalloc_Ex(initialBytesToAllocate, kBitStreamFile, __LINE__);
        // A failed allocation leaves a capacity of 0, so the first write goes through the growth
        // path instead of touching the null pointer.
        numberOfBitsAllocated = data != nullptr ? initialBytesToAllocate << 3 : 0;
    }
}

BitStream::BitStream(unsigned char* input, unsigned int lengthInBytes, bool copy)
    : readOffset(0)
    , copyData(copy)
{
    if (lengthInBytes > kMaxBytes)
        lengthInBytes = kMaxBytes;
    numberOfBitsUsed = lengthInBytes << 3;
    numberOfBitsAllocated = lengthInBytes << 3;
    // The stream reads, and writes within the given length, directly in the caller's memory, which
    // must outlive it. It can't grow until AssertCopyData has made a private copy.
    if (!copy)
    {
        data = input;
        return;
    }
    if (lengthInBytes == 0)
    {
        data = nullptr;
        return;
    }
    if (lengthInBytes <= BITSTREAM_STACK_ALLOCATION_SIZE)
    {
        data = stackData;
        // The whole inline buffer is counted as capacity, not just the copied length, so later
        // writes can use the remaining room without an allocation.
        numberOfBitsAllocated = BITSTREAM_STACK_ALLOCATION_SIZE << 3;
    }
    else
    {
        data = (unsigned char*)rakMalloc_Ex(lengthInBytes, kBitStreamFile, __LINE__);
        if (data == nullptr)
        {
            notifyOutOfMemory(kBitStreamFile, __LINE__);
            // With both counters at 0 the stream is simply empty, so no later read follows the
            // null pointer.
            numberOfBitsUsed = numberOfBitsAllocated = 0;
            return;
        }
    }
    memcpy(data, input, lengthInBytes);
}

BitStream::~BitStream()
{
    // Frees only a heap block the stream owns: copyData is false for the caller's memory, and
    // stackData is part of the object itself.
    if (copyData && data != stackData && data != nullptr)
        rakFree_Ex(data, kBitStreamFile, __LINE__);
}

void BitStream::Reset()
{
    // The buffer and its capacity are kept, so a stream can be refilled without allocating again.
    // Old bytes need no clearing, because a write that starts a new byte stores it whole.
    numberOfBitsUsed = 0;
    readOffset = 0;
}

void BitStream::SetData(unsigned char* input)
{
    if (copyData && data != stackData && data != nullptr)
        rakFree_Ex(data, kBitStreamFile, __LINE__);
    // The counters are not touched, so input has to hold at least numberOfBitsAllocated bits, and
    // its first numberOfBitsUsed bits count as content. The memory stays the caller's, who must
    // free it after the stream is done with it.
    data = input;
    copyData = false;
}

// Turns a borrowed buffer into an owned one, which lets the stream grow and ends its dependence on
// the caller's memory. If the allocation fails, the stream stays borrowed and usable as before.
void BitStream::AssertCopyData()
{
    if (copyData)
        return;
    if (numberOfBitsAllocated == 0)
    {
        data = nullptr;
        copyData = true;
        return;
    }
    // Copies the full capacity rather than just the used part, so that numberOfBitsAllocated
    // remains true for the new block.
    const size_t bytes = ((size_t)numberOfBitsAllocated + 7) >> 3;
    unsigned char* copy = (unsigned char*)rakMalloc_Ex(bytes, kBitStreamFile, __LINE__);
    if (copy == nullptr)
    {
        notifyOutOfMemory(kBitStreamFile, __LINE__);
        return;
    }
    memcpy(copy, data, bytes);
    data = copy;
    copyData = true;
}

// Hands out a separate heap copy that the caller must release with the matching rakFree_Ex. The
// result is in bits, not bytes, and 0 stands for an empty stream as well as for a failed
// allocation.
BitSize_t BitStream::CopyData(unsigned char** outData) const
{
    const size_t bytes = GetNumberOfBytesUsed();
    *outData = (unsigned char*)rakMalloc_Ex(bytes, kBitStreamFile, __LINE__);
    if (*outData == nullptr)
        return 0;
    if (bytes > 0)
        memcpy(*outData, data, bytes);
    return numberOfBitsUsed;
}

void BitStream::IgnoreBits(BitSize_t numberOfBits)
{
    // Clamping to the unread count keeps readOffset from passing numberOfBitsUsed: skipping 100
    // bits with 30 left moves by 30.
    const BitSize_t unread = GetNumberOfUnreadBits();
    readOffset += numberOfBits < unread ? numberOfBits : unread;
}

void BitStream::IgnoreBytes(unsigned int numberOfBytes)
{
    // Widened first, since 0x20000000 bytes shifted in 32 bits would become 0 and skip nothing.
    // Oversized requests saturate, and IgnoreBits then clamps them to what is left.
    const uint64_t bits = (uint64_t)numberOfBytes << 3;
    IgnoreBits(bits > 0xFFFFFFFFu ? 0xFFFFFFFFu : (BitSize_t)bits);
}

// Makes room for the given number of bits after the write position without moving it. Writers must
// call this before they touch data and stop on false; they must also fetch data afterwards,
// because the buffer may have moved.
bool BitStream::AddBitsAndReallocate(BitSize_t numberOfBitsToWrite)
{
    const uint64_t needed = (uint64_t)numberOfBitsUsed + numberOfBitsToWrite;
    if (needed > 0xFFFFFFFFu)
        return false;
    // Compared in whole bytes, as a partly used last byte is already there. With 16 bits
    // allocated, a need of 13 passes and a need of 17 does not.
    if (needed == 0 || (((uint64_t)numberOfBitsAllocated + 7) >> 3) >= ((needed + 7) >> 3))
        return true;
    // Only an owned buffer can grow.
    if (!copyData)
        return false;
    // Doubling keeps the number of reallocations low, but the spare room is capped at 1048576 bits
    // (128 KiB). A need of 3000000 bits gives 4048576 rather than 6000000.
    uint64_t capacity = needed * 2;
    if (capacity - needed > 1048576)
        capacity = needed + 1048576;
    if (capacity > 0xFFFFFFFFu)
        capacity = 0xFFFFFFFFu;
    const size_t bytes = (size_t)((capacity + 7) >> 3);
    if (data == stackData)
    {
        if (bytes > BITSTREAM_STACK_ALLOCATION_SIZE)
        {
            unsigned char* heap = (unsigned char*)rakMalloc_Ex(bytes, kBitStreamFile, __LINE__);
            if (heap == nullptr)
            {
                notifyOutOfMemory(kBitStreamFile, __LINE__);
                return false;
            }
            // The inline buffer can't be passed to realloc, so its content is copied over by hand
            // on the first move to the heap.
            memcpy(heap, stackData, ((size_t)numberOfBitsAllocated + 7) >> 3);
            data = heap;
        }
    }
    else
    {
        unsigned char* heap = (unsigned char*)rakRealloc_Ex(data, bytes, kBitStreamFile, __LINE__);
        // data is replaced only after success, so a failed growth leaves the old pointer and the
        // counters in place.
        if (heap == nullptr)
        {
            notifyOutOfMemory(kBitStreamFile, __LINE__);
            return false;
        }
        data = heap;
    }
    if (capacity > numberOfBitsAllocated)
        numberOfBitsAllocated = (BitSize_t)capacity;
    return true;
}

void BitStream::Write0()
{
    if (!AddBitsAndReallocate(1))
        return;
    // A new byte is stored whole, which keeps the bits after the write position zero.
    if ((numberOfBitsUsed & 7) == 0)
        data[numberOfBitsUsed >> 3] = 0;
    ++numberOfBitsUsed;
}

void BitStream::Write1()
{
    if (!AddBitsAndReallocate(1))
        return;
    // Bits go in from the top: offset 0 is 0x80 and offset 7 is 0x01. OR is enough inside a
    // started byte because the bits after the write position are zero.
    const BitSize_t offset = numberOfBitsUsed & 7;
    if (offset == 0)
        data[numberOfBitsUsed >> 3] = 0x80;
    else
        data[numberOfBitsUsed >> 3] |= 0x80 >> offset;
    ++numberOfBitsUsed;
}

// The result false means either a 0 bit or no bit left. Where the two must be told apart,
// Read(bool&) reports the end of the stream separately.
bool BitStream::ReadBit()
{
    if (!HasUnread(1) || readOffset >= numberOfBitsAllocated)
        return false;
    const bool result = (data[readOffset >> 3] & (0x80 >> (readOffset & 7))) != 0;
    ++readOffset;
    return result;
}

// Appends bits from input, whole bytes first. rightAlignedBits matters only for a last partial
// byte: when set, its bits are taken from the low end, otherwise from the high end. Writing 3 bits
// of the value 5 right-aligned turns 00000101 into 10100000 before it is placed.
void BitStream::WriteBits(const unsigned char* input, BitSize_t numberOfBitsToWrite, bool rightAlignedBits)
{
    if (numberOfBitsToWrite == 0 || !AddBitsAndReallocate(numberOfBitsToWrite))
        return;
    const BitSize_t offset = numberOfBitsUsed & 7;
    // Whole bytes at a byte boundary need no shifting and can be copied in one go.
    if (offset == 0 && (numberOfBitsToWrite & 7) == 0)
    {
        memcpy(data + (numberOfBitsUsed >> 3), input, numberOfBitsToWrite >> 3);
        numberOfBitsUsed += numberOfBitsToWrite;
        return;
    }
    while (numberOfBitsToWrite > 0)
    {
        unsigned char byte = *input++;
        if (numberOfBitsToWrite < 8)
        {
            if (rightAlignedBits)
                byte <<= 8 - numberOfBitsToWrite;
            // Only the bits asked for: the rest of the byte stays zero for the writes that follow.
            byte &= (unsigned char)(0xFF << (8 - numberOfBitsToWrite));
        }
        const BitSize_t used = numberOfBitsUsed & 7;
        if (used == 0)
            data[numberOfBitsUsed >> 3] = byte;
        else
        {
            // The byte is split over two stream bytes. With 6 bits used, 10100000 puts 10 into the
            // last two places here.
            data[numberOfBitsUsed >> 3] |= byte >> used;
            // The rest goes to the next byte only if it doesn't fit here; writing there regardless
            // could step past the room that was reserved. In the example 2 places are free for 3
            // bits, so the next byte becomes 10000000, stored whole to keep its tail zero.
            if (8 - used < 8 && 8 - used < numberOfBitsToWrite)
                data[(numberOfBitsUsed >> 3) + 1] = (unsigned char)(byte << (8 - used));
        }
        if (numberOfBitsToWrite >= 8)
        {
            numberOfBitsUsed += 8;
            numberOfBitsToWrite -= 8;
        }
        else
        {
            numberOfBitsUsed += numberOfBitsToWrite;
            numberOfBitsToWrite = 0;
        }
    }
}

// Reverses WriteBits. A request that exceeds the unread bits fails before output or readOffset
// changes. A request for 0 bits also returns false, so callers for whom zero length is valid must
// handle it first.
bool BitStream::ReadBits(unsigned char* output, BitSize_t numberOfBitsToRead, bool alignBitsToRight)
{
    if (numberOfBitsToRead == 0 || !HasUnread(numberOfBitsToRead) ||
        (uint64_t)readOffset + numberOfBitsToRead > numberOfBitsAllocated)
        return false;
    const BitSize_t offset = readOffset & 7;
    if (offset == 0 && (numberOfBitsToRead & 7) == 0)
    {
        memcpy(output, data + (readOffset >> 3), numberOfBitsToRead >> 3);
        readOffset += numberOfBitsToRead;
        return true;
    }
    // The loop merges bits with OR, so the output must start at zero.
    memset(output, 0, (numberOfBitsToRead + 7) >> 3);
    unsigned char* out = output;
    while (numberOfBitsToRead > 0)
    {
        // Shifting left by the bits already consumed brings the next unread bit to the top of the
        // output byte. For 3 bits at offset 6, 00000010 gives 10000000, the next byte 10000000
        // adds 00100000, and right alignment turns 10100000 back into 5.
        const BitSize_t at = readOffset & 7;
        *out |= (unsigned char)(data[readOffset >> 3] << at);
        // The rest of this output byte comes from the next stream byte, which exists whenever more
        // than the bits left in this one are to be read.
        if (at > 0 && numberOfBitsToRead > 8 - at)
            *out |= data[(readOffset >> 3) + 1] >> (8 - at);
        if (numberOfBitsToRead >= 8)
        {
            numberOfBitsToRead -= 8;
            readOffset += 8;
            ++out;
        }
        else
        {
            // Clear what the last partial byte picked up past its bits, then align it.
            *out &= (unsigned char)(0xFF << (8 - numberOfBitsToRead));
            if (alignBitsToRight)
                *out >>= 8 - numberOfBitsToRead;
            readOffset += numberOfBitsToRead;
            numberOfBitsToRead = 0;
        }
    }
    return true;
}

void BitStream::Write(const char* input, unsigned int numberOfBytes)
{
    if (numberOfBytes == 0)
        return;
    // The length in bits has to fit 32 bits. Without this test the shifts below would wrap and
    // write too little.
    if ((uint64_t)numberOfBytes << 3 > 0xFFFFFFFFu)
        return;
    if ((numberOfBitsUsed & 7) == 0)
    {
        if (!AddBitsAndReallocate(numberOfBytes << 3))
            return;
        memcpy(data + (numberOfBitsUsed >> 3), input, numberOfBytes);
        numberOfBitsUsed += numberOfBytes << 3;
    }
    else
        WriteBits((const unsigned char*)input, numberOfBytes << 3, true);
}

bool BitStream::Read(char* output, unsigned int numberOfBytes)
{
    if ((uint64_t)numberOfBytes << 3 > 0xFFFFFFFFu)
        return false;
    if ((readOffset & 7) == 0)
    {
        const uint64_t bits = (uint64_t)numberOfBytes << 3;
        if (!HasUnread(bits) || (uint64_t)readOffset + bits > numberOfBitsAllocated)
            return false;
        if (numberOfBytes > 0)
            memcpy(output, data + (readOffset >> 3), numberOfBytes);
        readOffset += numberOfBytes << 3;
        return true;
    }
    // Zero bytes count as success here, as they do on the aligned path, although ReadBits itself
    // refuses an empty request.
    return numberOfBytes == 0 || ReadBits((unsigned char*)output, numberOfBytes << 3, true);
}

void BitStream::WriteAlignedBytes(const unsigned char* input, unsigned int numberOfBytesToWrite)
{
    AlignWriteToByteBoundary();
    Write((const char*)input, numberOfBytesToWrite);
}

bool BitStream::ReadAlignedBytes(unsigned char* output, unsigned int numberOfBytesToRead)
{
    // An empty request is reported as failure and doesn't align the stream. The length-prefixed
    // readers therefore return on length 0 before they get here.
    if (numberOfBytesToRead == 0)
        return false;
    AlignReadToByteBoundary();
    return Read((char*)output, numberOfBytesToRead);
}

void BitStream::WriteAlignedBytesSafe(const char* input, unsigned int inputLength,
                                      unsigned int maxBytesToWrite)
{
    if (input == nullptr || inputLength == 0)
    {
        WriteCompressed((unsigned int)0);
        return;
    }
    // The full length goes out, while at most maxBytesToWrite bytes follow. The reader has to pass
    // the same limit to stay in step: for length 10 and limit 4, both sides handle 4 bytes.
    WriteCompressed(inputLength);
    WriteAlignedBytes((const unsigned char*)input,
                      inputLength < maxBytesToWrite ? inputLength : maxBytesToWrite);
}

bool BitStream::ReadAlignedBytesSafe(char* output, unsigned int& inputLength, unsigned int maxBytesToRead)
{
    if (!ReadCompressed(inputLength))
        return false;
    // The length comes from the stream, so it is cut to the size of the caller's buffer before
    // anything is copied. The caller sees the cut value in inputLength.
    if (inputLength > maxBytesToRead)
        inputLength = maxBytesToRead;
    if (inputLength == 0)
        return true;
    return ReadAlignedBytes((unsigned char*)output, inputLength);
}

bool BitStream::ReadAlignedBytesSafe(char* output, int& inputLength, unsigned int maxBytesToRead)
{
    return ReadAlignedBytesSafe(output, (unsigned int&)inputLength, maxBytesToRead);
}

bool BitStream::ReadAlignedBytesSafeAlloc(char** output, unsigned int& inputLength,
                                          unsigned int maxBytesToRead)
{
    // The previous *output is released first, so on entry it must hold a value that rakFree_Ex
    // accepts, not an uninitialized pointer. The new block belongs to the caller.
    rakFree_Ex(*output, kBitStreamFile, __LINE__);
    *output = nullptr;
    if (!ReadCompressed(inputLength))
        return false;
    if (inputLength > maxBytesToRead)
        inputLength = maxBytesToRead;
    if (inputLength == 0)
        return true;
    // Never more than the stream still holds: the length came from outside.
    if (!HasUnread((uint64_t)inputLength << 3))
        return false;
    *output = (char*)rakMalloc_Ex(inputLength, kBitStreamFile, __LINE__);
    if (*output == nullptr)
    {
        notifyOutOfMemory(kBitStreamFile, __LINE__);
        return false;
    }
    return ReadAlignedBytes((unsigned char*)*output, inputLength);
}

bool BitStream::ReadAlignedBytesSafeAlloc(char** output, int& inputLength, unsigned int maxBytesToRead)
{
    return ReadAlignedBytesSafeAlloc(output, (unsigned int&)inputLength, maxBytesToRead);
}

void BitStream::WriteAlignedVar8(const char* input)
{
    // This group doesn't move to a byte boundary itself. Write copes with any bit offset, merely
    // taking the slower path when the position is inside a byte.
    Write(input, 1);
}

bool BitStream::ReadAlignedVar8(char* output)
{
    return Read(output, 1);
}

namespace
{
// The aligned variable forms travel in network order: swap on a little-endian host.
template <unsigned N> void WriteAlignedVarBytes(BitStream& stream, const char* input)
{
    // The swap happens in a local copy, so the caller's value is left as it was and input needs no
    // particular alignment.
    unsigned char bytes[N];
    if (BitStream::DoEndianSwap())
        BitStream::ReverseBytes((const unsigned char*)input, bytes, N);
    else
        memcpy(bytes, input, N);
    stream.Write((const char*)bytes, N);
}

template <unsigned N> bool ReadAlignedVarBytes(BitStream& stream, char* output)
{
    unsigned char bytes[N];
    if (!stream.Read((char*)bytes, N))
        return false;
    if (BitStream::DoEndianSwap())
        BitStream::ReverseBytes(bytes, (unsigned char*)output, N);
    else
        memcpy(output, bytes, N);
    return true;
}
} // namespace

void BitStream::WriteAlignedVar16(const char* input)
{
    WriteAlignedVarBytes<2>(*this, input);
}

bool BitStream::ReadAlignedVar16(char* output)
{
    return ReadAlignedVarBytes<2>(*this, output);
}

void BitStream::WriteAlignedVar32(const char* input)
{
    WriteAlignedVarBytes<4>(*this, input);
}

bool BitStream::ReadAlignedVar32(char* output)
{
    return ReadAlignedVarBytes<4>(*this, output);
}

// Extends the stream to at least the given total length; a longer stream is left alone. With 12
// bits used and bytes = 4, it first aligns to 16 bits and then appends 2 zero bytes to reach 32
// bits.
void BitStream::PadWithZeroToByteLength(unsigned int bytes)
{
    if (GetNumberOfBytesUsed() >= bytes)
        return;
    AlignWriteToByteBoundary();
    const unsigned int missing = bytes - GetNumberOfBytesUsed();
    if ((uint64_t)missing << 3 > 0xFFFFFFFFu || !AddBitsAndReallocate(missing << 3))
        return;
    memset(data + (numberOfBitsUsed >> 3), 0, missing);
    numberOfBitsUsed += missing << 3;
}

// Reverses a range in place, counted from the start of the buffer and not from the read position.
// On a host that needs no swap it does nothing. The range is checked against the capacity, so it
// may lie beyond the bits written so far.
void BitStream::EndianSwapBytes(int byteOffset, int length)
{
    if (!DoEndianSwap() || byteOffset < 0 || length <= 0)
        return;
    if ((uint64_t)byteOffset + (uint64_t)length > ((uint64_t)numberOfBitsAllocated + 7) >> 3)
        return;
    ReverseBytesInPlace(data + byteOffset, (unsigned int)length);
}

// The two arrays must not overlap, since output[0] is stored before input[0] is read;
// ReverseBytesInPlace exists for that case.
void BitStream::ReverseBytes(const unsigned char* input, unsigned char* output, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i)
        output[i] = input[length - i - 1];
}

void BitStream::ReverseBytesInPlace(unsigned char* inOut, unsigned int length)
{
    for (unsigned int i = 0; i < length / 2; ++i)
    {
        // Only the first half is walked, as each step settles two bytes. With an odd length the
        // middle byte stays in place.
        const unsigned char swap = inOut[i];
        inOut[i] = inOut[length - i - 1];
        inOut[length - i - 1] = swap;
    }
}

// Moves bits from the source's read position to this stream's end, so the source is consumed as
// well. A request beyond the unread bits is shortened, and if there is no room neither stream
// moves.
void BitStream::Write(BitStream* source, BitSize_t numberOfBits)
{
    const BitSize_t available = source->GetNumberOfUnreadBits();
    if (numberOfBits > available)
        numberOfBits = available;
    if (numberOfBits == 0 || !AddBitsAndReallocate(numberOfBits))
        return;
    // When both positions lie on a byte boundary, whole bytes are copied at once and the loop
    // handles only the remainder: 20 bits become 2 copied bytes and 4 single bits. Otherwise all
    // bits take the loop.
    if ((source->readOffset & 7) == 0 && (numberOfBitsUsed & 7) == 0)
    {
        const BitSize_t bytes = numberOfBits >> 3;
        memcpy(data + (numberOfBitsUsed >> 3), source->data + (source->readOffset >> 3), bytes);
        numberOfBits -= bytes << 3;
        source->readOffset += bytes << 3;
        numberOfBitsUsed += bytes << 3;
    }
    while (numberOfBits-- > 0 && source->readOffset + 1 <= source->numberOfBitsUsed)
    {
        const BitSize_t offset = numberOfBitsUsed & 7;
        const bool bit = (source->data[source->readOffset >> 3] & (0x80 >> (source->readOffset & 7))) != 0;
        if (offset == 0)
            data[numberOfBitsUsed >> 3] = bit ? 0x80 : 0;
        else if (bit)
            data[numberOfBitsUsed >> 3] |= 0x80 >> offset;
        ++source->readOffset;
        ++numberOfBitsUsed;
    }
}

void BitStream::Write(BitStream* source)
{
    // The request is the source's total length, but the overload cuts it to the unread bits, so
    // anything already read from the source is left out.
    Write(source, source->GetNumberOfBitsUsed());
}

bool BitStream::Read(BitStream* target, BitSize_t numberOfBits)
{
    // Tested here because Write would quietly shorten the request; this form delivers all the bits
    // or takes none.
    if (GetNumberOfUnreadBits() < numberOfBits)
        return false;
    target->Write(this, numberOfBits);
    return true;
}

bool BitStream::Read(BitStream* target)
{
    target->Write(this, GetNumberOfBitsUsed());
    return true;
}

void BitStream::WriteNetworkOrder(const void* value, unsigned int bytes)
{
    // Room for the widest type, so bytes must not exceed 8. A 2-byte 0x1234 goes out as 12 34
    // whatever the host's byte order.
    unsigned char wire[8];
    if (DoEndianSwap())
        ReverseBytes((const unsigned char*)value, wire, bytes);
    else
        memcpy(wire, value, bytes);
    WriteBits(wire, bytes << 3, true);
}

bool BitStream::ReadNetworkOrder(void* value, unsigned int bytes)
{
    unsigned char wire[8];
    if (!ReadBits(wire, bytes << 3, true))
        return false;
    if (DoEndianSwap())
        ReverseBytes(wire, (unsigned char*)value, bytes);
    else
        memcpy(value, wire, bytes);
    return true;
}

void BitStream::Write(bool value)
{
    if (value)
        Write1();
    else
        Write0();
}

void BitStream::Write(unsigned char value)
{
    WriteBits(&value, 8, true);
}

void BitStream::Write(char value)
{
    WriteBits((const unsigned char*)&value, 8, true);
}

void BitStream::Write(short value)
{
    WriteNetworkOrder(&value, 2);
}

void BitStream::Write(unsigned short value)
{
    WriteNetworkOrder(&value, 2);
}

void BitStream::Write(int value)
{
    WriteNetworkOrder(&value, 4);
}

void BitStream::Write(unsigned int value)
{
    WriteNetworkOrder(&value, 4);
}

void BitStream::Write(long long value)
{
    WriteNetworkOrder(&value, 8);
}

void BitStream::Write(unsigned long long value)
{
    WriteNetworkOrder(&value, 8);
}

void BitStream::Write(float value)
{
    WriteNetworkOrder(&value, 4);
}

void BitStream::Write(double value)
{
    WriteNetworkOrder(&value, 8);
}

// Unlike the other integers, this one is aligned to a byte boundary and goes out lowest byte
// first: 0x010203 is sent as 03 02 01. The shifts make that order independent of the host.
void BitStream::Write(const uint24_t& value)
{
    AlignWriteToByteBoundary();
    const unsigned char bytes[3] = {(unsigned char)(value.val & 0xFF),
                                    (unsigned char)((value.val >> 8) & 0xFF),
                                    (unsigned char)((value.val >> 16) & 0xFF)};
    Write((const char*)bytes, 3);
}

bool BitStream::Read(bool& value)
{
    if (!HasUnread(1) || readOffset >= numberOfBitsAllocated)
        return false;
    value = ReadBit();
    return true;
}

bool BitStream::Read(unsigned char& value)
{
    return ReadBits(&value, 8, true);
}

bool BitStream::Read(char& value)
{
    return ReadBits((unsigned char*)&value, 8, true);
}

bool BitStream::Read(short& value)
{
    return ReadNetworkOrder(&value, 2);
}

bool BitStream::Read(unsigned short& value)
{
    return ReadNetworkOrder(&value, 2);
}

bool BitStream::Read(int& value)
{
    return ReadNetworkOrder(&value, 4);
}

bool BitStream::Read(unsigned int& value)
{
    return ReadNetworkOrder(&value, 4);
}

bool BitStream::Read(long& value)
{
    // long is 4 or 8 bytes depending on the platform, so the wire form is fixed at 4 bytes. Going
    // through int extends the sign: FFFFFFFF becomes -1 in a long of either size.
    int wire;
    if (!ReadNetworkOrder(&wire, 4))
        return false;
    value = wire;
    return true;
}

bool BitStream::Read(unsigned long& value)
{
    unsigned int wire;
    if (!ReadNetworkOrder(&wire, 4))
        return false;
    value = wire;
    return true;
}

bool BitStream::Read(long long& value)
{
    return ReadNetworkOrder(&value, 8);
}

bool BitStream::Read(unsigned long long& value)
{
    return ReadNetworkOrder(&value, 8);
}

bool BitStream::Read(float& value)
{
    return ReadNetworkOrder(&value, 4);
}

bool BitStream::Read(double& value)
{
    return ReadNetworkOrder(&value, 8);
}

bool BitStream::Read(uint24_t& value)
{
    // Has to align just as the writer did, or the three bytes would be taken from the wrong place.
    // The alignment stands even if the read then fails.
    AlignReadToByteBoundary();
    unsigned char bytes[3];
    if (!Read((char*)bytes, 3))
        return false;
    value.val = (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16);
    return true;
}

bool BitStream::ReadCountedString(char* output, size_t capacity)
{
    return RakString::Deserialize(output, capacity, this);
}

// Drops filler bytes from the end of the array: each byte equal to match costs a single 1 bit, and
// the first that differs sends a 0 bit followed by all remaining bytes in full. size is in bits
// and must be a multiple of 8, at least 8, as 0 would make k wrap around.
void BitStream::WriteCompressed(const unsigned char* input, unsigned int size, bool unsignedData)
{
    unsigned int k = (size >> 3) - 1;
    const unsigned char match = unsignedData ? 0x00 : 0xFF;
    while (k > 0)
    {
        if (input[k] == match)
        {
            Write1();
            --k;
        }
        else
        {
            Write0();
            WriteBits(input, (k + 1) << 3, true);
            return;
        }
    }
    // If only byte 0 is left, its upper half may be filler as well. It then takes 1 + 4 bits
    // instead of 1 + 8.
    const unsigned char nibble = unsignedData ? 0x00 : 0xF0;
    if ((input[0] & 0xF0) == nibble)
    {
        Write1();
        WriteBits(input, 4, true);
    }
    else
    {
        Write0();
        WriteBits(input, 8, true);
    }
}

// Mirrors the writer's decisions bit by bit, so size and unsignedData must equal those used for
// writing. On false, output may already be partly filled, which is why the typed forms read into a
// local array.
bool BitStream::ReadCompressed(unsigned char* output, unsigned int size, bool unsignedData)
{
    unsigned int k = (size >> 3) - 1;
    const unsigned char match = unsignedData ? 0x00 : 0xFF;
    bool bit;
    while (k > 0)
    {
        if (!Read(bit))
            return false;
        if (bit)
        {
            output[k] = match;
            --k;
        }
        else
            return ReadBits(output, (k + 1) << 3, true);
    }
    if (!Read(bit))
        return false;
    if (bit)
    {
        if (!ReadBits(output, 4, true))
            return false;
        // The nibble was read into the low half; for signed data the dropped upper half consisted
        // of ones and is put back here.
        output[0] |= unsignedData ? 0x00 : 0xF0;
        return true;
    }
    return ReadBits(output, 8, true);
}

namespace
{
// The byte-array form scans from the last byte, so the typed forms hand it the wire (big-endian)
// order and the scan starts at the least significant byte.
template <class T> void ToWire(T value, unsigned char* wire)
{
    // Built with shifts, so the highest byte comes first on any host and no endian test is needed.
    for (unsigned int i = 0; i < sizeof(T); ++i)
        wire[i] = (unsigned char)(value >> (8 * (sizeof(T) - 1 - i)));
}
template <class T> T FromWire(const unsigned char* wire)
{
    T value = 0;
    for (unsigned int i = 0; i < sizeof(T); ++i)
        value = (T)((value << 8) | wire[i]);
    return value;
}
} // namespace

void BitStream::WriteCompressed(unsigned char value)
{
    WriteCompressed(&value, 8, true);
}

void BitStream::WriteCompressed(unsigned short value)
{
    unsigned char wire[2];
    ToWire(value, wire);
    WriteCompressed(wire, 16, true);
}

void BitStream::WriteCompressed(unsigned int value)
{
    // The cost depends on zero bytes at the low end: 0 takes 8 bits, 0x12000000 takes 12 bits
    // (three 1 bits, a 0 bit and 8 data bits), and 5 takes 33, because its lowest byte is not
    // zero.
    unsigned char wire[4];
    ToWire(value, wire);
    WriteCompressed(wire, 32, true);
}

bool BitStream::ReadCompressed(unsigned char& value)
{
    return ReadCompressed(&value, 8, true);
}

bool BitStream::ReadCompressed(unsigned short& value)
{
    unsigned char wire[2] = {};
    if (!ReadCompressed(wire, 16, true))
        return false;
    value = FromWire<unsigned short>(wire);
    return true;
}

bool BitStream::ReadCompressed(unsigned int& value)
{
    unsigned char wire[4] = {};
    if (!ReadCompressed(wire, 32, true))
        return false;
    value = FromWire<unsigned int>(wire);
    return true;
}

void BitStream::WriteFloat16(float x, float floatMin, float floatMax)
{
    // Maps the range onto 0 to 65535 and later cuts off the fraction, so one step is (floatMax -
    // floatMin) / 65535. For the range -1 to 1, x = 0 gives 32767.5, is sent as 32767 and reads
    // back as about -0.0000153. Both sides must use the same range.
    const float q = (x - floatMin) * 65535.0f / (floatMax - floatMin);
    unsigned short wire;
    // Written as comparisons that a NaN fails, so it becomes 0 rather than an undefined cast.
    if (!(q >= 0.0f))
        wire = 0;
    else if (q > 65535.0f)
        wire = 65535;
    else
        wire = (unsigned short)q;
    Write(wire);
}

bool BitStream::ReadFloat16(float& x, float floatMin, float floatMax)
{
    unsigned short wire;
    if (!Read(wire))
        return false;
    x = (floatMax - floatMin) * ((float)wire / 65535.0f) + floatMin;
    // Rounding in the line above can land just outside the range, so the result is pulled back to
    // its limits.
    if (x < floatMin)
        x = floatMin;
    else if (x > floatMax)
        x = floatMax;
    return true;
}

// Lets one call serve both directions, which keeps the range the same for writing and reading. x
// is only changed when reading.
bool BitStream::SerializeFloat16(bool writeToBitstream, float& x, float floatMin, float floatMax)
{
    if (writeToBitstream)
    {
        WriteFloat16(x, floatMin, floatMax);
        return true;
    }
    return ReadFloat16(x, floatMin, floatMax);
}

void BitStream::PrintBits(char* out, size_t outLength) const
{
    if (out == nullptr || outLength == 0)
        return;
    if (outLength < 2)
    {
        out[0] = 0;
        return;
    }
    if (numberOfBitsUsed == 0)
    {
        snprintf(out, outLength, "%s", "No bits\n");
        return;
    }
    size_t written = 0;
    // One more byte takes 8 digits and a space, followed by the newline and the terminator, 11
    // characters in all. Stopping 12 short of the end leaves room for them. For lengths from 2 to
    // 12 the limit is 0, and just the newline is written.
    const size_t limit = outLength > 12 ? outLength - 12 : 0;
    for (BitSize_t byte = 0; byte < GetNumberOfBytesUsed() && written < limit; ++byte)
    {
        // The last byte shows only its used bits: with 12 bits used, byte 1 gives ((12 - 1) & 7) +
        // 1 = 4 digits.
        const int bits = byte == (numberOfBitsUsed - 1) >> 3 ? (int)(((numberOfBitsUsed - 1) & 7) + 1) : 8;
        for (int bit = 7; bit >= 8 - bits; --bit)
            out[written++] = (data[byte] >> bit) & 1 ? '1' : '0';
        out[written++] = ' ';
    }
    out[written++] = '\n';
    out[written] = 0;
}

void BitStream::PrintBits() const
{
    // Longer streams are cut: at 9 characters a byte, this buffer shows the first 227 bytes.
    char out[2048];
    PrintBits(out, sizeof(out));
    printf("%s", out);
}

void BitStream::PrintHex(char* out, size_t outLength) const
{
    if (out == nullptr || outLength == 0)
        return;
    size_t written = 0;
    // Each byte takes 3 characters and snprintf adds a terminator, so 4 must be free. The output
    // ends early when they are not, and an empty stream gives an empty string.
    for (BitSize_t byte = 0; byte < GetNumberOfBytesUsed() && written + 4 <= outLength; ++byte)
        written += (size_t)snprintf(out + written, outLength - written, "%02x ", data[byte]);
    out[written] = 0;
}

void BitStream::PrintHex() const
{
    char out[2048];
    PrintHex(out, sizeof(out));
    printf("%s", out);
}

bool BitStream::IsNetworkOrderInternal()
{
    // A big-endian host stores 0x0100 as 01 00 and a little-endian one as 00 01, so the first byte
    // in memory tells them apart. memcpy reads it without a pointer cast.
    const uint16_t probe = 0x0100;
    unsigned char first;
    memcpy(&first, &probe, 1);
    return first == 0x01;
}

bool BitStream::IsNetworkOrder()
{
    // The probe runs once, on the first call; the language makes this initialization thread-safe.
    static const bool s_IsNetworkOrder = IsNetworkOrderInternal();
    return s_IsNetworkOrder;
}

// Identity types on the wire.
void BitStream::Write(const SystemAddress& value)
{
    // The address is sent with all bits inverted and in its memory order, without the swap that
    // the port gets through Write. The reader must invert it again.
    const uint32_t inverted = ~value.binaryAddress;
    WriteBits((const unsigned char*)&inverted, 32, true);
    Write(value.port);
}

bool BitStream::Read(SystemAddress& value)
{
    uint32_t inverted;
    if (!ReadBits((unsigned char*)&inverted, 32, true))
        return false;
    unsigned short port;
    if (!Read(port))
        return false;
    // Both fields are assigned only after both reads succeeded, so a short stream leaves value
    // unchanged.
    value.binaryAddress = ~inverted;
    value.port = port;
    return true;
}

void BitStream::Write(const RakNetGUID& value)
{
    Write((unsigned long long)value.g);
}

bool BitStream::Read(RakNetGUID& value)
{
    unsigned long long g;
    if (!Read(g))
        return false;
    value.g = g;
    return true;
}

void BitStream::Write(const NetworkID& value)
{
    // One flag bit stands in for an unassigned part: the GUID costs 65 bits when set and 1 when
    // not, the address 49 or 1. localSystemAddress has no flag and is sent every time.
    const bool hasGuid = value.guid != UNASSIGNED_RAKNET_GUID;
    Write(hasGuid);
    if (hasGuid)
        Write(value.guid);
    const bool hasAddress = value.systemAddress != UNASSIGNED_SYSTEM_ADDRESS;
    Write(hasAddress);
    if (hasAddress)
        Write(value.systemAddress);
    Write(value.localSystemAddress);
}

// Fields are filled as they arrive, so after a false result value may be partly overwritten and
// should not be used. A cleared flag restores the unassigned constant, which keeps old content of
// value from surviving.
bool BitStream::Read(NetworkID& value)
{
    bool hasGuid;
    if (!Read(hasGuid))
        return false;
    if (hasGuid)
    {
        if (!Read(value.guid))
            return false;
    }
    else
        value.guid = UNASSIGNED_RAKNET_GUID;
    bool hasAddress;
    if (!Read(hasAddress))
        return false;
    if (hasAddress)
    {
        if (!Read(value.systemAddress))
            return false;
    }
    else
        value.systemAddress = UNASSIGNED_SYSTEM_ADDRESS;
    return Read(value.localSystemAddress);
}
} // namespace RakNet
