#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <string>

// A 128-bit content hash (usually from SpookyHash::Hash128 over hashData.u64). All zero is the
// empty hash. Its text is each byte from 0 to 15 as two lower-case digits, high nibble first.
struct Hash128
{
    union
    {
        UInt8 bytes[16];
        UInt32 u32[4]; // native byte order
        UInt64 u64[2]; // native byte order
    } hashData;

    Hash128() { Reset(); }
    // The first min(length, 16) bytes of data, the rest zero.
    Hash128(const char* data, size_t length);

    // Overwrites the first min(length, 16) bytes; the others keep their values.
    void Set(const UInt8* data, size_t length);
    void Reset();

    // Stored as sixteen "UInt8" fields "bytes[0]" to "bytes[15]" in byte order.
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(hashData.bytes[i], kNames[i]);
    }
    // The four words XOR-ed together: a key for 32-bit hash tables.
    UInt32 PackToUInt32() const
    {
        return hashData.u32[0] ^ hashData.u32[1] ^ hashData.u32[2] ^ hashData.u32[3];
    }

    bool operator==(const Hash128& o) const
    {
        return hashData.u64[0] == o.hashData.u64[0] && hashData.u64[1] == o.hashData.u64[1];
    }
    bool operator!=(const Hash128& o) const { return !(*this == o); }
    bool operator<(const Hash128& o) const
    {
        if (hashData.u64[0] != o.hashData.u64[0])
            return hashData.u64[0] < o.hashData.u64[0];
        return hashData.u64[1] < o.hashData.u64[1];
    }
};

std::string Hash128ToString(const Hash128& hash);
// Reads min(length / 2, 16) bytes; digits of either case, any other character counting as 0.
// Never fails: text of fewer than two characters gives the empty hash.
Hash128 StringToHash128(const char* text, size_t length);
Hash128 StringToHash128(const std::string& text);
