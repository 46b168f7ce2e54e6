/*
 * Drives the containers through growth, ordering, lookup and removal, and the range list through
 * its byte form as well. Small hand-written cases fix the exact results, while the ordered list,
 * heap and B+ tree are also run against a sorted vector with fixed random seeds, so a failure
 * repeats. Helpers turn lists, ranges and streams into vectors or text that a failed check can
 * print. Each test owns its containers, and only the last one uses a second thread.
 */
#include "RakNet/Sources/DS_BPlusTree.h"
#include "RakNet/Sources/DS_BinarySearchTree.h"
#include "RakNet/Sources/DS_Heap.h"
#include "RakNet/Sources/DS_LinkedList.h"
#include "RakNet/Sources/DS_List.h"
#include "RakNet/Sources/DS_Map.h"
#include "RakNet/Sources/DS_OrderedList.h"
#include "RakNet/Sources/DS_Queue.h"
#include "RakNet/Sources/DS_RangeList.h"
#include "RakNet/Sources/DS_ThreadsafeAllocatingQueue.h"
#include "RakNet/Sources/RakNetTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace DataStructures;

namespace
{
// Handed with __LINE__ to the container calls that take a file and a line.
const char* const kFile = "Tests/RakNet/Sources/TransportContainerTests";

template <class T> std::vector<T> Contents(const List<T>& list)
{
    std::vector<T> out;
    for (unsigned i = 0; i < list.Size(); ++i)
        out.push_back(list[i]);
    return out;
}

// Lists the ranges in stored order with both ends inclusive, so 1 to 3 followed by 9 gives
// "[1,3][9,9]".
std::string Ranges(const RangeList<RakNet::uint24_t>& list)
{
    std::string out;
    for (unsigned i = 0; i < list.Size(); ++i)
        out += "[" + std::to_string(list.ranges[i].minIndex.val) + "," +
               std::to_string(list.ranges[i].maxIndex.val) + "]";
    return out;
}

std::string StreamHex(const RakNet::BitStream& stream)
{
    char text[256];
    stream.PrintHex(text, sizeof(text));
    std::string out(text);
    // The printed text ends in a separator, which is dropped so that expected values need no
    // trailing space. An empty text has nothing to drop, and pop_back on it would be undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}
} // namespace

TEST(TransportContainerTests, ListGrowsByDoublingAndShiftsOnInsertAndRemove)
{
    List<char> list;
    // No storage is taken until the first insert, which reserves 16 places at once.
    EXPECT_EQ(list.AllocationSize(), 0u);
    list.Insert('a', kFile, __LINE__);
    EXPECT_EQ(list.AllocationSize(), 16u);
    list.Insert('b', kFile, __LINE__);
    list.Insert('x', 0, kFile, __LINE__);
    EXPECT_EQ(Contents(list), (std::vector<char>{'x', 'a', 'b'}));
    // Index 5 lies past the three elements, and the call leaves the list as it was.
    list.RemoveAtIndex(5);
    EXPECT_EQ(list.Size(), 3u);
    list.RemoveAtIndex(0);
    EXPECT_EQ(Contents(list), (std::vector<char>{'a', 'b'}));
    // The two elements left and these 15 make 17, one more than 16 places hold, so the storage
    // doubles once.
    for (int i = 0; i < 15; ++i)
        list.Insert('z', kFile, __LINE__);
    EXPECT_EQ(list.AllocationSize(), 32u);
    List<char> copy(list);
    // A copy reserves just the 17 places in use, not the 32 of its source.
    EXPECT_EQ(copy.AllocationSize(), 17u);
    // With true the elements go but the storage stays for reuse; false gives the storage back too.
    list.Clear(true, kFile, __LINE__);
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.AllocationSize(), 32u);
    list.Clear(false, kFile, __LINE__);
    EXPECT_EQ(list.AllocationSize(), 0u);
    list.Preallocate(100, kFile, __LINE__);
    // The request is raised to a power of two: 16, 32, 64, 128.
    EXPECT_EQ(list.AllocationSize(), 128u);
}

TEST(TransportContainerTests, QueueGrowsAtItsSixteenthPushAndKeepsOrderAcrossTheWrap)
{
    Queue<int> queue;
    // Fifteen elements still fit in 16 places; the next push doubles the storage instead of using
    // the last one.
    for (int i = 0; i < 15; ++i)
        queue.Push(i, kFile, __LINE__);
    EXPECT_EQ(queue.AllocationSize(), 16u);
    queue.Push(15, kFile, __LINE__);
    EXPECT_EQ(queue.AllocationSize(), 32u);
    EXPECT_EQ(queue.Size(), 16u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(queue.Pop(), i);
    // Ten pops have freed the front of the 32 places. These 24 pushes bring the total to 40, so
    // the later ones wrap into the freed part, and the 30 elements held still fit without growth.
    for (int i = 16; i < 40; ++i)
        queue.Push(i, kFile, __LINE__);
    // Index 0 is the oldest element, wherever it lies in the storage.
    EXPECT_EQ(queue[0], 10);
    std::vector<int> popped;
    while (!queue.IsEmpty())
        popped.push_back(queue.Pop());
    std::vector<int> expected;
    for (int i = 10; i < 40; ++i)
        expected.push_back(i);
    EXPECT_EQ(popped, expected);
    queue.Push(1, kFile, __LINE__);
    queue.Compress(kFile, __LINE__);
    // The drained queue kept its storage; with one element in it, Compress shrinks that to two
    // places.
    EXPECT_EQ(queue.AllocationSize(), 2u);
    EXPECT_EQ(queue.Pop(), 1);
    queue.Clear(kFile, __LINE__);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(TransportContainerTests, OrderedListAndMapKeepUniqueKeysInOrder)
{
    OrderedList<int, int> list;
    for (int v : {1, 3, 7})
        list.Insert(v, v, true, kFile, __LINE__);
    // The result is the position taken: 5 goes between 3 and 7, at index 2.
    EXPECT_EQ(list.Insert(5, 5, true, kFile, __LINE__), 2u);
    // A duplicate key returns the largest unsigned value and leaves the list unchanged, so the
    // size stays 4.
    EXPECT_EQ(list.Insert(3, 3, true, kFile, __LINE__), (unsigned)-1);
    EXPECT_EQ(list.Size(), 4u);
    bool found;
    // For a key that is absent the index is the place where it would go. 6 would stand at 3, the
    // index 7 has now, so only the found flag tells the two cases apart.
    EXPECT_EQ(list.GetIndexFromKey(6, &found), 3u);
    EXPECT_FALSE(found);
    EXPECT_EQ(list.GetIndexFromKey(7, &found), 3u);
    EXPECT_TRUE(found);
    // Against a sorted set of random keys.
    std::mt19937 random(5);
    OrderedList<int, int> big;
    std::vector<int> reference;
    // 500 draws from 300 possible keys give at least 200 duplicates, so both outcomes of Insert
    // are exercised.
    for (int i = 0; i < 500; ++i)
    {
        const int key = (int)(random() % 300);
        const bool inserted = big.Insert(key, key, true, kFile, __LINE__) != (unsigned)-1;
        const bool fresh = std::find(reference.begin(), reference.end(), key) == reference.end();
        EXPECT_EQ(inserted, fresh);
        if (fresh)
            reference.push_back(key);
    }
    std::sort(reference.begin(), reference.end());
    ASSERT_EQ(big.Size(), reference.size());
    for (unsigned i = 0; i < big.Size(); ++i)
        ASSERT_EQ(big[i], reference[i]);

    Map<int, std::string> map;
    map.Set(2, "two");
    map.Set(1, "one");
    // Setting a key that is present replaces its value and adds no entry.
    map.Set(2, "deux");
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_TRUE(map.Has(1));
    EXPECT_FALSE(map.Has(3));
    EXPECT_EQ(map.Get(2), "deux");
    // Positions follow key order, not the order of the Set calls.
    EXPECT_EQ(map.GetKeyAtIndex(0), 1);
    EXPECT_TRUE(map.Delete(1));
    EXPECT_FALSE(map.Delete(1));
}

TEST(TransportContainerTests, HeapPopsSmallestFirstAndSeriesAppendInOrder)
{
    Heap<uint64_t, int, false> heap;
    heap.Push(5, 50, kFile, __LINE__);
    heap.Push(3, 30, kFile, __LINE__);
    // An equal weight is kept as a second entry. How ties are ordered is not checked, only the
    // weights.
    heap.Push(3, 31, kFile, __LINE__);
    std::vector<uint64_t> weights;
    while (heap.Size() > 0)
    {
        // The weight has to be read before Pop, which removes the entry and returns its data.
        weights.push_back(heap.PeekWeight());
        heap.Pop(0);
    }
    EXPECT_EQ(weights, (std::vector<uint64_t>{3, 3, 5}));

    // A series of rising weights is appended where it stands and pops in the order pushed.
    heap.Push(1, 0, kFile, __LINE__);
    // Called before the first PushSeries. The entry of weight 1 is already in the heap, so the
    // series of weights 11 to 30 follows it and 21 values come out in all.
    heap.StartSeries();
    for (int i = 1; i <= 20; ++i)
        heap.PushSeries(10 + (uint64_t)i, i, kFile, __LINE__);
    std::vector<int> order;
    while (heap.Size() > 0)
        order.push_back(heap.Pop(0));
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(order[(size_t)i], i);

    // Random weights pop sorted.
    std::mt19937 random(9);
    std::vector<uint64_t> pushed;
    for (int i = 0; i < 300; ++i)
    {
        // Weights below 50 for 300 entries force many ties.
        const uint64_t w = random() % 50;
        pushed.push_back(w);
        heap.Push(w, i, kFile, __LINE__);
    }
    std::sort(pushed.begin(), pushed.end());
    for (uint64_t w : pushed)
    {
        ASSERT_EQ(heap.PeekWeight(), w);
        heap.Pop(0);
    }
}

TEST(TransportContainerTests, RangeListInsertsByItsRuleAndSerializesItsAcknowledgementForm)
{
    struct Case
    {
        // Numbers in the order they are inserted, which can change the resulting ranges.
        std::vector<unsigned> inserts;
        const char* ranges;
    };
    const Case cases[] = {
        {{5, 7, 6}, "[5,7]"},
        {{1, 2, 3, 4, 5, 3}, "[1,5]"},
        {{1, 2, 3, 10, 11, 12, 4}, "[1,3][4,4][10,12]"},
        {{10, 4, 1}, "[1,1][4,4][10,10]"},
        {{10, 12, 11}, "[10,12]"},
        {{5, 4, 3}, "[3,5]"},
    };
    for (const Case& c : cases)
    {
        RangeList<RakNet::uint24_t> list;
        for (unsigned n : c.inserts)
            list.Insert(n);
        EXPECT_EQ(Ranges(list), c.ranges);
    }
    RangeList<RakNet::uint24_t> single;
    single.Insert(5);
    RakNet::BitStream out;
    // The result, 56, is not the stream's length, which is six bytes or 48 bits.
    EXPECT_EQ(single.Serialize(&out, 1000, false), 56u);
    // A 16-bit count with its high byte first, a byte of 1 for a range of one number, then the
    // number in three bytes with the low byte first.
    EXPECT_EQ(StreamHex(out), "00 01 01 05 00 00");
    RangeList<RakNet::uint24_t> range;
    range.Insert(5);
    range.Insert(6);
    range.Insert(7);
    RakNet::BitStream rangeOut;
    range.Serialize(&rangeOut, 1000, false);
    // A byte of 0 announces a true range, so both its ends follow.
    EXPECT_EQ(StreamHex(rangeOut), "00 01 00 05 00 00 07 00 00");
    RakNet::BitStream tight;
    // 80 bits do not admit even one entry, so a count of zero goes out. With true, written ranges
    // are taken off the list; this one was not written and stays.
    EXPECT_EQ(range.Serialize(&tight, 80, true), 16u);
    EXPECT_EQ(StreamHex(tight), "00 00");
    EXPECT_EQ(range.Size(), 1u);

    RangeList<RakNet::uint24_t> read;
    EXPECT_TRUE(read.Deserialize(&rangeOut));
    EXPECT_EQ(Ranges(read), "[5,7]");
    // A budget for one of two ranges leaves the other for the next datagram.
    RangeList<RakNet::uint24_t> two;
    for (unsigned n : {1u, 2u, 9u})
        two.Insert(n);
    RakNet::BitStream first;
    two.Serialize(&first, 81 + 71, true);
    // [1,2] was written and removed; [9,9] did not fit the budget and waits.
    EXPECT_EQ(Ranges(two), "[9,9]");

    // Truncated or inverted entries fail, keeping what was read.
    RakNet::BitStream inverted;
    // Claims two entries: the single number 3, then a range from 9 down to 8.
    inverted.Write((unsigned short)2);
    inverted.Write((unsigned char)1);
    inverted.Write(RakNet::uint24_t(3));
    inverted.Write((unsigned char)0);
    inverted.Write(RakNet::uint24_t(9));
    inverted.Write(RakNet::uint24_t(8));
    EXPECT_FALSE(read.Deserialize(&inverted));
    // The [5,7] read earlier is gone, so a read clears the list first, even when it fails later.
    EXPECT_EQ(Ranges(read), "[3,3]");
    RakNet::BitStream truncated;
    // Promises 60000 entries but holds one byte after the count, so the read must end with the
    // data.
    truncated.Write((unsigned short)60000);
    truncated.Write((unsigned char)7);
    EXPECT_FALSE(read.Deserialize(&truncated));
    EXPECT_EQ(read.Size(), 0u);
}

TEST(TransportContainerTests, BPlusTreeKeepsEveryKeyInItsLeafChainThroughInsertsAndDeletes)
{
    BPlusTree<unsigned, unsigned, 16> tree;
    // A page holds 16 keys, so the seventeenth splits the one leaf into two.
    for (unsigned k = 0; k < 17; ++k)
        EXPECT_TRUE(tree.Insert(k, k * 10));
    EXPECT_FALSE(tree.Insert(3, 0));
    unsigned leaves = 0;
    std::vector<unsigned> keys;
    // Leaves are linked in key order, so following next and taking the first size keys of each
    // leaf yields the whole tree sorted.
    for (auto* leaf = tree.GetListHead(); leaf != nullptr; leaf = leaf->next, ++leaves)
        for (int i = 0; i < leaf->size; ++i)
            keys.push_back(leaf->keys[i]);
    EXPECT_EQ(leaves, 2u);
    ASSERT_EQ(keys.size(), 17u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    // Random inserts and deletes against a sorted reference.
    std::mt19937 random(17);
    // Starts with the 17 keys already in the tree and is kept sorted throughout, as binary_search
    // and lower_bound require.
    std::vector<unsigned> reference(keys);
    for (int step = 0; step < 4000; ++step)
    {
        const unsigned key = random() % 700;
        const bool present = std::binary_search(reference.begin(), reference.end(), key);
        // About two steps in three insert and the rest delete, so pages both split and empty while
        // keys below 700 come and go.
        if (random() % 3 != 0)
        {
            ASSERT_EQ(tree.Insert(key, key * 10), !present);
            if (!present)
                reference.insert(std::lower_bound(reference.begin(), reference.end(), key), key);
        }
        else
        {
            unsigned value = 0;
            // The call hands back the removed value, which proves that the right entry went.
            ASSERT_EQ(tree.Delete(key, value), present);
            if (present)
            {
                EXPECT_EQ(value, key * 10);
                reference.erase(std::lower_bound(reference.begin(), reference.end(), key));
            }
        }
    }
    std::vector<unsigned> walked;
    for (auto* leaf = tree.GetListHead(); leaf != nullptr; leaf = leaf->next)
        for (int i = 0; i < leaf->size; ++i)
            walked.push_back(leaf->keys[i]);
    EXPECT_EQ(walked, reference);
    for (unsigned key : reference)
    {
        unsigned value = 0;
        ASSERT_TRUE(tree.Get(key, value));
        ASSERT_EQ(value, key * 10);
    }
    // Static, so the lambda can use it without a capture. It outlives a run of the test, hence the
    // clear before use.
    static std::vector<int> positions;
    positions.clear();
    tree.ForEachData([](unsigned, int index) { positions.push_back(index); });
    EXPECT_EQ(positions.size(), reference.size());
    for (unsigned key : reference)
        ASSERT_TRUE(tree.Delete(key));
    // Once the last key is deleted no empty leaf remains as the head.
    EXPECT_EQ(tree.GetListHead(), nullptr);
    EXPECT_FALSE(tree.Delete(1));
}

TEST(TransportContainerTests, SearchTreesFindTheirElementsAndTheBalancedOneStaysShallow)
{
    AVLBalancedBinarySearchTree<int> avl;
    BinarySearchTree<int> plain;
    // Rising keys are the worst case for an unbalanced tree, which would become a chain of 1000.
    // The plain tree gets each of 50 values twenty times and keeps one of each.
    for (int i = 0; i < 1000; ++i)
    {
        avl.Add(i, kFile, __LINE__);
        plain.Add(i % 50, kFile, __LINE__);
    }
    EXPECT_EQ(avl.Size(), 1000u);
    EXPECT_EQ(plain.Size(), 50u);
    // A balanced tree of 15 levels needs at least 1596 nodes, so 1000 nodes can have 14 at most.
    EXPECT_LE(avl.Height(), 14);
    for (int i = 0; i < 1000; i += 2)
        avl.Del(i, kFile, __LINE__);
    EXPECT_EQ(avl.Size(), 500u);
    EXPECT_LE(avl.Height(), 13);
    ASSERT_NE(avl.GetPointerToNode(501), nullptr);
    EXPECT_EQ(*avl.GetPointerToNode(501), 501);
    EXPECT_EQ(avl.GetPointerToNode(500), nullptr);
    // The walk writes into the caller's array, which must have room for Size() elements.
    std::vector<int> inOrder(avl.Size());
    avl.DisplayInorder(inOrder.data());
    EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end()));
    plain.Del(7, kFile, __LINE__);
    EXPECT_FALSE(plain.IsIn(7));
    avl.Clear(kFile, __LINE__);
    EXPECT_EQ(avl.Size(), 0u);
}

TEST(TransportContainerTests, LinkedListsInsertBeforeAndAddAfterTheCurrentNode)
{
    CircularLinkedList<int> ring;
    ring.Add(1);
    ring.Add(3);
    ring.Add(2);
    // Current is the head (1); additions went after it.
    EXPECT_EQ(ring.Peek(), 1);
    ++ring;
    EXPECT_EQ(ring.Peek(), 2);
    // Two more steps pass 3 and wrap round to 1, which shows the ring's order is 1, 2, 3.
    ++ring;
    ++ring;
    EXPECT_EQ(ring.Peek(), 1);
    // Goes in before the current node; as that was the head, 0 becomes the new beginning.
    ring.Insert(0);
    ring.Beginning();
    EXPECT_EQ(ring.Peek(), 0);
    ring.End();
    EXPECT_EQ(ring.Peek(), 3);
    EXPECT_EQ(ring.Pop(), 3);
    // Taking out the last node moves the current position round to the first.
    EXPECT_EQ(ring.Peek(), 0);
    EXPECT_EQ(ring.Size(), 3u);

    LinkedList<int> line;
    line.Add(1);
    line.Add(2);
    // Three steps on a list of two nodes stop at the last one, since this list does not wrap.
    ++line;
    ++line;
    ++line;
    EXPECT_EQ(line.Peek(), 2);
    line.Del();
    // With no node after the deleted one, the position falls back to the one before it.
    EXPECT_EQ(line.Peek(), 1);
    line.Clear();
    EXPECT_EQ(line.Size(), 0u);
}

TEST(TransportContainerTests, ThreadsafeAllocatingQueueHandsElementsAcrossThreads)
{
    struct Item
    {
        // The starting value shows whether Allocate builds the element afresh: a block used again
        // without that would still hold an old number.
        int value = -1;
    };
    ThreadsafeAllocatingQueue<Item> queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.PopInaccurate(), nullptr);
    std::thread producer(
        [&queue]
        {
            for (int i = 0; i < 1000; ++i)
            {
                Item* item = queue.Allocate(kFile, __LINE__);
                ASSERT_EQ(item->value, -1);
                item->value = i;
                queue.Push(item);
            }
        });
    int next = 0;
    while (next < 1000)
    {
        Item* item = queue.Pop();
        // Pop does not wait; null means nothing is queued yet, so the loop tries again.
        if (item == nullptr)
            continue;
        // One producer and one consumer, so the numbers must arrive in the order pushed.
        ASSERT_EQ(item->value, next++);
        queue.Deallocate(item, kFile, __LINE__);
    }
    // The thread uses the queue by reference and must have ended before the queue is destroyed.
    producer.join();
    // Leaves an element queued, so Clear has one to release.
    queue.Push(queue.Allocate(kFile, __LINE__));
    queue.Clear(kFile, __LINE__);
    EXPECT_TRUE(queue.IsEmpty());
}
