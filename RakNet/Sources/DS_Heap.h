#pragma once

// A binary heap of (weight, element) nodes in array order; the transport uses the minimum-at-top
// form with 64-bit weights.
#include "RakNet/Sources/DS_List.h"

namespace DataStructures
{
template <class weight_type, class data_type, bool isMaxHeap> class Heap
{
  public:
    struct HeapNode
    {
        HeapNode() {}
        HeapNode(const weight_type& w, const data_type& d)
            : weight(w)
            , data(d)
        {
        }
        weight_type weight;
        data_type data;
    };

    Heap()
        : optimizeNextSeriesPush(false)
    {
    }

    void Push(const weight_type& weight, const data_type& data, const char* file, unsigned int line)
    {
        unsigned currentIndex = heap.Size();
        heap.Insert(HeapNode(weight, data), file, line);
        if (heap.Size() == currentIndex)
            return;
        while (currentIndex != 0)
        {
            const unsigned parentIndex = Parent(currentIndex);
            if (!Before(weight, heap[parentIndex].weight))
                break;
            Swap(currentIndex, parentIndex);
            currentIndex = parentIndex;
        }
    }
    // For a run of weights in heap order: once a weight is not before any of the last level's
    // nodes, it and the rest of the run are appended where they stand.
    void PushSeries(const weight_type& weight, const data_type& data, const char* file, unsigned int line)
    {
        if (!optimizeNextSeriesPush)
        {
            const unsigned size = heap.Size();
            const unsigned parentIndex = size > 0 ? Parent(size) : 0;
            for (unsigned i = parentIndex; i < size; ++i)
            {
                if (Before(weight, heap[i].weight))
                {
                    Push(weight, data, file, line);
                    return;
                }
            }
            heap.Insert(HeapNode(weight, data), file, line);
            optimizeNextSeriesPush = true;
            return;
        }
        heap.Insert(HeapNode(weight, data), file, line);
    }
    void StartSeries() { optimizeNextSeriesPush = false; }

    // Removes and returns the element at startingIndex (0 for the top); the heap is not empty.
    data_type Pop(const unsigned startingIndex)
    {
        data_type returnValue = heap[startingIndex].data;
        heap[startingIndex] = heap[heap.Size() - 1];
        heap.RemoveFromEnd();
        unsigned currentIndex = startingIndex;
        const unsigned size = heap.Size();
        if (currentIndex >= size)
            return returnValue;
        const weight_type currentWeight = heap[currentIndex].weight;
        while (true)
        {
            const unsigned leftChild = LeftChild(currentIndex);
            const unsigned rightChild = RightChild(currentIndex);
            if (leftChild >= size)
                return returnValue;
            unsigned child = leftChild;
            // The right child is taken when the left one is not before it.
            if (rightChild < size && !Before(heap[leftChild].weight, heap[rightChild].weight))
                child = rightChild;
            if (!Before(heap[child].weight, currentWeight))
                return returnValue;
            Swap(child, currentIndex);
            currentIndex = child;
        }
    }
    data_type Peek(const unsigned startingIndex = 0) const { return heap[startingIndex].data; }
    weight_type PeekWeight(const unsigned startingIndex = 0) const { return heap[startingIndex].weight; }
    void Clear(bool doNotDeallocateSmallBlocks, const char* file, unsigned int line)
    {
        heap.Clear(doNotDeallocateSmallBlocks, file, line);
    }
    data_type& operator[](const unsigned int position) const { return heap[position].data; }
    unsigned Size() const { return heap.Size(); }

  private:
    static bool Before(const weight_type& a, const weight_type& b) { return isMaxHeap ? a > b : a < b; }
    static unsigned LeftChild(const unsigned i) { return i * 2 + 1; }
    static unsigned RightChild(const unsigned i) { return i * 2 + 2; }
    static unsigned Parent(const unsigned i) { return (i - 1) / 2; }
    void Swap(const unsigned i, const unsigned j)
    {
        HeapNode temp = heap[i];
        heap[i] = heap[j];
        heap[j] = temp;
    }

    List<HeapNode> heap;
    bool optimizeNextSeriesPush;
};
} // namespace DataStructures
