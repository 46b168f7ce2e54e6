/*
 * Stores elements in one array where head marks the oldest element and tail the slot after the
 * newest, both wrapping to 0 at allocation_size. Equal indices mean empty, so Push enlarges the
 * array as soon as tail catches up with head. Positions given to operator[], PushAtHead and
 * RemoveAtIndex count from head, not from the start of the array.
 */
#pragma once

// A ring-buffer queue: first in, first out, growing before it can overflow.
#include "RakNet/Sources/RakMemoryOverride.h"

namespace DataStructures
{
template <class queue_type> class Queue
{
  public:
    Queue()
        : array(nullptr)
        , head(0)
        , tail(0)
        , allocation_size(0)
    {
    }
    ~Queue()
    {
        if (allocation_size > 0)
            RakNet::OP_DELETE_ARRAY(array, "RakNet/Sources/DS_Queue", __LINE__);
    }
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    void Push(const queue_type& input, const char* file, unsigned int line)
    {
        // The first push allocates 16 slots. allocation_size is set last, so it stays 0 if the
        // allocation fails and the next push tries again.
        if (allocation_size == 0)
        {
            array = RakNet::OP_NEW_ARRAY<queue_type>(16, file, line);
            if (array == nullptr)
                return;
            head = 0;
            tail = 1;
            array[0] = input;
            allocation_size = 16;
            return;
        }
        array[tail++] = input;
        if (tail == allocation_size)
            tail = 0;
        // Full: grow now, so that the next push has room.
        if (tail == head)
            Reallocate(allocation_size * 2, allocation_size, file, line);
    }
    // Index 0 puts the element at the front. With A, B, C and index 1, Push gives A, B, C, X;
    // shifting from the back gives A, B, B, C; then X goes to position 1: A, X, B, C. An index at
    // or beyond the new size leaves it at the end.
    void PushAtHead(const queue_type& input, unsigned index, const char* file, unsigned int line)
    {
        // Push to the end, then rotate the new element into place.
        Push(input, file, line);
        const unsigned int size = Size();
        if (size == 0 || index >= size)
            return;
        for (unsigned int i = size - 1; i > index; --i)
            (*this)[i] = (*this)[i - 1];
        (*this)[index] = input;
    }
    // The head element; the caller ensures the queue is not empty.
    queue_type Pop()
    {
        if (head == tail)
            return queue_type();
        // The slot is only passed over: its old value stays in the array until a later push
        // overwrites it or the array is freed.
        const unsigned int at = head;
        if (++head == allocation_size)
            head = 0;
        return array[at];
    }
    queue_type Peek() const
    {
        if (head == tail)
            return queue_type();
        return array[head];
    }
    queue_type PeekTail() const
    {
        if (head == tail)
            return queue_type();
        // When tail has wrapped to 0, the newest element sits in the last slot.
        return array[tail == 0 ? allocation_size - 1 : tail - 1];
    }
    // One subtraction is enough for the wrap while position is below Size; no bound is checked.
    // With 16 slots and head 14, position 3 is slot 1.
    queue_type& operator[](unsigned int position) const
    {
        const unsigned int at = head + position;
        return array[at >= allocation_size ? at - allocation_size : at];
    }
    void RemoveAtIndex(unsigned int position)
    {
        const unsigned int size = Size();
        if (position >= size)
            return;
        for (unsigned int i = position; i + 1 < size; ++i)
            (*this)[i] = (*this)[i + 1];
        tail = tail == 0 ? allocation_size - 1 : tail - 1;
    }
    // With 16 slots, head 14 and tail 3, the wrapped case gives 16 - 14 + 3 = 5.
    unsigned int Size() const { return head <= tail ? tail - head : allocation_size - head + tail; }
    bool IsEmpty() const { return head == tail; }
    unsigned int AllocationSize() const { return allocation_size; }
    // Frees an array of more than 32 elements; a smaller one is kept for reuse.
    void Clear(const char* file, unsigned int line)
    {
        if (allocation_size == 0)
            return;
        if (allocation_size > 32)
        {
            RakNet::OP_DELETE_ARRAY(array, file, line);
            array = nullptr;
            allocation_size = 0;
        }
        head = 0;
        tail = 0;
    }
    void ClearAndForceAllocation(int size, const char* file, unsigned int line)
    {
        if (allocation_size > 0)
            RakNet::OP_DELETE_ARRAY(array, file, line);
        array = nullptr;
        allocation_size = 0;
        head = tail = 0;
        if (size <= 0)
            return;
        array = RakNet::OP_NEW_ARRAY<queue_type>(size, file, line);
        if (array != nullptr)
            allocation_size = (unsigned int)size;
    }
    // The smallest power of two greater than the size.
    void Compress(const char* file, unsigned int line)
    {
        if (allocation_size == 0)
            return;
        // Five elements give 8 slots and eight give 16: the spare slot keeps tail from equalling
        // head after the copy.
        unsigned int newAllocationSize = 1;
        while (newAllocationSize <= Size())
            newAllocationSize <<= 1;
        Reallocate(newAllocationSize, Size(), file, line);
    }
    bool Find(const queue_type& q) const
    {
        for (unsigned int i = 0; i < Size(); ++i)
            if ((*this)[i] == q)
                return true;
        return false;
    }

  private:
    // size is passed: a full queue (head == tail after a push) looks empty.
    void Reallocate(unsigned int count, unsigned int size, const char* file, unsigned int line)
    {
        queue_type* new_array = RakNet::OP_NEW_ARRAY<queue_type>((int)count, file, line);
        if (new_array == nullptr)
            return;
        // The copy unrolls the ring so that the oldest element lands in slot 0; it needs the old
        // allocation_size, which is replaced only afterwards.
        for (unsigned int counter = 0; counter < size; ++counter)
            new_array[counter] = array[(head + counter) % allocation_size];
        RakNet::OP_DELETE_ARRAY(array, file, line);
        array = new_array;
        head = 0;
        tail = size;
        allocation_size = count;
    }

    queue_type* array;
    unsigned int head;
    unsigned int tail;
    unsigned int allocation_size;
};
} // namespace DataStructures
