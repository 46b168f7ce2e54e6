#pragma once

#include "Runtime/Utilities/Word.h"

// 128 keyword bits in four words: keyword i is bit i % 32 of word i / 32. A plain value, copied
// and compared word by word.
struct ShaderKeywordSet
{
    enum
    {
        kWordCount = 4,
        kMaxKeywords = 128,
    };
    UInt32 bits[kWordCount] = {0, 0, 0, 0};

    void Enable(int index) { bits[index >> 5] |= 1u << (index & 31); }
    void Disable(int index) { bits[index >> 5] &= ~(1u << (index & 31)); }
    bool IsEnabled(int index) const { return (bits[index >> 5] & (1u << (index & 31))) != 0; }
    void Reset()
    {
        for (UInt32& word : bits)
            word = 0;
    }
    bool IsEmpty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }

    bool operator==(const ShaderKeywordSet& o) const
    {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2] && bits[3] == o.bits[3];
    }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }
};
