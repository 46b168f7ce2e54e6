/*
 * Checks hash functions against fixed reference values and compares related variants with one
 * another. The functions that return their hash by value go through small adapters, so one
 * verification routine can run them all from a table by way of an output pointer. The remaining
 * tests pin single known strings and repeat the hashing over shifted addresses and short lengths.
 */
#include "External/MurmurHash/MurmurHash1.h"
#include "External/MurmurHash/MurmurHash2.h"
#include "External/MurmurHash/MurmurHash3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef void (*HashFn)(const void* key, int length, UInt32 seed, void* out);

// F is a template argument, so each instantiation is a plain function whose address fits HashFn.
template <UInt32 (*F)(const void*, int, UInt32)>
void As32(const void* key, int length, UInt32 seed, void* out)
{
    const UInt32 h = F(key, length, seed);
    memcpy(out, &h, sizeof(h));
}

template <UInt64 (*F)(const void*, int, UInt64)>
void As64(const void* key, int length, UInt32 seed, void* out)
{
    const UInt64 h = F(key, length, seed);
    memcpy(out, &h, sizeof(h));
}

// The author's published verification: hash the keys {}, {0}, {0,1}, ... {0..254} with seed
// 256 - length, hash the concatenated results with seed 0 and read the first four bytes.
UInt32 Verification(HashFn hash, int hashBytes)
{
    UInt8 key[256];
    std::vector<UInt8> hashes(size_t(hashBytes) * 256);
    std::vector<UInt8> result(static_cast<size_t>(hashBytes));
    for (int i = 0; i < 256; ++i)
    {
        // Byte i is stored before the call but lies just past the i bytes hashed: at i = 2 the key
        // is {0, 1} and the seed 254.
        key[i] = UInt8(i);
        hash(key, i, UInt32(256 - i), &hashes[size_t(i) * hashBytes]);
    }
    hash(hashes.data(), hashBytes * 256, 0, result.data());
    // Reads four bytes whatever the hash width, so hashBytes must be at least 4. The casts come
    // before the shifts to keep the top byte out of a signed int.
    return UInt32(result[0]) | UInt32(result[1]) << 8 | UInt32(result[2]) << 16 | UInt32(result[3]) << 24;
}
} // namespace

TEST(MurmurHash, PublishedVerificationValues)
{
    struct Case
    {
        const char* name;
        HashFn hash;
        int hashBytes;
        UInt32 expected; // the author's verification value
    };
    const Case cases[] = {
        {"MurmurHash1", As32<MurmurHash1>, 4, 0x9EA7D056},
        {"MurmurHash1Aligned", As32<MurmurHash1Aligned>, 4, 0x9EA7D056},
        {"MurmurHash2", As32<MurmurHash2>, 4, 0x27864C1E},
        {"MurmurHash2A", As32<MurmurHash2A>, 4, 0x7FBD4396},
        {"MurmurHashNeutral2", As32<MurmurHashNeutral2>, 4, 0x27864C1E},
        {"MurmurHashAligned2", As32<MurmurHashAligned2>, 4, 0x27864C1E},
        {"MurmurHash64A", As64<MurmurHash64A>, 8, 0x1F0D3804},
        {"MurmurHash64B", As64<MurmurHash64B>, 8, 0xDD537C05},
        {"MurmurHash3_x86_32", MurmurHash3_x86_32, 4, 0xB0F57EE3},
        {"MurmurHash3_x86_128", MurmurHash3_x86_128, 16, 0xB3ECE62A},
        {"MurmurHash3_x64_128", MurmurHash3_x64_128, 16, 0x6384BA69},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Verification(c.hash, c.hashBytes)) << c.name;
}

TEST(MurmurHash, ThreeX86_32KnownStrings)
{
    struct Case
    {
        std::string key;
        UInt32 seed;
        UInt32 expected;
    };
    // The four zero bytes need the counted constructor, since a plain literal would end at its
    // first zero and give an empty key.
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {std::string(4, '\0'), 0, 0x2362F9DE},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const Case& c : cases)
    {
        // A nonzero start value matters for the first row, which expects 0 and would otherwise
        // pass with nothing written.
        UInt32 h = 0xDEADBEEF;
        MurmurHash3_x86_32(c.key.data(), int(c.key.size()), c.seed, &h);
        EXPECT_EQ(c.expected, h) << c.key;
    }
}

TEST(MurmurHash, TwoVariantsAgreeAtEveryAlignment)
{
    // The furthest read is offset 7 plus length 64, 71 bytes of the 72.
    UInt8 buffer[64 + 8];
    for (size_t i = 0; i < sizeof(buffer); ++i)
        buffer[i] = UInt8(i * 37 + 11);
    // Eight consecutive offsets meet every address remainder modulo 8, wherever the buffer itself
    // starts.
    for (int offset = 0; offset < 8; ++offset)
    {
        for (int length = 0; length <= 64; ++length)
        {
            const UInt8* key = buffer + offset;
            const UInt32 h = MurmurHash2(key, length, 0x9747B28C);
            EXPECT_EQ(h, MurmurHashNeutral2(key, length, 0x9747B28C));
            EXPECT_EQ(h, MurmurHashAligned2(key, length, 0x9747B28C));
            EXPECT_EQ(MurmurHash1(key, length, 7), MurmurHash1Aligned(key, length, 7));

            // The unaligned copy hashes like an aligned one.
            alignas(16) UInt8 aligned[64];
            memcpy(aligned, key, size_t(length));
            EXPECT_EQ(h, MurmurHash2(aligned, length, 0x9747B28C));
            EXPECT_EQ(MurmurHash64A(aligned, length, 5), MurmurHash64A(key, length, 5));
        }
    }
}
