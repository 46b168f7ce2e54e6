/*
 * Checks that a list of asset users passes each kind of notification to the users still linked,
 * even when one of them unlinks itself during the call.
 */
#include "Runtime/Camera/IntermediateUsers.h"

#include <gtest/gtest.h>

namespace
{
class IntermediateUsersRecorder : public IntermediateUser
{
  public:
    void OnAssetDeleted() override
    {
        ++deleted;
        // Removes the very node being notified: a then counts 1 deletion and 0 bounds changes,
        // while b counts 1 of each.
        if (unlink != nullptr)
            unlink->RemoveFromList();
    }
    void OnAssetBoundsChanged() override { ++bounds; }
    int deleted = 0, bounds = 0;
    IntermediateUserNode* unlink = nullptr;
};

TEST(IntermediateUsersTest, NotificationsReachEveryUserEvenOneThatUnlinksItself)
{
    IntermediateUsersRecorder a, b;
    IntermediateUserNode nodeA(&a), nodeB(&b);
    IntermediateUsers users;
    users.AddUser(nodeA);
    users.AddUser(nodeB);
    a.unlink = &nodeA;
    users.Notify(kImNotifyAssetDeleted);
    EXPECT_EQ(1, a.deleted);
    EXPECT_EQ(1, b.deleted);
    users.Notify(kImNotifyBoundsChanged);
    EXPECT_EQ(0, a.bounds);
    EXPECT_EQ(1, b.bounds);
    users.Clear();
    EXPECT_TRUE(users.IsEmpty());
    EXPECT_FALSE(nodeB.IsInList());
}
} // namespace
