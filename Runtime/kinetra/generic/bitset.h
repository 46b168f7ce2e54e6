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
    // Every bit below N.
    void setAll()
    {
        for (int w = 0; w < kWords; ++w)
            m_Words[w] = w + 1 < kWords ? ~0u : kLastWord;
    }
    // Whether every bit below N is set; bits at N or beyond written through word() are ignored.
    bool all() const
    {
        for (int w = 0; w + 1 < kWords; ++w)
            if (m_Words[w] != ~0u)
                return false;
        return (m_Words[kWords - 1] & kLastWord) == kLastWord;
    }
    UInt32 word(int i) const { return m_Words[i]; }
    UInt32& word(int i) { return m_Words[i]; }

    static const int kWords = (N + 31) / 32;
    // The bits of the last word that lie below N.
    static const UInt32 kLastWord = N % 32 == 0 ? ~0u : (1u << (N % 32)) - 1u;

  private:
    UInt32 m_Words[kWords];
};
} // namespace kinetra
