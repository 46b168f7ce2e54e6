/*
 * Times AtomicQueue under contention in two shapes, circulating preallocated nodes between a
 * shared pool stack and the queue, both rebuilt for each run before its threads start, so the
 * timed loops allocate no nodes.
 */
#include "Runtime/Threads/AtomicQueue.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
enum
{
    kPoolNodes = 1024
};

alignas(AtomicQueue) unsigned char s_QueueStorage[sizeof(AtomicQueue)];
AtomicQueue* s_Queue;
AtomicStack s_Pool;
std::vector<AtomicNode>* s_Nodes;

void SetUpQueue(const benchmark::State&)
{
    // Node 0 becomes the queue's first dummy; nodes 1 to 1024 fill the pool.
    s_Nodes = new std::vector<AtomicNode>(kPoolNodes + 1);
    s_Queue = new (s_QueueStorage) AtomicQueue(&(*s_Nodes)[0]);
    s_Pool.PopAll();
    for (int i = 1; i <= kPoolNodes; ++i)
        s_Pool.Push(&(*s_Nodes)[i]);
}

void TearDownQueue(const benchmark::State&)
{
    s_Queue->~AtomicQueue();
    s_Queue = nullptr;
    s_Pool.PopAll();
    delete s_Nodes;
    s_Nodes = nullptr;
}

AtomicNode* TakeFromPool()
{
    AtomicNode* node;
    // With all 1024 nodes queued, producers wait here until the consumer returns one.
    while ((node = s_Pool.Pop()) == nullptr)
        AtomicPause();
    return node;
}

AtomicNode* DequeueSpinning()
{
    AtomicNode* node;
    while ((node = s_Queue->Dequeue()) == nullptr)
        AtomicPause();
    return node;
}

// Every thread enqueues a node and dequeues one (usually another thread's): n producers that are
// also n consumers on one queue.
void BM_AtomicQueue_EnqueueDequeue(benchmark::State& state)
{
    AtomicNode* node = TakeFromPool();
    for (auto _ : state)
    {
        node->data[0] = &state;
        // Enqueuing before dequeuing leaves a node for every thread that spins, so the wait ends.
        s_Queue->Enqueue(node);
        node = DequeueSpinning();
        benchmark::DoNotOptimize(node->data[0]);
    }
    s_Pool.Push(node);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomicQueue_EnqueueDequeue)
    ->Name("AtomicQueueEnqueueDequeue/Orvex")
    ->Setup(SetUpQueue)
    ->Teardown(TearDownQueue)
    ->Threads(1)
    ->Threads(2)
    ->Threads(8)
    ->UseRealTime();

// Thread 0 consumes; the other threads produce, so Threads(2), (3), (9) are 1, 2 and 8 producers.
void BM_AtomicQueue_ProducersToOneConsumer(benchmark::State& state)
{
    const int producers = state.threads() - 1;
    if (state.thread_index() == 0)
    {
        for (auto _ : state)
        {
            // All threads run the same iteration count, so taking one node per producer balances
            // the totals: 8 producers over N iterations put in 8N and thread 0 takes out 8N.
            for (int i = 0; i < producers; ++i)
                s_Pool.Push(DequeueSpinning());
        }
        // Only the consumer counts items, as the library sums them over the threads.
        state.SetItemsProcessed(state.iterations() * producers);
    }
    else
    {
        for (auto _ : state)
            s_Queue->Enqueue(TakeFromPool());
    }
}
BENCHMARK(BM_AtomicQueue_ProducersToOneConsumer)
    ->Name("AtomicQueueProducersToOneConsumer/Orvex")
    ->Setup(SetUpQueue)
    ->Teardown(TearDownQueue)
    ->Threads(2)
    ->Threads(3)
    ->Threads(9)
    ->UseRealTime();
} // namespace
