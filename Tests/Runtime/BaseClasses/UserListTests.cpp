/*
 * Exercises the two-way links between user lists and their nodes. Each entry records the other
 * side and the index of its matching entry there, so a removal that moves an entry must also
 * correct the index held at the far end. The cases link, relink, clear and destroy lists, then
 * check sizes and walk the back links again.
 */
#include "Runtime/BaseClasses/UserList.h"

#include "Runtime/Allocator/MemoryLabels.h"

#include <gtest/gtest.h>

namespace
{
// Every entry's back link points at it, on both sides.
void ExpectConsistent(const UserList& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
    {
        const UserListBase::Entry back = list.GetEntryInOther(i);
        EXPECT_EQ(&list, back.other) << i;
        EXPECT_EQ(i, back.indexInOther) << i;
    }
}
} // namespace

TEST(UserList, LinkingAnAlreadyLinkedNodeMovesIt)
{
    UserList first(nullptr, kMemDefault), second(nullptr, kMemDefault);
    UserListNode a(nullptr), b(nullptr), c(nullptr);
    first.AddUser(a);
    first.AddUser(b);
    first.AddUser(c);
    second.AddUser(a);
    EXPECT_EQ(2, first.GetSize());
    EXPECT_EQ(&c, first.GetEntry(0).other); // the last entry took the freed slot
    EXPECT_EQ(0, c.GetIndex());
    EXPECT_EQ(&second, a.GetList());
    ExpectConsistent(first);
    ExpectConsistent(second);

    c.Clear();
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(-1, c.GetIndex());
    EXPECT_EQ(1, first.GetSize());
    ExpectConsistent(first);
}

TEST(UserList, ClearingOneOfTwoLinkedListsKeepsTheOthersLinks)
{
    UserList clip(nullptr, kMemDefault), controller(nullptr, kMemDefault), other(nullptr, kMemDefault);
    UserListNode node(nullptr);
    controller.AddUser(node);
    controller.AddUser(clip);
    // Controller now holds node, clip and other at 0, 1 and 2, so clearing clip frees a middle
    // slot while clip is also linked to other.
    controller.AddUser(other);
    clip.AddUser(other);
    ASSERT_EQ(3, controller.GetSize());
    ExpectConsistent(controller);
    ExpectConsistent(clip);
    ExpectConsistent(other);

    clip.Clear();
    EXPECT_EQ(0, clip.GetSize());
    EXPECT_EQ(2, controller.GetSize());
    EXPECT_EQ(1, other.GetSize());
    ExpectConsistent(controller);
    ExpectConsistent(other);
    EXPECT_EQ(&controller, node.GetList());

    // Destruction unlinks too.
    {
        UserList shortLived(nullptr, kMemDefault);
        shortLived.AddUser(controller);
        // Declared after shortLived, so it is destroyed first, while the list it is linked to
        // still exists.
        UserListNode user(nullptr);
        shortLived.AddUser(user);
        EXPECT_EQ(3, controller.GetSize());
    }
    EXPECT_EQ(2, controller.GetSize());
    ExpectConsistent(controller);
    {
        UserList owner(nullptr, kMemDefault);
        // Takes node away from controller, whose size drops from 2 to 1; destroying owner then
        // leaves node connected to nothing.
        owner.AddUser(node);
    }
    EXPECT_FALSE(node.IsConnected());
    EXPECT_EQ(1, controller.GetSize());
    ExpectConsistent(controller);
}

TEST(UserList, RemovingAnIndexLeavesTheOtherSide)
{
    UserList list(nullptr, kMemDefault);
    // a stands for a side that is going away without unlinking itself.
    UserListNode* a = new UserListNode(nullptr);
    UserListNode b(nullptr);
    list.AddUser(*a);
    list.AddUser(b);
    list.RemoveIndex(0);
    EXPECT_EQ(1, list.GetSize());
    EXPECT_EQ(0, b.GetIndex());
    // The node keeps its stale link, so its memory is released below without running the
    // destructor.
    EXPECT_EQ(&list, a->GetList());
    ::operator delete(a);
    ExpectConsistent(list);
}
