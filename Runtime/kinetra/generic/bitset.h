#pragma once

#include "Runtime/Utilities/Types.h"

namespace kinetra
{
// N bits in 32-bit words, bit i in word i / 32 at position i % 32. Bits at N or beyond read false
// and cannot be set.
template <int N> class bitset
{
  public:
    bitset() { reset(); }

    bool test(int i) const { return i >= 0 && i < N && ((m_Words[i >> 5] >> (i & 31)) & 1u) != 0; }
    void set(int i, bool value = true)
    {
        if (i < 0 || i >= N)
            return;
        const UInt32 bit = 1u << (i & 31);
        m_Words[i >> 5] = value ? (m_Words[i >> 5] | bit) : (m_Words[i >> 5] & ~bit);
    }
    void reset()
    {
        for (UInt32& word : m_Words)
            word = 0;
    }
    UInt32 word(int i) const { return m_Words[i]; }
    UInt32& word(int i) { return m_Words[i]; }

    static const int kWords = (N + 31) / 32;

  private:
    UInt32 m_Words[kWords];
};
} // namespace kinetra
