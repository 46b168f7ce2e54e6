/*
 * Exercises the manager that gives objects network IDs and finds the objects again by those IDs.
 * One test takes a manager from having no authority setting, through refusal, to handing out IDs,
 * and checks lookups and the registered count as objects come and go. The other drives the ID
 * counter past its end. An ID is made on the call to GetNetworkID, so the authority flag must be
 * set before that call.
 */
#include "RakNet/Sources/NetworkIDManager.h"

#include <gtest/gtest.h>

using namespace RakNet;

namespace
{
struct Thing : NetworkIDObject
{
};

TEST(NetworkIDManagerTests, AnAuthorityHandsOutIDsThatFindTheirObjects)
{
    NetworkIDManager manager;
    EXPECT_FALSE(manager.IsNetworkIDAuthoritySet());
    EXPECT_EQ(nullptr, manager.GET_BASE_OBJECT_FROM_ID(UNASSIGNED_NETWORK_ID));
    NetworkID someID;
    someID.localSystemAddress = 3;
    EXPECT_EQ(nullptr, manager.GET_BASE_OBJECT_FROM_ID(someID));
    manager.SetIsNetworkIDAuthority(false);
    EXPECT_TRUE(manager.IsNetworkIDAuthoritySet());

    // Not the authority: no ID is handed out.
    Thing a;
    a.SetNetworkIDManager(&manager);
    // The refusal leaves no mark on a: the same object gets a real ID below, once the manager is
    // the authority.
    EXPECT_EQ(UNASSIGNED_NETWORK_ID, a.GetNetworkID());

    manager.SetIsNetworkIDAuthority(true);
    manager.SetGuid(RakNetGUID(77));
    const NetworkID ida = a.GetNetworkID();
    Thing b;
    b.SetNetworkIDManager(&manager);
    const NetworkID idb = b.GetNetworkID();
    EXPECT_EQ(RakNetGUID(77), ida.guid);
    EXPECT_NE(ida, idb);
    EXPECT_EQ(&a, manager.GET_BASE_OBJECT_FROM_ID(ida));
    EXPECT_EQ(&b, manager.GET_OBJECT_FROM_ID(idb));
    int parent = 0;
    b.SetParent(&parent);
    // With a parent set, this lookup yields the parent, while the base lookup still yields the
    // object itself.
    EXPECT_EQ(&parent, manager.GET_OBJECT_FROM_ID(idb));
    EXPECT_EQ(&b, manager.GET_BASE_OBJECT_FROM_ID(idb));

    // Another system's ID for an object: taken IDs are refused.
    Thing c;
    c.SetNetworkIDManager(&manager);
    EXPECT_FALSE(c.SetNetworkID(ida));
    NetworkID remote;
    remote.guid = RakNetGUID(5);
    remote.localSystemAddress = 1;
    EXPECT_TRUE(c.SetNetworkID(remote));
    EXPECT_EQ(&c, manager.GET_BASE_OBJECT_FROM_ID(remote));
    EXPECT_EQ(&a, manager.GET_BASE_OBJECT_FROM_ID(ida));
    // The three are a, b and c; the refused SetNetworkID added no entry.
    EXPECT_EQ(3u, manager.GetNumberOfRegisteredObjects());
    {
        // The inner scope ends gone's life, and its destructor must take it off the register: 4
        // falls back to 3.
        Thing gone;
        gone.SetNetworkIDManager(&manager);
        gone.GetNetworkID();
        EXPECT_EQ(4u, manager.GetNumberOfRegisteredObjects());
    }
    EXPECT_EQ(3u, manager.GetNumberOfRegisteredObjects());
    c.SetNetworkIDManager(nullptr);
    EXPECT_EQ(nullptr, manager.GET_BASE_OBJECT_FROM_ID(remote));

    // An object that outlives its manager forgets it.
    Thing survivor;
    {
        NetworkIDManager shortLived;
        shortLived.SetIsNetworkIDAuthority(true);
        survivor.SetNetworkIDManager(&shortLived);
        survivor.GetNetworkID();
    }
    EXPECT_EQ(nullptr, survivor.GetNetworkIDManager());
}

TEST(NetworkIDManagerTests, AWrappedCounterSkipsIDsInUse)
{
    NetworkIDManager manager;
    manager.SetIsNetworkIDAuthority(true);
    manager.SetSharedNetworkID(65534);
    Thing a;
    a.SetNetworkIDManager(&manager);
    EXPECT_EQ(65534, a.GetNetworkID().localSystemAddress);
    // 65535 is the unassigned value: the counter goes on from 0.
    Thing b;
    b.SetNetworkIDManager(&manager);
    EXPECT_EQ(0, b.GetNetworkID().localSystemAddress);
    // From 65534 again: a holds that, 65535 is reserved and b holds 0, so c gets 1.
    manager.SetSharedNetworkID(65534);
    Thing c;
    c.SetNetworkIDManager(&manager);
    EXPECT_EQ(1, c.GetNetworkID().localSystemAddress);
}
} // namespace
