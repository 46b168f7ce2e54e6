#pragma once

// A growable array: insertion order, doubling growth, index access without a bounds check.
#include "RakNet/Sources/RakMemoryOverride.h"

namespace DataStructures
{
template <class list_type> class List
{
  public:
    List()
        : listArray(nullptr)
        , list_size(0)
        , allocation_size(0)
    {
    }
    ~List()
    {
        if (allocation_size > 0)
            RakNet::OP_DELETE_ARRAY(listArray, "RakNet/Sources/DS_List", __LINE__);
    }
    // Allocates exactly the source's count.
    List(const List& original_copy)
        : listArray(nullptr)
        , list_size(0)
        , allocation_size(0)
    {
        CopyFrom(original_copy);
    }
    List& operator=(const List& original_copy)
    {
        if (&original_copy != this)
        {
            Clear(false, "RakNet/Sources/DS_List", __LINE__);
            CopyFrom(original_copy);
        }
        return *this;
    }

    list_type& operator[](const unsigned int position) const { return listArray[position]; }
    list_type& Get(const unsigned int position) const { return listArray[position]; }
    void Push(const list_type& input, const char* file, unsigned int line) { Insert(input, file, line); }
    list_type& Pop() { return listArray[--list_size]; }

    void Insert(const list_type& input, const unsigned int position, const char* file, unsigned int line)
    {
        if (position >= list_size)
        {
            Insert(input, file, line);
            return;
        }
        if (list_size == allocation_size && !Grow(file, line))
            return;
        for (unsigned int counter = list_size; counter != position; --counter)
            listArray[counter] = listArray[counter - 1];
        listArray[position] = input;
        ++list_size;
    }
    void Insert(const list_type& input, const char* file, unsigned int line)
    {
        if (list_size == allocation_size && !Grow(file, line))
            return;
        listArray[list_size++] = input;
    }
    void Replace(const list_type& input, const list_type filler, const unsigned int position,
                 const char* file, unsigned int line)
    {
        if (list_size > 0 && position < list_size)
            listArray[position] = input;
        else
        {
            while (list_size < position)
                Insert(filler, file, line);
            Insert(input, file, line);
        }
    }
    void Replace(const list_type& input)
    {
        if (list_size > 0)
            listArray[list_size - 1] = input;
    }
    // Shifts the later elements down; nothing for an index past the end.
    void RemoveAtIndex(const unsigned int position)
    {
        if (position >= list_size)
            return;
        for (unsigned int counter = position; counter < list_size - 1; ++counter)
            listArray[counter] = listArray[counter + 1];
        --list_size;
    }
    // The last element takes the removed one's place.
    void RemoveAtIndexFast(const unsigned int position)
    {
        if (position >= list_size)
            return;
        listArray[position] = listArray[--list_size];
    }
    void RemoveFromEnd(const unsigned num = 1) { list_size = num < list_size ? list_size - num : 0; }
    unsigned int GetIndexOf(const list_type& input) const
    {
        for (unsigned int i = 0; i < list_size; ++i)
            if (listArray[i] == input)
                return i;
        return (unsigned int)-1;
    }
    unsigned int Size() const { return list_size; }
    unsigned int AllocationSize() const { return allocation_size; }
    // Frees the array unless asked to keep one of at most 512 elements.
    void Clear(bool doNotDeallocateSmallBlocks, const char* file, unsigned int line)
    {
        if (allocation_size == 0)
            return;
        if (allocation_size > 512 || !doNotDeallocateSmallBlocks)
        {
            RakNet::OP_DELETE_ARRAY(listArray, file, line);
            allocation_size = 0;
            listArray = nullptr;
        }
        list_size = 0;
    }
    void Preallocate(unsigned countNeeded, const char* file, unsigned int line)
    {
        unsigned amountToAllocate = allocation_size == 0 ? 16 : allocation_size;
        while (amountToAllocate < countNeeded)
            amountToAllocate <<= 1;
        if (allocation_size < amountToAllocate)
            Reallocate(amountToAllocate, file, line);
    }
    void Compress(const char* file, unsigned int line)
    {
        if (allocation_size == 0 || list_size == allocation_size)
            return;
        if (list_size == 0)
        {
            Clear(false, file, line);
            return;
        }
        Reallocate(list_size, file, line);
    }

  private:
    bool Grow(const char* file, unsigned int line)
    {
        return Reallocate(allocation_size == 0 ? 16 : allocation_size * 2, file, line);
    }
    bool Reallocate(unsigned int count, const char* file, unsigned int line)
    {
        list_type* new_array = RakNet::OP_NEW_ARRAY<list_type>((int)count, file, line);
        if (new_array == nullptr)
            return false;
        for (unsigned int counter = 0; counter < list_size; ++counter)
            new_array[counter] = listArray[counter];
        if (allocation_size > 0)
            RakNet::OP_DELETE_ARRAY(listArray, file, line);
        listArray = new_array;
        allocation_size = count;
        return true;
    }
    void CopyFrom(const List& original_copy)
    {
        if (original_copy.list_size == 0)
            return;
        listArray =
            RakNet::OP_NEW_ARRAY<list_type>((int)original_copy.list_size, "RakNet/Sources/DS_List", __LINE__);
        if (listArray == nullptr)
            return;
        for (unsigned int counter = 0; counter < original_copy.list_size; ++counter)
            listArray[counter] = original_copy.listArray[counter];
        list_size = allocation_size = original_copy.list_size;
    }

    list_type* listArray;
    unsigned int list_size;
    unsigned int allocation_size;
};
} // namespace DataStructures
