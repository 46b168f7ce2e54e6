#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstddef>

// SpookyHash version 2: a fast 128-bit non-cryptographic hash. Messages shorter than 192 bytes
// take the short path. The incremental form gives the same result as one Hash128 over the
// concatenated input.
class SpookyHash
{
  public:
    // *hash1 and *hash2 carry the seeds in and the 128-bit result out.
    static void Hash128(const void* message, size_t length, UInt64* hash1, UInt64* hash2);
    // The short path for messages under 192 bytes.
    static void Short(const void* message, size_t length, UInt64* hash1, UInt64* hash2);
    // Hash128 of first's 4 bytes, then of second's into that result (native byte order): the same
    // as the two 4-byte Hash128 calls, without their length dispatch, for per-frame checks.
    static void HashTwoWords(UInt32 first, UInt32 second, UInt64* hash1, UInt64* hash2);

    void Init(UInt64 seed1, UInt64 seed2);
    void Update(const void* message, size_t length);
    void Final(UInt64* hash1, UInt64* hash2);

    static const size_t kNumVars = 12;             // 64-bit words of state
    static const size_t kBlockSize = kNumVars * 8; // bytes per Mix
    static const size_t kBufSize = 2 * kBlockSize; // bytes kept by the incremental form
    static const UInt64 kConst = 0xDEADBEEFDEADBEEFull;

    static void Mix(const UInt64* data, UInt64& s0, UInt64& s1, UInt64& s2, UInt64& s3, UInt64& s4,
                    UInt64& s5, UInt64& s6, UInt64& s7, UInt64& s8, UInt64& s9, UInt64& s10, UInt64& s11);

  private:
    UInt64 m_Data[2 * kNumVars]; // unhashed tail of the input
    UInt64 m_State[kNumVars];    // internal state
    size_t m_Length;             // total bytes fed so far
    UInt8 m_Remainder;           // bytes held in m_Data
};
