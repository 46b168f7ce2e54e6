/*
 * Sorts 32-bit keys byte by byte, moving key indices and leaving the keys in place. Sort first
 * gets a starting order from PrepareRanks, counts all four key bytes in one walk, and stops early
 * if that order already fits. Otherwise it runs up to four passes from the lowest byte to the
 * highest, reading m_Ranks, writing m_Ranks2 and swapping them. The byte order is that of a
 * little-endian machine. The ranks belong to the sorter and are overwritten by later sorts.
 */
#include "External/Tristripper/OrvexRevisitedRadix.h"

#include <cstring>
#include <new>

RadixSorter::RadixSorter()
    : m_Histogram(new (std::nothrow) UInt32[256 * 4])
    , m_Offset(new (std::nothrow) UInt32[256])
{
}

RadixSorter::~RadixSorter()
{
    delete[] m_Histogram;
    delete[] m_Offset;
    delete[] m_Ranks;
    delete[] m_Ranks2;
}

RadixSorter& RadixSorter::ResetIndices()
{
    for (UInt32 i = 0; i < m_Capacity; ++i)
        m_Ranks[i] = i;
    return *this;
}

bool RadixSorter::PrepareRanks(UInt32 count)
{
    if (m_Histogram == nullptr || m_Offset == nullptr)
        return false;
    // Growing discards the old order and starts again from 0, 1, 2. If either array cannot be had,
    // both are dropped and GetRanks returns null.
    if (count > m_Capacity)
    {
        delete[] m_Ranks;
        delete[] m_Ranks2;
        m_Ranks = new (std::nothrow) UInt32[count];
        m_Ranks2 = new (std::nothrow) UInt32[count];
        if (m_Ranks == nullptr || m_Ranks2 == nullptr)
        {
            delete[] m_Ranks;
            delete[] m_Ranks2;
            m_Ranks = m_Ranks2 = nullptr;
            m_Capacity = 0;
            return false;
        }
        m_Capacity = count;
        ResetIndices();
    }
    else if (count != m_LastCount)
    {
        // Ranks of another key count would name keys that are not there.
        for (UInt32 i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    m_LastCount = count;
    return true;
}

void RadixSorter::SwapRanks()
{
    UInt32* t = m_Ranks;
    m_Ranks = m_Ranks2;
    m_Ranks2 = t;
}

namespace
{
template <class Less>
bool RadixAlreadySorted(const UInt32* keys, const UInt32* ranks, UInt32 count, Less less)
{
    for (UInt32 i = 1; i < count; ++i)
        if (less(keys[ranks[i]], keys[ranks[i - 1]]))
            return false;
    return true;
}

// Counts do not depend on the order of the keys, so one walk serves all four passes although the
// ranks change in between. The key 0x00000102 raises entry 2 of the first table and entry 1 of the
// second.
void RadixFillHistograms(const UInt8* bytes, UInt32 count, UInt32* histogram)
{
    memset(histogram, 0, 256 * 4 * sizeof(UInt32));
    for (UInt32 i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            ++histogram[b * 256 + bytes[i * 4 + b]];
}
} // namespace

RadixSorter& RadixSorter::Sort(const UInt32* keys, UInt32 count, bool signedValues)
{
    if (count == 0 || !PrepareRanks(count))
        return *this;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(keys);
    RadixFillHistograms(bytes, count, m_Histogram);
    const bool sorted =
        signedValues ? RadixAlreadySorted(keys, m_Ranks, count,
                                          [](UInt32 a, UInt32 b) { return (SInt32)a < (SInt32)b; })
                     : RadixAlreadySorted(keys, m_Ranks, count, [](UInt32 a, UInt32 b) { return a < b; });
    // Leaving the ranks alone also keeps the order an earlier sort gave to equal keys.
    if (sorted)
        return *this;
    for (int pass = 0; pass < 4; ++pass)
    {
        const UInt32* counts = m_Histogram + pass * 256;
        // The first key's byte is enough to test: if its counter equals count, this pass would
        // move nothing.
        if (counts[bytes[pass]] == count)
            continue; // every key has the same byte here
        if (pass == 3 && signedValues)
        {
            // Negative keys (top byte 128-255) first.
            UInt32 negatives = 0;
            for (int i = 128; i < 256; ++i)
                negatives += counts[i];
            // With two keys of top byte 255 and three of top byte 0, the negatives take slots 0
            // and 1 and the others start at slot 2.
            m_Offset[0] = negatives;
            for (int i = 1; i < 128; ++i)
                m_Offset[i] = m_Offset[i - 1] + counts[i - 1];
            m_Offset[128] = 0;
            for (int i = 129; i < 256; ++i)
                m_Offset[i] = m_Offset[i - 1] + counts[i - 1];
        }
        else
        {
            m_Offset[0] = 0;
            for (int i = 1; i < 256; ++i)
                m_Offset[i] = m_Offset[i - 1] + counts[i - 1];
        }
        // Keys are visited in the order of the pass before, which is what carries the lower bytes'
        // order into this one.
        for (UInt32 i = 0; i < count; ++i)
        {
            const UInt32 id = m_Ranks[i];
            m_Ranks2[m_Offset[bytes[id * 4 + pass]]++] = id;
        }
        SwapRanks();
    }
    return *this;
}

RadixSorter& RadixSorter::Sort(const float* keys, UInt32 count)
{
    if (count == 0 || !PrepareRanks(count))
        return *this;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(keys);
    RadixFillHistograms(bytes, count, m_Histogram);
    bool sorted = true;
    // This comparison takes -0.0 and 0.0 as equal, while the passes below put -0.0 first.
    for (UInt32 i = 1; i < count && sorted; ++i)
        sorted = !(keys[m_Ranks[i]] < keys[m_Ranks[i - 1]]);
    if (sorted)
        return *this;
    // The bits of non-negative floats sort like integers, but those of negative ones run backwards
    // by magnitude. The first three passes can ignore this, and the top byte, which holds the
    // sign, puts it right.
    for (int pass = 0; pass < 4; ++pass)
    {
        const UInt32* counts = m_Histogram + pass * 256;
        const UInt8 unique = bytes[pass];
        if (counts[unique] == count)
        {
            // All top bytes the same negative value: the larger magnitudes come first.
            if (pass == 3 && unique >= 128)
            {
                for (UInt32 i = 0; i < count; ++i)
                    m_Ranks2[i] = m_Ranks[count - i - 1];
                SwapRanks();
            }
            continue;
        }
        if (pass != 3)
        {
            m_Offset[0] = 0;
            for (int i = 1; i < 256; ++i)
                m_Offset[i] = m_Offset[i - 1] + counts[i - 1];
            for (UInt32 i = 0; i < count; ++i)
            {
                const UInt32 id = m_Ranks[i];
                m_Ranks2[m_Offset[bytes[id * 4 + pass]]++] = id;
            }
        }
        else
        {
            UInt32 negatives = 0;
            for (int i = 128; i < 256; ++i)
                negatives += counts[i];
            m_Offset[0] = negatives;
            for (int i = 1; i < 128; ++i)
                m_Offset[i] = m_Offset[i - 1] + counts[i - 1];
            // Negative keys in reverse order of their top byte, each bucket filled from its end.
            m_Offset[255] = 0;
            for (int i = 0; i < 127; ++i)
                m_Offset[254 - i] = m_Offset[255 - i] + counts[255 - i];
            // Turns the start of each negative bucket into its end. With one key of top byte 255
            // and two of 192, the starts are 0 and 1 and the ends 1 and 3. The lower passes left
            // -2 before -3, so -2 goes to slot 2 and -3 to slot 1.
            for (int i = 128; i < 256; ++i)
                m_Offset[i] += counts[i];
            for (UInt32 i = 0; i < count; ++i)
            {
                const UInt32 id = m_Ranks[i];
                const UInt8 radix = bytes[id * 4 + 3];
                if (radix < 128)
                    m_Ranks2[m_Offset[radix]++] = id;
                else
                    m_Ranks2[--m_Offset[radix]] = id;
            }
        }
        SwapRanks();
    }
    return *this;
}
