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
        const ptrdiff_t index = node - nodes.data();
        ASSERT_TRUE(index >= 0 && index < kNodes);
        ++seen[index];
        marks += reinterpret_cast<uintptr_t>(node->data[0]);
    }
    for (int count : seen)
        EXPECT_EQ(count, 1);
    EXPECT_LE(marks, uintptr_t(kThreads) * kRounds);
    EXPECT_GT(marks, 0u);
    DestroyAtomicStack(stack);
}

// PopThrough takes everything down to the first match and the match's run below it, in one swap,
// and leaves the stack untouched when nothing matches.
TEST(AtomicStack, PopThroughTakesDownToTheMatchAndItsRun)
{
    struct Case
    {
        int match;     // the tag looked for
        unsigned limit; // longest run from the match on
        unsigned above, count;
        int nextTop; // index of the new top, -1 when empty; unchanged stack when count is 0
    };
    // Top first: tags 1, 2, 2, 2, 3 (nodes 0..4).
    const Case cases[] = {
        {1, 8, 0, 1, 1}, {2, 8, 1, 4, 4}, {2, 2, 1, 3, 3}, {3, 8, 4, 5, -1}, {9, 8, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        AtomicStack stack;
        AtomicNode nodes[5] = {};
        const int tags[5] = {1, 2, 2, 2, 3};
        for (int i = 4; i >= 0; --i)
        {
            nodes[i].data[0] = reinterpret_cast<void*>(static_cast<uintptr_t>(tags[i]));
            stack.Push(&nodes[i]);
        }
        auto tag = [](AtomicNode* node) { return (int)reinterpret_cast<uintptr_t>(node->data[0]); };
        unsigned above = 99, count = 99;
        AtomicNode* top = stack.PopThrough([&](AtomicNode* node) { return tag(node) == c.match; },
                                           [&](AtomicNode*) { return c.limit; },
                                           [&](AtomicNode* found, AtomicNode* node) { return tag(node) == tag(found); },
                                           4, above, count);
        SCOPED_TRACE(c.match * 100 + (int)c.limit);
        EXPECT_EQ(count, c.count);
        if (c.count == 0)
        {
            EXPECT_EQ(top, nullptr);
            EXPECT_EQ(stack.Pop(), &nodes[0]); // nothing moved
            continue;
        }
        EXPECT_EQ(top, &nodes[0]);
        EXPECT_EQ(above, c.above);
        EXPECT_EQ(stack.Pop(), c.nextTop < 0 ? nullptr : &nodes[c.nextTop]);
    }
}
