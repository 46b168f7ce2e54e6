#pragma once

// Closed ranges of numbers kept sorted by their minimum: the body of acknowledgement and
// negative-acknowledgement datagrams.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/DS_OrderedList.h"

namespace DataStructures
{
template <class range_type> struct RangeNode
{
    RangeNode() {}
    RangeNode(range_type min, range_type max)
        : minIndex(min)
        , maxIndex(max)
    {
    }
    range_type minIndex;
    range_type maxIndex;
};

template <class range_type> int RangeNodeComp(const range_type& a, const RangeNode<range_type>& b)
{
    if (a < b.minIndex)
        return -1;
    if (a == b.minIndex)
        return 0;
    return 1;
}

template <class range_type> class RangeList
{
  public:
    // Writes the ranges from the first on while the bits counted so far plus 81 stay within
    // maxBits; returns the counted bits plus 16. With clearSerialized the written ranges leave.
    RakNet::BitSize_t Serialize(RakNet::BitStream* out, RakNet::BitSize_t maxBits, bool clearSerialized)
    {
        out->AlignWriteToByteBoundary();
        const RakNet::BitSize_t countOffset = out->GetWriteOffset();
        out->Write((unsigned short)0);
        RakNet::BitSize_t bitsWritten = 0;
        unsigned short countWritten = 0;
        unsigned i = 0;
        for (; i < ranges.Size() && countWritten < 0xFFFF; ++i)
        {
            if ((uint64_t)bitsWritten + 81 > maxBits)
                break;
            const bool single = ranges[i].minIndex == ranges[i].maxIndex;
            out->Write((unsigned char)(single ? 1 : 0));
            out->Write(ranges[i].minIndex);
            bitsWritten += 40;
            if (!single)
            {
                out->Write(ranges[i].maxIndex);
                bitsWritten += 32;
            }
            ++countWritten;
        }
        const RakNet::BitSize_t end = out->GetWriteOffset();
        out->SetWriteOffset(countOffset);
        out->Write(countWritten);
        out->SetWriteOffset(end);
        if (clearSerialized && countWritten > 0)
        {
            for (unsigned k = countWritten; k < ranges.Size(); ++k)
                ranges[k - countWritten] = ranges[k];
            ranges.RemoveFromEnd(countWritten);
        }
        return bitsWritten + 16;
    }
    // Replaces the ranges by those read; false, keeping what was read, at a short entry or a
    // maximum below its minimum.
    bool Deserialize(RakNet::BitStream* in)
    {
        ranges.Clear(true, "RakNet/Sources/DS_RangeList", __LINE__);
        in->AlignReadToByteBoundary();
        unsigned short count;
        if (!in->Read(count))
            return false;
        for (unsigned short i = 0; i < count; ++i)
        {
            unsigned char single;
            range_type min;
            if (!in->Read(single) || !in->Read(min))
                return false;
            range_type max = min;
            if (single == 0)
            {
                if (!in->Read(max) || max < min)
                    return false;
            }
            ranges.InsertAtEnd(RangeNode<range_type>(min, max), "RakNet/Sources/DS_RangeList", __LINE__);
        }
        return true;
    }

    void Insert(range_type index)
    {
        const char* file = "RakNet/Sources/DS_RangeList";
        if (ranges.Size() == 0)
        {
            ranges.Insert(index, RangeNode<range_type>(index, index), true, file, __LINE__);
            return;
        }
        bool objectExists;
        const unsigned insertionIndex = FirstNotBelow(index, &objectExists);
        if (insertionIndex == ranges.Size())
        {
            RangeNode<range_type>& last = ranges[insertionIndex - 1];
            if (index == last.maxIndex + (uint32_t)1)
                ++last.maxIndex;
            else if (index > last.maxIndex)
                ranges.InsertAtEnd(RangeNode<range_type>(index, index), file, __LINE__);
            return;
        }
        RangeNode<range_type>& at = ranges[insertionIndex];
        const range_type below = at.minIndex - (uint32_t)1;
        if (index < below)
        {
            InsertAt(insertionIndex, RangeNode<range_type>(index, index));
            return;
        }
        if (index == below)
        {
            --at.minIndex;
            if (insertionIndex > 0 && ranges[insertionIndex - 1].maxIndex + (uint32_t)1 == at.minIndex)
            {
                ranges[insertionIndex - 1].maxIndex = at.maxIndex;
                ranges.RemoveAtIndex(insertionIndex);
            }
            return;
        }
        // index is the minimum at the insertion point: nothing to add.
    }
    void Clear() { ranges.Clear(true, "RakNet/Sources/DS_RangeList", __LINE__); }
    unsigned Size() const { return ranges.Size(); }

    OrderedList<range_type, RangeNode<range_type>, RangeNodeComp<range_type>> ranges;

  private:
    // The first range whose minimum is not below index (the end when none).
    unsigned FirstNotBelow(range_type index, bool* objectExists) const
    {
        *objectExists = false;
        unsigned lower = 0;
        unsigned upper = ranges.Size();
        while (lower < upper)
        {
            const unsigned middle = lower + (upper - lower) / 2;
            if (ranges[middle].minIndex < index)
                lower = middle + 1;
            else
                upper = middle;
        }
        if (lower < ranges.Size() && ranges[lower].minIndex == index)
            *objectExists = true;
        return lower;
    }
    void InsertAt(unsigned index, const RangeNode<range_type>& node)
    {
        // Insert keeps the list's order by the caller's rule, not by searching again.
        ranges.InsertAtEnd(node, "RakNet/Sources/DS_RangeList", __LINE__);
        for (unsigned k = ranges.Size() - 1; k > index; --k)
            ranges[k] = ranges[k - 1];
        ranges[index] = node;
    }
};
} // namespace DataStructures
