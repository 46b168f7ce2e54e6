/*
 * Hashes a buffer or a file into 32 bits in pieces of 65,536 bytes, the result of one piece being
 * the start value of the next. A buffer and a file with the same bytes get the same hash, since
 * both start from the length and are cut at the same places. The final mixing runs after each
 * piece, so another block size would change the hash of longer inputs.
 */
#include "RakNet/Sources/SuperFastHash.h"

namespace
{
const int kIncrementalReadBlock = 65536;

uint32_t Get16Bits(const char* d)
{
    return (uint32_t)(unsigned char)d[0] | ((uint32_t)(unsigned char)d[1] << 8);
}

// A tail byte read as a signed character, widened with its sign into 32 bits.
uint32_t SignedByte(char c)
{
    return (uint32_t)(int32_t)(signed char)c;
}
} // namespace

uint32_t SuperFastHashIncremental(const char* data, int len, uint32_t lastHash)
{
    if (len <= 0 || data == nullptr)
        return 0;
    uint32_t hash = lastHash;
    // Keeps the 0 to 3 tail bytes, as len becomes the number of 4-byte groups: 11 bytes give two
    // groups and a tail of 3.
    const int rem = len & 3;
    len >>= 2;
    for (; len > 0; --len)
    {
        hash += Get16Bits(data);
        const uint32_t tmp = (Get16Bits(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        data += 4;
        hash += hash >> 11;
    }
    switch (rem)
    {
    case 3:
        hash += Get16Bits(data);
        hash ^= hash << 16;
        // A tail byte of 0x80 widens to 0xFFFFFF80 and adds 0xFE000000 here; read unsigned it
        // would be 0x02000000 and give another hash.
        hash ^= SignedByte(data[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += Get16Bits(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += SignedByte(*data);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

uint32_t SuperFastHash(const char* data, int length)
{
    if (length <= 0)
        return 0;
    uint32_t lastHash = (uint32_t)length;
    for (int offset = 0; offset < length; offset += kIncrementalReadBlock)
    {
        const int piece = length - offset < kIncrementalReadBlock ? length - offset : kIncrementalReadBlock;
        lastHash = SuperFastHashIncremental(data + offset, piece, lastHash);
    }
    return lastHash;
}

uint32_t SuperFastHashFilePtr(FILE* fp)
{
    fseek(fp, 0, SEEK_END);
    const long size = ftell(fp);
    fseek(fp, 0, SEEK_SET);
    uint32_t lastHash = (uint32_t)size;
    // One block per thread lets threads hash files at the same time and keeps 64 KiB off the
    // stack.
    static thread_local char s_Block[kIncrementalReadBlock];
    for (;;)
    {
        const size_t read = fread(s_Block, 1, sizeof(s_Block), fp);
        if (read == 0)
            break;
        lastHash = SuperFastHashIncremental(s_Block, (int)read, lastHash);
    }
    return lastHash;
}

uint32_t SuperFastHashFile(const char* filename)
{
    FILE* fp = fopen(filename, "rb");
    if (fp == nullptr)
        return 0;
    const uint32_t hash = SuperFastHashFilePtr(fp);
    fclose(fp);
    return hash;
}
