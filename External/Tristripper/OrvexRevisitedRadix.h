#pragma once

// A stable radix sort over 32-bit keys that hands out ranks (key indices in ascending key
// order). The ranks of one sort are the starting order of the next sort of the same key count,
// so records can be sorted by several keys in turn.

#include "Runtime/Utilities/Types.h"

class RadixSorter
{
  public:
    RadixSorter();
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    RadixSorter& Sort(const UInt32* keys, UInt32 count, bool signedValues = true);
    RadixSorter& Sort(const float* keys, UInt32 count);
    RadixSorter& ResetIndices();
    const UInt32* GetRanks() const { return m_Ranks; }

  private:
    // Ranks for count keys: kept from the last sort of the same count, else reset.
    bool PrepareRanks(UInt32 count);
    void SwapRanks();

    UInt32* m_Histogram; // 4 x 256 counters, one table per key byte
    UInt32* m_Offset;    // 256
    UInt32 m_Capacity = 0;
    UInt32* m_Ranks = nullptr;
    UInt32* m_Ranks2 = nullptr;
    UInt32 m_LastCount = 0;
};
