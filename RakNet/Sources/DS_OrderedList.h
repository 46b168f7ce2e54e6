/*
 * Keeps elements sorted in a List by sending the keyed operations through GetIndexFromKey, which
 * gives both the place of a present key and the slot where an absent one belongs. They all depend
 * on the sort order: a comparison passed to one call must order elements as the calls that built
 * the list did, or the halving discards the wrong side. InsertAtEnd and writes through operator[]
 * bypass the search, so the caller has to preserve the order there.
 */
#pragma once

// A sorted array with unique keys, searched by halves with a comparison of a key and an element.
#include "RakNet/Sources/DS_List.h"

namespace DataStructures
{
template <class key_type, class data_type>
int defaultOrderedListComparison(const key_type& a, const data_type& b)
{
    if (a < b)
        return -1;
    if (a == b)
        return 0;
    return 1;
}

template <class key_type, class data_type,
          int (*default_comparison_function)(const key_type&, const data_type&) =
              defaultOrderedListComparison<key_type, data_type>>
class OrderedList
{
  public:
    typedef int (*Comparison)(const key_type&, const data_type&);

    bool HasData(const key_type& key, Comparison cf = default_comparison_function) const
    {
        bool objectExists;
        GetIndexFromKey(key, &objectExists, cf);
        return objectExists;
    }
    // The index of the key, or the insertion point with *objectExists false.
    unsigned GetIndexFromKey(const key_type& key, bool* objectExists,
                             Comparison cf = default_comparison_function) const
    {
        if (orderedList.Size() == 0)
        {
            *objectExists = false;
            return 0;
        }
        // The bounds are signed because upperBound falls to -1 when the key sorts before element
        // 0.
        int upperBound = (int)orderedList.Size() - 1;
        int lowerBound = 0;
        int index = (int)orderedList.Size() / 2;
        while (true)
        {
            const int res = cf(key, orderedList[(unsigned)index]);
            if (res == 0)
            {
                *objectExists = true;
                return (unsigned)index;
            }
            if (res < 0)
                upperBound = index - 1;
            else
                lowerBound = index + 1;
            // With 10, 20, 30 and key 25: index 1 holds 20, so lowerBound becomes 2; index 2 holds
            // 30, so upperBound becomes 1. The bounds have crossed, and lowerBound, 2, is the slot
            // that keeps 25 in order.
            index = lowerBound + (upperBound - lowerBound) / 2;
            if (lowerBound > upperBound)
            {
                *objectExists = false;
                return (unsigned)lowerBound;
            }
        }
    }
    // An absent key gives a default-constructed element, which looks the same as a stored one of
    // that value.
    data_type GetElementFromKey(const key_type& key, Comparison cf = default_comparison_function) const
    {
        bool objectExists;
        const unsigned index = GetIndexFromKey(key, &objectExists, cf);
        return objectExists ? orderedList[index] : data_type();
    }
    // Leaves element untouched when the key is absent; the result tells a missing key from a
    // stored default value.
    bool GetElementFromKey(const key_type& key, data_type& element,
                           Comparison cf = default_comparison_function) const
    {
        bool objectExists;
        const unsigned index = GetIndexFromKey(key, &objectExists, cf);
        if (objectExists)
            element = orderedList[index];
        return objectExists;
    }
    // The index it landed at, or all bits set (nothing inserted) for a key already present.
    unsigned Insert(const key_type& key, const data_type& data, bool assertOnDuplicate, const char* file,
                    unsigned int line, Comparison cf = default_comparison_function)
    {
        (void)assertOnDuplicate;
        bool objectExists;
        const unsigned index = GetIndexFromKey(key, &objectExists, cf);
        if (objectExists)
            return (unsigned)-1;
        // An index equal to the size means that the key sorts after the last element or the list
        // is empty, so the element is appended.
        if (index >= orderedList.Size())
        {
            orderedList.Insert(data, file, line);
            return orderedList.Size() - 1;
        }
        orderedList.Insert(data, index, file, line);
        return index;
    }
    // The index removed, or all bits set when the key is absent.
    unsigned Remove(const key_type& key, Comparison cf = default_comparison_function)
    {
        bool objectExists;
        const unsigned index = GetIndexFromKey(key, &objectExists, cf);
        if (!objectExists)
            return (unsigned)-1;
        orderedList.RemoveAtIndex(index);
        return index;
    }
    unsigned RemoveIfExists(const key_type& key, Comparison cf = default_comparison_function)
    {
        return Remove(key, cf);
    }
    // Appends without searching: the caller keeps the order.
    void InsertAtEnd(const data_type& data, const char* file, unsigned int line)
    {
        orderedList.Insert(data, file, line);
    }
    void RemoveAtIndex(const unsigned index) { orderedList.RemoveAtIndex(index); }
    void RemoveFromEnd(const unsigned num = 1) { orderedList.RemoveFromEnd(num); }
    void Clear(bool doNotDeallocateSmallBlocks, const char* file, unsigned int line)
    {
        orderedList.Clear(doNotDeallocateSmallBlocks, file, line);
    }
    // Hands out a writable reference even from a const list; changing the part that the comparison
    // reads can break the order.
    data_type& operator[](const unsigned int position) const { return orderedList[position]; }
    unsigned Size() const { return orderedList.Size(); }

  private:
    List<data_type> orderedList;
};
} // namespace DataStructures
