/*
 * Checks how RPCMap ties names to small indices, both for names registered locally, which take the
 * first free slot, and for names placed at an index chosen by a remote system. An index must keep
 * its meaning while other entries come and go, and 255 is reserved as the answer for a name that
 * is not found.
 */
#include "RakNet/Sources/RPCMap.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Two empty functions that serve only as distinct addresses.
void First() {}
void Second() {}
} // namespace

TEST(RPCMapTests, SlotsKeepTheirIndicesAndRemoteIndicesGrowTheMap)
{
    RPCMap map;
    map.AddIdentifierWithFunction("a", (void*)&First, false);
    map.AddIdentifierWithFunction("b", (void*)&First, false);
    map.AddIdentifierWithFunction("c", (void*)&First, true);
    EXPECT_EQ(map.GetIndexFromFunctionName("a"), 0);
    EXPECT_EQ(map.GetIndexFromFunctionName("b"), 1);
    EXPECT_EQ(map.GetIndexFromFunctionName("c"), 2);
    // Leaves a hole at 1 and "c" at 2; "d" then fills the hole. Removing an unknown name changes
    // nothing.
    map.RemoveNode("b");
    map.RemoveNode("nothing");
    EXPECT_EQ(map.GetNodeFromIndex(1), nullptr);
    map.AddIdentifierWithFunction("d", (void*)&Second, false);
    EXPECT_EQ(map.GetIndexFromFunctionName("d"), 1);
    // A name already present keeps its first function.
    map.AddIdentifierWithFunction("a", (void*)&Second, false);
    EXPECT_EQ(map.GetNodeFromFunctionName("a")->rpcFunction, (void*)&First);
    EXPECT_TRUE(map.GetNodeFromIndex(2)->isMember);
    EXPECT_EQ(map.GetNodeFromIndex(200), nullptr);
    EXPECT_EQ(map.GetIndexFromFunctionName("zzz"), 255);

    RPCMap remote;
    remote.AddIdentifierAtIndex("x", 5);
    EXPECT_EQ(remote.Size(), 6u);
    for (unsigned char i = 0; i < 5; ++i)
        EXPECT_EQ(remote.GetNodeFromIndex(i), nullptr);
    EXPECT_EQ(remote.GetIndexFromFunctionName("x"), 5);
    EXPECT_EQ(remote.GetNodeFromIndex(5)->rpcFunction, nullptr);
    // A name holds one slot at a time, so moving "x" to 2 empties 5. Placing "y" at 2 then evicts
    // "x".
    remote.AddIdentifierAtIndex("x", 2);
    EXPECT_EQ(remote.GetNodeFromIndex(5), nullptr);
    EXPECT_EQ(remote.GetIndexFromFunctionName("x"), 2);
    remote.AddIdentifierAtIndex("y", 2);
    EXPECT_EQ(remote.GetIndexFromFunctionName("x"), 255);
    EXPECT_STREQ(remote.GetNodeFromIndex(2)->rpcName, "y");
    // 255 names nothing: a remote system cannot place a name there.
    remote.AddIdentifierAtIndex("z", 255);
    EXPECT_EQ(remote.GetIndexFromFunctionName("z"), 255);
    EXPECT_EQ(remote.Size(), 6u);
    remote.Clear();
    EXPECT_EQ(remote.Size(), 0u);

    // A map holds at most 255 local entries.
    RPCMap full;
    // "f0" to "f254" fill indices 0 to 254; the other 45 are turned away.
    for (int i = 0; i < 300; ++i)
        full.AddIdentifierWithFunction(("f" + std::to_string(i)).c_str(), (void*)&First, false);
    EXPECT_EQ(full.Size(), 255u);
    EXPECT_EQ(full.GetIndexFromFunctionName("f254"), 254);
    EXPECT_EQ(full.GetIndexFromFunctionName("f255"), 255);
}
