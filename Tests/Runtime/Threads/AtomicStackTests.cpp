/*
 * Checks the atomic stack on one thread, for last-in-first-out order and for moving linked chains
 * in and out, then with several threads popping and pushing the same nodes. The stack links nodes
 * that the tests own, so the nodes must outlive their time on it. The threaded test joins its
 * threads before draining the stack, because the final tally uses plain counters.
 */
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AtomicStack, PushPopIsLastInFirstOut)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(IsTaggedCellSwapLockFree());
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);

    AtomicNode nodes[3] = {};
    for (AtomicNode& node : nodes)
        stack->Push(&node);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->Pop(), &nodes[1]);
    EXPECT_EQ(stack->Pop(), &nodes[0]);
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());
    DestroyAtomicStack(stack);
}

TEST(AtomicStack, PushAllAndPopAllMoveWholeChains)
{
    AtomicStack stack;
    AtomicNode bottom = {}, a = {}, b = {}, c = {};
    stack.Push(&bottom);
    a.Link(&b);
    b.Link(&c);
    // PushAll takes the first and last node of a ready-made chain and puts the old top behind the
    // last, so a, b and c end up above bottom in that order.
    stack.PushAll(&a, &c);

    AtomicNode* chain = stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    const AtomicNode* expected[] = {&a, &b, &c, &bottom};
    for (const AtomicNode* node : expected)
    {
        ASSERT_EQ(chain, node);
        chain = chain->Next();
    }
    EXPECT_EQ(chain, nullptr);
}

namespace
{
// Each thread pops a node, marks it and pushes it back many times; afterwards every node is on the
// stack exactly once and the marks add up.
struct StackStress
{
    AtomicStack* stack;
    int rounds;
};

void* StackStressEntry(void* userData)
{
    StackStress* stress = static_cast<StackStress*>(userData);
    for (int i = 0; i < stress->rounds; ++i)
    {
        AtomicNode* node = stress->stack->Pop();
        if (node == nullptr)
            continue;
        // Between Pop and Push the node belongs to this thread alone, so a plain read and write of
        // its mark is enough.
        node->data[0] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(node->data[0]) + 1);
        stress->stack->Push(node);
    }
    return nullptr;
}
} // namespace

TEST(AtomicStack, ConcurrentPopAndPushLoseNothing)
{
    const int kNodes = 64, kThreads = 6, kRounds = 100000;
    AtomicStack* stack = CreateAtomicStack();
    std::vector<AtomicNode> nodes(kNodes);
    for (AtomicNode& node : nodes)
    {
        node = AtomicNode();
        stack->Push(&node);
    }

    StackStress stress = {stack, kRounds};
    Thread threads[kThreads];
    for (Thread& thread : threads)
        thread.Run(StackStressEntry, &stress);
    for (Thread& thread : threads)
        thread.WaitForExit(false);

    std::vector<int> seen(kNodes, 0);
    uintptr_t marks = 0;
    while (AtomicNode* node = stack->Pop())
    {
        // All nodes sit in one array, so the pointer difference is the index.
        const ptrdiff_t index = node - nodes.data();
        ASSERT_TRUE(index >= 0 && index < kNodes);
        ++seen[index];
        marks += reinterpret_cast<uintptr_t>(node->data[0]);
    }
    for (int count : seen)
        EXPECT_EQ(count, 1);
    // A round whose Pop gave null leaves no mark, so 6 * 100000 = 600000 is an upper bound rather
    // than the exact total.
    EXPECT_LE(marks, uintptr_t(kThreads) * kRounds);
    EXPECT_GT(marks, 0u);
    DestroyAtomicStack(stack);
}
