#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <memory>
#include <vector>

namespace
{
AtomicNode* NewNode(uintptr_t value)
{
    AtomicNode* node = new (ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16)) AtomicNode();
    node->data[0] = reinterpret_cast<void*>(value);
    node->data[1] = reinterpret_cast<void*>(value + 1);
    node->data[2] = reinterpret_cast<void*>(value + 2);
    return node;
}

uintptr_t Word(const AtomicNode* node, int index)
{
    return reinterpret_cast<uintptr_t>(node->data[index]);
}
} // namespace

TEST(AtomicQueue, DequeueHandsBackThePreviousDummyWithTheEnqueuedData)
{
    AtomicQueue* queue = CreateAtomicQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_TRUE(queue->IsEmptyToTail());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    AtomicNode* a = NewNode(100);
    AtomicNode* b = NewNode(200);
    queue->Enqueue(a);
    queue->Enqueue(b);
    EXPECT_FALSE(queue->IsEmpty());
    EXPECT_FALSE(queue->IsEmptyToTail());

    // A becomes the dummy; the node returned carries A's words.
    AtomicNode* first = queue->Dequeue();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, a);
    EXPECT_EQ(Word(first, 0), 100u);
    EXPECT_EQ(Word(first, 1), 101u);
    EXPECT_EQ(Word(first, 2), 102u);
    EXPECT_FALSE(queue->IsEmptyToTail());

    AtomicNode* second = queue->Dequeue();
    EXPECT_EQ(second, a);
    EXPECT_EQ(Word(second, 0), 200u);
    EXPECT_EQ(Word(second, 2), 202u);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_TRUE(queue->IsEmptyToTail());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    // Emptied again, the queue holds only B (its dummy), which DestroyAtomicQueue frees.
    ORVEX_FREE(kMemThread, first);
    ORVEX_FREE(kMemThread, second);
    DestroyAtomicQueue(queue);
}

TEST(AtomicQueue, EnqueueAllKeepsTheChainsOrder)
{
    AtomicNode dummy = {};
    AtomicQueue queue(&dummy);
    AtomicNode nodes[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        nodes[i].data[0] = reinterpret_cast<void*>(uintptr_t(i));
        if (i > 0)
            nodes[i - 1].Link(&nodes[i]);
    }
    queue.Enqueue(&nodes[0]);
    queue.EnqueueAll(&nodes[1], &nodes[3]);
    for (uintptr_t i = 0; i < 4; ++i)
    {
        AtomicNode* node = queue.Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Word(node, 0), i);
    }
    EXPECT_EQ(queue.Dequeue(), nullptr);
}

namespace
{
bool IsBelow300(void* const* data)
{
    return reinterpret_cast<uintptr_t>(data[0]) < 300;
}
} // namespace

TEST(AtomicQueue, DequeueRunTakesTheUnconditionalElementsThenWhileTheTestHolds)
{
    struct Case
    {
        unsigned int max, unconditional;
        uintptr_t expected[5]; // the first words of the elements taken, 0 after the last
    };
    // The queue holds 100, 200, 300, 400 (IsBelow300 refuses the last two).
    const Case cases[] = {
        {4, 1, {100, 200}},           // stops at the first refused
        {4, 0, {100, 200}},           // the oldest tested too
        {1, 0, {100}},                // max bounds the run
        {4, 3, {100, 200, 300}},      // unconditional ones are taken even when refused
        {9, 9, {100, 200, 300, 400}}, // up to the end
        {0, 0, {}},                   // nothing asked
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "max " << c.max << " unconditional " << c.unconditional);
        AtomicNode dummy = {};
        AtomicQueue queue(&dummy);
        AtomicNode elements[4] = {};
        for (int i = 0; i < 4; ++i)
        {
            for (int w = 0; w < 3; ++w)
                elements[i].data[w] = reinterpret_cast<void*>(uintptr_t(100 * (i + 1) + w));
            queue.Enqueue(&elements[i]);
        }
        AtomicNode* nodes[AtomicQueue::kMaxRun];
        const unsigned int count = queue.DequeueRun(nodes, c.max, c.unconditional, IsBelow300);
        unsigned int expected = 0;
        while (expected < 5 && c.expected[expected] != 0)
            ++expected;
        ASSERT_EQ(count, expected);
        for (unsigned int i = 0; i < count; ++i)
        {
            // The nodes handed back are the old dummy and the elements before the new one.
            EXPECT_EQ(nodes[i], i == 0 ? &dummy : &elements[i - 1]);
            for (int w = 0; w < 3; ++w)
                EXPECT_EQ(Word(nodes[i], w), c.expected[i] + w);
        }
        // The rest follows in order.
        for (uintptr_t next = 100 * (count + 1); next <= 400; next += 100)
        {
            AtomicNode* node = queue.Dequeue();
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(Word(node, 0), next);
        }
        EXPECT_TRUE(queue.IsEmpty());
        EXPECT_EQ(queue.DequeueRun(nodes, 4, 1, IsBelow300), 0u);
    }
}

TEST(AtomicList, ClearSucceedsOnlyWithTheCurrentPointerAndTag)
{
    AtomicList list;
    list.Init();
    EXPECT_EQ(list.Peek(), nullptr);
    EXPECT_EQ(list.Tag(), 0);

    int item = 0;
    list.Reset(&item, 6);
    int tag = -1;
    EXPECT_EQ(list.Load(tag), &item);
    EXPECT_EQ(tag, 6);

    EXPECT_EQ(list.Clear(&item, 5), nullptr); // stale tag, same pointer
    EXPECT_EQ(list.Peek(), &item);
    EXPECT_EQ(list.Clear(&item, 6), &item);
    EXPECT_EQ(list.Load(tag), nullptr);
    EXPECT_EQ(tag, 7);
    EXPECT_EQ(list.Clear(&item, 6), nullptr);

    list.Touch(9);
    EXPECT_EQ(list.Peek(), nullptr);
    EXPECT_EQ(list.Tag(), 9);

    // The tag is 32 bits and wraps as an int does.
    list.Reset(&item, -1);
    EXPECT_EQ(list.Clear(&item, -1), &item);
    EXPECT_EQ(list.Tag(), 0);
}

namespace
{
// Producers take nodes from a shared pool (so nodes are reused while other threads still look at
// them, the case the change counters guard against) and enqueue (producer, sequence); consumers
// dequeue, record and give the node back to the pool.
struct QueueStress
{
    enum
    {
        kProducers = 8,
        kConsumers = 4,
        kItemsPerProducer = 100000,
        kPoolNodes = 4096
    };

    AtomicQueue* queue;
    AtomicStack pool;
    int producersDone = 0;
    bool orderBroken = false;
    std::unique_ptr<unsigned char[]> seen{new unsigned char[kProducers * kItemsPerProducer]()};
};

struct ProducerArgs
{
    QueueStress* stress;
    uintptr_t producer;
};

void* ProducerEntry(void* userData)
{
    ProducerArgs* args = static_cast<ProducerArgs*>(userData);
    QueueStress* stress = args->stress;
    for (uintptr_t sequence = 0; sequence < QueueStress::kItemsPerProducer; ++sequence)
    {
        AtomicNode* node;
        while ((node = stress->pool.Pop()) == nullptr)
            sched_yield();
        // Atomic stores: a consumer that lost its swap may still be reading this reused node's
        // words (it discards them).
        __atomic_store_n(&node->data[0], reinterpret_cast<void*>(args->producer), __ATOMIC_RELAXED);
        __atomic_store_n(&node->data[1], reinterpret_cast<void*>(sequence), __ATOMIC_RELAXED);
        stress->queue->Enqueue(node);
    }
    __atomic_add_fetch(&stress->producersDone, 1, __ATOMIC_SEQ_CST);
    return nullptr;
}

// Called on words other consumers may be rewriting: it only looks at the value.
bool IsEvenSequence(void* const* data)
{
    return (reinterpret_cast<uintptr_t>(data[1]) & 1) == 0;
}

struct ConsumerArgs
{
    QueueStress* stress;
    // 0: Dequeue; otherwise runs of up to max, the first unconditional ones and then even sequences.
    unsigned int max;
    unsigned int unconditional;
};

void* ConsumerEntry(void* userData)
{
    const ConsumerArgs* args = static_cast<const ConsumerArgs*>(userData);
    QueueStress* stress = args->stress;
    intptr_t last[QueueStress::kProducers];
    for (intptr_t& value : last)
        value = -1;
    for (;;)
    {
        AtomicNode* nodes[AtomicQueue::kMaxRun];
        unsigned int count;
        if (args->max == 0)
            count = (nodes[0] = stress->queue->Dequeue()) != nullptr ? 1 : 0;
        else
            count = stress->queue->DequeueRun(nodes, args->max, args->unconditional, IsEvenSequence);
        if (count == 0)
        {
            if (__atomic_load_n(&stress->producersDone, __ATOMIC_SEQ_CST) == QueueStress::kProducers &&
                stress->queue->IsEmpty())
                break;
            sched_yield();
            continue;
        }
        for (unsigned int i = 0; i < count; ++i)
        {
            AtomicNode* node = nodes[i];
            const uintptr_t producer = Word(node, 0);
            const intptr_t sequence = (intptr_t)Word(node, 1);
            stress->pool.Push(node);
            if (producer >= QueueStress::kProducers || sequence >= QueueStress::kItemsPerProducer ||
                (args->max != 0 && i >= args->unconditional && (sequence & 1) != 0))
            {
                __atomic_store_n(&stress->orderBroken, true, __ATOMIC_SEQ_CST);
                continue;
            }
            // Each consumer's dequeues are a subsequence of the queue's order.
            if (sequence <= last[producer])
                __atomic_store_n(&stress->orderBroken, true, __ATOMIC_SEQ_CST);
            last[producer] = sequence;
            __atomic_add_fetch(&stress->seen[producer * QueueStress::kItemsPerProducer + sequence], 1,
                               __ATOMIC_RELAXED);
        }
    }
    return nullptr;
}
} // namespace

TEST(AtomicQueue, ManyProducersAndConsumersLoseNothingAndKeepEachProducersOrder)
{
    std::unique_ptr<QueueStress> stress(new QueueStress());
    std::vector<AtomicNode> nodes(QueueStress::kPoolNodes + 1);
    AtomicQueue queue(&nodes[0]);
    stress->queue = &queue;
    for (size_t i = 1; i < nodes.size(); ++i)
        stress->pool.Push(&nodes[i]);

    Thread consumers[QueueStress::kConsumers];
    Thread producers[QueueStress::kProducers];
    ProducerArgs args[QueueStress::kProducers];
    // Plain dequeues beside runs that start with one element or with none.
    const ConsumerArgs consumerArgs[QueueStress::kConsumers] = {
        {stress.get(), 0, 0}, {stress.get(), 5, 1}, {stress.get(), 0, 0}, {stress.get(), 100, 0}};
    for (int i = 0; i < QueueStress::kConsumers; ++i)
        consumers[i].Run(ConsumerEntry, const_cast<ConsumerArgs*>(&consumerArgs[i]));
    for (int i = 0; i < QueueStress::kProducers; ++i)
    {
        args[i] = ProducerArgs{stress.get(), uintptr_t(i)};
        producers[i].Run(ProducerEntry, &args[i]);
    }
    for (Thread& producer : producers)
        producer.WaitForExit(false);
    for (Thread& consumer : consumers)
        consumer.WaitForExit(false);

    EXPECT_FALSE(stress->orderBroken);
    int missing = 0, duplicated = 0;
    for (int i = 0; i < QueueStress::kProducers * QueueStress::kItemsPerProducer; ++i)
    {
        missing += stress->seen[i] == 0;
        duplicated += stress->seen[i] > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(duplicated, 0);
    EXPECT_TRUE(queue.IsEmpty());

    // Every node is back: the pool plus the dummy.
    size_t pooled = 0;
    while (stress->pool.Pop() != nullptr)
        ++pooled;
    EXPECT_EQ(pooled, size_t(QueueStress::kPoolNodes));
}
